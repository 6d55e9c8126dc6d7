/*
 * Opens print payloads in an engine process of their own and serves the opened document as print
 * pages, or has the engine compose the pages onto sheets directly. open builds an engine with a
 * longer request limit and opens the bytes. On success it wraps the opened document in
 * ProcessPages, which owns it and closes its engine when destroyed; each kind of opening failure
 * becomes a PrintError with its own reason. ProcessPages answers page sizes from the sizes read at
 * opening and draws whole pages or parts of them through the engine.
 */
#include "printing/process_print_engine.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include "engine/engine_document.h"
#include "printing/printer_bitmap.h"

namespace lumbrel {

namespace {

class ProcessPages : public PrintPages {
  public:
    explicit ProcessPages(OpenedDocument document) : document_(std::move(document)) {}
    // The engine is closed when the pages are destroyed, so the job's process ends with them;
    // copying is deleted so that only one object ever closes it.
    ~ProcessPages() override { document_.engine->close(); }
    ProcessPages(const ProcessPages&) = delete;
    ProcessPages& operator=(const ProcessPages&) = delete;

    int page_count() const override { return static_cast<int>(document_.sizes.size()); }

    PagePoints page_size(int index) const override {
        // Indexes count from zero but the message counts from one, so with three pages an index of
        // 3 is reported as page 4.
        if (index < 0 || index >= page_count()) {
            throw PrintError("The PDF engine could not read the size of page " +
                             std::to_string(index + 1) + ".");
        }
        const QSizeF size = document_.sizes[static_cast<size_t>(index)];
        return {size.width(), size.height()};
    }

    PageBitmap render(int index, int width, int height) const override {
        // A whole page is the part that starts at 0,0 and spans the full width and height.
        return render_part(index, width, height, PixelRect{0, 0, width, height});
    }

    PageBitmap render_part(int index, int width, int height, const PixelRect& part) const override {
        // A width or height of zero or less is raised to 1 for the page size only; the part keeps
        // the numbers it was given.
        const QImage drawn =
            document_.engine->render_part(index, QSize(std::max(1, width), std::max(1, height)),
                                          QRect(part.left, part.top, part.width, part.height));
        // A failed or stopped draw comes back as a null image, and any format other than RGB32 is
        // refused too, so printer_bitmap is only handed RGB32 pixels.
        if (drawn.isNull() || drawn.format() != QImage::Format_RGB32) {
            throw PrintError("The PDF engine could not draw page " + std::to_string(index + 1) +
                             ": it stopped, or took too long.");
        }
        return printer_bitmap(drawn);
    }

  private:
    OpenedDocument document_;
};

}  // namespace

std::unique_ptr<PrintPages> ProcessPrintEngine::open(const char* data, std::size_t size,
                                                     const std::string& password) const {
    // A new EngineDocument for each call, shared with EngineDocument::open, which fills in the
    // result it returns.
    auto engine = std::make_shared<EngineDocument>(launcher_);
    // A printout's pages are drawn several times larger than the screen's.
    engine->set_request_limit(launcher_->settings().request_limit_ms * PRINT_LIMIT_FACTOR);
    // This QByteArray constructor copies the caller's bytes, so the engine does not depend on
    // `data` after this line.
    const QByteArray bytes(data, static_cast<qsizetype>(size));
    EngineOpening opened = EngineDocument::open(engine, bytes, QString::fromStdString(password));
    // Success is tested first, then the failure flags in a fixed order: a stopped engine is
    // reported even when other flags are set, and a size problem is reported before a password
    // one.
    if (opened.document) return std::make_unique<ProcessPages>(std::move(*opened.document));
    if (opened.engine_failed)
        throw PrintError("The PDF engine stopped while opening the document.");
    if (!opened.size_problem.isEmpty()) throw PrintError(opened.size_problem.toStdString());
    if (opened.needs_password)
        throw PrintError(
            "The PDF engine could not open the document: a password is needed or was wrong.");
    if (opened.unsupported_protection)
        throw PrintError(
            "The PDF engine could not open the document: its security scheme is not supported.");
    // No flag was set, so the bytes are taken as not a PDF or damaged.
    throw PrintError(
        "The PDF engine could not open the document: it is not a PDF file or it is damaged.");
}

// An engine error throws, while empty bytes give nullopt rather than an empty string, so the
// caller can tell the two cases apart.
std::optional<std::string> ProcessPrintEngine::pages_on_sheets(const char* data, std::size_t size,
                                                               const std::string& password,
                                                               int first, int last,
                                                               const SheetPoints& sheet,
                                                               const std::string& title) const {
    // fromRawData does not copy: `data` must stay valid and unchanged until lay_out_sheets
    // returns.
    const SheetLayout laid_out = EngineDocument::lay_out_sheets(
        launcher_, QByteArray::fromRawData(data, static_cast<qsizetype>(size)),
        QString::fromStdString(password), first, last, sheet_from(sheet),
        QString::fromStdString(title));
    if (!laid_out.error.isEmpty()) throw PrintError(laid_out.error.toStdString());
    if (laid_out.bytes.isEmpty()) return std::nullopt;  // pictures, then
    return laid_out.bytes.toStdString();
}

}  // namespace lumbrel
