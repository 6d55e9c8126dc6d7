// The first mouse button on the page canvas: placing mark-ups with the armed
// tool, drawing signature strokes, moving and resizing mark-ups, and panning
// the view over empty space.
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QLocale>
#include <QPen>
#include <QScrollBar>
#include <cmath>

#include "app/pdfviewer.h"
#include "view/page_view.h"
#include "find/text_selection.h"
#include "markup/mark_geometry.h"
#include "markup/page_fit.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr double MIN_SHAPE_SIDE = 8;   // points; also the shortest line
constexpr double HIGHLIGHT_HEIGHT = 22;
constexpr const char* HIGHLIGHT_COLOUR = "#FFF06A";
constexpr double PULL_BACK = 4;  // points inside the page after a move off it

QString rounded(double v) { return QString::number(static_cast<long long>(std::nearbyint(v))); }

}  // namespace

void PdfViewer::_on_canvas_click(QPointF at, QPoint view_pos) {
    if (!doc) {
        _empty_click();
        return;
    }
    if (_start_text_selection(at)) return;
    if (const std::optional<ItemMeta> meta = _meta_under(view_pos)) {
        if (meta->role == QLatin1String("handle")) _start_handle(at, meta->index, meta->handle);
        else _start_drag(at, meta->index);
        return;
    }
    const double cx = at.x(), cy = at.y();
    if (const std::optional<int> hit = _annotation_at(cx, cy)) {
        _start_drag(at, *hit);
        return;
    }
    // With no tool armed, a click on a link follows it.
    if (!tool) {
        if (const std::optional<PageLink> link = _link_at(at)) {
            follow_link(*link);
            return;
        }
    }
    if (tool && *tool == QLatin1String("ink")) {
        const std::optional<PagePoint> on = _page_at(cx, cy);
        if (!on) return;
        MarkupRecord stroke;
        stroke.kind = QStringLiteral("ink");
        stroke.page = on->page;
        stroke.colour = text_colour;
        stroke.line = pen_size;
        stroke.points = {QPointF(on->x, on->y)};
        _ink = markups.add_pending(stroke);
        _ink_page = on->page;
        _ink_last = at;
        _draw_annotations();
        return;
    }
    if (markups.selected()) {
        markups.select(std::nullopt);
        _draw_annotations();
    }
    if (text_mode) {
        place_annotation(cx, cy);
        return;
    }
    commit_editor();
    _pan_last = view_pos;
}

void PdfViewer::_on_canvas_double_click(QPointF at, QPoint view_pos) {
    const std::optional<ItemMeta> meta = _meta_under(view_pos);
    if (meta && meta->role == QLatin1String("anno") &&
        markups.contains(meta->index) && markups[meta->index].kind != QLatin1String("ink")) {
        edit_annotation(meta->index);
        return;
    }
    _on_canvas_click(at, view_pos);  // no double-click action here: an ordinary press
}

void PdfViewer::_on_canvas_right_click(QPoint view_pos) {
    if (selection->contains(view->canvas()->mapToScene(view_pos))) {
        _show_copy_menu(view_pos);
        return;
    }
    const std::optional<ItemMeta> meta = _meta_under(view_pos);
    if (meta && meta->role == QLatin1String("anno")) delete_annotation(meta->index);
}

void PdfViewer::_on_canvas_drag(QPointF at, QPoint view_pos) {
    if (selection->dragging()) {
        if (const std::optional<PagePoint> on = _page_at(at.x(), at.y())) selection->extend(*on);
        return;
    }
    if (_ink) {
        const std::optional<PagePoint> on = _page_at(at.x(), at.y());
        if (!on || !_ink_page || on->page != *_ink_page) return;
        MarkupRecord& stroke = markups.edit(*_ink);
        stroke.points.emplace_back(on->x, on->y);
        QPen pen(parse_colour_text(stroke.colour).value_or(Qt::black),
                 std::max(1, static_cast<int>(std::nearbyint(pen_size * view->scale()))));
        pen.setCapStyle(Qt::RoundCap);
        QGraphicsItem* segment = view->canvas()->scene()->addLine(QLineF(*_ink_last, at), pen);
        _anno_items.push_back(segment);  // drawn live; the release redraws the smooth stroke
        _ink_last = at;
        return;
    }
    if (_handle) {
        _do_handle(at);
        return;
    }
    if (_drag) {
        _do_drag(at);
        return;
    }
    if (text_mode || _editor || !_pan_last) return;
    const QPoint moved = *_pan_last - view_pos;
    _pan_last = view_pos;
    view->pan_by(moved.x(), moved.y());
}

