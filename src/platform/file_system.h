#pragma once
// Files on the system's own terms, free of Qt: which file a path leads to,
// and files written whole or not at all. POSIX in file_system_posix.cpp,
// Windows in file_system_win32.cpp.
//
// Every failure comes with the system's own text for it ("No space left on
// device", "Permission denied"), in UTF-8. Any thread may call these.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumbrel {

// What makes a file itself, whatever path leads to it: the device and the
// inode on POSIX, the volume serial number and the file index on Windows.
// Two paths with the same identity lead to one file: hard links, a folder
// bind-mounted elsewhere, a mapped drive and its \\host\share path.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the file or folder at `path`, links followed; none when
// it cannot be had (nothing there, no access, a file system without one).
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// Whether the two paths lead to one and the same file or folder. False when
// either identity cannot be had.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// What a replacement takes from existing files when it is put in place.
struct ReplaceOptions {
    // The file whose permissions it gets; when unset, the file it replaces,
    // if there is one. Otherwise it gets the permissions of any new file.
    // (POSIX permission bits; on Windows a new file takes its folder's.)
    std::optional<std::filesystem::path> permissions_from;
    // The file whose modification time it gets; when unset it keeps the
    // time it was written.
    std::optional<std::filesystem::path> time_from;
};

// A new file beside `target` that takes the target's place in one step once
// it is complete, so that the target always holds either its old content or
// the whole new content. When the target is a link, the file it leads to is
// replaced and the link stays. A replacement that is not committed is
// removed, content and all. One thread at a time.
class ReplacementFile {
  public:
    explicit ReplacementFile(std::filesystem::path target, ReplaceOptions options = {});
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the new file beside the target, with its permissions already
    // set. False, with the reason, when it cannot be made.
    bool open(std::string* error);
    // Appends `size` bytes. False, with the reason, when the system takes
    // fewer (a full disk); the replacement is then of no use.
    bool write(const void* data, std::size_t size, std::string* error);
    // Flushes the new file to the disk, gives it its modification time and
    // renames it over the target. False, with the reason, when any step
    // fails, a failed flush included: the target is then as it was and the
    // new file is gone.
    bool commit(std::string* error);
    // Removes the new file now; the target is left alone.
    void discard();

  private:
    std::filesystem::path target_;  // the file replaced, its links followed
    ReplaceOptions options_;
    std::filesystem::path temp_;  // empty until open() made it
    std::intptr_t handle_ = -1;   // the platform's handle of the new file, -1 when closed
    bool failed_ = false;
};

enum class RenameResult {
    Renamed,      // `to` now is the file that was at `from`
    OtherVolume,  // the two lie on different volumes; nothing changed
    Failed,       // nothing changed; the reason is given
};

// Renames `from` to `to`, replacing a file at `to` in one step.
RenameResult rename_file(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string* error);

// Copies `from` whole into a replacement of `to` that keeps the permissions
// and the modification time of `from`: for a move across volumes.
bool copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string* error);

// Removes the file at `path`.
bool remove_file(const std::filesystem::path& path, std::string* error);

// The new files of a replacement are named ".NAME.lumbrel-PID-XXXXXXXX.part",
// PID being the writing process. The process that wrote the part file
// called `file_name`; none for any other name.
std::optional<std::uint64_t> part_file_owner(const std::string& file_name);
// Whether the process `pid` is running (true where that cannot be told: a
// file it may still write is left alone).
bool process_is_running(std::uint64_t pid);
// Removes the part files in `folder` that a process no longer running left
// behind (a write cut off by a killed program). Nothing else is touched.
void remove_abandoned_part_files(const std::filesystem::path& folder);

}  // namespace lumbrel
