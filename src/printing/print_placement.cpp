/*
 * Works out how a page is printed. place_page() converts its size to device pixels, turns it when
 * its orientation differs from the area's, shrinks and centres it, then picks the rendering scale
 * and bitmap size. print_bands() splits that bitmap into memory-bounded bands, each mapped to
 * whole device rows. band_bitmap() draws one band and turns it. Callers use one placement for all
 * three steps.
 */
#include "printing/print_placement.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {

namespace {

// Products like 2550 x (2400 / 2550) land a hair below the whole number they
// stand for; a cut must not lose that pixel.
constexpr double CUT_TOLERANCE = 1e-7;

// Flooring with the tolerance turns 2399.9999999 into 2400, not 2399.
int cut(double value) {
    return static_cast<int>(std::floor(value + CUT_TOLERANCE));
}

int effective_dpi(int dpi) {
    return dpi > 0 ? dpi : FALLBACK_PRINT_DPI;
}

// Pixel sizes from points: nearest whole number, halves to the even one (the
// default rounding mode), at least one pixel.
int bitmap_side(double points, double scale) {
    // Negative products become 0, then at least 1; 2.5 gives 2 because ties go to the even number.
    return std::max(1, static_cast<int>(std::nearbyint(std::max(0.0, points * scale))));
}

}  // namespace

PagePlacement place_page(double width_pt, double height_pt, const PrintableArea& area) {
    PagePlacement p;
    // Points to device pixels: 612 pt at 600 dpi is 5100.
    double page_w = width_pt / 72.0 * effective_dpi(area.dpi_x);
    double page_h = height_pt / 72.0 * effective_dpi(area.dpi_y);
    // A square page or area counts as not wider, so a 792 x 612 page on a portrait area turns.
    p.rotate = (page_w > page_h) != (area.width > area.height);
    if (p.rotate) std::swap(page_w, page_h);

    double factor = 1.0;
    if (page_w > 0) factor = std::min(factor, area.width / page_w);
    if (page_h > 0) factor = std::min(factor, area.height / page_h);
    // A negative area gives a negative factor, so it is clamped to 0.
    p.factor = std::max(0.0, factor);

    // Letter at 600 dpi on a 4800 x 6360 area: factor 4800/5100, width 4800, height 6211, x 0, y
    // floor(149 / 2) = 74.
    p.width = std::max(0, cut(page_w * p.factor));
    p.height = std::max(0, cut(page_h * p.factor));
    p.x = std::max(0, static_cast<int>(std::floor((area.width - p.width) / 2.0)));
    p.y = std::max(0, static_cast<int>(std::floor((area.height - p.height) / 2.0)));

    const double cap = MAX_PRINT_DPI / 72.0;
    // Once turned, the page's own width runs down the paper, so its device length is the height.
    const int render_px = p.rotate ? p.height : p.width;
    // 4800 / 612 is about 7.84 pixels a point, above the cap 300 / 72, so the letter bitmap is
    // 2550 x 3300.
    p.scale = width_pt > 0 ? std::min(render_px / width_pt, cap) : cap;
    p.bitmap_width = bitmap_side(width_pt, p.scale);
    p.bitmap_height = bitmap_side(height_pt, p.scale);
    return p;
}

std::size_t utf16_prefix_length(const char16_t* text, std::size_t length, std::size_t max_chars) {
    std::size_t units = 0;
    // Stops at `length` even short of `max_chars`; a lone surrogate counts as one character of one
    // unit.
    for (std::size_t chars = 0; chars < max_chars && units < length; ++chars) {
        const bool high = text[units] >= 0xD800 && text[units] <= 0xDBFF;
        const bool pair =
            high && units + 1 < length && text[units + 1] >= 0xDC00 && text[units + 1] <= 0xDFFF;
        units += pair ? 2 : 1;
    }
    return units;
}

// One band of a page as it goes on the paper: drawn, then turned with the
// page.
PageBitmap band_bitmap(const PrintPages& pages, int index, const PagePlacement& p,
                       const PrintBand& band) {
    // The full bitmap size goes to the engine with the band's part, so each band matches the whole
    // page's drawing.
    PageBitmap bitmap = pages.render_part(index, p.bitmap_width, p.bitmap_height, band.part);
    return p.rotate ? turned_clockwise(bitmap) : bitmap;
}

std::vector<PrintBand> print_bands(const PagePlacement& p, std::size_t max_bytes) {
    std::vector<PrintBand> bands;
    if (p.width <= 0 || p.height <= 0) return bands;
    // The paper's rows are the bitmap's rows, or once turned its columns.
    const int lines = p.rotate ? p.bitmap_width : p.bitmap_height;
    const int line_pixels = p.rotate ? p.bitmap_height : p.bitmap_width;
    const std::size_t line_bytes = static_cast<std::size_t>(std::max(1, line_pixels)) * 3;
    // Bitmap sides are at least 1, so lines is at least 1; a 2550-pixel line is 7650 bytes, so 16
    // MiB holds 2193 lines and 3300 lines make bands of 2193 and 1107.
    const int per_band =
        static_cast<int>(std::clamp<std::size_t>(max_bytes / line_bytes, 1, std::size_t(lines)));
    const double device_per_line = static_cast<double>(p.height) / lines;
    for (int first = 0; first < lines; first += per_band) {
        const int end = std::min(lines, first + per_band);
        PrintBand band;
        band.part = p.rotate ? PixelRect{first, 0, end - first, p.bitmap_height}
                             : PixelRect{0, first, p.bitmap_width, end - first};
        // Band edges come from the same line-to-row ratio, so neighbours share an edge: 6211 rows
        // over 3300 lines put the first band at 74 to 4201.
        const int top = p.y + static_cast<int>(std::lround(first * device_per_line));
        // The last band ends at the destination's bottom exactly, whatever the rounding.
        const int bottom = end == lines
                               ? p.y + p.height
                               : p.y + static_cast<int>(std::lround(end * device_per_line));
        band.x = p.x;
        band.y = top;
        band.width = p.width;
        band.height = bottom - top;
        // When lines outnumber device rows, a band can round to no rows and is dropped.
        if (band.height > 0) bands.push_back(band);
    }
    return bands;
}

}  // namespace lumbrel
