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

  signals:
    // The window system asks to close the window: a receiver that sets
    // `*keep_open` keeps it open. Connected directly, on the window's thread.
    void close_requested(bool* keep_open);
    // The first local file of a drop; drops are taken only while someone
    // listens.
    void file_dropped(const QString& file);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

}  // namespace lumbrel
