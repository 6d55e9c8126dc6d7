/*
 * Draws a normal appearance for annotations of nine geometric and text-markup kinds that come
 * without one. draw_bare_annotations walks each page's /Annots and picks those bare_kind accepts.
 * appearance_of turns each one's geometry, border, colours and opacity into a form XObject, which
 * is then set as /AP /N. filled_shape, strokes and text_markup build the drawing as content-stream
 * text through small helpers that read numbers defensively and bound them. The counts of
 * annotations looked at, annotations drawn and points read are capped, the points through a budget
 * shared by the whole document. has_bare_annotations and may_hold_bare_annotations tell beforehand
 * whether any work may be needed, the second from the file's bytes alone.
 */
#include "view/annotation_appearances.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrel {

namespace {

enum class Kind { Line, Ink, Square, Circle, Polygon, PolyLine, Highlight, Underline, StrikeOut };

// Subtype names paired with their kinds; kind_of looks names up here, and
// may_hold_bare_annotations scans raw bytes for the same names.
constexpr std::array<std::pair<const char*, Kind>, 9> KINDS = {{
    {"/Line", Kind::Line},
    {"/Ink", Kind::Ink},
    {"/Square", Kind::Square},
    {"/Circle", Kind::Circle},
    {"/Polygon", Kind::Polygon},
    {"/PolyLine", Kind::PolyLine},
    {"/Highlight", Kind::Highlight},
    {"/Underline", Kind::Underline},
    {"/StrikeOut", Kind::StrikeOut},
}};

// Only a name object matches; a string holding the same text, or the name of any other subtype,
// gives none.
std::optional<Kind> kind_of(QPDFObjectHandle subtype) {
    if (!subtype.isName()) return std::nullopt;
    const std::string name = subtype.getName();
    for (const auto& [known, kind] : KINDS) {
        if (name == known) return kind;
    }
    return std::nullopt;
}

// No page reaches this far from its origin: numbers past it are taken as
// unreadable, so that no drawing overflows.
constexpr double FARTHEST = 1e6;
// Widths and dashes past this are taken as this.
constexpr double WIDEST = 1000;
// Bézier handles of a quarter ellipse, as a fraction of its radius.
constexpr double QUARTER_ARC = 0.5523;

// Integers and reals alike; NaN, infinities and anything farther than FARTHEST from zero count as
// unreadable, so every coordinate read here stays within ±1e6.
std::optional<double> number(QPDFObjectHandle obj) {
    if (!obj.isNumber()) return std::nullopt;
    const double value = obj.getNumericValue();
    if (!std::isfinite(value) || std::abs(value) > FARTHEST) return std::nullopt;
    return value;
}

struct Point {
    double x = 0;
    double y = 0;
};

// The points of an array of numbers, taken in pairs; none when an entry is
// not a number, the count is odd, or more points than `budget` allows.
std::optional<std::vector<Point>> points_of(QPDFObjectHandle array, int* budget) {
    if (!array.isArray()) return std::nullopt;
    const int n = array.getArrayNItems();
    // The budget is checked and charged from the count alone, before any entry is read, so an
    // array too long is refused at no cost; points of a pair that then fails to read stay charged.
    if (n % 2 != 0 || n / 2 > *budget) return std::nullopt;
    *budget -= n / 2;
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(n / 2));
    for (int i = 0; i + 1 < n; i += 2) {
        const std::optional<double> x = number(array.getArrayItem(i));
        const std::optional<double> y = number(array.getArrayItem(i + 1));
        if (!x || !y) return std::nullopt;
        points.push_back({*x, *y});
    }
    return points;
}

// Three decimals, then trailing zeros and a bare point are dropped: 1.5 gives "1.500" then "1.5",
// 2 gives "2", and -0.0004 gives "-0.000", trimmed to "-0" and written "0". Values here stay near
// ±1e6, far inside 40 characters.
std::string num(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    if (out == "-0") out = "0";
    return out;
}

std::string pt(Point p) {
    return num(p.x) + " " + num(p.y);
}

