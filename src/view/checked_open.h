#pragma once
// Opening a document in the rendering engine only after QPDF has checked
// it (see page_tree_check.h), and falling back to QPDF's repaired rewrite
// when the engine refuses the bytes or misreads them. The one way the
// program gives document bytes to the engine: the window's opening and the
// print job both come through here.
//
// Pure code: no widgets. Any thread; each engine call holds the engine lock
// for that call only.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "markup/markup_record.h"
#include "view/pdf_engine.h"

namespace lumbrel {

struct CheckedDocument {
    // Shows the engine's copy of `bytes` (engine_copy.h): form fields drawn
    // into the pages, colour spaces it cannot draw replaced. Its bytes()
    // are what print composes the marks onto.
    std::unique_ptr<PdfEngineDocument> engine;
    // The document's bytes: the ones given, or QPDF's rewrite of them when
    // they were damaged. Opened with the same password either way. Copies
    // and moves are composed from these.
    QByteArray bytes;
    bool repaired = false;
    // QPDF could neither read nor repair the bytes, and the engine shows
    // them as it reads them (only where an engine process's limits guard
    // the window: see EngineFallback).
    bool damaged = false;
    // Every page's size in points as shown (a page's /UserUnit applied), in
    // page order, as many as the engine counts.
    std::vector<QSizeF> sizes;
    bool has_form_fields = false;
    // With MarkTaking::TakeBack: the marks this program burned into the
    // document as it wrote it, taken out of `bytes` and back as records to
    // edit (editable_marks.h), and the count of pages whose marks stay
    // burned in because the page was changed since.
    std::vector<MarkupRecord> editable_marks;
    int pages_with_fixed_marks = 0;
};

struct CheckedOpen {
    std::optional<CheckedDocument> document;  // set on success
    // Not opened because the password given does not open it.
    bool needs_password = false;
    // Not opened because a page is too large, or has an impossible size
    // after the repair: the reason, in the user's words. Empty otherwise:
    // then the bytes are damaged beyond repair, or are not a PDF.
    QString size_problem;
    // Not opened because another security handler than the standard
    // password one protects it.
    bool unsupported_protection = false;
};

// Whether bytes that QPDF can neither read nor repair go to the engine all
// the same. The engine may spin for good or take memory without end on
// such a file: only an engine process under a time limit and a memory cap
// may give it them. Within the window's own process, never.
enum class EngineFallback { Refuse, Allow };

// Whether the marks this program burned into a copy come back as records
// (the window opening a file) or stay as they are (a printout, which shows
// them burned in).
enum class MarkTaking { Leave, TakeBack };

// Opens `bytes` with `password` (empty for none). The engine never sees
// bytes that QPDF has not checked, unless `fallback` allows it for what
// QPDF refuses; and it is never asked a page's size unless it agrees with
// QPDF on the page count.
CheckedOpen open_checked(const QByteArray& bytes, const QString& password,
                         EngineFallback fallback = EngineFallback::Refuse,
                         MarkTaking marks = MarkTaking::Leave);

}  // namespace lumbrel
