// The engine process on Linux: posix_spawn with two pipes, the memory cap
// as the child's address-space limit, set before it is given any work.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/child_process.h"
#include "platform/shared_memory.h"

namespace lumbrel {

namespace {

// Reaps a child that was killed or has ended, off the caller's thread: the
// caller never waits for a process to go. A child killed in the middle of
// its work cannot remove its shared memory itself: what it left goes once
// it is gone for certain.
void reap_later(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        remove_left_over_shared_memory(pid);
    }).detach();
}

void close_quietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::chrono::steady_clock::time_point deadline_after(int timeout_ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
}

int ms_left(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

struct ChildProcess::Impl {
    pid_t pid = -1;
    int to_child = -1;    // the child's standard input
    int from_child = -1;  // the child's standard output
    // A pipe of our own that kill() writes to, so that a thread blocked in
    // poll() on the child's output wakes at once.
    int wake_read = -1;
    int wake_write = -1;
    std::atomic<bool> killed{false};
    std::atomic<bool> reaped{false};
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

namespace {

// The two pipes to a child and the one that wakes a blocked reader.
struct Pipes {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int wake[2] = {-1, -1};
    bool open(std::string* why) {
        if (::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0 &&
            ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0)
            return true;
        *why = std::string("pipe: ") + std::strerror(errno);
        close_all();
        return false;
    }
    void close_all() {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &wake[0], &wake[1]}) close_quietly(*fd);
    }
};

struct rlimit cap_of(const ChildLimits& limits) {
    struct rlimit cap = {};
    cap.rlim_cur = cap.rlim_max = static_cast<rlim_t>(limits.memory_bytes);
    return cap;
}

}  // namespace

