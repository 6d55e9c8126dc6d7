/*
 * Finds out and sets the default PDF app on freedesktop systems by running xdg-mime as a QProcess
 * that does not block, and opens a desktop settings screen as a second route. run_xdg_mime is the
 * only place xdg-mime is started. It finds the tool through places_.search_dirs, starts a
 * single-shot timer that kills the run, and passes a RunResult to its callback at most once.
 * query_default collects questions in waiting_ so that questions asked together share one run, and
 * answer_queries answers them all. make_default writes a user desktop entry when no data folder
 * holds one, then runs `xdg-mime default`.
 */
#include "notices/default_app_xdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "notices/desktop_entry.h"

namespace lumbrel {

namespace {

// Outcome texts are std::string; toStdString gives UTF-8.
std::string in_words(const QString& text) {
    return text.toStdString();
}

// The entry is applications/DESKTOP_ENTRY under the given folder. An empty data_dir would give a
// relative path, which is why entry_installed skips empty folders.
QString entry_file_in(const QString& data_dir) {
    return QDir(data_dir).filePath(QStringLiteral("applications/") +
                                   QString::fromLatin1(DESKTOP_ENTRY));
}

}  // namespace

// Built once, on the first call, and kept for the rest of the run. Its order is the fallback order
// for screens that do not belong to the current desktop. KDE has two entries, so kcmshell5 is
// tried when systemsettings is missing or fails to start.
const std::vector<SettingsCommand>& known_settings_commands() {
    static const std::vector<SettingsCommand> commands = {
        {QStringLiteral("gnome-control-center"),
         {QStringLiteral("default-apps")},
         {QStringLiteral("GNOME"), QStringLiteral("Unity"), QStringLiteral("Budgie")}},
        {QStringLiteral("systemsettings"),
         {QStringLiteral("kcm_filetypes")},
         {QStringLiteral("KDE")}},
        {QStringLiteral("kcmshell5"), {QStringLiteral("filetypes")}, {QStringLiteral("KDE")}},
        {QStringLiteral("xfce4-mime-settings"), {}, {QStringLiteral("XFCE")}},
        {QStringLiteral("cinnamon-settings"),
         {QStringLiteral("default")},
         {QStringLiteral("X-Cinnamon"), QStringLiteral("Cinnamon")}},
        {QStringLiteral("mate-default-applications-properties"), {}, {QStringLiteral("MATE")}},
        {QStringLiteral("lxqt-config-file-associations"), {}, {QStringLiteral("LXQt")}},
    };
    return commands;
}

XdgPlaces system_xdg_places() {
    XdgPlaces places;
    places.current_desktop =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // $XDG_DATA_HOME (or ~/.local/share) first, then $XDG_DATA_DIRS.
    places.data_home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    places.data_dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    places.program = QCoreApplication::applicationFilePath();
    return places;
}

std::unique_ptr<DefaultApp> make_system_default_app() {
    return std::make_unique<XdgDefaultApp>(system_xdg_places());
}

XdgDefaultApp::XdgDefaultApp(XdgPlaces places) : places_(std::move(places)) {}

XdgDefaultApp::~XdgDefaultApp() {
    // A run still going reports to nobody: its signals are cut before the
    // process is stopped.
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect();
        process->kill();
        // Waits at most one second for each process, so the destructor can block that long per run
        // still going.
        process->waitForFinished(1000);
    }
}

// An empty result means the program was not found; with an empty search_dirs, PATH is searched.
QString XdgDefaultApp::find_program(const QString& name) const {
    // An absolute path, so that QProcess does not search again on its own.
    return QStandardPaths::findExecutable(name, places_.search_dirs);
}

QString XdgDefaultApp::user_entry_path() const {
    return entry_file_in(places_.data_home);
}

// The user's folder is checked first. If data_dirs lists data_home as well, it is only looked at
// twice.
bool XdgDefaultApp::entry_installed() const {
    QStringList dirs = places_.data_dirs;
    dirs.prepend(places_.data_home);
    return std::any_of(dirs.begin(), dirs.end(), [](const QString& dir) {
        return !dir.isEmpty() && QFileInfo(entry_file_in(dir)).isFile();
    });
}

void XdgDefaultApp::run_xdg_mime(const QStringList& arguments, int timeout_ms,
                                 std::function<void(const RunResult&)> done) {
    RunResult result;
    const QString program = find_program(QStringLiteral("xdg-mime"));
    // A default RunResult (started false, exit_code -1) is what the callback gets when the tool is
    // missing or fails to start.
    if (program.isEmpty()) {
        done(result);
        return;
    }
    // Parented to this object, so the destructor can find and stop it; finish schedules its
    // deletion.
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    // Stdin comes from the null device, so xdg-mime can never wait for input.
    process->setStandardInputFile(QProcess::nullDevice());
    // The timer is a child of the process and dies with it, so a late time-out cannot reach a
    // deleted process.
    auto timer = new QTimer(process);
    timer->setSingleShot(true);
    // Whichever comes first (the end, a failed start) reports; once.
    auto report = std::make_shared<std::function<void(const RunResult&)>>(std::move(done));
    auto timed_out = std::make_shared<bool>(false);
    auto finish = [process, report](const RunResult& r) {
        // The callback is taken out and report cleared before it runs, so a second signal, even
        // one raised during the callback, does nothing.
        if (!*report) return;
        auto callback = std::move(*report);
        *report = nullptr;
        // Deleted later because the process is still inside its own signal when this runs.
        process->deleteLater();
        callback(r);
    };
    connect(timer, &QTimer::timeout, process, [process, timed_out] {
        *timed_out = true;
        process->kill();
    });
    connect(process, &QProcess::finished, this,
            [process, timed_out, finish](int code, QProcess::ExitStatus status) {
                RunResult r;
                r.started = true;
                r.timed_out = *timed_out;
                // A crash, which includes the kill on time-out, gives -1 whatever code is passed.
                r.exit_code = status == QProcess::NormalExit ? code : -1;
                r.output = QString::fromLocal8Bit(process->readAllStandardOutput());
                r.errors = QString::fromLocal8Bit(process->readAllStandardError());
                finish(r);
            });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        // Only a failed start is reported here: it brings no finished signal, while the other
        // errors are followed by finished, which reports them.
        if (error == QProcess::FailedToStart) finish(RunResult{});
    });
    // Started before the process, so the time-out covers the whole run, start included.
    timer->start(timeout_ms);
    process->start();
}

