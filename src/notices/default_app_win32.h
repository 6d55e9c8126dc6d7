#pragma once
// Windows: the two ways the default-apps screen is opened, apart, so that
// the tests under Wine can aim them at addresses and programs of their own.
// Free of <windows.h>.

#include <string>

namespace lumbrel {

// Whether the user's choice in the registry names this program.
bool is_default_pdf_app();
// Opens the default-apps screen: through the shell, else explorer.exe.
bool open_default_apps_settings();

}  // namespace lumbrel

namespace lumbrel::win32 {

// Opens `address` through the shell (ShellExecuteEx, no error box of its
// own); failing that, starts `explorer` (a full path) with the address as
// its only argument, without waiting for it. False when neither worked.
bool open_settings_screen(const std::wstring& address, const std::wstring& explorer);

// explorer.exe in the Windows folder, by its full path; empty when the
// Windows folder cannot be had.
std::wstring windows_explorer_path();

}  // namespace lumbrel::win32
