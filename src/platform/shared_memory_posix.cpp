// Shared memory on Linux: POSIX segments under /dev/shm.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/shared_memory.h"

namespace lumbrel {

namespace {

void set_error(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::create(const std::string& name, std::size_t size,
                                                   std::string* error) {
    if (size == 0) size = 1;
    int fd = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Names carry this process's id: one taken already was left by an
        // earlier process of the same id that did not end cleanly.
        ::shm_unlink(name.c_str());
        fd = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        set_error(error, "shm_open " + name);
        return nullptr;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        set_error(error, "ftruncate " + name);
        ::close(fd);
        ::shm_unlink(name.c_str());
        return nullptr;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);  // the mapping keeps the segment
    if (mapped == MAP_FAILED) {
        set_error(error, "mmap " + name);
        ::shm_unlink(name.c_str());
        return nullptr;
    }
    std::unique_ptr<SharedMemory> memory(new SharedMemory());
    memory->name_ = name;
    memory->data_ = static_cast<char*>(mapped);
    memory->size_ = size;
    memory->owner_ = true;
    return memory;
}

void fault_in_for_writing(char* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

// Maps the segment another process made: read-only, or, for one handed
// over for good, writable too, so that its new owner may change it in
// place.
std::unique_ptr<SharedMemory> SharedMemory::map_existing(const std::string& name, std::size_t size,
                                                         bool writable, std::string* error) {
    if (size == 0) size = 1;
    const int fd = ::shm_open(name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    if (fd < 0) {
        set_error(error, "shm_open " + name);
        return nullptr;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0 ||
        static_cast<std::size_t>(info.st_size) < size) {
        if (error) *error = name + " is smaller than expected";
        ::close(fd);
        return nullptr;
    }
    // Mapped in whole at once, on the thread that opens it: a page bitmap
    // is read next on the window's thread, which must not stop for page
    // faults. A writable mapping is made ready for writing too: otherwise
    // the first write to each of its pages still faults, a page of a
    // drawing thousands of times.
    void* mapped = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                          writable ? MAP_SHARED : MAP_SHARED | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        set_error(error, "mmap " + name);
        return nullptr;
    }
#ifdef MADV_POPULATE_WRITE
    if (writable && ::madvise(mapped, size, MADV_POPULATE_WRITE) != 0)
        ::madvise(mapped, size, MADV_WILLNEED);  // an older kernel: fault as it goes
#endif
    std::unique_ptr<SharedMemory> memory(new SharedMemory());
    memory->name_ = name;
    memory->data_ = static_cast<char*>(mapped);
    memory->size_ = size;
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

std::unique_ptr<SharedMemory> SharedMemory::take(const std::string& name, std::size_t size,
                                                 std::string* error) {
    std::unique_ptr<SharedMemory> memory = map_existing(name, size, true, error);
    if (memory) ::shm_unlink(name.c_str());
    return memory;
}

SharedMemory::~SharedMemory() {
    if (data_) ::munmap(data_, size_);
    if (owner_) ::shm_unlink(name_.c_str());
}

std::string shared_memory_prefix(std::int64_t process_id) {
    return "/lumbrel-" + std::to_string(process_id) + "-";
}

std::string shared_memory_name(std::int64_t process_id, std::uint64_t serial) {
    return shared_memory_prefix(process_id) + std::to_string(serial);
}

void remove_left_over_shared_memory(std::int64_t process_id) {
    // Segments live as files under /dev/shm on Linux; the prefix without
    // its leading slash is their file names' start.
    const std::string prefix = shared_memory_prefix(process_id).substr(1);
    DIR* dir = ::opendir("/dev/shm");
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            ::shm_unlink(("/" + std::string(entry->d_name)).c_str());
    }
    ::closedir(dir);
}

void remove_abandoned_shared_memory() {
    // Segments are files "lumbrel-PID-SERIAL" under /dev/shm: the prefix of
    // process 0 without its slash, up to the process id.
    std::string prefix = shared_memory_prefix(0).substr(1);
    prefix.resize(prefix.size() - std::string("0-").size());
    DIR* dir = ::opendir("/dev/shm");
    if (!dir) return;
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long long pid = std::strtoll(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || !end || *end != '-') continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;  // running
        abandoned.push_back("/" + name);
    }
    ::closedir(dir);
    for (const std::string& name : abandoned) ::shm_unlink(name.c_str());
}

}  // namespace lumbrel
