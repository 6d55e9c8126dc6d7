#pragma once
// The arithmetic of a print job: where a page lands on the paper, how large
// its bitmap is, and the job's name as the spooler gets it. Pure code, free
// of Qt and of the operating system, shared by the Windows and the Qt
// printing layers.

#include <cstddef>
#include <vector>

#include "printing/print_pages.h"

namespace lumbrel {

// The highest rendering resolution, in dots per inch of paper, whatever the
// printer's own resolution: the device stretches the bitmap the rest of the
// way. Keeps a letter page's bitmap at no more than 2550 x 3300 pixels.
inline constexpr int MAX_PRINT_DPI = 300;
// A printer that reports no resolution (0) is taken to have this one.
inline constexpr int FALLBACK_PRINT_DPI = 300;
// The spooler sees at most this many characters of the job's name.
inline constexpr std::size_t MAX_JOB_NAME_CHARS = 250;

// What the printer offers: the printable area in device pixels, and its
// resolution in device pixels per inch across and down (0 or less counts as
// FALLBACK_PRINT_DPI).
struct PrintableArea {
    int width = 0;
    int height = 0;
    int dpi_x = 0;
    int dpi_y = 0;
};

// Where one page goes. The destination rectangle is in device pixels,
// relative to the printable area's top-left corner.
struct PagePlacement {
    bool rotate = false;  // the page is turned a quarter turn clockwise
    double factor = 1.0;  // the page's shrink factor, at most 1
    int x = 0;
    int y = 0;
    int width = 0;       // destination width on the paper (after the turn)
    int height = 0;      // destination height on the paper
    double scale = 0.0;  // rendering scale, bitmap pixels per page point
    // The bitmap the engine renders, of the page as shown (before the turn):
    // the page's size in points times `scale`, rounded to the nearest whole
    // number (halves to the even one), at least 1 pixel each way.
    int bitmap_width = 1;
    int bitmap_height = 1;
};

// Places a page of `width_pt` x `height_pt` points (as shown, rotation
// applied) on `area`: turned when exactly one of page and area is wider than
// it is tall, shrunk to fit but never enlarged, centred (halves rounded
// down), rendered at the smaller of (device pixels across the page's own
// width ÷ its width in points) and MAX_PRINT_DPI ÷ 72 pixels per point.
// Degenerate sizes (0 or less) give an empty destination, never a division
// by zero.
PagePlacement place_page(double width_pt, double height_pt, const PrintableArea& area);

// The most one band of a page's bitmap holds: a page is drawn and sent a
// band at a time, so that a job's memory stays bounded whatever the paper.
inline constexpr std::size_t PRINT_BAND_BYTES = 16u * 1024 * 1024;

// One band of a page: the part of its bitmap as the engine draws it (before
// any turn), and where that part lands on the printable area once turned.
struct PrintBand {
    PixelRect part;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The page placed as `p`, cut into bands from the top of the paper down,
// each bitmap at most `max_bytes` (three bytes a pixel): rows of the page,
// or for a page turned clockwise, columns from its left. The bands abut on
// whole device pixels and cover the destination exactly. None for an empty
// destination.
std::vector<PrintBand> print_bands(const PagePlacement& p,
                                   std::size_t max_bytes = PRINT_BAND_BYTES);

// `band` of page `index` of `pages`, placed as `p`, as it goes on the
// paper: drawn, then turned with the page. Throws what the engine throws.
PageBitmap band_bitmap(const PrintPages& pages, int index, const PagePlacement& p,
                       const PrintBand& band);

// How many UTF-16 code units of `text` (`length` units) make up its first
// `max_chars` characters, a surrogate pair counting as one character and
// never split.
std::size_t utf16_prefix_length(const char16_t* text, std::size_t length, std::size_t max_chars);

}  // namespace lumbrel
