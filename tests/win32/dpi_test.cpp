// DPI awareness on Windows, under Wine: the program's call runs and leaves
// the process DPI aware, and each way it can fail is harmless.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/dpi.h"
#include "platform/dpi_win32.h"

namespace {

using lumbrel::win32::DpiAwarenessOutcome;
using lumbrel::win32::set_system_dpi_awareness;

// PROCESS_DPI_AWARENESS as shcore's GetProcessDpiAwareness reports it:
// 0 unaware, 1 system aware, 2 per-monitor aware; -1 when it cannot be read.
int process_awareness() {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore) return -1;
    using GetAwarenessFn = HRESULT(WINAPI*)(HANDLE, int*);
    auto get = reinterpret_cast<GetAwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
    int awareness = -1;
    if (!get || FAILED(get(nullptr, &awareness))) awareness = -1;
    FreeLibrary(shcore);
    return awareness;
}

// Runs first in this program (tests run in the order written): the
// process has made no call of its own yet.
TEST(DpiAwareness, TheProgramsCallLeavesTheProcessAware) {
    const int before = process_awareness();
    ASSERT_NE(before, -1) << "shcore cannot report the process's awareness";
    lumbrel::make_process_dpi_aware();
    const int after = process_awareness();
    EXPECT_GE(after, 1);
    // Awareness is set once per process: a process already aware keeps its own.
    if (before >= 1) {
        EXPECT_EQ(after, before);
    }
}

TEST(DpiAwareness, AskingAgainIsRefusedAndChangesNothing) {
    lumbrel::make_process_dpi_aware();
    const int before = process_awareness();
    // The function was found and called; Windows refuses a second setting.
    EXPECT_EQ(set_system_dpi_awareness(L"shcore.dll"), DpiAwarenessOutcome::refused);
    lumbrel::make_process_dpi_aware();
    EXPECT_EQ(process_awareness(), before);
}

TEST(DpiAwareness, AMissingLibraryOrFunctionIsHarmless) {
    const int before = process_awareness();
    EXPECT_EQ(set_system_dpi_awareness(L"lumbrel-no-such-library.dll"),
              DpiAwarenessOutcome::library_missing);
    // kernel32 is always there and has no such function.
    EXPECT_EQ(set_system_dpi_awareness(L"kernel32.dll"), DpiAwarenessOutcome::function_missing);
    EXPECT_EQ(process_awareness(), before);
}

}  // namespace
