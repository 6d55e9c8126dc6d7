#pragma once
// Linux and other freedesktop systems: the default PDF app is whatever
// `xdg-mime query default application/pdf` names, and the program makes
// itself the default with `xdg-mime default corvantle-lumbrel.desktop
// application/pdf`, after writing its desktop entry for the user when no
// entry is installed.
//
// Threading: the window's thread. Every xdg-mime run is a QProcess whose
// end is reported by its signals: nothing waits for it, and a run that
// takes longer than its time-out is stopped and counts as failed.
// Commands are started from argument lists, never through a shell.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "notices/default_app.h"

namespace lumbrel {

// How long xdg-mime may take: asking, and making the program the default.
inline constexpr int XDG_QUERY_TIMEOUT_MS = 2000;
inline constexpr int XDG_SET_TIMEOUT_MS = 10000;

// One known settings screen where the user picks the PDF app.
struct SettingsCommand {
    QString program;  // looked for on the search path
    QStringList arguments;
    QStringList desktops;  // XDG_CURRENT_DESKTOP names it belongs to
};

// The known screens, in the order they are tried when none belongs to the
// current desktop.
const std::vector<SettingsCommand>& known_settings_commands();

// Where the desktop keeps things, and which program the entry starts.
struct XdgPlaces {
    QStringList search_dirs;  // where programs are looked for; empty: PATH
    QString current_desktop;  // names separated by ':', as XDG_CURRENT_DESKTOP (any case)
    QString data_home;        // the user's data folder ($XDG_DATA_HOME, ~/.local/share)
    QStringList data_dirs;    // every data folder where an installed entry may be
    QString program;          // this program's file, for a written entry's Exec line
    int query_timeout_ms = XDG_QUERY_TIMEOUT_MS;
    int set_timeout_ms = XDG_SET_TIMEOUT_MS;
};

// The places of the running program and the user's desktop.
XdgPlaces system_xdg_places();

class XdgDefaultApp : public QObject, public DefaultApp {
    Q_OBJECT
  public:
    explicit XdgDefaultApp(XdgPlaces places);
    ~XdgDefaultApp() override;

    // True when xdg-mime finishes in time, with exit code 0, and the first
    // line it prints is DESKTOP_ENTRY. Questions asked while one is running
    // share its answer.
    void query_default(std::function<void(bool)> answer) override;
    bool can_make_default() const override { return true; }
    // Writes the desktop entry under data_home/applications when none of
    // the data folders holds one, then runs `xdg-mime default`.
    void make_default(std::function<void(Outcome)> done) override;
    // Starts the first known settings screen whose program is found: those
    // of the current desktop first, then the rest in their order; a program
    // that cannot be started makes way for the next. False when none started.
    bool open_default_apps_settings() override;

    // The entry's file under data_home, and whether any data folder holds
    // the entry.
    QString user_entry_path() const;
    bool entry_installed() const;

  private:
    struct RunResult {
        bool started = false;
        bool timed_out = false;
        int exit_code = -1;
        QString output;
        QString errors;
    };
    void run_xdg_mime(const QStringList& arguments, int timeout_ms,
                      std::function<void(const RunResult&)> done);
    QString find_program(const QString& name) const;
    void answer_queries(bool is_default);

    XdgPlaces places_;
    std::vector<std::function<void(bool)>> waiting_;  // questions awaiting the running query
};

}  // namespace lumbrel
