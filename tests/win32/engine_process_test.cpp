// The engine process's platform layer on Windows, under Wine: ChildProcess
// and ParentPipe talking to pipe_child.exe (built beside this program),
// the memory cap, the child's view of its parent, and shared memory
// between the two.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/shared_memory.h"

namespace {

using namespace lumbrel;
using Clock = std::chrono::steady_clock;
using Read = ChildProcess::Read;

// Generous: Wine starts processes slowly, and the machine may be busy.
constexpr int PATIENCE_MS = 20000;

std::string utf8_of(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring beside_this_program(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

std::string child_program() {
    return utf8_of(beside_this_program(L"pipe_child.exe"));
}

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::unique_ptr<ChildProcess> start_child(const std::vector<std::string>& arguments,
                                          const ChildLimits& limits = {}) {
    std::string error;
    auto child = ChildProcess::start(child_program(), arguments, limits, &error);
    EXPECT_TRUE(child) << error;
    return child;
}

// Fills `buffer` with `size` bytes from the child, asking read_some for
// the next of `capacities` each time (round and round), so that reads
// stop short of what has arrived as well as take whole pipe-fulls.
Read read_exactly(ChildProcess& child, char* buffer, std::size_t size, int timeout_ms,
                  const std::vector<std::size_t>& capacities = {std::size_t{1} << 20}) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::size_t turn = 0;
    while (size > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const std::size_t capacity = std::min(size, capacities[turn++ % capacities.size()]);
        std::size_t got = 0;
        const Read result = child.read_some(buffer, capacity, &got,
                                            static_cast<int>(std::max<long long>(left.count(), 0)));
        if (result != Read::Data) return result;
        EXPECT_GE(got, 1u);
        EXPECT_LE(got, capacity);
        buffer += got;
        size -= got;
    }
    return Read::Data;
}

bool send_frame(ChildProcess& child, const std::string& payload, int timeout_ms = PATIENCE_MS) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    const char header[4] = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8 & 0xFF),
                            static_cast<char>(length >> 16 & 0xFF),
                            static_cast<char>(length >> 24 & 0xFF)};
    return child.write_all(header, 4, timeout_ms) &&
           child.write_all(payload.data(), payload.size(), timeout_ms);
}

// The next frame, or none when the child closed or took too long.
std::optional<std::string> read_frame(ChildProcess& child, int timeout_ms = PATIENCE_MS,
                                      const std::vector<std::size_t>& capacities = {std::size_t{1}
                                                                                    << 20}) {
    unsigned char header[4];
    if (read_exactly(child, reinterpret_cast<char*>(header), 4, timeout_ms, capacities) !=
        Read::Data) {
        return std::nullopt;
    }
    const std::uint32_t length =
        header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    std::string payload(length, '\0');
    if (read_exactly(child, &payload[0], length, timeout_ms, capacities) != Read::Data) {
        return std::nullopt;
    }
    return payload;
}

// What read_some answers once the child has nothing more to say.
Read read_to_end(ChildProcess& child, int timeout_ms = PATIENCE_MS) {
    char byte = 0;
    std::size_t got = 0;
    Read result = child.read_some(&byte, 1, &got, timeout_ms);
    EXPECT_NE(result, Read::Data) << "unexpected byte " << static_cast<int>(byte);
    return result;
}

std::string bytes_of_length(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

// ---- Talking to the child ---------------------------------------------------

TEST(EngineProcess, EchoesFramesOfEverySizeWhileWritingAndReadingAtOnce) {
    const auto child = start_child({"echo"});
    ASSERT_TRUE(child);
    // Past one pipe buffer, and far past it: both sides must wait on each
    // other many times over, so the frames go out from a thread of their
    // own while this one reads the echoes.
    const std::vector<std::string> frames = {"", "x", bytes_of_length(70000, 1),
                                             bytes_of_length(6 * 1024 * 1024 + 3, 2), "last"};
    std::atomic<bool> all_sent{false};
    std::thread writer([&] {
        bool sent = true;
        for (const std::string& frame : frames) sent = sent && send_frame(*child, frame);
        all_sent = sent;
    });
    const std::vector<std::size_t> capacities = {1, 7, 100, 4093, 65536, std::size_t{1} << 22};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto echo = read_frame(*child, PATIENCE_MS, capacities);
        ASSERT_TRUE(echo) << "frame " << i;
        EXPECT_EQ(echo->size(), frames[i].size()) << "frame " << i;
        EXPECT_TRUE(*echo == frames[i]) << "frame " << i << " came back changed";
    }
    writer.join();
    EXPECT_TRUE(all_sent);
}

