/*
 * Implements the canvas items whose hit area follows what they paint. The rect, ellipse and path
 * items share painted_area: the base class's full shape when a brush fills, the pen's stroked
 * outline otherwise, and nothing when neither paints. The highlight wraps the rect's painting in
 * multiply composition. The note item keeps pre-measured lines, sets text() for the base class,
 * and draws each line itself on fixed baselines, with its own underline.
 */
#include "markup/mark_items.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QStringList>
#include <algorithm>

namespace lumbrel {

namespace {

QPainterPath painted_area(const QPainterPath& outline, const QPen& pen, const QBrush& brush,
                          const QPainterPath& filled) {
    if (brush.style() != Qt::NoBrush) return filled;
    if (pen.style() == Qt::NoPen) return QPainterPath();
    // Taking the stroker from the pen keeps its width, caps and joins; resetting the dash makes
    // the gaps of a dashed line count.
    QPainterPathStroker stroker(pen);
    stroker.setDashPattern(Qt::SolidLine);
    return stroker.createStroke(outline);
}

}  // namespace

QPainterPath MarkRectItem::shape() const {
    QPainterPath outline;
    outline.addRect(rect());
    return painted_area(outline, pen(), brush(), QGraphicsRectItem::shape());
}

QPainterPath MarkEllipseItem::shape() const {
    QPainterPath outline;
    outline.addEllipse(rect());
    return painted_area(outline, pen(), brush(), QGraphicsEllipseItem::shape());
}

QPainterPath MarkPathItem::shape() const {
    return painted_area(path(), pen(), brush(), QGraphicsPathItem::shape());
}

void HighlightItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                          QWidget* widget) {
    painter->save();
    // Restoring afterwards keeps multiply composition away from items painted later.
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    MarkRectItem::paint(painter, option, widget);
    painter->restore();
}

NoteTextItem::NoteTextItem(std::vector<Line> lines, const QFont& font, double size_px, double scale,
                           double width_px)
    : lines_(std::move(lines)), size_px_(size_px), scale_(scale), width_px_(width_px) {
    QStringList texts;
    for (const Line& line : lines_) texts.append(line.text);
    setText(texts.join(QLatin1Char('\n')));
    setFont(font);
}

QRectF NoteTextItem::block_rect() const {
    // The block is one leading per line; for example, 3 lines at 20 px give 72 px.
    return QRectF(0, 0, width_px_, static_cast<double>(lines_.size()) * 1.2 * size_px_);
}

QRectF NoteTextItem::boundingRect() const {
    double widest = width_px_;
    for (const Line& line : lines_) widest = std::max(widest, line.advance);
    // Room for the descenders of the last line and an italic overhang.
    const double height = (static_cast<double>(lines_.size()) * 1.2 + 0.4) * size_px_;
    // A margin of 2 px on every side: 3 lines at 20 px give a height of (3.6 + 0.4) × 20 + 4 = 84.
    return QRectF(-2, -2, widest + size_px_ + 4, height + 4);
}

QPainterPath NoteTextItem::shape() const {
    QPainterPath block;
    block.addRect(block_rect());
    return block;
}

bool NoteTextItem::contains(const QPointF& point) const {
    // Matching shape() means the margins of the bounding rect do not find the note.
    return block_rect().contains(point);
}

void NoteTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QFont face = font();
    face.setUnderline(false);  // drawn below where the PDF draws it
    // The font has whole pixels; the type is drawn to the exact size.
    const double stretch = size_px_ / std::max(1, face.pixelSize());
    const QColor colour = brush().color();
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(face);
    for (size_t r = 0; r < lines_.size(); ++r) {
        // At 20 px, the baselines fall at 20, 44 and 68.
        const double baseline = size_px_ * (1 + 1.2 * static_cast<double>(r));
        painter->save();
        painter->setPen(QPen(colour));
        painter->translate(0, baseline);
        // Translating before scaling keeps each baseline at its exact place while only the glyphs
        // grow.
        painter->scale(stretch, stretch);
        painter->drawText(QPointF(0, 0), lines_[r].text);
        painter->restore();
        // The item's font is checked, not `face`, whose underline was cleared; empty lines get no
        // rule.
        if (font().underline() && !lines_[r].text.isEmpty()) {
            // 1.5 points below the baseline, max(0.5, 0.06 × size) thick.
            const double size_pt = size_px_ / scale_;
            // With scale 2 and size_px 24, size is 12 pt, so the rule is 0.72 pt = 1.44 px thick
            // and sits 3 px below the baseline.
            QPen rule(colour, std::max(0.5, 0.06 * size_pt) * scale_);
            rule.setCapStyle(Qt::FlatCap);
            painter->setPen(rule);
            const double y = baseline + 1.5 * scale_;
            painter->drawLine(QPointF(0, y), QPointF(lines_[r].advance, y));
        }
    }
    painter->restore();
}

}  // namespace lumbrel
