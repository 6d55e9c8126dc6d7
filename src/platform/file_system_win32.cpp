// Windows: identities from GetFileInformationByHandle (volume serial number
// and file index, the same through a mapped drive and its \\host\share
// path); replacements made with CREATE_NEW beside the target, flushed with
// FlushFileBuffers and put in place with MoveFileExW. Every failure is named
// by the system's own message for GetLastError().
//
// Permissions: a replacement takes its folder's, as any file the system
// copies across folders does; Windows has no mode bits to carry over.
#include "platform/file_system.h"
#include "platform/win32_text.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace lumbrel {

using win32::system_text;

namespace {

// Same pattern as POSIX: always false, with `error` filled from GetLastError's code when it is not
// null.
bool fail(std::string* error, DWORD code) {
    if (error) *error = system_text(code);
    return false;
}

// handle_ holds the HANDLE as an integer. -1, the value INVALID_HANDLE_VALUE has, means "none".
HANDLE handle_of(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// Opens a file or a folder to read its attributes, times and identity.
HANDLE open_for_attributes(const std::filesystem::path& path) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder. Sharing read, write and delete keeps
    // the open from failing against other holders of the file.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Built as on POSIX, with GetTickCount64 as the clock.
std::wstring temp_name_for(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    const unsigned long long mixed =
        GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
        (counter++ * 0x9E3779B9ull);
    static const wchar_t digits[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring suffix;
    unsigned long long rest = mixed;
    for (int i = 0; i < 8; ++i, rest /= 36) suffix += digits[rest % 36];
    return L"." + target.filename().wstring() + L".lumbrel-" +
           std::to_wstring(GetCurrentProcessId()) + L"-" + suffix + L".part";
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    HANDLE file = open_for_attributes(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL read = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!read) return std::nullopt;
    // Joins the file index's two 32-bit halves into one 64-bit value.
    const std::uint64_t index =
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // Some network file systems give no identity at all.
    if (info.dwVolumeSerialNumber == 0 && index == 0) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, index};
}

bool process_is_running(std::uint64_t pid) {
    // Windows process ids are 32-bit DWORDs.
    if (pid == 0 || pid > 0xFFFFFFFFull) return false;
    // SYNCHRONIZE is the only right the zero-timeout wait needs.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to open
    // A process that has ended has a signalled handle and gives WAIT_OBJECT_0. Only WAIT_TIMEOUT
    // counts as running.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool ReplacementFile::open(std::string* error) {
    discard();
    failed_ = false;
    // Only existence is checked; no permissions are copied from the file.
    if (options_.permissions_from) {
        // The file whose permissions were asked for must be there.
        if (GetFileAttributesW(options_.permissions_from->c_str()) == INVALID_FILE_ATTRIBUTES) {
            return fail(error, GetLastError());
        }
    }
    const std::filesystem::path folder =
        target_.parent_path().empty() ? std::filesystem::path(L".") : target_.parent_path();
    remove_abandoned_part_files(folder);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp_ = folder / temp_name_for(target_);
        // CREATE_NEW fails when the name exists, as O_EXCL does. FILE_SHARE_READ lets others read
        // the file but not write or delete it while it is open.
        file = CreateFileW(temp_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // Either code can mean the name is taken; both move on to the next name.
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
                temp_.clear();
                return fail(error, code);
            }
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        temp_.clear();
        // Reached only when all 100 names were taken.
        return fail(error, ERROR_FILE_EXISTS);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool ReplacementFile::write(const void* data, std::size_t size, std::string* error) {
    if (handle_ == -1 || failed_) return fail(error, ERROR_INVALID_HANDLE);
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile counts in DWORDs, so each call gets at most 1 GiB. For example, 3 GiB is sent
        // as three writes.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle_of(handle_), next, chunk, &written, nullptr)) {
            failed_ = true;
            return fail(error, GetLastError());
        }
        // Zero bytes written with success would loop forever, so it is reported as a full disk.
        if (written == 0) {
            failed_ = true;
            return fail(error, ERROR_DISK_FULL);
        }
        next += written;
        // written is at most chunk, which is at most size, so this cannot go below zero.
        size -= written;
    }
    return true;
}

bool ReplacementFile::commit(std::string* error) {
    if (handle_ == -1 || failed_) return fail(error, ERROR_INVALID_HANDLE);
    HANDLE file = handle_of(handle_);
    DWORD code = 0;
    // Only the last-write time is copied. Creation and access times, passed as null, stay as they
    // are.
    if (options_.time_from) {
        HANDLE source = open_for_attributes(*options_.time_from);
        FILETIME written{};
        if (source == INVALID_HANDLE_VALUE) {
            code = GetLastError();
        } else {
            if (!GetFileTime(source, nullptr, nullptr, &written)) code = GetLastError();
            CloseHandle(source);
        }
        // `written` is used only when GetFileTime succeeded, since code is still 0.
        if (code == 0 && !SetFileTime(file, nullptr, nullptr, &written)) code = GetLastError();
    }
    // A file whose content may not have reached the disk never takes the
    // target's place.
    if (code == 0 && !FlushFileBuffers(file)) code = GetLastError();
    if (code != 0) {
        discard();
        return fail(error, code);
    }
    // The handle shares no delete access, so the file must be closed before MoveFileExW can move
    // it.
    CloseHandle(file);
    handle_ = -1;
    // MOVEFILE_REPLACE_EXISTING overwrites the target. MOVEFILE_WRITE_THROUGH returns only once
    // the move has reached the disk, which stands in for POSIX's folder flush.
    if (!MoveFileExW(temp_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        code = GetLastError();
        discard();
        return fail(error, code);
    }
    // As on POSIX, clearing the name keeps discard from deleting the new target.
    temp_.clear();
    return true;
}

void ReplacementFile::discard() {
    if (handle_ != -1) {
        CloseHandle(handle_of(handle_));
        handle_ = -1;
    }
    if (!temp_.empty()) {
        DeleteFileW(temp_.c_str());
        temp_.clear();
    }
}

RenameResult rename_file(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string* error) {
    // Without MOVEFILE_COPY_ALLOWED, a move across volumes fails with ERROR_NOT_SAME_DEVICE.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return RenameResult::Renamed;
    }
    const DWORD code = GetLastError();
    // Reported apart from other failures, leaving `error` untouched.
    if (code == ERROR_NOT_SAME_DEVICE) return RenameResult::OtherVolume;
    fail(error, code);
    return RenameResult::Failed;
}

bool copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::string* error) {
    // With FILE_SHARE_READ only, the open fails while another handle has the file open for
    // writing.
    HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return fail(error, GetLastError());
    // `from` gives the modification time; as permission source it is only checked for existence.
    ReplacementFile out(to, ReplaceOptions{from, from});
    bool ok = out.open(error);
    std::vector<char> buffer(1 << 20);
    while (ok) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = fail(error, GetLastError());
        } else if (got == 0) {
            break;
        } else {
            ok = out.write(buffer.data(), got, error);
        }
    }
    CloseHandle(in);
    // commit runs only when every read and write succeeded.
    return ok && out.commit(error);
}

bool remove_file(const std::filesystem::path& path, std::string* error) {
    // DeleteFileW fails on read-only files and folders, reporting the system's message.
    if (DeleteFileW(path.c_str())) return true;
    return fail(error, GetLastError());
}

}  // namespace lumbrel
