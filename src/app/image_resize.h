#pragma once
// Image scaling for the program's artwork. Pure code: no widgets.

#include <QColor>
#include <QImage>
#include <optional>

namespace lumbrel {

// The width an image of w × h pixels gets when scaled to `height`:
// max(1, w × height ÷ h) rounded to the nearest whole number, halves to the
// even one, computed exactly.
int scaled_width(int w, int h, int height);

// Lanczos (a = 3) resampling of `source` to exactly `size`, transparency
// kept. A null image when the source is null or the size is empty.
QImage lanczos_resize(const QImage& source, QSize size);

// `image` drawn over a solid rectangle of `backdrop`: opaque, same size.
QImage composite_over(const QImage& image, const QColor& backdrop);

}  // namespace lumbrel
