#pragma once
// The arithmetic of the continuous page view: where each page stands on the
// page canvas at a given scale, which pages are in view and which page the
// counter names. Pure code: no widgets.

#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace lumbrel {

inline constexpr int GAP = 14;  // pixels around the column and between pages
// The scale (pixels per point) at which a page shows at its printed size:
// 96 of the window's pixels to the inch, 72 points. The zoom is shown as a
// percentage of it.
inline constexpr double ACTUAL_SIZE_SCALE = 96.0 / 72.0;
inline constexpr double MIN_ZOOM_PERCENT = 10;
inline constexpr double MAX_ZOOM_PERCENT = 6400;
inline constexpr double MIN_SCALE = ACTUAL_SIZE_SCALE * MIN_ZOOM_PERCENT / 100;
inline constexpr double MAX_SCALE = ACTUAL_SIZE_SCALE * MAX_ZOOM_PERCENT / 100;
inline constexpr int MIN_VIEW_WIDTH = 200;  // narrower canvases lay out as if this wide
// The scroll region never grows past this many pixels in either direction,
// whatever the page count and zoom: scroll bars count in plain integers.
inline constexpr long long MAX_REGION = 1LL << 30;

// How the scale follows the view: fitted to its width, the current page
// fitted whole, or a zoom the user chose.
enum class FitMode { Width, Page, None };

struct PageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PageRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Where a canvas point falls: the page and the point in points from that
// page's top-left corner.
struct PagePoint {
    int page;
    double x;
    double y;
};

struct PageLayout {
    std::vector<PageRect> pages;
    int region_width = 0;  // scroll region, from (0, 0)
    int region_height = 0;
    bool show_hbar = false;  // the column is wider than the view
};

// The width the layout works with: the canvas width, but at least
// MIN_VIEW_WIDTH.
int layout_view_width(int canvas_width);

// The largest page width, in points; 0 without pages.
double widest_page(const std::vector<QSizeF>& sizes);

// What the limits of the scale depend on: the widest page, in points, and
// the pages' number and heights.
struct ColumnExtent {
    double widest = 0;
    double total_height = 0;
    std::size_t count = 0;
};
ColumnExtent column_extent(const std::vector<QSizeF>& sizes);
// `count` pages, each of `size`: a first look before the whole document is
// known.
ColumnExtent uniform_column(QSizeF size, std::size_t count);

// Keeps a scale within MIN_SCALE..MAX_SCALE, and low enough that the scroll
// region stays within MAX_REGION.
double clamp_scale(double scale, const std::vector<QSizeF>& sizes);
double clamp_scale(double scale, const ColumnExtent& column);

// The fit-to-width scale for a canvas this wide, already clamped.
double fit_scale(int canvas_width, const std::vector<QSizeF>& sizes);
double fit_scale(int canvas_width, const ColumnExtent& column);

// A page of `size` points laid out at `scale`: its size in the canvas's
// whole pixels, at least one each way.
QSize laid_out_size(QSizeF size, double scale);

// The scale at which page `size` shows whole in a canvas of this size: its
// width and its height both fit, already clamped.
double fit_page_scale(QSize canvas, QSizeF size, const std::vector<QSizeF>& sizes);

// The zoom as the window shows it: a whole percentage of the actual size.
int zoom_percent(double scale);
// A zoom typed by the user: "150", "150%" or "150 %", a decimal point
// allowed; none for anything else or outside MIN_ZOOM_PERCENT to
// MAX_ZOOM_PERCENT.
std::optional<double> parse_zoom_percent(const QString& typed);

// Lays the pages out in one column at `scale`.
PageLayout layout_pages(const std::vector<QSizeF>& sizes, int canvas_width, double scale);

// First and last page touching the canvas band [top, top + height], or
// (0, 0) when none does.
std::pair<int, int> visible_range(const std::vector<PageRect>& pages, double top, double height);

// The pages that hold bitmaps: the visible ones and one more on either side.
std::pair<int, int> wanted_range(std::pair<int, int> visible, int page_count);

// The page number (1-based) the counter names: the last page whose top lies
// at or above the line 35 % of the view's height below its top, and page 1
// while the view is at the top; 0 without pages.
int current_page(const std::vector<PageRect>& pages, double top, double height);

}  // namespace lumbrel
