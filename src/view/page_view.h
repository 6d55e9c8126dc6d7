#pragma once
// The continuous page view: one column of pages, laid out for the view's
// width or a fixed zoom, drawn by a worker thread near the view only.
//
// It owns the layout, the scale, the fit mode, the bitmaps and when they
// are drawn. Whoever draws over the pages (the mark-ups) reads the layout
// and scale through this interface and redraws on `laid_out`. Everything
// here runs on the window's thread; drawings come back queued.

#include <QFrame>
#include <QPixmap>
#include <QSizeF>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/timer_queue.h"
#include "view/page_layout.h"
#include "view/page_renderer.h"
#include "view/render_worker.h"

class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsItem;
class QScrollBar;

namespace lumbrel {

class PageCanvas;

// A render waits this long after the view last moved, so that a burst of
// scrolling or zooming is drawn once, where it ends.
inline constexpr int RENDER_DELAY_MS = 70;
// The tiles held at once, beyond those in view, in bytes.
inline constexpr long long TILE_CACHE_BYTES = 96LL * 1024 * 1024;

class PageView : public QFrame {
    Q_OBJECT
  public:
    PageView(TimerQueue* timers, QWidget* parent = nullptr);
    ~PageView() override;

    // --- the document ---
    // Shows `sizes` pages (points, as shown) drawn by `renderer`, fitted to
    // the width, from the top.
    void set_document(std::shared_ptr<const PageRenderer> renderer, std::vector<QSizeF> sizes);
    // The same with the document's own list of sizes, shared rather than
    // copied.
    void set_document(std::shared_ptr<const PageRenderer> renderer,
                      std::shared_ptr<const std::vector<QSizeF>> sizes);
    // No document: two centred lines on the background instead of pages,
    // and under them a list to choose from (the documents read last): a
    // title and lines, each clickable unless it is dimmed.
    struct MessageLine {
        QString text;
        bool dimmed = false;
    };
    void show_message(const QString& headline, const QString& detail,
                      const QString& list_title = QString(),
                      const std::vector<MessageLine>& lines = {});
    // The list line at a canvas point, counted from 0; none off the lines
    // or on a dimmed one.
    std::optional<int> message_line_at(QPointF canvas_pos) const;
    bool has_pages() const { return renderer_ && !layout_.empty(); }

    // --- layout and zoom ---
    void relayout();
    // Zooms about the view's centre, or keeping the document point under
    // `view_pos` (viewport pixels) where it is.
    void zoom(double factor);
    void zoom_at(double factor, QPointF view_pos);
    void reset_zoom();             // back to fitting the width
    void fit_page();               // the current page whole in the view, from its top
    void set_scale(double scale);  // a fixed zoom
    // A fixed zoom as a percentage of the actual size, about the view's
    // centre.
    void set_zoom_percent(double percent);
    // The scale and fit mode a document is shown at, as kept from an earlier
    // reading: `scale` only counts for FitMode::None.
    void set_zoom(FitMode fit, double scale);
    // Pages shown with their lightness turned round, hue kept: light text
    // on dark pages. Only the page bitmaps change; what is drawn over them
    // keeps its colours.
    void set_night(bool night);
    bool night() const { return night_; }

    // --- moving the view ---
    void scroll_units(double units);  // a unit is a tenth of the view's height
    void scroll_pages(int pages);     // a page is nine tenths of it
    void scroll_to_top();
    void scroll_to_end();
    void pan_by(int dx, int dy);
    // Brings page `index` (from 0) to the top of the view, or its point
    // `at` (points) to the view's top edge.
    void go_to_page(int index, std::optional<QPointF> at = std::nullopt);
    // Brings `area` (points) of page `index` to the middle of the view.
    void centre_on(int index, const QRectF& area);

    // --- what it shows ---
    PageCanvas* canvas() const { return canvas_; }
    QScrollBar* vbar() const;
    QScrollBar* hbar() const;
    const std::vector<PageRect>& layout() const { return layout_; }
    const std::vector<QSizeF>& page_sizes() const { return *sizes_; }
    double scale() const { return scale_; }
    bool fit_width() const { return fit_ == FitMode::Width; }
    FitMode fit_mode() const { return fit_; }
    // The page under a canvas point and the point in that page's points.
    std::optional<PagePoint> page_at(QPointF canvas_pos) const;
    std::pair<int, int> visible_range() const;
    int current_page() const;  // 1-based; 0 without pages
    // A point of the document: a page (counted from 0) and a point on it,
    // in points from its top-left corner.
    struct Place {
        int page = 0;
        QPointF point;
    };
    // The point of the document at the view's top-left corner, which every
    // layout but a zoom keeps in place. None without pages.
    std::optional<Place> top_place() const { return place_at(QPointF(0, 0)); }
    // Brings `place` to the view's top-left corner.
    void show_place(const Place& place) { show_place_at(place, QPointF(0, 0)); }

