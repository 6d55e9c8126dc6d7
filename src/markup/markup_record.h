#pragma once
// One mark-up: a typed note, a signature stroke or a shape, held in page
// points so that the page view draws it at any zoom and the composer burns it
// into the file at the same place.
//
// Coordinates are PDF points from the top-left corner of the record's page
// as shown (crop box, rotation applied), x to the right, y downward.

#include <QColor>
#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

#include "markup/constants.h"
#include "markup/kinds.h"

namespace lumbrel {

// Every field is always present. A field a reader may find missing starts at
// the value used for a missing field; the fields without such a value (page,
// position, colour, size and text of notes) are always set by whoever makes
// the record. Fields a kind does not use are carried without effect.
struct MarkupRecord {
    // A note, ink or one of SHAPE_KINDS. Other is drawn as a star.
    MarkKind kind = MarkKind::Text;
    // The page the record belongs to, counted from 0; never changes.
    int page = 0;
    // Notes and box-like shapes: top-left corner of the box. "line" and
    // "arrow": the start point. Not used by ink.
    double x = 0;
    double y = 0;
    // Text colour of a note, outline or stroke colour otherwise: "#RRGGBB".
    QString colour = QString::fromLatin1(TEXT_COLOUR);
    // Background of a note; interior of "rect", "ellipse" and "highlight".
    // Empty: none.
    QString fill;
    // Type size in points, MIN_TEXT_SIZE to MAX_TEXT_SIZE.
    double size = TEXT_SIZE;
    // Family name, one of available_fonts(). Empty means the default family:
    // the toolbar's on the page view, "Helvetica" in the PDF.
    QString font;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // A note's words; a line feed starts a new paragraph.
    QString text;
    // The width at which a note's text wraps, and the width of its box.
    double width = TEXT_WIDTH;
    // The box of a shape. "line" and "arrow" end at (x + w, y + h); their h
    // may be 0 or negative.
    double w = SHAPE_W;
    double h = SHAPE_H;
    // Stroke width of shapes and ink.
    double line = LINE_WIDTH;
    // The path of an ink stroke, in order.
    std::vector<QPointF> points;

    bool operator==(const MarkupRecord& other) const;
};

// What the user calls a record of `kind` in messages: "Note", "Signature",
// or the shape's label in the shape menu ("Box", "Highlighter"); "Mark" for
// a kind nobody knows.
QString kind_label(MarkKind kind);

// Whether a record is drawn at all: anything but a note, or a note whose
// text is not empty. A note without text never makes a document count as
// marked.
bool counts_as_mark(const MarkupRecord& record);

// The colour of a colour text "#RRGGBB" (hexadecimal digits in either case);
// none for the empty text and for anything else that is not of that form.
std::optional<QColor> parse_colour_text(const QString& text);

}  // namespace lumbrel
