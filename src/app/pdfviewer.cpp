#include "app/pdfviewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <vector>

#include "app/assets.h"
#include "app/input_hold.h"
#include "app/keys_window.h"
#include "app/main_window.h"
#include "app/status_strip.h"
#include "app/toolbar.h"
#include "folders/folder_actions.h"
#include "forms/form_layer.h"
#include "markup/markup_editor.h"
#include "notices/notice_bars.h"
#include "notices/notice_settings.h"
#include "notices/recovery_bars.h"
#include "output/document_output.h"
#include "session/document_session.h"
#include "session/document_watch.h"
#include "session/journal_keeper.h"
#include "view/document_area.h"
#include "view/open_rules.h"
#include "view/page_canvas.h"
#include "view/page_view.h"
#include "view/view_controls.h"

namespace lumbrel {

namespace {

constexpr int OPEN_PROMPT_DELAY_MS = 120;

// The interface font is Windows' own; elsewhere the metric twin of Arial
// stands in, which keeps the toolbar as wide as it is there.
void use_ui_font_stand_ins() {
    const QStringList stand_ins{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("Helvetica")};
    QFont::insertSubstitutions(QString::fromLatin1(UI_FONT), stand_ins);
    QFont::insertSubstitutions(QString::fromLatin1(UI_FONT_SEMIBOLD), stand_ins);
}

}  // namespace

PdfViewer::PdfViewer(MainWindow* window, const ViewerServices& given,
                     const std::optional<QString>& path_to_open,
                     std::shared_ptr<DocumentOpening> started)
    : window_(window),
      services_(given),
      settings_(given.settings_paths),
      recovery_(recovery_dir_under(given.settings_paths.dir)),
      empty_headline_(QString::fromLatin1(EMPTY_HEADLINE)),
      empty_detail_(QString::fromLatin1(EMPTY_DETAIL)) {
    use_ui_font_stand_ins();
    window_->setWindowTitle(QString::fromLatin1(APP_NAME));
    apply_geometry();
    window_->setMinimumSize(MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
    set_icon();
    build_parts();
    bind_keys();
    connect(window_, &MainWindow::close_requested, this,
            [this](bool* keep_open) { *keep_open = !on_close(); });
    connect(window_, &MainWindow::file_dropped, this,
            [this](const QString& file) { open_file(file); });
    // Back at the window, the user sees whether its file was changed
    // meanwhile, wherever the system did not tell.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && session_ && session_->watch()) session_->watch()->check();
    });

    if (path_to_open && !path_to_open->isEmpty()) {
        const QString wanted = expand_tilde(*path_to_open, services_.home);
        if (!started || started->path() != wanted)
            started = DocumentOpening::start(wanted, services_.engine);
        start_opening(std::move(started), 0);
    } else {
        // Without a file to open the view invites the user to open one; a
        // file being opened shows a blank view until its pages come.
        show_empty_message(empty_headline_, empty_detail_);
        offer_kept_documents();
        services_.timers->schedule(OPEN_PROMPT_DELAY_MS, [this] { prompt_open(); });
    }
}

// Nothing may outlive what it calls: the work that could still call back
// goes first, then the parts that call into others (the editor draws on the
// view; the notice bars and the toolbar call the viewer's parts), then every
// widget the viewer built in the window, and the session last, once nothing
// shows it. The window outlives the viewer and is left empty.
PdfViewer::~PdfViewer() {
    opening_.reset();  // nothing is handed back to this viewer now
    settling_.reset();
    services_.timers->cancel_all();
    disconnect(window_, nullptr, this, nullptr);
    // The focus leaves before any part goes, as if the user had clicked
    // elsewhere, so that no part hears of it half-destroyed.
    if (QWidget* focused = window_->focusWidget()) focused->clearFocus();
    // The canvas is the window's; its pointer handlers call into the viewer.
    PageCanvas* canvas = view_->canvas();
    canvas->on_press = nullptr;
    canvas->on_double_click = nullptr;
    canvas->on_right_press = nullptr;
    canvas->on_drag = nullptr;
    canvas->on_release = nullptr;
    canvas->on_hover = nullptr;
    forms_->attach(nullptr);
    forms_.reset();
    editor_->attach(nullptr);
    editor_.reset();
    notices_.reset();
    recovery_bars_.reset();
    const std::vector<QPointer<QObject>> built(window_->children().cbegin(),
                                               window_->children().cend());
    for (const QPointer<QObject>& part : built) delete part.data();
    folders_.reset();
    output_.reset();
    session_.reset();
}

ViewerParts PdfViewer::parts() const {
    ViewerParts parts;
    parts.window = window_;
    parts.column = column_;
    parts.toolbar = toolbar_;
    parts.status_strip = status_strip_;
    parts.area = area_;
    parts.view = view_;
    parts.editor = editor_.get();
    parts.forms = forms_.get();
    parts.output = output_.get();
    parts.folders = folders_.get();
    parts.notices = notices_.get();
    parts.recovery = recovery_bars_.get();
    parts.settings = const_cast<SettingsStore*>(&settings_);
    return parts;
}

