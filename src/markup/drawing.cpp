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
#include <QPainterPathStroker>
#include <QPen>
#include <cmath>

#include "app/constants.h"
#include "app/pdfviewer.h"
#include "view/page_view.h"
#include "markup/unit_path.h"
#include "markup/wrap_lines.h"
#include "view/page_canvas.h"

namespace lumbrel {

namespace {

// Halves go to the even neighbour, as everywhere pixels come from points.
int round_half_even(double v) { return static_cast<int>(std::nearbyint(v)); }

QColor colour_or(const QString& text, const QColor& fallback) {
    return parse_colour_text(text).value_or(fallback);
}

// Where an item is found under the pointer: where it paints. A filled item
// covers its inside; an outline, a tick or a signature stroke only its line,
// so a press inside a loop of a stroke or inside an empty box is not a press
// on that item. A dashed line counts as whole. An item that paints nothing
// is not found at all.
QPainterPath painted_area(const QPainterPath& outline, const QPen& pen, const QBrush& brush,
                          const QPainterPath& filled) {
    if (brush.style() != Qt::NoBrush) return filled;
    if (pen.style() == Qt::NoPen) return QPainterPath();
    QPainterPathStroker stroker(pen);
    stroker.setDashPattern(Qt::SolidLine);
    return stroker.createStroke(outline);
}

class MarkRectItem : public QGraphicsRectItem {
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    QPainterPath shape() const override {
        QPainterPath outline;
        outline.addRect(rect());
        return painted_area(outline, pen(), brush(), QGraphicsRectItem::shape());
    }
};

class MarkEllipseItem : public QGraphicsEllipseItem {
public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;
    QPainterPath shape() const override {
        QPainterPath outline;
        outline.addEllipse(rect());
        return painted_area(outline, pen(), brush(), QGraphicsEllipseItem::shape());
    }
};

class MarkPathItem : public QGraphicsPathItem {
public:
    using QGraphicsPathItem::QGraphicsPathItem;
    QPainterPath shape() const override {
        return painted_area(path(), pen(), brush(), QGraphicsPathItem::shape());
    }
};

template <typename Item, typename Geometry>
Item* add_mark(QGraphicsScene* scene, const Geometry& geometry, const QPen& pen,
               const QBrush& brush) {
    auto* item = new Item(geometry);
    item->setPen(pen);
    item->setBrush(brush);
    scene->addItem(item);
    return item;
}

// The filled head of an arrow ending at `tip`, the same size at every zoom:
// its neck 14 px back along the line, its trailing corners 16 px back and
// 5 px out from the line's edge.
QPolygonF arrow_head(QPointF start, QPointF tip, double width, QPointF* neck) {
    QPointF along = tip - start;
    const double length = std::hypot(along.x(), along.y());
    along = length > 0 ? along / length : QPointF(1, 0);
    const QPointF across(-along.y(), along.x());
    const double out = 5 + width / 2;
    *neck = tip - along * 14;
    const QPointF back = tip - along * 16;
    return QPolygonF({tip, back + across * out, *neck, back - across * out});
}

// An ink stroke as one smooth curve: every inner point steers one quadratic
// piece, and neighbouring pieces meet halfway between their control points.
QPainterPath smooth_stroke(const std::vector<QPointF>& p) {
    QPainterPath path(p.front());
    if (p.size() == 2) {
        path.lineTo(p[1]);
        return path;
    }
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const QPointF end = (i + 2 == p.size()) ? p[i + 1] : (p[i] + p[i + 1]) / 2;
        path.quadTo(p[i], end);
    }
    return path;
}

}  // namespace

std::optional<PagePoint> PdfViewer::_page_at(double cx, double cy) const {
    return view->page_at(QPointF(cx, cy));
}

std::optional<QPointF> PdfViewer::_canvas_xy(const MarkupRecord& record) const {
    if (record.page < 0 || record.page >= static_cast<int>(view->layout().size())) return std::nullopt;
    const PageRect& r = view->layout()[record.page];
    return QPointF(r.x + record.x * view->scale(), r.y + record.y * view->scale());
}

std::optional<QRectF> PdfViewer::_note_box(const MarkupRecord& record) const {
    if (record.kind == QLatin1String("ink")) return std::nullopt;
    const std::optional<QPointF> corner = _canvas_xy(record);
    if (!corner) return std::nullopt;
    if (record.kind == QLatin1String("text")) {
        const int lines = std::max<int>(1, wrap_lines(record.text, record.size, record.width).size());
        return QRectF(corner->x(), corner->y(), record.width * view->scale(),
                      lines * std::max(1.0, record.size * view->scale()) * 1.2);
    }
    return QRectF(corner->x(), corner->y(), record.w * view->scale(), record.h * view->scale());
}

