// Drawing the mark-up records over the pages, converting between canvas
// pixels and page points, and the pointer's look over each mark-up item.
// Every change redraws all mark-ups from the records.
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <cmath>

#include "app/constants.h"
#include "markup/mark_geometry.h"
#include "markup/mark_items.h"
#include "markup/markup_editor.h"
#include "markup/screen_faces.h"
#include "markup/text_setting.h"
#include "markup/wrap_lines.h"
#include "view/page_canvas.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

// The item data key that marks the dashed outline of a highlighter without
// colour: shown while its record is selected or under the pointer.
constexpr int HOVER_OUTLINE = 1;

// Halves go to the even neighbour, as everywhere pixels come from points.
int round_half_even(double v) {
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// An empty or unparseable colour text gives the fallback.
QColor colour_or(const QString& text, const QColor& fallback) {
    return parse_colour_text(text).value_or(fallback);
}

// The item goes to the scene; callers also list it in items_ so that clear_marks deletes it, which
// in Qt also takes it out of the scene.
template <typename Item, typename Geometry>
Item* add_mark(QGraphicsScene* scene, const Geometry& geometry, const QPen& pen,
               const QBrush& brush) {
    auto* item = new Item(geometry);
    item->setPen(pen);
    item->setBrush(brush);
    scene->addItem(item);
    return item;
}

}  // namespace

std::optional<PagePoint> MarkupEditor::page_at(double cx, double cy) const {
    return view_->page_at(QPointF(cx, cy));
}

// Page points to canvas pixels: the page's layout origin plus the point times the scale; a page at
// x 20 with record.x 100 at scale 1.5 gives 170. A page outside the layout gives nothing.
std::optional<QPointF> MarkupEditor::canvas_xy(const MarkupRecord& record) const {
    if (record.page < 0 || record.page >= static_cast<int>(view_->layout().size()))
        return std::nullopt;
    const PageRect& r = view_->layout()[record.page];
    return QPointF(r.x + record.x * view_->scale(), r.y + record.y * view_->scale());
}

// A note's height follows its wrapped lines: 3 lines at size 8 and scale 1.5 give 3 × 12 × 1.2 =
// 43.2 pixels. Other kinds keep w and h signed, so the box may have negative sides.
std::optional<QRectF> MarkupEditor::note_box(const MarkupRecord& record) const {
    if (record.kind == MarkKind::Ink) return std::nullopt;
    const std::optional<QPointF> corner = canvas_xy(record);
    if (!corner) return std::nullopt;
    if (record.kind == MarkKind::Text) {
        const int lines = std::max<int>(1, note_lines(record, *services_.fonts).size());
        return QRectF(corner->x(), corner->y(), record.width * view_->scale(),
                      lines * std::max(1.0, record.size * view_->scale()) * 1.2);
    }
    return QRectF(corner->x(), corner->y(), record.w * view_->scale(), record.h * view_->scale());
}

// `smallest` is a floor in pixels, so a note shown far zoomed out still gets a readable size.
QFont MarkupEditor::font_of(const MarkupRecord& record, int smallest) const {
    // The face the PDF sets the note in: a note without a family is
    // Helvetica there, and so it is here.
    return screen_font(*services_.fonts, record,
                       std::max(smallest, round_half_even(record.size * view_->scale())));
}

// items_ holds every mark and handle drawn; item_meta_ is cleared with it so that no entry points
// at a deleted item.
void MarkupEditor::clear_marks() {
    for (QGraphicsItem* item : items_) delete item;
    items_.clear();
    item_meta_.clear();
}

