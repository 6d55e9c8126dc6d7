// The program's PDF engine (PdfEngineDocument, PDFium through QtPdf) behind
// the Qt-free print interface. The payload is opened as the window opens a
// file, checked by QPDF first, so that a damaged one ends the job with a
// reason instead of spinning in the engine. PdfEngineDocument takes the
// engine lock for each call itself.
#include "printing/print_pages.h"
#include "printing/printer_bitmap.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include "output/sheet_layout.h"
#include "view/checked_open.h"
#include "view/open_rules.h"
#include "view/pdf_engine.h"

namespace lumbrel {

namespace {

std::string open_failure(int code) {
    switch (code) {
        case 3:
            return "The PDF engine could not open the document: it is not a PDF file or it is "
                   "damaged.";
        case 4:
            return "The PDF engine could not open the document: a password is needed or was wrong.";
        case 5:
            return "The PDF engine could not open the document: its security scheme is not "
                   "supported.";
        default:
            return "The PDF engine could not open the document.";
    }
}

class EnginePages : public PrintPages {
  public:
    explicit EnginePages(CheckedDocument document) : document_(std::move(document)) {}

    int page_count() const override { return static_cast<int>(document_.sizes.size()); }

    // The sizes were read when the payload was opened, and agree with the
    // engine's: no engine call here.
    PagePoints page_size(int index) const override {
        if (index < 0 || index >= page_count()) {
            throw PrintError("The PDF engine could not read the size of page " +
                             std::to_string(index + 1) + ".");
        }
        const QSizeF size = document_.sizes[static_cast<size_t>(index)];
        return {size.width(), size.height()};
    }

    PageBitmap render(int index, int width, int height) const override {
        const QImage drawn =
            document_.engine->render(index, QSize(std::max(1, width), std::max(1, height)));
        if (drawn.isNull() || drawn.format() != QImage::Format_RGB32) {
            throw PrintError("The PDF engine could not render page " + std::to_string(index + 1) +
                             ".");
        }
        return printer_bitmap(drawn);
    }

    PageBitmap render_part(int index, int width, int height, const PixelRect& part) const override {
        const QImage drawn =
            document_.engine->render_part(index, QSize(std::max(1, width), std::max(1, height)),
                                          QRect(part.left, part.top, part.width, part.height));
        if (drawn.isNull() || drawn.format() != QImage::Format_RGB32) {
            throw PrintError("The PDF engine could not render page " + std::to_string(index + 1) +
                             ".");
        }
        return printer_bitmap(drawn);
    }

  private:
    CheckedDocument document_;
};

class Engine : public PrintEngine {
  public:
    std::unique_ptr<PrintPages> open(const char* data, std::size_t size,
                                     const std::string& password) const override {
        return std::make_unique<EnginePages>(checked(data, size, password));
    }

    std::optional<std::string> pages_on_sheets(const char* data, std::size_t size,
                                               const std::string& password, int first, int last,
                                               const SheetPoints& sheet,
                                               const std::string& title) const override {
        // Laid out from what the engine shows (form fields drawn in, a
        // damaged file repaired), as the pictures would be drawn; where
        // QPDF cannot lay out what the engine can show, pictures it is.
        const CheckedDocument document = checked(data, size, password);
        const SheetLayout laid_out =
            lumbrel::pages_on_sheets(document.engine->bytes(), QString::fromStdString(password),
                                     first, last, sheet_from(sheet), QString::fromStdString(title));
        // No page in the range: the picture path sends nothing either.
        if (!laid_out.error.isEmpty() || laid_out.pages == 0) return std::nullopt;
        return laid_out.bytes.toStdString();
    }

  private:
    // The payload opened as the window opens a file. The caller keeps the
    // bytes for the document's whole life: no copy. A repaired rewrite is
    // kept by the document itself.
    static CheckedDocument checked(const char* data, std::size_t size,
                                   const std::string& password) {
        const QByteArray bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
        CheckedOpen opened = open_checked(bytes, QString::fromStdString(password));
        if (!opened.document) {
            if (!opened.size_problem.isEmpty()) throw PrintError(opened.size_problem.toStdString());
            throw PrintError(open_failure(opened.needs_password ? PDFIUM_PASSWORD : 3));
        }
        return std::move(*opened.document);
    }
};

}  // namespace

const PrintEngine& pdf_print_engine() {
    static const Engine engine;
    return engine;
}

}  // namespace lumbrel