void PdfViewer::_on_canvas_release() {
    _pan_last.reset();
    selection->end_drag();
    if (_ink) {
        _ink.reset();
        _ink_page.reset();
        _ink_last.reset();
        markups.finish_edit(QStringLiteral("Signature"));
        _draw_annotations();
        set_status(QStringLiteral(
            "Signature added \u2014 draw again for another stroke, right-click to delete"));
        return;
    }
    if (_handle) _end_handle();
    else if (_drag) _end_drag();
}

// The last record, the one on top, that a press at the point finds: where
// it paints, give or take a few pixels (mark_geometry.h). So a press inside
// an empty box or on the empty corner of a star's square reaches the page.
std::optional<int> PdfViewer::_annotation_at(double cx, double cy) const {
    const QPointF at(cx, cy);
    for (int i = static_cast<int>(markups.size()) - 1; i >= 0; --i) {
        const MarkupRecord& r = markups[i];
        const double stroke = std::max(1.0, std::nearbyint(r.line * view->scale()));
        if (r.kind == QLatin1String("ink")) {
            if (hits_ink(_ink_canvas_points(r), stroke, at)) return i;
            continue;
        }
        const std::optional<QRectF> box = _note_box(r);
        if (box && hits_box_mark(r, *box, stroke, at)) return i;
    }
    return std::nullopt;
}

void PdfViewer::_start_drag(QPointF at, int index) {
    const std::optional<int> still = _index_after_commit(index);
    if (!still) return;
    markups.select(*still);
    markups.begin_edit(*still);
    _drag = DragState{*still, at.x(), at.y()};
    _draw_annotations();
}

void PdfViewer::_do_drag(QPointF at) {
    MarkupRecord& r = markups.edit(_drag->index);
    shift_record(r, QPointF((at.x() - _drag->x) / view->scale(), (at.y() - _drag->y) / view->scale()));
    _drag->x = at.x();
    _drag->y = at.y();
    _draw_annotations();
}

void PdfViewer::_end_drag() {
    MarkupRecord& r = markups.edit(_drag->index);
    _drag.reset();
    // The record goes to the page its corner was dropped on, and stays
    // where the user sees it; then it is pulled back inside that page.
    const QRectF box = record_box(r, *services.fonts);
    bool changed_page = false;
    if (r.page >= 0 && r.page < static_cast<int>(view->layout().size())) {
        const PageRect& own = view->layout()[r.page];
        const QPointF corner(own.x + box.left() * view->scale(), own.y + box.top() * view->scale());
        const std::optional<PagePoint> on = _page_at(corner.x(), corner.y());
        if (on && on->page != r.page) {
            shift_record(r, QPointF(on->x, on->y) - box.topLeft());
            r.page = on->page;
            changed_page = true;
        }
    }
    bool pulled_back = false;
    if (r.page >= 0 && r.page < static_cast<int>(page_sizes.size())) {
        const QPointF back = shift_into_page(record_box(r, *services.fonts), page_sizes[r.page], PULL_BACK);
        pulled_back = !back.isNull();
        shift_record(r, back);
    }
    markups.finish_edit(QStringLiteral("Move"));
    _draw_annotations();
    const QString what = kind_label(r.kind);
    if (pulled_back) set_status(QStringLiteral("%1 moved off the page - dragged back").arg(what));
    else if (changed_page) set_status(QStringLiteral("%1 moved to page %2").arg(what).arg(r.page + 1));
    else set_status(QStringLiteral("%1 moved").arg(what));
}

void PdfViewer::_start_handle(QPointF at, int index, const QString& kind) {
    const std::optional<int> still = _index_after_commit(index);
    if (!still) return;
    markups.begin_edit(*still);
    const MarkupRecord& r = markups[*still];
    _handle = HandleState{*still, kind, at.x(), at.y(), r.width, r.size, r.w, r.h};
}

