/*
 * Lays pages out in one column on a scroll canvas and answers view questions against that layout.
 * The scale helpers bound any scale by the zoom limits and by MAX_REGION through a ColumnExtent.
 * layout_pages turns sizes and a scale into PageRects from top to bottom. visible_range,
 * wanted_range and current_page then search those rects, relying on their y values ascending.
 */
#include "view/page_layout.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {

namespace {

// int() of a non-negative product, as whole pixels; the fraction is cut.
long long cut(double v) {
    // For non-negative values floor equals truncation: 612 * 1.5 gives 918, and 612 * 1.3333 gives
    // 815.
    return static_cast<long long>(std::floor(v));
}

}  // namespace

int layout_view_width(int canvas_width) {
    return std::max(MIN_VIEW_WIDTH, canvas_width);
}

double widest_page(const std::vector<QSizeF>& sizes) {
    double widest = 0;
    for (const QSizeF& s : sizes) widest = std::max(widest, s.width());
    return widest;
}

ColumnExtent column_extent(const std::vector<QSizeF>& sizes) {
    ColumnExtent column;
    column.widest = widest_page(sizes);
    for (const QSizeF& s : sizes) column.total_height += s.height();
    column.count = sizes.size();
    return column;
}

ColumnExtent uniform_column(QSizeF size, std::size_t count) {
    ColumnExtent column;
    if (count == 0) return column;
    column.widest = size.width();
    column.total_height = size.height() * static_cast<double>(count);
    column.count = count;
    return column;
}

double clamp_scale(double scale, const ColumnExtent& column) {
    double limit = MAX_SCALE;
    // There are count + 1 gaps: above the first page, between pages and below the last. Three
    // pages take 4 * 14 = 56 pixels, so the pages themselves get the rest of MAX_REGION.
    const double room = static_cast<double>(MAX_REGION) - GAP * (column.count + 1.0);
    if (column.total_height > 0) limit = std::min(limit, room / column.total_height);
    if (column.widest > 0) limit = std::min(limit, room / column.widest);
    return std::max(MIN_SCALE, std::min(limit, scale));
}

double clamp_scale(double scale, const std::vector<QSizeF>& sizes) {
    return clamp_scale(scale, column_extent(sizes));
}

double fit_scale(int canvas_width, const ColumnExtent& column) {
    // Without pages, or with only zero-width ones, the scale starts from 1 and is then clamped.
    if (column.widest <= 0) return clamp_scale(1.0, column);
    const int view_w = layout_view_width(canvas_width);
    // For example, a canvas 800 wide with a widest page of 612 points gives (800 - 28) / 612 ≈
    // 1.261 before clamping.
    return clamp_scale((view_w - 2 * GAP) / column.widest, column);
}

double fit_scale(int canvas_width, const std::vector<QSizeF>& sizes) {
    return fit_scale(canvas_width, column_extent(sizes));
}

QSize laid_out_size(QSizeF size, double scale) {
    // The floor of one pixel keeps tiny pages visible at low zoom, and the MAX_REGION cap keeps
    // the int casts below in range.
    const long long width = std::max(1LL, cut(size.width() * scale));
    const long long height = std::max(1LL, cut(size.height() * scale));
    return QSize(static_cast<int>(std::min(width, MAX_REGION)),
                 static_cast<int>(std::min(height, MAX_REGION)));
}

double fit_page_scale(QSize canvas, QSizeF size, const std::vector<QSizeF>& sizes) {
    const double by_width = fit_scale(canvas.width(), sizes);
    if (size.height() <= 0) return by_width;
    // At least 1, so a canvas shorter than both gaps still yields a positive scale, which
    // clamp_scale then raises to MIN_SCALE.
    const double room = std::max(1, canvas.height() - 2 * GAP);
    return clamp_scale(std::min(by_width, room / size.height()), sizes);
}

