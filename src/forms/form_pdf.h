#pragma once
// The form of a document read with QPDF into plain records, and values
// written back into it. Runs where the document is parsed: the engine
// process.
//
// Pure code: no widgets. Any thread.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "forms/form_fields.h"

namespace lumbrel {

// The fields of `data`'s form (opened with `password`), every widget on its
// page in points as shown. Empty when the document has no form or cannot
// be read. Never throws.
FormInfo read_form(const QByteArray& data, const QString& password);

// `data` with `values` set on its fields: /V on each field, the state
// (/AS) of every button widget, and new appearance streams for text and
// choice fields, so that every reader shows the values; the form stays
// fillable. Values of fields the form does not have, and of fields the user cannot fill, are
// ignored. Without values `data` comes back as it is. None when the
// document cannot be read or written; `error` then says why. Never throws.
std::optional<QByteArray> with_form_values(const QByteArray& data, const QString& password,
                                           const std::vector<FieldValue>& values,
                                           QString* error = nullptr);

}  // namespace lumbrel
