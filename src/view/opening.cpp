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
    QString problem;
    std::optional<std::vector<QSizeF>> sizes = _read_page_sizes(*loaded, &problem);
    if (!sizes) {
        _failed_to_open(p, problem);
        return;
    }

    doc.reset();
    doc = std::move(loaded->document);
    data = bytes;
    _password = loaded->password;
    page_sizes = std::move(*sizes);
    const QFileInfo opened(p);
    const QString canonical = opened.canonicalFilePath();
    path = canonical.isEmpty() ? opened.absoluteFilePath() : canonical;
    settings["last_open_dir"] =
        QDir::toNativeSeparators(QFileInfo(*path).absolutePath()).toStdString();
    images.clear();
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
    fit_width = true;
    _set_title();
    set_status(QString());
    canvas->viewport()->setCursor(Qt::ArrowCursor);
    vbar->setValue(0);
    hbar->setValue(0);
    relayout();
    _sync_buttons();
}

std::optional<PdfViewer::LoadedDocument> PdfViewer::_load_document(const QString& p,
                                                                  const QByteArray& bytes) {
    PdfEngineDocument::OpenResult opened = PdfEngineDocument::open(bytes, QString());
    if (opened.document) return _with_forms(std::move(opened.document), bytes, QString());
    if (opened.error_code == PDFIUM_SECURITY) {
        _failed_to_open(p, QString::fromLatin1(REASON_UNSUPPORTED_PROTECTION));
        return std::nullopt;
    }
    if (opened.error_code != PDFIUM_PASSWORD) {
        _failed_to_open(p, refused_reason(bytes));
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
        opened = PdfEngineDocument::open(bytes, *password);
        if (opened.document) return _with_forms(std::move(opened.document), bytes, *password);
    }
    _failed_to_open(p, QString::fromLatin1(REASON_PASSWORD_REFUSED));
    return std::nullopt;
}

// The engine draws annotations but never form fields, so filled-in fields
// and signatures would stay blank. A document with a form is shown from a
// copy with its fields drawn into the pages, while `data` keeps the file's
// own bytes. Any failure leaves the document as opened.
PdfViewer::LoadedDocument PdfViewer::_with_forms(std::unique_ptr<PdfEngineDocument> document,
                                                 const QByteArray& bytes,
                                                 const QString& password) {
    LoadedDocument loaded{std::move(document), password, read_page_info(bytes, password)};
    if (!loaded.info || !loaded.info->has_form_fields) return loaded;
    const std::optional<QByteArray> generated = with_form_fields_drawn(bytes, password);
    if (!generated) return loaded;
    PdfEngineDocument::OpenResult reopened = PdfEngineDocument::open(*generated, password);
    if (reopened.document && reopened.document->page_count() == loaded.document->page_count())
        loaded.document = std::move(reopened.document);
    return loaded;
}

// The sizes come from QPDF, which reads every page box of a long document in
// a fraction of the time the engine needs to answer page by page. They are
// used only when they agree with the engine on the page count and on the
// first and last page; otherwise the engine is asked for each page.
std::optional<std::vector<QSizeF>> PdfViewer::_read_page_sizes(const LoadedDocument& loaded,
                                                               QString* problem) {
    const PdfEngineDocument& engine = *loaded.document;
    const int count = engine.page_count();
    std::vector<QSizeF> sizes;
    const bool quick_sizes_agree =
        loaded.info && static_cast<int>(loaded.info->sizes.size()) == count &&
        (count == 0 || (loaded.info->sizes.front() == engine.page_size(0) &&
                        loaded.info->sizes.back() == engine.page_size(count - 1)));
    if (quick_sizes_agree) {
        sizes = loaded.info->sizes;
    } else {
        sizes.reserve(count);
        for (int i = 0; i < count; ++i) sizes.push_back(engine.page_size(i));
    }
    if (std::optional<QString> bad = page_size_problem(sizes)) {
        *problem = *bad;
        return std::nullopt;
    }
    return sizes;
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
    _show_canvas_message(headline, detail);
    _empty_headline = headline;
    _empty_detail = detail;
    canvas->viewport()->setCursor(Qt::PointingHandCursor);
    root->setWindowTitle(QString::fromLatin1(APP_NAME));
    if (page_label) page_label->clear();
    _sync_buttons();
}

void PdfViewer::_empty_click() {
    if (!doc) prompt_open();
}

}  // namespace lumbrel
