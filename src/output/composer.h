#pragma once
// Burning the mark-ups into the document: the one road by which document
// bytes leave the program (Save As, Save To, Move, Print). Pure code: it
// shows nothing; the caller shows the warning.

#include <QByteArray>
#include <QString>
#include <vector>

#include "markup/fonts.h"
#include "markup/markup_record.h"

namespace lumbrel {

// The error text when the remembered password does not open the document.
inline constexpr const char* LOCKED_TEXT = "This PDF is locked, so nothing can be added to it.";
// What the user is doing with the composed document.
enum class OutputAction { Save, Move, Print };

// The warning for `action` when the marks could not be added: the document
// was saved, moved or printed without them. `error` is the failure's own
// text.
QString compose_warning(OutputAction action, const QString& error);

struct ComposedPdf {
    // The document to write or print: with the marks burned in, or the
    // input bytes unchanged when there was nothing to draw or composing
    // failed.
    QByteArray bytes;
    // Empty on success. Otherwise the failure's own text, and the full text
    // of the warning box a saving caller shows once before carrying on with
    // `bytes` (compose_warning gives it for the other actions).
    QString error;
    QString warning;

    bool failed() const { return !error.isEmpty(); }
};

// The document `data` (opened with `password`, empty when none was needed)
// with every record of `annotations` that counts as a mark drawn into its
// page, in list order, later marks on top.
//
// Without marks, `data` comes back byte for byte and is not even parsed.
// Otherwise the result is a new, unencrypted document holding the source's
// pages in order, each with its own content, resources and annotations and
// nothing else of the source (no outline, form or information record). A
// marked page gets one overlay, drawn in points from the top-left corner of
// the page as the viewer shows it (crop box within the media box, rotation
// applied), so that each mark lands where the page view showed it. Unmarked
// pages are copied untouched; marks on a page that does not exist are
// ignored. Note text the standard fonts cannot show is set in an embedded
// TrueType font from `fonts`.
//
// Never throws. On failure (unreadable document, a password that does not
// open it, a record that cannot be drawn, a library failure) `data` comes
// back unchanged with `error` and `warning` set.
ComposedPdf composed_pdf(const QByteArray& data, const QString& password,
                         const std::vector<MarkupRecord>& annotations, const FontRegistry& fonts);

}  // namespace lumbrel
