/*
 * Wraps a QPdfDocument for the viewer: opening a document from bytes, reading page sizes and text,
 * drawing whole pages or parts of pages onto white, searching and selecting text. Every call into
 * the engine holds the one lock returned by engine_lock(), shared by all documents, so no two
 * engine calls overlap. Drawings come back from the engine with alpha and are flattened onto white
 * in place, then read as opaque RGB32. The search model is made on the first search and keeps its
 * results while the needle stays the same.
 */
#include "view/pdf_engine.h"

#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSearchModel>
#include <QPdfSelection>
#include <algorithm>
#include <chrono>

namespace lumbrel {

// A function-local static: one lock for every document, made on first use.
EngineLock& engine_lock() {
    static EngineLock lock;
    return lock;
}

PdfEngineDocument::PdfEngineDocument() : doc_(std::make_unique<QPdfDocument>()) {}

// The search model was given doc_, so it goes first; both are dropped under the lock.
PdfEngineDocument::~PdfEngineDocument() {
    std::lock_guard<EngineLock> guard(engine_lock());
    search_.reset();
    doc_.reset();
}

PdfEngineDocument::OpenResult PdfEngineDocument::open(const QByteArray& bytes,
                                                      const QString& password) {
    std::unique_ptr<PdfEngineDocument> d(new PdfEngineDocument());
    // The buffer reads the document's own copy of the bytes, which lives as long as the document.
    d->bytes_ = bytes;
    d->buffer_.setData(d->bytes_);
    d->buffer_.open(QIODevice::ReadOnly);
    QPdfDocument::Error error = QPdfDocument::Error::Unknown;
    bool complete = false;
    {
        std::lock_guard<EngineLock> guard(engine_lock());
        d->doc_->setPassword(password);
        d->doc_->load(&d->buffer_);  // synchronous for a buffer
        // A load with no error that is not yet Ready still gives a document, marked incomplete.
        complete = d->doc_->status() == QPdfDocument::Status::Ready;
        error = complete ? QPdfDocument::Error::None : d->doc_->error();
    }
    OpenResult result;
    // Only Error::None keeps the document; every other case leaves result.document empty, sets
    // error_code and destroys d on return.
    switch (error) {
        case QPdfDocument::Error::None:
            result.document = std::move(d);
            result.complete = complete;
            break;
        case QPdfDocument::Error::IncorrectPassword:
            result.error_code = 4;
            break;
        case QPdfDocument::Error::InvalidFileFormat:
            result.error_code = 3;
            break;
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            result.error_code = 5;
            break;
        default:
            result.error_code = 0;
            break;
    }
    return result;
}

int PdfEngineDocument::page_count() const {
    std::lock_guard<EngineLock> guard(engine_lock());
    return doc_->pageCount();
}

QSizeF PdfEngineDocument::page_size(int page) const {
    std::lock_guard<EngineLock> guard(engine_lock());
    return doc_->pagePointSize(page);
}

QImage PdfEngineDocument::render(int page, QSize pixels) const {
    // An empty part means the whole page.
    return render_part(page, pixels, QRect());
}

namespace {

// One pixel of the engine's drawing, straight (not premultiplied) alpha, on
// white: each channel moves from white towards its colour by its cover.
inline quint32 straight_on_white(quint32 pixel) {
    const quint32 alpha = pixel >> 24;
    if (alpha == 255) return pixel;
    if (alpha == 0) return 0xffffffffu;
    // The +127 rounds the division. Example: alpha 128 and a channel of 0 give 255 - (255*128 +
    // 127)/255 = 255 - 128 = 127, a mid grey.
    auto channel = [alpha](quint32 value) { return 255u - ((255u - value) * alpha + 127u) / 255u; };
    return 0xff000000u | channel((pixel >> 16) & 0xff) << 16 | channel((pixel >> 8) & 0xff) << 8 |
           channel(pixel & 0xff);
}

// The same for premultiplied alpha: white shows through by what is left.
inline quint32 premultiplied_on_white(quint32 pixel) {
    // The channels already carry their alpha, so adding the uncovered share of white is enough.
    // Example: alpha 128, red 0 gives 0 + 127 = 127; the min caps the sum at 255.
    const quint32 rest = 255u - (pixel >> 24);
    auto channel = [rest](quint32 value) { return std::min(255u, value + rest); };
    return 0xff000000u | channel((pixel >> 16) & 0xff) << 16 | channel((pixel >> 8) & 0xff) << 8 |
           channel(pixel & 0xff);
}

// The pixel function is a template argument, so it is fixed at compile time. Each output pixel
// depends only on the pixel at the same place, so `target` may be the buffer of `drawn` itself.
template <quint32 (*On_white)(quint32)>
void rows_on_white(const QImage& drawn, uchar* target, qsizetype target_bytes_per_line) {
    const int width = drawn.width();
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* from = reinterpret_cast<const quint32*>(drawn.constScanLine(y));
        auto* to = reinterpret_cast<quint32*>(target + y * target_bytes_per_line);
        for (int x = 0; x < width; ++x) to[x] = On_white(from[x]);
    }
}

}  // namespace

