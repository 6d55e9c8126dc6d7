/*
 * Checks the arithmetic that places pages in one scrolling column: fit scales, clamping between
 * MIN_SCALE and MAX_SCALE, pixel rectangles with GAP around pages, which pages a view shows or
 * should load, the current page, and typed zoom values. Most tests trace one case to exact
 * integers, so any change in rounding shows up here.
 */
#include "view/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lumbrel;

namespace {
std::vector<QSizeF> letters(int n) {
    return std::vector<QSizeF>(n, QSizeF(612, 792));
}
}  // namespace

TEST(PageLayout, WorkedExampleFitToWidth) {
    const auto sizes = letters(3);
    const double scale = fit_scale(1000, sizes);
    // The fit leaves GAP on each side: 1000 - 2 * 14 = 972 pixels for a 612-point page.
    EXPECT_EQ(scale, 972.0 / 612.0);
    const PageLayout l = layout_pages(sizes, 1000, scale);
    // Heights are floored: 792 * 972 / 612 = 1257.9 gives 1257. Each page starts 14 below the
    // last, so the second starts at 14 + 1257 + 14 = 1285 and the region is 4 * 14 + 3 * 1257 =
    // 3827.
    EXPECT_EQ(l.pages, (std::vector<PageRect>{
                           {14, 14, 972, 1257}, {14, 1285, 972, 1257}, {14, 2556, 972, 1257}}));
    EXPECT_EQ(l.region_width, 1000);
    EXPECT_EQ(l.region_height, 3827);
    EXPECT_FALSE(l.show_hbar);
}

TEST(PageLayout, WorkedExampleZoomedIn) {
    const auto sizes = letters(3);
    const double scale = clamp_scale(fit_scale(1000, sizes) * 1.25, sizes);
    EXPECT_EQ(scale, 1.9852941176470587);
    const PageLayout l = layout_pages(sizes, 1000, scale);
    // 1.25 times the fit gives 1215 by 1572.35, floored to 1572. 1215 + 28 = 1243 exceeds the
    // 1000-pixel view, so the region widens and a horizontal bar appears.
    EXPECT_EQ(l.pages[0], (PageRect{14, 14, 1215, 1572}));
    EXPECT_EQ(l.pages[1].y, 14 + 1572 + 14);
    EXPECT_EQ(l.region_width, 1243);
    EXPECT_TRUE(l.show_hbar);
}

TEST(PageLayout, ScaleLimitsAndNarrowViews) {
    const std::vector<QSizeF> wide{{14400, 300}};
    EXPECT_EQ(fit_scale(1000, wide), MIN_SCALE);
    const PageLayout l = layout_pages(wide, 1000, MIN_SCALE);
    EXPECT_EQ(l.pages[0].width, static_cast<int>(std::floor(14400 * MIN_SCALE)));
    EXPECT_TRUE(l.show_hbar);
    EXPECT_EQ(clamp_scale(100, letters(1)), MAX_SCALE);
    EXPECT_EQ(clamp_scale(0.01, letters(1)), MIN_SCALE);
    // A canvas narrower than 200 pixels lays out as if it were 200 wide.
    EXPECT_EQ(fit_scale(120, letters(1)), (200.0 - 28) / 612);
    EXPECT_EQ(layout_view_width(0), 200);
}

TEST(PageLayout, CentresPagesOnlyWhileTheColumnFits) {
    const std::vector<QSizeF> mixed{{612, 792}, {306, 396}};
    PageLayout fits = layout_pages(mixed, 1000, 1.0);
    // At 1.0 the page plus gaps, 640, fits in 1000, so each page is centred on its own width. At
    // 1.6 the 979-pixel page plus gaps exceeds 1000, so every page moves to the left gap.
    EXPECT_EQ(fits.pages[0].x, (1000 - 612) / 2);
    EXPECT_EQ(fits.pages[1].x, (1000 - 306) / 2);
    PageLayout too_wide = layout_pages(mixed, 1000, 1.6);
    EXPECT_EQ(too_wide.pages[0].x, GAP);
    EXPECT_EQ(too_wide.pages[1].x, GAP);
}

TEST(PageLayout, TinyPagesAreAtLeastOnePixel) {
    const PageLayout l = layout_pages({{0.5, 0.2}}, 1000, MIN_SCALE);
    EXPECT_EQ(l.pages[0].width, 1);
    EXPECT_EQ(l.pages[0].height, 1);
}

TEST(PageLayout, HugeDocumentsStayWithinTheScrollRange) {
    const std::vector<QSizeF> posters(20000, QSizeF(14400, 14400));
    const double scale = clamp_scale(MAX_SCALE, posters);
    EXPECT_LT(scale, MAX_SCALE);
    const PageLayout l = layout_pages(posters, 1000, scale);
    EXPECT_LE(l.region_height, MAX_REGION);
    EXPECT_GT(l.pages.back().y, l.pages.front().y);
}