    // --- its bitmaps ---
    // The whole-page bitmaps held, by page; some may be from an earlier
    // zoom, shown stretched until their sharp one arrives.
    const std::map<int, QPixmap>& whole_pages() const { return whole_; }
    // The tiles held, as (page, part in the page's device pixels).
    std::vector<std::pair<int, QRect>> tiles() const;
    // Nothing waits to be drawn or delivered.
    bool render_idle() const { return worker_.pending() == 0; }
    // Draws what the view needs now, without waiting for the view to rest.
    void render_now();
    // Waits up to `limit` for a drawing under way and takes it at once:
    // before the window's first paint, which then shows the page.
    void take_drawing_within(std::chrono::milliseconds limit);
    // The pages the engine could not draw: each shows so, with a Retry
    // button, and is not asked for again until retried.
    const std::set<int>& failed_pages() const { return failed_; }
    void retry_page(int page);

  signals:
    void page_changed(int current, int count);
    void scale_changed(double scale);
    // The scale or the fit mode changed.
    void zoom_changed();
    // The pages are about to move on the canvas: whatever stands on them at
    // fixed places must let go.
    void about_to_relayout();
    // The pages stand at new places: redraw what is drawn over them.
    void laid_out();
    // Every drawing asked for has arrived.
    void all_drawn();
    // The canvas has a new size.
    void canvas_resized();

  private:
    struct Tile {
        QGraphicsPixmapItem* item;
        quint64 used;
    };
    using TileKey = std::tuple<int, int, int>;  // page, left, top

    void on_resize(int width);
    void tell_zoom();
    void on_scrolled();
    void on_wheel(QPoint angle, QPoint pixels, Qt::KeyboardModifiers modifiers, QPointF view_pos);
    void lay_out(bool render_at_once);
    // The place the last layout kept, and the scroll values it gave.
    struct LaidPlace {
        Place place;
        int vbar = 0;
        int hbar = 0;
    };
    std::optional<LaidPlace> laid_place_;
    std::optional<Place> place_at(QPointF view_pos) const;
    void show_place_at(const Place& place, QPointF view_pos);
    void place_page_items();
    void drop_page_items();
    void clear_pages();
    void clear_tiles();
    void schedule_render();
    void request_renders();
    void take_rendered(const RenderRequest& request, QImage image);
    // Shows the held bitmap of `page` over the page's whole size on the
    // canvas, whatever its resolution.
    void place_whole(int page);
    void trim_tiles();
    void apply_scroll_steps();
    double pixel_ratio() const;
    QRectF view_rect() const;

    TimerQueue* timers_;
    PageCanvas* canvas_ = nullptr;
    std::shared_ptr<const PageRenderer> renderer_;
    std::shared_ptr<const std::vector<QSizeF>> sizes_ = no_pages();
    static std::shared_ptr<const std::vector<QSizeF>> no_pages();
    std::vector<PageRect> layout_;
    double scale_ = 1.0;
    FitMode fit_ = FitMode::Width;
    bool night_ = false;
    int last_width_ = 0;
    int last_height_ = 0;
    // What the last zoom_changed told.
    std::pair<double, FitMode> told_zoom_{0, FitMode::Width};
    TimerQueue::Handle render_job_ = 0;
    quint64 generation_ = 0;
    quint64 use_clock_ = 0;
    // The paper and the whole-page bitmap of the pages near the view only,
    // by page: items for every page of a long document would cost the
    // window's thread seconds at each layout.
    struct PageItems {
        QGraphicsRectItem* paper;
        QGraphicsPixmapItem* whole;
        QGraphicsItem* failure;  // "could not be drawn" and Retry; none for a drawn page
    };
    void drop_items(PageItems& items);
    void show_failure(int page, PageItems& items);
    std::map<int, PageItems> page_items_;
    std::set<int> failed_;  // pages the engine could not draw, until retried
    std::map<int, QPixmap> whole_;
    std::map<TileKey, Tile> tiles_;
    std::vector<QGraphicsItem*> message_items_;
    // Shown while there is no document.
    struct Message {
        QString headline;
        QString detail;
        QString list_title;
        std::vector<MessageLine> lines;
    };
    Message message_;
    std::vector<std::pair<QRectF, int>> message_line_boxes_;  // clickable lines, by index
    RenderWorker worker_;
};

}  // namespace lumbrel
