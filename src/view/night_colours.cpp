/*
 * Turns a page's lightness round in place for night reading, pixel by pixel on 32-bit data; images
 * in any other format are converted to premultiplied ARGB first.
 */
#include "view/night_colours.h"

#include <algorithm>

namespace lumbrel {

void invert_lightness(QImage& image) {
    if (image.isNull()) return;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            // Premultiplied channels run up to alpha, not 255.
            const int top = premultiplied ? alpha : 255;
            const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            // White (255,255,255) gives shift -255, so black; pure red (255,0,0) gives shift 0 and
            // stays red. Since min and max lie within 0..top, every result stays within 0..top,
            // premultiplied or not.
            const int shift = top - std::max({r, g, b}) - std::min({r, g, b});
            line[x] = qRgba(r + shift, g + shift, b + shift, alpha);
        }
    }
}

}  // namespace lumbrel
