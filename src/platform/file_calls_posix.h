#pragma once
// The system calls through which the POSIX file code (file_system_posix.cpp)
// writes a file and flushes it to the disk. The program never changes them;
// tests put their own in to stage a disk that fills up part-way or a flush
// that fails, then put the system's back.

#include <sys/types.h>

#include <cstddef>

namespace lumbrel {

struct PosixFileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*sync)(int fd);
};

// The calls in use; the system's write(2) and fsync(2) unless a test put
// others in.
PosixFileCalls& posix_file_calls();

// The system's own calls.
PosixFileCalls system_file_calls();

}  // namespace lumbrel
