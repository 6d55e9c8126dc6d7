#pragma once
// The main window itself: a plain top-level widget that hands its close
// request to the viewer.

#include <QWidget>
#include <functional>

namespace lumbrel {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Called on the window system's close request, before the window closes.
    std::function<void()> on_close_request;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace lumbrel
