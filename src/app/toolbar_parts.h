#pragma once
// The pieces the toolbar is made of: its buttons, rules and clickable
// labels, with the look they share.

#include <QLabel>
#include <QPushButton>
#include <functional>

class QBoxLayout;
class QFrame;

namespace lumbrel {

inline constexpr const char* BUTTON_TINT = "#ffffff";
inline constexpr const char* SAVE_TO_TINT = "#FDF4E6";
inline constexpr const char* OPEN_FROM_TINT = "#EDF2F8";
inline constexpr const char* LIT_BACKGROUND = "#F0DFC2";
inline constexpr const char* LIT_BORDER = "#7A6444";

// The inner space at the sides of the bottom row's buttons, and the clear
// space left of the rules between its groups: small enough that the whole
// row fits the window's first size.
inline constexpr int TOOLBAR_BUTTON_PAD = 6;
inline constexpr int TOOLBAR_SEPARATOR_LEFT = 6;

// The background a factory button shows while the mouse button is held
// down on it.
QString pressed_colour_for(const QString& tint);

// The look of a factory button: flat, `tint` on NAVY, "Segoe UI" 10, the
// pressed colour, no change on hover. `lit` buttons (an armed tool) show
// the lit background and a border instead.
QString factory_button_style(const QString& tint, int pad, bool lit = false);

// A label that reports a press of the first mouse button.
class ClickableLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    std::function<void()> on_click;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A push button that also reports a press of the second mouse button.
class FolderButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;
    std::function<void()> on_right_click;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Calls `on_focus_out` whenever `watched` loses the keyboard focus.
class FocusOutHook : public QObject {
  public:
    FocusOutHook(QWidget* watched, std::function<void()> on_focus_out);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> on_focus_out_;
};

// Lets a drop-down list keep Up and Down for choosing, ahead of the
// window-wide keys that scroll the pages.
class KeepArrowKeys : public QObject {
  public:
    explicit KeepArrowKeys(QWidget* watched);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A vertical rule 1 px wide in CREAM_EDGE, with the given clear space.
QFrame* make_rule(QWidget* host, int left, int right, int top, int bottom);

}  // namespace lumbrel
