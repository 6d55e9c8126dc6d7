#pragma once
// The program's own record of the marks it burned into a copy, kept in the
// copy so that opening it here gives the marks back to edit.
//
// Every marked page of a copy gets an entry of its own in its page-piece
// dictionary (/PieceInfo), under MARKS_PIECE_KEY:
//
//   /CorvantleLumbrel << /LastModified (D:…)
//                        /Private << /Version 1
//                                    /Marks <stream: the page's records, JSON>
//                                    /Form /Fx0
//                                    /ContentHash (hex SHA-256) >> >>
//
// /Form names the form in the page's resources that draws the marks; the
// last of the page's content streams draws it and nothing else
// (mark_invocation in page_placement.h). /ContentHash is the SHA-256 of the
// page's content before the marks: the other content streams, decoded,
// joined by line feeds.
//
// Every other reader shows the marks burned in. Opening the copy here
// checks each entry: when the page still has the content, the shape and
// the form it had when the marks were drawn, the marks come out of the
// document and back as records. Otherwise (another program changed the
// page, or the entry cannot be read) they stay burned in, and only the
// entry goes.
//
// Pure code. Never throws.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "markup/markup_record.h"

class QPDF;
class QPDFPageObjectHelper;

namespace lumbrel {

// The program's key in a page's /PieceInfo.
inline constexpr const char* MARKS_PIECE_KEY = "/CorvantleLumbrel";

// Records on `page` that the marks `records` are drawn by the form `form`,
// which its last content stream invokes. Called by the composer right after
// it put them there. A page whose content cannot be read gets no entry: its
// marks stay burned in for good.
void record_page_marks(QPDF& doc, QPDFPageObjectHelper& page,
                       const std::vector<const MarkupRecord*>& records, const std::string& form);

struct TakenMarks {
    // The document without the marks taken back and without any of the
    // program's entries; none when it had none (the bytes stay as given).
    // Encrypted as the given bytes were.
    std::optional<QByteArray> bytes;
    // The marks taken back, page by page; each record's page is the index
    // of the page it is on now.
    std::vector<MarkupRecord> records;
    // Pages whose entry was there but whose marks stay burned in.
    int pages_with_fixed_marks = 0;
};

// Takes back the marks of `data`, opened with `password` (empty for none).
TakenMarks take_back_marks(const QByteArray& data, const QString& password);

}  // namespace lumbrel
