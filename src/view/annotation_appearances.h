#pragma once
// Annotations that carry only their geometry: a line, ink strokes, a
// square, a circle, a polygon or polyline, a highlight, an underline or a
// strike-out without an appearance stream. Other readers draw them from
// their points, colour (/C, and /IC inside), border (/BS /W and dashes, or
// /Border), line endings (/LE) and opacity (/CA); the rendering engine
// leaves some of them out (lines, strike-outs), on screen and on paper,
// and draws others its own way. The engine's copy of the document
// (engine_copy.h) gets an appearance stream for each, drawn from that
// geometry; the document's own bytes never do.
//
// Includes QPDF's headers: for sources that use QPDF themselves.

// QPDF's headers must all see the same setting: the shared header first.
#include "view/qpdf_pages.h"

#include <QByteArray>
#include <vector>

namespace lumbrel {

// At most this many annotations are looked at in one document, at most
// this many points make one drawing, and at most this many are drawn in
// all: a hostile file cannot make the opening build without end. Past
// them, annotations stay undrawn.
inline constexpr int MAX_ANNOTATIONS_LOOKED_AT = 20000;
inline constexpr int MAX_ANNOTATIONS_DRAWN = 4000;
inline constexpr int MAX_POINTS_PER_ANNOTATION = 10000;
inline constexpr int MAX_POINTS_DRAWN = 200000;  // in all, in one document

// Whether `data` may hold such an annotation: one of the kinds' names shows
// in the file, or an object stream may hide it. False for most documents,
// which are then not read again. Reads the bytes only.
bool may_hold_bare_annotations(const QByteArray& data);

// Whether a page of `pages` (page dictionaries) has such an annotation that
// draw_bare_annotations would draw: not hidden, without a normal
// appearance. Looks at no more than MAX_ANNOTATIONS_LOOKED_AT of them.
// Never throws.
bool has_bare_annotations(const std::vector<QPDFObjectHandle>& pages) noexcept;

// Gives every such annotation of `pdf` that is not hidden (flag bit 2) and
// has no normal appearance (/AP /N) one drawn from its geometry. The
// annotation keeps its /Rect; the appearance's /BBox covers the drawing
// and the rectangle. An annotation whose points or rectangle cannot be
// read, or whose rectangle is empty, stays as it is. The count of
// annotations given an appearance. Throws what QPDF throws.
int draw_bare_annotations(QPDF& pdf);

}  // namespace lumbrel
