#include "view/pdf_engine.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

namespace lumbrel {

std::mutex& engine_lock() {
    static std::mutex lock;
    return lock;
}

PdfEngineDocument::PdfEngineDocument() : doc_(std::make_unique<QPdfDocument>()) {}

PdfEngineDocument::~PdfEngineDocument() {
    std::lock_guard<std::mutex> guard(engine_lock());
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
        std::lock_guard<std::mutex> guard(engine_lock());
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
    std::lock_guard<std::mutex> guard(engine_lock());
    return doc_->pageCount();
}

QSizeF PdfEngineDocument::page_size(int page) const {
    std::lock_guard<std::mutex> guard(engine_lock());
    return doc_->pagePointSize(page);
}

QImage PdfEngineDocument::render(int page, QSize pixels) const {
    return render_part(page, pixels, QRect());
}

QImage PdfEngineDocument::render_part(int page, QSize page_pixels, QRect part) const {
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
        std::lock_guard<std::mutex> guard(engine_lock());
        drawn = doc_->render(page, pixels, options);
    }
    if (drawn.isNull()) return {};
    // The engine draws on a transparent background; the page is paper
    // white. Painting white behind the drawing in place spares a second
    // page-sized bitmap.
    QPainter painter(&drawn);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(drawn.rect(), Qt::white);
    painter.end();
    return drawn.convertToFormat(QImage::Format_RGB32);
}

}  // namespace lumbrel