// The toolbar, the notice bars and the document area stand in one column;
// the status strip has the bottom edge to itself.
void PdfViewer::build_parts() {
    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    column_ = new QVBoxLayout();
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    outer->addLayout(column_, 1);
    status_strip_ = new StatusStrip(window_, services_.timers);
    outer->addWidget(status_strip_);

    view_ = new PageView(services_.timers, window_);
    area_ = new DocumentArea(view_, status_strip_, settings_, services_.browser, window_);
    column_->addWidget(area_, 1);
    connect(area_, &DocumentArea::status, this, &PdfViewer::set_status);
    view_->set_night(setting_bool(settings_.record(), "night_reading", false));
    connect(view_->vbar(), &QScrollBar::valueChanged, this, [this] { keep_reading_place_soon(); });
    connect(view_, &PageView::zoom_changed, this, [this] { keep_reading_place_soon(); });
    connect(view_, &PageView::canvas_resized, this, [this] { expect_view(); });
    auto* controls = new ViewControls(status_strip_, view_, this);
    connect(controls, &ViewControls::status, this, &PdfViewer::set_status);
    connect(status_strip_->keys_button(), &QPushButton::clicked, this, [this] { show_keys(); });

    MarkupEditor::Services editing;
    editing.dialogs = services_.dialogs;
    editing.fonts = services_.fonts;
    editing.clock = services_.clock;
    editing.timers = services_.timers;
    editing.window = window_;
    editor_ = std::make_unique<MarkupEditor>(view_, editing);
    connect(editor_.get(), &MarkupEditor::status_message, this, &PdfViewer::set_status);
    // The colours the user chose are the next start's too.
    connect(editor_.get(), &MarkupEditor::colour_kept, this,
            [this](const QString& setting, const QString& colour) {
                settings_.record()[setting.toStdString()] = colour.toStdString();
                settings_.save();
            });

    forms_ = std::make_unique<FormLayer>(view_);
    connect(forms_.get(), &FormLayer::status_message, this,
            [this](const QString& text) { set_status(text); });

    output_ = std::make_unique<DocumentOutput>(window_, services_, settings_);
    connect(output_.get(), &DocumentOutput::status, this, &PdfViewer::set_status);
    connect(output_.get(), &DocumentOutput::about_to_use_marks, editor_.get(),
            &MarkupEditor::commit_note);
    // The value being typed goes with the copy.
    connect(output_.get(), &DocumentOutput::about_to_use_marks, forms_.get(), &FormLayer::leave);
    // A copy, a move or a print may end the process: the marks are kept
    // first, the note just stored with them.
    connect(output_.get(), &DocumentOutput::about_to_use_marks, this, [this] {
        if (session_ && session_->journal()) session_->journal()->flush();
    });
    connect(output_.get(), &DocumentOutput::file_moved, this, [this] { update_title(); });
    connect(output_.get(), &DocumentOutput::printing_changed, this, [this](bool printing) {
        if (!printing) status_strip_->end_work();
        sync_buttons();
    });
    connect(output_.get(), &DocumentOutput::print_progress, this, [this](const QString& text) {
        status_strip_->show_work(text, [this] { output_->cancel_print(); });
    });
    // While a copy is composed the window waits for it, drawing as ever,
    // but for the Cancel beside the status.
    connect(output_.get(), &DocumentOutput::compose_started, this, [this] {
        input_hold_ = std::make_unique<InputHold>(window_, status_strip_->cancel_button());
    });
    connect(output_.get(), &DocumentOutput::compose_progress, this, [this](const QString& text) {
        status_strip_->show_work(text, [this] { output_->cancel_compose(); });
    });
    connect(output_.get(), &DocumentOutput::compose_ended, this, [this] {
        input_hold_.reset();
        if (output_->printing())
            status_strip_->show_work(QStringLiteral("Printing\u2026"),
                                     [this] { output_->cancel_print(); });
        else
            status_strip_->end_work();
    });

    folders_ = std::make_unique<FolderActions>(window_, services_, settings_, *output_);
    connect(folders_.get(), &FolderActions::status, this, &PdfViewer::set_status);
    connect(folders_.get(), &FolderActions::open_requested, this, &PdfViewer::open_file);
    // Every file and folder dialog offers the favourite folders.
    auto offer_favourites = [this] {
        QStringList folders;
        for (const FolderList* list : {&folders_->destinations(), &folders_->sources()})
            for (const FolderEntry& entry : *list)
                if (!entry.path.isEmpty() && !folders.contains(entry.path)) folders << entry.path;
        services_.dialogs->set_favourite_folders(folders);
    };
    offer_favourites();
    connect(folders_.get(), &FolderActions::lists_changed, this, [this, offer_favourites] {
        build_toolbar();
        offer_favourites();
    });

    build_toolbar();
    wire_canvas();

    NoticeServices noticing;
    noticing.timers = services_.timers;
    noticing.default_app = services_.default_app;
    noticing.browser = services_.browser;
    noticing.update_page_url = services_.update_page_url;
    notices_ = std::make_unique<NoticeBars>(
        NoticePlace{window_, column_, area_}, std::move(noticing),
        std::make_unique<RecordNoticeSettings>(settings_.record(), [this] { settings_.save(); }));
    connect(notices_.get(), &NoticeBars::status_message, this,
            [this](const QString& text) { set_status(text); });
    connect(notices_.get(), &NoticeBars::held_status_message, this, &PdfViewer::set_status);
    connect(notices_.get(), &NoticeBars::folder_editor_wanted, folders_.get(),
            &FolderActions::edit);
    recovery_bars_ = std::make_unique<RecoveryBars>(NoticePlace{window_, column_, area_});
}

