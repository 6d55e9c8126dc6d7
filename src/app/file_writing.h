#pragma once
// Writing whole files without ever leaving a half-written one behind.

#include <QByteArray>
#include <QString>
#include <filesystem>

namespace lumbrel {

// Writes `bytes` to `target` through a file beside it that replaces the
// target in one step, so that a full disk, a crash or any failure leaves an
// existing target whole. False, with the reason in `error`, on failure.
bool write_file_atomically(const QString& target, const QByteArray& bytes,
                           QString* error = nullptr);

// The path as the standard library's file-system functions take it, in the
// platform's own encoding.
std::filesystem::path to_fs_path(const QString& path);

}  // namespace lumbrel
