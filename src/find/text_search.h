#pragma once
// Finding a word in every page of a document, on a thread of its own, so
// that the window keeps answering on a long document. The pages are read
// from a start page to the end and then from the first page round to it;
// each page's hits go back to the receiver's thread as soon as the page is
// read. Starting another search forgets the one before: its pages no longer
// arrive.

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
    std::vector<QRectF> boxes;  // points, from the page's top-left corner
};

class TextSearch {
  public:
    // A page's hits (none for a page without any; `read` false for a page
    // the engine could not read); `finished` once every page has been
    // tried. Both run on the receiver's thread.
    using PageDone = std::function<void(int page, const std::vector<SearchHit>& hits, bool read)>;
    using Finished = std::function<void()>;
    TextSearch(QObject* receiver, PageDone page_done, Finished finished);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Searches `pages` pages of `text` for `needle`, letter case ignored.
    void start(std::shared_ptr<const PageText> text, int pages, const QString& needle,
               int first_page);
    void stop();

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// Where `needle` stands in `text`, letter case ignored: the index of each
// occurrence, overlapping ones excluded.
std::vector<int> occurrences(const QString& text, const QString& needle);

}  // namespace lumbrel
