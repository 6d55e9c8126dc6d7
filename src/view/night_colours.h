#pragma once
// Night reading: a page's lightness turned round with its hue and
// saturation kept, so that black text on white paper becomes light text on
// a dark page while a red stays red. Turning twice gives the page back
// exactly. Pure code: no widgets.

#include <QImage>

namespace lumbrel {

// Turns every pixel of `image` (32 bits a pixel, as pages are drawn) in
// place: each channel c becomes c + 255 - max - min of the pixel's
// channels, which keeps hue and saturation and gives 255 - L for the
// lightness L. Other formats are converted first.
void invert_lightness(QImage& image);

}  // namespace lumbrel
