/*
 * Checks the arithmetic that places page thumbnails in a panel. `layout_thumbnails` turns page
 * sizes in points, a panel width and a label line height into a `ThumbnailLayout`: one slot per
 * page, stacked top to bottom, plus a clear space after the last. Each slot holds, in order, clear
 * space above, the page scaled to fit the column, a gap, the label line, and clear space below.
 * The other functions only read a finished layout: `thumbnails_in_view` finds the visible index
 * range, `thumbnail_at` hit-tests a point, `scroll_to_show` picks a scroll position, and
 * `thumbnail_pixels` scales a page rectangle to device pixels.
 */
#include "view/thumbnail_layout.h"

#include <gtest/gtest.h>

using namespace lumbrel;

namespace {

// Used as the label line height in every layout and in `LETTER_SLOT`.
constexpr int LABEL = 16;  // label line height used throughout

std::vector<QSizeF> letters(int n) {
    // Every page is 612 by 792 points, the US letter size.
    return std::vector<QSizeF>(n, QSizeF(612, 792));
}

// One letter slot in a panel 240 pixels wide: a column of 204 pixels, so
// the page is a third of its points.
constexpr int LETTER_SLOT = THUMB_ABOVE + 264 + THUMB_LABEL_GAP + LABEL + THUMB_BELOW;

}  // namespace

TEST(ThumbnailLayout, LetterPagesStandInOneColumn) {
    // Traced: the column is 240 - 2 * `THUMB_SIDE` = 204, 204 / 612 is a third, and 792 / 3 gives
    // a page 264 high.
    const ThumbnailLayout l = layout_thumbnails(letters(3), 240, LABEL);
    ASSERT_EQ(l.items.size(), 3u);
    EXPECT_EQ(l.width, 240);
    EXPECT_EQ(thumbnail_column_width(240), 240 - 2 * THUMB_SIDE);
    for (int i = 0; i < 3; ++i) {
        const ThumbnailSlot& s = l.items[i];
        // All pages are the same size, so slot i starts at exactly i slot heights.
        EXPECT_EQ(s.top, i * LETTER_SLOT);
        EXPECT_EQ(s.height, LETTER_SLOT);
        EXPECT_EQ(s.page, QRect(THUMB_SIDE, s.top + THUMB_ABOVE, 204, 264));
        // The label's line sits under the page, across the column.
        EXPECT_EQ(s.label.top(), s.page.bottom() + 1 + THUMB_LABEL_GAP);
        EXPECT_EQ(s.label.height(), LABEL);
        EXPECT_LE(s.label.left(), s.page.left());
        EXPECT_GE(s.label.right(), s.page.right());
        EXPECT_LE(s.label.bottom() + 1 + THUMB_BELOW, s.bottom());
    }
    // Clear space the height of `THUMB_ABOVE` follows the last slot. An empty layout is 0 high.
    EXPECT_EQ(l.height, 3 * LETTER_SLOT + THUMB_ABOVE);
    EXPECT_TRUE(layout_thumbnails({}, 240, LABEL).items.empty());
    EXPECT_EQ(layout_thumbnails({}, 240, LABEL).height, 0);
}

