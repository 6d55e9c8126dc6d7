// The viewer's side of the toolbar: building it from the state in force,
// wiring its controls to the commands, greying the document commands, and
// the wordmark's link. Rebuilt whole, in place, whenever the folder lists
// change.
#include <QPushButton>
#include <QVBoxLayout>

#include "app/assets.h"
#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/toolbar.h"
#include "folders/folder_actions.h"
#include "markup/fonts.h"
#include "markup/markup_editor.h"
#include "output/document_output.h"

namespace lumbrel {

namespace {

// The part of the address after its last "//".
QString address_without_scheme(const QString& url) {
    const int at = url.lastIndexOf(QStringLiteral("//"));
    return at < 0 ? url : url.mid(at + 2);
}

}  // namespace

void PdfViewer::build_toolbar() {
    int position = 0;
    if (toolbar_) {
        // The old toolbar may be running the click that asked for this
        // rebuild: it goes once that click has returned.
        position = column_->indexOf(toolbar_);
        toolbar_->hide();
        toolbar_->deleteLater();
    }

    ToolbarSetup setup;
    setup.destinations = folders_->destinations();
    setup.sources = folders_->sources();
    setup.font_choices = available_fonts(*services_.fonts);
    setup.style = editor_->style();
    setup.logo = load_asset(services_.asset_dir, QStringLiteral("assets/wordmark.png"), 26,
                            QString::fromLatin1(CREAM));
    setup.website_label = address_without_scheme(services_.website_url);
    setup.timers = services_.timers;
    auto* toolbar = new Toolbar(window_, setup);

    // The toolbar's requests go to the parts that own the work. The
    // receivers are those parts: a toolbar that has been replaced, or a
    // part that has gone, hears and calls nothing.
    MarkupEditor* editor = editor_.get();
    FolderActions* folders = folders_.get();
    DocumentOutput* output = output_.get();
    connect(toolbar, &Toolbar::website_requested, this, [this] { open_website(); });
    connect(toolbar, &Toolbar::save_to_requested, folders, &FolderActions::file_to);
    connect(toolbar, &Toolbar::open_from_requested, folders, &FolderActions::open_from);
    connect(toolbar, &Toolbar::folders_edit_requested, folders, &FolderActions::edit);
    connect(toolbar, &Toolbar::open_requested, this, [this] { prompt_open(); });
    connect(toolbar, &Toolbar::recent_menu_requested, this, [this] { show_recent_menu(); });
    connect(toolbar, &Toolbar::save_as_requested, output, [output] { output->save_as(); });
    connect(toolbar, &Toolbar::move_requested, output, &DocumentOutput::file_it);
    connect(toolbar, &Toolbar::print_requested, output, &DocumentOutput::print_it);
    connect(toolbar, &Toolbar::tool_requested, editor,
            [editor](Tool tool) { editor->choose_tool(tool); });
    connect(toolbar, &Toolbar::shape_menu_requested, editor,
            [editor, toolbar] { editor->show_shape_menu(toolbar->shape_anchor()); });
    connect(toolbar, &Toolbar::pen_chosen, editor, &MarkupEditor::set_pen);
    connect(toolbar, &Toolbar::font_chosen, editor, &MarkupEditor::set_font);
    connect(toolbar, &Toolbar::size_entered, editor, &MarkupEditor::enter_text_size);
    connect(toolbar, &Toolbar::bold_requested, editor, &MarkupEditor::toggle_bold);
    connect(toolbar, &Toolbar::italic_requested, editor, &MarkupEditor::toggle_italic);
    connect(toolbar, &Toolbar::underline_requested, editor, &MarkupEditor::toggle_underline);
    connect(toolbar, &Toolbar::text_colour_requested, editor, &MarkupEditor::pick_colour);
    connect(toolbar, &Toolbar::fill_picker_requested, editor,
            [editor, toolbar] { editor->open_fill_picker(toolbar->fill_anchor()); });
    connect(editor, &MarkupEditor::style_changed, toolbar, &Toolbar::show_style);
    connect(editor, &MarkupEditor::tool_changed, toolbar, &Toolbar::show_tool);

    toolbar_ = toolbar;
    column_->insertWidget(position, toolbar);
    toolbar->show_style(editor->style());
    toolbar->show_tool(editor->tool());
    sync_buttons();
}

void PdfViewer::sync_buttons() {
    if (!toolbar_) return;
    toolbar_->sync_buttons(session_ != nullptr);
    // One print job at a time.
    if (toolbar_->btn_print) toolbar_->btn_print->setEnabled(session_ && !output_->printing());
}

void PdfViewer::open_website() {
    QString reason;
    if (!services_.browser->open_url(services_.website_url, &reason)) {
        services_.dialogs->error(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("Could not open %1\n\n%2").arg(services_.website_url, reason));
        return;
    }
    set_status(QStringLiteral("Opened %1").arg(address_without_scheme(services_.website_url)),
               3000);
}

}  // namespace lumbrel
