#pragma once
// The "Pages" side panel: a thumbnail of every page in one column, each
// with its label under it. The current page's thumbnail is framed, a click
// on one goes there, and the panel scrolls along with the page view unless
// the reader is scrolling it themselves.
//
// Nothing here is a widget per page: the column is laid out as arithmetic
// (thumbnail_layout.h) and painted slot by slot, so a document of twenty
// thousand pages costs no more than one of twenty. Thumbnails are drawn on
// a render worker of the panel's own, only those in view, and only while
// the page view has nothing left to draw: they never hold up its pages.
// Until its thumbnail arrives a page shows as a blank sheet of its shape.
//
// All calls come from the window's thread.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPixmap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "view/page_renderer.h"
#include "view/render_worker.h"
#include "view/thumbnail_layout.h"

class QPainter;
class QTimer;

namespace lumbrel {

class PageView;

// At most this many thumbnails, and this many bytes of them, are held; the
// ones in view always are.
inline constexpr int THUMBNAIL_CACHE_COUNT = 300;
inline constexpr long long THUMBNAIL_CACHE_BYTES = 48LL * 1024 * 1024;
// After the reader scrolls the panel, it leaves the current page's
// thumbnail where they put it for this long.
inline constexpr int THUMBNAIL_FOLLOW_PAUSE_MS = 1500;
// A page whose drawing came back empty this often while the page view was
// busy counts as one the engine cannot draw.
inline constexpr int THUMBNAIL_TRIES = 3;

class ThumbnailPanel : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // `pages` is the page view beside the panel: its drawing goes first.
    explicit ThumbnailPanel(PageView* pages, QWidget* parent = nullptr);
    ~ThumbnailPanel() override;

    // The document's pages (sizes in points) drawn by `renderer`; none
    // empties the panel. Every thumbnail and label held is let go.
    void set_document(std::shared_ptr<const PageRenderer> renderer,
                      std::shared_ptr<const std::vector<QSizeF>> sizes);
    // The pages' own labels, by page from 0; an empty one (or none) shows
    // the page's number. Called while painting: it must hold until the
    // next set_document or set_labels.
    void set_labels(std::function<QString(int)> label_of);
    // The page being read, from 0 (-1: none): framed, and kept in view.
    void set_current(int page);
    int current() const { return current_; }

    // --- what it shows ---
    const ThumbnailLayout& layout() const { return layout_; }
    int page_count() const { return static_cast<int>(sizes_->size()); }
    // The text under page `page`'s thumbnail.
    QString label_text(int page) const;
    // The slots shown now, first and last; first > last when none. (The
    // column is laid out only while the panel shows.)
    std::pair<int, int> pages_in_view() const;
    // Page `page`'s thumbnail in the viewport's pixels.
    QRect thumbnail_rect(int page) const;
    // The pages whose thumbnail is drawn and held (at whatever size), and
    // one of them; a null pixmap for a page not held.
    std::vector<int> drawn_pages() const;
    QPixmap thumbnail(int page) const;
    // The pages the engine could not draw: they keep their blank sheet,
    // marked, and are not asked for again for this document.
    const std::set<int>& failed_pages() const { return failed_; }
    // No thumbnail in view waits to be drawn, and none is on its way.
    bool drawing_done() const;
    // A thumbnail has been asked of the engine and has not come back yet.
    bool drawing_on_its_way() const { return asked_.has_value(); }

  signals:
    // A click on page `page`'s thumbnail (from 0).
    void page_chosen(int page);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Held {
        QPixmap pixmap;
        quint64 used = 0;
    };

    void lay_out();
    void set_scroll(int top);
    bool reader_is_scrolling() const;
    void follow_current();
    int page_under(QPoint viewport_pos) const;
    QSize wanted_pixels(int page) const;
    // Asks for the next thumbnail in view once the page view is idle.
    void schedule_drawing();
    void draw_next();
    void take_drawn(const RenderRequest& request, const QImage& image);
    void trim_cache();
    void paint_slot(QPainter& painter, int page);

    PageView* pages_;
    std::shared_ptr<const PageRenderer> renderer_;
    std::shared_ptr<const std::vector<QSizeF>> sizes_;
    std::function<QString(int)> label_of_;
    ThumbnailLayout layout_;
    int current_ = -1;
    int hovered_ = -1;
    int pressed_ = -1;
    int label_height_ = 0;
    bool scrolling_myself_ = false;
    bool needs_layout_ = true;       // the document or the width changed while hidden
    QElapsedTimer reader_scrolled_;  // since the reader last scrolled the panel
    std::map<int, Held> held_;
    quint64 use_clock_ = 0;
    std::set<int> failed_;
    std::map<int, int> empty_tries_;      // empty drawings while the page view was busy, by page
    quint64 generation_ = 0;              // the document; drawings for an earlier one are dropped
    std::optional<RenderRequest> asked_;  // the one drawing on its way
    quint64 view_moves_ = 0;              // the page view's moves and layouts so far
    quint64 view_moves_when_asked_ = 0;
    QTimer* next_drawing_;  // a short wait before asking, so that a fling draws where it stops
    QTimer* view_watch_;    // looks again while the page view is drawing
    RenderWorker worker_;
};

}  // namespace lumbrel