// A colour as an annotation gives it: grey, RGB or CMYK components from 0
// to 1. An empty array is no colour at all.
struct Colour {
    std::vector<double> components;

    // The operator follows the component count: one is grey (G or g), three RGB (RG or rg), four
    // CMYK (K or k); colour_of yields only these counts. Upper case sets the stroke colour, lower
    // case the fill.
    std::string op(bool stroke) const {
        std::string out;
        for (double c : components) out += num(c) + " ";
        switch (components.size()) {
            case 1:
                return out + (stroke ? "G" : "g");
            case 3:
                return out + (stroke ? "RG" : "rg");
            default:
                return out + (stroke ? "K" : "k");
        }
    }
};

// The colour of `array`, `fallback` when there is none, nothing when it is
// empty or cannot be read.
std::optional<Colour> colour_of(QPDFObjectHandle array, std::optional<Colour> fallback) {
    // A missing key or a value that is not an array takes the fallback, so an unset stroke colour
    // becomes black; an array of the wrong length or with a non-number gives no colour, and the
    // part that needs it is left out.
    if (array.isNull()) return fallback;
    if (!array.isArray()) return fallback;
    const int n = array.getArrayNItems();
    if (n != 1 && n != 3 && n != 4) return std::nullopt;
    Colour colour;
    for (int i = 0; i < n; ++i) {
        const std::optional<double> c = number(array.getArrayItem(i));
        if (!c) return std::nullopt;
        // Components outside 0 to 1 are clamped, not refused.
        colour.components.push_back(std::clamp(*c, 0.0, 1.0));
    }
    return colour;
}

// Fallback colours: black for borders, lines and underlines, yellow for highlights.
const Colour BLACK{{0.0}};
const Colour YELLOW{{1.0, 1.0, 0.0}};

struct Border {
    double width = 1;
    std::vector<double> dash;
};

// More than 16 entries, or one negative or unreadable entry, give an empty, that is solid,
// pattern; each entry is capped at WIDEST, and a pattern adding up to zero is solid too.
std::vector<double> dash_of(QPDFObjectHandle array) {
    std::vector<double> dash;
    if (!array.isArray() || array.getArrayNItems() > 16) return dash;
    double total = 0;
    for (int i = 0; i < array.getArrayNItems(); ++i) {
        const std::optional<double> d = number(array.getArrayItem(i));
        if (!d || *d < 0) return {};
        dash.push_back(std::min(*d, WIDEST));
        total += dash.back();
    }
    if (total <= 0) dash.clear();
    return dash;
}

// The border style (/BS) first, the older border array (/Border) next; a
// solid line one unit wide without either.
Border border_of(QPDFObjectHandle annot) {
    Border border;
    QPDFObjectHandle style = annot.getKey("/BS");
    if (style.isDictionary()) {
        if (const std::optional<double> w = number(style.getKey("/W"))) border.width = *w;
        // A dashed style whose /D is absent or unusable dashes 3 on, 3 off, written as [3].
        if (style.getKey("/S").isNameAndEquals("/D")) {
            border.dash = dash_of(style.getKey("/D"));
            if (border.dash.empty()) border.dash = {3};
        }
    } else {
        QPDFObjectHandle old = annot.getKey("/Border");
        if (old.isArray() && old.getArrayNItems() >= 3) {
            // The old /Border array holds two corner radii, then the width, then an optional dash
            // array; only the last two are used.
            if (const std::optional<double> w = number(old.getArrayItem(2))) border.width = *w;
            if (old.getArrayNItems() >= 4) border.dash = dash_of(old.getArrayItem(3));
        }
    }
    // A negative width becomes 0, which the callers take as no border.
    border.width = std::clamp(border.width, 0.0, WIDEST);
    return border;
}

// Starts inside out, with infinities, so the first take sets every side; taking an empty box
// changes nothing, as its infinities lose every min and max.
struct Box {
    double left = std::numeric_limits<double>::infinity();
    double bottom = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double top = -std::numeric_limits<double>::infinity();

