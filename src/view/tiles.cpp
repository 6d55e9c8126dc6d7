/*
 * Works out, in device pixels, what the page view draws for a page: its size at a scale, whether
 * it is tiled, the size of its whole-page bitmap, and which tiles meet the view. page_pixels feeds
 * each of the others, so one rounding rule holds throughout. first_drawing_fitted chains layout,
 * page_pixels and whole_page_size to predict the first bitmap asked for.
 */
#include "view/tiles.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {

QSize page_pixels(const PageRect& page, double pixel_ratio) {
    // Rounds to the nearest pixel and never goes below 1, so even a page of zero points gets a 1×1
    // bitmap.
    return QSize(std::max(1, static_cast<int>(std::lround(page.width * pixel_ratio))),
                 std::max(1, static_cast<int>(std::lround(page.height * pixel_ratio))));
}

bool drawn_in_tiles(QSize pixels) {
    return static_cast<long long>(pixels.width()) * pixels.height() > TILED_PAGE_PIXELS;
}

QSize whole_page_size(QSize pixels) {
    if (!drawn_in_tiles(pixels)) return pixels;
    // The square root shrinks both sides by one factor, so the area lands at TILED_PAGE_PIXELS and
    // the shape is kept: 4000×2000 is 8,000,000 pixels, shrink is √0.5 ≈ 0.7071, giving 2828×1414
    // = 3,998,792, just under the limit because of truncation.
    const double shrink = std::sqrt(static_cast<double>(TILED_PAGE_PIXELS) /
                                    (static_cast<double>(pixels.width()) * pixels.height()));
    return QSize(std::max(1, static_cast<int>(pixels.width() * shrink)),
                 std::max(1, static_cast<int>(pixels.height() * shrink)));
}

QSize first_drawing_fitted(QSizeF size, const ColumnExtent& column, int canvas_width,
                           double pixel_ratio) {
    // The page is laid out at the scale that fits the canvas width, then sized exactly as the view
    // would size it.
    const QSize laid = laid_out_size(size, fit_scale(canvas_width, column));
    PageRect page;
    page.width = laid.width();
    page.height = laid.height();
    return whole_page_size(page_pixels(page, pixel_ratio));
}

std::vector<QRect> tiles_in_view(const PageRect& page, const QRectF& view, double pixel_ratio) {
    const QSize size = page_pixels(page, pixel_ratio);
    // The view in the page's device pixels, widened to whole pixels.
    const QRectF seen((view.left() - page.x) * pixel_ratio, (view.top() - page.y) * pixel_ratio,
                      view.width() * pixel_ratio, view.height() * pixel_ratio);
    const QRectF on_page = seen.intersected(QRectF(QPointF(0, 0), QSizeF(size)));
    std::vector<QRect> tiles;
    if (on_page.isEmpty()) return tiles;
    // A tile is included if the view touches any part of it. With the view spanning 0 to 1500,
    // columns run from floor(0/1024)=0 to ceil(1500/1024)-1=1. An edge exactly on 2048 gives
    // ceil(2)-1=1, so the tile starting there is left out.
    const int first_col = static_cast<int>(std::floor(on_page.left() / TILE_SIZE));
    const int last_col = static_cast<int>(std::ceil(on_page.right() / TILE_SIZE)) - 1;
    const int first_row = static_cast<int>(std::floor(on_page.top() / TILE_SIZE));
    const int last_row = static_cast<int>(std::ceil(on_page.bottom() / TILE_SIZE)) - 1;
    const QRect whole(QPoint(0, 0), size);
    for (int row = first_row; row <= last_row; ++row)
        for (int col = first_col; col <= last_col; ++col)
            tiles.push_back(
                QRect(col * TILE_SIZE, row * TILE_SIZE, TILE_SIZE, TILE_SIZE).intersected(whole));
    return tiles;
}

}  // namespace lumbrel
