#pragma once
// The window that lists every key and mouse gesture (F1, or "?" in the
// status strip), grouped as reading, mark-ups and files, with the night
// reading switch. One at a time: asking again brings it forward.

#include <QDialog>
#include <functional>

class QCheckBox;

namespace lumbrel {

class KeysWindow : public QDialog {
    Q_OBJECT
  public:
    // `night` is the switch's state; `set_night` is called when the user
    // flips it.
    KeysWindow(QWidget* parent, bool night, std::function<void(bool)> set_night);

    // The window beside `parent`, made or brought forward.
    static KeysWindow* show_for(QWidget* parent, bool night, std::function<void(bool)> set_night);

    // The switch follows night reading turned on or off elsewhere.
    void show_night(bool night);
    QCheckBox* night_switch() const { return night_; }

  private:
    QCheckBox* night_;
};

}  // namespace lumbrel