    // Also empty when flat: a box with no width or no height covers nothing.
    bool empty() const { return !(left < right && bottom < top); }
    void take(Point p, double margin) {
        left = std::min(left, p.x - margin);
        bottom = std::min(bottom, p.y - margin);
        right = std::max(right, p.x + margin);
        top = std::max(top, p.y + margin);
    }
    void take(const Box& other) {
        take({other.left, other.bottom}, 0);
        take({other.right, other.top}, 0);
    }
};

std::optional<Box> rect_of(QPDFObjectHandle array) {
    // A rectangle needs exactly two points, and the budget of 2 refuses longer arrays before they
    // are read. The corners may come in either order: [100 50 0 0] gives left 0, bottom 0, right
    // 100, top 50.
    int budget = 2;
    const std::optional<std::vector<Point>> corners = points_of(array, &budget);
    if (!corners || corners->size() != 2) return std::nullopt;
    Box box;
    box.take((*corners)[0], 0);
    box.take((*corners)[1], 0);
    if (box.empty()) return std::nullopt;
    return box;
}

// A drawing in the page's own space, and what it covers.
struct Drawing {
    // Content-stream operators, without the q/Q wrapper and graphics state that appearance_of
    // adds.
    std::string content;
    // What the marks reach, margins for line width included; appearance_of widens the form's box
    // to it, and drops a drawing whose box is empty.
    Box covered;
    bool multiply = false;  // drawn as a highlighter marks: darkening only
};

// The rectangle of a square or circle: the annotation's, less its /RD
// margins, less half the border, so that the border stays inside.
std::optional<Box> inner_box(QPDFObjectHandle annot, const Box& rect, double stroke_width) {
    // Example: /Rect 0 0 100 50, /RD [5 5 5 5] and a border 2 wide give left 6, bottom 6, right
    // 94, top 44.
    Box box = rect;
    QPDFObjectHandle margins = annot.getKey("/RD");
    // The /RD entries go left, top, right, bottom; one negative or unreadable entry drops all
    // four, not just itself.
    if (margins.isArray() && margins.getArrayNItems() == 4) {
        std::array<double, 4> m{};
        bool readable = true;
        for (int i = 0; i < 4; ++i) {
            const std::optional<double> v = number(margins.getArrayItem(i));
            if (!v || *v < 0) readable = false;
            if (v) m[static_cast<size_t>(i)] = *v;
        }
        if (readable) {
            box.left += m[0];
            box.top -= m[1];
            box.right -= m[2];
            box.bottom += m[3];
        }
    }
    box.left += stroke_width / 2;
    box.bottom += stroke_width / 2;
    box.right -= stroke_width / 2;
    box.top -= stroke_width / 2;
    // Margins and a border wider than the rectangle leave it empty, and nothing is drawn.
    if (box.empty()) return std::nullopt;
    return box;
}

// Four Bézier curves, anticlockwise from the right-most point through the top, left and bottom,
// closed with h.
std::string ellipse(const Box& box) {
    const double cx = (box.left + box.right) / 2;
    const double cy = (box.bottom + box.top) / 2;
    const double rx = (box.right - box.left) / 2;
    const double ry = (box.top - box.bottom) / 2;
    const double kx = rx * QUARTER_ARC;
    const double ky = ry * QUARTER_ARC;
    auto curve = [](Point a, Point b, Point c) {
        return pt(a) + " " + pt(b) + " " + pt(c) + " c\n";
    };
    return pt({cx + rx, cy}) + " m\n" +
           curve({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}) +
           curve({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}) +
           curve({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}) +
           curve({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}) + "h\n";
}

std::string polyline(const std::vector<Point>& points, bool closed) {
    // Needs at least one point; every caller checks that first.
    std::string out = pt(points.front()) + " m\n";
    for (size_t i = 1; i < points.size(); ++i) out += pt(points[i]) + " l\n";
    // A single point still shows, as a dot of the line's width.
    if (points.size() == 1) out += pt(points.front()) + " l\n";
    if (closed) out += "h\n";
    return out;
}

