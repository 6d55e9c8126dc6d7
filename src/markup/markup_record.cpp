/*
 * Gives a record its name in messages, compares records field by field, decides whether a record
 * is drawn, and reads a "#RRGGBB" colour text.
 */
#include "markup/markup_record.h"

namespace lumbrel {

QString kind_label(MarkKind kind) {
    if (kind == MarkKind::Text) return QStringLiteral("Note");
    if (kind == MarkKind::Ink) return QStringLiteral("Signature");
    // Any kind other than a note or ink takes its label from the shape menu's list; a kind missing
    // from that list falls through to "Mark".
    for (const ShapeTool& tool : SHAPE_TOOLS) {
        if (kind == tool.kind) return QString::fromLatin1(tool.label);
    }
    return QStringLiteral("Mark");
}

bool MarkupRecord::operator==(const MarkupRecord& o) const {
    return kind == o.kind && page == o.page && x == o.x && y == o.y && colour == o.colour &&
           fill == o.fill && size == o.size && font == o.font && bold == o.bold &&
           italic == o.italic && underline == o.underline && text == o.text && width == o.width &&
           w == o.w && h == o.h && line == o.line && points == o.points;
}

bool counts_as_mark(const MarkupRecord& record) {
    // A note is a mark only once it has text, so an empty note does not make the document count as
    // marked.
    return record.kind != MarkKind::Text || !record.text.isEmpty();
}

std::optional<QColor> parse_colour_text(const QString& text) {
    // The length check also turns away the empty text before any character is read.
    if (text.size() != 7 || text[0] != QLatin1Char('#')) return std::nullopt;
    int value = 0;
    for (int i = 1; i < 7; ++i) {
        const char16_t c = text[i].unicode();
        int digit = 0;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return std::nullopt;
        }
        // Each digit shifts the value one hexadecimal place, so "#0000FF" builds 255, which splits
        // into red 0, green 0, blue 255.
        value = value * 16 + digit;
    }
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace lumbrel