TEST(PageLayout, VisibleRangeCountsTouchingPages) {
    const std::vector<PageRect> pages{{14, 14, 100, 100}, {14, 128, 100, 100}, {14, 242, 100, 100}};
    struct Case {
        double top, height;
        std::pair<int, int> expected;
    };
    // Pages span 14-114, 128-228 and 242-342. A view that only touches an edge, such as 114-124 or
    // 115-128, counts that page. A view inside a gap, such as 115-127, or past the end gives (0,
    // 0).
    const Case cases[] = {
        {0, 50, {0, 0}},   {0, 128, {0, 1}},  {114, 10, {0, 0}},
        {115, 13, {1, 1}}, {115, 12, {0, 0}}, {114, 14, {0, 1}},
        {0, 1000, {0, 2}}, {342, 10, {2, 2}}, {343, 10, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(visible_range(pages, c.top, c.height), c.expected);
    }
    EXPECT_EQ(visible_range({}, 0, 100), std::make_pair(0, 0));
    // The visible range is widened by one page on each side, kept within 0 and the count minus
    // one.
    EXPECT_EQ(wanted_range({0, 0}, 3), std::make_pair(0, 1));
    EXPECT_EQ(wanted_range({1, 1}, 3), std::make_pair(0, 2));
    EXPECT_EQ(wanted_range({2, 2}, 3), std::make_pair(1, 2));
}

TEST(PageLayout, CurrentPageUsesTheLineAt35Percent) {
    const std::vector<PageRect> pages{{14, 14, 100, 1000}, {14, 1028, 100, 1000}};
    // Pages count from 1, and the line sits at top + 0.35 * height: from top 0 it is at 350, on
    // page 1. An empty list gives 0.
    EXPECT_EQ(current_page(pages, 0, 1000), 1);
    // Page 2's top 30 % of the height below the view's top: page 2.
    EXPECT_EQ(current_page(pages, 1028 - 300, 1000), 2);
    EXPECT_EQ(current_page(pages, 1028 - 400, 1000), 1);
    // Here the line falls exactly on 1028, page 2's top, which already counts as page 2.
    EXPECT_EQ(current_page(pages, 1028 - 350, 1000), 2);  // exactly on the line
    EXPECT_EQ(current_page({}, 0, 1000), 0);
}

TEST(PageLayout, FitPageShowsTheWholePage) {
    const auto sizes = letters(3);
    struct Case {
        QSize canvas;
        double expected;
    } cases[] = {
        // A tall, narrow view: the width decides.
        {{500, 2000}, (500.0 - 2 * GAP) / 612},
        // A wide, low view: the height decides.
        {{1200, 600}, (600.0 - 2 * GAP) / 792},
        // A view too small for anything: the least scale.
        {{10, 10}, MIN_SCALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvas.width() << "x" << c.canvas.height());
        const double scale = fit_page_scale(c.canvas, sizes[0], sizes);
        // The scale is the smaller of the width fit and the height fit, never below MIN_SCALE. The
        // next check confirms the page height fits between the gaps.
        EXPECT_DOUBLE_EQ(scale, std::max(MIN_SCALE, c.expected));
        if (scale > MIN_SCALE && c.canvas.height() > 2 * GAP)
            EXPECT_LE(792 * scale, c.canvas.height() - 2 * GAP + 1e-9);
    }
}

TEST(PageLayout, ZoomPercentIsOfTheActualSize) {
    EXPECT_EQ(zoom_percent(ACTUAL_SIZE_SCALE), 100);
    EXPECT_EQ(zoom_percent(ACTUAL_SIZE_SCALE * 1.5), 150);
    EXPECT_EQ(zoom_percent(MIN_SCALE), 10);
    EXPECT_EQ(zoom_percent(MAX_SCALE), 6400);
    // Every zoom the box accepts is within reach of the view.
    EXPECT_EQ(clamp_scale(MAX_SCALE, letters(1)), MAX_SCALE);
}

TEST(PageLayout, TypedZoom) {
    struct Case {
        const char* typed;
        std::optional<double> percent;
    } cases[] = {
        {"150", 150},   {"150%", 150},       {" 150 % ", 150}, {"12.5", 12.5}, {"10", 10},
        {"6400", 6400}, {"9.9", {}},         {"6401", {}},     {"0", {}},      {"-50", {}},
        {"", {}},       {"%", {}},           {"abc", {}},      {"150 %%", {}}, {"1e3", {}},
        {"1,5", {}},    {"150 percent", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(parse_zoom_percent(QString::fromLatin1(c.typed)), c.percent);
    }
}
