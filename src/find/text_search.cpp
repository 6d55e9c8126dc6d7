#include "find/text_search.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <thread>

namespace lumbrel {

struct TextSearch::Shared {
    std::mutex lock;
    QObject* receiver = nullptr;  // cleared, under the lock, when the search goes
    PageDone page_done;
    Finished finished;
    std::atomic<quint64> current{0};  // the search whose results still count
};

std::vector<int> occurrences(const QString& text, const QString& needle) {
    std::vector<int> found;
    if (needle.isEmpty()) return found;
    for (int at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        found.push_back(at);
    return found;
}

std::optional<std::vector<std::vector<QRectF>>> PageText::find_on_page(
    int page, const QString& needle) const {
    std::vector<std::vector<QRectF>> hits;
    const QString text = page_text(page);
    for (int at : occurrences(text, needle)) hits.push_back(text_boxes(page, at, needle.size()));
    return hits;
}

TextSearch::TextSearch(QObject* receiver, PageDone page_done, Finished finished)
    : shared_(std::make_shared<Shared>()) {
    shared_->receiver = receiver;
    shared_->page_done = std::move(page_done);
    shared_->finished = std::move(finished);
}

TextSearch::~TextSearch() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->receiver = nullptr;
    ++shared_->current;
}

void TextSearch::stop() {
    ++shared_->current;
}

void TextSearch::start(std::shared_ptr<const PageText> text, int pages, const QString& needle,
                       int first_page) {
    const quint64 id = ++shared_->current;
    if (!text || pages <= 0 || needle.isEmpty()) return;
    first_page = std::clamp(first_page, 0, pages - 1);
    std::thread([shared = shared_, text, pages, needle, first_page, id] {
        // Hands `work` to the receiver's thread, unless this search is
        // forgotten by the time it gets there.
        auto post = [&](std::function<void()> work) {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (!shared->receiver || shared->current != id) return false;
            QMetaObject::invokeMethod(
                shared->receiver,
                [shared, id, work = std::move(work)] {
                    if (shared->current == id) work();
                },
                Qt::QueuedConnection);
            return true;
        };
        for (int n = 0; n < pages; ++n) {
            if (shared->current != id) return;
            const int page = (first_page + n) % pages;
            std::vector<SearchHit> hits;
            const auto found = text->find_on_page(page, needle);
            if (found) {
                for (const std::vector<QRectF>& boxes : *found) hits.push_back({page, boxes});
            }
            const bool read = found.has_value();
            if (!post([shared, page, hits, read] { shared->page_done(page, hits, read); })) return;
        }
        post([shared] { shared->finished(); });
    }).detach();
}

}  // namespace lumbrel
