#pragma once
// One row of toolbar controls that never cuts a control off: the controls
// stand left to right at their natural sizes, and when the row is narrower
// than they need, those that do not fit whole are hidden and offered
// instead in the menu of a "»" button at the row's right end.
//
// Each control (or a small group that belongs together, such as a caption
// and its swatch) is one item. A hidden item adds its own entries to the
// menu, in the row's order, when the menu opens; a rule between groups
// becomes a separator there.
//
// Threading: the window's thread. The row places its items itself, on
// resizes and whenever an item's preferred size changes.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;
class QToolButton;

namespace lumbrel {

// The property every overflow menu entry carries: the item it stands for.
inline constexpr const char* OVERFLOW_CONTROL_PROPERTY = "lumbrel_control";

class OverflowRow : public QWidget {
    Q_OBJECT
  public:
    // Adds the entries of a hidden item to the overflow menu.
    using MenuEntries = std::function<void(QMenu* menu)>;

    explicit OverflowRow(QWidget* parent = nullptr);

    // Free space at the row's two ends.
    void set_margins(int left, int right);

    // Appends `widget` (made a child of the row) `gap` pixels after the item
    // before it. `align` places it vertically: Qt::AlignTop or
    // Qt::AlignVCenter. A rule (`is_rule`) is never the last item shown and
    // becomes a separator in the menu.
    void add_item(QWidget* widget, int gap, MenuEntries entries,
                  Qt::Alignment align = Qt::AlignVCenter);
    void add_rule(QWidget* rule, int gap);

    // The items hidden for want of room, in row order (rules left out).
    std::vector<QWidget*> hidden_items() const;
    QToolButton* overflow_button() const { return more_; }
    // Refills the overflow menu from the hidden items; it is refilled each
    // time it opens.
    QMenu* overflow_menu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct Item {
        QWidget* widget;
        int gap;
        MenuEntries entries;
        Qt::Alignment align;
        bool is_rule;
    };
    void place();
    int row_height() const;

    std::vector<Item> items_;
    int left_ = 0;
    int right_ = 0;
    QToolButton* more_;
    QMenu* menu_;
    QSize last_hint_;
    int shown_count_ = -1;  // how many items the last placement showed
};

// Menu entries for a push button: its caption (or `caption` when given),
// icon, greying and lit state; choosing it clicks the button.
OverflowRow::MenuEntries button_entries(QWidget* button, const QString& caption = QString());

}  // namespace lumbrel
