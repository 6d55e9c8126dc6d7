#include "app/geometry.h"

namespace lumbrel {

namespace {

// Largest size or offset we accept; no screen is anywhere near this.
constexpr long MAX_COORD = 1000000;

// Reads an unsigned run of digits at `pos`; false when there is none or it
// is too large.
bool read_number(const QString& text, int& pos, long& value) {
    int start = pos;
    value = 0;
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        value = value * 10 + (text[pos].unicode() - '0');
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
    return QStringLiteral("%1x%2+%3+%4").arg(width).arg(height).arg(x).arg(y);
}

std::optional<WindowGeometry> parse_geometry(const QString& raw) {
    const QString text = raw.trimmed();
    int pos = 0;
    long w = 0, h = 0;
    if (!read_number(text, pos, w)) return std::nullopt;
    if (pos >= text.size() || text[pos] != 'x') return std::nullopt;
    ++pos;
    if (!read_number(text, pos, h)) return std::nullopt;
    if (w < 1 || h < 1) return std::nullopt;
    WindowGeometry g;
    g.width = static_cast<int>(w);
    g.height = static_cast<int>(h);
    if (pos == text.size()) return g;
    if (!read_offset(text, pos, g.x) || !read_offset(text, pos, g.y) || pos != text.size())
        return std::nullopt;
    g.has_position = true;
    return g;
}

}  // namespace lumbrel
