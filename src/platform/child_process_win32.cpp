// The engine process on Windows: CreateProcessW with its standard input and
// output on two named pipes of ours, inside a job object that caps its
// memory and ends it when this process lets go of the job (or ends).
//
// Our ends of the pipes are overlapped, so that every wait has a timeout
// and kill() can wake a thread blocked in read_some or write_all: each wait
// is on the operation's event and on the object's kill event at once.
//
// The child inherits exactly its two pipe ends and a copy of our standard
// error (PROC_THREAD_ATTRIBUTE_HANDLE_LIST): were it to inherit every
// inheritable handle, it could hold another child's pipe open, and that
// child's end would then never see the pipe close.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <utility>

#include "platform/child_process.h"
#include "platform/win32_text.h"

namespace lumbrel {

using win32::system_text;
using win32::wide_of;

namespace {

// The most one ReadFile or WriteFile is asked to move: their counts are
// DWORDs.
constexpr std::size_t MAX_TRANSFER = std::size_t{1} << 30;
constexpr DWORD PIPE_BUFFER_BYTES = 64 * 1024;

bool is_handle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void close_quietly(HANDLE& handle) {
    if (is_handle(handle)) CloseHandle(handle);
    handle = nullptr;
}

// Closes what it holds unless let go of: the many early returns of start()
// leave nothing open behind them.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { close_quietly(handle_); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return is_handle(handle_); }
    void reset(HANDLE handle) {
        close_quietly(handle_);
        handle_ = handle;
    }
    HANDLE release() { return std::exchange(handle_, nullptr); }

  private:
    HANDLE handle_ = nullptr;
};

// Appends `argument` so that the C runtime's parser (and
// CommandLineToArgvW) hands it back unchanged: quoted when it holds
// blanks or quotes or is empty; a quote inside is escaped with a
// backslash, and the backslashes right before a quote (or before the
// closing one) are doubled, as the parser halves them there.
void append_argument(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

// A pipe between us and the child: our end overlapped, the child's end
// synchronous (a console program's standard streams are used with plain
// ReadFile and WriteFile) and inheritable. The name is ours alone: the
// first-instance flag makes creating fail when anyone else holds it, and
// with one instance allowed and our own end opened at once, no other
// process can connect in between. A name someone took moves us on to the
// next one.
bool make_pipe(bool child_reads, OwnedHandle* ours, OwnedHandle* theirs, std::string* error) {
    static std::atomic<unsigned> serial{0};
    DWORD code = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 32; ++attempt) {
        const std::wstring name = L"\\\\.\\pipe\\lumbrel-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(serial++);
        const DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
        ours->reset(CreateNamedPipeW(
            name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            PIPE_BUFFER_BYTES, PIPE_BUFFER_BYTES, 0, nullptr));
        if (!ours->valid()) {
            code = GetLastError();
            if (code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY) continue;
            break;
        }
        SECURITY_ATTRIBUTES inherited = {};
        inherited.nLength = sizeof inherited;
        inherited.bInheritHandle = TRUE;
        theirs->reset(CreateFileW(name.c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0,
                                  &inherited, OPEN_EXISTING, 0, nullptr));
        if (theirs->valid()) return true;
        code = GetLastError();
        ours->reset(nullptr);
        // Someone connected to our instance before we could: not ours.
        if (code != ERROR_PIPE_BUSY) break;
    }
    if (error) *error = "CreateNamedPipe: " + system_text(code);
    return false;
}

// Our standard error for the child, as an inheritable copy; none when this
// process has none (a GUI program started without one).
HANDLE inheritable_standard_error() {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!is_handle(error)) return nullptr;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

using Clock = std::chrono::steady_clock;

DWORD ms_left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
}

enum class Outcome { Done, Failed, TimedOut, Killed };

// Waits for the overlapped operation just begun on `file` (`begun` is what
// ReadFile or WriteFile answered) to finish, for `kill_event`, or for the
// deadline. An operation cut short is cancelled and waited for: `overlapped`
// and the buffer are ours again on return. One that finished while being
// cancelled counts as done, so that no data is lost to a timeout.
Outcome finish(HANDLE file, OVERLAPPED& overlapped, BOOL begun, HANDLE kill_event,
               Clock::time_point deadline, DWORD* transferred) {
    *transferred = 0;
    if (!begun && GetLastError() != ERROR_IO_PENDING) return Outcome::Failed;
    const HANDLE events[2] = {overlapped.hEvent, kill_event};
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, ms_left(deadline));
    if (woken == WAIT_OBJECT_0) {
        // Failed: ERROR_BROKEN_PIPE or ERROR_NO_DATA once the child's end
        // is closed.
        return GetOverlappedResult(file, &overlapped, transferred, FALSE) ? Outcome::Done
                                                                          : Outcome::Failed;
    }
    CancelIoEx(file, &overlapped);
    const BOOL finished = GetOverlappedResult(file, &overlapped, transferred, TRUE);
    if (woken == WAIT_OBJECT_0 + 1) return Outcome::Killed;
    if (finished && *transferred > 0) return Outcome::Done;
    if (woken == WAIT_TIMEOUT && (finished || GetLastError() == ERROR_OPERATION_ABORTED)) {
        return Outcome::TimedOut;
    }
    return Outcome::Failed;
}

}  // namespace

