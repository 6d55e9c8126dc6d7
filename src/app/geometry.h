#pragma once
// The window geometry text kept under "geometry": "WxH+X+Y", where a
// negative position keeps its minus sign after the plus ("800x600+-8+20").

#include <QString>
#include <optional>

namespace lumbrel {

struct WindowGeometry {
    int width = 0;
    int height = 0;
    bool has_position = false;
    int x = 0;
    int y = 0;
};

QString format_geometry(int width, int height, int x, int y);

// Accepts "WxH" and "WxH" followed by a position whose parts are each
// written "+N", "-N" or "+-N". Anything else, or a size below 1 pixel, or a
// number too large to be a screen coordinate, gives none.
std::optional<WindowGeometry> parse_geometry(const QString& text);

}  // namespace lumbrel
