// Writing a marked-up copy (Save As…, the Save To buttons) and filing the
// open document into another folder (Move…). A failed write never destroys
// a good file: every write goes through a file beside the target that
// replaces it in one step.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>

#include "app/constants.h"
#include "app/file_writing.h"
#include "app/settings.h"
#include "engine/engine_document.h"
#include "output/composer.h"
#include "output/document_output.h"

#include <future>

#include <QElapsedTimer>

#include <QCoreApplication>
#include "output/unique_path.h"
#include "printing/printing.h"
#include "session/document_session.h"
#include "session/file_stamp.h"
#include "view/open_rules.h"

namespace lumbrel {

namespace {

bool has_marks(const std::vector<MarkupRecord>& annotations) {
    return std::any_of(annotations.begin(), annotations.end(), counts_as_mark);
}

// Two folders are the same when they resolve to the same place, letter
// case ignored where the file system ignores it, or when they are one
// folder reached by two paths (a bind mount, a mapped drive and its share).
bool same_folder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (ca.isEmpty() || cb.isEmpty()) return false;
#ifdef _WIN32
    if (ca.compare(cb, Qt::CaseInsensitive) == 0) return true;
#else
    if (ca == cb) return true;
#endif
    return same_file(ca, cb);
}

// The name under which the file at `path` already stands in `folder` (a
// hard link, or the folder reached by another path), if it does.
std::optional<QString> same_file_in(const QString& folder, const QString& path) {
    const QFileInfo file(path);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.size() == file.size() && same_file(entry.absoluteFilePath(), path))
            return entry.fileName();
    }
    return std::nullopt;
}

// Whether the document's old file is another file than the one just
// written at `target`, so that removing it loses nothing. Where the system
// cannot tell, the old file is another one as long as it does not hold what
// was just written.
bool old_file_is_elsewhere(const QString& old_file, const QString& target,
                           const QByteArray& written) {
    if (const std::optional<bool> differ = different_files(old_file, target)) return *differ;
    QFile file(old_file);
    return file.open(QIODevice::ReadOnly) && file.readAll() != written;
}

// Whether another program has written over the document's file since it
// was read (or last written here): such a file is never replaced or
// removed unasked.
bool changed_by_another_program(const DocumentSession& session) {
    return !session.file_stamp().empty() &&
           compare_with_disk(session.path(), session.file_stamp()) == DiskState::Changed;
}

QString changed_file_text(const DocumentSession& session) {
    return QStringLiteral("%1 was changed by another program since it was opened.")
        .arg(session.file_name());
}

}  // namespace

DocumentOutput::DocumentOutput(QWidget* window, const ViewerServices& services,
                               SettingsStore& settings, QObject* parent)
    : QObject(parent), window_(window), services_(services), settings_(settings) {}

DocumentOutput::~DocumentOutput() = default;

void DocumentOutput::set_session(DocumentSession* session) {
    session_ = session;
}

DocumentSession* DocumentOutput::session() const {
    return session_;
}

