#include "view/document_links.h"

#include <QMetaObject>
#include <QTimer>
#include <mutex>
#include <thread>

#include "view/page_view.h"

namespace lumbrel {

// The reading thread hands its result over through this, under its lock:
// once the links let go of it (cleared under the same lock, on the window's
// thread, before they go), nothing more is posted to them.
struct DocumentLinks::Delivery {
    std::mutex lock;
    DocumentLinks* receiver = nullptr;
};

DocumentLinks::DocumentLinks(QObject* parent) : QObject(parent), wait_limit_(new QTimer(this)) {
    wait_limit_->setSingleShot(true);
}

DocumentLinks::~DocumentLinks() {
    let_go_of_reading();
}

void DocumentLinks::let_go_of_reading() {
    if (!delivery_) return;
    std::lock_guard<std::mutex> guard(delivery_->lock);
    delivery_->receiver = nullptr;
    delivery_.reset();
}

void DocumentLinks::clear() {
    read_ = Navigation{};
    let_go_of_reading();
    QObject::disconnect(waiting_);
    QObject::disconnect(wait_limit_, nullptr, this, nullptr);
    wait_limit_->stop();
}

void DocumentLinks::load_once_drawn(const PageView* view, Reader reader) {
    clear();
    if (view->render_idle()) {
        load(std::move(reader));
        return;
    }
    auto go = [this, reader] { load(reader); };
    waiting_ = connect(view, &PageView::all_drawn, this, go);
    connect(wait_limit_, &QTimer::timeout, this, go);
    wait_limit_->start(LINKS_WAIT_MS);
}

void DocumentLinks::load(Reader reader) {
    clear();
    auto delivery = std::make_shared<Delivery>();
    delivery->receiver = this;
    delivery_ = delivery;
    std::thread([delivery, reader = std::move(reader)] {
        std::optional<Navigation> read = reader();
        std::lock_guard<std::mutex> guard(delivery->lock);
        if (!delivery->receiver) return;
        QMetaObject::invokeMethod(
            delivery->receiver,
            [delivery, read = std::move(read)] {
                // On the window's thread, where the links are let go: still
                // the reading they wait for, or dropped.
                DocumentLinks* links = delivery->receiver;
                if (!links) return;
                links->delivery_.reset();
                links->read_ = read.value_or(Navigation{});
                links->failed_ = !read;
                emit links->arrived();
            },
            Qt::QueuedConnection);
    }).detach();
}

QString DocumentLinks::page_label(int page) const {
    if (page < 0 || page >= static_cast<int>(read_.labels.size())) return QString();
    return read_.labels[page];
}

std::optional<PageLink> DocumentLinks::link_at(const PagePoint& at) const {
    if (at.page < 0 || at.page >= static_cast<int>(read_.links.size())) return std::nullopt;
    for (const PageLink& link : read_.links[at.page])
        if (link.area.contains(QPointF(at.x, at.y))) return link;
    return std::nullopt;
}

}  // namespace lumbrel
