/*
 * Pure integer placement: popup_position picks the row below or above the anchor, then fit_inside
 * clamps each axis on its own through fit_span.
 */
#include "app/popup_placement.h"

#include <algorithm>

namespace lumbrel {

namespace {

// The start of a span of `length` placed at `wanted` inside [low, low + room).
int fit_span(int wanted, int length, int low, int room) {
    // A span at least as long as the room starts at low; this also keeps clamp's upper bound from
    // dropping under low.
    if (length >= room) return low;
    return std::clamp(wanted, low, low + room - length);
}

}  // namespace

QPoint fit_inside(const QRect& wanted, const QRect& available) {
    return QPoint(fit_span(wanted.x(), wanted.width(), available.x(), available.width()),
                  fit_span(wanted.y(), wanted.height(), available.y(), available.height()));
}

QPoint popup_position(QSize size, const QRect& anchor, const QRect& available, QPoint offset) {
    const int x = anchor.x() + offset.x();
    int y = anchor.y() + anchor.height() + offset.y();
    const int available_bottom = available.y() + available.height();
    const bool fits_below = y + size.height() <= available_bottom;
    const int above = anchor.y() - offset.y() - size.height();
    // Above is used only when below overflows and above fits; otherwise fit_inside pulls the below
    // position up.
    if (!fits_below && above >= available.y()) y = above;
    return fit_inside(QRect(QPoint(x, y), size), available);
}

}  // namespace lumbrel