TEST(EngineProcess, ReadTimesOutWhileTheChildIsSilentAndClosesWhenItEnds) {
    const auto child = start_child({"quiet", "3000"});
    ASSERT_TRUE(child);
    char buffer[16];
    std::size_t got = 99;
    auto start = Clock::now();
    EXPECT_EQ(child->read_some(buffer, sizeof buffer, &got, 200), Read::TimedOut);
    EXPECT_EQ(got, 0u);
    EXPECT_GE(ms_since(start), 150);
    EXPECT_LT(ms_since(start), 2500);

    start = Clock::now();
    EXPECT_EQ(child->read_some(buffer, sizeof buffer, &got, PATIENCE_MS), Read::Closed);
    EXPECT_LT(ms_since(start), PATIENCE_MS / 2);
    // Gone for good: nothing more to read, nowhere to write.
    EXPECT_EQ(child->read_some(buffer, sizeof buffer, &got, 100), Read::Closed);
    EXPECT_FALSE(child->write_all("x", 1, 1000));
}

TEST(EngineProcess, WhatTheChildWroteBeforeEndingIsStillRead) {
    const auto child = start_child({"say", "last words"});
    ASSERT_TRUE(child);
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child->id()));
    ASSERT_TRUE(process);
    EXPECT_EQ(WaitForSingleObject(process, PATIENCE_MS), WAIT_OBJECT_0);
    CloseHandle(process);

    std::string text(10, '\0');
    EXPECT_EQ(read_exactly(*child, &text[0], text.size(), PATIENCE_MS), Read::Data);
    EXPECT_EQ(text, "last words");
    EXPECT_EQ(read_to_end(*child), Read::Closed);
}

TEST(EngineProcess, WriteTimesOutWhenTheChildTakesNothing) {
    const auto child = start_child({"quiet", "60000"});
    ASSERT_TRUE(child);
    // Far more than the pipe holds.
    const std::string request = bytes_of_length(8 * 1024 * 1024, 3);
    const auto start = Clock::now();
    EXPECT_FALSE(child->write_all(request.data(), request.size(), 300));
    EXPECT_GE(ms_since(start), 250);
    EXPECT_LT(ms_since(start), 5000);
}

// kill() from another thread, while this one waits on the child.
struct BlockedCall {
    const char* name;
    bool reading;  // else writing
    // A child that shares its pipe with a process of its own does not
    // close it by ending.
    bool shared_pipe = false;
};

class KillWakes : public testing::TestWithParam<BlockedCall> {};

TEST_P(KillWakes, TheBlockedCallPromptly) {
    const auto child =
        GetParam().shared_pipe ? start_child({"hold"}) : start_child({"quiet", "60000"});
    ASSERT_TRUE(child);
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        child->kill();
    });
    const auto start = Clock::now();
    if (GetParam().reading) {
        char buffer[64];
        std::size_t got = 0;
        EXPECT_EQ(child->read_some(buffer, sizeof buffer, &got, PATIENCE_MS), Read::Closed);
    } else {
        const std::string request = bytes_of_length(8 * 1024 * 1024, 4);
        EXPECT_FALSE(child->write_all(request.data(), request.size(), PATIENCE_MS));
    }
    const long long waited = ms_since(start);
    killer.join();
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 5000);

    // And the child is gone, not merely let go of.
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child->id()));
    if (process) {
        EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
        CloseHandle(process);
    }
    std::size_t got = 0;
    char byte = 0;
    EXPECT_EQ(child->read_some(&byte, 1, &got, PATIENCE_MS), Read::Closed);
    EXPECT_FALSE(child->write_all("x", 1, PATIENCE_MS));
}

