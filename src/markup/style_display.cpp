// The images the toolbar's swatches show.
#include "markup/style_display.h"

namespace lumbrel {

QImage make_checker(int side, int cell) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb grey = qRgb(198, 203, 210);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((x / cell + y / cell) % 2 == 0) image.setPixel(x, y, grey);
    return image;
}

QImage solid_swatch(const QColor& colour, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

}  // namespace lumbrel
