/*
 * Finds the area a record covers on its page, and brings a record that crosses the page's edge
 * back onto it. record_box's area can be handed to shift_into_page, which works out a move for
 * each axis, and shift_record then moves the position and every ink point by it.
 * fit_size_into_page cuts the size instead of moving the record and leaves ink as it is.
 */
#include "markup/page_fit.h"

#include <algorithm>

#include "markup/wrap_lines.h"

namespace lumbrel {

namespace {

constexpr double MIN_SHAPE_SIDE = 8;  // points, as the resize handles allow

bool is_line(const MarkupRecord& r) {
    return is_line_kind(r.kind);
}

// The shift along one axis that brings [low, high] inside [0, extent].
double shift_along(double low, double high, double extent, double margin) {
    // With extent 100 and margin 4, the box [-5, 20] starts before the page and moves by 4 - (-5)
    // = 9 to [4, 29]. The box [90, 110] fits within the margins and moves by 100 - 4 - 110 = -14
    // to [76, 96]. A box wider than 92 is set 4 points from the low edge.
    if (low >= 0 && high <= extent) return 0;
    if (high - low > extent - 2 * margin || low < 0) return margin - low;
    return extent - margin - high;
}

}  // namespace

QRectF record_box(const MarkupRecord& r, const FontRegistry& fonts) {
    if (r.kind == MarkKind::Ink) {
        // A stroke with no points covers nothing, which gives an empty rectangle.
        if (r.points.empty()) return QRectF();
        double left = r.points.front().x(), right = left;
        double top = r.points.front().y(), bottom = top;
        for (const QPointF& p : r.points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    if (r.kind == MarkKind::Text) {
        // Even an empty note keeps one line of height, so three lines at size 10 are 3 * 10 * 1.2
        // = 36 points tall.
        const int lines = std::max<int>(1, note_lines(r, fonts).size());
        return QRectF(r.x, r.y, r.width, lines * r.size * 1.2);
    }
    return QRectF(r.x, r.y, r.w, r.h).normalized();
}

void shift_record(MarkupRecord& r, QPointF by) {
    r.x += by.x();
    r.y += by.y();
    for (QPointF& p : r.points) p += by;
}

QPointF shift_into_page(const QRectF& box, const QSizeF& page, double margin) {
    return QPointF(shift_along(box.left(), box.right(), page.width(), margin),
                   shift_along(box.top(), box.bottom(), page.height(), margin));
}

bool fit_size_into_page(MarkupRecord& r, const QSizeF& page, double margin) {
    const MarkupRecord before = r;
    const double room_x = page.width() - margin - r.x;
    const double room_y = page.height() - margin - r.y;
    if (r.kind == MarkKind::Text) {
        // Only the wrapping width is cut; the note's height follows from its lines.
        if (r.x + r.width > page.width()) r.width = std::max(MIN_TEXT_WIDTH, room_x);
    } else if (is_line(r)) {
        // A line or arrow may point any way: its end is brought back along
        // the line, so that it keeps its direction.
        double t = 1;
        auto limit = [&t, margin](double start, double along, double extent) {
            if (start < 0 || start > extent) return;  // the move brings the start back
            const double end = start + along;
            // t is the part of the line that is kept. With x = 90, w = 20 and width 100, margin 4,
            // the end at 110 gives t = (100 - 4 - 90) / 20 = 0.3, so w becomes 6. h is scaled by
            // the same t, which keeps the direction.
            if (end > extent) t = std::min(t, (extent - margin - start) / along);
            if (end < 0) t = std::min(t, (margin - start) / along);
        };
        limit(r.x, r.w, page.width());
        limit(r.y, r.h, page.height());
        if (t < 1) {
            // A start lying inside the margin gives a negative t, which is held at 0 and leaves a
            // line of no length.
            t = std::max(0.0, t);
            r.w *= t;
            r.h *= t;
        }
    } else if (r.kind != MarkKind::Ink) {
        if (r.x + r.w > page.width()) r.w = std::max(MIN_SHAPE_SIDE, room_x);
        if (r.y + r.h > page.height()) r.h = std::max(MIN_SHAPE_SIDE, room_y);
    }
    // Comparing with the copy taken at the start reports a cut in any field.
    return !(before == r);
}

}  // namespace lumbrel