// Each drawn item is tagged with its record's index in the model, which is how pointer hits find
// their record again.
void MarkupEditor::redraw() {
    clear_marks();
    if (!model_) return;
    const MarkupModel& markups = *model_;
    QGraphicsScene* scene = view_->canvas()->scene();
    const std::optional<int> selected = markups.selected();
    for (int i = 0; i < static_cast<int>(markups.size()); ++i) {
        const MarkupRecord& r = markups[i];
        const bool is_selected = selected && *selected == i;
        // The record under edit is skipped entirely, handles included.
        if (editor_index_ && *editor_index_ == i) continue;  // its editor stands there
        if (r.kind == MarkKind::Ink) {
            draw_ink(i, r);
            continue;
        }
        // A note with no text draws nothing, not even its frame.
        if (r.kind == MarkKind::Text && r.text.isEmpty()) continue;
        const std::optional<QRectF> box = note_box(r);
        if (!box) continue;
        const double x = box->x(), y = box->y(), w = box->width(), h = box->height();
        const double scale = view_->scale();
        // At least one pixel: a line of 0.4 at scale 1 rounds to 0 and is drawn as 1.
        const int stroke = std::max(1, round_half_even(r.line * scale));
        const QColor colour = colour_or(r.colour, Qt::black);
        const std::optional<QColor> fill = parse_colour_text(r.fill);
        QPen pen(colour, stroke);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        const QBrush brush = fill ? QBrush(*fill) : QBrush(Qt::NoBrush);
        std::vector<QGraphicsItem*> drawn;

        if (r.kind == MarkKind::Text) {
            // The frame stands 3 pixels outside the text box; the fill goes in first so that the
            // frame and text paint over it.
            const double m = 3;
            const QRectF framed(x - m, y - m, w + 2 * m, h + 2 * m);
            if (fill) drawn.push_back(add_mark<MarkRectItem>(scene, framed, Qt::NoPen, brush));
            QPen frame;
            if (is_selected) {
                frame = QPen(QColor(QString::fromLatin1(TAN)), 2);
            } else {
                frame = QPen(QColor(QStringLiteral("#B9C2CF")), 1);
                frame.setDashPattern({2, 3});
            }
            drawn.push_back(add_mark<MarkRectItem>(scene, framed, frame, Qt::NoBrush));
            // The lines the PDF gets, each as long as the PDF makes it.
            const QString pdf_font = pdf_font_name(*services_.fonts, r.font, r.bold, r.italic);
            const int face = face_index(r.bold, r.italic);
            std::vector<NoteTextItem::Line> lines;
            // Each line's advance is measured in the PDF's font at the record's size and scaled to
            // pixels; a line that cannot be measured counts as 0.
            for (const QString& line : note_lines(r, *services_.fonts)) {
                const double advance =
                    services_.fonts->measure().width(line, pdf_font, face, r.size).value_or(0);
                lines.push_back({line, advance * scale});
            }
            auto* text =
                new NoteTextItem(std::move(lines), font_of(r, 1), r.size * scale, scale, w);
            text->setBrush(colour);
            text->setPos(x, y);
            scene->addItem(text);
            drawn.push_back(text);
        } else if (r.kind == MarkKind::Highlight) {
            // Normalised, so a bar dragged up or to the left still has positive sides.
            const QRectF bar = QRectF(x, y, w, h).normalized();
            drawn.push_back(add_mark<HighlightItem>(scene, bar, Qt::NoPen, brush));
            if (!fill) {
                // A bar without colour shows where it is while it is
                // selected or under the pointer, so that it can be found.
                QPen dashes(QColor(QString::fromLatin1(TAN)), 1);
                dashes.setDashPattern({3, 3});
                auto* outline = add_mark<MarkRectItem>(scene, bar, dashes, Qt::NoBrush);
                // This flag is how hover finds these outlines among items_.
                outline->setData(HOVER_OUTLINE, true);
                outline->setVisible(is_selected);
                drawn.push_back(outline);
            }
        } else if (r.kind == MarkKind::Rect) {
            drawn.push_back(
                add_mark<MarkRectItem>(scene, QRectF(x, y, w, h).normalized(), pen, brush));
        } else if (r.kind == MarkKind::Ellipse) {
            drawn.push_back(
                add_mark<MarkEllipseItem>(scene, QRectF(x, y, w, h).normalized(), pen, brush));
        } else if (is_line_kind(r.kind)) {
            // The end keeps the signed w and h, so a line may run in any direction from its start.
            QPointF end(x + w, y + h);
            if (r.kind == MarkKind::Arrow) {
                QPointF neck;
                // The shaft stops at the neck that arrow_head gives, and the head is filled in the
                // line's colour.
                const QPolygonF head = arrow_head(QPointF(x, y), end, stroke, &neck);
                drawn.push_back(scene->addLine(QLineF(QPointF(x, y), neck), pen));
                drawn.push_back(scene->addPolygon(head, QPen(colour, 1), QBrush(colour)));
            } else {
                drawn.push_back(scene->addLine(QLineF(QPointF(x, y), end), pen));
            }
        } else {
            // Any remaining kind is drawn as its outline path in the box, with no fill.
            drawn.push_back(add_mark<MarkPathItem>(scene, unit_outline(r.kind, QRectF(x, y, w, h)),
                                                   pen, Qt::NoBrush));
        }
        // Every item of one record carries the same tag, so a hit on any of them points at record
        // i.
        for (QGraphicsItem* item : drawn) {
            items_.push_back(item);
            item_meta_[item] = {ItemRole::Mark, i, std::nullopt};
        }
        // Text handles sit 3 pixels out, on the frame's edge: width at the middle of the right
        // side, size at the lower right. Other kinds get Box at the end corner, and Wide at the
        // upper right only when they are not lines.
        if (is_selected) {
            if (r.kind == MarkKind::Text) {
                draw_handle(i, x + w + 3, y + h / 2, HandleKind::Width, Qt::SizeHorCursor);
                draw_handle(i, x + w + 3, y + h + 3, HandleKind::Size, Qt::SizeFDiagCursor);
            } else {
                draw_handle(i, x + w, y + h, HandleKind::Box, Qt::SizeFDiagCursor);
                if (!is_line_kind(r.kind))
                    draw_handle(i, x + w, y, HandleKind::Wide, Qt::SizeHorCursor);
            }
        }
    }
}

