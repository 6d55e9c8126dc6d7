#pragma once
// Burning the mark-ups into the document: the one road by which document
// bytes leave the program (Save As, Save To, Move, Print). Pure code: it
// shows nothing; the caller shows the warning.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "markup/fonts.h"
#include "markup/markup_record.h"

namespace lumbrel {

// The error text when the remembered password does not open the document.
inline constexpr const char* LOCKED_TEXT = "This PDF is locked, so nothing can be added to it.";
// How far a composition has come, and whether it is to stop: the window
// cancels it, the composition reports how much of the document is written.
// Any thread.
class ComposeProgress {
  public:
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    void report(int percent) { percent_ = percent; }
    int percent() const { return percent_; }

  private:
    std::atomic<bool> cancelled_{false};
    std::atomic<int> percent_{0};
};

// Told the share of the document written so far, in per cent.
using ComposeReport = std::function<void(int percent)>;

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
    // The failure was that the password given does not open the document
    // (nor, for a document whose attachments alone are encrypted, could the
    // marks be added without it): asking the user for it may still let the
    // marks in.
    bool needs_password = false;
    // Pages (counted from 0) that carry marks the drawing library cannot
    // draw there (a page far too narrow for its height): they are left as
    // they were, while every other page has its marks. Not a failure.
    std::vector<int> unmarked_pages;
    // The user stopped it (ComposeProgress::cancel): nothing is to be
    // written or printed, and nothing to be said beyond that.
    bool cancelled = false;
    // Composed without a failure, but the copy does not hold the pages the
    // viewer shows (page_count_check.h): why, for the user. Such a copy must
    // not be used. Only checked when asked for.
    QString copy_problem;

    bool failed() const { return !error.isEmpty(); }
};

// The warning for a copy made without the marks of `pages` (counted from
// 0), which names them: the rest of the document has its marks.
QString unmarked_pages_warning(OutputAction action, const std::vector<int>& pages);

// The document `data` (opened with `password`, empty when none was needed)
// with every record of `annotations` that counts as a mark drawn into its
// page, in list order, later marks on top.
//
// Without marks, `data` comes back byte for byte and is not even parsed.
// Otherwise the marks go into the document itself: each marked page gets
// one overlay on top of its own content, which is closed off first so that
// content ending inside an unfinished object cannot take the marks in. The
// overlay is one form drawn by the page's last content stream, and the page
// keeps its records as the program's own data beside it, so that opening
// the copy here gives the marks back to edit (editable_marks.h).
// Everything else stays as it was: the other pages, the outline, named
// destinations and links, page labels, the form with its fields and
// values, attachments, metadata, the information record, the open action.
// An encrypted document stays encrypted with the same passwords and
// permissions. A document whose attachments alone are encrypted takes the
// marks with or without its password: its copy is the file itself with the
// changes written after it, the attachments' encrypted bytes untouched.
//
// Marks are placed in points from the top-left corner of the page as the
// viewer shows it (crop box within the media box, rotation applied, the
// page's /UserUnit taken as its true size), so that each mark lands where
// the page view showed it and at its size. Marks on a page that does not
// exist are ignored. Note text the standard fonts cannot show is set in an
// embedded TrueType font from `fonts`.
//
// Never throws. On failure (unreadable document, a password that does not
// open it, a record that cannot be drawn, a library failure) `data` comes
// back unchanged with `error` and `warning` set.
// `report`, when given, is told how much of the document is written.
ComposedPdf composed_pdf(const QByteArray& data, const QString& password,
                         const std::vector<MarkupRecord>& annotations, const FontRegistry& fonts,
                         const ComposeReport& report = {});

}  // namespace lumbrel
