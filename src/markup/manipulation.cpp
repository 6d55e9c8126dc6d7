// The first mouse button on the page canvas: placing mark-ups with the armed
// tool, drawing signature strokes, moving and resizing mark-ups. Panning
// over empty space is the window's.
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QLocale>
#include <QPen>
#include <cmath>

#include "markup/mark_geometry.h"
#include "markup/markup_editor.h"
#include "markup/page_fit.h"
#include "platform/clock.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr double MIN_SHAPE_SIDE = 8;  // points; also the shortest line
constexpr double HIGHLIGHT_HEIGHT = 22;
constexpr const char* HIGHLIGHT_COLOUR = "#FFF06A";
constexpr double PULL_BACK = 4;  // points inside the page after a move off it

QString rounded(double v) {
    return QString::number(static_cast<long long>(std::nearbyint(v)));
}

}  // namespace

// A press on a mark or one of its handles takes it, before anything else
// on the page does.
bool MarkupEditor::press_on_mark(QPointF at, QPoint view_pos) {
    if (!model_) return false;
    if (const std::optional<ItemMeta> meta = meta_under(view_pos)) {
        if (meta->role == ItemRole::Handle)
            start_handle(at, meta->index, *meta->handle);
        else
            start_drag(at, meta->index);
        return true;
    }
    if (const std::optional<int> hit = mark_at(at.x(), at.y())) {
        start_drag(at, *hit);
        return true;
    }
    return false;
}

bool MarkupEditor::press_on_page(QPointF at) {
    if (!model_) return false;
    const double cx = at.x(), cy = at.y();
    if (tool_ == Tool::Ink) {
        const std::optional<PagePoint> on = page_at(cx, cy);
        if (!on) return true;
        MarkupRecord stroke;
        stroke.kind = MarkKind::Ink;
        stroke.page = on->page;
        stroke.colour = style_.text_colour;
        stroke.line = style_.pen_size;
        stroke.points = {QPointF(on->x, on->y)};
        ink_ = InkState{model_->add_pending(stroke), on->page, at};
        redraw();
        return true;
    }
    if (model_->selected()) {
        model_->select(std::nullopt);
        redraw();
    }
    if (text_mode_) {
        place_mark(cx, cy);
        return true;
    }
    commit_note();
    return false;
}

bool MarkupEditor::double_click(QPoint view_pos) {
    if (!model_) return false;
    const std::optional<ItemMeta> meta = meta_under(view_pos);
    if (meta && meta->role == ItemRole::Mark && model_->contains(meta->index) &&
        (*model_)[meta->index].kind != MarkKind::Ink) {
        edit_mark(meta->index);
        return true;
    }
    return false;
}

bool MarkupEditor::right_press(QPoint view_pos) {
    if (!model_) return false;
    const std::optional<ItemMeta> meta = meta_under(view_pos);
    if (!meta || meta->role != ItemRole::Mark) return false;
    delete_mark(meta->index);
    return true;
}

bool MarkupEditor::drag(QPointF at) {
    if (!model_) return false;
    if (ink_) {
        const std::optional<PagePoint> on = page_at(at.x(), at.y());
        if (!on || on->page != ink_->page) return true;
        MarkupRecord& stroke = model_->edit(ink_->index);
        stroke.points.emplace_back(on->x, on->y);
        QPen pen(parse_colour_text(stroke.colour).value_or(Qt::black),
                 std::max(1, static_cast<int>(std::nearbyint(style_.pen_size * view_->scale()))));
        pen.setCapStyle(Qt::RoundCap);
        QGraphicsItem* segment = view_->canvas()->scene()->addLine(QLineF(ink_->last, at), pen);
        items_.push_back(segment);  // drawn live; the release redraws the smooth stroke
        ink_->last = at;
        return true;
    }
    if (handle_) {
        do_handle(at);
        return true;
    }
    if (drag_) {
        do_drag(at);
        return true;
    }
    // An armed tool and a note being typed keep the page still.
    return text_mode_ || editor_;
}

