/*
 * Builds the canvas paths that mark-ups paint and decides whether a press lands on a mark.
 * unit_outline scales unit_path's points into a box, and smooth_stroke turns ink points into
 * quadratic curves. hits_box_mark and hits_ink test against those same paths, widened by
 * HIT_MARGIN with a stroker or a rotated band, so a press finds what is painted. arrow_head works
 * in fixed pixels and hands back where the shaft ends through its out-parameter.
 */
#include "markup/mark_geometry.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "markup/unit_path.h"

namespace lumbrel {

namespace {

bool is_kind(const MarkupRecord& r, MarkKind kind) {
    return r.kind == kind;
}

// A box widened by the hit margin, never thinner than the smallest hit
// height: a thin bar is found 7 px above and below its middle.
bool in_widened_box(const QRectF& box, QPointF at) {
    // Normalizing first lets a box with negative width or height still give a proper rect; for
    // example, a bar 100 × 2 grows to 108 × 10, which is under 14, so it is reset to 14 tall about
    // its middle.
    QRectF hit = box.normalized().adjusted(-HIT_MARGIN, -HIT_MARGIN, HIT_MARGIN, HIT_MARGIN);
    if (hit.height() < MIN_HIT_HEIGHT) {
        const double middle = hit.center().y();
        hit.setTop(middle - MIN_HIT_HEIGHT / 2);
        hit.setBottom(middle + MIN_HIT_HEIGHT / 2);
    }
    return at.x() >= hit.left() && at.x() <= hit.right() && at.y() >= hit.top() &&
           at.y() <= hit.bottom();
}

// Within the hit margin of a painted line `stroke` px wide.
bool near_line(const QPainterPath& path, double stroke, QPointF at) {
    QPainterPathStroker stroker;
    // Widening by the margin on both sides, with round caps and joins, carries the margin past the
    // ends and around corners as well.
    stroker.setWidth(stroke + 2 * HIT_MARGIN);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).contains(at);
}

// A straight line is found across a band as wide as a level line's (7 px to
// either side at the least) and up to the hit margin beyond either end, in
// whatever direction it runs.
bool near_segment(QPointF start, QPointF end, double stroke, QPointF at) {
    const QPointF d = end - start;
    const double length = std::hypot(d.x(), d.y());
    // A zero-length segment gets a made-up direction, so the test becomes a small box about the
    // start point.
    const QPointF along = length > 0 ? d / length : QPointF(1, 0);
    const QPointF across(-along.y(), along.x());
    const QPointF v = at - start;
    // a is the distance along the segment from start, and c is the signed distance across it.
    const double a = QPointF::dotProduct(v, along);
    const double c = QPointF::dotProduct(v, across);
    // With stroke 2, half is max(7, 1 + 4) = 7, so the band stays 7 px to each side.
    const double half = std::max(MIN_HIT_HEIGHT / 2, stroke / 2 + HIT_MARGIN);
    return a >= -HIT_MARGIN && a <= length + HIT_MARGIN && std::abs(c) <= half;
}

}  // namespace

QPainterPath unit_outline(MarkKind kind, const QRectF& box) {
    QPainterPath path;
    std::vector<QPointF> run;
    // Each break ends a run; a run of one point draws nothing and is dropped.
    auto flush = [&] {
        if (run.size() >= 2) {
            path.moveTo(run.front());
            for (size_t k = 1; k < run.size(); ++k) path.lineTo(run[k]);
        }
        run.clear();
    };
    for (const QPointF& u : unit_path(kind)) {
        if (is_path_break(u))
            flush();
        else
            run.emplace_back(box.x() + u.x() * box.width(), box.y() + u.y() * box.height());
    }
    flush();
    return path;
}

QPainterPath smooth_stroke(const std::vector<QPointF>& p) {
    // front() needs a non-empty vector.
    QPainterPath path(p.front());
    if (p.size() == 2) {
        path.lineTo(p[1]);
        return path;
    }
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        // With four points, piece one uses p1 as control and ends halfway to p2; piece two uses p2
        // and ends exactly on p3.
        const QPointF end = (i + 2 == p.size()) ? p[i + 1] : (p[i] + p[i + 1]) / 2;
        path.quadTo(p[i], end);
    }
    return path;
}

QPolygonF arrow_head(QPointF start, QPointF tip, double width, QPointF* neck) {
    QPointF along = tip - start;
    const double length = std::hypot(along.x(), along.y());
    along = length > 0 ? along / length : QPointF(1, 0);
    const QPointF across(-along.y(), along.x());
    // For a width of 4, the trailing corners sit 16 px back and 7 px out from the line's middle.
    const double out = 5 + width / 2;
    *neck = tip - along * 14;
    const QPointF back = tip - along * 16;
    // Going tip, corner, neck, corner leaves a notch at the neck where the shaft meets the head.
    return QPolygonF({tip, back + across * out, *neck, back - across * out});
}

bool hits_box_mark(const MarkupRecord& r, const QRectF& box, double stroke, QPointF at) {
    if (is_kind(r, MarkKind::Text) || is_kind(r, MarkKind::Highlight))
        return in_widened_box(box, at);
    if (is_line_kind(r.kind)) {
        // The end is topLeft plus the signed size, which keeps the line's direction when the width
        // or height is negative.
        return near_segment(box.topLeft(), box.topLeft() + QPointF(box.width(), box.height()),
                            stroke, at);
    }
    const QRectF shown = box.normalized();
    // A fill counts only when it parses as a colour.
    const bool filled = parse_colour_text(r.fill).has_value();
    if (is_kind(r, MarkKind::Rect)) {
        // With stroke 2 and a 100 × 50 box, reach is 5: outer is 110 × 60 and inner is 90 × 40,
        // and an empty box misses presses inside inner.
        const double reach = stroke / 2 + HIT_MARGIN;
        const QRectF outer = shown.adjusted(-reach, -reach, reach, reach);
        if (!outer.contains(at)) return false;
        if (filled) return true;
        const QRectF inner = shown.adjusted(reach, reach, -reach, -reach);
        // A box narrower than twice the reach has no valid inner rect, so all of outer counts.
        return !inner.isValid() || !inner.contains(at);
    }
    if (is_kind(r, MarkKind::Ellipse)) {
        QPainterPath outline;
        outline.addEllipse(shown);
        return (filled && outline.contains(at)) || near_line(outline, stroke, at);
    }
    // Ticks, crosses and stars are never filled: only their lines count.
    return near_line(unit_outline(r.kind, box), stroke, at);
}

bool hits_ink(const std::vector<QPointF>& points, double stroke, QPointF at) {
    if (points.empty()) return false;
    // A single point is painted as a dot: with stroke 1 it is found within 1 + 4 = 5 px.
    if (points.size() == 1) {
        const QPointF d = at - points.front();
        return std::hypot(d.x(), d.y()) <= std::max(1.0, stroke / 2) + HIT_MARGIN;
    }
    return near_line(smooth_stroke(points), stroke, at);
}

}  // namespace lumbrel
