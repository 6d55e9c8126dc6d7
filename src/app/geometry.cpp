/*
 * Reads and writes the "WxH+X+Y" geometry text, and converts geometries between Qt's scaled pixels
 * and device pixels. Parsing walks the trimmed text with one position index shared by the number
 * and offset readers. Each reader resumes where the last one stopped, and the whole text must be
 * used up. The two pixel conversions share one rescaling step and differ only in the factor they
 * pass.
 */
#include "app/geometry.h"

#include <algorithm>
#include <cmath>

namespace lumbrel {

namespace {

// Largest size or offset we accept; no screen is anywhere near this.
constexpr long MAX_COORD = 1000000;

// Reads an unsigned run of digits at `pos`; false when there is none or it
// is too large.
bool read_number(const QString& text, int& pos, long& value) {
    int start = pos;
    value = 0;
    // The code point test keeps out digits from other scripts, which isDigit alone would accept.
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        value = value * 10 + (text[pos].unicode() - '0');
        // Checked after every digit, so the value never grows past MAX_COORD by more than one
        // step: "1000001" fails.
        if (value > MAX_COORD) return false;
        ++pos;
    }
    return pos > start;
}

// Reads "+N", "-N" or "+-N".
bool read_offset(const QString& text, int& pos, int& value) {
    if (pos >= text.size()) return false;
    bool negative = false;
    if (text[pos] == '+') {
        ++pos;
        // "+-8" reads as -8. A bare "+" or "-" with no digits then fails in read_number.
        if (pos < text.size() && text[pos] == '-') {
            negative = true;
            ++pos;
        }
    } else if (text[pos] == '-') {
        negative = true;
        ++pos;
    } else {
        return false;
    }
    long n = 0;
    if (!read_number(text, pos, n)) return false;
    value = static_cast<int>(negative ? -n : n);
    return true;
}

}  // namespace

QString format_geometry(int width, int height, int x, int y) {
    // A negative offset comes out as "+-8", a form read_offset accepts.
    return QStringLiteral("%1x%2+%3+%4").arg(width).arg(height).arg(x).arg(y);
}

std::optional<WindowGeometry> parse_geometry(const QString& raw) {
    const QString text = raw.trimmed();
    int pos = 0;
    long w = 0, h = 0;
    if (!read_number(text, pos, w)) return std::nullopt;
    // For "800x600+-8+20": w is 800, pos stops at 'x', h is 600, then the offsets read as -8 and
    // 20.
    if (pos >= text.size() || text[pos] != 'x') return std::nullopt;
    ++pos;
    if (!read_number(text, pos, h)) return std::nullopt;
    // "0x600" is rejected here.
    if (w < 1 || h < 1) return std::nullopt;
    WindowGeometry g;
    g.width = static_cast<int>(w);
    g.height = static_cast<int>(h);
    if (pos == text.size()) return g;
    // A single offset, or any text left after the second one, rejects the whole string.
    if (!read_offset(text, pos, g.x) || !read_offset(text, pos, g.y) || pos != text.size())
        return std::nullopt;
    g.has_position = true;
    return g;
}

namespace {

int whole(double value) {
    return static_cast<int>(std::nearbyint(value));
}

WindowGeometry rescale(const WindowGeometry& g, QPoint origin, double factor) {
    // A zero, negative, NaN or infinite factor returns the geometry unchanged; NaN fails the `> 0`
    // test.
    if (!(factor > 0) || !std::isfinite(factor)) return g;
    WindowGeometry out = g;
    out.width = std::max(1, whole(g.width * factor));
    out.height = std::max(1, whole(g.height * factor));
    // The position is scaled about the screen origin. With origin x 1920, x 2020 and factor 1.5,
    // the result is 1920 + 150 = 2070.
    out.x = origin.x() + whole((g.x - origin.x()) * factor);
    out.y = origin.y() + whole((g.y - origin.y()) * factor);
    return out;
}

}  // namespace

WindowGeometry to_device_pixels(const WindowGeometry& scaled, QPoint origin, double scale) {
    return rescale(scaled, origin, scale);
}

WindowGeometry from_device_pixels(const WindowGeometry& device, QPoint origin, double scale) {
    // A non-positive scale is passed on as it is, so rescale returns the input unchanged and no
    // division by zero happens.
    return rescale(device, origin, scale > 0 ? 1.0 / scale : scale);
}

}  // namespace lumbrel
