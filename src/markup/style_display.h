#pragma once
// Images that show the style in force on the toolbar's swatches.

#include <QColor>
#include <QImage>

namespace lumbrel {

// The object names of the toolbar's background swatch and of its
// "Background Colour" label: a press on either toggles the background
// pop-up.
inline constexpr const char* FILL_SWATCH_NAME = "background_colour";
inline constexpr const char* FILL_LABEL_NAME = "fill_label";

// The property, true on the toolbar's text style controls (font, size, B,
// I, U and both colours), that lets the note being typed stay open while
// one of them takes the keyboard.
inline constexpr const char* TEXT_STYLE_CONTROL = "lumbrel_text_style_control";

// The checkerboard that stands for "no background": side × side pixels,
// white, with the cells whose column plus row is even in grey
// (198, 203, 210). The top-left cell is grey.
QImage make_checker(int side = 20, int cell = 5);

// A side × side image of one colour.
QImage solid_swatch(const QColor& colour, int side = 20);

}  // namespace lumbrel
