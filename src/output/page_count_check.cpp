/*
 * Counts a composed copy's pages with QPDF and turns a mismatch with the viewer's page count into
 * a sentence for the user. pdf_page_count tries each encoding of the password, then the
 * attachments-only opening, and page_count_problem compares its answer with the number the viewer
 * shows.
 */
#include "output/page_count_check.h"

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "view/qpdf_pages.h"

#include <exception>
#include <vector>

namespace lumbrel {

namespace {

QString pages_text(std::size_t count) {
    return count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(count);
}

}  // namespace

std::optional<std::size_t> pdf_page_count(const QByteArray& pdf, const QString& password) {
    // As the composer does: the password as UTF-8, then as Latin-1.
    std::vector<QByteArray> attempts = {password.toUtf8()};
    // The Latin-1 form is tried only when its bytes differ from the UTF-8 ones and read back as
    // the same text; for a plain ASCII password the two match, so one attempt is made.
    const QByteArray latin1 = password.toLatin1();
    if (latin1 != attempts.front() && QString::fromLatin1(latin1) == password)
        attempts.push_back(latin1);
    for (const QByteArray& attempt : attempts) {
        try {
            QPDF reader;
            reader.setSuppressWarnings(true);
            // A failure to open or decrypt throws, and the loop goes on to the next encoding.
            reader.processMemoryFile("copy", pdf.constData(), static_cast<size_t>(pdf.size()),
                                     attempt.constData());
            return QPDFPageDocumentHelper(reader).getAllPages().size();
        } catch (const std::exception&) {
        }
    }
    // A copy whose attachments alone are encrypted shows its pages without
    // the password, as its document did.
    try {
        QPDF reader;
        if (qpdf_pages::open_attachments_only_encrypted(reader, pdf))
            return QPDFPageDocumentHelper(reader).getAllPages().size();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<QString> page_count_problem(const QByteArray& copy, std::size_t document_pages,
                                          const QString& password) {
    const std::optional<std::size_t> pages = pdf_page_count(copy, password);
    // A copy that cannot be read back counts as a problem too, so it is never used.
    if (!pages) {
        return QStringLiteral(
            "The copy with your mark-ups could not be read back, so it was "
            "not used.");
    }
    if (*pages == document_pages) return std::nullopt;
    return QStringLiteral(
               "The copy with your mark-ups came out with %1 where the document has "
               "%2, so it was not used. The file may be damaged.")
        .arg(pages_text(*pages), pages_text(document_pages));
}

}  // namespace lumbrel