// Width, stroke colour, then a dash array with phase 0 when dashed: width 2 dashed [3] gives "2
// w", the colour, and "[3] 0 d".
std::string stroke_setup(const Border& border, const Colour& colour) {
    std::string out = num(border.width) + " w\n" + colour.op(true) + "\n";
    if (!border.dash.empty()) {
        out += "[";
        for (size_t i = 0; i < border.dash.size(); ++i) out += (i ? " " : "") + num(border.dash[i]);
        out += "] 0 d\n";
    }
    return out;
}

// The lines of text a markup annotation covers: four corners each, in the
// order writers give them (top left, top right, bottom left, bottom right).
std::optional<std::vector<std::array<Point, 4>>> quads_of(QPDFObjectHandle annot, int* budget) {
    // Eight numbers per line of text; no points, or a count of points that is not a multiple of
    // four, gives none.
    const std::optional<std::vector<Point>> points = points_of(annot.getKey("/QuadPoints"), budget);
    if (!points || points->empty() || points->size() % 4 != 0) return std::nullopt;
    std::vector<std::array<Point, 4>> quads;
    for (size_t i = 0; i < points->size(); i += 4)
        quads.push_back({(*points)[i], (*points)[i + 1], (*points)[i + 2], (*points)[i + 3]});
    return quads;
}

// Square, circle and polygon: inside and border.
std::optional<Drawing> filled_shape(Kind kind, QPDFObjectHandle annot, const Box& rect,
                                    int* budget) {
    const Border border = border_of(annot);
    // With no border width there is no stroke; a missing /C still strokes black, an unreadable one
    // strokes nothing.
    const std::optional<Colour> stroke =
        border.width > 0 ? colour_of(annot.getKey("/C"), BLACK) : std::nullopt;
    // Fill only when /IC gives one; there is no fallback.
    const std::optional<Colour> fill = colour_of(annot.getKey("/IC"), std::nullopt);
    if (!stroke && !fill) return std::nullopt;
    // Without a stroke the box is not inset for a border that is not drawn.
    const double stroke_width = stroke ? border.width : 0;
    Drawing drawing;
    std::string path;
    if (kind == Kind::Polygon) {
        const std::optional<std::vector<Point>> vertices =
            points_of(annot.getKey("/Vertices"), budget);
        // Two vertices are enough: the closed path runs out and back as a line.
        if (!vertices || vertices->size() < 2) return std::nullopt;
        path = polyline(*vertices, true);
        // Mitred corners reach out further than half the width.
        for (const Point& p : *vertices) drawing.covered.take(p, stroke_width * 5);
    } else {
        const std::optional<Box> box = inner_box(annot, rect, stroke_width);
        if (!box) return std::nullopt;
        if (kind == Kind::Square) {
            path = pt({box->left, box->bottom}) + " " + num(box->right - box->left) + " " +
                   num(box->top - box->bottom) + " re\n";
        } else {
            path = ellipse(*box);
        }
        // The border is centred on the box's edge.
        drawing.covered.take({box->left, box->bottom}, stroke_width / 2);
        drawing.covered.take({box->right, box->top}, stroke_width / 2);
    }
    if (stroke) drawing.content += stroke_setup(border, *stroke);
    if (fill) drawing.content += fill->op(false) + "\n";
    // B fills and strokes, f fills, S strokes; the case with neither has already returned.
    drawing.content += path + (stroke && fill ? "B\n" : fill ? "f\n" : "S\n");
    return drawing;
}

