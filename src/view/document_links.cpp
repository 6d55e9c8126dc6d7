#include "view/document_links.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <thread>

#include "view/page_view.h"

namespace lumbrel {

DocumentLinks::DocumentLinks(QObject* parent) : QObject(parent), wait_limit_(new QTimer(this)) {
    wait_limit_->setSingleShot(true);
}

void DocumentLinks::clear() {
    read_ = Navigation{};
    ticket_.reset();
    QObject::disconnect(waiting_);
    QObject::disconnect(wait_limit_, nullptr, this, nullptr);
    wait_limit_->stop();
}

void DocumentLinks::load_once_drawn(const PageView* view, const QByteArray& bytes,
                                    const QString& password) {
    clear();
    if (view->render_idle()) {
        load(bytes, password);
        return;
    }
    auto go = [this, bytes, password] { load(bytes, password); };
    waiting_ = connect(view, &PageView::all_drawn, this, go);
    connect(wait_limit_, &QTimer::timeout, this, go);
    wait_limit_->start(LINKS_WAIT_MS);
}

void DocumentLinks::load(const QByteArray& bytes, const QString& password) {
    clear();
    ticket_ = std::make_shared<int>(0);
    std::weak_ptr<int> ticket = ticket_;
    QPointer<DocumentLinks> self = this;
    std::thread([self, ticket, bytes, password] {
        const Navigation read = read_navigation(bytes, password);
        if (ticket.expired()) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, ticket, read] {
                if (!self || ticket.expired()) return;
                self->read_ = read;
                emit self->arrived();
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