std::vector<QPointF> MarkupEditor::ink_canvas_points(const MarkupRecord& record) const {
    std::vector<QPointF> points;
    // An unknown page gives no points, and draw_ink then draws nothing.
    if (record.page < 0 || record.page >= static_cast<int>(view_->layout().size())) return points;
    const PageRect& r = view_->layout()[record.page];
    for (const QPointF& p : record.points)
        points.emplace_back(r.x + p.x() * view_->scale(), r.y + p.y() * view_->scale());
    return points;
}

void MarkupEditor::draw_ink(int index, const MarkupRecord& record) {
    const std::vector<QPointF> points = ink_canvas_points(record);
    if (points.empty()) return;
    const QColor colour = colour_or(record.colour, Qt::black);
    const int width = std::max(1, round_half_even(record.line * view_->scale()));
    QGraphicsScene* scene = view_->canvas()->scene();
    std::vector<QGraphicsItem*> drawn;
    // A single point becomes a dot of radius at least 1: a width of 3 gives a 3-pixel dot.
    if (points.size() == 1) {
        const double radius = std::max(1.0, width / 2.0);
        drawn.push_back(add_mark<MarkEllipseItem>(
            scene, QRectF(points[0].x() - radius, points[0].y() - radius, 2 * radius, 2 * radius),
            QPen(colour, 1), QBrush(colour)));
    } else {
        QPen pen(colour, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        drawn.push_back(add_mark<MarkPathItem>(scene, smooth_stroke(points), pen, Qt::NoBrush));
    }
    // Reached only from redraw, after its check that model_ is set.
    if (model_->selected() && *model_->selected() == index) {
        // A selected stroke shows the frame around it, as a selected note does.
        const double m = 3 + width / 2.0;
        QRectF bounds = QPolygonF(QVector<QPointF>(points.begin(), points.end())).boundingRect();
        drawn.push_back(add_mark<MarkRectItem>(scene, bounds.adjusted(-m, -m, m, m),
                                               QPen(QColor(QString::fromLatin1(TAN)), 2),
                                               Qt::NoBrush));
    }
    for (QGraphicsItem* item : drawn) {
        items_.push_back(item);
        item_meta_[item] = {ItemRole::Mark, index, std::nullopt};
    }
}

// Key 0 of the item's data holds the cursor that hover shows over it. The square is HANDLE pixels
// on a side, centred on (cx, cy).
void MarkupEditor::draw_handle(int index, double cx, double cy, HandleKind kind,
                               Qt::CursorShape cursor) {
    const double half = HANDLE / 2.0;
    auto* item = view_->canvas()->scene()->addRect(QRectF(cx - half, cy - half, HANDLE, HANDLE),
                                                   QPen(Qt::white, 1),
                                                   QBrush(QColor(QString::fromLatin1(TAN))));
    item->setData(0, static_cast<int>(cursor));
    items_.push_back(item);
    item_meta_[item] = {ItemRole::Handle, index, kind};
}

// Only the topmost item is looked up; when it is not one of these (a page, say) or nothing is
// there, mark_at decides in scene coordinates.
std::optional<ItemMeta> MarkupEditor::meta_under(QPoint view_pos) const {
    // The topmost item under the pointer decides, as on any drawing surface;
    // then what lies within a few pixels of where a mark-up paints.
    const QList<QGraphicsItem*> under = view_->canvas()->items(view_pos);
    if (!under.isEmpty()) {
        auto it = item_meta_.find(under.front());
        if (it != item_meta_.end()) return it->second;
    }
    const QPointF at = view_->canvas()->mapToScene(view_pos);
    if (const std::optional<int> hit = mark_at(at.x(), at.y()))
        return ItemMeta{ItemRole::Mark, *hit, std::nullopt};
    return std::nullopt;
}

// The pointer's look: move over a mark-up, the pointing hand over a
// signature stroke, the handle's own cursor over a handle, and otherwise a
// crosshair while a tool is armed. A highlighter without colour shows its
// outline while the pointer is over it.
bool MarkupEditor::hover(QPoint view_pos) {
    // Without a model the cursor is left as it is and the event is not claimed.
    if (!model_) return false;
    Qt::CursorShape shape = text_mode_ ? Qt::CrossCursor : Qt::ArrowCursor;
    const std::optional<ItemMeta> meta = meta_under(view_pos);
    if (meta) {
        if (meta->role == ItemRole::Handle) {
            // The first tagged item under the pointer is the same topmost handle that meta_under
            // matched, and its data gives the cursor.
            for (QGraphicsItem* item : view_->canvas()->items(view_pos))
                if (item_meta_.count(item)) {
                    shape = static_cast<Qt::CursorShape>(item->data(0).toInt());
                    break;
                }
        } else if (model_->contains(meta->index) && (*model_)[meta->index].kind == MarkKind::Ink) {
            shape = Qt::PointingHandCursor;
        } else {
            shape = Qt::SizeAllCursor;
        }
    }
    const std::optional<int> selected = model_->selected();
    // Each colourless highlighter's outline shows while its record is under the pointer or
    // selected, and hides otherwise.
    for (QGraphicsItem* item : items_) {
        if (!item->data(HOVER_OUTLINE).toBool()) continue;
        const int index = item_meta_.at(item).index;
        item->setVisible((meta && meta->index == index) || (selected && *selected == index));
    }
    view_->canvas()->viewport()->setCursor(shape);
    // True when the pointer is over a mark-up item or a tool is set.
    return meta || tool_;
}

}  // namespace lumbrel
