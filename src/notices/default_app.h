#pragma once
// Whether this program is the user's default PDF app, and how it becomes
// so. The viewer only talks to the DefaultApp interface; the real one asks
// the operating system (the registry on Windows, xdg-mime on Linux),
// widget tests pass a fake.
//
// Free of Qt: the Windows layer includes this header too.
//
// Threading: the window's thread; answers come back on it. Nothing here
// waits for another program: questions that need one are answered later,
// through the callback. Failures: a question that cannot be answered
// counts as "not the default".

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumbrel {

// The file-type identifier under which the program is registered as a PDF
// handler on Windows.
inline constexpr const char* PDF_PROGID = "Corvantle.Lumbrel.pdf";
// Where Windows records the user's chosen PDF handler, under
// HKEY_CURRENT_USER; its value "ProgId" names the handler.
inline constexpr const char* USERCHOICE_KEY =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.pdf\\UserChoice";
// The Windows default-apps screen.
inline constexpr const char* DEFAULT_APPS_ADDRESS = "ms-settings:defaultapps";
// The program's desktop entry on Linux (assets/corvantle-lumbrel.desktop).
inline constexpr const char* DESKTOP_ENTRY = "corvantle-lumbrel.desktop";

class DefaultApp {
  public:
    // On success no reason; otherwise why it could not be done, in the
    // user's words (UTF-8).
    using Outcome = std::optional<std::string>;

    virtual ~DefaultApp() = default;

    // Asks whether the user's default PDF app is this program. `answer`
    // runs once, on the window's thread: at once where the system answers
    // at once, later where another program must be asked. False on any
    // failure.
    virtual void query_default(std::function<void(bool is_default)> answer) = 0;

    // True where the program can make itself the default (Linux); false
    // where only the user can, in the system's own screen (Windows).
    virtual bool can_make_default() const = 0;

    // Makes the program the default PDF app, where can_make_default; `done`
    // runs once with the outcome, on the window's thread.
    virtual void make_default(std::function<void(Outcome)> done) = 0;

    // Opens the system's default-apps screen without waiting for it. False,
    // with nothing shown, when no way of opening it worked.
    virtual bool open_default_apps_settings() = 0;
};

// The real program's DefaultApp: default_app_win32.cpp on Windows,
// default_app_xdg.cpp elsewhere.
std::unique_ptr<DefaultApp> make_system_default_app();

}  // namespace lumbrel