// The ending named `name` of a line at `tip`, which the line reaches from
// `from`, drawn with the line's width and colour, closed shapes filled
// with `inside` when there is one. Empty for none, or a name not known.
std::string line_ending(QPDFObjectHandle name, Point tip, Point from, double width,
                        const std::optional<Colour>& inside, Box* covered) {
    // A value that is not a name, a line of no length, or an unknown name such as /None gives no
    // ending.
    if (!name.isName()) return {};
    const std::string style = name.getName();
    const double dx = tip.x - from.x;
    const double dy = tip.y - from.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0) return {};
    // d points out of the line at its end, n across it.
    const Point d{dx / length, dy / length};
    const Point n{-d.y, d.x};
    // The ending grows with the line's width: width 1 gives size 9, so arrow sides reach 7.79 back
    // and 4.5 across.
    const double size = 3 * width + 6;
    auto at = [&](double along, double across) {
        return Point{tip.x + d.x * along + n.x * across, tip.y + d.y * along + n.y * across};
    };
    // The arrow's sides stand 30 degrees off the line.
    const double back = size * 0.866;
    const double side = size * 0.5;
    std::vector<Point> points;
    bool closed = false;
    std::string path;
    // The sides of an arrow stand behind the tip, so it points out along the line; the R forms put
    // them beyond the tip, so the head points back along the line.
    if (style == "/OpenArrow" || style == "/ClosedArrow") {
        points = std::vector<Point>{at(-back, side), tip, at(-back, -side)};
        closed = style == "/ClosedArrow";
    } else if (style == "/ROpenArrow" || style == "/RClosedArrow") {
        points = std::vector<Point>{at(back, side), tip, at(back, -side)};
        closed = style == "/RClosedArrow";
    } else if (style == "/Square") {
        points =
            std::vector<Point>{at(-side, -side), at(side, -side), at(side, side), at(-side, side)};
        closed = true;
    } else if (style == "/Diamond") {
        points = std::vector<Point>{at(-side, 0), at(0, -side), at(side, 0), at(0, side)};
        closed = true;
    } else if (style == "/Butt") {
        points = std::vector<Point>{at(0, -side), at(0, side)};
    } else if (style == "/Slash") {
        points = std::vector<Point>{at(-side * 0.5, -side * 0.866), at(side * 0.5, side * 0.866)};
    } else if (style == "/Circle") {
        // A circle of radius `side` around the tip; its points here only mark the square it fills,
        // for the covered box.
        Box round;
        round.take(tip, side);
        path = ellipse(round);
        points =
            std::vector<Point>{at(-side, -side), at(side, side), at(side, -side), at(-side, side)};
        closed = true;
    } else {
        return {};
    }
    // Width and stroke colour come from the stroke setup already in the stream; `inside` sets only
    // the fill.
    if (path.empty()) path = polyline(points, closed);
    for (const Point& p : points) covered->take(p, width * 5);
    // A closed ending with an inside colour is filled and stroked; open endings, and closed ones
    // with no /IC, are stroked only.
    if (closed && inside) return inside->op(false) + "\n" + path + "B\n";
    return path + "S\n";
}

