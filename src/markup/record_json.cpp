/*
 * Converts mark-up records to and from JSON. Writing puts every field of each record into an
 * object, with ink points as [x, y] pairs. Reading goes through RecordReader, which checks one
 * field at a time and keeps only the first fault as its message; any fault drops the record.
 * records_from_json stops at the first bad entry and puts that entry's 1-based number in front of
 * the reason. The text forms wrap these with QJsonDocument parsing.
 */
#include "markup/record_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace lumbrel {

namespace {

// Anything further from the page than this is no place on a page.
constexpr double MAX_COORDINATE = 1e7;

QJsonObject record_to_json(const MarkupRecord& r) {
    QJsonObject o;
    o[QStringLiteral("kind")] = to_string(r.kind);
    o[QStringLiteral("page")] = r.page;
    o[QStringLiteral("x")] = r.x;
    o[QStringLiteral("y")] = r.y;
    o[QStringLiteral("colour")] = r.colour;
    o[QStringLiteral("fill")] = r.fill;
    o[QStringLiteral("size")] = r.size;
    o[QStringLiteral("font")] = r.font;
    o[QStringLiteral("bold")] = r.bold;
    o[QStringLiteral("italic")] = r.italic;
    o[QStringLiteral("underline")] = r.underline;
    o[QStringLiteral("text")] = r.text;
    o[QStringLiteral("width")] = r.width;
    o[QStringLiteral("w")] = r.w;
    o[QStringLiteral("h")] = r.h;
    o[QStringLiteral("line")] = r.line;
    QJsonArray points;
    for (const QPointF& p : r.points) points.append(QJsonArray{p.x(), p.y()});
    o[QStringLiteral("points")] = points;
    return o;
}

// Reads one record field by field; the first fault ends it.
class RecordReader {
  public:
    explicit RecordReader(const QJsonObject& o) : o_(o) {}

    std::optional<QString> fault;

    // An absent key takes `missing` when one is given, with no range check. A present key, even
    // null, must be a finite number within MAX_COORDINATE; otherwise the reader faults and 0 comes
    // back.
    double number(const char* key, std::optional<double> missing) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isUndefined() && missing) return *missing;
        if (!v.isDouble() || !std::isfinite(v.toDouble()) ||
            std::abs(v.toDouble()) > MAX_COORDINATE) {
            fail(key);
            return 0;
        }
        return v.toDouble();
    }
    QString text(const char* key, std::optional<QString> missing) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isUndefined() && missing) return *missing;
        // A present value that is not a string faults and reads as an empty string.
        if (!v.isString()) fail(key);
        return v.toString();
    }
    bool flag(const char* key) {
        const QJsonValue v = o_.value(QLatin1String(key));
        if (v.isUndefined()) return false;
        if (!v.isBool()) fail(key);
        return v.toBool();
    }
    QString colour(const char* key, std::optional<QString> missing, bool may_be_empty) {
        const QString c = text(key, missing);
        // The colour is parsed only while no fault has been recorded. An empty string passes only
        // where may_be_empty allows it, which is how a fill can hold no colour.
        if (!fault && !(may_be_empty && c.isEmpty()) && !parse_colour_text(c)) fail(key);
        return c;
    }
    std::vector<QPointF> points() {
        std::vector<QPointF> out;
        const QJsonValue v = o_.value(QLatin1String("points"));
        if (v.isUndefined()) return out;
        // An oversized list is refused before any element is read.
        if (!v.isArray() || v.toArray().size() > MAX_STORED_POINTS) {
            fail("points");
            return out;
        }
        const QJsonArray list = v.toArray();
        out.reserve(static_cast<size_t>(list.size()));
        for (const QJsonValue& p : list) {
            const QJsonArray xy = p.toArray();
            // Each point must be a two-number array. One bad point empties the whole list rather
            // than keeping the good ones.
            if (!p.isArray() || xy.size() != 2 || !finite_coordinate(xy[0]) ||
                !finite_coordinate(xy[1])) {
                fail("points");
                return {};
            }
            out.emplace_back(xy[0].toDouble(), xy[1].toDouble());
        }
        return out;
    }

  private:
    static bool finite_coordinate(const QJsonValue& v) {
        return v.isDouble() && std::isfinite(v.toDouble()) &&
               std::abs(v.toDouble()) <= MAX_COORDINATE;
    }
    void fail(const char* key) {
        // Only the first fault is kept, so the message names the earliest field that went wrong.
        if (!fault) fault = QStringLiteral("the field \"%1\" is missing or wrong").arg(key);
    }

    const QJsonObject& o_;
};

