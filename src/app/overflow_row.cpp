/*
 * Lays out child widgets left to right at their preferred widths, each after its own gap. When the
 * row is too narrow, it shows only the leading items that fit whole and hides the rest behind a
 * "»" tool button pinned to the right margin. add_item and add_rule append to items_, and place()
 * then sets every child's geometry and visibility on resize, show and layout requests, recording
 * shown_count_. overflow_menu() reads shown_count_ and rebuilds the menu from the hidden items'
 * MenuEntries each time the menu is about to open, so the menu follows the latest placement.
 */
#include "app/overflow_row.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "app/constants.h"

namespace lumbrel {

namespace {

constexpr int MORE_GAP = 6;  // clear space before the "»" button

}  // namespace

OverflowRow::OverflowRow(QWidget* parent)
    : QWidget(parent), more_(new QToolButton(this)), menu_(new QMenu(this)) {
    more_->setObjectName(QStringLiteral("overflow"));
    more_->setText(QStringLiteral("\u00BB"));
    more_->setToolTip(QString());
    more_->setAccessibleName(QStringLiteral("More controls"));
    more_->setCursor(Qt::PointingHandCursor);
    more_->setFocusPolicy(Qt::NoFocus);
    more_->setPopupMode(QToolButton::InstantPopup);
    // The menu opens under the button with its right edges in line, into
    // the window rather than past its edge.
    more_->setLayoutDirection(Qt::RightToLeft);
    // The menu is a child of the row, not of the button, and keeps left-to-right order for its own
    // entries.
    menu_->setLayoutDirection(Qt::LeftToRight);
    more_->setStyleSheet(
        QStringLiteral("QToolButton { background: #ffffff; color: %1; border: 1px solid %2;"
                       " padding: 4px 8px; font-family: 'Segoe UI'; font-size: 11pt; }"
                       "QToolButton::menu-indicator { image: none; width: 0px; }"
                       "QToolButton:pressed { background: #FBF3E7; }")
            .arg(QString::fromLatin1(NAVY), QString::fromLatin1(CREAM_EDGE)));
    menu_->setObjectName(QStringLiteral("overflow_menu"));
    menu_->setStyleSheet(
        QStringLiteral("QMenu { background: #ffffff; color: %1; border: 1px solid %2;"
                       " font-family: 'Segoe UI'; font-size: 10pt; }"
                       "QMenu::item:selected { background: #F4E9D8; color: %1; }"
                       "QMenu::item:disabled { color: #A3ABB8; }")
            .arg(QString::fromLatin1(NAVY), QString::fromLatin1(CREAM_EDGE)));
    more_->setMenu(menu_);
    // Rebuilding just before showing picks up the items hidden by the latest place() and their
    // current enabled and checked states.
    connect(menu_, &QMenu::aboutToShow, this, [this] { overflow_menu(); });
    // Stays hidden until place() finds an item that does not fit.
    more_->hide();
}

void OverflowRow::set_margins(int left, int right) {
    left_ = left;
    right_ = right;
    // Margins enter sizeHint and minimumSizeHint, so the parent layout is asked to query them
    // again.
    updateGeometry();
}

void OverflowRow::add_item(QWidget* widget, int gap, MenuEntries entries, Qt::Alignment align) {
    widget->setParent(this);
    items_.push_back(Item{widget, gap, std::move(entries), align, false});
    // A newly reparented child stacks above its siblings; raising keeps the "»" button on top of
    // added items.
    more_->raise();
    updateGeometry();
}

void OverflowRow::add_rule(QWidget* rule, int gap) {
    rule->setParent(this);
    // A rule has no menu entries and, being top-aligned, is drawn at the row's full height by
    // place().
    items_.push_back(Item{rule, gap, nullptr, Qt::AlignTop, true});
    updateGeometry();
}

std::vector<QWidget*> OverflowRow::hidden_items() const {
    std::vector<QWidget*> hidden;
    // shown_count_ is -1 before the first placement; clamping to 0 makes every non-rule item count
    // as hidden until then.
    const int shown = std::max(shown_count_, 0);
    for (int i = shown; i < static_cast<int>(items_.size()); ++i)
        if (!items_[i].is_rule) hidden.push_back(items_[i].widget);
    return hidden;
}

QMenu* OverflowRow::overflow_menu() {
    menu_->clear();
    const int shown = std::max(shown_count_, 0);
    bool separator_due = false;
    for (int i = shown; i < static_cast<int>(items_.size()); ++i) {
        const Item& item = items_[i];
        if (item.is_rule) {
            // A rule only schedules a separator once something is already in the menu, so the menu
            // never opens with one. Several rules in a row collapse to one, and a trailing rule
            // adds nothing because the separator is written only before the next entry.
            separator_due = !menu_->isEmpty();
            continue;
        }
        // An item without entries adds nothing and leaves a pending separator for the next item
        // that has entries.
        if (!item.entries) continue;
        if (separator_due) menu_->addSeparator();
        separator_due = false;
        // Counting the existing actions first lets the loop below tag only the actions this item
        // just added.
        const int before = static_cast<int>(menu_->actions().size());
        item.entries(menu_);
        // Each entry names the item it stands for.
        const QList<QAction*> actions = menu_->actions();
        for (int a = before; a < static_cast<int>(actions.size()); ++a)
            actions[a]->setProperty(OVERFLOW_CONTROL_PROPERTY,
                                    QVariant::fromValue<QObject*>(item.widget));
    }
    return menu_;
}

int OverflowRow::row_height() const {
    // The height is at least the button's; rules are left out because they stretch to whatever
    // height the row gets.
    int height = more_->sizeHint().height();
    for (const Item& item : items_)
        if (!item.is_rule) height = std::max(height, item.widget->sizeHint().height());
    return height;
}

QSize OverflowRow::sizeHint() const {
    int width = left_ + right_;
    // Every item's gap counts, including the first one's, the same as in place().
    for (const Item& item : items_) width += item.gap + item.widget->sizeHint().width();
    return QSize(width, row_height());
}

QSize OverflowRow::minimumSizeHint() const {
    // Everything may go into the menu: only the "»" button must fit.
    return QSize(left_ + more_->sizeHint().width() + right_, row_height());
}

bool OverflowRow::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // An item asked for another size (a caption or a style changed):
        // tell the layout above when the row's own wish changed, and place
        // the items again.
        if (sizeHint() != last_hint_) {
            last_hint_ = sizeHint();
            updateGeometry();
        }
        place();
    }
    return QWidget::event(event);
}

void OverflowRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void OverflowRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
}

void OverflowRow::place() {
    const int count = static_cast<int>(items_.size());
    const int height = this->height();
    std::vector<int> widths(count);
    int needed = left_ + right_;
    for (int i = 0; i < count; ++i) {
        widths[i] = items_[i].widget->sizeHint().width();
        needed += items_[i].gap + widths[i];
    }

    int shown = count;
    if (needed > width()) {
        // Keep room for the "»" button; show the items that fit whole before it.
        const int limit = width() - right_ - more_->sizeHint().width() - MORE_GAP;
        int x = left_;
        shown = 0;
        for (int i = 0; i < count; ++i) {
            if (x + items_[i].gap + widths[i] > limit) break;
            x += items_[i].gap + widths[i];
            shown = i + 1;
        }
        // A rule separates groups: none is left standing at the end.
        while (shown > 0 && items_[shown - 1].is_rule) --shown;
    }

    int x = left_;
    for (int i = 0; i < count; ++i) {
        const Item& item = items_[i];
        x += item.gap;
        if (i < shown) {
            // A rule spans the whole row height; any other item gets its preferred height, capped
            // at the row height.
            int h = item.is_rule ? height : std::min(item.widget->sizeHint().height(), height);
            // Without the VCenter bit the item sits at the top. With it, a 20-pixel item in a
            // 32-pixel row gets y = 6.
            const int y = (item.align & Qt::AlignVCenter) ? (height - h) / 2 : 0;
            item.widget->setGeometry(x, y, widths[i], h);
            if (item.widget->isHidden()) item.widget->show();
        } else if (!item.widget->isHidden()) {
            item.widget->hide();
        }
        // x still advances past hidden items, so shown items keep the same positions they would
        // have in an unclipped row.
        x += widths[i];
    }
    shown_count_ = shown;
    if (shown < count) {
        const QSize more = more_->sizeHint();
        // The button is placed from the right margin, vertically centred, independent of where the
        // last shown item ends.
        more_->setGeometry(width() - right_ - more.width(), (height - more.height()) / 2,
                           more.width(), more.height());
        if (more_->isHidden()) more_->show();
    } else if (!more_->isHidden()) {
        more_->hide();
    }
}

OverflowRow::MenuEntries button_entries(QWidget* control, const QString& caption) {
    // qobject_cast yields null for anything that is not a QPushButton. The QPointer also goes null
    // if the button is deleted, and in either case the entries add nothing.
    QPointer<QPushButton> button = qobject_cast<QPushButton*>(control);
    return [button, caption](QMenu* menu) {
        if (!button) return;
        const QString text = caption.isEmpty() ? button->text().trimmed() : caption;
        QAction* action = menu->addAction(button->icon(), text);
        action->setEnabled(button->isEnabled());
        // Only a button that has a "lit" property becomes a checkable entry, with the property's
        // bool as its check state.
        if (button->property("lit").isValid()) {
            action->setCheckable(true);
            action->setChecked(button->property("lit").toBool());
        }
        // The button is the connection's context, so the connection ends with it; the inner check
        // covers a deletion before the click is delivered.
        QObject::connect(action, &QAction::triggered, button, [button] {
            if (button) button->click();
        });
    };
}

}  // namespace lumbrel
