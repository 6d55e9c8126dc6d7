#include "app/main_window.h"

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
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return QString();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (on_close_request && !on_close_request()) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (on_file_dropped && !dropped_file(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString file = dropped_file(event->mimeData());
    if (file.isEmpty() || !on_file_dropped) return;
    event->acceptProposedAction();
    on_file_dropped(file);
}

}  // namespace lumbrel
