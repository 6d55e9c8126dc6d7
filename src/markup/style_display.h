#pragma once
// Images that show the style in force on the toolbar's swatches.

#include <QColor>
#include <QImage>

namespace lumbrel {

// The object name of the toolbar's "Background Colour" label: like the
// background swatch, a press on it toggles the background pop-up.
inline constexpr const char* FILL_LABEL_NAME = "fill_label";

// The checkerboard that stands for "no background": side × side pixels,
// white, with the cells whose column plus row is even in grey
// (198, 203, 210). The top-left cell is grey.
QImage make_checker(int side = 20, int cell = 5);

// A side × side image of one colour.
QImage solid_swatch(const QColor& colour, int side = 20);

}  // namespace lumbrel
