// Turning a path into the document on show: the open dialog, reading the
// file, the password prompt, and the empty state. A bad file never touches
// the document already on show.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>

#include "app/constants.h"
#include "app/main_window.h"
#include "app/pdfviewer.h"
#include "markup/markup_editor.h"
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
    _start_opening(DocumentOpening::start(expand_tilde(given_path, services.home)), 0);
}

// The window keeps answering while the file is read and checked, and the
// document on show stays, marks and all, until the new one is ready. A
// later opening replaces an earlier one still under way.
void PdfViewer::_start_opening(std::shared_ptr<DocumentOpening> opening, int passwords_tried) {
    _opening = std::move(opening);
    _changed_while_opening = false;
    const std::weak_ptr<DocumentOpening> current = _opening;
    _opening->when_done(
        root,  // nothing arrives once `_opening` is let go, as the viewer's end does
        [this, current, passwords_tried](OpeningResult result) {
            if (current.lock() != _opening) return;
            _opening.reset();
            _opened(std::move(result), passwords_tried);
        },
        [this, current] {
            if (current.lock() == _opening) _hand_over(_opening->path());
        });
    set_status(QStringLiteral("Opening %1\u2026").arg(file_name_of(_opening->path())), 0);
    // At start-up the window shows a blank view until the pages come, not
    // the empty state's invitation to open a file.
    if (!doc && !root->isVisible()) view->show_message(QString(), QString());
}

// The engine is stuck drawing a page of the document on show (one that
// takes it many seconds, and the engine cannot be stopped), and the file
// being opened would wait for it. A fresh copy of the program opens the
// file at once instead, and this one ends, its drawing cut off, as closing
// the window would end it. A print job in progress is never cut off, nor a
// dialog the user has open: then the file waits.
void PdfViewer::_hand_over(const QString& p) {
    if (!services.starter || _printing || QApplication::activeModalWidget()) return;
    // Marks made while the file was opening are asked about first.
    if (_changed_while_opening && !_may_discard_changes(QStringLiteral("opening another file"))) {
        _opening.reset();
        set_status(QString());
        return;
    }
    _keep_window_state();
    if (!services.starter->start_with(p)) return;  // the file waits for the engine instead
    _opening.reset();
    _handed_over = true;
    root->close();
}

// QPDF checked the bytes before the engine saw them (checked_open.h), and
// answered for a password first: the engine is never handed bytes it could
// spin on, whatever the password. A password is asked for here, on the
// window's thread, and the file opened again with it in the background.
void PdfViewer::_opened(OpeningResult result, int passwords_tried) {
    const QString& p = result.path;
    if (!result.read_error.isEmpty()) {
        _failed_to_open(p, result.read_error);
        return;
    }
    CheckedOpen& opened = result.opened;
    if (opened.document) {
        _show_document(p, std::move(*opened.document), result.password);
        return;
    }
    if (opened.unsupported_protection) {
        _failed_to_open(p, QString::fromLatin1(REASON_UNSUPPORTED_PROTECTION));
        return;
    }
    if (!opened.needs_password) {
        // After a password was taken the document is damaged: asking again
        // would only blame the password.
        QString reason = opened.size_problem;
        if (reason.isEmpty())
            reason = passwords_tried == 0 ? refused_reason(result.bytes)
                                          : QString::fromLatin1(REASON_DAMAGED);
        _failed_to_open(p, reason);
        return;
    }
    if (passwords_tried >= PASSWORD_TRIES) {
        _failed_to_open(p, QString::fromLatin1(REASON_PASSWORD_REFUSED));
        return;
    }
    // The prompt opens over the main window, never alone.
    _show_window_for_prompt();
    const std::optional<QString> password = services.dialogs->ask_password(
        root, QString::fromLatin1(APP_NAME), password_prompt_text(p, passwords_tried > 0));
    if (!password || password->isEmpty()) {
        _failed_to_open(p, QString::fromLatin1(REASON_PASSWORD_NEEDED));
        return;
    }
    _start_opening(DocumentOpening::start(p, result.bytes, *password), passwords_tried + 1);
}

// The engine shows its own copy of the document, with the form fields drawn
// into the pages (they would stay blank otherwise), while `data` keeps the
// document's own bytes. A damaged file is shown, composed, saved and
// printed from QPDF's repaired rewrite, so that nothing downstream meets
// the damage; the file itself stays as it is.
void PdfViewer::_show_document(const QString& p, CheckedDocument document,
                               const QString& password) {
    // Marks made on the old document while this one was opening are asked
    // about as well.
    if (_changed_while_opening && !_may_discard_changes(QStringLiteral("opening another file"))) {
        set_status(QString());
        return;
    }
    const bool repaired = document.repaired;
    doc.reset();
    doc = std::move(document.engine);
    data = document.bytes;
    _password = password;
    page_sizes = std::move(document.sizes);
    const QFileInfo opened(p);
    const QString canonical = opened.canonicalFilePath();
    path = canonical.isEmpty() ? opened.absoluteFilePath() : canonical;
    settings["last_open_dir"] =
        QDir::toNativeSeparators(QFileInfo(*path).absolutePath()).toStdString();
    _markup_editor->attach(&markups);
    _pan_last.reset();
    markups.reset();
    _set_title();
    set_status(repaired ? QString::fromLatin1(REPAIRED_NOTICE) : QString());
    view->canvas()->viewport()->setCursor(Qt::ArrowCursor);
    if (page_sizes.empty()) relayout();
    else view->set_document(doc, page_sizes);
    _document_opened();
    _sync_buttons();
}

void PdfViewer::_failed_to_open(const QString& p, const QString& reason) {
    set_status(QString());  // the opening under way is over
    if (!doc)
        show_empty_state(QStringLiteral("Could not open %1").arg(file_name_of(p)), reason);
    // The box waits a moment so the window can show the empty state first.
    const QString message = open_failure_message(p, reason);
    services.timers->schedule(FAILURE_BOX_DELAY_MS, [this, message] {
        services.dialogs->warning(root, QString::fromLatin1(APP_NAME), message);
    });
}

void PdfViewer::show_empty_state(const QString& headline, const QString& detail) {
    _markup_editor->clear_marks();
    view->show_message(headline, detail);
    _empty_headline = headline;
    _empty_detail = detail;
    view->canvas()->viewport()->setCursor(Qt::PointingHandCursor);
    root->setWindowTitle(QString::fromLatin1(APP_NAME));
    if (page_label) page_label->clear();
    _sync_buttons();
}

void PdfViewer::_empty_click() {
    if (!doc && !_opening) prompt_open();
}

}  // namespace lumbrel
