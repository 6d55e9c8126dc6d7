/*
 * Builds a session by moving an opened document's bytes, engine and page sizes into it, and ends
 * the engine's process with the session unless the engine was handed over. The path is kept
 * resolved, and moved_to replaces it and emits file_moved, which the watch and the journal follow.
 * The watch and the journal are created on request and destroyed first. Links, and the form for
 * documents with form fields, are read through lambdas that hold their own share of the engine.
 */
#include "session/document_session.h"

#include <QFileInfo>
#include <algorithm>

#include "engine/engine_document.h"
#include "session/document_watch.h"
#include "session/journal_keeper.h"
#include "view/document_links.h"
#include "view/open_rules.h"

namespace lumbrel {

namespace {

// canonicalFilePath resolves links and dot segments but is empty for a file that does not exist;
// the absolute path is used in that case.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

DocumentSession::DocumentSession(const QString& path, OpenedDocument document,
                                 const QString& password, const FileStamp& stamp, QObject* parent)
    : QObject(parent),
      path_(resolved(path)),
      bytes_(std::move(document.bytes)),
      shown_bytes_(std::move(document.shown_bytes)),
      password_(password),
      repaired_(document.repaired),
      damaged_(document.damaged),
      engine_(std::move(document.engine)),
      sizes_(std::make_shared<std::vector<QSizeF>>(std::move(document.sizes))),
      took_back_marks_(!document.editable_marks.empty()),
      pages_with_fixed_marks_(document.pages_with_fixed_marks),
      forms_(&markups_),
      has_form_fields_(document.has_form_fields),
      links_(new DocumentLinks(this)),
      stamp_(stamp) {
    // Taken-back marks become the model's starting state; otherwise markups_ keeps its default
    // content.
    if (took_back_marks_) markups_.reset(std::move(document.editable_marks));
}

// The engine process ends with the session, even while the render worker or
// a search still holds the document for a moment.
DocumentSession::~DocumentSession() {
    // The journal goes first, while the marks and the path are still whole, because its destructor
    // flushes a pending write from them; the watch goes next and cancels its timer.
    journal_.reset();
    watch_.reset();
    // A handed-over engine, or a null one, is left open here.
    if (engine_ && !engine_handed_over_) engine_->close();
}

QString DocumentSession::file_name() const {
    return file_name_of(path_);
}

QString DocumentSession::folder() const {
    return QFileInfo(path_).absolutePath();
}

void DocumentSession::moved_to(const QString& path) {
    path_ = resolved(path);
    emit file_moved();
}

void DocumentSession::watch_file(TimerQueue& timers) {
    watch_ = std::make_unique<DocumentWatch>(*this, timers);
}

void DocumentSession::keep_journal(const RecoveryStore& store, TimerQueue& timers,
                                   const Clock& clock) {
    journal_ = std::make_unique<JournalKeeper>(*this, store, timers, clock);
}

bool DocumentSession::has_unsaved_marks() const {
    // An unmodified model loses nothing. With taken-back marks, any modification counts, even when
    // no record is left; otherwise the model counts only if some record passes counts_as_mark.
    if (!markups_.is_modified()) return false;
    if (took_back_marks_) return true;
    const std::vector<MarkupRecord>& records = markups_.records();
    return std::any_of(records.begin(), records.end(), counts_as_mark);
}

void DocumentSession::mark_saved() {
    markups_.mark_saved();
    forms_.mark_saved();
}

void DocumentSession::read_links_once_drawn(const PageView* view) {
    // Each lambda holds its own copy of the shared pointer, so reading links or the form never
    // goes through `this`; with a null engine, both readers give nullopt.
    std::shared_ptr<const EngineDocument> engine = engine_;
    // The form is read once the links are: the first pages draw first.
    if (has_form_fields_) {
        // Single-shot, so the form is loaded on the first arrival of the links only, and not at
        // all if the form model already holds something.
        connect(
            links_, &DocumentLinks::arrived, this,
            [this, engine] {
                if (!forms_.empty()) return;
                forms_.load([engine]() -> std::optional<FormInfo> {
                    if (!engine) return std::nullopt;
                    return engine->form();
                });
            },
            Qt::SingleShotConnection);
    }
    links_->load_once_drawn(view, [engine]() -> std::optional<Navigation> {
        if (!engine) return std::nullopt;
        return engine->navigation();
    });
}

}  // namespace lumbrel
