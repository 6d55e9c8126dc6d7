// The parts of the file layer that are the same on every system; the
// system's own calls are in file_system_posix.cpp and file_system_win32.cpp.
#include "platform/file_system.h"

namespace lumbrel {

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
        std::filesystem::path resolved = std::filesystem::canonical(target_, ec);
        if (!ec) target_ = std::move(resolved);
    }
}

ReplacementFile::~ReplacementFile() {
    discard();
}

}  // namespace lumbrel
