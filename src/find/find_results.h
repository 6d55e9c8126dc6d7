#pragma once
// What a search of one document has found: the hits page by page, in
// document order, and which of them is current. Pure code: the find bar
// shows it, the document's session keeps it.

#include <map>
#include <optional>
#include <vector>

#include "find/text_search.h"

namespace lumbrel {

class FindResults {
  public:
    // Forgets every hit.
    void clear();
    // The hits of `page`, which may arrive in any page order (a search
    // starts at the page in view and wraps round). The current hit stays
    // the same hit; the first hits to arrive become current. True when
    // this made a hit current.
    bool take_page(int page, const std::vector<SearchHit>& hits);
    // Moves the current hit by `by` (wrapping round); from none, +1 goes to
    // the first hit and -1 to the last. False when there is no hit.
    bool step(int by);

    int count() const;
    bool empty() const { return by_page_.empty(); }
    std::optional<int> current() const { return current_; }  // index in document order
    std::optional<SearchHit> current_hit() const;
    // The n-th hit in document order.
    std::optional<SearchHit> at(int n) const;
    const std::map<int, std::vector<SearchHit>>& by_page() const { return by_page_; }

  private:
    std::map<int, std::vector<SearchHit>> by_page_;
    std::optional<int> current_;
};

}  // namespace lumbrel