INSTANTIATE_TEST_SUITE_P(BlockedCalls, KillWakes,
                         testing::Values(BlockedCall{"Reading", true},
                                         BlockedCall{"Writing", false},
                                         BlockedCall{"ReadingASharedPipe", true, true},
                                         BlockedCall{"WritingASharedPipe", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineProcess, ArgumentsArriveAsTheyWereGiven) {
    // Each one a way the command line's quoting could go wrong.
    const std::vector<std::string> arguments = {
        "plain",
        "with space",
        "",
        "quote\"inside",
        "\"",
        "\"\"",
        "ends with a backslash\\",
        "trailing\\\\",
        "back\\\\slashes\\\\\"then a quote",
        "\\\\server\\share\\folder\\",
        "C:\\Program Files\\Corvantle Lumbrel\\",
        "tab\there",
        "line\nbreak",
        "--option=a b",
        "\xC3\xBCn\xC3\xAF"
        "c\xC3\xB8"
        "d\xC3\xA9 \xE2\x9C\x93 \xE6\x96\x87\xE5\xAD\x97",
    };
    std::vector<std::string> given = {"args"};
    given.insert(given.end(), arguments.begin(), arguments.end());
    const auto child = start_child(given);
    ASSERT_TRUE(child);
    for (const std::string& argument : arguments) {
        const auto echoed = read_frame(*child);
        ASSERT_TRUE(echoed) << "no frame for [" << argument << "]";
        EXPECT_EQ(*echoed, argument);
    }
    EXPECT_EQ(read_to_end(*child), Read::Closed);
}

TEST(EngineProcess, TheChildInheritsNoOtherHandleOfOurs) {
    // An inheritable pipe end of ours, as another part of the program (or
    // another child being started) might hold at the time: had the child
    // inherited it, the pipe would stay open while the child runs.
    SECURITY_ATTRIBUTES inherited = {};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherited, 0));
    const auto child = start_child({"quiet", "5000"});
    ASSERT_TRUE(child);
    CloseHandle(write_end);

    const auto start = Clock::now();
    char byte = 0;
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(read_end, &byte, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    EXPECT_LT(ms_since(start), 2000) << "the pipe closed only when the child ended";
    CloseHandle(read_end);
}

TEST(EngineProcess, StrayPrintsInTheChildNeverReachThePipe) {
    const auto child = start_child({"noisy"});
    ASSERT_TRUE(child);
    // Anything printed on the way would stand before this frame; a read of
    // standard input still on the pipe would keep the child waiting.
    const auto frame = read_frame(*child);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, "clean");
    EXPECT_EQ(read_to_end(*child), Read::Closed);
}

TEST(EngineProcess, TheChildKnowsItsIdItsParentAndTheMachine) {
    EXPECT_EQ(current_process_id(), static_cast<std::int64_t>(GetCurrentProcessId()));
    const auto child = start_child({"about"});
    ASSERT_TRUE(child);
    const auto frame = read_frame(*child);
    ASSERT_TRUE(frame);
    long long pid = -1;
    int alive = -1;
    unsigned long long memory = 0;
    ASSERT_EQ(std::sscanf(frame->c_str(), "%lld %d %llu", &pid, &alive, &memory), 3) << *frame;
    EXPECT_EQ(pid, child->id());
    EXPECT_EQ(alive, 1);
    EXPECT_GT(memory, 0u);
    EXPECT_EQ(memory, physical_memory_bytes());
}

// The process a "middle" child started, by the id it sent.
HANDLE open_grandchild(ChildProcess& middle) {
    const auto frame = read_frame(middle);
    EXPECT_TRUE(frame);
    if (!frame) return nullptr;
    EXPECT_EQ(frame->rfind("error", 0), std::string::npos) << *frame;
    if (frame->empty() || !std::isdigit(static_cast<unsigned char>((*frame)[0]))) return nullptr;
    const auto id = static_cast<DWORD>(std::stoul(*frame));
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    EXPECT_TRUE(process) << "no process " << id;
    return process;
}

TEST(EngineProcess, ParentAliveTurnsFalseOnceTheParentIsGone) {
    // The middle child starts an orphan-to-be as a plain process of its
    // own (no job of its own ends it with its parent) and is then killed.
    const auto middle = start_child({"middle", "plain"});
    ASSERT_TRUE(middle);
    const HANDLE orphan = open_grandchild(*middle);
    ASSERT_TRUE(orphan);
    // Still there while its parent is.
    EXPECT_EQ(WaitForSingleObject(orphan, 300), static_cast<DWORD>(WAIT_TIMEOUT));

    middle->kill();
    EXPECT_EQ(WaitForSingleObject(orphan, PATIENCE_MS), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(orphan, &code));
    EXPECT_EQ(code, 42u) << "43: no parent seen at its start; 44: never saw it go";
    CloseHandle(orphan);
}

// How the child is let go of.
struct Ending {
    const char* name;
    bool destroy;  // the ChildProcess goes; else kill()
};

class WhateverEndsTheChild : public testing::TestWithParam<Ending> {};

