#pragma once
// Whether this program is the user's default PDF app, and the system's
// screen where the user can make it so. The viewer only talks to the
// DefaultApp interface; the real one asks the operating system (the
// registry on Windows, xdg-mime on Linux), widget tests pass a fake.
//
// Free of Qt: the Windows layer includes this header too.
//
// Threading: the window's thread. Failures: never reported; a question that
// cannot be answered counts as "not the default", an opening that fails
// answers false and shows nothing.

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
    virtual ~DefaultApp() = default;
    // True when the user's default PDF app is this program; false otherwise
    // and on any failure. Answers promptly (on Linux it runs one short
    // command, bounded by a time-out of a couple of seconds).
    virtual bool is_default_pdf_app() = 0;
    // Opens the system's default-apps screen without waiting for it. False,
    // with nothing shown, when no way of opening it worked.
    virtual bool open_default_apps_settings() = 0;
};

// The operating system's answers: default_app_win32.cpp on Windows,
// default_app_xdg.cpp elsewhere.
bool is_default_pdf_app();
bool open_default_apps_settings();

// The DefaultApp the real program hands to the viewer.
class SystemDefaultApp : public DefaultApp {
public:
    bool is_default_pdf_app() override { return lumbrel::is_default_pdf_app(); }
    bool open_default_apps_settings() override { return lumbrel::open_default_apps_settings(); }
};

}  // namespace lumbrel
