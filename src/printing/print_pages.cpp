/*
 * Builds and reshapes the 24-bit page bitmaps and words the print dialog's failure text. white()
 * makes a bitmap whose rows are padded to stride(), and turned_clockwise() and cut() both copy
 * into such a fresh white bitmap, so any byte they do not write stays white. Both walk rows
 * through stride(), never through width times three.
 */
#include "printing/print_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumbrel {

std::string print_dialog_failure(unsigned long code) {
    char text[64];
    // %04lX pads to four upper-case digits and allows more, so 11 gives "000B"; 64 bytes hold the
    // text with up to sixteen digits.
    std::snprintf(text, sizeof text, "Print dialog failed (code 0x%04lX)", code);
    return text;
}

PageBitmap PageBitmap::white(int width, int height) {
    PageBitmap bitmap;
    bitmap.width = std::max(0, width);
    bitmap.height = std::max(0, height);
    // Padding bytes are set to 0xFF too; width 5 gives a stride of (15 + 3) / 4 * 4 = 16 bytes a
    // row.
    bitmap.pixels.assign(bitmap.stride() * static_cast<std::size_t>(bitmap.height), 0xFF);
    return bitmap;
}

PageBitmap turned_clockwise(const PageBitmap& bitmap) {
    PageBitmap out = PageBitmap::white(bitmap.height, bitmap.width);
    const std::size_t in_stride = bitmap.stride();
    const std::size_t out_stride = out.stride();
    // Source pixel (x, y) lands at (height - 1 - y, x). Walking tiles keeps
    // both bitmaps' rows in the cache on page-sized bitmaps.
    constexpr int TILE = 64;
    for (int y0 = 0; y0 < bitmap.height; y0 += TILE) {
        const int y1 = std::min(bitmap.height, y0 + TILE);
        for (int x0 = 0; x0 < bitmap.width; x0 += TILE) {
            const int x1 = std::min(bitmap.width, x0 + TILE);
            for (int y = y0; y < y1; ++y) {
                const unsigned char* in = bitmap.pixels.data() + y * in_stride;
                // The output column is height - 1 - y, so in a 2-wide, 3-high source the pixel (0,
                // 0) lands at column 2 of the output's row 0.
                const std::size_t out_x = static_cast<std::size_t>(bitmap.height - 1 - y) * 3;
                for (int x = x0; x < x1; ++x) {
                    // The output row is the source column x, since the output is as tall as the
                    // source is wide.
                    std::memcpy(out.pixels.data() + x * out_stride + out_x, in + x * 3, 3);
                }
            }
        }
    }
    return out;
}

PageBitmap cut(const PageBitmap& bitmap, const PixelRect& part) {
    // Clamping keeps right and bottom no smaller than left and top, so a part wholly outside gives
    // an empty bitmap; left -10 with width 30 on a 15-wide bitmap gives columns 0 to 15.
    const int left = std::clamp(part.left, 0, bitmap.width);
    const int top = std::clamp(part.top, 0, bitmap.height);
    const int right = std::clamp(part.left + part.width, left, bitmap.width);
    const int bottom = std::clamp(part.top + part.height, top, bitmap.height);
    PageBitmap out = PageBitmap::white(right - left, bottom - top);
    for (int y = top; y < bottom; ++y) {
        // Only the part's pixel bytes are copied; each row's padding keeps the white set by
        // white().
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y - top) * out.stride(),
                    bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.stride() +
                        static_cast<std::size_t>(left) * 3,
                    static_cast<std::size_t>(right - left) * 3);
    }
    return out;
}

}  // namespace lumbrel
