// The viewer's side of the toolbar: building it from the state in force,
// wiring its controls to the commands, greying the document commands, and
// the wordmark's link. Rebuilt whole, in place, whenever the folder lists
// change.
#include <QVBoxLayout>

#include "app/assets.h"
#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/toolbar.h"
#include "markup/fonts.h"
#include "markup/markup_editor.h"

namespace lumbrel {

namespace {

// The part of the address after its last "//".
QString address_without_scheme(const QString& url) {
    const int at = url.lastIndexOf(QStringLiteral("//"));
    return at < 0 ? url : url.mid(at + 2);
}

}  // namespace

void PdfViewer::_build_toolbar() {
    int position = 0;
    if (bar) {
        // The old toolbar may be running the click that asked for this
        // rebuild: it goes once that click has returned.
        position = _column->indexOf(bar);
        bar->hide();
        bar->deleteLater();
    }

    ToolbarSetup setup;
    setup.destinations = destinations;
    setup.sources = sources;
    setup.font_choices = available_fonts(*services.fonts);
    if (_markup_editor) setup.style = _markup_editor->style();
    setup.logo = _load_wordmark();
    setup.website_label = address_without_scheme(services.website_url);
    setup.timers = services.timers;
    auto* toolbar = new Toolbar(root, setup);

    // The receiver is the toolbar itself: a signal of a toolbar that has
    // been replaced reaches nothing.
    QObject::connect(toolbar, &Toolbar::website_requested, toolbar, [this] { open_website(); });
    QObject::connect(toolbar, &Toolbar::save_to_requested, toolbar, [this](int i) { file_to(i); });
    QObject::connect(toolbar, &Toolbar::open_from_requested, toolbar,
                     [this](int i) { open_from(i); });
    QObject::connect(toolbar, &Toolbar::folders_edit_requested, toolbar,
                     [this] { edit_destinations(); });
    QObject::connect(toolbar, &Toolbar::open_requested, toolbar, [this] { prompt_open(); });
    QObject::connect(toolbar, &Toolbar::save_as_requested, toolbar, [this] { save_as(); });
    QObject::connect(toolbar, &Toolbar::move_requested, toolbar, [this] { file_it(); });
    QObject::connect(toolbar, &Toolbar::print_requested, toolbar, [this] { print_it(); });

    bar = toolbar;
    _column->insertWidget(position, toolbar);
    if (_markup_editor) _wire_markup_toolbar();
    _update_page_label();
    _sync_buttons();
}

void PdfViewer::_connect_markup_editor() {
    MarkupEditor* editor = _markup_editor.get();
    QObject::connect(editor, &MarkupEditor::status_message, root,
                     [this](const QString& text, int hold_ms) { set_status(text, hold_ms); });
    QObject::connect(editor, &MarkupEditor::colour_kept, root,
                     [this](const QString& setting, const QString& colour) {
                         settings[setting.toStdString()] = colour.toStdString();
                         save_settings_now();
                     });
    if (bar) _wire_markup_toolbar();
}

// The editor's controls on the toolbar: each connection ends with the
// toolbar or the editor, whichever goes first.
void PdfViewer::_wire_markup_toolbar() {
    MarkupEditor* editor = _markup_editor.get();
    Toolbar* toolbar = bar;
    QObject::connect(toolbar, &Toolbar::tool_requested, editor,
                     [editor](Tool tool) { editor->choose_tool(tool); });
    QObject::connect(toolbar, &Toolbar::shape_menu_requested, editor,
                     [editor, toolbar] { editor->show_shape_menu(toolbar->shape_anchor()); });
    QObject::connect(toolbar, &Toolbar::pen_chosen, editor, &MarkupEditor::set_pen);
    QObject::connect(toolbar, &Toolbar::font_chosen, editor, &MarkupEditor::set_font);
    QObject::connect(toolbar, &Toolbar::size_entered, editor, &MarkupEditor::enter_text_size);
    QObject::connect(toolbar, &Toolbar::bold_requested, editor, &MarkupEditor::toggle_bold);
    QObject::connect(toolbar, &Toolbar::italic_requested, editor, &MarkupEditor::toggle_italic);
    QObject::connect(toolbar, &Toolbar::underline_requested, editor,
                     &MarkupEditor::toggle_underline);
    QObject::connect(toolbar, &Toolbar::text_colour_requested, editor, &MarkupEditor::pick_colour);
    QObject::connect(toolbar, &Toolbar::fill_picker_requested, editor,
                     [editor, toolbar] { editor->open_fill_picker(toolbar->fill_anchor()); });
    QObject::connect(editor, &MarkupEditor::style_changed, toolbar, &Toolbar::show_style);
    QObject::connect(editor, &MarkupEditor::tool_changed, toolbar, &Toolbar::show_tool);
    toolbar->show_style(editor->style());
    toolbar->show_tool(editor->tool());
}

void PdfViewer::_sync_buttons() {
    if (bar) bar->sync_buttons(doc != nullptr);
}

std::optional<QPixmap> PdfViewer::_load_wordmark() const {
    return load_asset(services.asset_dir, QStringLiteral("assets/wordmark.png"), 26,
                      QString::fromLatin1(CREAM));
}

void PdfViewer::open_website() {
    QString reason;
    if (!services.browser->open_url(services.website_url, &reason)) {
        services.dialogs->error(
            root, QString::fromLatin1(APP_NAME),
            QStringLiteral("Could not open %1\n\n%2").arg(services.website_url, reason));
        return;
    }
    set_status(QStringLiteral("Opened %1").arg(address_without_scheme(services.website_url)), 3000);
}

}  // namespace lumbrel
