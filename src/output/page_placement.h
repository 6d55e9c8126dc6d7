#pragma once
// Where the marks of a page go: the page as the viewer shows it, and the
// matrix that puts the marks' drawing onto it. Shared by the composer,
// which burns the marks in, and by the reading of the program's own record
// of them, which checks that a page still has the shape they were drawn
// for. Includes QPDF's headers: for sources that use QPDF themselves.

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <optional>
#include <string>

namespace lumbrel {

// The page as the viewer shows it: the crop box within the media box, in
// the page's own (unrotated) coordinates, turned by quarter turns clockwise.
// Worked out as the rendering engine does, so that it matches the viewer's
// page sizes (view/page_info).
struct ShownArea {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    int turns = 0;

    bool empty() const { return left >= right || bottom >= top; }
    double width() const { return turns % 2 == 0 ? right - left : top - bottom; }
    double height() const { return turns % 2 == 0 ? top - bottom : right - left; }
};

// A page box, normalised; empty unless it is an array of four entries.
ShownArea page_box(QPDFPageObjectHelper& page, const std::string& key);

// The shown area of the page, with its rotation.
ShownArea shown_area(QPDFPageObjectHelper& page);

// How a page's marks are drawn: an overlay page upright in points from the
// bottom-left corner of the page as shown, `scale` times larger.
struct MarkPlacement {
    ShownArea area;    // in the page's default units
    double unit = 1;   // points per default unit (/UserUnit)
    double scale = 1;  // the overlay page is drawn this many times larger
};

// The placement of marks on `page`; none when the page is too narrow or
// too long for the overlay to be drawn (see OverlayCanvas::page_scale).
std::optional<MarkPlacement> mark_placement(QPDFPageObjectHelper& page);

// The matrix that takes the overlay onto the page's default space: back to
// default units, then turned against the page's rotation into the shown
// area. Written as content: six numbers and "cm".
std::string placement_matrix(const MarkPlacement& placement);

// The content that draws the marks' form `name` on a page placed so:
// a stream of its own, the last of the page's content.
std::string mark_invocation(const MarkPlacement& placement, const std::string& name);

}  // namespace lumbrel
