#pragma once
// Finding a word in every page of a document, on a thread of its own, so
// that the window keeps answering on a long document. The pages are read
// from a start page to the end and then from the first page round to it;
// each page's hits go back to the receiver's thread as soon as the page is
// read. Starting another search forgets the one before: its pages no longer
// arrive.
//
// Placing a hit (finding the boxes where it stands) costs far more than
// counting it, so the pass counts: only the first page with hits, and the
// pages the receiver asks for (those in view), come with their boxes. Any
// other page's hits arrive unplaced, and are placed once asked for, during
// the pass or after it, until the search is stopped.

#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "find/page_text.h"

namespace lumbrel {

struct SearchHit {
    int page = 0;
    std::vector<QRectF> boxes;  // points, from the page's top-left corner; none until placed
};

// How a page's hits arrive.
enum class PageRead {
    Placed,   // the hits, each with its boxes
    Counted,  // as many hits as there are, without boxes yet
    Unread,   // the engine could not read the page: no hits
};

class TextSearch {
  public:
    // A page's hits (none for a page without any), as `read` says; asked
    // to place them, the same page comes again, placed. `finished` once
    // every page has been counted. Both run on the receiver's thread.
    using PageDone =
        std::function<void(int page, const std::vector<SearchHit>& hits, PageRead read)>;
    using Finished = std::function<void()>;
    TextSearch(QObject* receiver, PageDone page_done, Finished finished);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Searches `pages` pages of `text` for `needle`, letter case ignored.
    void start(std::shared_ptr<const PageText> text, int pages, const QString& needle,
               int first_page);
    // Places the hits of `pages` next, ahead of the pass: replaces what
    // was asked before. Pages placed already, or without hits, are skipped.
    void place(std::vector<int> pages);
    void stop();

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Where `needle` stands in `text`, letter case ignored: the index of each
// occurrence, overlapping ones excluded.
std::vector<int> occurrences(const QString& text, const QString& needle);

}  // namespace lumbrel
