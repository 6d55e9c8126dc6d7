#include "view/checked_open.h"

#include <cmath>

#include "output/editable_marks.h"
#include "view/engine_copy.h"
#include "view/open_rules.h"
#include "view/page_tree_check.h"

namespace lumbrel {

namespace {

// The engine answers (-1 x -1) for a page it could not read.
bool readable(QSizeF size) {
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 0 &&
           size.height() >= 0;
}

enum class Outcome { Opened, Password, Misread };

// Gives the checked bytes (or the engine's copy of them) to the engine.
// Misread when the engine refuses them, counts other pages than QPDF found,
// loads its pages only in part, or cannot read a page's size.
Outcome try_engine(const QByteArray& bytes, const QString& password, const PageInfo& info,
                   CheckedDocument* out) {
    PdfEngineDocument::OpenResult opened = PdfEngineDocument::open(bytes, password);
    if (!opened.document) {
        return opened.error_code == PDFIUM_PASSWORD ? Outcome::Password : Outcome::Misread;
    }
    const PdfEngineDocument& engine = *opened.document;
    const int count = engine.page_count();
    if (count != static_cast<int>(info.sizes.size())) return Outcome::Misread;
    if (!opened.complete && count > 0) return Outcome::Misread;
    std::vector<QSizeF> sizes;
    if (count > 0) {
        const QSizeF first = engine.page_size(0);
        const QSizeF last = engine.page_size(count - 1);
        if (!readable(first) || !readable(last)) return Outcome::Misread;
        // QPDF reads every page box of a long document in a fraction of the
        // time the engine needs to answer page by page; its sizes are used
        // when they agree with the engine's on the first and last page.
        if (first == info.sizes.front() && last == info.sizes.back()) {
            sizes = info.sizes;
        } else {
            sizes.reserve(count);
            for (int i = 0; i < count; ++i) {
                const QSizeF size = engine.page_size(i);
                if (!readable(size)) return Outcome::Misread;
                sizes.push_back(size);
            }
        }
    }
    // The engine measures a page in its default units; a page with a
    // /UserUnit is that many times larger.
    for (size_t i = 0; i < sizes.size() && i < info.user_units.size(); ++i) {
        if (info.user_units[i] != 1) sizes[i] *= info.user_units[i];
    }
    out->engine = std::move(opened.document);
    out->sizes = std::move(sizes);
    out->has_form_fields = info.has_form_fields;
    return Outcome::Opened;
}

// The engine's copy of the checked bytes first (engine_copy.h), the bytes
// themselves when there is none or the engine misreads it.
Outcome try_engine_copy(const QByteArray& checked, const QString& password, const PageInfo& info,
                        CheckedDocument* out) {
    if (const std::optional<QByteArray> copy =
            engine_copy(checked, password, info.has_form_fields, info.has_bare_annotations)) {
        const Outcome outcome = try_engine(*copy, password, info, out);
        if (outcome != Outcome::Misread) return outcome;
    }
    return try_engine(checked, password, info, out);
}

// What QPDF refuses, as the engine alone reads it: shown when it has pages
// whose sizes it can read. Damaged files other readers show often read so.
Outcome try_engine_alone(const QByteArray& bytes, const QString& password, CheckedDocument* out) {
    PdfEngineDocument::OpenResult opened = PdfEngineDocument::open(bytes, password);
    if (!opened.document) {
        return opened.error_code == PDFIUM_PASSWORD ? Outcome::Password : Outcome::Misread;
    }
    const int count = opened.document->page_count();
    if (count <= 0) return Outcome::Misread;
    std::vector<QSizeF> sizes;
    sizes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QSizeF size = opened.document->page_size(i);
        if (!readable(size) || size.isEmpty()) return Outcome::Misread;
        sizes.push_back(size);
    }
    out->engine = std::move(opened.document);
    out->sizes = std::move(sizes);
    out->bytes = bytes;
    out->damaged = true;
    return Outcome::Opened;
}

// The engine's own reading of bytes QPDF refused, where allowed.
CheckedOpen engine_alone(const QByteArray& bytes, const QString& password, EngineFallback fallback,
                         const DocumentCheck& check, CheckedOpen refused) {
    if (fallback != EngineFallback::Allow || refused.unsupported_protection || check.endless_tree)
        return refused;
    CheckedDocument document;
    const Outcome outcome = try_engine_alone(bytes, password, &document);
    if (outcome == Outcome::Password) refused.needs_password = true;
    if (outcome != Outcome::Opened) return refused;
    if (std::optional<QString> problem = page_size_problem(document.sizes)) {
        refused.size_problem = *problem;
        return refused;
    }
    CheckedOpen result;
    result.document = std::move(document);
    return result;
}

}  // namespace

CheckedOpen open_checked(const QByteArray& bytes, const QString& password, EngineFallback fallback,
                         MarkTaking marks) {
    CheckedOpen result;
    DocumentCheck check = check_document(bytes, password);
    if (check.verdict == DocumentCheck::Verdict::NeedsPassword) {
        result.needs_password = true;
        return result;
    }
    if (check.verdict == DocumentCheck::Verdict::Unreadable) {
        result.unsupported_protection = check.unsupported_protection;
        return engine_alone(bytes, password, fallback, check, std::move(result));
    }

    // The checked bytes, with the program's own marks taken out of them
    // when asked: the engine shows what the window keeps.
    TakenMarks taken;
    auto checked = [&](const QByteArray& sound) {
        taken = TakenMarks();
        if (marks == MarkTaking::TakeBack) taken = take_back_marks(sound, password);
        return taken.bytes ? *taken.bytes : sound;
    };
    CheckedDocument document;
    bool repaired = check.verdict == DocumentCheck::Verdict::Repaired;
    QByteArray source = checked(repaired ? check.repaired : bytes);
    Outcome outcome = try_engine_copy(source, password, check.info, &document);
    if (outcome == Outcome::Misread && !repaired) {
        // The tree looked sound, yet the engine misreads the file (a broken
        // cross-reference table, for one): QPDF's rewrite may still show.
        check = rebuilt_document(bytes, password);
        if (check.verdict != DocumentCheck::Verdict::Repaired)
            return engine_alone(bytes, password, fallback, check, std::move(result));
        repaired = true;
        source = checked(check.repaired);
        outcome = try_engine_copy(source, password, check.info, &document);
    }
    if (outcome == Outcome::Password) {
        result.needs_password = true;
        return result;
    }
    if (outcome != Outcome::Opened) return result;
    if (std::optional<QString> problem = page_size_problem(document.sizes)) {
        result.size_problem = *problem;
        return result;
    }
    document.repaired = repaired;
    document.bytes = std::move(source);
    document.editable_marks = std::move(taken.records);
    document.pages_with_fixed_marks = taken.pages_with_fixed_marks;
    result.document = std::move(document);
    return result;
}

}  // namespace lumbrel
