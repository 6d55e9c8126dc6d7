#include "notices/default_app_xdg.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace lumbrel {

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

XdgDefaultApp::XdgDefaultApp()
    : XdgDefaultApp({}, QProcessEnvironment::systemEnvironment().value(
                            QStringLiteral("XDG_CURRENT_DESKTOP"))) {}

XdgDefaultApp::XdgDefaultApp(QStringList search_dirs, QString current_desktop, int timeout_ms)
    : search_dirs_(std::move(search_dirs)),
      current_desktop_(std::move(current_desktop)),
      timeout_ms_(timeout_ms) {}

QString XdgDefaultApp::find_program(const QString& name) const {
    // An absolute path, so that QProcess does not search again on its own.
    return QStandardPaths::findExecutable(name, search_dirs_);
}

bool XdgDefaultApp::is_default_pdf_app() {
    const QString program = find_program(QStringLiteral("xdg-mime"));
    if (program.isEmpty()) return false;
    QProcess query;
    query.setProgram(program);
    query.setArguments(
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    query.setStandardInputFile(QProcess::nullDevice());
    query.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    query.start();
    if (!query.waitForStarted(timeout_ms_)) return false;
    const int left_ms = std::max(0, timeout_ms_ - static_cast<int>(clock.elapsed()));
    if (!query.waitForFinished(left_ms)) {
        query.kill();
        query.waitForFinished(timeout_ms_);  // reap it
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return false;
    const QString output = QString::fromLocal8Bit(query.readAllStandardOutput());
    const QString first_line = output.section(u'\n', 0, 0).trimmed();
    return first_line == QString::fromLatin1(DESKTOP_ENTRY);
}

bool XdgDefaultApp::open_default_apps_settings() {
    const QStringList desktops = current_desktop_.split(u':', Qt::SkipEmptyParts);
    const auto belongs_here = [&](const SettingsCommand& command) {
        return std::any_of(
            command.desktops.begin(), command.desktops.end(),
            [&](const QString& name) { return desktops.contains(name, Qt::CaseInsensitive); });
    };
    std::vector<const SettingsCommand*> order;
    for (const SettingsCommand& command : known_settings_commands()) order.push_back(&command);
    std::stable_partition(order.begin(), order.end(),
                          [&](const SettingsCommand* command) { return belongs_here(*command); });

    for (const SettingsCommand* command : order) {
        const QString program = find_program(command->program);
        if (program.isEmpty()) continue;
        if (QProcess::startDetached(program, command->arguments)) return true;
    }
    return false;
}

bool is_default_pdf_app() {
    return XdgDefaultApp().is_default_pdf_app();
}

bool open_default_apps_settings() {
    return XdgDefaultApp().open_default_apps_settings();
}

}  // namespace lumbrel