void MarkupEditor::release() {
    if (!model_) return;
    if (ink_) {
        ink_.reset();
        model_->finish_edit(QStringLiteral("Signature"));
        redraw();
        status(QStringLiteral(
            "Signature added \u2014 draw again for another stroke, right-click to delete"));
        return;
    }
    if (handle_)
        end_handle();
    else if (drag_)
        end_drag();
}

// The last record, the one on top, that a press at the point finds: where
// it paints, give or take a few pixels (mark_geometry.h). So a press inside
// an empty box or on the empty corner of a star's square reaches the page.
std::optional<int> MarkupEditor::mark_at(double cx, double cy) const {
    const QPointF at(cx, cy);
    if (!model_) return std::nullopt;
    for (int i = static_cast<int>(model_->size()) - 1; i >= 0; --i) {
        const MarkupRecord& r = (*model_)[i];
        const double stroke = std::max(1.0, std::nearbyint(r.line * view_->scale()));
        if (r.kind == MarkKind::Ink) {
            if (hits_ink(ink_canvas_points(r), stroke, at)) return i;
            continue;
        }
        const std::optional<QRectF> box = note_box(r);
        if (box && hits_box_mark(r, *box, stroke, at)) return i;
    }
    return std::nullopt;
}

void MarkupEditor::start_drag(QPointF at, int index) {
    const std::optional<int> still = index_after_commit(index);
    if (!still) return;
    model_->select(*still);
    model_->begin_edit(*still);
    drag_ = DragState{*still, at.x(), at.y()};
    redraw();
}

void MarkupEditor::do_drag(QPointF at) {
    MarkupRecord& r = model_->edit(drag_->index);
    shift_record(
        r, QPointF((at.x() - drag_->x) / view_->scale(), (at.y() - drag_->y) / view_->scale()));
    drag_->x = at.x();
    drag_->y = at.y();
    redraw();
}

void MarkupEditor::end_drag() {
    MarkupRecord& r = model_->edit(drag_->index);
    drag_.reset();
    // The record goes to the page its corner was dropped on, and stays
    // where the user sees it; then it is pulled back inside that page.
    const QRectF box = record_box(r, *services_.fonts);
    bool changed_page = false;
    if (r.page >= 0 && r.page < static_cast<int>(view_->layout().size())) {
        const PageRect& own = view_->layout()[r.page];
        const QPointF corner(own.x + box.left() * view_->scale(),
                             own.y + box.top() * view_->scale());
        const std::optional<PagePoint> on = page_at(corner.x(), corner.y());
        if (on && on->page != r.page) {
            shift_record(r, QPointF(on->x, on->y) - box.topLeft());
            r.page = on->page;
            changed_page = true;
        }
    }
    bool pulled_back = false;
    if (r.page >= 0 && r.page < static_cast<int>(page_sizes().size())) {
        const QPointF back =
            shift_into_page(record_box(r, *services_.fonts), page_sizes()[r.page], PULL_BACK);
        pulled_back = !back.isNull();
        shift_record(r, back);
    }
    // A click or a double-click without a move changes nothing, and says
    // nothing.
    const MarkKind kind = r.kind;
    const int page = r.page;
    const bool moved = model_->finish_edit(QStringLiteral("Move"));
    redraw();
    if (!moved) return;
    const QString what = kind_label(kind);
    if (pulled_back)
        status(QStringLiteral("%1 moved off the page - dragged back").arg(what));
    else if (changed_page)
        status(QStringLiteral("%1 moved to page %2").arg(what).arg(page + 1));
    else
        status(QStringLiteral("%1 moved").arg(what));
}

void MarkupEditor::start_handle(QPointF at, int index, HandleKind kind) {
    const std::optional<int> still = index_after_commit(index);
    if (!still) return;
    model_->begin_edit(*still);
    const MarkupRecord& r = (*model_)[*still];
    handle_ = HandleState{*still, kind, at.x(), at.y(), r.width, r.size, r.w, r.h};
}

