#pragma once
// A composed copy must hold every page of the document on show. When QPDF
// reads a damaged file differently from the engine that shows it (a page
// tree it cannot follow, say), composing "succeeds" with fewer pages than
// the user sees; such a copy must never be saved, moved into place or
// printed. Pure code.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

namespace lumbrel {

// The number of pages of the PDF `pdf` as QPDF reads it, opened with
// `password` (empty for none); none when it cannot be read at all.
std::optional<std::size_t> pdf_page_count(const QByteArray& pdf, const QString& password = {});

// None when `copy` holds exactly `document_pages` pages, the number the
// viewer shows; otherwise why the copy cannot be used, as a sentence for
// the user. A copy of an encrypted document is encrypted too: `password`
// is the one that opened the document.
std::optional<QString> page_count_problem(const QByteArray& copy, std::size_t document_pages,
                                          const QString& password = {});

}  // namespace lumbrel
