#pragma once
// The window geometry text kept under "geometry": "WxH+X+Y", where a
// negative position keeps its minus sign after the plus ("800x600+-8+20").

#include <QPoint>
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

// The stored geometry is in the window system's own pixels (device pixels),
// so that a window comes back the same size on the screen whatever scale
// Qt draws at. Qt's pixels are the device pixels divided by the screen's
// `scale`, measured from the screen's top-left corner `origin`, which is
// the same point in both. Results are rounded to whole pixels (halves to
// the even one); a size stays at least 1.
WindowGeometry to_device_pixels(const WindowGeometry& scaled, QPoint origin, double scale);
WindowGeometry from_device_pixels(const WindowGeometry& device, QPoint origin, double scale);

}  // namespace lumbrel
