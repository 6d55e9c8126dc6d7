#pragma once
// The mark-up constants shared by the tools, the page view and the PDF
// composer. Lengths are PDF points unless a comment says pixels; colours are
// colour texts "#RRGGBB", the empty text meaning no colour.

#include <array>

#include "markup/kinds.h"

namespace lumbrel {

inline constexpr const char* TEXT_COLOUR = "#000000";  // text colour at start
inline constexpr const char* FILL_COLOUR = "";         // background at start: none

inline constexpr double TEXT_WIDTH = 240;  // width of a new note
inline constexpr double TEXT_SIZE = 8;     // type size at start
inline constexpr double MIN_TEXT_WIDTH = 40;
inline constexpr double MIN_TEXT_SIZE = 5;
inline constexpr double MAX_TEXT_SIZE = 96;

// The built-in families, in the order the font box lists them.
inline constexpr std::array<const char*, 3> FONT_FAMILIES = {"Helvetica", "Times", "Courier"};
inline constexpr const char* DEFAULT_FONT = "Helvetica";  // also whenever a family is empty

// Sizes listed in the size box; any size from MIN_TEXT_SIZE to MAX_TEXT_SIZE
// may be typed.
inline constexpr std::array<const char*, 15> SIZE_CHOICES = {
    "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "24", "28", "36", "48"};

inline constexpr double SHAPE_W = 150;  // size of a new shape
inline constexpr double SHAPE_H = 90;
inline constexpr double LINE_WIDTH = 1.5;  // stroke width of every shape

// Pen thicknesses for signature strokes, in points.
inline constexpr std::array<const char*, 4> PEN_SIZES = {"1", "2", "3", "4"};
inline constexpr int PEN_DEFAULT = 1;

inline constexpr int HANDLE = 7;  // side of a resize handle on the page view, pixels

struct ShapeTool {
    const char* label;  // as the shape menu shows it
    MarkKind kind;      // the record's kind
};

// The shapes in the order of the shape menu.
inline constexpr std::array<ShapeTool, 8> SHAPE_TOOLS = {{{"Box", MarkKind::Rect},
                                                          {"Circle", MarkKind::Ellipse},
                                                          {"Line", MarkKind::Line},
                                                          {"Arrow", MarkKind::Arrow},
                                                          {"Tick", MarkKind::Check},
                                                          {"Cross", MarkKind::Cross},
                                                          {"Star", MarkKind::Star},
                                                          {"Highlighter", MarkKind::Highlight}}};

// The kinds of SHAPE_TOOLS: they tell shapes from notes and ink.
inline constexpr std::array<MarkKind, 8> SHAPE_KINDS = {
    MarkKind::Rect,  MarkKind::Ellipse, MarkKind::Line, MarkKind::Arrow,
    MarkKind::Check, MarkKind::Cross,   MarkKind::Star, MarkKind::Highlight};

struct WindowsFontFamily {
    const char* family;
    // File names in the Windows fonts folder: regular, bold, italic, bold
    // italic.
    std::array<const char*, 4> files;
};

// The Windows families that may be offered, in this order.
inline constexpr std::array<WindowsFontFamily, 2> WIN_FONTS = {{
    {"Arial", {"arial.ttf", "arialbd.ttf", "ariali.ttf", "arialbi.ttf"}},
    {"Calibri", {"calibri.ttf", "calibrib.ttf", "calibrii.ttf", "calibriz.ttf"}},
}};

}  // namespace lumbrel