TEST(ThumbnailLayout, EachPageKeepsItsShapeWithinTheColumn) {
    const int column = thumbnail_column_width(240);
    const struct {
        const char* name;
        QSizeF points;
        int panel_width;
        QSize expected;  // the thumbnail's size
    } cases[] = {
        {"landscape: the column's width, less tall", {792, 612}, 240, {column, 158}},
        {"a long strip: no taller than 1.5 columns, narrower",
         {100, 1000},
         240,
         {31, static_cast<int>(column * THUMB_MAX_TALLNESS)}},
        {"a wide banner is at least a pixel high", {20000, 10}, 240, {column, 1}},
        {"a page of no size keeps a square", {0, 0}, 240, {column, column}},
        {"a narrow panel keeps the least width", {612, 792}, 40, {THUMB_MIN_WIDTH, 41}},
        {"a wide panel stops at the most", {612, 792}, 900, {THUMB_MAX_WIDTH, 311}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailLayout l = layout_thumbnails({c.points}, c.panel_width, LABEL);
        const QRect page = l.items[0].page;
        EXPECT_EQ(page.size(), c.expected);
        // Centred in the content, which is never narrower than the column
        // and its clear space.
        EXPECT_EQ(l.width, std::max(c.panel_width, page.width() + 2 * THUMB_SIDE));
        // The left and right margins may differ by at most one pixel, from odd leftovers. `right()
        // + 1` is the first column past the page.
        EXPECT_LE(std::abs(page.left() - (l.width - page.right() - 1)), 1);
        EXPECT_EQ(l.items[0].height,
                  THUMB_ABOVE + page.height() + THUMB_LABEL_GAP + LABEL + THUMB_BELOW);
    }
}

TEST(ThumbnailLayout, SlotsInView) {
    const ThumbnailLayout l = layout_thumbnails(letters(4), 240, LABEL);
    const int slot = LETTER_SLOT;
    const struct {
        const char* name;
        int top;
        int height;
        std::pair<int, int> expected;
    } cases[] = {
        {"exactly the first slot", 0, slot, {0, 0}},
        {"one row of the second", 0, slot + 1, {0, 1}},
        {"the last row of one, the first of the next", slot - 1, 2, {0, 1}},
        {"the middle two", slot, 2 * slot, {1, 2}},
        {"a view taller than everything", 0, 100 * slot, {0, 3}},
        {"the clear space under the last label", 4 * slot, THUMB_ABOVE, {4, 3}},
        {"past the end", 10 * slot, slot, {4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thumbnails_in_view(l, c.top, c.height), c.expected);
    }
    // An empty layout also reports first > last.
    const auto [first, last] = thumbnails_in_view(layout_thumbnails({}, 240, LABEL), 0, 500);
    EXPECT_GT(first, last);
}

TEST(ThumbnailLayout, ThePointsOfASlotAreItsOwn) {
    const ThumbnailLayout l = layout_thumbnails(letters(3), 240, LABEL);
    const ThumbnailSlot& second = l.items[1];
    const struct {
        const char* name;
        QPoint at;
        int expected;
    } cases[] = {
        {"on the page", second.page.center(), 1},
        {"on its label", second.label.center(), 1},
        {"in the clear space beside it", QPoint(2, second.page.center().y()), 1},
        {"its first row", QPoint(100, second.top), 1},
        {"the last row of the one above", QPoint(100, second.top - 1), 0},
        {"left of the panel", QPoint(-1, second.page.center().y()), -1},
        {"right of the panel", QPoint(l.width, second.page.center().y()), -1},
        {"under the last slot", QPoint(100, l.height - 1), -1},
        {"above the first", QPoint(100, -5), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thumbnail_at(l, c.at), c.expected);
    }
}

TEST(ThumbnailLayout, ScrollingBringsASlotIntoView) {
    const ThumbnailLayout l = layout_thumbnails(letters(10), 240, LABEL);
    const int slot = LETTER_SLOT;
    const int view = 2 * slot + 50;  // two slots and a bit
    const struct {
        const char* name;
        int index;
        int top;
        int height;
        std::optional<int> expected;
    } cases[] = {
        {"already whole", 1, 0, view, std::nullopt},
        {"whole at the view's bottom edge", 1, 2 * slot - view, view, std::nullopt},
        {"above the view: its top to the view's top", 2, 5 * slot, view, 2 * slot},
        {"cut at the top", 2, 2 * slot + 1, view, 2 * slot},
        {"below the view: up to the bottom, with the next one's clear space", 6, 0, view,
         7 * slot + THUMB_ABOVE - view},
        {"cut at the bottom", 3, slot, view, 4 * slot + THUMB_ABOVE - view},
        {"the last one: no further than the end", 9, 0, view, l.height - view},
        {"taller than the view: its top", 4, 0, slot / 2, 4 * slot},
        {"taller than the view, at its top", 4, 4 * slot, slot / 2, std::nullopt},
        {"no such slot", 10, 0, view, std::nullopt},
        {"no such slot either", -1, 0, view, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> target = scroll_to_show(l, c.index, c.top, c.height);
        EXPECT_EQ(target, c.expected);
        if (target) {
            // Wherever it scrolls to, the slot shows whole there (or its
            // top, when it cannot).
            const ThumbnailSlot& s = l.items[c.index];
            // Whatever position is chosen, the slot's top is in view, and a slot shorter than the
            // view is shown whole.
            EXPECT_GE(s.top, *target);
            if (s.height < c.height) EXPECT_LE(s.bottom(), *target + c.height);
        }
    }
}

// A long document's layout is one pass of arithmetic, and a view of it
// holds a few slots only, wherever it is scrolled.
TEST(ThumbnailLayout, TwentyThousandPages) {
    std::vector<QSizeF> sizes = letters(20000);
    // One landscape page makes a shorter slot, so the slots after it no longer start at multiples
    // of the slot height.
    sizes[12345] = QSizeF(792, 612);
    const ThumbnailLayout l = layout_thumbnails(sizes, 240, LABEL);
    ASSERT_EQ(l.items.size(), 20000u);
    EXPECT_EQ(l.items.back().bottom() + THUMB_ABOVE, l.height);
    // A slot's `bottom()` is its top plus its height, so the next slot starts exactly there.
    EXPECT_EQ(l.items[12346].top, l.items[12345].bottom());
    for (int top : {0, l.height / 3, l.items[12345].top - 10, l.height - 900}) {
        const auto [first, last] = thumbnails_in_view(l, top, 900);
        // A 900-row view can hold at most 900 / slot whole slots, plus one cut slot at each edge.
        EXPECT_LE(last - first + 1, 900 / l.items[0].height + 2);
        EXPECT_LE(l.items[first].top, top);
        // The last visible slot reaches the view's bottom edge, or the end of the content before
        // the trailing clear space.
        EXPECT_GE(l.items[last].bottom(), std::min(l.height - THUMB_ABOVE, top + 900));
    }
    EXPECT_EQ(thumbnail_at(l, l.items[19999].page.center()), 19999);
}

TEST(ThumbnailLayout, DevicePixels) {
    const QRect page(18, 12, 204, 264);
    EXPECT_EQ(thumbnail_pixels(page, 1.0), QSize(204, 264));
    EXPECT_EQ(thumbnail_pixels(page, 2.0), QSize(408, 528));
    // Traced: 204 * 1.25 = 255 and 264 * 1.25 = 330.
    EXPECT_EQ(thumbnail_pixels(page, 1.25), QSize(255, 330));
    // Scaling down never gives less than one pixel on either side.
    EXPECT_EQ(thumbnail_pixels(QRect(0, 0, 1, 1), 0.5), QSize(1, 1));
}
