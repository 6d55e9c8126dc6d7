#pragma once
// Holds the user's input to a window while work it waits for runs: clicks,
// keys, the wheel, drops and closing go nowhere, but for one widget (the
// work's Cancel) and whatever pops up over the window meanwhile (a
// warning, a password prompt). Painting, timers and the rest go on.
// Window's thread.

#include <QObject>
#include <QPointer>

class QWidget;

namespace lumbrel {

class InputHold : public QObject {
  public:
    // From now until this object goes: `window` takes no input but for
    // `allowed` (may be null).
    InputHold(QWidget* window, QWidget* allowed);
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> window_;
    QPointer<QWidget> allowed_;
};

}  // namespace lumbrel