void put_on_white(const QImage& drawn, uchar* target, qsizetype target_bytes_per_line) {
    switch (drawn.format()) {
        case QImage::Format_ARGB32:
            rows_on_white<straight_on_white>(drawn, target, target_bytes_per_line);
            return;
        case QImage::Format_ARGB32_Premultiplied:
            rows_on_white<premultiplied_on_white>(drawn, target, target_bytes_per_line);
            return;
        default: {
            // Any other format is first converted into a premultiplied copy, which is then read.
            const QImage converted = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            rows_on_white<premultiplied_on_white>(converted, target, target_bytes_per_line);
            return;
        }
    }
}

// The engine's own buffer becomes the page: each pixel is put on white where
// it stands, and the image is read as opaque from then on.
QImage PdfEngineDocument::render_part(int page, QSize page_pixels, QRect part) const {
    QImage drawn = render_transparent(page, page_pixels, part);
    if (drawn.isNull()) return {};
    // After this conversion, `drawn` is in one of the two formats that put_on_white handles
    // without making a copy, so it can be written in place.
    if (drawn.format() != QImage::Format_ARGB32 &&
        drawn.format() != QImage::Format_ARGB32_Premultiplied)
        drawn = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull()) return {};
    put_on_white(drawn, drawn.bits(), drawn.bytesPerLine());
    // Every alpha byte is now 0xff and the pixel layout is unchanged, so relabelling as RGB32
    // needs no copy.
    drawn.reinterpretAsFormat(QImage::Format_RGB32);
    return drawn;
}

QImage PdfEngineDocument::render_transparent(int page, QSize page_pixels, QRect part) const {
    // An empty page size gives a null image, which render_part passes on.
    if (page_pixels.isEmpty()) return {};
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QSize pixels = page_pixels;
    // A part is drawn by scaling the whole page to page_pixels and clipping to the part. Example:
    // a 2000x3000 page with part (0,1000,2000,500) gives a 2000x500 image.
    if (!part.isEmpty() && part != QRect(QPoint(0, 0), page_pixels)) {
        options.setScaledSize(page_pixels);
        options.setScaledClipRect(part);
        pixels = part.size();
    }
    QImage drawn;
    {
        std::lock_guard<EngineLock> guard(engine_lock());
        drawn = doc_->render(page, pixels, options);
    }
    return drawn;
}

namespace {

std::vector<QRectF> boxes_of(const QPdfSelection& selection) {
    std::vector<QRectF> boxes;
    for (const QPolygonF& polygon : selection.bounds()) boxes.push_back(polygon.boundingRect());
    return boxes;
}

}  // namespace

QString PdfEngineDocument::page_text(int page) const {
    std::lock_guard<EngineLock> guard(engine_lock());
    return doc_->getAllText(page).text();
}

std::vector<QRectF> PdfEngineDocument::text_boxes(int page, int start, int length) const {
    // The lock is held only for the engine call; the boxes are built after it is released.
    const QPdfSelection found = [&] {
        std::lock_guard<EngineLock> guard(engine_lock());
        return doc_->getSelectionAtIndex(page, start, length);
    }();
    return boxes_of(found);
}

std::optional<std::vector<std::vector<QRectF>>> PdfEngineDocument::find_on_page(
    int page, const QString& needle) const {
    std::lock_guard<EngineLock> guard(engine_lock());
    // A page out of range gives no value. An empty needle gives an empty list, so callers can tell
    // the two cases apart.
    if (page < 0 || page >= doc_->pageCount()) return std::nullopt;
    std::vector<std::vector<QRectF>> hits;
    if (needle.isEmpty()) return hits;
    if (!search_) {
        search_ = std::make_unique<QPdfSearchModel>();
        search_->setDocument(doc_.get());
    }
    // A new needle forgets the pages searched for the last one; the same
    // needle reads each page once.
    if (search_->searchString() != needle) search_->setSearchString(needle);
    // Each hit gives one inner list of rectangles, since a hit can cover several lines.
    for (const QPdfLink& found : search_->resultsOnPage(page)) {
        const QList<QRectF> boxes = found.rectangles();
        hits.emplace_back(boxes.begin(), boxes.end());
    }
    return hits;
}

// The engine selects only between two points that lie on characters: a
// point beside the text is moved onto the nearest line of text first.
std::optional<TextSpan> PdfEngineDocument::selection(int page, QPointF from, QPointF to) const {
    std::lock_guard<EngineLock> guard(engine_lock());
    const QPdfSelection found = [&] {
        // The bounds of the page's whole text, one box per polygon, stand for its lines.
        const std::vector<QRectF> lines = boxes_of(doc_->getAllText(page));
        auto onto_text = [&lines](QPointF p) {
            const QRectF* nearest = nullptr;
            double best = 0;
            for (const QRectF& line : lines) {
                // dx and dy are 0 when the point lies within the line's span on that axis.
                const double dx = std::max({line.left() - p.x(), 0.0, p.x() - line.right()});
                const double dy = std::max({line.top() - p.y(), 0.0, p.y() - line.bottom()});
                const double distance = dx * dx + dy * dy * 4;  // lines above or below count more
                if (!nearest || distance < best) {
                    nearest = &line;
                    best = distance;
                }
            }
            // A page without text leaves the point where it is.
            if (!nearest) return p;
            // Half a point inside the line's ends and at its middle height, so the point lands on
            // a character.
            return QPointF(std::clamp(p.x(), nearest->left() + 0.5, nearest->right() - 0.5),
                           nearest->center().y());
        };
        return doc_->getSelection(page, onto_text(from), onto_text(to));
    }();
    return TextSpan{found.text(), boxes_of(found)};
}

}  // namespace lumbrel
