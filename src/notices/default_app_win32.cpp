// Windows: the user's PDF handler is the registry value "ProgId" under
// HKEY_CURRENT_USER\<USERCHOICE_KEY>; the default-apps screen is the
// "ms-settings:defaultapps" address, opened through the shell or, failing
// that, by explorer.exe.
#include "notices/default_app_win32.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notices/default_app.h"

namespace lumbrel {

namespace {

// The constants are plain ASCII.
std::wstring widen(const char* ascii) {
    std::wstring wide;
    for (; *ascii; ++ascii)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*ascii)));
    return wide;
}

// Closes the key on every way out.
class OpenKey {
  public:
    explicit OpenKey(HKEY key) : key_(key) {}
    ~OpenKey() { RegCloseKey(key_); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

  private:
    HKEY key_;
};

bool is_text(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

}  // namespace

bool is_default_pdf_app() {
    HKEY raw = nullptr;
    const std::wstring path = widen(USERCHOICE_KEY);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) {
        return false;
    }
    const OpenKey key(raw);

    // Ask for the size first: the comparison must see the whole value.
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), L"ProgId", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        !is_text(type)) {
        return false;
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.get(), L"ProgId", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &got) != ERROR_SUCCESS ||
        !is_text(type)) {
        return false;  // changed in between, or no longer text
    }
    // Registry text need not end with a terminator, and may hold one early:
    // the value is what comes before the first.
    const auto stored_end = data.begin() + static_cast<std::ptrdiff_t>(got / sizeof(wchar_t));
    const std::wstring value(data.begin(), std::find(data.begin(), stored_end, L'\0'));
    return value == widen(PDF_PROGID);
}

bool open_default_apps_settings() {
    return win32::open_settings_screen(widen(DEFAULT_APPS_ADDRESS), win32::windows_explorer_path());
}

namespace win32 {

bool open_settings_screen(const std::wstring& address, const std::wstring& explorer) {
    // The shell's ShellExecute, in its Ex form only so that a failure shows
    // no error box of its own. COM is already set up on the window's thread
    // by the toolkit.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return true;

    // Then explorer.exe with the address as its only argument, not waited
    // for.
    if (explorer.empty()) return false;
    std::wstring command_line = L"\"" + explorer + L"\" " + address;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(explorer.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::wstring windows_explorer_path() {
    // Named by its full path in the Windows folder, so that no explorer.exe
    // in the current folder is picked up instead.
    wchar_t windows_dir[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows_dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(windows_dir, length) + L"\\explorer.exe";
}

}  // namespace win32

namespace {

// The registry answers at once; only the user can change the choice, in
// the default-apps screen.
class RegistryDefaultApp : public DefaultApp {
  public:
    void query_default(std::function<void(bool)> answer) override { answer(is_default_pdf_app()); }
    bool can_make_default() const override { return false; }
    void make_default(std::function<void(Outcome)> done) override {
        done(Outcome("Windows only lets you choose this yourself."));
    }
    bool open_default_apps_settings() override { return lumbrel::open_default_apps_settings(); }
};

}  // namespace

std::unique_ptr<DefaultApp> make_system_default_app() {
    return std::make_unique<RegistryDefaultApp>();
}

}  // namespace lumbrel
