/*
 * Works out, from a page's boxes, rotation and /UserUnit, where the viewer shows the page and the
 * content that draws the marks' form there. page_box feeds shown_area, which mark_placement
 * combines with the unit and OverlayCanvas::page_scale; placement_matrix then maps the overlay
 * back into the page's default space for mark_invocation.
 */
#include "output/page_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "output/overlay_canvas.h"

namespace lumbrel {

namespace {

double number_or_zero(QPDFObjectHandle obj) {
    double value = 0;
    // A missing, non-numeric, infinite or NaN entry becomes 0, so a damaged box comes out empty
    // instead of holding such values.
    return obj.getValueAsNumber(value) && std::isfinite(value) ? value : 0;
}

int quarter_turns(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    long long degrees = 0;
    if (rotate.isInteger()) {
        degrees = rotate.getIntValue();
    } else if (rotate.isReal()) {
        const double value = number_or_zero(rotate);
        // A real too large for long long would overflow the cast, so it counts as no rotation;
        // 270.5 truncates to 270.
        degrees = std::fabs(value) < 1e15 ? static_cast<long long>(value) : 0;
    }
    // Division truncates, so 100 degrees gives 1 turn, and the remainder keeps its sign: −90 gives
    // −1, which becomes 3 below.
    const int turns = static_cast<int>((degrees / 90) % 4);
    return turns < 0 ? turns + 4 : turns;
}

}  // namespace

ShownArea page_box(QPDFPageObjectHelper& page, const std::string& key) {
    ShownArea box;
    QPDFObjectHandle array = page.getAttribute(key, false);
    if (!array.isArray() || array.getArrayNItems() != 4) return box;
    box.left = number_or_zero(array.getArrayItem(0));
    box.bottom = number_or_zero(array.getArrayItem(1));
    box.right = number_or_zero(array.getArrayItem(2));
    box.top = number_or_zero(array.getArrayItem(3));
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    return box;
}

ShownArea shown_area(QPDFPageObjectHelper& page) {
    ShownArea media = page_box(page, "/MediaBox");
    // A page without a usable media box is taken as 612 × 792 points.
    if (media.empty()) media = ShownArea{0, 0, 612, 792, 0};
    ShownArea shown = page_box(page, "/CropBox");
    if (shown.empty()) {
        shown = media;
    } else {
        shown.left = std::max(shown.left, media.left);
        shown.bottom = std::max(shown.bottom, media.bottom);
        shown.right = std::min(shown.right, media.right);
        shown.top = std::min(shown.top, media.top);
    }
    shown.turns = quarter_turns(page);
    return shown;
}

std::optional<MarkPlacement> mark_placement(QPDFPageObjectHelper& page) {
    MarkPlacement p;
    p.area = shown_area(page);
    p.unit = qpdf_pages::user_unit(page.getObjectHandle());
    if (p.area.empty()) return std::nullopt;
    const std::optional<double> scale =
        OverlayCanvas::page_scale(p.area.width() * p.unit, p.area.height() * p.unit);
    if (!scale) return std::nullopt;
    p.scale = *scale;
    return p;
}

std::string placement_matrix(const MarkPlacement& placement) {
    // Undoes both the user unit and the overlay's enlargement: unit 2 with scale 1 gives 0.5.
    const double s = 1.0 / (placement.unit * placement.scale);
    const ShownArea& a = placement.area;
    double m[6] = {s, 0, 0, s, a.left, a.bottom};
    switch (a.turns) {
        case 1:  // shown turned clockwise: the shown x runs up the page
            m[0] = 0, m[1] = s, m[2] = -s, m[3] = 0, m[4] = a.right, m[5] = a.bottom;
            break;
        case 2:
            // Half a turn: the overlay's origin goes to the top-right corner and both axes
            // reverse.
            m[0] = -s, m[1] = 0, m[2] = 0, m[3] = -s, m[4] = a.right, m[5] = a.top;
            break;
        case 3:
            m[0] = 0, m[1] = -s, m[2] = s, m[3] = 0, m[4] = a.left, m[5] = a.top;
            break;
        default:
            break;
    }
    std::string text;
    for (double v : m) text += QPDFObjectHandle::newReal(v, 6, true).unparse() + " ";
    return text + "cm";
}

std::string mark_invocation(const MarkPlacement& placement, const std::string& name) {
    return "q " + placement_matrix(placement) + " " + name + " Do Q\n";
}

}  // namespace lumbrel
