#include "view/document_links.h"

#include <QMetaObject>
#include <QPointer>
#include <thread>

#include "view/page_view.h"

namespace lumbrel {

DocumentLinks::DocumentLinks(QObject* parent) : QObject(parent) {}

void DocumentLinks::clear() {
    read_ = Navigation{};
    ticket_.reset();
    QObject::disconnect(waiting_);
}

void DocumentLinks::load_once_drawn(const PageView* view, const QByteArray& bytes,
                                    const QString& password) {
    clear();
    if (view->render_idle()) {
        load(bytes, password);
        return;
    }
    waiting_ = connect(view, &PageView::all_drawn, this, [this, bytes, password] { load(bytes, password); });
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

std::optional<PageLink> DocumentLinks::link_at(const PagePoint& at) const {
    if (at.page < 0 || at.page >= static_cast<int>(read_.links.size())) return std::nullopt;
    for (const PageLink& link : read_.links[at.page])
        if (link.area.contains(QPointF(at.x, at.y))) return link;
    return std::nullopt;
}

}  // namespace lumbrel