int zoom_percent(double scale) {
    // For example, scale 2.0 gives 2 / 1.3333 * 100 = 150.
    return static_cast<int>(std::lround(scale / ACTUAL_SIZE_SCALE * 100));
}

std::optional<double> parse_zoom_percent(const QString& typed) {
    QString text = typed.trimmed();
    if (text.endsWith(QLatin1Char('%'))) text.chop(1);
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text)
        if (!c.isDigit() && c != QLatin1Char('.')) return std::nullopt;
    bool ok = false;
    const double percent = text.toDouble(&ok);
    if (!ok || percent < MIN_ZOOM_PERCENT || percent > MAX_ZOOM_PERCENT) return std::nullopt;
    return percent;
}

PageLayout layout_pages(const std::vector<QSizeF>& sizes, int canvas_width, double scale) {
    PageLayout out;
    const long long view_w = layout_view_width(canvas_width);
    long long content_w = 0;
    // Measured with cut, like laid_out_size but without its one-pixel floor.
    for (const QSizeF& s : sizes) content_w = std::max(content_w, cut(s.width() * scale));
    const bool column_fits = content_w <= view_w - 2 * GAP;

    long long y = GAP;
    out.pages.reserve(sizes.size());
    for (const QSizeF& s : sizes) {
        const QSize laid = laid_out_size(s, scale);
        // When the column fits, each page is centred by its own width. Otherwise every page starts
        // at GAP, so the column is scrolled from its left edge.
        const long long x =
            column_fits ? std::max<long long>(GAP, (view_w - laid.width()) / 2) : GAP;
        out.pages.push_back({static_cast<int>(x), static_cast<int>(std::min(y, MAX_REGION)),
                             laid.width(), laid.height()});
        // y is a long long, so a tall column cannot wrap around. Each page's y is capped at
        // MAX_REGION above.
        y += laid.height() + GAP;
    }
    // The region is never narrower than the view, so a narrow column still gets a full-width
    // background.
    const long long total_w = std::max(content_w + 2 * GAP, view_w);
    out.region_width = static_cast<int>(std::min(total_w, MAX_REGION));
    out.region_height = static_cast<int>(std::min(y, MAX_REGION));
    // Measured against the canvas itself: on a canvas narrower than the
    // layout's minimum width the pages run past its edge.
    out.show_hbar = total_w > canvas_width;
    return out;
}

std::pair<int, int> visible_range(const std::vector<PageRect>& pages, double top, double height) {
    const double bottom = top + height;
    // Pages stand in ascending order, so the first visible one is found by
    // bisection and the scan stops at the first page below the view.
    auto first = std::partition_point(pages.begin(), pages.end(), [&](const PageRect& p) {
        // True only for pages lying wholly above the band, a prefix when y ascends.
        return static_cast<double>(p.y) + p.height < top;
    });
    if (first == pages.end() || first->y > bottom) return {0, 0};
    auto last = first;
    while (last + 1 != pages.end() && (last + 1)->y <= bottom) ++last;
    return {static_cast<int>(first - pages.begin()), static_cast<int>(last - pages.begin())};
}

std::pair<int, int> wanted_range(std::pair<int, int> visible, int page_count) {
    return {std::max(0, visible.first - 1), std::min(page_count - 1, visible.second + 1)};
}

int current_page(const std::vector<PageRect>& pages, double top, double height) {
    if (pages.empty()) return 0;
    // At the top the first page is the one being read, however many small
    // pages the line passes at a low zoom.
    if (top <= 0) return 1;
    // For example, top 1000 and height 800 put the line at 1280. The count of pages whose top is
    // at or above it is the 1-based number of the last such page.
    const double line = top + 0.35 * height;
    auto after = std::partition_point(pages.begin(), pages.end(),
                                      [&](const PageRect& p) { return p.y <= line; });
    // A line above the first page's top still names page 1.
    return std::max(1, static_cast<int>(after - pages.begin()));
}

}  // namespace lumbrel
