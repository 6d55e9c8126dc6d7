#pragma once
// The PDF engine (PDFium, through QtPdf) behind one small class. The
// program uses it in its engine process only (engine_server.h); tools and
// tests may use it in their own.
//
// Every call into the engine holds the process-wide engine lock for the
// length of that one call, whichever thread makes it. The lock is never held
// while anything waits for the user.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>
#include <mutex>

#include "find/page_text.h"
#include "view/page_renderer.h"

class QPdfDocument;
class QPdfSearchModel;

namespace lumbrel {

// The one lock around the engine, shared by every thread that calls it: in
// the engine process its one thread, in tools and tests whichever draw,
// search and print.
using EngineLock = std::timed_mutex;
EngineLock& engine_lock();

// Puts the engine's transparent drawing `drawn` on paper white, writing
// opaque RGB32 rows of `target_bytes_per_line` bytes into `target`: one pass,
// no copy in between. `target` may be the drawing's own pixels.
void put_on_white(const QImage& drawn, uchar* target, qsizetype target_bytes_per_line);

class PdfEngineDocument : public PageRenderer, public PageText {
  public:
    struct OpenResult {
        std::unique_ptr<PdfEngineDocument> document;  // set on success
        int error_code = 0;                           // PDFium's code on refusal, 0 if unknown
        // The engine loaded the whole document. It also hands over, in an
        // error state with no error, a document without pages and one it
        // could read only in part.
        bool complete = false;
    };

    // Opens `bytes` (kept by the document for its whole life) with a
    // password, which may be empty. The engine may spin for good on a
    // damaged page tree: give it only bytes that QPDF has checked, as
    // open_checked (checked_open.h) does.
    static OpenResult open(const QByteArray& bytes, const QString& password);

    ~PdfEngineDocument() override;
    PdfEngineDocument(const PdfEngineDocument&) = delete;
    PdfEngineDocument& operator=(const PdfEngineDocument&) = delete;

    // The bytes the engine shows, as given to open().
    const QByteArray& bytes() const { return bytes_; }

    int page_count() const;
    // The page's size in points as shown (rotation applied).
    QSizeF page_size(int page) const;
    // Renders the page to exactly `pixels`, opaque on white, form fields and
    // signatures drawn. A null image when it fails.
    QImage render(int page, QSize pixels) const;
    // The part `part` of the page drawn at `page_pixels`: a tile of a page
    // too large to draw whole. An empty part draws the whole page.
    QImage render_part(int page, QSize page_pixels, QRect part) const override;
    // The same drawing as the engine makes it, on a transparent background:
    // for whoever puts it on white in a buffer of its own (paint_on_white).
    QImage render_transparent(int page, QSize page_pixels, QRect part) const;

    QString page_text(int page) const override;
    std::vector<QRectF> text_boxes(int page, int start, int length) const override;
    std::optional<TextSpan> selection(int page, QPointF from, QPointF to) const override;
    // Reads the page's text once and finds every occurrence in it, wherever
    // the engine's own search puts them: a phrase may run over a line's end.
    std::optional<std::vector<std::vector<QRectF>>> find_on_page(
        int page, const QString& needle) const override;

  private:
    PdfEngineDocument();
    QByteArray bytes_;
    QBuffer buffer_;  // must outlive the engine's document
    std::unique_ptr<QPdfDocument> doc_;
    // The engine's search, for the needle last asked for (under the lock).
    mutable std::unique_ptr<QPdfSearchModel> search_;
};

}  // namespace lumbrel
