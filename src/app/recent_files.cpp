// What the window remembers of the user's reading: the documents opened
// last (the arrow beside Open, and the empty state) and the place each was
// left at, to reopen there.
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/popups.h"
#include "app/toolbar.h"
#include "session/document_session.h"
#include "session/reading_history.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// How long the view rests before its place is written down.
constexpr int PLACE_KEEPING_DELAY_MS = 1500;

// "report.pdf  —  /home/me/Documents", as the list shows a document.
QString name_and_folder(const QString& path) {
    // Two spaces on each side of an em dash; absolutePath gives the folder even for a relative
    // path.
    const QFileInfo file(path);
    return QStringLiteral("%1  \u2014  %2")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

// The documents read last as the lists show them: missing ones dimmed.
std::vector<PageView::MessageLine> recent_lines(SettingsRecord& record) {
    std::vector<PageView::MessageLine> lines;
    for (const QString& path : ReadingHistory(record).recent_files()) {
        // A path that is no longer a regular file stays listed, marked dimmed, so the lists show
        // it greyed.
        const bool found = QFileInfo(path).isFile();
        lines.push_back({found ? name_and_folder(path)
                               : name_and_folder(path) + QStringLiteral("  (not found)"),
                         !found});
    }
    return lines;
}

}  // namespace

void PdfViewer::show_empty_message(const QString& headline, const QString& detail) {
    view_->show_message(headline, detail, QStringLiteral("Recent files"),
                        recent_lines(settings_.record()));
}

void PdfViewer::open_recent(int index) {
    const std::vector<QString> files = ReadingHistory(settings_.record()).recent_files();
    // The index counts into the list as read now; an index outside it does nothing.
    if (index < 0 || index >= static_cast<int>(files.size())) return;
    open_file(files[static_cast<size_t>(index)]);
}

void PdfViewer::show_recent_menu() {
    QWidget* anchor = toolbar_->recent_anchor();
    if (!anchor) return;
    auto* menu = new QMenu(window_);
    // Deleted on close, so each showing builds a fresh menu from the current list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("recent_menu"));
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: #ffffff; color: %1; border: 1px solid %1;"
                       " font-family: 'Segoe UI'; font-size: 10pt; }"
                       "QMenu::item:selected { background: #F4E9D8; color: %1; }"
                       "QMenu::item:disabled { color: #9AA5B4; }")
            .arg(QString::fromLatin1(NAVY)));
    const std::vector<PageView::MessageLine> lines = recent_lines(settings_.record());
    if (lines.empty()) menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
    for (size_t i = 0; i < lines.size(); ++i) {
        QAction* action =
            menu->addAction(lines[i].text, this, [this, i] { open_recent(static_cast<int>(i)); });
        action->setEnabled(!lines[i].dimmed);
    }
    if (!lines.empty()) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Clear list"), this, [this] { clear_recent_files(); });
    }
    // Polishing applies the style sheet first, so sizeHint is the size the menu really takes when
    // placed.
    menu->ensurePolished();
    menu->popup(popup_position_for(anchor, menu->sizeHint()));
}

void PdfViewer::clear_recent_files() {
    ReadingHistory(settings_.record()).clear_recent_files();
    settings_.save();
    // With nothing on show or opening, the empty state is redrawn so the cleared list leaves it.
    if (!session_ && !opening_) show_empty_state(empty_headline_, empty_detail_);
}

void PdfViewer::keep_reading_place() {
    if (!session_ || !view_->has_pages()) return;
    const std::optional<PageView::Place> top = view_->top_place();
    if (!top) return;
    ReadingPlace place;
    place.page = top->page;
    place.point = top->point;
    place.fit = view_->fit_mode();
    place.scale = view_->scale();
    // Keyed by the file's SHA-256 as well as its path; only the record changes here, and callers
    // save it.
    ReadingHistory(settings_.record())
        .keep_place(session_->file_stamp().sha256, session_->path(), place);
}

void PdfViewer::keep_reading_place_soon() {
    // Cancelling the pending write makes this a debounce: each call pushes the write to 1500 ms
    // after the latest one.
    services_.timers->cancel(place_keeping_);
    place_keeping_ = services_.timers->schedule(PLACE_KEEPING_DELAY_MS, [this] {
        // Cleared first so the handle never names a timer that has already run.
        place_keeping_ = 0;
        keep_reading_place();
        settings_.save();
    });
}

void PdfViewer::return_to_reading_place() {
    if (!session_ || !view_->has_pages()) return;
    const std::optional<ReadingPlace> place =
        ReadingHistory(settings_.record())
            .place_of(session_->file_stamp().sha256, session_->path());
    // A page past the current layout, e.g. page 40 kept for a file now 30 pages long, is ignored
    // and the view stays put.
    if (!place || place->page >= static_cast<int>(view_->layout().size())) return;
    view_->set_zoom(place->fit, place->scale);
    view_->show_place(PageView::Place{place->page, place->point});
}

}  // namespace lumbrel
