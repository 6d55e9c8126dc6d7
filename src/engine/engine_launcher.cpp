#include "engine/engine_launcher.h"

#include <QDir>
#include <QFileInfo>

#include "platform/child_process.h"

namespace lumbrel {

EngineLauncher::EngineLauncher(EngineSettings settings) : settings_(std::move(settings)) {}

EngineLauncher::~EngineLauncher() = default;

void EngineLauncher::keep_spare(std::unique_ptr<ChildProcess> process) {
    std::lock_guard<std::mutex> guard(lock_);
    spare_ = std::move(process);
}

std::unique_ptr<ChildProcess> EngineLauncher::take_spare() const {
    std::lock_guard<std::mutex> guard(lock_);
    return std::move(spare_);
}

quint64 default_memory_cap() {
    const quint64 physical = physical_memory_bytes();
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

QString running_program_folder(const char* argv0) {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString resolved = self.canonicalFilePath();
    if (!resolved.isEmpty()) return QFileInfo(resolved).absolutePath();
    if (!argv0) return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

EngineSettings default_engine_settings(const QString& program_dir) {
    EngineSettings settings;
    settings.program = engine_program_in(program_dir);
#ifndef LUMBREL_SANITIZED
    // A sanitizer reserves terabytes of address space up front: a cap on
    // it would stop the engine from starting at all.
    settings.memory_cap_bytes = default_memory_cap();
#endif
    return settings;
}

}  // namespace lumbrel
