#pragma once
// A program of ours started as a child process, talked to through a pair of
// pipes (its standard input and output), with a cap on the memory it may
// take. The engine process is the one user: whatever a document does to it
// (a crash, a hang, memory without end) ends that process, never the
// window's.
//
// Qt-free, so that the Windows layer (child_process_win32.cpp: CreateProcess,
// named pipes, a job object) builds with MinGW alone. One implementation per
// platform; the POSIX one is child_process_posix.cpp.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumbrel {

struct ChildLimits {
    // The most memory the child may take, in bytes; 0 for no cap. Past it,
    // the child's allocations fail (and it ends) or the system ends it.
    std::uint64_t memory_bytes = 0;
};

class ChildProcess {
  public:
    // Starts `program` with `arguments`. Its standard input and output are
    // pipes to this object; its standard error is this process's. None when
    // it cannot be started: `error` (if given) says why.
    static std::unique_ptr<ChildProcess> start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const ChildLimits& limits,
                                               std::string* error = nullptr);

    // The same child, started sooner: a copy of this process loads
    // `library` and runs its `entry` (int entry(int argc, char** argv)) with
    // `program` and `arguments` as its argv, so that the libraries this
    // process has loaded already are not loaded again. Where the library
    // cannot be loaded, the copy runs `program` after all. Only while this
    // process has a single thread (the top of main). None on a system
    // without fork: start `program` then.
    static std::unique_ptr<ChildProcess> start_from_library(
        const std::string& library, const char* entry, const std::string& program,
        const std::vector<std::string>& arguments, const ChildLimits& limits,
        std::string* error = nullptr);

    // Ends the child if it still runs, without waiting for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Writes all of `size` bytes to the child's input. False when the child
    // has gone, or has not taken them within `timeout_ms`.
    bool write_all(const char* data, std::size_t size, int timeout_ms);

    // What read_some found.
    enum class Read { Data, Closed, TimedOut };
    // Reads what the child has written, up to `capacity` bytes, waiting at
    // most `timeout_ms` for anything to arrive. Data: `*got` bytes (at
    // least one) are in `buffer`. Closed: the child closed its output or
    // ended; nothing more will come.
    Read read_some(char* buffer, std::size_t capacity, std::size_t* got, int timeout_ms);

    // Ends the child at once. Safe from any thread, also while another one
    // is inside write_all or read_some: those then return false or Closed.
    void kill();

    // The child's process id.
    std::int64_t id() const;

  private:
    struct Impl;
    explicit ChildProcess(std::unique_ptr<Impl> impl);
    // POSIX: takes over a started child's ends of the pipes.
    static std::unique_ptr<ChildProcess> adopt(int pid, int in[2], int out[2], int wake[2]);
    std::unique_ptr<Impl> impl_;
};

// The other end, in the child: its standard input and output as the pipe to
// its parent. Standard output is kept for the pipe alone: anything a library
// prints there goes to standard error instead, so that it cannot break the
// conversation.
class ParentPipe {
  public:
    // Takes over standard input and output. Call once, before anything else
    // may print.
    static std::unique_ptr<ParentPipe> take_standard_streams();
    ~ParentPipe();
    ParentPipe(const ParentPipe&) = delete;
    ParentPipe& operator=(const ParentPipe&) = delete;

    // Blocks until `size` bytes are read; false when the parent has closed
    // its end (or gone).
    bool read_exactly(char* buffer, std::size_t size);
    // False when the parent has closed its end.
    bool write_all(const char* data, std::size_t size);

  private:
    struct Impl;
    explicit ParentPipe(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// This process's id.
std::int64_t current_process_id();
// Whether the process that started this one still runs. The engine process
// ends itself when the window's process is gone.
bool parent_alive();
// The machine's physical memory in bytes; 0 when unknown.
std::uint64_t physical_memory_bytes();

}  // namespace lumbrel