TEST_P(WhateverEndsTheChild, EndsTheProcessesItStartedWithChildProcess) {
    // The middle child holds a ChildProcess of its own, running a sleeper
    // that would otherwise outlive it by a minute.
    auto middle = start_child({"middle", "job"});
    ASSERT_TRUE(middle);
    const HANDLE sleeper = open_grandchild(*middle);
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(WaitForSingleObject(sleeper, 300), static_cast<DWORD>(WAIT_TIMEOUT));

    if (GetParam().destroy) {
        middle.reset();
    } else {
        middle->kill();
    }
    EXPECT_EQ(WaitForSingleObject(sleeper, PATIENCE_MS), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(sleeper, &code));
    EXPECT_NE(code, 44u) << "the sleeper slept its minute out";
    CloseHandle(sleeper);
}

INSTANTIATE_TEST_SUITE_P(Endings, WhateverEndsTheChild,
                         testing::Values(Ending{"Killed", false}, Ending{"LetGo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The memory cap ---------------------------------------------------------

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

struct MemoryCase {
    const char* name;
    std::uint64_t cap_mb;  // 0: none
    int ask_mb;            // what the child tries to hold, 64 MB at a time
    bool gets_it;
};

class MemoryCap : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryCap, EndsOrFailsOnlyAChildThatGoesPastIt) {
    const MemoryCase& c = GetParam();
    // Wine keeps a job's memory limit but never holds a process to it.
    if (!c.gets_it && running_under_wine()) GTEST_SKIP() << "Wine does not enforce the cap";
    ChildLimits limits;
    limits.memory_bytes = c.cap_mb << 20;
    const auto child = start_child({"allocate", std::to_string(c.ask_mb)}, limits);
    ASSERT_TRUE(child);
    const auto frame = read_frame(*child, 60000);
    if (c.gets_it) {
        ASSERT_TRUE(frame) << "the child ended before saying what it held";
        EXPECT_EQ(*frame, "done " + std::to_string(c.ask_mb / 64 * 64));
        return;
    }
    // Either the system ended it, or its allocation failed: before it held
    // the cap, and never all it asked for.
    if (frame) {
        ASSERT_EQ(frame->rfind("failed ", 0), 0u) << *frame;
        EXPECT_LT(std::stoull(frame->substr(7)), c.cap_mb);
    }
    EXPECT_EQ(read_to_end(*child), Read::Closed);
}

INSTANTIATE_TEST_SUITE_P(Limits, MemoryCap,
                         testing::Values(MemoryCase{"NoCap", 0, 192, true},
                                         MemoryCase{"UnderTheCap", 512, 128, true},
                                         MemoryCase{"PastTheCap", 256, 2048, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Programs that cannot start ---------------------------------------------

TEST(EngineProcess, AProgramThatCannotStartFailsWithAReason) {
    wchar_t folder[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring temp(folder);
    const std::wstring not_a_program = temp + L"lumbrel-not-a-program.exe";
    HANDLE file = CreateFileW(not_a_program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "just text\r\n", 11, &written, nullptr);
    CloseHandle(file);

    const std::vector<std::string> programs = {
        utf8_of(beside_this_program(L"no-such-program.exe")),
        utf8_of(temp + L"no-such-folder\\pipe_child.exe"),
        utf8_of(temp),
        utf8_of(not_a_program),
    };
    for (const std::string& program : programs) {
        std::string error;
        EXPECT_FALSE(ChildProcess::start(program, {"echo"}, ChildLimits{}, &error)) << program;
        EXPECT_NE(error.find(program), std::string::npos) << error;
        EXPECT_GT(error.size(), program.size() + 2) << "no reason given: " << error;
    }
    DeleteFileW(not_a_program.c_str());
}

// ---- Shared memory ----------------------------------------------------------

// As pipe_child.exe fills its segments.
char pattern_byte(std::size_t i) {
    return static_cast<char>((i * 131 + i / 251) & 0xFF);
}

// Past the whole pages (and the 64 KB granules) a segment of `size` takes:
// no view of it reaches that far.
std::size_t past_its_pages(std::size_t size) {
    return (size + 0xFFFF) / 0x10000 * 0x10000 + 1;
}

std::uint64_t next_serial() {
    static std::uint64_t serial = 1000;
    return serial++;
}

class ChildSegment : public testing::TestWithParam<std::size_t> {};

TEST_P(ChildSegment, IsReadInTheParentUnderTheNameItWasGiven) {
    const std::size_t size = GetParam();
    const std::uint64_t serial = next_serial();
    const auto child = start_child({"share", std::to_string(serial), std::to_string(size)});
    ASSERT_TRUE(child);
    const auto name = read_frame(*child);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, shared_memory_name(child->id(), serial));
    EXPECT_EQ(name->rfind(shared_memory_prefix(child->id()), 0), 0u);

    std::string error;
    {
        const auto memory = SharedMemory::open(*name, size, &error);
        ASSERT_TRUE(memory) << error;
        EXPECT_EQ(memory->size(), size);
        EXPECT_EQ(memory->name(), *name);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < size; ++i) wrong += memory->data()[i] != pattern_byte(i);
        EXPECT_EQ(wrong, 0u);

        EXPECT_FALSE(SharedMemory::open(*name, past_its_pages(size), &error));
        EXPECT_NE(error.find(*name), std::string::npos) << error;

        // What we opened stays readable after the creator let go of it.
        ASSERT_TRUE(send_frame(*child, "done"));
        EXPECT_EQ(read_to_end(*child), Read::Closed);
        EXPECT_EQ(memory->data()[size - 1], pattern_byte(size - 1));
    }
    // With the last handle the name is gone too.
    error.clear();
    EXPECT_FALSE(SharedMemory::open(*name, size, &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChildSegment,
                         testing::Values(std::size_t{1}, std::size_t{4096}, std::size_t{10000},
                                         std::size_t{3 * 1024 * 1024 + 17}));

TEST(SharedMemory, CreatedHereIsZeroFilledAndSeenThroughAnotherOpening) {
    const std::string name = shared_memory_name(current_process_id(), next_serial());
    std::string error;
    const auto created = SharedMemory::create(name, 100000, &error);
    ASSERT_TRUE(created) << error;
    EXPECT_EQ(created->size(), 100000u);
    EXPECT_EQ(std::count(created->data(), created->data() + created->size(), '\0'), 100000);
    for (std::size_t i = 0; i < created->size(); ++i) created->data()[i] = pattern_byte(i);

    const auto opened = SharedMemory::open(name, 100000, &error);
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(std::equal(created->data(), created->data() + 100000, opened->data()));
    // Later writes show too: one segment, not a copy.
    created->data()[99999] = 'Z';
    EXPECT_EQ(opened->data()[99999], 'Z');
}

TEST(SharedMemory, TheNameIsTheCreatorsAlone) {
    const std::string name = shared_memory_name(current_process_id(), next_serial());
    std::string error;
    auto first = SharedMemory::create(name, 4096, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(SharedMemory::create(name, 4096, &error));
    EXPECT_NE(error.find(name), std::string::npos) << error;

    // Left-over segments are no thing on Windows: clearing them leaves a
    // live one alone.
    remove_left_over_shared_memory(current_process_id());
    EXPECT_TRUE(SharedMemory::open(name, 4096, &error)) << error;

    first.reset();
    error.clear();
    EXPECT_FALSE(SharedMemory::open(name, 4096, &error));
    EXPECT_FALSE(error.empty());
    // And free to be made again.
    EXPECT_TRUE(SharedMemory::create(name, 4096, &error)) << error;
}

TEST(SharedMemory, OpeningFailsWithAReason) {
    const std::string missing = shared_memory_name(current_process_id(), next_serial());
    const std::string small = shared_memory_name(current_process_id(), next_serial());
    std::string error;
    const auto created = SharedMemory::create(small, 5000, &error);
    ASSERT_TRUE(created) << error;

    struct Case {
        std::string name;
        std::size_t size;
    };
    for (const Case& c : {Case{missing, 10}, Case{small, past_its_pages(5000)},
                          Case{small, std::size_t{1} << 40}}) {
        error.clear();
        EXPECT_FALSE(SharedMemory::open(c.name, c.size, &error)) << c.name << " " << c.size;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
}

TEST(SharedMemory, AnEmptySegmentStillHasAByte) {
    const std::string name = shared_memory_name(current_process_id(), next_serial());
    std::string error;
    const auto created = SharedMemory::create(name, 0, &error);
    ASSERT_TRUE(created) << error;
    ASSERT_GE(created->size(), 1u);
    created->data()[0] = 'q';
    const auto opened = SharedMemory::open(name, 0, &error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->data()[0], 'q');
}

TEST(SharedMemory, NamesOfOneProcessShareItsPrefixAndNoOthers) {
    struct Case {
        std::int64_t pid;
        std::uint64_t serial;
    };
    const std::vector<Case> cases = {{12, 34}, {123, 4}, {1234, 0}, {1, 234}, {4294967295, 1}};
    std::vector<std::string> names;
    for (const Case& c : cases) {
        const std::string name = shared_memory_name(c.pid, c.serial);
        for (const Case& other : cases) {
            const bool starts = name.rfind(shared_memory_prefix(other.pid), 0) == 0;
            EXPECT_EQ(starts, other.pid == c.pid) << name << " against " << other.pid;
        }
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
        names.push_back(name);
    }
}

}  // namespace
