// The parts of the file layer that are the same on every system; the
// system's own calls are in file_system_posix.cpp and file_system_win32.cpp.
#include "platform/file_system.h"

#include "platform/child_process.h"

namespace lumbrel {

// Each path is looked up once; a missing identity on either side makes the answer false, never an
// error.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::optional<FileIdentity> first = file_identity(a);
    const std::optional<FileIdentity> second = file_identity(b);
    return first && second && *first == *second;
}

ReplacementFile::ReplacementFile(std::filesystem::path target, ReplaceOptions options)
    : target_(std::move(target)), options_(std::move(options)) {
    // Replacing a link would cut it: replace the file it leads to.
    std::error_code ec;
    if (std::filesystem::is_symlink(target_, ec)) {
        // If the link cannot be resolved (a dangling link, no access), target_ keeps the link's
        // own path.
        std::filesystem::path resolved = std::filesystem::canonical(target_, ec);
        if (!ec) target_ = std::move(resolved);
    }
}

ReplacementFile::~ReplacementFile() {
    discard();
}

std::optional<std::uint64_t> part_file_owner(const std::string& file_name) {
    static const std::string tag = ".lumbrel-";
    static const std::string ending = ".part";
    constexpr std::size_t SUFFIX_LENGTH = 8;
    if (file_name.empty() || file_name[0] != '.' || file_name.size() < ending.size() ||
        file_name.compare(file_name.size() - ending.size(), ending.size(), ending) != 0)
        return std::nullopt;
    // The last occurrence of the tag is used, so a NAME that itself contains ".lumbrel-" still
    // parses; at 0 would leave no NAME.
    const std::size_t at = file_name.rfind(tag);
    if (at == std::string::npos || at == 0) return std::nullopt;
    // PID, a dash, the suffix, then the ending: nothing else.
    const std::size_t digits = at + tag.size();
    const std::size_t dash = file_name.find('-', digits);
    // After the dash exactly eight suffix characters and ".part" must remain; for
    // ".a.pdf.lumbrel-4321-k3x9m2q7.part" the digits "4321" give 4321.
    if (dash == std::string::npos || dash == digits ||
        dash + 1 + SUFFIX_LENGTH + ending.size() != file_name.size())
        return std::nullopt;
    std::uint64_t pid = 0;
    for (std::size_t i = digits; i < dash; ++i) {
        // At most ten digits are read, so the pid cannot overflow 64 bits.
        if (file_name[i] < '0' || file_name[i] > '9' || dash - digits > 10) return std::nullopt;
        pid = pid * 10 + static_cast<std::uint64_t>(file_name[i] - '0');
    }
    for (std::size_t i = dash + 1; i < dash + 1 + SUFFIX_LENGTH; ++i) {
        const char c = file_name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    }
    return pid;
}

void remove_abandoned_part_files(const std::filesystem::path& folder) {
    std::error_code ec;
    // An empty folder means the current directory; an unreadable folder is silently skipped.
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, ec);
    if (ec) return;
    const auto self = static_cast<std::uint64_t>(current_process_id());
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::optional<std::uint64_t> owner =
            part_file_owner(entry.path().filename().u8string());
        // This process's own part files may still be in use, and an owner whose state cannot be
        // told counts as running, so its file stays.
        if (!owner || *owner == self || process_is_running(*owner)) continue;
        // Only regular files go; a failed type check skips the entry rather than removing it.
        if (!entry.is_regular_file(ec) || ec) continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

}  // namespace lumbrel
