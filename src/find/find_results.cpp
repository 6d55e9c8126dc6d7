#include "find/find_results.h"

#include <algorithm>

namespace lumbrel {

void FindResults::clear(int start_page) {
    by_page_.clear();
    unplaced_.clear();
    total_ = 0;
    current_.reset();
    start_page_ = start_page;
    stepped_ = false;
}

long long FindResults::search_order(int page) const {
    return page >= start_page_ ? page - start_page_ : static_cast<long long>(page) + (1LL << 32);
}

int FindResults::first_index_of(int page) const {
    int index = 0;
    for (auto it = by_page_.begin(); it != by_page_.end() && it->first < page; ++it)
        index += static_cast<int>(it->second.size());
    return index;
}

bool FindResults::take_page(int page, const std::vector<SearchHit>& hits, bool placed) {
    if (placed)
        unplaced_.erase(page);
    else
        unplaced_.insert(page);
    const auto old = by_page_.find(page);
    const int before = old == by_page_.end() ? 0 : static_cast<int>(old->second.size());
    const int after = static_cast<int>(hits.size());
    if (before == 0 && after == 0) return false;
    // The current hit stays the same hit: hits gained or lost on an
    // earlier page (found after the search wrapped round, or placed)
    // move its index; on its own page it keeps its place among them.
    if (current_) {
        const int first = first_index_of(page);
        if (*current_ >= first + before)
            *current_ += after - before;
        else if (*current_ >= first)
            *current_ = first + std::min(*current_ - first, std::max(after - 1, 0));
    }
    if (after == 0)
        by_page_.erase(page);
    else
        by_page_[page] = hits;
    total_ += after - before;
    if (total_ == 0) {
        current_.reset();
        return false;
    }
    if (current_) {
        current_ = std::min(*current_, total_ - 1);
        // Hits earlier in the search than the current one, found by
        // another reader, take its place until the user steps.
        const std::optional<SearchHit> shown = at(*current_);
        if (after == 0 || stepped_ || !shown || search_order(page) >= search_order(shown->page))
            return false;
    }
    if (after == 0) return false;
    current_ = first_index_of(page);
    return true;
}

bool FindResults::placed(int page) const {
    return unplaced_.count(page) == 0;
}

bool FindResults::step(int by) {
    const int total = count();
    if (total == 0) return false;
    stepped_ = true;
    current_ = ((current_.value_or(by > 0 ? -1 : 0) + by) % total + total) % total;
    return true;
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