// Line, polyline and ink: strokes alone.
std::optional<Drawing> strokes(Kind kind, QPDFObjectHandle annot, int* budget) {
    const Border border = border_of(annot);
    const std::optional<Colour> colour = colour_of(annot.getKey("/C"), BLACK);
    // Strokes need a colour and a positive width; without either nothing is drawn, whatever the
    // points.
    if (!colour || border.width <= 0) return std::nullopt;
    std::vector<std::vector<Point>> lines;
    if (kind == Kind::Line) {
        const std::optional<std::vector<Point>> ends = points_of(annot.getKey("/L"), budget);
        if (!ends || ends->size() != 2) return std::nullopt;
        lines.push_back(*ends);
    } else if (kind == Kind::PolyLine) {
        const std::optional<std::vector<Point>> vertices =
            points_of(annot.getKey("/Vertices"), budget);
        if (!vertices || vertices->empty()) return std::nullopt;
        lines.push_back(*vertices);
    } else {
        QPDFObjectHandle list = annot.getKey("/InkList");
        if (!list.isArray()) return std::nullopt;
        const int n = list.getArrayNItems();
        // A list of more strokes than points left is refused before any stroke is read.
        if (n > *budget) return std::nullopt;
        for (int i = 0; i < n; ++i) {
            const std::optional<std::vector<Point>> stroke =
                points_of(list.getArrayItem(i), budget);
            if (!stroke) return std::nullopt;
            // Empty strokes are skipped; a list of only empty strokes draws nothing.
            if (!stroke->empty()) lines.push_back(*stroke);
        }
        if (lines.empty()) return std::nullopt;
    }
    Drawing drawing;
    // After width, colour and dash come the cap and join: 1 J is a round cap, 0 J a butt cap, 1 j
    // a round join.
    drawing.content = stroke_setup(border, *colour);
    // Ink is drawn with a round pen; lines and polylines join round too,
    // and end flat at their points.
    drawing.content += kind == Kind::Ink ? "1 J 1 j\n" : "0 J 1 j\n";
    for (const std::vector<Point>& line : lines) {
        drawing.content += polyline(line, false);
        // Coverage allows a full width around each point, more than the half width a round cap
        // reaches.
        for (const Point& p : line) drawing.covered.take(p, border.width);
    }
    drawing.content += "S\n";
    if (kind != Kind::Ink) {
        // Endings go on the first line only, which for lines and polylines is their only one: at
        // its first point, reached from the second, and at its last, reached from the one before.
        const std::vector<Point>& line = lines.front();
        const std::optional<Colour> inside = colour_of(annot.getKey("/IC"), std::nullopt);
        QPDFObjectHandle endings = annot.getKey("/LE");
        // /LE must name both ends; fewer or more entries draw no ending.
        if (endings.isArray() && endings.getArrayNItems() == 2 && line.size() >= 2) {
            std::string drawn;
            drawn += line_ending(endings.getArrayItem(0), line[0], line[1], border.width, inside,
                                 &drawing.covered);
            drawn += line_ending(endings.getArrayItem(1), line[line.size() - 1],
                                 line[line.size() - 2], border.width, inside, &drawing.covered);
            // Endings are drawn solid, whatever the line's dashes.
            if (!drawn.empty()) drawing.content += "[] 0 d\n" + drawn;
        }
    }
    return drawing;
}

