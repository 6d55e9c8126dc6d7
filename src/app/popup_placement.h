#pragma once
// Where a pop-up opens so that all of it can be seen: below the control it
// belongs to, or above it when there is no room below, and never past the
// edges of the screen area windows may use. Pure arithmetic in screen
// pixels; the widgets call it through place_popup (app/popups.h).

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumbrel {

// The top-left corner for a pop-up of `size` that belongs to `anchor` (both
// in screen coordinates), inside `available`:
// - wanted: `offset.x()` right of the anchor's left edge and `offset.y()`
//   below its bottom edge;
// - when that runs past the bottom of `available` and there is room above
//   the anchor, `offset.y()` above its top edge instead;
// - then moved sideways and up or down just enough to lie inside
//   `available`. A pop-up larger than `available` keeps its top-left corner
//   at the area's top-left corner, so its start stays visible.
QPoint popup_position(QSize size, const QRect& anchor, const QRect& available,
                      QPoint offset = QPoint(0, 0));

// `wanted` moved as little as possible to lie inside `available` (same rule
// for pop-ups larger than the area).
QPoint fit_inside(const QRect& wanted, const QRect& available);

}  // namespace lumbrel