std::optional<QByteArray> DocumentOutput::composed_pdf(OutputAction action, QString* failure,
                                                       bool* marks_left_out) {
    if (marks_left_out) *marks_left_out = false;
    // A printout shows what the page view shows: the marks go onto the
    // engine's copy of the document (form fields drawn into the pages),
    // never under the fields. Copies and moves keep the document's own
    // bytes, with its form still fillable.
    if (!session_) return std::nullopt;
    // The values the user gave the form go into its fields. A printout with
    // such values starts from the document's own bytes: the fields are
    // drawn into the pages once they hold the values.
    const std::vector<FieldValue> values = session_->forms().changed_values();
    const bool draw_fields = action == OutputAction::Print && !values.empty();
    const QByteArray& source = action == OutputAction::Print && !draw_fields
                                   ? session_->engine_bytes()
                                   : session_->bytes();
    // The document is parsed and written in an engine process: a file that
    // crashes or floods the engine costs the marks' copy, never the window.
    if (failure) failure->clear();
    // With marks, the copy is read back in the engine process and must hold
    // every page the viewer shows.
    ComposedPdf composed =
        compose_in_background(action, source, session_->password(), values, draw_fields);
    if (composed.cancelled || !session_) return std::nullopt;
    // The pages may open without the password while the whole document
    // needs it: a file whose attachments alone are encrypted takes the
    // marks without it, unless it needs repair. Then ask for it as opening
    // does, and remember it once it works.
    const QString name = session_->file_name();
    for (int attempt = 0; composed.needs_password && attempt < PASSWORD_TRIES; ++attempt) {
        const std::optional<QString> password = services_.dialogs->ask_password(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("Adding your mark-ups to %1 needs its password.\n\nPassword:")
                .arg(name));
        if (!password || password->isEmpty()) break;
        ComposedPdf again = compose_in_background(action, source, *password, values, draw_fields);
        if (again.cancelled || !session_) return std::nullopt;
        if (again.needs_password) continue;
        if (!again.failed()) session_->set_password(*password);
        composed = std::move(again);
    }
    if (composed.failed()) {
        services_.dialogs->warning(window_, QString::fromLatin1(APP_NAME),
                                   compose_warning(action, composed.error));
        if (marks_left_out)
            *marks_left_out = has_marks(session_->markups().records()) || !values.empty();
        return composed.bytes;
    }
    if (!composed.copy_problem.isEmpty()) {
        if (failure) *failure = composed.copy_problem;
        return std::nullopt;
    }
    if (!composed.unmarked_pages.empty()) {
        services_.dialogs->warning(window_, QString::fromLatin1(APP_NAME),
                                   unmarked_pages_warning(action, composed.unmarked_pages));
    }
    return composed.bytes;
}

namespace {

// Past this, a composition says how far it has come, with its Cancel.
constexpr int COMPOSE_QUIET_MS = 500;
// How long the window waits for the composition between its events.
constexpr int COMPOSE_WAIT_STEP_MS = 10;

QString compose_text(OutputAction action, int percent) {
    const char* doing = action == OutputAction::Save   ? "Saving"
                        : action == OutputAction::Move ? "Filing"
                                                       : "Preparing the printout";
    return QStringLiteral("%1\u2026 %2 %").arg(QLatin1String(doing)).arg(percent);
}

}  // namespace

ComposedPdf DocumentOutput::compose_in_background(OutputAction action, const QByteArray& source,
                                                  const QString& password,
                                                  const std::vector<FieldValue>& values,
                                                  bool draw_fields) {
    auto progress = std::make_shared<ComposeProgress>();
    compose_progress_ = progress;
    // The thread has its own copies of everything it reads.
    const std::vector<MarkupRecord>& records = session_->markups().records();
    const std::size_t shown_pages = has_marks(records) ? session_->page_sizes().size() : 0;
    std::future<ComposedPdf> composed = std::async(
        std::launch::async, [engine = services_.engine, source, password, records,
                             fonts = *services_.fonts, values, draw_fields, progress, shown_pages] {
            return EngineDocument::compose(engine, source, password, records, fonts, values,
                                           draw_fields, progress.get(), shown_pages);
        });
    emit compose_started();
    QElapsedTimer waited;
    waited.start();
    int shown = -1;
    while (composed.wait_for(std::chrono::milliseconds(COMPOSE_WAIT_STEP_MS)) !=
           std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, COMPOSE_WAIT_STEP_MS);
        if (waited.elapsed() >= COMPOSE_QUIET_MS && !progress->cancelled() &&
            progress->percent() != shown) {
            shown = progress->percent();
            emit compose_progress(compose_text(action, shown));
        }
    }
    compose_progress_.reset();
    emit compose_ended();
    ComposedPdf result = composed.get();
    if (result.cancelled) emit status(QStringLiteral("Cancelled: nothing was written"));
    return result;
}

void DocumentOutput::cancel_compose() {
    if (compose_progress_) compose_progress_->cancel();
}