std::optional<Drawing> text_markup(Kind kind, QPDFObjectHandle annot, int* budget) {
    const std::optional<std::vector<std::array<Point, 4>>> quads = quads_of(annot, budget);
    if (!quads) return std::nullopt;
    const std::optional<Colour> colour =
        colour_of(annot.getKey("/C"), kind == Kind::Highlight ? YELLOW : BLACK);
    if (!colour) return std::nullopt;
    Drawing drawing;
    if (kind == Kind::Highlight) {
        drawing.multiply = true;
        // Filled, not stroked, with the multiply blend set in appearance_of, so the marked text
        // darkens rather than being covered.
        drawing.content = colour->op(false) + "\n";
        for (const auto& q : *quads) {
            // Corners go 0, 1, 3, 2 (top left, top right, bottom right, bottom left), so the
            // outline goes round the quad instead of crossing itself.
            drawing.content +=
                pt(q[0]) + " m " + pt(q[1]) + " l " + pt(q[3]) + " l " + pt(q[2]) + " l h\n";
            for (const Point& p : q) drawing.covered.take(p, 0);
        }
        drawing.content += "f\n";
        return drawing;
    }
    // Butt caps, so each line ends exactly at the quad's sides.
    drawing.content = colour->op(true) + "\n0 J\n";
    for (const auto& q : *quads) {
        // From the bottom edge towards the top one.
        const double ux = q[0].x - q[2].x;
        const double uy = q[0].y - q[2].y;
        const double height = std::hypot(ux, uy);
        // A quad with no height draws nothing; if none has any, the markup gives none.
        if (height <= 0) continue;
        // A fourteenth of the text's height, at least half a point: height 14 gives width 1,
        // height 3 gives 0.5.
        const double width = std::max(0.5, height / 14);
        Point from;
        Point to;
        if (kind == Kind::Underline) {
            // Just inside the bottom edge.
            const double f = width / height;
            // f is the width as a fraction of the height, so the line sits one width above the
            // bottom edge, following its slant.
            from = {q[2].x + ux * f, q[2].y + uy * f};
            to = {q[3].x + ux * f, q[3].y + uy * f};
        } else {
            from = {(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2};
            to = {(q[1].x + q[3].x) / 2, (q[1].y + q[3].y) / 2};
        }
        drawing.content += num(width) + " w " + pt(from) + " m " + pt(to) + " l S\n";
        drawing.covered.take(from, width);
        drawing.covered.take(to, width);
    }
    if (drawing.covered.empty()) return std::nullopt;
    return drawing;
}

// `budget` is the count of points the drawing may take; what it takes is
// taken off.
std::optional<Drawing> drawing_of(Kind kind, QPDFObjectHandle annot, const Box& rect, int* budget) {
    // Every kind is one of these cases; the return after the switch only covers a value outside
    // the enum.
    switch (kind) {
        case Kind::Square:
        case Kind::Circle:
        case Kind::Polygon:
            return filled_shape(kind, annot, rect, budget);
        case Kind::Line:
        case Kind::PolyLine:
        case Kind::Ink:
            return strokes(kind, annot, budget);
        case Kind::Highlight:
        case Kind::Underline:
        case Kind::StrikeOut:
            return text_markup(kind, annot, budget);
    }
    return std::nullopt;
}

// The appearance stream of `annot`, or none when it has nothing to draw.
// `points_left` is the count of points the document's drawings may still
// take; this one's are taken off.
QPDFObjectHandle appearance_of(QPDF& pdf, Kind kind, QPDFObjectHandle annot, int* points_left) {
    const std::optional<Box> rect = rect_of(annot.getKey("/Rect"));
    if (!rect) return QPDFObjectHandle::newNull();
    int budget = std::min(MAX_POINTS_PER_ANNOTATION, *points_left);
    // What the drawing takes is the difference between this and what is left afterwards; it stays
    // charged whether or not a drawing comes of it.
    const int given = budget;
    const std::optional<Drawing> drawing = drawing_of(kind, annot, *rect, &budget);
    *points_left -= given - budget;
    if (!drawing || drawing->covered.empty()) return QPDFObjectHandle::newNull();

    // A missing or unreadable /CA leaves the drawing opaque; values outside 0 to 1 are clamped.
    std::optional<double> opacity = number(annot.getKey("/CA"));
    if (opacity) opacity = std::clamp(*opacity, 0.0, 1.0);
    // A graphics-state resource is added only when it is needed: for a highlight's blend, or for
    // an opacity below 1.
    const bool own_state = drawing->multiply || (opacity && *opacity < 1);
    // q and Q keep the width, colours and dash set inside from reaching beyond the form.
    std::string content = "q\n";
    if (own_state) content += "/Look gs\n";
    content += drawing->content + "Q\n";

    // The form is placed so that its box fills the annotation's rectangle:
    // a box that is the rectangle draws the points where they are.
    Box bbox = *rect;
    // The box also takes in what the drawing reaches past the rectangle, such as a border's or an
    // arrow's outer edge. With no /Matrix, a viewer fits the box to the rectangle, so a wider box
    // draws the marks slightly smaller rather than cutting them.
    bbox.take(drawing->covered);
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey(
        "/BBox",
        QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            QPDFObjectHandle::newReal(bbox.left, 3), QPDFObjectHandle::newReal(bbox.bottom, 3),
            QPDFObjectHandle::newReal(bbox.right, 3), QPDFObjectHandle::newReal(bbox.top, 3)}));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    if (own_state) {
        QPDFObjectHandle look = QPDFObjectHandle::newDictionary();
        look.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
        if (opacity) {
            look.replaceKey("/CA", QPDFObjectHandle::newReal(*opacity, 3));
            look.replaceKey("/ca", QPDFObjectHandle::newReal(*opacity, 3));
        }
        if (drawing->multiply) look.replaceKey("/BM", QPDFObjectHandle::newName("/Multiply"));
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        states.replaceKey("/Look", look);
        resources.replaceKey("/ExtGState", states);
    }
    dict.replaceKey("/Resources", resources);
    return form;
}

