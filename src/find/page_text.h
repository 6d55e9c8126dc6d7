#pragma once
// The text of a document's pages, as searching and copying need it. The
// engine's document is the real source; tests may pass their own.

#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace lumbrel {

// A run of a page's text and where it stands, in points from the page's
// top-left corner as shown.
struct TextSpan {
    QString text;
    std::vector<QRectF> boxes;
};

class PageText {
  public:
    virtual ~PageText() = default;
    // The page's text in reading order; empty for a page without text.
    virtual QString page_text(int page) const = 0;
    // Where the characters [start, start + length) of `page_text` stand.
    virtual std::vector<QRectF> text_boxes(int page, int start, int length) const = 0;
    // The text the reader selects by dragging from `from` to `to` (points);
    // none when it cannot be read at once (the caller keeps what it had).
    virtual std::optional<TextSpan> selection(int page, QPointF from, QPointF to) const = 0;
    // Every occurrence of `needle` on the page, letter case ignored, as the
    // boxes where it stands; none when the page could not be read. By
    // default from page_text and text_boxes (text_search.cpp).
    virtual std::optional<std::vector<std::vector<QRectF>>> find_on_page(
        int page, const QString& needle) const;
    // How often `needle` occurs on the page, letter case ignored, without
    // where; none when the page could not be read. By default from
    // page_text.
    virtual std::optional<int> count_on_page(int page, const QString& needle) const;
    // A second reader of the same document that works alongside this one,
    // for a long search to share out its pages; none when there is none.
    // It may take a while to open: call it off the window's thread.
    virtual std::shared_ptr<const PageText> another_reader() const { return nullptr; }
};

}  // namespace lumbrel
