/*
 * Builds engine processes from one set of settings, read and replaced under `lock_` so that other
 * threads may change them at any time. `start_spare` starts a process ahead of need and keeps it,
 * and `take_spare` hands it over. The free functions work out the default settings from the
 * running program's folder.
 */
#include "engine/engine_launcher.h"

#include <QDir>
#include <QFileInfo>

#include "platform/child_process.h"

namespace lumbrel {

EngineLauncher::EngineLauncher(EngineSettings settings) : settings_(std::move(settings)) {}

EngineLauncher::~EngineLauncher() = default;

namespace {

// The engine gets no arguments unless a test fault is set, in which case it gets "--test-fault"
// followed by its text.
std::vector<std::string> arguments_for(const EngineSettings& settings) {
    std::vector<std::string> arguments;
    if (!settings.test_fault.isEmpty()) {
        arguments.push_back("--test-fault");
        arguments.push_back(settings.test_fault.toStdString());
    }
    return arguments;
}

ChildLimits limits_for(const EngineSettings& settings) {
    ChildLimits limits;
    limits.memory_bytes = settings.memory_cap_bytes;
    return limits;
}

}  // namespace

std::unique_ptr<ChildProcess> EngineLauncher::start_process() const {
    // One copy is taken under the lock, so the program, arguments and limits all come from the
    // same settings even if `set_settings` runs meanwhile.
    const EngineSettings current = settings();
    return ChildProcess::start(current.program.toStdString(), arguments_for(current),
                               limits_for(current));
}

void EngineLauncher::start_spare() {
    const EngineSettings current = settings();
    std::unique_ptr<ChildProcess> process;
    if (!current.library.isEmpty())
        process = ChildProcess::start_from_library(
            current.library.toStdString(), ENGINE_LIBRARY_ENTRY, current.program.toStdString(),
            arguments_for(current), limits_for(current));
    // Used when there is no library, or when starting from the library fails.
    if (!process) process = start_process();
    // The lock is held only to store the process, not while it starts.
    std::lock_guard<std::mutex> guard(lock_);
    spare_ = std::move(process);
}

std::unique_ptr<ChildProcess> EngineLauncher::take_spare() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Moving out leaves `spare_` empty, so a second call returns null.
    return std::move(spare_);
}

quint64 default_memory_cap() {
    const quint64 physical = physical_memory_bytes();
    // When the memory size is unknown (0), the cap is the ceiling. Otherwise, 4 GiB of memory
    // gives a 1 GiB cap, and 16 GiB is held to the 2 GiB ceiling.
    if (physical == 0) return MAX_DEFAULT_MEMORY_CAP;
    return std::min(MAX_DEFAULT_MEMORY_CAP, physical / 4);
}

QString engine_program_in(const QString& program_dir) {
#ifdef Q_OS_WIN
    return QDir(program_dir).filePath(QStringLiteral("lumbrel-engine.exe"));
#else
    return QDir(program_dir).filePath(QStringLiteral("lumbrel-engine"));
#endif
}

QString engine_library_for(const QString& program_dir) {
#ifdef Q_OS_WIN
    Q_UNUSED(program_dir);
    return {};
#else
    const QString name = QStringLiteral("liblumbrel-engine.so");
    // The program's own folder is checked before the packaged location, and the first existing
    // file wins.
    for (const QString& folder :
         {program_dir,
          QDir(program_dir).filePath(QStringLiteral(LUMBREL_ENGINE_LIBRARY_FROM_BIN))}) {
        const QString path = QDir::cleanPath(QDir(folder).filePath(name));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
#endif
}

QString running_program_folder(const char* argv0) {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString resolved = self.canonicalFilePath();
    // If `/proc/self/exe` does not resolve, the path is empty, so `argv0` is used instead, or the
    // current folder when `argv0` is null.
    if (!resolved.isEmpty()) return QFileInfo(resolved).absolutePath();
    if (!argv0) return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

EngineSettings default_engine_settings(const QString& program_dir) {
    EngineSettings settings;
    settings.program = engine_program_in(program_dir);
    settings.library = engine_library_for(program_dir);
#ifndef LUMBREL_SANITIZED
    // A sanitizer reserves terabytes of address space up front: a cap on
    // it would stop the engine from starting at all.
    settings.memory_cap_bytes = default_memory_cap();
#endif
    return settings;
}

}  // namespace lumbrel
