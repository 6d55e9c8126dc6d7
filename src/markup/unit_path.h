#pragma once
// The fixed outlines of the tick, the cross and the star, shared by the page
// view and the PDF composer so that both draw the same figure.

#include <QPointF>

#include <vector>
#include "markup/kinds.h"

namespace lumbrel {

// The outline for a kind in a unit box that runs from 0 to 1 each way, v
// downward. A drawer maps (u, v) to (x + u × w, y + v × h) of the record's
// box. A point whose coordinates are both NaN is a break: the pen lifts and
// the next point starts a new stroke; each run between breaks is one
// polyline, and a run of fewer than two points is skipped.
//
// Check: one stroke with one corner. Cross: two strokes with one break.
// Any other kind (in practice Star): a closed five-pointed star of 11
// points, from the top tip (0.5, 0.0) towards the left and back to the tip.
std::vector<QPointF> unit_path(MarkKind kind);

// Whether a point of unit_path is a break.
bool is_path_break(const QPointF& point);

}  // namespace lumbrel
