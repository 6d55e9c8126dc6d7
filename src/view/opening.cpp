// Turning a path into the document on show: the open dialog, reading the
// file, the password prompt, and the empty state. A bad file never touches
// the document already on show.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "view/open_rules.h"
#include "view/page_canvas.h"
#include "view/page_info.h"
#include "view/page_view.h"

namespace lumbrel {

void PdfViewer::prompt_open() {
    QString start = setting_text(settings, "last_open_dir");
    if (start.isEmpty()) start = QDir(services.home).filePath(QStringLiteral("Desktop"));
    const std::optional<QString> chosen = services.dialogs->open_file(
        root, QStringLiteral("Open PDF"), start,
        {QStringLiteral("PDF files (*.pdf)"), QStringLiteral("All files (*)")});
    if (chosen) {
        open_file(*chosen);
    } else if (!doc) {
        show_empty_state();
    }
}

void PdfViewer::open_file(const QString& given_path) {
    if (!_may_discard_changes(QStringLiteral("opening another file"))) return;
    const QString p = expand_tilde(given_path, services.home);

    QByteArray bytes;
    {
        QFile file(p);
        const QFileInfo info(p);
        if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
            _failed_to_open(p, read_failure_reason(p, file.errorString()));
            return;
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            _failed_to_open(p, read_failure_reason(p, file.errorString()));
            return;
        }
    }  // the file is closed here: nothing keeps it open while it is on show

    std::optional<LoadedDocument> loaded = _load_document(p, bytes);
    if (!loaded) return;

    // A damaged file is shown, composed, saved and printed from QPDF's
    // repaired rewrite, so that nothing downstream meets the damage; the
    // file itself stays as it is.
    const bool repaired = loaded->document.repaired;
    doc.reset();
    doc = std::move(loaded->document.engine);
    data = loaded->document.bytes;
    _password = loaded->password;
    page_sizes = std::move(loaded->document.sizes);
    const QFileInfo opened(p);
    const QString canonical = opened.canonicalFilePath();
    path = canonical.isEmpty() ? opened.absoluteFilePath() : canonical;
    settings["last_open_dir"] =
        QDir::toNativeSeparators(QFileInfo(*path).absolutePath()).toStdString();
    commit_editor(true);
    _drag.reset();
    _handle.reset();
    _ink.reset();
    _ink_page.reset();
    _ink_last.reset();
    _pan_last.reset();
    markups.reset();
    tool.reset();
    text_mode = false;
    _sync_text_button();
    _set_title();
    set_status(repaired ? QString::fromLatin1(REPAIRED_NOTICE) : QString());
    view->canvas()->viewport()->setCursor(Qt::ArrowCursor);
    _clear_annotation_items();
    if (page_sizes.empty()) relayout();
    else view->set_document(doc, page_sizes);
    _document_opened();
    _sync_buttons();
}

// QPDF checks the bytes before the engine sees them (checked_open.h), and
// answers for a password first: the engine is never handed bytes it could
// spin on, whatever the password. The engine shows its own copy of the
// document, with the form fields drawn into the pages (they would stay
// blank otherwise), while `data` keeps the document's own bytes.
std::optional<PdfViewer::LoadedDocument> PdfViewer::_load_document(const QString& p,
                                                                  const QByteArray& bytes) {
    CheckedOpen opened = open_checked(bytes, QString());
    if (opened.document) return LoadedDocument{std::move(*opened.document), QString()};
    if (opened.unsupported_protection) {
        _failed_to_open(p, QString::fromLatin1(REASON_UNSUPPORTED_PROTECTION));
        return std::nullopt;
    }
    if (!opened.needs_password) {
        _failed_to_open(p, opened.size_problem.isEmpty() ? refused_reason(bytes)
                                                          : opened.size_problem);
        return std::nullopt;
    }
    // The prompt opens over the main window, never alone.
    _show_window_for_prompt();
    for (int attempt = 0; attempt < PASSWORD_TRIES; ++attempt) {
        const std::optional<QString> password = services.dialogs->ask_password(
            root, QString::fromLatin1(APP_NAME), password_prompt_text(p, attempt > 0));
        if (!password || password->isEmpty()) {
            _failed_to_open(p, QString::fromLatin1(REASON_PASSWORD_NEEDED));
            return std::nullopt;
        }
        opened = open_checked(bytes, *password);
        if (opened.document) return LoadedDocument{std::move(*opened.document), *password};
        // The password was right but the document is damaged: asking again
        // would only blame the password.
        if (!opened.needs_password) {
            _failed_to_open(p, opened.size_problem.isEmpty() ? QString::fromLatin1(REASON_DAMAGED)
                                                              : opened.size_problem);
            return std::nullopt;
        }
    }
    _failed_to_open(p, QString::fromLatin1(REASON_PASSWORD_REFUSED));
    return std::nullopt;
}

void PdfViewer::_failed_to_open(const QString& p, const QString& reason) {
    if (!doc)
        show_empty_state(QStringLiteral("Could not open %1").arg(file_name_of(p)), reason);
    // The box waits a moment so the window can show the empty state first.
    const QString message = open_failure_message(p, reason);
    services.timers->schedule(FAILURE_BOX_DELAY_MS, [this, message] {
        services.dialogs->warning(root, QString::fromLatin1(APP_NAME), message);
    });
}

void PdfViewer::show_empty_state(const QString& headline, const QString& detail) {
    _clear_annotation_items();
    view->show_message(headline, detail);
    _empty_headline = headline;
    _empty_detail = detail;
    view->canvas()->viewport()->setCursor(Qt::PointingHandCursor);
    root->setWindowTitle(QString::fromLatin1(APP_NAME));
    if (page_label) page_label->clear();
    _sync_buttons();
}

void PdfViewer::_empty_click() {
    if (!doc) prompt_open();
}

}  // namespace lumbrel
