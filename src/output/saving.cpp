// Writing a marked-up copy (Save As…, the Save To buttons) and filing the
// open document into another folder (Move…). A failed write never destroys
// a good file: every write goes through a file beside the target that
// replaces it in one step.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>

#include "app/constants.h"
#include "app/file_writing.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "markup/markup_editor.h"
#include "output/composer.h"
#include "output/page_count_check.h"
#include "output/unique_path.h"
#include "view/open_rules.h"
#include "view/pdf_engine.h"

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

}  // namespace

std::optional<QByteArray> PdfViewer::composed_pdf(OutputAction action, QString* failure) {
    // A printout shows what the page view shows: the marks go onto the
    // engine's copy of the document (form fields drawn into the pages),
    // never under the fields. Copies and moves keep the document's own
    // bytes, with its form still fillable.
    const QByteArray source = action == OutputAction::Print && doc ? doc->bytes() : data;
    ComposedPdf composed =
        lumbrel::composed_pdf(source, _password, markups.records(), *services.fonts);
    // The pages may open without the password while the whole document
    // needs it (a file whose attachments alone are encrypted): ask for it
    // as opening does, and remember it once it works.
    const QString name = path ? file_name_of(*path) : QStringLiteral("This PDF");
    for (int attempt = 0; composed.needs_password && attempt < PASSWORD_TRIES; ++attempt) {
        const std::optional<QString> password = services.dialogs->ask_password(
            root, QString::fromLatin1(APP_NAME),
            QStringLiteral("Adding your mark-ups to %1 needs its password.\n\nPassword:").arg(name));
        if (!password || password->isEmpty()) break;
        ComposedPdf again =
            lumbrel::composed_pdf(source, *password, markups.records(), *services.fonts);
        if (again.needs_password) continue;
        if (!again.failed()) _password = *password;
        composed = std::move(again);
    }
    if (composed.failed()) {
        services.dialogs->warning(root, QString::fromLatin1(APP_NAME),
                                  compose_warning(action, composed.error));
        return composed.bytes;
    }
    if (has_marks(markups.records())) {
        // The copy keeps the document's encryption: it is read back with the
        // same password.
        if (std::optional<QString> problem =
                page_count_problem(composed.bytes, page_sizes.size(), _password)) {
            if (failure) *failure = *problem;
            return std::nullopt;
        }
    }
    if (!composed.unmarked_pages.empty()) {
        services.dialogs->warning(root, QString::fromLatin1(APP_NAME),
                                  unmarked_pages_warning(action, composed.unmarked_pages));
    }
    return composed.bytes;
}

bool PdfViewer::_write_copy(const QString& target) {
    QString error;
    const std::optional<QByteArray> bytes = composed_pdf(OutputAction::Save, &error);
    if (!bytes || !write_file_atomically(target, *bytes, &error)) {
        services.dialogs->error(root, QString::fromLatin1(APP_NAME),
                                QStringLiteral("Could not save.\n\n%1").arg(error));
        return false;
    }
    settings["last_save_dir"] =
        QDir::toNativeSeparators(QFileInfo(target).absolutePath()).toStdString();
    save_settings_now();
    markups.mark_saved();
    return true;
}

bool PdfViewer::save_as() {
    if (data.isEmpty()) return false;
    _markup_editor->commit_note();
    const QString name = path ? file_name_of(*path) : QStringLiteral("document.pdf");
    QString start = setting_text(settings, "last_save_dir");
    if (start.isEmpty() && path) start = QFileInfo(*path).absolutePath();
    const std::optional<QString> target = services.dialogs->save_file(
        root, QStringLiteral("Save a copy as\u2026"), start, name, QStringLiteral("pdf"),
        {QStringLiteral("PDF files (*.pdf)")});
    if (!target || !_write_copy(*target)) return false;
    set_status(QStringLiteral("Saved to %1")
                   .arg(QDir::toNativeSeparators(QFileInfo(*target).absolutePath())));
    return true;
}

bool PdfViewer::_ready_to_file() {
    if (!path) return false;
    if (!QFileInfo::exists(*path)) {
        services.dialogs->warning(
            root, QString::fromLatin1(APP_NAME),
            QStringLiteral("This file is no longer at:\n%1\n\nUse Save As\u2026 instead.")
                .arg(QDir::toNativeSeparators(*path)));
        return false;
    }
    return true;
}

void PdfViewer::file_it() {
    if (!_ready_to_file()) return;
    _markup_editor->commit_note();
    QString start = setting_text(settings, "last_file_dir");
    if (start.isEmpty()) start = QFileInfo(*path).absolutePath();
    const std::optional<QString> folder =
        services.dialogs->choose_folder(root, QStringLiteral("File this PDF into\u2026"), start);
    if (folder && file_into(*folder)) set_status(QStringLiteral("Filed to %1").arg(*folder));
}

bool PdfViewer::file_into(const QString& dest_dir) {
    if (!_ready_to_file()) return false;
    const QString name = file_name_of(*path);
    QString target = QDir(dest_dir).filePath(name);
    // The same folder, or the same file, reached by another path: moving
    // would copy the file onto itself and then remove it.
    if (same_folder(dest_dir, QFileInfo(*path).absolutePath()) || same_file(target, *path)) {
        set_status(QStringLiteral("Already in that folder"));
        return false;
    }
    if (QFileInfo::exists(target)) {
        const Dialogs::Answer answer = services.dialogs->ask_yes_no_cancel(
            root, QString::fromLatin1(APP_NAME),
            QStringLiteral("%1 already exists in that folder.\n\n"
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
    if (has_marks(markups.records())) {
        const std::optional<QByteArray> bytes = composed_pdf(OutputAction::Move, &error);
        // The moved file is the user's file: it keeps its permissions.
        moved = bytes && write_file_atomically(target, *bytes, &error, ReplaceOptions{to_fs_path(*path), {}});
        // Should the write have gone onto the old file after all (a path
        // the checks above could not see through), that file is the moved
        // one and stays.
        std::string why;
        if (moved && old_file_is_elsewhere(*path, target, *bytes) &&
            !remove_file(to_fs_path(*path), &why)) {
            error = QStringLiteral("The marked-up PDF was written to its new place, "
                                   "but the old file could not be removed.\n\n%1")
                        .arg(QString::fromUtf8(why));
            moved = false;
        }
    } else {
        switch (move_file(*path, target, &error)) {
            case MoveResult::Moved:
                moved = true;
                break;
            case MoveResult::SameFile:
                set_status(QStringLiteral("Already in that folder"));
                return false;
            case MoveResult::Failed:
                break;
        }
    }
    if (!moved) {
        services.dialogs->error(root, QString::fromLatin1(APP_NAME),
                                QStringLiteral("Could not file the PDF.\n\n%1").arg(error));
        return false;
    }
    const QFileInfo placed(target);
    path = placed.canonicalFilePath().isEmpty() ? placed.absoluteFilePath() : placed.canonicalFilePath();
    settings["last_file_dir"] = QDir::toNativeSeparators(dest_dir).toStdString();
    save_settings_now();
    markups.mark_saved();  // the marks went with the file
    _set_title();
    return true;
}

QString PdfViewer::_start_dir() const {
    return path ? QFileInfo(*path).absolutePath() : services.home;
}

}  // namespace lumbrel