void PdfViewer::_do_handle(QPointF at) {
    const HandleState& hs = *_handle;
    MarkupRecord& r = markups.edit(hs.index);
    const double dx = (at.x() - hs.x) / view->scale(), dy = (at.y() - hs.y) / view->scale();
    const bool is_line = r.kind == QLatin1String("line") || r.kind == QLatin1String("arrow");
    if (hs.kind == QLatin1String("width")) {
        r.width = std::max(MIN_TEXT_WIDTH, hs.width + dx);
    } else if (hs.kind == QLatin1String("size")) {
        r.size = std::clamp(hs.size + dx / 3, MIN_TEXT_SIZE, MAX_TEXT_SIZE);
    } else if (hs.kind == QLatin1String("wide")) {
        r.w = std::max(MIN_SHAPE_SIDE, hs.w + dx);
    } else if (is_line) {
        // The end goes wherever the pointer takes it, round the start in
        // any direction, but never closer to the start than the shortest
        // line: there it stays on the circle around the start.
        QPointF end(hs.w + dx, hs.h + dy);
        const double length = std::hypot(end.x(), end.y());
        if (length < MIN_SHAPE_SIDE) {
            if (length == 0) return;
            end *= MIN_SHAPE_SIDE / length;
        }
        r.w = end.x();
        r.h = end.y();
    } else {
        r.w = std::max(MIN_SHAPE_SIDE, hs.w + dx);
        r.h = std::max(MIN_SHAPE_SIDE, hs.h + dy);
    }
    _draw_annotations();
}

void PdfViewer::_end_handle() {
    const int index = _handle->index;
    _handle.reset();
    // A mark sized past its page's edge is cut back to the page, and a
    // note grown taller than the room below it moves up.
    MarkupRecord& grown = markups.edit(index);
    bool pulled_back = false;
    if (grown.page >= 0 && grown.page < static_cast<int>(page_sizes.size())) {
        const QSizeF page = page_sizes[grown.page];
        pulled_back = fit_size_into_page(grown, page, PULL_BACK);
        const QPointF back = shift_into_page(record_box(grown, *services.fonts), page, PULL_BACK);
        pulled_back = pulled_back || !back.isNull();
        shift_record(grown, back);
    }
    markups.finish_edit(QStringLiteral("Resize"));
    const MarkupRecord& r = markups[index];
    if (pulled_back) _draw_annotations();
    if (r.kind == QLatin1String("text"))
        set_status(QStringLiteral("Text box %1pt wide, %2pt type").arg(rounded(r.width), rounded(r.size)));
    else
        // A line's box runs from its start to its end, whichever way.
        set_status(QStringLiteral("%1 x %2 pt").arg(rounded(std::abs(r.w)), rounded(std::abs(r.h))));
}

void PdfViewer::place_annotation(double cx, double cy) {
    const std::optional<PagePoint> on = _page_at(cx, cy);
    if (!on || !tool) return;
    MarkupRecord r;
    r.page = on->page;
    r.x = on->x;
    r.y = on->y;
    r.colour = text_colour;
    r.fill = fill_colour;
    r.size = text_size;
    r.font = font_family;
    r.bold = text_bold;
    r.italic = text_italic;
    r.underline = text_underline;
    if (*tool == QLatin1String("text") || *tool == QLatin1String("date")) {
        r.kind = QStringLiteral("text");
        r.width = TEXT_WIDTH;
        if (*tool == QLatin1String("text")) {
            edit_annotation(markups.add_pending(r));
            return;
        }
        r.text = QLocale(QLocale::English).toString(services.clock->now().date(),
                                                    QStringLiteral("MMM dd, yyyy"));
        markups.select(markups.add(r, QStringLiteral("Date")));
        _draw_annotations();
        set_status(QStringLiteral("Date added - drag to move it, double-click to change it"));
        return;
    }
    r.kind = *tool;
    r.w = SHAPE_W;
    r.h = SHAPE_H;
    r.line = LINE_WIDTH;
    if (r.kind == QLatin1String("highlight")) {
        if (r.fill.isEmpty()) r.fill = QString::fromLatin1(HIGHLIGHT_COLOUR);
        r.h = HIGHLIGHT_HEIGHT;
    } else if (r.kind == QLatin1String("line") || r.kind == QLatin1String("arrow")) {
        r.h = 0;
    }
    markups.select(markups.add(r, QStringLiteral("Shape")));
    _draw_annotations();
    set_status(QStringLiteral("Drag it to move, pull the corner handle to size it"));
}

}  // namespace lumbrel