QFont PdfViewer::_font_of(const MarkupRecord& record, int smallest) const {
    QString family = record.font.isEmpty() ? font_family : record.font;
    if (family.isEmpty()) family = QString::fromLatin1(DEFAULT_FONT);
    QFont font(family);
    // The built-in PDF families stand for the screen's standard faces.
    if (family == QLatin1String("Helvetica")) font.setStyleHint(QFont::SansSerif);
    else if (family == QLatin1String("Times")) font.setStyleHint(QFont::Serif);
    else if (family == QLatin1String("Courier")) font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(std::max(smallest, round_half_even(record.size * view->scale())));
    font.setBold(record.bold);
    font.setItalic(record.italic);
    font.setUnderline(record.underline);
    return font;
}

void PdfViewer::_clear_annotation_items() {
    for (QGraphicsItem* item : _anno_items) delete item;
    _anno_items.clear();
    _item_meta.clear();
}

void PdfViewer::_draw_annotations() {
    _clear_annotation_items();
    if (!view) return;
    QGraphicsScene* scene = view->canvas()->scene();
    const std::optional<int> selected = markups.selected();
    for (int i = 0; i < static_cast<int>(markups.size()); ++i) {
        const MarkupRecord& r = markups[i];
        if (_editor_index && *_editor_index == i) continue;  // its editor stands there
        if (r.kind == QLatin1String("ink")) {
            _draw_ink(i, r);
            continue;
        }
        if (r.kind == QLatin1String("text") && r.text.isEmpty()) continue;
        const std::optional<QRectF> box = _note_box(r);
        if (!box) continue;
        const double x = box->x(), y = box->y(), w = box->width(), h = box->height();
        const int stroke = std::max(1, round_half_even(r.line * view->scale()));
        const QColor colour = colour_or(r.colour, Qt::black);
        const std::optional<QColor> fill = parse_colour_text(r.fill);
        QPen pen(colour, stroke);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        const QBrush brush = fill ? QBrush(*fill) : QBrush(Qt::NoBrush);
        std::vector<QGraphicsItem*> drawn;

        if (r.kind == QLatin1String("text")) {
            const double m = 3;
            const QRectF framed(x - m, y - m, w + 2 * m, h + 2 * m);
            if (fill) drawn.push_back(add_mark<MarkRectItem>(scene, framed, Qt::NoPen, brush));
            QPen frame;
            if (selected && *selected == i) {
                frame = QPen(QColor(QString::fromLatin1(TAN)), 2);
            } else {
                frame = QPen(QColor(QStringLiteral("#B9C2CF")), 1);
                frame.setDashPattern({2, 3});
            }
            drawn.push_back(add_mark<MarkRectItem>(scene, framed, frame, Qt::NoBrush));
            auto* text = scene->addSimpleText(wrap_lines(r.text, r.size, r.width).join('\n'),
                                              _font_of(r, 1));
            text->setBrush(colour);
            text->setPos(x, y);
            drawn.push_back(text);
        } else if (r.kind == QLatin1String("rect") || r.kind == QLatin1String("highlight")) {
            const QPen outline = r.kind == QLatin1String("highlight") ? QPen(Qt::NoPen) : pen;
            drawn.push_back(
                add_mark<MarkRectItem>(scene, QRectF(x, y, w, h).normalized(), outline, brush));
        } else if (r.kind == QLatin1String("ellipse")) {
            drawn.push_back(
                add_mark<MarkEllipseItem>(scene, QRectF(x, y, w, h).normalized(), pen, brush));
        } else if (r.kind == QLatin1String("line") || r.kind == QLatin1String("arrow")) {
            QPointF end(x + w, y + h);
            if (r.kind == QLatin1String("arrow")) {
                QPointF neck;
                const QPolygonF head = arrow_head(QPointF(x, y), end, stroke, &neck);
                drawn.push_back(scene->addLine(QLineF(QPointF(x, y), neck), pen));
                drawn.push_back(scene->addPolygon(head, QPen(colour, 1), QBrush(colour)));
            } else {
                drawn.push_back(scene->addLine(QLineF(QPointF(x, y), end), pen));
            }
        } else {
            QPainterPath path;
            std::vector<QPointF> run;
            auto flush = [&] {
                if (run.size() >= 2) {
                    path.moveTo(run.front());
                    for (size_t k = 1; k < run.size(); ++k) path.lineTo(run[k]);
                }
                run.clear();
            };
            for (const QPointF& u : unit_path(r.kind)) {
                if (is_path_break(u)) flush();
                else run.emplace_back(x + u.x() * w, y + u.y() * h);
            }
            flush();
            drawn.push_back(add_mark<MarkPathItem>(scene, path, pen, Qt::NoBrush));
        }
        for (QGraphicsItem* item : drawn) {
            _anno_items.push_back(item);
            _item_meta[item] = {QStringLiteral("anno"), i, QString()};
        }
        if (selected && *selected == i) {
            if (r.kind == QLatin1String("text")) {
                _draw_handle(i, x + w + 3, y + h / 2, QStringLiteral("width"), Qt::SizeHorCursor);
                _draw_handle(i, x + w + 3, y + h + 3, QStringLiteral("size"), Qt::SizeFDiagCursor);
            } else {
                _draw_handle(i, x + w, y + h, QStringLiteral("box"), Qt::SizeFDiagCursor);
                if (r.kind != QLatin1String("line") && r.kind != QLatin1String("arrow"))
                    _draw_handle(i, x + w, y, QStringLiteral("wide"), Qt::SizeHorCursor);
            }
        }
    }
}

