#pragma once
// What a search of one document has found: the hits page by page, in
// document order, and which of them is current. Pure code: the find bar
// shows it, the document's session keeps it.

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "find/text_search.h"

namespace lumbrel {

class FindResults {
  public:
    // Forgets every hit. The search that follows starts at `start_page`
    // and wraps round: until the user steps, the current hit is its first
    // hit in that order, whichever page arrives first (pages may be read
    // by more than one reader at once).
    void clear(int start_page = 0);
    // The hits of `page`, which may arrive in any page order (a search
    // starts at the page in view and wraps round), and again once placed:
    // they replace the page's hits before. The current hit stays the same
    // hit, but for the first hit in search order, which is current until
    // the user steps. True when this made a hit current.
    bool take_page(int page, const std::vector<SearchHit>& hits, bool placed = true);
    // Whether the hits of `page` came with their boxes.
    bool placed(int page) const;
    // Moves the current hit by `by` (wrapping round); from none, +1 goes to
    // the first hit and -1 to the last. False when there is no hit.
    bool step(int by);

    int count() const { return total_; }
    bool empty() const { return by_page_.empty(); }
    std::optional<int> current() const { return current_; }  // index in document order
    std::optional<SearchHit> current_hit() const;
    // The n-th hit in document order.
    std::optional<SearchHit> at(int n) const;
    const std::map<int, std::vector<SearchHit>>& by_page() const { return by_page_; }

  private:
    // The index of the first hit of `page` (or of the page after it).
    int first_index_of(int page) const;
    // Where `page` comes in the search: the start page first, the pages
    // before it last.
    long long search_order(int page) const;

    std::map<int, std::vector<SearchHit>> by_page_;
    std::set<int> unplaced_;  // pages whose hits are counted, not yet placed
    int total_ = 0;
    std::optional<int> current_;
    int start_page_ = 0;
    bool stepped_ = false;  // the user moved the current hit
};

}  // namespace lumbrel