void MarkupEditor::do_handle(QPointF at) {
    const HandleState& hs = *handle_;
    MarkupRecord& r = model_->edit(hs.index);
    const double dx = (at.x() - hs.x) / view_->scale(), dy = (at.y() - hs.y) / view_->scale();
    const bool is_line = is_line_kind(r.kind);
    if (hs.kind == HandleKind::Width) {
        r.width = std::max(MIN_TEXT_WIDTH, hs.width + dx);
    } else if (hs.kind == HandleKind::Size) {
        r.size = std::clamp(hs.size + dx / 3, MIN_TEXT_SIZE, MAX_TEXT_SIZE);
    } else if (hs.kind == HandleKind::Wide) {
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
    redraw();
}

void MarkupEditor::end_handle() {
    const int index = handle_->index;
    handle_.reset();
    // A mark sized past its page's edge is cut back to the page, and a
    // note grown taller than the room below it moves up.
    MarkupRecord& grown = model_->edit(index);
    bool pulled_back = false;
    if (grown.page >= 0 && grown.page < static_cast<int>(page_sizes().size())) {
        const QSizeF page = page_sizes()[grown.page];
        pulled_back = fit_size_into_page(grown, page, PULL_BACK);
        const QPointF back = shift_into_page(record_box(grown, *services_.fonts), page, PULL_BACK);
        pulled_back = pulled_back || !back.isNull();
        shift_record(grown, back);
    }
    // A click on a handle without a move makes no step; the size it reads
    // out is no change.
    model_->finish_edit(QStringLiteral("Resize"));
    const MarkupRecord& r = (*model_)[index];
    if (pulled_back) redraw();
    if (r.kind == MarkKind::Text)
        status(
            QStringLiteral("Text box %1pt wide, %2pt type").arg(rounded(r.width), rounded(r.size)));
    else
        // A line's box runs from its start to its end, whichever way.
        status(QStringLiteral("%1 x %2 pt").arg(rounded(std::abs(r.w)), rounded(std::abs(r.h))));
}

void MarkupEditor::place_mark(double cx, double cy) {
    const std::optional<PagePoint> on = page_at(cx, cy);
    if (!model_ || !on || !tool_) return;
    MarkupRecord r;
    r.page = on->page;
    r.x = on->x;
    r.y = on->y;
    r.colour = style_.text_colour;
    r.fill = style_.fill_colour;
    r.size = style_.text_size;
    r.font = style_.font_family;
    r.bold = style_.bold;
    r.italic = style_.italic;
    r.underline = style_.underline;
    const std::optional<MarkKind> shape = shape_of(*tool_);
    if (!shape) {
        if (*tool_ == Tool::Ink) return;  // strokes start on the press
        r.kind = MarkKind::Text;
        r.width = TEXT_WIDTH;
        if (*tool_ == Tool::Text) {
            edit_mark(model_->add_pending(r));
            return;
        }
        r.text = QLocale(QLocale::English)
                     .toString(services_.clock->now().date(), QStringLiteral("MMM dd, yyyy"));
        model_->select(model_->add(r, QStringLiteral("Date")));
        redraw();
        status(QStringLiteral("Date added - drag to move it, double-click to change it"));
        return;
    }
    r.kind = *shape;
    r.w = SHAPE_W;
    r.h = SHAPE_H;
    r.line = LINE_WIDTH;
    if (r.kind == MarkKind::Highlight) {
        if (r.fill.isEmpty()) r.fill = QString::fromLatin1(HIGHLIGHT_COLOUR);
        r.h = HIGHLIGHT_HEIGHT;
    } else if (is_line_kind(r.kind)) {
        r.h = 0;
    }
    model_->select(model_->add(r, QStringLiteral("Shape")));
    redraw();
    status(QStringLiteral("Drag it to move, pull the corner handle to size it"));
}

}  // namespace lumbrel
