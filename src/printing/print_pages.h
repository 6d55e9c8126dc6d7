#pragma once
// What a print job asks of the PDF engine: open the payload, read a page's
// size, render a page into a 24-bit bitmap. Free of Qt so that the Windows
// printing code can use it too; pdf_print_engine() is the program's engine
// (PDFium) behind it, tests pass their own.
//
// Every engine call holds the engine lock for the length of that one call
// only, so that the window's thread keeps rendering between the print
// thread's calls. Turning a bitmap never holds it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumbrel {

// The failure of a print job or of the print dialog. what() is the text the
// user reads after "Could not print." (UTF-8).
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A job the user stopped: not a failure to report.
class PrintCancelled : public PrintError {
  public:
    PrintCancelled() : PrintError("Printing was cancelled.") {}
};

// How far a print job has come, and whether it is to stop: the window
// cancels it, the print thread reports each page as it starts it.
class PrintProgress {
  public:
    using PageStarted = std::function<void(int page, int total)>;
    explicit PrintProgress(PageStarted page_started = {})
        : page_started_(std::move(page_started)) {}
    // Any thread.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    // Print thread: the job's `page`-th page (from 1) of `total` is next.
    // Throws PrintCancelled once the job was cancelled.
    void starting_page(int page, int total) const {
        if (cancelled_) throw PrintCancelled();
        if (page_started_) page_started_(page, total);
    }

  private:
    std::atomic<bool> cancelled_{false};
    PageStarted page_started_;
};

// Failure texts shared by both printing layers.
inline constexpr const char* START_DOC_FAILED = "The printer refused the job (StartDoc failed)";
inline constexpr const char* START_PAGE_FAILED = "StartPage failed";
inline constexpr const char* END_PAGE_FAILED = "EndPage failed";

// "Print dialog failed (code 0x{code})", the code in upper-case hexadecimal
// with at least four digits: 11 gives "Print dialog failed (code 0x000B)".
std::string print_dialog_failure(unsigned long code);

// A 24-bit bitmap laid out as a Windows device-independent bitmap (and as
// QImage::Format_BGR888): three bytes a pixel in blue, green, red order, rows
// from top to bottom, each row padded to a multiple of four bytes.
struct PageBitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // stride() x height bytes

    static std::size_t stride_for(int width) {
        return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    }
    std::size_t stride() const { return stride_for(width); }
    // A white bitmap of that size (sizes below 0 count as 0).
    static PageBitmap white(int width, int height);
};

// The bitmap turned a quarter turn clockwise, all of it kept: width and
// height swap, the left column becomes the top row.
PageBitmap turned_clockwise(const PageBitmap& bitmap);

// A part of a page's bitmap, in its pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// `part` of `bitmap`, clipped to it.
PageBitmap cut(const PageBitmap& bitmap, const PixelRect& part);

struct PagePoints {
    double width = 0;  // points, as shown (the page's rotation applied)
    double height = 0;
};

// An open payload, used by one thread at a time. Destroying it closes the
// document (under the engine lock).
class PrintPages {
  public:
    virtual ~PrintPages() = default;
    virtual int page_count() const = 0;
    // The size of page `index` (from 0). Throws PrintError when it cannot be
    // read.
    virtual PagePoints page_size(int index) const = 0;
    // Page `index` rendered to exactly `width` x `height` pixels (at least 1
    // each), opaque on white, form fields and signatures drawn. Throws
    // PrintError when the engine fails.
    virtual PageBitmap render(int index, int width, int height) const = 0;
    // `part` of page `index` as render(index, width, height) draws it, the
    // rest of the page never held. This default, for engines that draw
    // whole pages only, cuts the part from the whole.
    virtual PageBitmap render_part(int index, int width, int height, const PixelRect& part) const {
        return cut(render(index, width, height), part);
    }
};

// A sheet of paper and the part of it the printer prints on, in points; the
// printable area from the sheet's top-left corner.
struct SheetPoints {
    double width = 612;
    double height = 792;
    double printable_left = 0;
    double printable_top = 0;
    double printable_width = 612;
    double printable_height = 792;
};

class PrintEngine {
  public:
    virtual ~PrintEngine() = default;
    // Pages `first` to `last` (from 0, inclusive) of the payload, each on a
    // sheet as the bitmaps would be placed, as a PDF of their own that keeps
    // the document's text and vectors. None when this engine can only draw
    // pictures. `title` (UTF-8) names the result. Throws PrintError when the
    // payload cannot be laid out.
    virtual std::optional<std::string> pages_on_sheets(const char* /*data*/, std::size_t /*size*/,
                                                       const std::string& /*password*/,
                                                       int /*first*/, int /*last*/,
                                                       const SheetPoints& /*sheet*/,
                                                       const std::string& /*title*/) const {
        return std::nullopt;
    }
    // Opens the `size` bytes at `data` with `password` (UTF-8; empty for
    // none; ignored by documents that need none). The bytes are not copied:
    // they must stay valid and unchanged while the answer lives. Throws
    // PrintError with the engine's reason when the payload cannot be opened.
    virtual std::unique_ptr<PrintPages> open(const char* data, std::size_t size,
                                             const std::string& password) const = 0;
};

// The PDF engine in this process, for tools and tests. Usable from any
// thread. The program prints through ProcessPrintEngine (an engine process
// per job) instead.
const PrintEngine& pdf_print_engine();

}  // namespace lumbrel