struct ChildProcess::Impl {
    DWORD pid = 0;
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE to_child = nullptr;    // our end of the child's standard input
    HANDLE from_child = nullptr;  // our end of the child's standard output
    // One reader and one writer at a time, each with an event of its own.
    HANDLE read_event = nullptr;
    HANDLE write_event = nullptr;
    // Set by kill() and never reset: a thread waiting in read_some or
    // write_all wakes on it, and one that starts later returns at once.
    HANDLE kill_event = nullptr;
    std::atomic<bool> killed{false};
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Windows has no fork: the engine program is always started.
std::unique_ptr<ChildProcess> ChildProcess::start_from_library(const std::string&, const char*,
                                                               const std::string&,
                                                               const std::vector<std::string>&,
                                                               const ChildLimits&,
                                                               std::string* error) {
    if (error) *error = "fork: not available on Windows";
    return nullptr;
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildLimits& limits, std::string* error) {
    auto fail = [error](const std::string& why) -> std::unique_ptr<ChildProcess> {
        if (error) *error = why;
        return nullptr;
    };
    std::wstring wide_program;
    if (!wide_of(program, &wide_program) || wide_program.empty()) {
        return fail(program + ": not a program's path in UTF-8");
    }
    // The program's path goes first on the command line, quoted as a path
    // is (no escapes): a quote cannot be part of one.
    if (wide_program.find(L'"') != std::wstring::npos) {
        return fail(program + ": a path cannot hold a quote");
    }
    std::wstring command_line = L"\"" + wide_program + L"\"";
    for (const std::string& argument : arguments) {
        std::wstring wide_argument;
        if (!wide_of(argument, &wide_argument)) return fail(argument + ": not UTF-8");
        command_line += L' ';
        append_argument(command_line, wide_argument);
    }

    OwnedHandle to_child, child_input, from_child, child_output;
    std::string why;
    if (!make_pipe(true, &to_child, &child_input, &why) ||
        !make_pipe(false, &from_child, &child_output, &why)) {
        return fail(why);
    }
    OwnedHandle child_error(inheritable_standard_error());
    OwnedHandle read_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OwnedHandle write_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OwnedHandle kill_event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!read_event.valid() || !write_event.valid() || !kill_event.valid()) {
        return fail("CreateEvent: " + system_text(GetLastError()));
    }

    // The job ends the child when our handle to it closes, in the
    // destructor or with this process; a crash inside the child ends it
    // rather than waiting on an error report no one will answer.
    OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) return fail("CreateJobObject: " + system_text(GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job_limits = {};
    job_limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (limits.memory_bytes > 0) {
        job_limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        job_limits.ProcessMemoryLimit = static_cast<SIZE_T>(
            std::min<std::uint64_t>(limits.memory_bytes, static_cast<SIZE_T>(-1)));
    }
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &job_limits,
                                 sizeof job_limits)) {
        return fail("SetInformationJobObject: " + system_text(GetLastError()));
    }

    HANDLE inherited[3] = {child_input.get(), child_output.get(), child_error.get()};
    const DWORD inherited_count = child_error.valid() ? 3 : 2;
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_memory(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) {
        return fail("InitializeProcThreadAttributeList: " + system_text(GetLastError()));
    }
    struct ListCleanup {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListCleanup() { DeleteProcThreadAttributeList(list); }
    } list_cleanup{list};
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   inherited_count * sizeof(HANDLE), nullptr, nullptr)) {
        return fail("UpdateProcThreadAttribute: " + system_text(GetLastError()));
    }

    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input.get();
    startup.StartupInfo.hStdOutput = child_output.get();
    startup.StartupInfo.hStdError = child_error.get();
    startup.lpAttributeList = list;
    // Suspended until it is in the job, so that it allocates nothing
    // outside the cap. No console window: the engine has nothing to show,
    // and a console of our own (when there is one) should not hand it our
    // Ctrl+C: its life is ours to end.
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(wide_program.c_str(), &command_line[0], nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        nullptr, &startup.StartupInfo, &info)) {
        return fail(program + ": " + system_text(GetLastError()));
    }
    OwnedHandle process(info.hProcess);
    OwnedHandle thread(info.hThread);
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD code = GetLastError();
        TerminateProcess(process.get(), 1);
        return fail("AssignProcessToJobObject: " + system_text(code));
    }
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD code = GetLastError();
        TerminateProcess(process.get(), 1);
        return fail("ResumeThread: " + system_text(code));
    }
    // child_input, child_output and child_error close on return: the child
    // holds its own, and our pipe ends see the pipe close when it ends.

    auto impl = std::make_unique<Impl>();
    impl->pid = info.dwProcessId;
    impl->process = process.release();
    impl->job = job.release();
    impl->to_child = to_child.release();
    impl->from_child = from_child.release();
    impl->read_event = read_event.release();
    impl->write_event = write_event.release();
    impl->kill_event = kill_event.release();
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(impl)));
}

