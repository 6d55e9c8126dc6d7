/*
 * Sets up a mount namespace private to the test process and records in one shared string why
 * mounts cannot be made; the bind and tmpfs factories check that string before mounting, and each
 * ScopedMount detaches its mount when destroyed. It also builds PosixFileCalls sets whose write
 * stops after a shared byte budget or whose sync always fails. enter_private_mount_namespace must
 * run before any mount, since only it clears the reason.
 */
#include "test_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace lumbrel::testing {

namespace {

// Non-empty until enter_private_mount_namespace succeeds; both mount factories refuse while it
// holds text.
QString reason = QStringLiteral("the test program did not ask for a mount namespace");

bool write_proc(const char* file, const QByteArray& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A short write counts as failure, as does a failed open or write.
    const bool ok = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    return ok;
}

QString system_reason(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Bytes filling_write may still pass on; each call to disk_filling_up_after resets it for every
// copy of those calls.
std::atomic<long> room_left{0};

ssize_t filling_write(int fd, const void* data, std::size_t size) {
    const long room = room_left.load();
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    // Example: with room 10 and size 25, at most 10 bytes are written; the next call sees 0 and
    // fails with ENOSPC.
    const std::size_t taken = std::min<std::size_t>(size, static_cast<std::size_t>(room));
    const ssize_t written = ::write(fd, data, taken);
    if (written > 0) room_left -= written;
    return written;
}

int failing_sync(int) {
    errno = EIO;
    return -1;
}

}  // namespace

void enter_private_mount_namespace() {
    // As the superuser a mount namespace is enough; otherwise a user
    // namespace comes with it, in which this user may mount.
    if (::unshare(CLONE_NEWNS) != 0) {
        // Read before unshare, since inside a new user namespace with no mapping yet they show as
        // unmapped ids.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            reason = system_reason("no private mount namespace");
            return;
        }
        // The kernel requires setgroups denied before an unprivileged process writes gid_map; its
        // result is not checked.
        write_proc("/proc/self/setgroups", "deny");
        // Maps root inside the namespace to this one user, which is what lets it mount there.
        if (!write_proc("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
            !write_proc("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1")) {
            reason = system_reason("no user mapping in the new namespace");
            return;
        }
    }
    // Nothing mounted here may reach the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        reason = system_reason("mounts cannot be made private");
        return;
    }
    // Only this point, reached after every step succeeded, clears the reason.
    reason.clear();
}

QString mount_unavailable_reason() {
    return reason;
}

std::unique_ptr<ScopedMount> ScopedMount::bind(const QString& source, const QString& onto,
                                               QString* why) {
    // `why` must point to a string; it is written on every failure.
    if (!reason.isEmpty()) {
        *why = reason;
        return nullptr;
    }
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(onto).constData(), nullptr,
                MS_BIND, nullptr) != 0) {
        *why = system_reason("bind mount refused");
        return nullptr;
    }
    return std::unique_ptr<ScopedMount>(new ScopedMount(onto));
}

std::unique_ptr<ScopedMount> ScopedMount::tmpfs(const QString& onto, int kib, QString* why) {
    if (!reason.isEmpty()) {
        *why = reason;
        return nullptr;
    }
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
    if (::mount("tmpfs", QFile::encodeName(onto).constData(), "tmpfs", 0, options.constData()) !=
        0) {
        *why = system_reason("tmpfs mount refused");
        return nullptr;
    }
    return std::unique_ptr<ScopedMount>(new ScopedMount(onto));
}

// MNT_DETACH unmounts lazily, so it goes through even while files under the mount are open; the
// result is ignored.
ScopedMount::~ScopedMount() {
    ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
}

bool on_other_volumes(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    // A failed stat of either path gives false.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev != second.st_dev;
}

PosixFileCalls disk_filling_up_after(long room) {
    room_left = room;
    PosixFileCalls calls = system_file_calls();
    calls.write = &filling_write;
    return calls;
}

PosixFileCalls flush_failing() {
    PosixFileCalls calls = system_file_calls();
    calls.sync = &failing_sync;
    return calls;
}

}  // namespace lumbrel::testing
