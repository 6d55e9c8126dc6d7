/*
 * Converts between UTF-8 and UTF-16 with two API calls each: the first measures the output and the
 * second fills a buffer of exactly that size. system_text formats a GetLastError code, trims
 * trailing breaks and spaces, and falls back to "System error N" when nothing is left.
 */
#include "platform/win32_text.h"

#include <windows.h>

#include <climits>

namespace lumbrel::win32 {

std::string utf8_of(const wchar_t* text, int length) {
    // A non-positive length returns empty. The API would read a negative length as a
    // null-terminated string.
    if (length <= 0) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], size, nullptr, nullptr);
    return out;
}

bool wide_of(const std::string& text, std::wstring* out) {
    out->clear();
    if (text.empty()) return true;
    // Longer text cannot be passed as the API's int length.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(text.size());
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail with 0 instead of being replaced. That failure
    // is what makes wide_of return false.
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0) return false;
    // No terminator is counted because the length was passed explicitly. The second call fills
    // exactly this many units.
    out->resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, &(*out)[0], size);
    return true;
}

std::string system_text(unsigned long code) {
    wchar_t buffer[512] = {};
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]), nullptr);
    // The system's messages end with a line break.
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                          buffer[length - 1] == L' ')) {
        // A message ending in "\r\n" loses those two units; trailing spaces go too.
        --length;
    }
    std::string text = utf8_of(buffer, static_cast<int>(length));
    // Empty when FormatMessageW fails and length is 0, or when the conversion fails.
    if (text.empty()) text = "System error " + std::to_string(code);
    return text;
}

}  // namespace lumbrel::win32
