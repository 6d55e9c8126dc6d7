#pragma once
// Mounts for tests that need one folder under two paths (a bind mount) or a
// volume of their own (a small tmpfs: another volume, a disk that fills up),
// and a way to stage failing writes without one.
//
// A test program calls enter_private_mount_namespace() first thing in main,
// while it runs one thread. Its mounts then live in a mount namespace of its
// own: no other process sees them, and they vanish with the process. Where
// the system allows no such namespace, the tests that need a mount skip and
// say why.

#include <QString>
#include <memory>

#include "platform/file_calls_posix.h"

namespace lumbrel::testing {

void enter_private_mount_namespace();

// Empty when mounts can be made; otherwise why not.
QString mount_unavailable_reason();

// A mount that is undone when this goes.
class ScopedMount {
  public:
    // `source` shown again at `onto`, an existing folder.
    static std::unique_ptr<ScopedMount> bind(const QString& source, const QString& onto,
                                             QString* why);
    // A tmpfs of `kib` KiB at the existing folder `onto`.
    static std::unique_ptr<ScopedMount> tmpfs(const QString& onto, int kib, QString* why);
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

  private:
    explicit ScopedMount(QString at) : at_(std::move(at)) {}
    QString at_;
};

// Whether two paths lie on different volumes (device ids differ).
bool on_other_volumes(const QString& a, const QString& b);

// Puts other write and flush calls into the file code for as long as it
// lives, then the system's back.
class StagedFileCalls {
  public:
    explicit StagedFileCalls(PosixFileCalls calls) { posix_file_calls() = calls; }
    ~StagedFileCalls() { posix_file_calls() = system_file_calls(); }
    StagedFileCalls(const StagedFileCalls&) = delete;
    StagedFileCalls& operator=(const StagedFileCalls&) = delete;
};

// Write calls that take the first `room` bytes written after they are put
// in, then fail with ENOSPC, as a disk that fills up does.
PosixFileCalls disk_filling_up_after(long room);
// Flush calls that fail with EIO, as a disk that cannot take the data does.
PosixFileCalls flush_failing();

}  // namespace lumbrel::testing
