// Shared memory on Windows: named file mappings backed by the paging file,
// in the session's own namespace (Local\). A mapping lives while a handle
// to it is open, so the creator keeps its handle for the segment's life and
// nothing outlives the processes that used it.
#include <windows.h>

#include <climits>

#include "platform/shared_memory.h"
#include "platform/win32_text.h"

namespace lumbrel {

using win32::system_text;
using win32::wide_of;

namespace {

void set_error(std::string* error, const std::string& what, DWORD code) {
    if (error) *error = what + ": " + system_text(code);
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::create(const std::string& name, std::size_t size,
                                                   std::string* error) {
    if (size == 0) size = 1;
    std::wstring wide_name;
    if (name.empty() || !wide_of(name, &wide_name)) {
        set_error(error, "CreateFileMapping " + name, ERROR_INVALID_NAME);
        return nullptr;
    }
    const auto size64 = static_cast<std::uint64_t>(size);
    SetLastError(ERROR_SUCCESS);
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT,
                           static_cast<DWORD>(size64 >> 32),
                           static_cast<DWORD>(size64 & 0xFFFFFFFFu), wide_name.c_str());
    if (!mapping) {
        set_error(error, "CreateFileMapping " + name, GetLastError());
        return nullptr;
    }
    // The name is the creator's alone: a mapping already under it (left by
    // no one, as they go with their handles, so someone else's) is not
    // ours to write into.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        set_error(error, "CreateFileMapping " + name, ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    // Fresh pages of the paging file are zero-filled.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
    if (!view) {
        set_error(error, "MapViewOfFile " + name, GetLastError());
        CloseHandle(mapping);
        return nullptr;
    }
    std::unique_ptr<SharedMemory> memory(new SharedMemory());
    memory->name_ = name;
    memory->data_ = static_cast<char*>(view);
    memory->size_ = size;
    memory->owner_ = true;
    memory->handle_ = reinterpret_cast<std::intptr_t>(mapping);
    return memory;
}

std::unique_ptr<SharedMemory> SharedMemory::open(const std::string& name, std::size_t size,
                                                 std::string* error) {
    return map_existing(name, size, false, error);
}

std::unique_ptr<SharedMemory> SharedMemory::open_for_writing(const std::string& name,
                                                             std::size_t size, std::string* error) {
    return map_existing(name, size, true, error);
}

std::unique_ptr<SharedMemory> SharedMemory::map_existing(const std::string& name, std::size_t size,
                                                         bool writable, std::string* error) {
    if (size == 0) size = 1;
    std::wstring wide_name;
    if (name.empty() || !wide_of(name, &wide_name)) {
        set_error(error, "OpenFileMapping " + name, ERROR_INVALID_NAME);
        return nullptr;
    }
    const DWORD access = writable ? FILE_MAP_READ | FILE_MAP_WRITE : FILE_MAP_READ;
    const HANDLE mapping = OpenFileMappingW(access, FALSE, wide_name.c_str());
    if (!mapping) {
        set_error(error, "OpenFileMapping " + name, GetLastError());
        return nullptr;
    }
    // The whole mapping, to learn its size from the view, which is whole
    // pages: `size` bytes within it are safe to read, even when the last
    // page holds fewer of the creator's bytes than the other side said.
    void* view = MapViewOfFile(mapping, access, 0, 0, 0);
    if (!view) {
        set_error(error, "MapViewOfFile " + name, GetLastError());
        CloseHandle(mapping);
        return nullptr;
    }
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(view, &region, sizeof region) != sizeof region || region.RegionSize < size) {
        if (error) *error = name + " is smaller than expected";
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return nullptr;
    }
    std::unique_ptr<SharedMemory> memory(new SharedMemory());
    memory->name_ = name;
    memory->data_ = static_cast<char*>(view);
    memory->size_ = size;
    memory->handle_ = reinterpret_cast<std::intptr_t>(mapping);
    return memory;
}

// A mapping goes with its last handle: holding it is all it takes.
std::unique_ptr<SharedMemory> SharedMemory::take(const std::string& name, std::size_t size,
                                                 std::string* error) {
    return map_existing(name, size, true, error);
}

SharedMemory::~SharedMemory() {
    if (data_) UnmapViewOfFile(data_);
    // The last handle takes the name with it, whoever holds it.
    if (handle_ != -1 && handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string shared_memory_prefix(std::int64_t process_id) {
    return "Local\\lumbrel-" + std::to_string(process_id) + "-";
}

std::string shared_memory_name(std::int64_t process_id, std::uint64_t serial) {
    return shared_memory_prefix(process_id) + std::to_string(serial);
}

void remove_left_over_shared_memory(std::int64_t) {
    // Windows frees a mapping with its last handle: an ended process leaves
    // none behind.
}

// Windows frees a mapping with the last process that holds it.
void remove_abandoned_shared_memory() {}

// Windows faults memory in as it is written.
void fault_in_for_writing(char*, std::size_t) {}

}  // namespace lumbrel
