// Stands in for the engine process in the engine-process tests: started by
// ChildProcess, it talks over ParentPipe in frames (a 4-byte little-endian
// length, then that many bytes) and does what its first argument asks:
//
//   echo                 sends back every frame it reads, until the pipe ends
//   quiet MS             says nothing and reads nothing for MS milliseconds
//   say TEXT             writes TEXT (unframed) and ends at once
//   hold                 starts "quiet 60000" on its own standard input and
//                        output, then says nothing for a minute: the pipe
//                        stays open for as long as either runs
//   args ...             one frame per argument after "args", as UTF-8
//   noisy                prints to standard output and reads standard input
//                        every way there is, then sends the frame "clean"
//   about                a frame "PID PARENT_ALIVE PHYSICAL_MEMORY"
//   allocate MB          commits and touches memory 64 MB at a time, up to
//                        MB; a frame "done N" or "failed N" (N: MB it held)
//   share SERIAL SIZE    makes shared memory SIZE bytes long under
//                        shared_memory_name(its id, SERIAL), fills it with
//                        pattern_byte(i), sends the name, waits for a frame
//   middle plain|job     starts a child of its own, sends that one's id once
//                        it runs, and waits to be killed: "plain" starts
//                        "orphan" with CreateProcess, "job" starts "sleeper"
//                        with ChildProcess
//   orphan HANDLE        (from "middle plain") signals the inherited event
//                        HANDLE and ends with 42 once its parent is gone
//   sleeper              (from "middle job") sends "running", then sleeps a
//                        minute and ends with 44
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/shared_memory.h"

namespace {

using namespace lumbrel;

constexpr int PARENT_GONE = 42;
constexpr int PARENT_NOT_SEEN = 43;
constexpr int NEVER_ORPHANED = 44;

std::string utf8_of(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &out[0], size, nullptr, nullptr);
    return out;
}

char pattern_byte(std::size_t i) {
    return static_cast<char>((i * 131 + i / 251) & 0xFF);
}

bool send(ParentPipe& pipe, const std::string& payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8 & 0xFF),
                            static_cast<char>(length >> 16 & 0xFF),
                            static_cast<char>(length >> 24 & 0xFF)};
    return pipe.write_all(header, 4) && pipe.write_all(payload.data(), payload.size());
}

bool receive(ParentPipe& pipe, std::string* payload) {
    unsigned char header[4];
    if (!pipe.read_exactly(reinterpret_cast<char*>(header), 4)) return false;
    const std::uint32_t length =
        header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    payload->assign(length, '\0');
    return pipe.read_exactly(&(*payload)[0], length);
}

int echo(ParentPipe& pipe) {
    std::string payload;
    while (receive(pipe, &payload)) {
        if (!send(pipe, payload)) return 1;
    }
    return 0;
}

int noisy(ParentPipe& pipe) {
    std::printf("(stray printf: belongs on standard error)\n");
    std::fflush(stdout);
    std::cout << "(stray std::cout: belongs on standard error)" << std::endl;
    std::fputs("(stray fputs: belongs on standard error)\n", stdout);
    std::fflush(stdout);
    const char text[] = "(stray WriteFile: belongs on standard error)\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, sizeof text - 1, &written, nullptr);
    // A read of standard input must not take the parent's requests either.
    char byte = 0;
    DWORD read = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr);
    std::fgetc(stdin);
    return send(pipe, "clean") ? 0 : 1;
}

int allocate(ParentPipe& pipe, std::size_t limit_mb) {
    constexpr std::size_t CHUNK_MB = 64;
    std::size_t held_mb = 0;
    while (held_mb + CHUNK_MB <= limit_mb) {
        const std::size_t bytes = CHUNK_MB << 20;
        auto* chunk = static_cast<char*>(
            VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!chunk) return send(pipe, "failed " + std::to_string(held_mb)) ? 3 : 1;
        // Touched, so that the pages are really taken.
        for (std::size_t i = 0; i < bytes; i += 4096) chunk[i] = 1;
        held_mb += CHUNK_MB;
    }
    return send(pipe, "done " + std::to_string(held_mb)) ? 0 : 1;
}

