// Which tiles of a page the view draws: exactly those meeting the view.
#include <gtest/gtest.h>

#include <QRegion>

#include "view/tiles.h"

namespace lumbrel {
namespace {

struct TileCase {
    const char* what;
    PageRect page;
    QRectF view;  // canvas pixels
    double ratio;
};

// The tiles cover the part of the page in view, and each of them meets it.
TEST(Tiles, CoverExactlyThePartOfThePageInView) {
    const TileCase cases[] = {
        {"top-left corner", {14, 14, 4896, 6336}, {0, 0, 1000, 800}, 1},
        {"middle of the page", {14, 14, 4896, 6336}, {2000, 3000, 1000, 800}, 1},
        {"across a tile edge", {14, 14, 4896, 6336}, {1000, 1000, 100, 100}, 1},
        {"bottom-right corner", {14, 14, 4896, 6336}, {4500, 6000, 1000, 800}, 1},
        {"at a pixel ratio of 2", {14, 14, 4896, 6336}, {1200, 900, 1000, 800}, 2},
        {"a fractional ratio", {7, 30, 3000, 4000}, {500, 500, 700, 600}, 1.5},
    };
    for (const TileCase& c : cases) {
        const std::vector<QRect> tiles = tiles_in_view(c.page, c.view, c.ratio);
        const QSize size = page_pixels(c.page, c.ratio);
        const QRectF seen((c.view.left() - c.page.x) * c.ratio, (c.view.top() - c.page.y) * c.ratio,
                          c.view.width() * c.ratio, c.view.height() * c.ratio);
        const QRect wanted = seen.toAlignedRect().intersected(QRect(QPoint(0, 0), size));
        QRegion covered;
        for (const QRect& t : tiles) {
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(t)) << c.what;
            EXPECT_TRUE(t.intersects(wanted)) << c.what;
            EXPECT_LE(t.width(), TILE_SIZE) << c.what;
            EXPECT_EQ(t.x() % TILE_SIZE, 0) << c.what;
            EXPECT_EQ(t.y() % TILE_SIZE, 0) << c.what;
            EXPECT_FALSE(covered.intersects(t)) << c.what << ": tiles overlap";
            covered += t;
        }
        EXPECT_TRUE(covered.contains(wanted) || (covered & wanted) == QRegion(wanted)) << c.what;
    }
}

TEST(Tiles, APageOutOfViewHasNone) {
    EXPECT_TRUE(tiles_in_view({14, 5000, 2000, 2600}, QRectF(0, 0, 1000, 800), 1).empty());
}

TEST(Tiles, OnlyLargePagesAreTiledAndTheirWholeBitmapIsShrunk) {
    EXPECT_TRUE(drawn_in_tiles(QSize(1944, 2514)));  // a letter page fitted at 2x: 4.9 Mpx
    EXPECT_FALSE(drawn_in_tiles(QSize(1600, 2070)));
    EXPECT_TRUE(drawn_in_tiles(QSize(2000, 2100)));
    EXPECT_EQ(whole_page_size(QSize(1000, 1300)), QSize(1000, 1300));
    const QSize shrunk = whole_page_size(QSize(4896, 6336));
    EXPECT_LE(static_cast<long long>(shrunk.width()) * shrunk.height(), TILED_PAGE_PIXELS);
    EXPECT_NEAR(static_cast<double>(shrunk.width()) / shrunk.height(), 4896.0 / 6336, 0.001);
}

// The engine draws page 1 of a document it has only looked at ahead, at
// the size the page view will ask for once every page is taken as large
// as page 1: the view's own layout decides, page sizes, counts, widths and
// pixel ratios alike, the scroll range's limit on huge documents included.
TEST(Tiles, PageOneDrawnAheadIsTheSizeTheViewAsksFor) {
    const struct {
        const char* what;
        QSizeF size;
        std::size_t count;
        int canvas_width;
        double ratio;
    } cases[] = {
        {"Letter in a common window", {612, 792}, 1020, 1086, 1},
        {"A4 landscape", {842, 595}, 12, 1086, 1},
        {"at a pixel ratio of 1.5", {612, 792}, 40, 900, 1.5},
        {"large enough to be tiled", {612, 792}, 3, 1900, 2},
        {"a million pages, the scale held down", {612, 792}, 1000000, 1086, 1},
        {"narrower than the layout's least width", {612, 792}, 5, 120, 1},
    };
    for (const auto& c : cases) {
        const std::vector<QSizeF> sizes(c.count, c.size);
        const double scale = fit_scale(c.canvas_width, sizes);
        const PageLayout laid = layout_pages(sizes, c.canvas_width, scale);
        const QSize asked = whole_page_size(page_pixels(laid.pages.front(), c.ratio));
        EXPECT_EQ(
            first_drawing_fitted(c.size, uniform_column(c.size, c.count), c.canvas_width, c.ratio),
            asked)
            << c.what;
    }
}

}  // namespace
}  // namespace lumbrel