bool DocumentOutput::write_copy(const QString& target) {
    QString error;
    bool marks_left_out = false;
    // Writing over the document's own file: what another program wrote
    // there since is never overwritten.
    const bool over_own_file = session_ && same_file(target, session_->path());
    if (over_own_file && changed_by_another_program(*session_)) {
        services_.dialogs->error(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("Could not save.\n\n%1 It was not replaced: save your copy under "
                           "another name.")
                .arg(changed_file_text(*session_)));
        return false;
    }
    const std::optional<QByteArray> bytes =
        composed_pdf(OutputAction::Save, &error, &marks_left_out);
    if (!bytes && error.isEmpty()) return false;  // stopped by the user
    if (!bytes || !write_file_atomically(target, *bytes, &error)) {
        services_.dialogs->error(window_, QString::fromLatin1(APP_NAME),
                                 QStringLiteral("Could not save.\n\n%1").arg(error));
        return false;
    }
    settings_.record()["last_save_dir"] =
        QDir::toNativeSeparators(QFileInfo(target).absolutePath()).toStdString();
    settings_.save();
    if (over_own_file) session_->set_file_stamp(stamp_of(session_->path(), *bytes));
    // A copy written without the marks (after the warning) saved nothing
    // of them: closing must still ask.
    if (!marks_left_out) session_->mark_saved();
    return true;
}

bool DocumentOutput::save_as() {
    if (!session_) return false;
    emit about_to_use_marks();
    const QString name = session_->file_name();
    QString start = setting_text(settings_.record(), "last_save_dir");
    if (start.isEmpty()) start = session_->folder();
    const std::optional<QString> target = services_.dialogs->save_file(
        window_, QStringLiteral("Save a copy as\u2026"), start, name, QStringLiteral("pdf"),
        {QStringLiteral("PDF files (*.pdf)")}, session_->path());
    if (!target) return false;
    if (same_file(*target, session_->path()) &&
        !services_.dialogs->ask_ok_cancel(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("Replace %1? The marks will be saved into it; you can still change "
                           "them later in Corvantle Lumbrel.")
                .arg(name)))
        return false;
    if (!write_copy(*target)) return false;
    emit status(QStringLiteral("Saved to %1")
                    .arg(QDir::toNativeSeparators(QFileInfo(*target).absolutePath())));
    return true;
}

bool DocumentOutput::ready_to_file() {
    if (!session_) return false;
    if (!QFileInfo::exists(session_->path())) {
        services_.dialogs->warning(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("This file is no longer at:\n%1\n\nUse Save As\u2026 instead.")
                .arg(QDir::toNativeSeparators(session_->path())));
        return false;
    }
    return true;
}

void DocumentOutput::file_it() {
    if (!ready_to_file()) return;
    emit about_to_use_marks();
    QString start = setting_text(settings_.record(), "last_file_dir");
    if (start.isEmpty()) start = session_->folder();
    const std::optional<QString> folder = services_.dialogs->choose_folder(
        window_, QStringLiteral("File this PDF into\u2026"), start);
    if (folder && file_into(*folder)) emit status(QStringLiteral("Filed to %1").arg(*folder));
}

