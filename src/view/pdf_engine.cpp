#include "view/pdf_engine.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfSelection>
#include <algorithm>
#include <chrono>

namespace lumbrel {

EngineLock& engine_lock() {
    static EngineLock lock;
    return lock;
}

PdfEngineDocument::PdfEngineDocument() : doc_(std::make_unique<QPdfDocument>()) {}

PdfEngineDocument::~PdfEngineDocument() {
    std::lock_guard<EngineLock> guard(engine_lock());
    doc_.reset();
}

PdfEngineDocument::OpenResult PdfEngineDocument::open(const QByteArray& bytes,
                                                      const QString& password) {
    std::unique_ptr<PdfEngineDocument> d(new PdfEngineDocument());
    d->bytes_ = bytes;
    d->buffer_.setData(d->bytes_);
    d->buffer_.open(QIODevice::ReadOnly);
    QPdfDocument::Error error = QPdfDocument::Error::Unknown;
    bool complete = false;
    {
        std::lock_guard<EngineLock> guard(engine_lock());
        d->doc_->setPassword(password);
        d->doc_->load(&d->buffer_);  // synchronous for a buffer
        complete = d->doc_->status() == QPdfDocument::Status::Ready;
        error = complete ? QPdfDocument::Error::None : d->doc_->error();
    }
    OpenResult result;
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
    return render_part(page, pixels, QRect());
}

void paint_on_white(const QImage& drawn, QImage* target) {
    target->fill(Qt::white);
    QPainter painter(target);
    painter.drawImage(0, 0, drawn);
}

QImage PdfEngineDocument::render_part(int page, QSize page_pixels, QRect part) const {
    const QImage drawn = render_transparent(page, page_pixels, part);
    if (drawn.isNull()) return {};
    QImage page_image(drawn.size(), QImage::Format_RGB32);
    if (page_image.isNull()) return {};
    paint_on_white(drawn, &page_image);
    return page_image;
}

QImage PdfEngineDocument::render_transparent(int page, QSize page_pixels, QRect part) const {
    if (page_pixels.isEmpty()) return {};
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QSize pixels = page_pixels;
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
    const QPdfSelection found = [&] {
        std::lock_guard<EngineLock> guard(engine_lock());
        return doc_->getSelectionAtIndex(page, start, length);
    }();
    return boxes_of(found);
}

// The engine selects only between two points that lie on characters: a
// point beside the text is moved onto the nearest line of text first.
std::optional<TextSpan> PdfEngineDocument::selection(int page, QPointF from, QPointF to) const {
    std::lock_guard<EngineLock> guard(engine_lock());
    const QPdfSelection found = [&] {
        const std::vector<QRectF> lines = boxes_of(doc_->getAllText(page));
        auto onto_text = [&lines](QPointF p) {
            const QRectF* nearest = nullptr;
            double best = 0;
            for (const QRectF& line : lines) {
                const double dx = std::max({line.left() - p.x(), 0.0, p.x() - line.right()});
                const double dy = std::max({line.top() - p.y(), 0.0, p.y() - line.bottom()});
                const double distance = dx * dx + dy * dy * 4;  // lines above or below count more
                if (!nearest || distance < best) {
                    nearest = &line;
                    best = distance;
                }
            }
            if (!nearest) return p;
            return QPointF(std::clamp(p.x(), nearest->left() + 0.5, nearest->right() - 0.5),
                           nearest->center().y());
        };
        return doc_->getSelection(page, onto_text(from), onto_text(to));
    }();
    return TextSpan{found.text(), boxes_of(found)};
}

}  // namespace lumbrel
