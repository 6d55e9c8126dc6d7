/*
 * Copies each pixel's blue, green and red into three bytes, dropping the fourth byte; row padding
 * keeps white() fill.
 */
#include "printing/printer_bitmap.h"

namespace lumbrel {

PageBitmap printer_bitmap(const QImage& drawn) {
    PageBitmap bitmap = PageBitmap::white(drawn.width(), drawn.height());
    const std::size_t stride = bitmap.stride();
    for (int y = 0; y < drawn.height(); ++y) {
        // Each scanline is read as QRgb values, matching the RGB32 image the header expects.
        const auto* in = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        unsigned char* out = bitmap.pixels.data() + y * stride;
        for (int x = 0; x < drawn.width(); ++x, out += 3) {
            out[0] = static_cast<unsigned char>(qBlue(in[x]));
            out[1] = static_cast<unsigned char>(qGreen(in[x]));
            out[2] = static_cast<unsigned char>(qRed(in[x]));
        }
    }
    return bitmap;
}

}  // namespace lumbrel
