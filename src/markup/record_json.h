#pragma once
// Mark-up records as JSON, for whatever keeps them outside the program's
// memory: the recovery journal and the program's own data in a saved copy.
// Reading trusts nothing: a list that is not whole and sound is refused as
// a whole, with the reason, rather than read in part.

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <optional>
#include <vector>

#include "markup/markup_record.h"

namespace lumbrel {

// The most records, and the most points in one ink stroke, a list may hold
// when read back; anything larger is refused.
inline constexpr int MAX_STORED_RECORDS = 100000;
inline constexpr int MAX_STORED_POINTS = 200000;

// Every field of every record, in list order.
QJsonArray records_to_json(const std::vector<MarkupRecord>& records);

// The records of `json`; none, with the reason in `*error`, when any entry
// is not a record: not an object, a page or position missing or not a
// finite number, a colour that is not "#RRGGBB", a note without its text
// or size. Fields a record may lack take the values a new record has;
// sizes and widths are brought within what the program draws.
std::optional<std::vector<MarkupRecord>> records_from_json(const QJsonArray& json,
                                                           QString* error = nullptr);

// The same as compact JSON text, for a file or a stream.
QByteArray records_to_json_text(const std::vector<MarkupRecord>& records);
std::optional<std::vector<MarkupRecord>> records_from_json_text(const QByteArray& text,
                                                                QString* error = nullptr);

}  // namespace lumbrel
