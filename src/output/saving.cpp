// Writing a marked-up copy (Save As…, the Save To buttons) and filing the
// open document into another folder (Move…). A failed write never destroys
// a good file: every write goes through a file beside the target that
// replaces it in one step.
#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "app/constants.h"
#include "app/file_writing.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "output/composer.h"
#include "output/unique_path.h"
#include "view/open_rules.h"

namespace lumbrel {

namespace {

bool has_marks(const std::vector<MarkupRecord>& annotations) {
    return std::any_of(annotations.begin(), annotations.end(), counts_as_mark);
}

// Two folders are the same when they resolve to the same place, letter
// case ignored where the file system ignores it.
bool same_folder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (ca.isEmpty() || cb.isEmpty()) return false;
#ifdef _WIN32
    return ca.compare(cb, Qt::CaseInsensitive) == 0;
#else
    return ca == cb;
#endif
}

// Moves a file, replacing `to` in one step. Across volumes the content is
// first copied in full beside `to`, then put in place, and only then is the
// old file removed.
bool move_file(const QString& from, const QString& to, QString* error) {
    std::error_code ec;
    std::filesystem::rename(to_fs_path(from), to_fs_path(to), ec);
    if (!ec) return true;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    source.close();
    if (!write_file_atomically(to, bytes, error)) return false;
    if (!QFile::remove(from)) {
        *error = QStringLiteral("The PDF was copied to its new place, but the old file could not be removed.");
        return false;
    }
    return true;
}

}  // namespace

QByteArray PdfViewer::composed_pdf() {
    const ComposedPdf composed = lumbrel::composed_pdf(data, _password, markups.records(), *services.fonts);
    if (composed.failed()) services.dialogs->warning(root, QString::fromLatin1(APP_NAME), composed.warning);
    return composed.bytes;
}

bool PdfViewer::_write_copy(const QString& target) {
    const QByteArray bytes = composed_pdf();
    QString error;
    if (!write_file_atomically(target, bytes, &error)) {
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
    commit_editor();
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
    commit_editor();
    QString start = setting_text(settings, "last_file_dir");
    if (start.isEmpty()) start = QFileInfo(*path).absolutePath();
    const std::optional<QString> folder =
        services.dialogs->choose_folder(root, QStringLiteral("File this PDF into\u2026"), start);
    if (folder && file_into(*folder)) set_status(QStringLiteral("Filed to %1").arg(*folder));
}

bool PdfViewer::file_into(const QString& dest_dir) {
    if (!_ready_to_file()) return false;
    if (same_folder(dest_dir, QFileInfo(*path).absolutePath())) {
        set_status(QStringLiteral("Already in that folder"));
        return false;
    }
    const QString name = file_name_of(*path);
    QString target = QDir(dest_dir).filePath(name);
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
        moved = write_file_atomically(target, composed_pdf(), &error);
        if (moved && !QFile::remove(*path)) {
            error = QStringLiteral("The marked-up PDF was written to its new place, "
                                   "but the old file could not be removed.");
            moved = false;
        }
    } else {
        moved = move_file(*path, target, &error);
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