namespace {

// `program` and its `arguments` as a C argument vector, ending in null.
struct CommandLine {
    CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    std::vector<std::string> words;
    std::vector<char*> argv;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::adopt(int pid, int in[2], int out[2], int wake[2]) {
    ::close(in[0]);
    ::close(out[1]);
    auto impl = std::make_unique<Impl>();
    impl->pid = pid;
    impl->to_child = in[1];
    impl->from_child = out[0];
    impl->wake_read = wake[0];
    impl->wake_write = wake[1];
    // A write to a child that has gone must fail, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(impl)));
}

std::unique_ptr<ChildProcess> ChildProcess::start_from_library(
    const std::string& library, const char* entry, const std::string& program,
    const std::vector<std::string>& arguments, const ChildLimits& limits, std::string* error) {
    std::string why;
    Pipes pipes;
    if (!pipes.open(&why)) {
        if (error) *error = why;
        return nullptr;
    }
    // Everything the copy needs is made before it exists: it only calls.
    CommandLine command(program, arguments);
    std::vector<char*>& argv = command.argv;
    const struct rlimit cap = cap_of(limits);
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error) *error = std::string("fork: ") + std::strerror(errno);
        pipes.close_all();
        return nullptr;
    }
    if (pid == 0) {
        // The copy: the pipes become its standard streams; nothing else of
        // the parent's is used.
        if (::dup2(pipes.in[0], STDIN_FILENO) < 0 || ::dup2(pipes.out[1], STDOUT_FILENO) < 0)
            ::_exit(127);
        pipes.close_all();
        if (limits.memory_bytes > 0) ::setrlimit(RLIMIT_AS, &cap);
        using Entry = int (*)(int, char**);
        if (void* loaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (auto run = reinterpret_cast<Entry>(::dlsym(loaded, entry)))
                ::_exit(run(static_cast<int>(argv.size() - 1), argv.data()));
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return adopt(pid, pipes.in, pipes.out, pipes.wake);
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildLimits& limits, std::string* error) {
    auto fail = [error](const std::string& why) -> std::unique_ptr<ChildProcess> {
        if (error) *error = why;
        return nullptr;
    };
    if (::access(program.c_str(), X_OK) != 0) return fail(program + ": " + std::strerror(errno));
    std::string why;
    Pipes pipes;
    if (!pipes.open(&why)) return fail(why);
    int* in = pipes.in;
    int* out = pipes.out;
    CommandLine command(program, arguments);
    std::vector<char*>& argv = command.argv;

    // posix_spawn rather than fork: the window's process is large and
    // threaded, and spawning copies none of it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), ::environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        pipes.close_all();
        return fail(program + ": " + std::strerror(spawned));
    }
    if (limits.memory_bytes > 0) {
        // The child reads its first request only after this: it has taken
        // little memory by then.
        const struct rlimit cap = cap_of(limits);
        if (::prlimit(pid, RLIMIT_AS, &cap, nullptr) != 0) {
            const std::string failure = std::strerror(errno);
            ::kill(pid, SIGKILL);
            reap_later(pid);
            pipes.close_all();
            return fail("prlimit: " + failure);
        }
    }
    return adopt(pid, pipes.in, pipes.out, pipes.wake);
}

ChildProcess::~ChildProcess() {
    kill();
    // A killed child is gone within a millisecond or two: reaped here, its
    // shared memory goes at once, also when this process is about to end.
    // One that takes longer is left to a thread.
    if (!impl_->reaped.exchange(true)) {
        bool reaped = false;
        for (int tries = 0; tries < 50 && !reaped; ++tries) {
            int status = 0;
            const pid_t got = ::waitpid(impl_->pid, &status, WNOHANG);
            reaped = got == impl_->pid || (got < 0 && errno != EINTR);
            if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (reaped)
            remove_left_over_shared_memory(impl_->pid);
        else
            reap_later(impl_->pid);
    }
    close_quietly(impl_->to_child);
    close_quietly(impl_->from_child);
    close_quietly(impl_->wake_read);
    close_quietly(impl_->wake_write);
}

void ChildProcess::kill() {
    if (impl_->killed.exchange(true)) return;
    ::kill(impl_->pid, SIGKILL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(impl_->wake_write, &byte, 1);
}

std::int64_t ChildProcess::id() const {
    return impl_->pid;
}

bool ChildProcess::write_all(const char* data, std::size_t size, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    while (size > 0) {
        if (impl_->killed) return false;
        pollfd fds[2] = {{impl_->to_child, POLLOUT, 0}, {impl_->wake_read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, ms_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || impl_->killed) return false;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (!(fds[0].revents & POLLOUT)) continue;
        const ssize_t written = ::write(impl_->to_child, data, size);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

ChildProcess::Read ChildProcess::read_some(char* buffer, std::size_t capacity, std::size_t* got,
                                           int timeout_ms) {
    *got = 0;
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        if (impl_->killed) return Read::Closed;
        pollfd fds[2] = {{impl_->from_child, POLLIN, 0}, {impl_->wake_read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, ms_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || impl_->killed) return Read::Closed;
        if (ready == 0) return Read::TimedOut;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(impl_->from_child, buffer, capacity);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Read::Closed;
        *got = static_cast<std::size_t>(n);
        return Read::Data;
    }
}

struct ParentPipe::Impl {
    int in = STDIN_FILENO;
    int out = -1;
};

ParentPipe::ParentPipe(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ParentPipe::~ParentPipe() = default;

std::unique_ptr<ParentPipe> ParentPipe::take_standard_streams() {
    auto impl = std::make_unique<Impl>();
    impl->out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (impl->out < 0) return nullptr;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::signal(SIGPIPE, SIG_IGN);
    return std::unique_ptr<ParentPipe>(new ParentPipe(std::move(impl)));
}

bool ParentPipe::read_exactly(char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(impl_->in, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ParentPipe::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(impl_->out, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t current_process_id() {
    return ::getpid();
}

bool parent_alive() {
    // An orphan is taken over by init (or a subreaper): its parent changes.
    static const pid_t parent = ::getppid();
    return ::getppid() == parent;
}

std::uint64_t physical_memory_bytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace lumbrel