std::optional<MarkupRecord> record_from_json(const QJsonObject& o, QString* error) {
    RecordReader in(o);
    MarkupRecord r;
    // A record without a kind is read as a note.
    r.kind = mark_kind_from_string(in.text("kind", QStringLiteral("text")));
    const bool note = r.kind == MarkKind::Text;
    const bool ink = r.kind == MarkKind::Ink;
    const double page = in.number("page", std::nullopt);
    // The page must be a whole number from 0 up. The check is skipped when reading the page
    // already faulted, so that the earlier message stands.
    if (!in.fault && (page < 0 || page != std::floor(page) || page > 10'000'000))
        in.fault = QStringLiteral("the page is not a page number");
    r.page = static_cast<int>(page);
    // Only ink may lack a position, which then is 0, 0.
    r.x = in.number("x", ink ? std::optional<double>(0) : std::nullopt);
    r.y = in.number("y", ink ? std::optional<double>(0) : std::nullopt);
    r.colour = in.colour("colour", std::nullopt, false);
    r.fill = in.colour("fill", QString::fromLatin1(FILL_COLOUR), true);
    // A note must carry its size, while other kinds take TEXT_SIZE. Either way the value is
    // clamped rather than refused, so a stored size above MAX_TEXT_SIZE reads as MAX_TEXT_SIZE.
    r.size = std::clamp(in.number("size", note ? std::nullopt : std::optional<double>(TEXT_SIZE)),
                        MIN_TEXT_SIZE, MAX_TEXT_SIZE);
    r.font = in.text("font", QString());
    r.bold = in.flag("bold");
    r.italic = in.flag("italic");
    r.underline = in.flag("underline");
    r.text = in.text("text", note ? std::nullopt : std::optional<QString>(QString()));
    r.width = std::max(in.number("width", TEXT_WIDTH), MIN_TEXT_WIDTH);
    r.w = in.number("w", SHAPE_W);
    r.h = in.number("h", SHAPE_H);
    // A stored line width of 0 reads as 0.1, and 250 reads as 100.
    r.line = std::clamp(in.number("line", LINE_WIDTH), 0.1, 100.0);
    r.points = in.points();
    // Every field is read even after a fault, but the record is then dropped and only the first
    // fault is reported.
    if (in.fault) {
        if (error) *error = *in.fault;
        return std::nullopt;
    }
    return r;
}

}  // namespace

QJsonArray records_to_json(const std::vector<MarkupRecord>& records) {
    QJsonArray list;
    for (const MarkupRecord& r : records) list.append(record_to_json(r));
    return list;
}

std::optional<std::vector<MarkupRecord>> records_from_json(const QJsonArray& json, QString* error) {
    // The count is checked before any record is read or room is reserved.
    if (json.size() > MAX_STORED_RECORDS) {
        if (error) *error = QStringLiteral("too many records");
        return std::nullopt;
    }
    std::vector<MarkupRecord> records;
    records.reserve(static_cast<size_t>(json.size()));
    for (qsizetype i = 0; i < json.size(); ++i) {
        QString why;
        std::optional<MarkupRecord> r =
            json[i].isObject() ? record_from_json(json[i].toObject(), &why) : std::nullopt;
        if (!r) {
            if (error)
                *error = QStringLiteral("record %1: %2")
                             .arg(i + 1)
                             .arg(why.isEmpty() ? QStringLiteral("not a record") : why);
            return std::nullopt;
        }
        records.push_back(std::move(*r));
    }
    return records;
}

QByteArray records_to_json_text(const std::vector<MarkupRecord>& records) {
    return QJsonDocument(records_to_json(records)).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<MarkupRecord>> records_from_json_text(const QByteArray& text,
                                                                QString* error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    // A top-level object or scalar parses cleanly but is still refused as "not a list".
    if (parse.error != QJsonParseError::NoError || !doc.isArray()) {
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                             : QStringLiteral("not a list");
        return std::nullopt;
    }
    return records_from_json(doc.array(), error);
}

}  // namespace lumbrel
