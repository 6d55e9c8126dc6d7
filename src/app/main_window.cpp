#include "app/main_window.h"

#include <QCloseEvent>

namespace lumbrel {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (on_close_request) on_close_request();
    event->accept();
}

}  // namespace lumbrel
