#include "app/pdfviewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/assets.h"
#include "app/constants.h"
#include "app/main_window.h"
#include "app/status_strip.h"
#include "view/open_rules.h"
#include "view/outline_panel.h"

namespace lumbrel {

// The interface font is Windows' own; elsewhere the metric twin of Arial
// stands in, which keeps the toolbar as wide as it is there.
static void use_ui_font_stand_ins() {
    const QStringList stand_ins{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("Helvetica")};
    QFont::insertSubstitutions(QString::fromLatin1(UI_FONT), stand_ins);
    QFont::insertSubstitutions(QString::fromLatin1(UI_FONT_SEMIBOLD), stand_ins);
}

PdfViewer::PdfViewer(MainWindow* root_window, const ViewerServices& given,
                     const std::optional<QString>& path_to_open,
                     std::shared_ptr<DocumentOpening> started)
    : root(root_window),
      services(given),
      settings(load_settings(given.settings_paths)),
      destinations(load_destinations(settings)),
      sources(load_sources(settings, destinations)) {
    use_ui_font_stand_ins();
    root->setWindowTitle(QString::fromLatin1(APP_NAME));
    _apply_geometry();
    root->setMinimumSize(MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
    _set_icon();

    // The toolbar, the notice bars and the page view stand in one column;
    // the status strip has the bottom edge to itself.
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _column = new QVBoxLayout();
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    outer->addLayout(_column, 1);
    status_strip = new StatusStrip(root);
    status = status_strip->status();
    page_label = status_strip->page_label();
    outer->addWidget(status_strip);
    _build_toolbar();
    _build_canvas();
    _bind_keys();
    root->on_close_request = [this] { return on_close(); };
    root->on_file_dropped = [this](const QString& file) { open_file(file); };
    QObject::connect(&markups, &MarkupModel::history_changed, root, [this] {
        _set_title();
        if (_opening) _changed_while_opening = true;
    });
    QObject::connect(&markups, &MarkupModel::removed, root,
                     [this](int index) { _forget_removed(index); });
    _schedule_notices();

    if (path_to_open && !path_to_open->isEmpty()) {
        const QString wanted = expand_tilde(*path_to_open, services.home);
        if (!started || started->path() != wanted) started = DocumentOpening::start(wanted);
        _start_opening(std::move(started), 0);
    } else {
        services.timers->schedule(OPEN_PROMPT_DELAY_MS, [this] { prompt_open(); });
    }
}

PdfViewer::~PdfViewer() {
    _opening.reset();  // nothing is handed back to this viewer now
    services.timers->cancel_all();
    // The window's parts call back into the viewer (their signals, event
    // hooks and shortcuts hold it), and the window outlives the viewer: the
    // parts go first, while the viewer is whole, so that nothing in the
    // window's own teardown (the focus leaving the size box as it goes)
    // reaches a viewer that is gone. The focus leaves before any part goes,
    // as if the user had clicked elsewhere, so that no part hears of it
    // half-destroyed. The window is left empty.
    if (QWidget* focused = root->focusWidget()) focused->clearFocus();
    const std::vector<QPointer<QObject>> parts(root->children().cbegin(),
                                               root->children().cend());
    for (const QPointer<QObject>& part : parts) delete part.data();
    root->on_close_request = nullptr;
    root->on_file_dropped = nullptr;
}

void PdfViewer::_apply_geometry() {
    QString text;
    if (settings.contains("geometry") && settings["geometry"].is_string())
        text = QString::fromStdString(settings["geometry"].get<std::string>());
    _placement.restore(root, text, QString::fromLatin1(DEFAULT_GEOMETRY));
}

void PdfViewer::_show_window_for_prompt() {
    if (root->isVisible()) return;
    if (!doc) show_empty_state(_empty_headline, _empty_detail);
    root->show();
}

// The icon of the main window and of every window opened later.
void PdfViewer::_set_icon() {
    const QString icon_path = resource_path(services.asset_dir, QStringLiteral("pdfviewer.ico"));
    if (!QFileInfo(icon_path).isFile()) return;
    const QIcon icon(icon_path);
    if (icon.isNull()) return;
    root->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

void PdfViewer::_set_title() {
    // A bullet before the name while the document has unsaved changes.
    if (doc && path)
        root->setWindowTitle(QStringLiteral("%1%2 \u2014 %3")
                                 .arg(_document_changed() ? QStringLiteral("\u2022 ") : QString(),
                                      file_name_of(*path), QString::fromLatin1(APP_NAME)));
    else
        root->setWindowTitle(QString::fromLatin1(APP_NAME));
}

void PdfViewer::save_settings_now() { save_settings(services.settings_paths, settings); }

bool PdfViewer::on_close() {
    // Handed over: the user was asked, and the settings are stored already
    // (the new copy may be changing them by now).
    if (_handed_over) return true;
    if (!_may_discard_changes(QStringLiteral("closing"))) return false;
    _keep_window_state();
    return true;
}

void PdfViewer::_keep_window_state() {
    // The outline's width and whether it shows, once the user chose them.
    if (_outline_changed && _splitter) {
        if (outline->isVisible()) settings["outline_width"] = _splitter->sizes().value(0);
        settings["outline_shown"] = outline->isVisible();
    }
    // A maximized window stores its maximized size and position, so the next
    // start shows a normal window that large.
    settings["geometry"] = _placement.capture(root).toStdString();
    save_settings_now();
}

}  // namespace lumbrel
