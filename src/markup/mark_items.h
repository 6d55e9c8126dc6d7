#pragma once
// The items that draw mark-ups on the page canvas. Each is found under the
// pointer where it paints (shape()), so the topmost item under a press is
// the mark the press is on.

#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QString>
#include <vector>

namespace lumbrel {

// A filled item covers its inside; an outline only its line, so that a
// press inside an empty box is not a press on it. A dashed line counts as
// whole. An item that paints nothing is not found at all.
class MarkRectItem : public QGraphicsRectItem {
  public:
    using QGraphicsRectItem::QGraphicsRectItem;
    QPainterPath shape() const override;
};

class MarkEllipseItem : public QGraphicsEllipseItem {
  public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;
    QPainterPath shape() const override;
};

class MarkPathItem : public QGraphicsPathItem {
  public:
    using QGraphicsPathItem::QGraphicsPathItem;
    QPainterPath shape() const override;
};

// A highlighter bar: its colour multiplies with the page under it, as a
// highlighter pen's ink does, so the words it marks stay readable.
class HighlightItem : public MarkRectItem {
  public:
    using MarkRectItem::MarkRectItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// A note's text as the PDF sets it: the lines the composer draws, each on
// its own baseline (the first `size` below the top, then one leading of
// 1.2 × size apart), the type exactly size × scale pixels tall, and the
// underline where the PDF puts it. text() holds the lines joined with line
// feeds; font() is the screen font (whole pixels) with the note's style.
// The item is found on the whole text block.
class NoteTextItem : public QGraphicsSimpleTextItem {
  public:
    struct Line {
        QString text;
        double advance;  // px, as the PDF measures it
    };

    // `size_px` is the type size times the scale, `width_px` the note's
    // wrapping width on the canvas.
    NoteTextItem(std::vector<Line> lines, const QFont& font, double size_px, double scale,
                 double width_px);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    QRectF block_rect() const;

    std::vector<Line> lines_;
    double size_px_;
    double scale_;
    double width_px_;
};

}  // namespace lumbrel