void XdgDefaultApp::query_default(std::function<void(bool)> answer) {
    waiting_.push_back(std::move(answer));
    if (waiting_.size() > 1) return;  // the query on its way answers this one too
    run_xdg_mime(
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")},
        places_.query_timeout_ms, [this](const RunResult& r) {
            // Only the first line counts, trimmed: output of DESKTOP_ENTRY followed by a newline
            // matches.
            const QString first_line = r.output.section(u'\n', 0, 0).trimmed();
            // A missing tool, a time-out or a non-zero exit all answer false, the same as another
            // app being the default.
            answer_queries(r.started && !r.timed_out && r.exit_code == 0 &&
                           first_line == QString::fromLatin1(DESKTOP_ENTRY));
        });
}

void XdgDefaultApp::answer_queries(bool is_default) {
    std::vector<std::function<void(bool)>> answers;
    // Emptied before answering, so a callback that asks again starts a new query instead of
    // joining the list being answered.
    answers.swap(waiting_);
    for (auto& answer : answers) answer(is_default);
}

void XdgDefaultApp::make_default(std::function<void(Outcome)> done) {
    if (!entry_installed()) {
        // Run from where it was built or unpacked: the desktop learns of the
        // program from an entry written for this user.
        const QString path = user_entry_path();
        // Creates the applications folder if needed; if that fails, the open below fails and
        // reports it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile replaces the target only on commit, so a failed write leaves no partial entry.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(desktop_entry_text(places_.program).toUtf8()) < 0 || !file.commit()) {
            done(
                Outcome(in_words(QStringLiteral("its desktop entry could not be written to %1 (%2)")
                                     .arg(QDir::toNativeSeparators(path), file.errorString()))));
            return;
        }
    }
    // Checked here so that a missing tool gets its own message rather than "could not be started".
    // An entry written above stays in place.
    if (find_program(QStringLiteral("xdg-mime")).isEmpty()) {
        done(Outcome("xdg-mime, the desktop's file-type tool, is not installed"));
        return;
    }
    run_xdg_mime({QStringLiteral("default"), QString::fromLatin1(DESKTOP_ENTRY),
                  QStringLiteral("application/pdf")},
                 places_.set_timeout_ms, [done](const RunResult& r) {
                     if (!r.started) {
                         done(Outcome("xdg-mime could not be started"));
                     } else if (r.timed_out) {
                         done(Outcome("xdg-mime did not finish in time"));
                     } else if (r.exit_code != 0) {
                         // Only the first line of stderr is shown, e.g. "xdg-mime failed: <that
                         // line>"; with nothing on stderr the exit code is shown instead.
                         const QString said = r.errors.trimmed().section(u'\n', 0, 0).trimmed();
                         done(Outcome(in_words(
                             said.isEmpty()
                                 ? QStringLiteral("xdg-mime failed (exit code %1)").arg(r.exit_code)
                                 : QStringLiteral("xdg-mime failed: %1").arg(said))));
                     } else {
                         // No outcome text means success.
                         done(std::nullopt);
                     }
                 });
}

bool XdgDefaultApp::open_default_apps_settings() {
    // "ubuntu:GNOME" gives ubuntu and GNOME, matched in any case, so gnome-control-center moves to
    // the front.
    const QStringList desktops = places_.current_desktop.split(u':', Qt::SkipEmptyParts);
    const auto belongs_here = [&](const SettingsCommand& command) {
        return std::any_of(
            command.desktops.begin(), command.desktops.end(),
            [&](const QString& name) { return desktops.contains(name, Qt::CaseInsensitive); });
    };
    std::vector<const SettingsCommand*> order;
    for (const SettingsCommand& command : known_settings_commands()) order.push_back(&command);
    // Stable, so each group keeps the list order. On KDE the order is systemsettings, kcmshell5,
    // then gnome-control-center and the rest.
    std::stable_partition(order.begin(), order.end(),
                          [&](const SettingsCommand* command) { return belongs_here(*command); });

    for (const SettingsCommand* command : order) {
        const QString program = find_program(command->program);
        if (program.isEmpty()) continue;
        // Does not wait for the screen. A start that fails returns false, and the next command is
        // tried.
        if (QProcess::startDetached(program, command->arguments)) return true;
    }
    return false;
}

}  // namespace lumbrel
