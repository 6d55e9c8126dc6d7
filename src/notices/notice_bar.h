#pragma once
// The notice bar: a slim full-width band between the toolbar and the page
// view, with a headline, a short grey detail text and a few small buttons
// at its right end. The default-app offer, the two first-run hints and the
// update banner all share this look; only colours and texts differ.
//
// Threading: the window's thread. Ownership: a bar is a child of the main
// window; remove_notice_bar takes it out of the column at once and destroys
// it once control is back in the event loop, so a bar's own button may
// remove it.

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumbrel {

class IconView;

// Outer space around a small bar button, in pixels.
inline constexpr int BAR_BUTTON_GAP = 6;           // left of every button, right of a plain one
inline constexpr int BAR_PRIMARY_EDGE_GAP = 16;    // right of a primary button
inline constexpr int BAR_BUTTON_VERTICAL_GAP = 8;  // above and below every button
inline constexpr int BAR_HEADLINE_LEFT = 16;
inline constexpr int BAR_HEADLINE_RIGHT = 8;
inline constexpr int BAR_TEXT_VERTICAL = 9;  // above and below headline and detail
inline constexpr int BAR_SIGN_SIDE = 16;     // a sign before the headline
inline constexpr int BAR_SIGN_GAP = 6;       // between the sign and the headline

inline constexpr const char* PRIMARY_PRESSED = "#17395F";
inline constexpr const char* PLAIN_BUTTON_BG = "#ffffff";

// What sets one bar apart from the others.
struct NoticeBarLook {
    const char* background;
    const char* pressed_tint;  // a plain button's background while held down
};

inline constexpr NoticeBarLook DEFAULT_BAR_LOOK{"#FBF3E7", "#F4E9D8"};
inline constexpr NoticeBarLook FOLDERS_BAR_LOOK{"#EEF4FB", "#DDE8F6"};
inline constexpr NoticeBarLook TIP_BAR_LOOK{"#FFF9E6", "#F4EBCF"};
inline constexpr NoticeBarLook UPDATE_BAR_LOOK{"#EAF3EC", "#DCEAE0"};

class NoticeBar : public QFrame {
    Q_OBJECT
  public:
    // `headline_right`: the space between headline and detail text.
    // Both texts are shown as plain text, never as markup: the update
    // banner's headline carries a tag read from the network. A `sign`
    // stands before the headline, 16 px in from the left, with the space
    // of two letters after it.
    NoticeBar(QWidget* parent, const NoticeBarLook& look, const QString& headline,
              const QString& detail, int headline_right = BAR_HEADLINE_RIGHT,
              const QIcon& sign = QIcon());

    // Builds a small bar button running `command` when clicked and places
    // it left of every button made before it, so the first button made
    // stands rightmost. Primary buttons are navy with white text and keep
    // 16 px from the bar's right edge; plain ones are white with navy text.
    QPushButton* add_button(const QString& text, std::function<void()> command,
                            bool primary = false);

    QLabel* headline() const { return headline_; }
    IconView* sign() const { return sign_; }  // none without a sign
    QLabel* detail() const { return detail_; }
    const NoticeBarLook& look() const { return look_; }

  private:
    NoticeBarLook look_;
    IconView* sign_ = nullptr;
    QLabel* headline_;
    QLabel* detail_;
    QHBoxLayout* row_;
    int buttons_from_;  // the row's index where the next button goes
};

// Puts `bar` into `column` directly above `page_view`: below the toolbar and
// below every bar already on show.
void insert_notice_bar(QVBoxLayout* column, QWidget* page_view, NoticeBar* bar);

// The notice bars in `column` now, top down.
std::vector<QPointer<QWidget>> notice_bars_in(QVBoxLayout* column);

// Puts `bar` into `column` where it would stand had it been inserted when
// only the bars `earlier` were on show: below those of them still there,
// above every bar that came since, and above the page view. For a bar
// whose offer had to wait for an answer.
void insert_notice_bar_among(QVBoxLayout* column, QWidget* page_view, NoticeBar* bar,
                             const std::vector<QPointer<QWidget>>& earlier);

// Takes the bar in `field` (if any) out of `column`, so that the bars below
// move up at once, destroys it later, and sets `field` to none.
void remove_notice_bar(QVBoxLayout* column, QPointer<QWidget>& field);

}  // namespace lumbrel