// Where `name` stands in `data` as a whole name, not the start of a longer
// one.
bool holds_name(const QByteArray& data, const char* name) {
    const qsizetype length = static_cast<qsizetype>(std::strlen(name));
    // A hit that runs into a longer name is passed over and the search goes on after it: in
    // "/LineTo /Line]" the first hit is followed by T and skipped, the second by ] and counts.
    for (qsizetype at = data.indexOf(name); at >= 0; at = data.indexOf(name, at + length)) {
        const qsizetype after = at + length;
        if (after >= data.size()) return true;
        const char c = data[after];
        // PDF whitespace, the delimiters, % and NUL end a name; so does the end of the data.
        if (std::strchr(" \t\r\n\f/<>[]()%", c) || c == '\0') return true;
    }
    return false;
}

// The kind of `annot` when it is one drawn here, not hidden, and without a
// normal appearance.
std::optional<Kind> bare_kind(QPDFObjectHandle annot) {
    if (!annot.isDictionary()) return std::nullopt;
    const std::optional<Kind> kind = kind_of(annot.getKey("/Subtype"));
    if (!kind) return std::nullopt;
    QPDFObjectHandle flags = annot.getKey("/F");
    // Bit value 2 of /F is the Hidden flag.
    if (flags.isInteger() && (flags.getIntValue() & 2)) return std::nullopt;  // hidden
    QPDFObjectHandle appearances = annot.getKey("/AP");
    // An /AP without a normal (/N) entry still counts as bare.
    if (appearances.isDictionary() && !appearances.getKey("/N").isNull()) return std::nullopt;
    return kind;
}

}  // namespace

// Looks at no more than MAX_ANNOTATIONS_LOOKED_AT annotations and answers false past that; an
// exception from reading a damaged document also gives false.
bool has_bare_annotations(const std::vector<QPDFObjectHandle>& pages) noexcept {
    try {
        int looked_at = 0;
        for (QPDFObjectHandle page : pages) {
            QPDFObjectHandle annots = page.getKey("/Annots");
            if (!annots.isArray()) continue;
            const int n = annots.getArrayNItems();
            for (int i = 0; i < n; ++i) {
                if (++looked_at > MAX_ANNOTATIONS_LOOKED_AT) return false;
                if (bare_kind(annots.getArrayItem(i))) return true;
            }
        }
    } catch (...) {
    }
    return false;
}

bool may_hold_bare_annotations(const QByteArray& data) {
    // Objects packed in object streams are compressed, so their names cannot be seen in the raw
    // bytes; such a file may hold anything.
    if (data.contains("/ObjStm")) return true;
    // Without /Annots anywhere in the uncompressed bytes there is no annotation to draw.
    if (!data.contains("/Annots")) return false;
    for (const auto& [name, kind] : KINDS) {
        if (holds_name(data, name)) return true;
    }
    return false;
}

int draw_bare_annotations(QPDF& pdf) {
    int looked_at = 0;
    int drawn = 0;
    int points_left = MAX_POINTS_DRAWN;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
        if (!annots.isArray()) continue;
        const int n = annots.getArrayNItems();
        for (int i = 0; i < n; ++i) {
            // Either cap ends the whole walk, not just the page.
            if (++looked_at > MAX_ANNOTATIONS_LOOKED_AT || drawn >= MAX_ANNOTATIONS_DRAWN)
                return drawn;
            QPDFObjectHandle annot = annots.getArrayItem(i);
            const std::optional<Kind> kind = bare_kind(annot);
            if (!kind) continue;
            QPDFObjectHandle appearances = annot.getKey("/AP");
            QPDFObjectHandle form = appearance_of(pdf, *kind, annot, &points_left);
            if (form.isNull()) continue;
            // The new /AP is a copy that keeps any other entries of the old one; the old
            // dictionary, which other objects may also point to, is left as it was.
            QPDFObjectHandle own = appearances.isDictionary() ? appearances.shallowCopy()
                                                              : QPDFObjectHandle::newDictionary();
            own.replaceKey("/N", form);
            annot.replaceKey("/AP", own);
            ++drawn;
        }
    }
    return drawn;
}

}  // namespace lumbrel