bool DocumentOutput::file_into(const QString& dest_dir) {
    if (!ready_to_file()) return false;
    const QString path = session_->path();
    const QString name = session_->file_name();
    QString target = QDir(dest_dir).filePath(name);
    // The same folder, or the same file, reached by another path: moving
    // would copy the file onto itself and then remove it.
    if (same_folder(dest_dir, session_->folder())) {
        emit status(QStringLiteral("Already in that folder"));
        return false;
    }
    // The same file under another name (or this one) stands there already:
    // say what the user will find in that folder.
    if (const std::optional<QString> there = same_file_in(dest_dir, path)) {
        emit status(QStringLiteral("That folder already holds this file, as %1").arg(*there));
        return false;
    }
    if (QFileInfo::exists(target)) {
        const Dialogs::Answer answer = services_.dialogs->ask_yes_no_cancel(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral(
                "%1 already exists in that folder.\n\n"
                "Yes  \u2014  replace it\nNo   \u2014  keep both (save as a numbered copy)")
                .arg(name));
        if (answer == Dialogs::Answer::Cancel) return false;
        if (answer == Dialogs::Answer::No) target = unique_path(target);
    }
    // The target is replaced only once the new content is complete there,
    // and the old file goes only after that: a failure leaves the old file
    // or the new one, never neither.
    QString error;
    bool moved = false;
    bool marks_left_out = false;
    if (changed_by_another_program(*session_)) return file_copy_into(target, dest_dir);
    QByteArray written_bytes;
    // Marks taken back from the file are no longer in the bytes the window
    // keeps: the file is written anew even when the user deleted them all.
    const bool write_anew = has_marks(session_->markups().records()) ||
                            session_->took_back_marks() ||
                            !session_->forms().changed_values().empty();
    if (write_anew) {
        const std::optional<QByteArray> bytes =
            composed_pdf(OutputAction::Move, &error, &marks_left_out);
        if (!bytes && error.isEmpty()) return false;  // stopped by the user
        if (bytes) written_bytes = *bytes;
        // The moved file is the user's file: it keeps its permissions.
        moved = bytes &&
                write_file_atomically(target, *bytes, &error, ReplaceOptions{to_fs_path(path), {}});
        // Should the write have gone onto the old file after all (a path
        // the checks above could not see through), that file is the moved
        // one and stays.
        std::string why;
        if (moved && old_file_is_elsewhere(path, target, *bytes) &&
            !remove_file(to_fs_path(path), &why)) {
            error = QStringLiteral(
                        "The marked-up PDF was written to its new place, "
                        "but the old file could not be removed.\n\n%1")
                        .arg(QString::fromUtf8(why));
            moved = false;
        }
    } else {
        switch (move_file(path, target, &error)) {
            case MoveResult::Moved:
                moved = true;
                break;
            case MoveResult::SameFile:
                emit status(QStringLiteral("Already in that folder"));
                return false;
            case MoveResult::Failed:
                break;
        }
    }
    if (!moved) {
        services_.dialogs->error(window_, QString::fromLatin1(APP_NAME),
                                 QStringLiteral("Could not file the PDF.\n\n%1").arg(error));
        return false;
    }
    std::optional<FileStamp> written;
    if (write_anew) written = stamp_of(target, written_bytes);
    finish_filing(target, dest_dir, written, marks_left_out);
    return true;
}

// The document's file was changed by another program: the copy the user
// sees (marks burned in) is filed, and the file itself stays where it is.
bool DocumentOutput::file_copy_into(const QString& target, const QString& dest_dir) {
    QString error;
    bool marks_left_out = false;
    std::optional<QByteArray> bytes = session_->bytes();
    if (has_marks(session_->markups().records()) || !session_->forms().changed_values().empty())
        bytes = composed_pdf(OutputAction::Move, &error, &marks_left_out);
    if (!bytes || !write_file_atomically(target, *bytes, &error,
                                         ReplaceOptions{to_fs_path(session_->path()), {}})) {
        services_.dialogs->error(window_, QString::fromLatin1(APP_NAME),
                                 QStringLiteral("Could not file the PDF.\n\n%1").arg(error));
        return false;
    }
    const QString old_place = QDir::toNativeSeparators(session_->folder());
    services_.dialogs->warning(
        window_, QString::fromLatin1(APP_NAME),
        QStringLiteral("%1 It stays in %2, and your copy was filed to %3.")
            .arg(changed_file_text(*session_), old_place,
                 QDir::toNativeSeparators(QFileInfo(target).absolutePath())));
    finish_filing(target, dest_dir, stamp_of(target, *bytes), marks_left_out);
    return true;
}

void DocumentOutput::finish_filing(const QString& target, const QString& dest_dir,
                                   const std::optional<FileStamp>& written, bool marks_left_out) {
    session_->moved_to(target);
    if (written) session_->set_file_stamp(*written);
    settings_.record()["last_file_dir"] = QDir::toNativeSeparators(dest_dir).toStdString();
    settings_.save();
    if (!marks_left_out) session_->mark_saved();  // the marks went with the file
    emit file_moved();
}

