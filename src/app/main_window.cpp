/*
 * A plain top-level widget that turns its close request and dropped files into signals: a receiver
 * can keep it open through a flag, and drops are taken only while file_dropped has a receiver and
 * the drag carries a local file.
 */
#include "app/main_window.h"

#include <QMetaMethod>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace lumbrel {

namespace {

// The first local file a drag carries; empty when it carries none.
QString dropped_file(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return QString();
    // Non-local URLs are skipped; the first local one wins.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return QString();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool keep_open = false;
    emit close_requested(&keep_open);
    // Read after emit returns, which holds only for direct connections.
    if (keep_open) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Without acceptance the drag shows as refused over the window.
    if (isSignalConnected(QMetaMethod::fromSignal(&MainWindow::file_dropped)) &&
        !dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString file = dropped_file(event->mimeData());
    if (file.isEmpty() || !isSignalConnected(QMetaMethod::fromSignal(&MainWindow::file_dropped)))
        return;
    event->acceptProposedAction();
    emit file_dropped(file);
}

}  // namespace lumbrel
