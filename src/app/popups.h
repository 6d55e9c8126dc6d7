#pragma once
// Opening pop-ups (the background colour chooser, menus, tooltips) where
// they can be seen whole: inside the available area of the screen their
// control is on.

#include <QPoint>
#include <QRect>

class QWidget;

namespace lumbrel {

// The area of the screen `widget` is on that windows may use (without
// panels and docks).
QRect available_area_of(const QWidget* widget);

// Where a pop-up of `size` belonging to `anchor` opens; see popup_position.
QPoint popup_position_for(const QWidget* anchor, QSize size, QPoint offset = QPoint(0, 0));

// Moves `popup` (a top-level window sized already) to popup_position_for.
void place_popup(QWidget* popup, const QWidget* anchor, QPoint offset = QPoint(0, 0));

}  // namespace lumbrel