QString DocumentOutput::start_dir() const {
    return session_ ? session_->folder() : services_.home;
}

void DocumentOutput::print_it() {
    if (!session_ || printing_ || !services_.printing) return;
    Printing& printing = *services_.printing;
    try {
        printing.setup();
    } catch (const PrintError& e) {
        services_.dialogs->error(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("Printing is unavailable.\n\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    emit about_to_use_marks();
    std::optional<PrintJob> job;
    try {
        job = printing.choose_printer(window_, static_cast<int>(session_->page_sizes().size()));
    } catch (const PrintError& e) {
        // The dialog itself failed: no job starts and Print stays usable.
        services_.dialogs->error(
            window_, QString::fromLatin1(APP_NAME),
            QStringLiteral("Could not print.\n\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (!job) return;
    QString failure;
    std::optional<QByteArray> payload = composed_pdf(OutputAction::Print, &failure);
    if (!payload && failure.isEmpty()) return;  // stopped by the user
    if (!payload) {
        // Nothing is sent; dropping the job record releases the printer.
        services_.dialogs->error(window_, QString::fromLatin1(APP_NAME),
                                 QStringLiteral("Could not print.\n\n%1").arg(failure));
        return;
    }
    // The job gets the password too: the payload, marked or not, is
    // encrypted as the document is, and must open on the print thread.
    PrintRequest request;
    request.payload = std::move(*payload);
    request.password = session_->password();
    request.job_name = session_->file_name();
    // Progress and the outcome come back through the application's event
    // queue (the outcome then through the window's timer queue); checked on
    // the window's thread each time, so that nothing reaches this object
    // once it has gone, and nothing of a job cancelled or over counts.
    std::weak_ptr<int> alive = alive_;
    const quint64 job_number = ++print_job_;
    print_progress_ =
        std::make_shared<PrintProgress>([this, alive, job_number](int page, int total) {
            QMetaObject::invokeMethod(
                qApp,
                [this, alive, job_number, page, total] {
                    if (alive.expired() || job_number != print_job_ || !printing_) return;
                    emit print_progress(
                        QStringLiteral("Printing page %1 of %2\u2026").arg(page).arg(total));
                },
                Qt::QueuedConnection);
        });
    request.progress = print_progress_;
    set_printing(true);
    emit print_progress(QStringLiteral("Printing\u2026"));
    start_print_job(printing, std::move(request), std::move(*job),
                    [this, alive, job_number](PrintOutcome outcome) {
                        QMetaObject::invokeMethod(
                            qApp,
                            [this, alive, job_number, outcome] {
                                if (alive.expired()) return;
                                services_.timers->schedule(0, [this, alive, job_number, outcome] {
                                    if (!alive.expired()) print_done(job_number, outcome);
                                });
                            },
                            Qt::QueuedConnection);
                    });
}

void DocumentOutput::cancel_print() {
    if (!printing_ || !print_progress_) return;
    // The print thread stops before its next page; a file it was writing
    // keeps what it held. The window is free at once.
    print_progress_->cancel();
    print_progress_.reset();
    ++print_job_;
    set_printing(false);
    emit status(QStringLiteral("Printing cancelled"));
}

void DocumentOutput::set_printing(bool printing) {
    printing_ = printing;
    emit printing_changed(printing);
}

void DocumentOutput::print_done(quint64 job, const std::optional<QString>& failure) {
    if (job != print_job_) return;  // cancelled: said so then
    print_progress_.reset();
    set_printing(false);
    if (failure) {
        emit status(QString());
        services_.dialogs->error(window_, QString::fromLatin1(APP_NAME),
                                 QStringLiteral("Could not print.\n\n%1").arg(*failure));
        return;
    }
    emit status(QStringLiteral("Sent to printer"));
}

}  // namespace lumbrel
