#pragma once
// Writing and moving whole files without ever leaving a half-written one
// behind. Failures are told in the system's own words ("No space left on
// device"), never as an unknown error.

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>

#include "platform/file_system.h"

namespace lumbrel {

// Writes `bytes` to `target` through a file beside it that is flushed to the
// disk and then replaces the target in one step, so that a full disk, a
// failed flush, a crash or any other failure leaves an existing target
// whole. The new file keeps the permissions of the file it replaces unless
// `options` name another. False, with the reason in `error`, on failure.
bool write_file_atomically(const QString& target, const QByteArray& bytes, QString* error = nullptr,
                           const ReplaceOptions& options = {});

enum class MoveResult {
    Moved,     // the file now stands at the new place only
    SameFile,  // both paths lead to the same file: nothing was done
    Failed,    // the reason is given; the old file is still there
};

// Moves the file `from` to `to`, replacing a file there. On one volume a
// rename; across volumes a whole copy that keeps the permissions and the
// modification time, and only then is the old file removed. The old file is
// removed only when it is known to be another file than the one at `to`;
// where that cannot be told, it stays and the move fails.
MoveResult move_file(const QString& from, const QString& to, QString* error);

// Whether the two paths lead to one and the same file or folder, whatever
// links, mounts or shares lie between. False when that cannot be told.
bool same_file(const QString& a, const QString& b);

// Whether the two paths lead to different files: none when that cannot be
// told (a path that leads nowhere, a file system without identities).
std::optional<bool> different_files(const QString& a, const QString& b);

// The path as the standard library's file-system functions take it, in the
// platform's own encoding, and back.
std::filesystem::path to_fs_path(const QString& path);
QString from_fs_path(const std::filesystem::path& path);

}  // namespace lumbrel
