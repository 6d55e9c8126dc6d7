#include "find/text_search.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumbrel {

struct TextSearch::Shared {
    std::mutex lock;
    std::condition_variable wake;  // a search forgotten, or pages asked for
    QObject* receiver = nullptr;   // cleared, under the lock, when the search goes
    PageDone page_done;
    Finished finished;
    std::atomic<quint64> current{
        0};                     // the search whose results still count; changed under the lock
    std::vector<int> wanted;    // pages to place next (under the lock)
    quint64 wanted_serial = 0;  // counts the times pages were asked for (under the lock)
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

std::optional<int> PageText::count_on_page(int page, const QString& needle) const {
    return static_cast<int>(occurrences(page_text(page), needle).size());
}

namespace {

// A search of fewer pages is not shared out: a second reader takes longer to
// open than the pages take to read.
constexpr int PAGES_WORTH_A_SECOND_READER = 40;

// One search's pass over the pages, and the placing of hits asked for after
// it. The pages are counted by one reader or two, each on its own thread,
// each taking the next page not yet taken; whichever counts the last page
// says the search is finished.
class SearchPass {
  public:
    using Post = std::function<bool(std::function<void()>)>;
    SearchPass(int pages, int first_page, QString needle, std::function<bool()> alive,
               std::function<std::vector<int>()> wanted, Post post, TextSearch::PageDone page_done,
               TextSearch::Finished finished)
        : pages_(pages),
          first_page_(first_page),
          needle_(std::move(needle)),
          alive_(std::move(alive)),
          wanted_(std::move(wanted)),
          post_(std::move(post)),
          page_done_(std::move(page_done)),
          finished_(std::move(finished)),
          counts_(static_cast<size_t>(pages), -1),
          placed_(static_cast<size_t>(pages), false) {}

    // Counts pages with `reader` until none is left to take; false when the
    // search was forgotten on the way.
    bool count_pages(const PageText& reader) {
        for (int n = next_++; n < pages_; n = next_++) {
            if (!alive_()) return false;
            const int page = (first_page_ + n) % pages_;
            const std::vector<int> wanted = wanted_();
            const bool is_wanted = std::find(wanted.begin(), wanted.end(), page) != wanted.end();
            // The first hit is shown as soon as it is found: until then
            // every page is placed (a page without hits costs no more).
            const bool delivered =
                !found_first_ || is_wanted ? place(reader, page) : count(reader, page);
            if (!delivered) return false;
            if (++done_ == pages_ && !post_(finished_)) return false;
        }
        return alive_();
    }

    // Places, with `reader`, the pages asked for that are counted and not
    // yet placed.
    bool place_wanted(const PageText& reader) {
        for (int page : wanted_()) {
            if (!alive_()) return false;
            if (page < 0 || page >= pages_) continue;
            {
                std::lock_guard<std::mutex> guard(lock_);
                const auto at = static_cast<size_t>(page);
                if (placed_[at] || counts_[at] <= 0) continue;
            }
            if (!place(reader, page)) return false;
        }
        return true;
    }

  private:
    bool place(const PageText& reader, int page) {
        const auto found = reader.find_on_page(page, needle_);
        std::vector<SearchHit> hits;
        if (found)
            for (const std::vector<QRectF>& boxes : *found) hits.push_back({page, boxes});
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto at = static_cast<size_t>(page);
            placed_[at] = true;
            counts_[at] = static_cast<int>(hits.size());
        }
        if (!hits.empty()) found_first_ = true;
        return deliver(page, std::move(hits), found ? PageRead::Placed : PageRead::Unread);
    }

    bool count(const PageText& reader, int page) {
        const std::optional<int> found = reader.count_on_page(page, needle_);
        const int n = std::max(0, found.value_or(0));
        {
            std::lock_guard<std::mutex> guard(lock_);
            counts_[static_cast<size_t>(page)] = n;
        }
        return deliver(page, std::vector<SearchHit>(static_cast<size_t>(n), SearchHit{page, {}}),
                       found ? PageRead::Counted : PageRead::Unread);
    }

    bool deliver(int page, std::vector<SearchHit> hits, PageRead read) {
        return post_([page_done = page_done_, page, hits = std::move(hits), read] {
            page_done(page, hits, read);
        });
    }

    const int pages_;
    const int first_page_;
    const QString needle_;
    const std::function<bool()> alive_;
    const std::function<std::vector<int>()> wanted_;
    const Post post_;
    const TextSearch::PageDone page_done_;
    const TextSearch::Finished finished_;
    std::atomic<int> next_{0};  // the next page to take, counted from the first page
    std::atomic<int> done_{0};  // pages delivered
    std::atomic<bool> found_first_{false};
    std::mutex lock_;          // over the two lists
    std::vector<int> counts_;  // hits on each page; -1 until counted
    std::vector<bool> placed_;
};

}  // namespace

TextSearch::TextSearch(QObject* receiver, PageDone page_done, Finished finished)
    : shared_(std::make_shared<Shared>()) {
    shared_->receiver = receiver;
    shared_->page_done = std::move(page_done);
    shared_->finished = std::move(finished);
}

TextSearch::~TextSearch() {
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->receiver = nullptr;
        ++shared_->current;
    }
    shared_->wake.notify_all();
}

void TextSearch::stop() {
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        ++shared_->current;
        shared_->wanted.clear();
    }
    shared_->wake.notify_all();
}

void TextSearch::place(std::vector<int> pages) {
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->wanted = std::move(pages);
        ++shared_->wanted_serial;
    }
    shared_->wake.notify_all();
}

void TextSearch::start(std::shared_ptr<const PageText> text, int pages, const QString& needle,
                       int first_page) {
    stop();
    const quint64 id = shared_->current;
    if (!text || pages <= 0 || needle.isEmpty()) return;
    first_page = std::clamp(first_page, 0, pages - 1);
    // Hands `work` to the receiver's thread, unless this search is
    // forgotten by the time it gets there.
    auto post = [shared = shared_, id](std::function<void()> work) {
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
    auto wanted = [shared = shared_] {
        std::lock_guard<std::mutex> guard(shared->lock);
        return shared->wanted;
    };
    auto pass = std::make_shared<SearchPass>(
        pages, first_page, needle, [shared = shared_, id] { return shared->current == id; }, wanted,
        post, shared_->page_done, shared_->finished);
    // A long document's pages are shared with a second reader, on a thread
    // of its own, from the moment it is open.
    if (pages >= PAGES_WORTH_A_SECOND_READER) {
        std::thread([text, pass] {
            if (const std::shared_ptr<const PageText> helper = text->another_reader())
                pass->count_pages(*helper);
        }).detach();
    }
    std::thread([shared = shared_, text, pass, id] {
        if (!pass->count_pages(*text)) return;
        // Counted (or the last pages being counted by the other reader):
        // from now on only what is asked for, until the search is
        // forgotten.
        quint64 seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(shared->lock);
                shared->wake.wait(
                    guard, [&] { return shared->current != id || shared->wanted_serial != seen; });
                if (shared->current != id) return;
                seen = shared->wanted_serial;
            }
            if (!pass->place_wanted(*text)) return;
        }
    }).detach();
}

}  // namespace lumbrel
