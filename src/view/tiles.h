#pragma once
// Which bitmaps the page view draws for a page. A page up to
// TILED_PAGE_PIXELS on screen is drawn whole. A larger one is drawn in
// square tiles, only those in view, above a whole-page bitmap of at most
// TILED_PAGE_PIXELS that stands in wherever a tile has not arrived. Sizes
// are device pixels: the canvas's pixels times the screen's pixel ratio.
// Pure code: no widgets.

#include <QRect>
#include <QRectF>
#include <QSize>
#include <vector>

#include "view/page_layout.h"

namespace lumbrel {

inline constexpr long long TILED_PAGE_PIXELS = 4'000'000;
inline constexpr int TILE_SIZE = 1024;

// A page's size in device pixels at its place in the layout.
QSize page_pixels(const PageRect& page, double pixel_ratio);

// Whether a page of this many device pixels is drawn in tiles.
bool drawn_in_tiles(QSize pixels);

// The whole-page bitmap's size: the page's own, or shrunk in proportion to
// at most TILED_PAGE_PIXELS.
QSize whole_page_size(QSize pixels);

// The whole-page bitmap the page view asks for first when a document of
// `column` opens fitted to the width of a canvas `canvas_width` wide, for
// its page 1 of `size` points.
QSize first_drawing_fitted(QSizeF size, const ColumnExtent& column, int canvas_width,
                           double pixel_ratio);

// The tiles of `page` that meet the canvas rectangle `view`, each in the
// page's device pixels: a grid of TILE_SIZE squares from the page's
// top-left corner, cut at its right and bottom edges. None when the page
// is out of view.
std::vector<QRect> tiles_in_view(const PageRect& page, const QRectF& view, double pixel_ratio);

}  // namespace lumbrel
