#pragma once
// Where a document lets the reader go: the links on its pages and its
// outline (bookmarks), read with QPDF. Places are in points from the
// top-left corner of the page as shown. Pure code: no widgets.

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace lumbrel {

// What one reading takes from a document at most, however much it claims:
// a damaged or hostile file must not hold the memory or the time of the
// whole program. Outline entries, links and page label ranges count as
// items; every string counts each time it is used, shared or not.
inline constexpr std::size_t NAVIGATION_MAX_ITEMS = 100000;
inline constexpr std::size_t NAVIGATION_MAX_STRING = 64 * 1024;       // bytes of one string
inline constexpr std::size_t NAVIGATION_MAX_TEXT = 16 * 1024 * 1024;  // bytes of all of them

// A place in the document: a page (from 0) and, where the document names
// it, the point to bring into view.
struct Destination {
    int page = 0;
    std::optional<QPointF> at;
};

// A link area on a page: it goes to a place in the document, or to an
// address (`uri`), or nowhere the program follows.
struct PageLink {
    QRectF area;
    std::optional<Destination> go_to;
    QString uri;
};

struct OutlineEntry {
    QString title;
    std::optional<Destination> go_to;
    std::vector<OutlineEntry> children;
};

struct Navigation {
    std::vector<std::vector<PageLink>> links;  // one list per page
    std::vector<OutlineEntry> outline;
    // Each page's own label ("iv", "A-3"), one per page; none when the
    // document gives no labels.
    std::vector<QString> labels;
    // A limit above stopped the reading, or the outline loops: what was read
    // before stays, the rest is missing.
    bool cut_short = false;
};

// Reads the links, the outline and the page labels. Whatever cannot be read is left out;
// never throws, never writes to stdout or stderr. A title or a page label
// prefix longer than NAVIGATION_MAX_STRING is cut; an address that long is
// not followed.
Navigation read_navigation(const QByteArray& data, const QString& password);

}  // namespace lumbrel
