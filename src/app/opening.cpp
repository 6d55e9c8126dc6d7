// Turning a path into the document on show: the open dialog, reading the
// file, the password prompt, and the empty state. A bad file never touches
// the document already on show.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "app/status_strip.h"
#include "forms/form_layer.h"
#include "markup/markup_editor.h"
#include "notices/notice_bars.h"
#include "notices/recovery_bars.h"
#include "output/document_output.h"
#include "session/document_session.h"
#include "session/document_watch.h"
#include "session/journal_keeper.h"
#include "session/reading_history.h"
#include "view/document_area.h"
#include "view/open_rules.h"
#include "view/page_canvas.h"
#include "view/page_info.h"
#include "view/page_view.h"

namespace lumbrel {

namespace {

constexpr int FAILURE_BOX_DELAY_MS = 150;  // the empty state shows before the box
constexpr int MAX_OFFERED_JOURNALS = 5;    // documents offered at a start without a file
constexpr int SETTLE_RETRY_MS = 100;       // while a copy is being composed
// How long the window's first paint waits for page 1.
constexpr std::chrono::milliseconds FIRST_PAGE_WAIT(50);

}  // namespace

void PdfViewer::prompt_open() {
    QString start = setting_text(settings_.record(), "last_open_dir");
    if (start.isEmpty()) start = QDir(services_.home).filePath(QStringLiteral("Desktop"));
    const std::optional<QString> chosen = services_.dialogs->open_file(
        window_, QStringLiteral("Open PDF"), start,
        {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")});
    if (chosen) {
        open_file(*chosen);
    } else if (!session_) {
        show_empty_state(QString::fromLatin1(EMPTY_HEADLINE), QString::fromLatin1(EMPTY_DETAIL));
    }
}

void PdfViewer::open_file(const QString& given_path) {
    if (!may_discard_changes(QStringLiteral("opening another file"))) return;
    carried_marks_.reset();
    start_opening(
        DocumentOpening::start(expand_tilde(given_path, services_.home), services_.engine), 0);
}

// The window keeps answering while the file is read and checked, and the
// document on show stays, marks and all, until the new one is ready. A
// later opening replaces an earlier one still under way. Nothing waits for
// the document on show: each has its own engine process.
void PdfViewer::start_opening(std::shared_ptr<DocumentOpening> opening, int passwords_tried) {
    opening_ = std::move(opening);
    changed_while_opening_ = false;
    const std::weak_ptr<DocumentOpening> current = opening_;
    opening_->when_done(
        this,  // nothing arrives once `opening_` is let go, as the viewer's end does
        [this, current, passwords_tried](OpeningResult result) {
            if (current.lock() != opening_) return;
            std::shared_ptr<DocumentOpening> finished = std::move(opening_);
            const bool first_look = result.opened.document && !result.opened.document->settled;
            const std::shared_ptr<EngineDocument> engine =
                first_look ? result.opened.document->engine : nullptr;
            opened(std::move(result), passwords_tried);
            if (first_look && session_ && session_->engine() == engine)
                settle_later(std::move(finished));
        });
    set_status(QStringLiteral("Opening %1\u2026").arg(file_name_of(opening_->path())), 0);
    // At start-up the window shows a blank view until the pages come, not
    // the empty state's invitation to open a file.
    if (!session_ && !window_->isVisible()) view_->show_message(QString(), QString());
}

void PdfViewer::take_finished_opening() {
    // The opening's result comes as a call queued to this object: run
    // what is queued to it now.
    if (!opening_) return;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The window has not drawn itself yet: rather than draw once without
    // page 1 and again with it, its first paint waits a moment for the
    // page, which the engine drew early while the window was being built.
    if (!opening_ && session_ && view_->has_pages()) view_->take_drawing_within(FIRST_PAGE_WAIT);
}

// The engine process checked the bytes with QPDF and answered for a
// password first. A password is asked for here, on the window's thread,
// and the file opened again with it in the background.
void PdfViewer::opened(OpeningResult result, int passwords_tried) {
    const QString& p = result.path;
    if (!result.read_error.isEmpty()) {
        failed_to_open(p, result.read_error);
        return;
    }
    EngineOpening& opened = result.opened;
    if (opened.document) {
        show_document(p, std::move(*opened.document), result.password, result.stamp);
        return;
    }
    if (opened.unsupported_protection) {
        failed_to_open(p, QString::fromLatin1(REASON_UNSUPPORTED_PROTECTION));
        return;
    }
    if (opened.engine_failed) {
        failed_to_open(p, QString::fromLatin1(REASON_ENGINE_FAILED));
        return;
    }
    if (!opened.needs_password) {
        // After a password was taken the document is damaged: asking again
        // would only blame the password.
        QString reason = opened.size_problem;
        if (reason.isEmpty())
            reason = passwords_tried == 0 ? refused_reason(result.bytes)
                                          : QString::fromLatin1(REASON_DAMAGED);
        failed_to_open(p, reason);
        return;
    }
    if (passwords_tried >= PASSWORD_TRIES) {
        failed_to_open(p, QString::fromLatin1(REASON_PASSWORD_REFUSED));
        return;
    }
    // The prompt opens over the main window, never alone.
    show_window_for_prompt();
    const std::optional<QString> password = services_.dialogs->ask_password(
        window_, QString::fromLatin1(APP_NAME), password_prompt_text(p, passwords_tried > 0));
    if (!password || password->isEmpty()) {
        failed_to_open(p, QString::fromLatin1(REASON_PASSWORD_NEEDED));
        return;
    }
    start_opening(DocumentOpening::start(p, result.bytes, *password, services_.engine),
                  passwords_tried + 1);
}

// A long document shows its first page at a first look, every page taken
// to be the first page's size, while the engine process checks and opens
// the whole document.
void PdfViewer::settle_later(std::shared_ptr<DocumentOpening> opening) {
    settling_ = std::move(opening);
    const std::weak_ptr<DocumentOpening> current = settling_;
    settling_->when_settled(this, [this, current](EngineOpening whole) {
        if (current.lock() != settling_) return;
        settling_.reset();
        settled(std::move(whole));
    });
}

// Where the whole document is what the first look showed, nothing changes.
// Otherwise (pages of other sizes, a count the tree misstated, a repair,
// marks to take back) it takes the first look's place as a reload does:
// the user's marks and form values carried over, the view where it was.
void PdfViewer::settled(EngineOpening whole) {
    if (!session_) return;
    if (whole.document && whole.document->engine != session_->engine()) return;  // let go since
    if (output_->composing()) {
        // A copy being composed reads this session: the whole document
        // takes its place once the copy is done.
        QTimer::singleShot(SETTLE_RETRY_MS, this, [this, whole = std::move(whole)]() mutable {
            settled(std::move(whole));
        });
        return;
    }
    if (!whole.document) {
        QString reason = whole.size_problem;
        if (reason.isEmpty())
            reason =
                QString::fromLatin1(whole.engine_failed ? REASON_ENGINE_FAILED : REASON_DAMAGED);
        failed_to_open(session_->path(), reason);  // the pages and marks on show stay
        return;
    }
    OpenedDocument& document = *whole.document;
    const bool as_shown = document.sizes == session_->page_sizes() && !document.repaired &&
                          !document.damaged && !document.has_form_fields &&
                          document.editable_marks.empty() && document.pages_with_fixed_marks == 0 &&
                          document.bytes == session_->bytes() &&
                          document.shown_bytes == document.bytes;
    if (as_shown) return;
    editor_->commit_note();
    forms_->leave();
    if (!session_->markups().records().empty() || session_->forms().has_unsaved_values()) {
        std::vector<MarkupRecord> marks = document.editable_marks;
        for (const MarkupRecord& record : session_->markups().records()) marks.push_back(record);
        carried_marks_ = std::move(marks);
        carried_values_ = session_->forms().changed_values();
        reloading_ = session_->path();
    }
    session_->hand_over_engine();
    show_document(session_->path(), std::move(document), session_->password(),
                  session_->file_stamp());
}

// The engine shows its own copy of the document, with the form fields drawn
// into the pages (they would stay blank otherwise), while `data` keeps the
// document's own bytes. A damaged file is shown, composed, saved and
// printed from QPDF's repaired rewrite, so that nothing downstream meets
// the damage; the file itself stays as it is.
void PdfViewer::show_document(const QString& p, OpenedDocument document, const QString& password,
                              const FileStamp& stamp) {
    // Marks made on the old document while this one was opening are asked
    // about as well.
    if (changed_while_opening_ && !may_discard_changes(QStringLiteral("opening another file"))) {
        set_status(QString());
        return;
    }
    // The new session replaces the old one whole: the parts let go of the
    // old document first, then it goes with everything it held.
    auto session = std::make_unique<DocumentSession>(p, std::move(document), password, stamp);
    DocumentSession* shown = session.get();
    // A reload keeps the marks the user chose to keep: they move from the
    // old document's journal to the new one's.
    std::optional<std::vector<MarkupRecord>> carried = std::move(carried_marks_);
    carried_marks_.reset();
    const std::vector<FieldValue> carried_values = std::exchange(carried_values_, {});
    if (carried && session_ && session_->journal() && shown->path() == reloading_)
        session_->journal()->discard();
    else
        carried.reset();
    keep_reading_place();  // of the document this one replaces
    if (shown->engine() != (session_ ? session_->engine() : nullptr)) settling_.reset();
    editor_->attach(&shown->markups());
    show_form(shown);
    output_->set_session(shown);
    area_->set_session(nullptr);
    pan_.reset();
    session_ = std::move(session);
    connect(&shown->markups(), &MarkupModel::history_changed, this, [this] {
        update_title();
        if (opening_) changed_while_opening_ = true;
    });
    connect(&shown->forms(), &FormModel::value_changed, this, [this] { update_title(); });
    settings_.record()["last_open_dir"] = QDir::toNativeSeparators(shown->folder()).toStdString();
    ReadingHistory(settings_.record()).note_opened(shown->path());
    update_title();
    if (shown->repaired())
        set_status(QString::fromLatin1(REPAIRED_NOTICE));
    else if (shown->damaged())
        set_status(QString::fromLatin1(DAMAGED_NOTICE));
    else
        set_status(QString());
    show_fixed_marks_notice(*shown);
    view_->canvas()->viewport()->setCursor(Qt::ArrowCursor);
    if (shown->page_count() == 0) {
        // The document is open (its title, saving and moving stay
        // available), but there is no page to lay out.
        view_->show_message(QStringLiteral("This PDF has no pages"),
                            QStringLiteral("Open another with Ctrl+O"));
    } else {
        view_->set_document(shown->engine(), shown->shared_page_sizes());
    }
    area_->set_session(shown);
    return_to_reading_place();
    settings_.save();
    sync_buttons();
    if (carried) {
        shown->markups().restore(*carried);
        shown->forms().restore(carried_values);
        editor_->redraw();
    }
    shown->keep_journal(recovery_, *services_.timers, *services_.clock);
    recovery_bars_->close_reload_offer();
    shown->watch_file(*services_.timers);
    connect(shown->watch(), &DocumentWatch::changed_on_disk, this, &PdfViewer::offer_reload);
    offer_kept_marks();
}

void PdfViewer::offer_reload() {
    if (!session_) return;
    recovery_bars_->offer_reload(
        session_->file_name(), [this] { reload_changed_file(); }, [] {});
}

void PdfViewer::reload_changed_file() {
    if (!session_ || opening_) return;
    editor_->commit_note();
    forms_->leave();
    carried_marks_.reset();
    carried_values_.clear();
    if (session_->has_unsaved_changes()) {
        if (session_->journal()) session_->journal()->flush();
        const Dialogs::Answer answer = services_.dialogs->ask_yes_no_cancel(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("Reload %1 as the other program saved it?\n\n"
                           "Yes  \u2014  reload it and keep your marks on it\n"
                           "No   \u2014  reload it without your marks")
                .arg(session_->file_name()));
        if (answer == Dialogs::Answer::Cancel) return;
        if (answer == Dialogs::Answer::Yes) {
            carried_marks_ = session_->markups().records();
            carried_values_ = session_->forms().changed_values();
        } else if (session_->journal())
            session_->journal()->discard();
    }
    reloading_ = session_->path();
    start_opening(DocumentOpening::start(reloading_, services_.engine), 0);
}

void PdfViewer::offer_kept_marks() {
    recovery_bars_->close_restore_offer();
    recovery_bars_->close_documents_offer();
    const std::optional<JournalEntry> kept =
        recovery_.newest_for(session_->path(), session_->journal()->file());
    if (!kept) return;
    const bool changed = kept->stamp.sha256 != session_->file_stamp().sha256;
    QPointer<DocumentSession> session(session_.get());
    const QString file = kept->file;
    recovery_bars_->offer_restore(
        *kept, changed,
        [this, session, file, records = kept->records, values = kept->form_values] {
            if (!session) return;
            editor_->commit_note();
            session->markups().restore(records);
            session->forms().restore(values);
            editor_->redraw();
            // The marks now live in this document's own journal.
            session->journal()->flush();
            recovery_.remove(file);
            // Another journal of the same document is offered next.
            offer_kept_marks();
        },
        [this, file] {
            recovery_.remove(file);
            if (session_) offer_kept_marks();
        });
}

void PdfViewer::offer_kept_documents() {
    recovery_bars_->offer_documents(recovery_.offered(MAX_OFFERED_JOURNALS),
                                    [this](const QString& path) { open_file(path); });
}

// The form is filled in on the page once the engine has read it; a form
// with scripts says once that they are not run.
void PdfViewer::show_form(DocumentSession* shown) {
    notices_->close_form_scripts_notice();
    forms_->attach(&shown->forms());
    connect(&shown->forms(), &FormModel::form_read, this, [this, shown] {
        if (session_.get() == shown && shown->forms().form().has_scripts)
            notices_->show_form_scripts_notice();
    });
}

// Marks this program burned into a copy come back to edit, unless another
// program changed their page since: those stay burned in, and the user is
// told why they cannot be picked up.
void PdfViewer::show_fixed_marks_notice(const DocumentSession& shown) {
    const int pages = shown.pages_with_fixed_marks();
    if (pages > 0) set_status(fixed_marks_notice(pages), 0);
}

void PdfViewer::failed_to_open(const QString& p, const QString& reason) {
    set_status(QString());  // the opening under way is over
    if (!session_)
        show_empty_state(QStringLiteral("Could not open %1").arg(file_name_of(p)), reason);
    // The box waits a moment so the window can show the empty state first.
    const QString message = open_failure_message(p, reason);
    services_.timers->schedule(FAILURE_BOX_DELAY_MS, [this, message] {
        services_.dialogs->warning(window_, QString::fromLatin1(APP_NAME), message);
    });
}

void PdfViewer::show_empty_state(const QString& headline, const QString& detail) {
    editor_->clear_marks();
    show_empty_message(headline, detail);
    empty_headline_ = headline;
    empty_detail_ = detail;
    view_->canvas()->viewport()->setCursor(Qt::PointingHandCursor);
    window_->setWindowTitle(QString::fromLatin1(APP_NAME));
    status_strip_->page_label()->clear();
    sync_buttons();
}

void PdfViewer::show_window_for_prompt() {
    if (window_->isVisible()) return;
    if (!session_) show_empty_state(empty_headline_, empty_detail_);
    window_->show();
}

}  // namespace lumbrel
