#include "printing/print_placement.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {

namespace {

// Products like 2550 x (2400 / 2550) land a hair below the whole number they
// stand for; a cut must not lose that pixel.
constexpr double CUT_TOLERANCE = 1e-7;

int cut(double value) {
    return static_cast<int>(std::floor(value + CUT_TOLERANCE));
}

int effective_dpi(int dpi) {
    return dpi > 0 ? dpi : FALLBACK_PRINT_DPI;
}

// Pixel sizes from points: nearest whole number, halves to the even one (the
// default rounding mode), at least one pixel.
int bitmap_side(double points, double scale) {
    return std::max(1, static_cast<int>(std::nearbyint(std::max(0.0, points * scale))));
}

}  // namespace

PagePlacement place_page(double width_pt, double height_pt, const PrintableArea& area) {
    PagePlacement p;
    double page_w = width_pt / 72.0 * effective_dpi(area.dpi_x);
    double page_h = height_pt / 72.0 * effective_dpi(area.dpi_y);
    p.rotate = (page_w > page_h) != (area.width > area.height);
    if (p.rotate) std::swap(page_w, page_h);

    double factor = 1.0;
    if (page_w > 0) factor = std::min(factor, area.width / page_w);
    if (page_h > 0) factor = std::min(factor, area.height / page_h);
    p.factor = std::max(0.0, factor);

    p.width = std::max(0, cut(page_w * p.factor));
    p.height = std::max(0, cut(page_h * p.factor));
    p.x = std::max(0, static_cast<int>(std::floor((area.width - p.width) / 2.0)));
    p.y = std::max(0, static_cast<int>(std::floor((area.height - p.height) / 2.0)));

    const double cap = MAX_PRINT_DPI / 72.0;
    const int render_px = p.rotate ? p.height : p.width;
    p.scale = width_pt > 0 ? std::min(render_px / width_pt, cap) : cap;
    p.bitmap_width = bitmap_side(width_pt, p.scale);
    p.bitmap_height = bitmap_side(height_pt, p.scale);
    return p;
}

std::size_t utf16_prefix_length(const char16_t* text, std::size_t length, std::size_t max_chars) {
    std::size_t units = 0;
    for (std::size_t chars = 0; chars < max_chars && units < length; ++chars) {
        const bool high = text[units] >= 0xD800 && text[units] <= 0xDBFF;
        const bool pair =
            high && units + 1 < length && text[units + 1] >= 0xDC00 && text[units + 1] <= 0xDFFF;
        units += pair ? 2 : 1;
    }
    return units;
}

}  // namespace lumbrel
