/*
 * Computes where each page's slot sits in the thumbnail column and answers questions about it:
 * which slots fall in a band, which one is under a point, and where to scroll. `layout_thumbnails`
 * stacks the slots from a running 64-bit y, clamped to `MAX_REGION`. The other functions
 * binary-search `items`, relying on the slots being in increasing, non-overlapping top order.
 */
#include "view/thumbnail_layout.h"

#include <algorithm>
#include <cmath>

#include "view/page_layout.h"

namespace lumbrel {

namespace {

// A page of no area (never shown by the page view either) keeps a square.
QSizeF drawable(QSizeF page) {
    // The negated tests also catch NaN, since `!(NaN > 0)` is true.
    if (!(page.width() > 0) || !(page.height() > 0)) return QSizeF(1, 1);
    return page;
}

int whole_pixels(double v) {
    // Capping before the cast keeps a huge scaled size from overflowing `int`.
    return static_cast<int>(std::lround(std::min(v, static_cast<double>(MAX_REGION))));
}

}  // namespace

int thumbnail_column_width(int panel_width) {
    // Example: a panel 300 wide gives 300 - 36 = 264, clamped to 240; a panel 50 wide gives 14,
    // raised to 32.
    return std::clamp(panel_width - 2 * THUMB_SIDE, THUMB_MIN_WIDTH, THUMB_MAX_WIDTH);
}

ThumbnailLayout layout_thumbnails(const std::vector<QSizeF>& sizes, int panel_width,
                                  int label_height) {
    ThumbnailLayout out;
    const int column = thumbnail_column_width(panel_width);
    // Never narrower than the column plus its side margins, so a panel narrower than that still
    // lays out at 32 + 36 = 68.
    out.width = std::max(panel_width, column + 2 * THUMB_SIDE);
    label_height = std::max(0, label_height);
    const double tallest = column * THUMB_MAX_TALLNESS;
    out.items.reserve(sizes.size());
    // Kept as `long long` so that many tall slots cannot overflow `int` before the clamp.
    long long y = 0;
    for (const QSizeF& size : sizes) {
        const QSizeF page = drawable(size);
        // Fit the width first and shrink only if too tall. With a 200 column (tallest 300), a
        // 595×842 page gives 200×283; a 100×400 page would reach 800, so the scale becomes 0.75,
        // giving 75×300.
        double scale = column / page.width();
        if (page.height() * scale > tallest) scale = tallest / page.height();
        const int w = std::clamp(whole_pixels(page.width() * scale), 1, column);
        const int h = std::max(1, whole_pixels(page.height() * scale));
        ThumbnailSlot slot;
        slot.top = static_cast<int>(std::min(y, MAX_REGION));
        slot.page = QRect((out.width - w) / 2, slot.top + THUMB_ABOVE, w, h);
        slot.label = QRect(THUMB_SIDE / 2, slot.page.bottom() + 1 + THUMB_LABEL_GAP,
                           out.width - THUMB_SIDE, label_height);
        // For the 200×283 thumbnail with 16-pixel labels: 12 + 283 + 4 + 16 + 4 = 319.
        slot.height = THUMB_ABOVE + h + THUMB_LABEL_GAP + label_height + THUMB_BELOW;
        out.items.push_back(slot);
        y += slot.height;
    }
    // As much clear space under the last label as above the first page.
    if (!out.items.empty()) y += THUMB_ABOVE;
    out.height = static_cast<int>(std::min(y, MAX_REGION));
    return out;
}

std::pair<int, int> thumbnails_in_view(const ThumbnailLayout& layout, int top, int height) {
    const std::vector<ThumbnailSlot>& items = layout.items;
    const long long bottom = static_cast<long long>(top) + std::max(0, height);
    // Finds the first slot not wholly above the band; `bottom()` is one past its last row, hence
    // `<=`.
    const auto first = std::partition_point(
        items.begin(), items.end(), [&](const ThumbnailSlot& s) { return s.bottom() <= top; });
    const auto past = std::partition_point(first, items.end(),
                                           [&](const ThumbnailSlot& s) { return s.top < bottom; });
    // When no slot touches the band, `past` equals `first`, so `last` comes out as `first - 1`.
    return {static_cast<int>(first - items.begin()), static_cast<int>(past - items.begin()) - 1};
}

int thumbnail_at(const ThumbnailLayout& layout, QPoint at) {
    if (at.x() < 0 || at.x() >= layout.width) return -1;
    // Slots do not overlap, so a one-row band touches at most one; gaps below the last slot give
    // -1.
    const auto [first, last] = thumbnails_in_view(layout, at.y(), 1);
    return first == last ? first : -1;
}

std::optional<int> scroll_to_show(const ThumbnailLayout& layout, int index, int top, int height) {
    if (index < 0 || index >= static_cast<int>(layout.items.size())) return std::nullopt;
    const ThumbnailSlot& slot = layout.items[index];
    if (slot.top >= top && slot.bottom() <= top + height) return std::nullopt;
    // The largest scroll value, the same range the panel gives its scroll bar.
    const int lowest = std::max(0, layout.height - height);
    int target = top;
    // A slot taller than the view is aligned by its top.
    if (slot.height >= height) {
        target = slot.top;
    } else if (slot.top < top) {
        target = slot.top;
    } else if (slot.bottom() > top + height) {
        // The next slot's clear space shows under it too.
        target = slot.bottom() + THUMB_ABOVE - height;
    }
    target = std::clamp(target, 0, lowest);
    // Clamping may bring the target back to where the view already is, which is then no move.
    if (target == top) return std::nullopt;
    return target;
}

QSize thumbnail_pixels(const QRect& page, double pixel_ratio) {
    // Example: a 200×283 rect at ratio 1.5 gives 300×425 (424.5 rounds up); each side is at least
    // 1.
    return QSize(std::max(1, static_cast<int>(std::lround(page.width() * pixel_ratio))),
                 std::max(1, static_cast<int>(std::lround(page.height() * pixel_ratio))));
}

}  // namespace lumbrel
