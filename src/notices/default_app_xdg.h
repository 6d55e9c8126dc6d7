#pragma once
// Linux and other freedesktop systems: the default PDF app is whatever
// `xdg-mime query default application/pdf` names, and the default-apps
// screen is the settings program of whichever desktop is installed.
//
// Threading: the window's thread. is_default_pdf_app waits for xdg-mime at
// most `timeout_ms`; open_default_apps_settings starts a program and does
// not wait for it. Failures: silent (false). Commands are started from
// argument lists, never through a shell.

#include <QString>
#include <QStringList>
#include <vector>

#include "notices/default_app.h"

namespace lumbrel {

// How long xdg-mime may take before the answer counts as "not the default".
inline constexpr int XDG_QUERY_TIMEOUT_MS = 2000;

// One known settings screen where the user picks the PDF app.
struct SettingsCommand {
    QString program;  // looked for on the search path
    QStringList arguments;
    QStringList desktops;  // XDG_CURRENT_DESKTOP names it belongs to
};

// The known screens, in the order they are tried when none belongs to the
// current desktop.
const std::vector<SettingsCommand>& known_settings_commands();

class XdgDefaultApp : public DefaultApp {
public:
    // The real desktop: PATH and XDG_CURRENT_DESKTOP from the environment.
    XdgDefaultApp();
    // `search_dirs`: where programs are looked for (empty: PATH);
    // `current_desktop`: desktop names separated by ':', as in
    // XDG_CURRENT_DESKTOP (case does not matter).
    XdgDefaultApp(QStringList search_dirs, QString current_desktop,
                  int timeout_ms = XDG_QUERY_TIMEOUT_MS);

    // True when xdg-mime finishes in time, with exit code 0, and the first
    // line it prints is DESKTOP_ENTRY.
    bool is_default_pdf_app() override;
    // Starts the first known settings screen whose program is found: those
    // of the current desktop first, then the rest in their order; a program
    // that cannot be started makes way for the next. False when none started.
    bool open_default_apps_settings() override;

private:
    QString find_program(const QString& name) const;

    QStringList search_dirs_;
    QString current_desktop_;
    int timeout_ms_;
};

}  // namespace lumbrel
