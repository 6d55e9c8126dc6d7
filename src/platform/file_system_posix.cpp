// POSIX: identities from stat(2); replacements made with O_EXCL beside the
// target, written with write(2), flushed with fsync(2) and put in place with
// rename(2). Every failure is named by errno.
#include "platform/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_calls_posix.h"

namespace lumbrel {

namespace {

// strerror_r comes in two kinds; both give the text.
[[maybe_unused]] std::string message_from(int result, const char* buffer) {
    // When strerror_r has the XSI form it returns an int, and zero means the text was written into
    // `buffer`. Any other result gives an empty string, so system_text falls back to the number.
    return result == 0 ? std::string(buffer) : std::string();
}
// The GNU form returns a pointer that may or may not be `buffer`, so the second argument is
// ignored. Overload resolution on strerror_r's return type picks one of the two at compile time,
// which is why both are marked maybe_unused.
[[maybe_unused]] std::string message_from(const char* text, const char*) {
    return text ? std::string(text) : std::string();
}

// Turns an errno value into the system's text. When no text comes back, 5 gives "System error 5".
std::string system_text(int code) {
    char buffer[256] = {};
    std::string text = message_from(strerror_r(code, buffer, sizeof buffer), buffer);
    if (text.empty()) text = "System error " + std::to_string(code);
    return text;
}

// Always returns false, so callers can end with `return fail(error, errno);`. `error` may be null,
// and then the false result alone reports the failure.
bool fail(std::string* error, int code) {
    if (error) *error = system_text(code);
    return false;
}

// This is the default write entry of posix_file_calls. ReplacementFile writes through that table,
// so replacing the entry changes what ReplacementFile::write calls.
ssize_t system_write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

// This is the default sync entry of posix_file_calls, called by ReplacementFile::commit before the
// rename.
int system_sync(int fd) {
    return ::fsync(fd);
}

// A name for the new file that no one else is likely to pick; O_EXCL makes
// sure of it.
std::string temp_name_for(const std::filesystem::path& target) {
    // Shared by every thread. Being atomic, it gives two calls in the same clock tick different
    // values.
    static std::atomic<unsigned> counter{0};
    const auto now = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mixed =
        now ^ (static_cast<unsigned long long>(::getpid()) << 32) ^ (counter++ * 0x9E3779B9ull);
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    unsigned long long rest = mixed;
    // Takes eight base-36 digits from the low end, each step keeping rest % 36 and then dividing
    // by 36. For target "notes.txt" and pid 412 the name looks like ".notes.txt.lumbrel-412-"
    // followed by eight digits and ".part".
    for (int i = 0; i < 8; ++i, rest /= 36) suffix += digits[rest % 36];
    return "." + target.filename().string() + ".lumbrel-" + std::to_string(::getpid()) + "-" +
           suffix + ".part";
}

int open_folder_of(const std::filesystem::path& file) {
    // A bare file name has an empty parent, so "." stands for the current folder.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // O_DIRECTORY makes the open fail unless the path is a folder. Callers take a negative result
    // to mean the folder cannot be flushed.
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

PosixFileCalls system_file_calls() {
    return PosixFileCalls{&system_write, &system_sync};
}

// A function-local static, built once on first use and shared by every ReplacementFile. It is
// returned by reference, so its entries can be swapped.
PosixFileCalls& posix_file_calls() {
    static PosixFileCalls calls = system_file_calls();
    return calls;
}

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat info {};
    // Any stat failure, a missing file included, gives nullopt. stat follows symbolic links, so a
    // link and its target share one identity.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

bool process_is_running(std::uint64_t pid) {
    // Pid 0 is refused because kill(0, ...) addresses the caller's whole process group. Values
    // above pid_t's maximum would change when cast.
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
        return false;
    // Signal 0 only checks that the process exists. EPERM means it exists but belongs to another
    // user, so it counts as running.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool ReplacementFile::open(std::string* error) {
    // open may be called again: discard first closes and deletes any earlier temporary file.
    discard();
    failed_ = false;
    // The permissions are set before any content is written, so that a
    // private file's content is never readable by others, not even here.
    std::optional<mode_t> mode;
    const std::filesystem::path& mode_source =
        options_.permissions_from ? *options_.permissions_from : target_;
    struct stat info {};
    if (::stat(mode_source.c_str(), &info) == 0) {
        // Only a regular file lends its mode. 07777 keeps the permission, setuid, setgid and
        // sticky bits and drops the file-type bits. A missing target is not an error: the new file
        // then keeps 0666 less the umask.
        if (S_ISREG(info.st_mode)) mode = info.st_mode & 07777;
    } else if (options_.permissions_from) {
        return fail(error, errno);
    }

    const std::filesystem::path folder =
        target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
    remove_abandoned_part_files(folder);
    int fd = -1;
    // Up to 100 names are tried. Only EEXIST moves on to the next name; any other error stops at
    // once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_ = folder / temp_name_for(target_);
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int code = errno;
            temp_.clear();
            return fail(error, code);
        }
    }
    if (fd < 0) {
        temp_.clear();
        return fail(error, EEXIST);
    }
    handle_ = fd;
    // fchmod works on the descriptor, so the mode lands on the file just created even if its name
    // changes meanwhile.
    if (mode && ::fchmod(fd, *mode) != 0) {
        const int code = errno;
        discard();
        return fail(error, code);
    }
    return true;
}

bool ReplacementFile::write(const void* data, std::size_t size, std::string* error) {
    // After a failed write the file is refused until open is called again, so a partly written
    // file can never be committed.
    if (handle_ < 0 || failed_) return fail(error, EBADF);
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = posix_file_calls().write(static_cast<int>(handle_), next, size);
        if (written < 0) {
            // Interrupted before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            failed_ = true;
            return fail(error, errno);
        }
        // Zero bytes with no error would loop forever, so it is reported as a full disk.
        if (written == 0) {
            failed_ = true;
            return fail(error, ENOSPC);
        }
        // Short writes are normal. For example, asking for 10 bytes and getting 4 leaves 6 for the
        // next pass.
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplacementFile::commit(std::string* error) {
    if (handle_ < 0 || failed_) return fail(error, EBADF);
    const int fd = static_cast<int>(handle_);
    int code = 0;
    if (options_.time_from) {
        struct stat info {};
        if (::stat(options_.time_from->c_str(), &info) != 0) {
            code = errno;
        } else {
            // UTIME_OMIT leaves the access time alone, so only the modification time is copied
            // from time_from.
            const timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
            if (::futimens(fd, times) != 0) code = errno;
        }
    }
    // A file whose content may not have reached the disk never takes the
    // target's place.
    if (code == 0 && posix_file_calls().sync(fd) != 0) code = errno;
    // discard closes and deletes the temporary file; the target is untouched.
    if (code != 0) {
        discard();
        return fail(error, code);
    }
    // The handle is cleared before close, so a failing close cannot lead discard to close the
    // descriptor a second time.
    handle_ = -1;
    // An interrupted close is taken as success.
    if (::close(fd) != 0 && errno != EINTR) {
        code = errno;
        discard();
        return fail(error, code);
    }
    // The temporary file sits in the target's folder, so this rename stays on one file system and
    // replaces the target in a single step.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        code = errno;
        discard();
        return fail(error, code);
    }
    // The temporary name now belongs to the target; clearing it keeps a later discard from
    // unlinking the new file.
    temp_.clear();
    // The rename itself reaches the disk with the folder. Some file systems
    // cannot flush a folder; the file is in place either way.
    const int folder = open_folder_of(target_);
    // The result of the folder's fsync is ignored.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void ReplacementFile::discard() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

RenameResult rename_file(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string* error) {
    // On success the folder is flushed, as in commit, so the rename reaches the disk.
    if (::rename(from.c_str(), to.c_str()) == 0) {
        const int folder = open_folder_of(to);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return RenameResult::Renamed;
    }
    // Moving across file systems gives EXDEV. It is reported apart from other failures and leaves
    // `error` untouched.
    if (errno == EXDEV) return RenameResult::OtherVolume;
    // fail's false result is dropped; the enum carries the outcome.
    fail(error, errno);
    return RenameResult::Failed;
}

bool copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string* error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(error, errno);
    // `from` is both the permission source and the time source, so the copy keeps from's mode and
    // modification time.
    ReplacementFile out(to, ReplaceOptions{from, from});
    bool ok = out.open(error);
    std::vector<char> buffer(1 << 20);
    // The loop ends at end of file or at the first read or write failure. If open failed, it is
    // skipped entirely.
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = fail(error, errno);
        } else if (got == 0) {
            break;
        } else {
            ok = out.write(buffer.data(), static_cast<std::size_t>(got), error);
        }
    }
    ::close(in);
    // commit runs only when every read and write succeeded.
    return ok && out.commit(error);
}

bool remove_file(const std::filesystem::path& path, std::string* error) {
    // unlink removes a name only; a folder fails here with its errno.
    if (::unlink(path.c_str()) == 0) return true;
    return fail(error, errno);
}

}  // namespace lumbrel