void PdfViewer::_draw_ink(int index, const MarkupRecord& record) {
    if (record.page < 0 || record.page >= static_cast<int>(view->layout().size()) || record.points.empty())
        return;
    const PageRect& r = view->layout()[record.page];
    const QColor colour = colour_or(record.colour, Qt::black);
    const int width = std::max(1, round_half_even(record.line * view->scale()));
    std::vector<QPointF> points;
    for (const QPointF& p : record.points) points.emplace_back(r.x + p.x() * view->scale(), r.y + p.y() * view->scale());
    QGraphicsItem* item;
    if (points.size() == 1) {
        const double radius = std::max(1.0, width / 2.0);
        item = add_mark<MarkEllipseItem>(
            view->canvas()->scene(),
            QRectF(points[0].x() - radius, points[0].y() - radius, 2 * radius, 2 * radius),
            QPen(colour, 1), QBrush(colour));
    } else {
        QPen pen(colour, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        item = add_mark<MarkPathItem>(view->canvas()->scene(), smooth_stroke(points), pen, Qt::NoBrush);
    }
    _anno_items.push_back(item);
    _item_meta[item] = {QStringLiteral("anno"), index, QString()};
}

void PdfViewer::_draw_handle(int index, double cx, double cy, const QString& kind,
                             Qt::CursorShape cursor) {
    const double half = HANDLE / 2.0;
    auto* item = view->canvas()->scene()->addRect(QRectF(cx - half, cy - half, HANDLE, HANDLE),
                                          QPen(Qt::white, 1), QBrush(QColor(QString::fromLatin1(TAN))));
    item->setData(0, static_cast<int>(cursor));
    _anno_items.push_back(item);
    _item_meta[item] = {QStringLiteral("handle"), index, kind};
}

std::optional<ItemMeta> PdfViewer::_meta_under(QPoint view_pos) const {
    // The topmost item under the pointer decides, as on any drawing surface.
    const QList<QGraphicsItem*> under = view->canvas()->items(view_pos);
    if (under.isEmpty()) return std::nullopt;
    auto it = _item_meta.find(under.front());
    if (it == _item_meta.end()) return std::nullopt;
    return it->second;
}

// The pointer's look: move over a mark-up, the pointing hand over a
// signature stroke, the handle's own cursor over a handle, and otherwise a
// crosshair while a tool is armed.
void PdfViewer::_on_hover(QPoint view_pos) {
    if (!doc) return;  // the empty state keeps its pointing hand
    Qt::CursorShape shape = text_mode ? Qt::CrossCursor : Qt::ArrowCursor;
    if (const std::optional<ItemMeta> meta = _meta_under(view_pos)) {
        if (meta->role == QLatin1String("handle")) {
            for (QGraphicsItem* item : view->canvas()->items(view_pos))
                if (_item_meta.count(item)) {
                    shape = static_cast<Qt::CursorShape>(item->data(0).toInt());
                    break;
                }
        } else if (markups.contains(meta->index) &&
                   markups[meta->index].kind == QLatin1String("ink")) {
            shape = Qt::PointingHandCursor;
        } else {
            shape = Qt::SizeAllCursor;
        }
    } else if (!tool) {
        // Over a link: the pointing hand, and a web or mail address shown.
        const std::optional<PageLink> link = _link_at(view->canvas()->mapToScene(view_pos));
        if (link) shape = Qt::PointingHandCursor;
        const QString address = link ? link->uri : QString();
        if (address != _hovered_address) {
            _hovered_address = address;
            set_status(address, 0);
        }
    }
    view->canvas()->viewport()->setCursor(shape);
}

}  // namespace lumbrel
