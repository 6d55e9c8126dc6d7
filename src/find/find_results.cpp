#include "find/find_results.h"

namespace lumbrel {

void FindResults::clear() {
    by_page_.clear();
    current_.reset();
}

bool FindResults::take_page(int page, const std::vector<SearchHit>& hits) {
    if (hits.empty()) return false;
    // Hits on an earlier page (found after the search wrapped round) come
    // before the current one: it stays the same hit.
    if (current_) {
        const std::optional<SearchHit> shown = at(*current_);
        if (shown && shown->page > page) *current_ += static_cast<int>(hits.size());
    }
    by_page_[page] = hits;
    if (current_) return false;
    int index = 0;
    for (const auto& [p, list] : by_page_) {
        if (p == page) break;
        index += static_cast<int>(list.size());
    }
    current_ = index;
    return true;
}

bool FindResults::step(int by) {
    const int total = count();
    if (total == 0) return false;
    current_ = ((current_.value_or(by > 0 ? -1 : 0) + by) % total + total) % total;
    return true;
}

int FindResults::count() const {
    int total = 0;
    for (const auto& [page, list] : by_page_) total += static_cast<int>(list.size());
    return total;
}

std::optional<SearchHit> FindResults::at(int n) const {
    if (n < 0) return std::nullopt;
    for (const auto& [page, list] : by_page_) {
        if (n < static_cast<int>(list.size())) return list[n];
        n -= static_cast<int>(list.size());
    }
    return std::nullopt;
}

std::optional<SearchHit> FindResults::current_hit() const {
    return current_ ? at(*current_) : std::nullopt;
}

}  // namespace lumbrel
