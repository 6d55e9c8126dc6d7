#pragma once
// The main window itself: a plain top-level widget that hands its close
// request and the files dropped on it to the viewer.

#include <QWidget>
#include <functional>

namespace lumbrel {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Called on the window system's close request; false keeps the window
    // open.
    std::function<bool()> on_close_request;
    // Called with the first local file of a drop.
    std::function<void(const QString&)> on_file_dropped;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace lumbrel