void PdfViewer::apply_geometry() {
    placement_.restore(window_, setting_text(settings_.record(), "geometry"),
                       QString::fromLatin1(DEFAULT_GEOMETRY));
}

// The icon of the main window and of every window opened later.
void PdfViewer::set_icon() {
    const QString icon_path = resource_path(services_.asset_dir, QStringLiteral("pdfviewer.ico"));
    if (!QFileInfo(icon_path).isFile()) return;
    const QIcon icon(icon_path);
    if (icon.isNull()) return;
    window_->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

void PdfViewer::update_title() {
    // A bullet before the name while the document has unsaved changes.
    if (session_)
        window_->setWindowTitle(
            QStringLiteral("%1%2 \u2014 %3")
                .arg(session_->has_unsaved_changes() ? QStringLiteral("\u2022 ") : QString(),
                     session_->file_name(), QString::fromLatin1(APP_NAME)));
    else
        window_->setWindowTitle(QString::fromLatin1(APP_NAME));
}

void PdfViewer::set_status(const QString& text, int hold_ms) {
    status_strip_->show_message(text, hold_ms);
}

bool PdfViewer::printing() const {
    return output_->printing();
}

bool PdfViewer::on_close() {
    if (!may_discard_changes(QStringLiteral("closing"))) return false;
    keep_reading_place();
    keep_window_state();
    return true;
}

// Where the engine of the next document draws its page 1 early, while
// the opening runs: at the width the view will ask for.
void PdfViewer::expect_view() {
    if (!services_.engine) return;
    ExpectedView view;
    view.width = view_->canvas()->fitted_view_width();
    view.pixel_ratio = view_->canvas()->devicePixelRatioF();
    services_.engine->expect_view(view);
}

void PdfViewer::keep_window_state() {
    area_->keep_state();
    // A maximized window stores its maximized size and position, so the next
    // start shows a normal window that large.
    settings_.record()["geometry"] = placement_.capture(window_).toStdString();
    settings_.save();
}

bool PdfViewer::may_discard_changes(const QString& doing) {
    editor_->commit_note();  // the note being typed is part of the changes
    forms_->leave();         // and so is the value being typed
    if (!session_ || !session_->has_unsaved_changes()) return true;
    // Kept before the question: the process may end while it waits.
    if (session_->journal()) session_->journal()->flush();
    const Dialogs::SaveChoice choice = services_.dialogs->ask_save_changes(
        window_, QString::fromLatin1(APP_NAME),
        QStringLiteral("Save the changes to %1 before %2?\n\n"
                       "Your marks are kept only in a copy you save with them.")
            .arg(session_->file_name(), doing));
    switch (choice) {
        case Dialogs::SaveChoice::Discard:
            if (session_->journal()) session_->journal()->discard();
            return true;
        case Dialogs::SaveChoice::Save:
            // A save that fails or is cancelled keeps the document on show.
            return output_->save_as();
        case Dialogs::SaveChoice::Cancel:
            break;
    }
    return false;
}

void PdfViewer::show_keys() {
    KeysWindow::show_for(window_, view_->night(), [this](bool night) { set_night(night); });
}

void PdfViewer::set_night(bool night) {
    view_->set_night(night);
    forms_->redraw();  // the values the user gave, in the page's colours
    settings_.record()["night_reading"] = night;
    settings_.save();
    if (auto* keys = window_->findChild<KeysWindow*>(QString(), Qt::FindDirectChildrenOnly))
        keys->show_night(night);
    set_status(night ? QStringLiteral("Night reading on: Ctrl+Shift+N turns it off")
                     : QStringLiteral("Night reading off"));
}

}  // namespace lumbrel
