#pragma once
// The shapes of mark-ups on the page view, in canvas pixels: the paths the
// drawing paints, and where a press finds a mark. A press finds a mark where
// the mark paints, give or take a few pixels: an empty box or circle, a
// tick, cross or star and a signature stroke on their lines only, so that a
// press inside them reaches the page (or whatever lies under them); a filled
// box or circle on its fill; a note and a highlighter bar (even one without
// colour) on their whole box.

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <optional>
#include <vector>

#include "markup/markup_record.h"

namespace lumbrel {

// Pixels beyond what a mark paints that still find it.
inline constexpr double HIT_MARGIN = 4;
// A level line or a thin bar is found 7 px above and below its middle.
inline constexpr double MIN_HIT_HEIGHT = 14;

// The outline of a tick, cross or star (any kind unit_path knows) scaled to
// `box`: one subpath per run of unit_path, runs of fewer than two points left
// out.
QPainterPath unit_outline(MarkKind kind, const QRectF& box);

// An ink stroke through canvas points as one smooth curve: every inner point
// steers one quadratic piece, and neighbouring pieces meet halfway between
// their control points. Two points make a straight line. Needs two points
// or more.
QPainterPath smooth_stroke(const std::vector<QPointF>& points);

// The filled head of an arrow ending at `tip`, the same size at every zoom:
// its neck 14 px back along the line from `start`, its trailing corners
// 16 px back and 5 px out from the edge of a line `width` px wide. `neck`
// receives the point where the shaft ends.
QPolygonF arrow_head(QPointF start, QPointF tip, double width, QPointF* neck);

// Whether a press at `at` finds a record with a box: a note, a shape. `box`
// is its box on the canvas (a line's or arrow's box runs from its start to
// its end and may have a negative width or height); `stroke` is its drawn
// line width in pixels.
bool hits_box_mark(const MarkupRecord& record, const QRectF& box, double stroke, QPointF at);

// Whether a press at `at` finds an ink stroke drawn through `points` (canvas
// pixels) `stroke` pixels wide: within HIT_MARGIN of its line.
bool hits_ink(const std::vector<QPointF>& points, double stroke, QPointF at);

}  // namespace lumbrel