ChildProcess::~ChildProcess() {
    kill();
    // Closing the job ends whatever the child started as well.
    close_quietly(impl_->job);
    close_quietly(impl_->process);
    close_quietly(impl_->to_child);
    close_quietly(impl_->from_child);
    close_quietly(impl_->read_event);
    close_quietly(impl_->write_event);
    close_quietly(impl_->kill_event);
}

void ChildProcess::kill() {
    if (impl_->killed.exchange(true)) return;
    // Fails harmlessly when the child has already ended.
    TerminateProcess(impl_->process, 1);
    SetEvent(impl_->kill_event);
}

std::int64_t ChildProcess::id() const {
    return impl_->pid;
}

bool ChildProcess::write_all(const char* data, std::size_t size, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    while (size > 0) {
        if (impl_->killed) return false;
        OVERLAPPED overlapped = {};
        overlapped.hEvent = impl_->write_event;
        const DWORD chunk = static_cast<DWORD>(std::min(size, MAX_TRANSFER));
        const BOOL begun = WriteFile(impl_->to_child, data, chunk, nullptr, &overlapped);
        DWORD written = 0;
        if (finish(impl_->to_child, overlapped, begun, impl_->kill_event, deadline, &written) !=
            Outcome::Done) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

ChildProcess::Read ChildProcess::read_some(char* buffer, std::size_t capacity, std::size_t* got,
                                           int timeout_ms) {
    *got = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    for (;;) {
        if (impl_->killed) return Read::Closed;
        OVERLAPPED overlapped = {};
        overlapped.hEvent = impl_->read_event;
        const DWORD chunk = static_cast<DWORD>(std::min(capacity, MAX_TRANSFER));
        const BOOL begun = ReadFile(impl_->from_child, buffer, chunk, nullptr, &overlapped);
        DWORD read = 0;
        switch (finish(impl_->from_child, overlapped, begun, impl_->kill_event, deadline, &read)) {
            case Outcome::Done:
                if (read > 0) {
                    *got = read;
                    return Read::Data;
                }
                // A write of nothing: wait on for something.
                if (ms_left(deadline) == 0) return Read::TimedOut;
                continue;
            case Outcome::TimedOut:
                return Read::TimedOut;
            case Outcome::Failed:
                // ERROR_BROKEN_PIPE: the child closed its output or ended,
                // and what it wrote before has been read.
            case Outcome::Killed:
                return Read::Closed;
        }
    }
}

// ---- The child's side ------------------------------------------------------

namespace {

// Points the C runtime's descriptor `fd` and the matching standard handle
// at `target` (a handle this takes), so that whatever uses either reaches
// it. Descriptors 0 to 2 are where printf, std::cout, fread(stdin) and
// libraries that write to "stdout" end up.
bool redirect(int fd, DWORD standard, HANDLE target, int flags) {
    if (!is_handle(target)) return false;
    const int temporary = _open_osfhandle(reinterpret_cast<intptr_t>(target), flags);
    if (temporary < 0) {
        CloseHandle(target);
        return false;
    }
    const bool moved = _dup2(temporary, fd) == 0;
    if (moved) SetStdHandle(standard, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    _close(temporary);
    return moved;
}

HANDLE open_nul(DWORD access) {
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

}  // namespace

struct ParentPipe::Impl {
    HANDLE in = nullptr;
    HANDLE out = nullptr;
    ~Impl() {
        close_quietly(in);
        close_quietly(out);
    }
};

ParentPipe::ParentPipe(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ParentPipe::~ParentPipe() = default;

std::unique_ptr<ParentPipe> ParentPipe::take_standard_streams() {
    const HANDLE self = GetCurrentProcess();
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!is_handle(in) || !is_handle(out)) return nullptr;
    // Copies of our own that no program we start inherits: one that held
    // the pipe open would hide our end from the parent.
    auto impl = std::make_unique<Impl>();
    HANDLE copy = nullptr;
    if (!DuplicateHandle(self, in, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return nullptr;
    impl->in = copy;
    copy = nullptr;
    if (!DuplicateHandle(self, out, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return nullptr;
    impl->out = copy;
    SetHandleInformation(in, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);

    // Anything printed from now on goes to standard error (or nowhere,
    // without one); nothing but us reads the parent's requests. Redirecting
    // the runtime's descriptors closes the originals, which we no longer
    // need.
    std::fflush(stdout);
    HANDLE stray = nullptr;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!is_handle(error) ||
        !DuplicateHandle(self, error, self, &stray, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        stray = open_nul(GENERIC_WRITE);
    }
    // A pipe that a stray print could still reach is no pipe to talk on.
    if (!redirect(1, STD_OUTPUT_HANDLE, stray, _O_WRONLY | _O_TEXT)) return nullptr;
    redirect(0, STD_INPUT_HANDLE, open_nul(GENERIC_READ), _O_RDONLY | _O_TEXT);
    // Had the runtime no descriptors for them, the originals are still
    // open; the standard handles must not name them any more.
    if (GetStdHandle(STD_OUTPUT_HANDLE) == out) SetStdHandle(STD_OUTPUT_HANDLE, error);
    if (GetStdHandle(STD_INPUT_HANDLE) == in) SetStdHandle(STD_INPUT_HANDLE, nullptr);
    return std::unique_ptr<ParentPipe>(new ParentPipe(std::move(impl)));
}

bool ParentPipe::read_exactly(char* buffer, std::size_t size) {
    while (size > 0) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(size, MAX_TRANSFER));
        // Nothing read is the end too: a pipe reports a closed parent as
        // an error, but standard input may be a file or NUL.
        if (!ReadFile(impl_->in, buffer, chunk, &read, nullptr) || read == 0) return false;
        buffer += read;
        size -= read;
    }
    return true;
}

bool ParentPipe::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(size, MAX_TRANSFER));
        if (!WriteFile(impl_->out, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

// ---- This process ----------------------------------------------------------

std::int64_t current_process_id() {
    return GetCurrentProcessId();
}

namespace {

struct Parent {
    HANDLE handle = nullptr;
    // Whether the parent can be watched at all: without a handle (no
    // right to open it) we cannot tell, and the pipe's end tells instead.
    bool watched = true;
};

bool created_after(HANDLE a, HANDLE b) {
    FILETIME created_a, created_b, unused1, unused2, unused3;
    if (!GetProcessTimes(a, &created_a, &unused1, &unused2, &unused3) ||
        !GetProcessTimes(b, &created_b, &unused1, &unused2, &unused3)) {
        return false;
    }
    return CompareFileTime(&created_a, &created_b) > 0;
}

// The process that started this one, found once by its id in the list of
// processes. Windows keeps a parent's id after the parent ended, and may
// give it to a new process: one younger than us is not our parent.
Parent find_parent() {
    Parent parent;
    const DWORD self = GetCurrentProcessId();
    DWORD parent_id = 0;
    bool found = false;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (!is_handle(snapshot)) {
        parent.watched = false;
        return parent;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent_id = entry.th32ParentProcessID;
            found = true;
            break;
        }
    }
    CloseHandle(snapshot);
    if (!found) {
        parent.watched = false;
        return parent;
    }
    if (parent_id == 0) return parent;  // started by no process that is still there
    parent.handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent_id);
    if (!parent.handle) {
        // No such process any more; or one we may not open, which we
        // cannot watch.
        if (GetLastError() == ERROR_ACCESS_DENIED) parent.watched = false;
        return parent;
    }
    if (created_after(parent.handle, GetCurrentProcess())) close_quietly(parent.handle);
    return parent;
}

}  // namespace

bool parent_alive() {
    static const Parent parent = find_parent();
    if (!parent.watched) return true;
    return parent.handle && WaitForSingleObject(parent.handle, 0) == WAIT_TIMEOUT;
}

std::uint64_t physical_memory_bytes() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullTotalPhys;
}

}  // namespace lumbrel