int share(ParentPipe& pipe, std::uint64_t serial, std::size_t size) {
    std::string error;
    const auto memory =
        SharedMemory::create(shared_memory_name(current_process_id(), serial), size, &error);
    if (!memory) return send(pipe, "error " + error) ? 2 : 1;
    for (std::size_t i = 0; i < size; ++i) memory->data()[i] = pattern_byte(i);
    if (!send(pipe, memory->name())) return 1;
    // Kept until the parent says it has what it wanted.
    std::string done;
    receive(pipe, &done);
    return 0;
}

std::wstring this_program() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// The child of "middle job", kept until this process ends.
std::unique_ptr<ChildProcess> sleeper;

int middle_with_job(ParentPipe& pipe) {
    std::string error;
    sleeper = ChildProcess::start(utf8_of(this_program()), {"sleeper"}, ChildLimits{}, &error);
    if (!sleeper) {
        send(pipe, "error " + error);
        return 1;
    }
    std::string running;
    std::size_t got = 0;
    char buffer[64];
    while (running.size() < 11) {
        if (sleeper->read_some(buffer, sizeof buffer, &got, 10000) != ChildProcess::Read::Data) {
            send(pipe, "error the sleeper never ran");
            return 1;
        }
        running.append(buffer, got);
    }
    send(pipe, std::to_string(sleeper->id()));
    Sleep(60000);
    return 0;
}

int sleep_a_minute(ParentPipe& pipe) {
    if (!send(pipe, "running")) return 1;
    Sleep(60000);
    return NEVER_ORPHANED;
}

// Before the pipe is taken: the helper shares it, as one started by a
// library at load time would.
bool start_holder() {
    const std::wstring program = this_program();
    std::wstring command_line = L"\"" + program + L"\" quiet 60000";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

int middle(ParentPipe& pipe) {
    SECURITY_ATTRIBUTES inherited = {};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    const HANDLE running = CreateEventW(&inherited, TRUE, FALSE, nullptr);
    const std::wstring program = this_program();
    std::wstring command_line = L"\"" + program + L"\" orphan " +
                                std::to_wstring(reinterpret_cast<std::uintptr_t>(running));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &info)) {
        send(pipe, "error CreateProcess");
        return 1;
    }
    if (WaitForSingleObject(running, 10000) != WAIT_OBJECT_0) {
        send(pipe, "error the orphan never ran");
        return 1;
    }
    send(pipe, std::to_string(info.dwProcessId));
    Sleep(60000);
    return 0;
}

int orphan(const std::wstring& event) {
    const bool alive_at_first = parent_alive();
    SetEvent(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(event))));
    if (!alive_at_first) return PARENT_NOT_SEEN;
    for (int i = 0; i < 3000; ++i) {
        if (!parent_alive()) return PARENT_GONE;
        Sleep(20);
    }
    return NEVER_ORPHANED;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring mode = argv[1];
    if (mode == L"orphan") return argc > 2 ? orphan(argv[2]) : 2;

    if (mode == L"hold" && !start_holder()) return 2;
    const auto pipe = ParentPipe::take_standard_streams();
    if (!pipe) return 2;
    if (mode == L"echo") return echo(*pipe);
    if (mode == L"hold") {
        Sleep(60000);
        return 0;
    }
    if (mode == L"quiet" && argc > 2) {
        Sleep(static_cast<DWORD>(std::stoul(argv[2])));
        return 0;
    }
    if (mode == L"say" && argc > 2) {
        const std::string text = utf8_of(argv[2]);
        return pipe->write_all(text.data(), text.size()) ? 0 : 1;
    }
    if (mode == L"args") {
        for (int i = 2; i < argc; ++i) {
            if (!send(*pipe, utf8_of(argv[i]))) return 1;
        }
        return 0;
    }
    if (mode == L"noisy") return noisy(*pipe);
    if (mode == L"about") {
        return send(*pipe, std::to_string(current_process_id()) + " " +
                               (parent_alive() ? "1" : "0") + " " +
                               std::to_string(physical_memory_bytes()))
                   ? 0
                   : 1;
    }
    if (mode == L"allocate" && argc > 2) return allocate(*pipe, std::stoul(argv[2]));
    if (mode == L"share" && argc > 3)
        return share(*pipe, std::stoull(argv[2]), std::stoul(argv[3]));
    if (mode == L"middle" && argc > 2) {
        return std::wstring(argv[2]) == L"job" ? middle_with_job(*pipe) : middle(*pipe);
    }
    if (mode == L"sleeper") return sleep_a_minute(*pipe);
    return 2;
}
