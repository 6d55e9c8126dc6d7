#pragma once
// The arithmetic of the page thumbnails beside the page view: where each
// page's thumbnail and its label stand in the panel's one column, which of
// them a scroll position shows, which one a point falls on, and where the
// panel scrolls to bring one into view. Pure code: no widgets.
//
// Every page has a slot: clear space above, the thumbnail (as wide as the
// column allows, shorter for a wide page, narrower for a very tall one),
// then its label on a line of its own. Slots stand one under the other
// from the top of the panel's content.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <optional>
#include <utility>
#include <vector>

namespace lumbrel {

inline constexpr int THUMB_SIDE = 18;       // clear space left and right of a thumbnail
inline constexpr int THUMB_ABOVE = 12;      // clear space above a thumbnail
inline constexpr int THUMB_LABEL_GAP = 4;   // between a thumbnail and its label
inline constexpr int THUMB_BELOW = 4;       // under the label
inline constexpr int THUMB_MIN_WIDTH = 32;  // however narrow the panel
inline constexpr int THUMB_MAX_WIDTH = 240;
// A thumbnail is at most this many times as tall as the column is wide: a
// page longer than that is shown narrower.
inline constexpr double THUMB_MAX_TALLNESS = 1.5;

struct ThumbnailSlot {
    int top = 0;     // in the panel's content
    int height = 0;  // the whole slot, clear space included
    QRect page;      // the thumbnail, in the panel's content
    QRect label;     // the line of its label, as wide as the column

    int bottom() const { return top + height; }  // one past the last row
};

struct ThumbnailLayout {
    std::vector<ThumbnailSlot> items;
    int width = 0;   // the content's width: the panel's, or the least it lays out for
    int height = 0;  // the content's height, clear space under the last label included
};

// How wide the thumbnails are in a panel `panel_width` pixels wide.
int thumbnail_column_width(int panel_width);

// Lays out one slot per page of `sizes` (points) for a panel `panel_width`
// wide whose labels are `label_height` pixels high.
ThumbnailLayout layout_thumbnails(const std::vector<QSizeF>& sizes, int panel_width,
                                  int label_height);

// The first and last slot touching the band [top, top + height) of the
// content; first > last when none does.
std::pair<int, int> thumbnails_in_view(const ThumbnailLayout& layout, int top, int height);

// The slot under a point of the content; -1 where there is none.
int thumbnail_at(const ThumbnailLayout& layout, QPoint at);

// Where the panel's top scrolls to so that slot `index` shows whole in a
// view `height` high now at `top`: the least move, with the thumbnail's
// clear space; its top when it is taller than the view. None when it shows
// whole already (or there is no such slot).
std::optional<int> scroll_to_show(const ThumbnailLayout& layout, int index, int top, int height);

// A thumbnail's size in device pixels on a screen of this pixel ratio.
QSize thumbnail_pixels(const QRect& page, double pixel_ratio);

}  // namespace lumbrel
