#pragma once
// Text between the program (UTF-8) and the Windows API (UTF-16), and the
// system's own words for an error code. Windows only; Qt-free.

#include <string>

namespace lumbrel::win32 {

// UTF-8 of `length` UTF-16 units; empty for none or on failure.
std::string utf8_of(const wchar_t* text, int length);
// UTF-16 of `text`; false when `text` is not UTF-8 (a name mangled on its
// way to the system would be a different one). The empty text is empty.
bool wide_of(const std::string& text, std::wstring* out);
// The system's message for `code` (a GetLastError value), without its line
// break; "System error N" when there is none.
std::string system_text(unsigned long code);

}  // namespace lumbrel::win32
