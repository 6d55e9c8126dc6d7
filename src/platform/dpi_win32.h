#pragma once
// Windows: the one attempt behind make_process_dpi_aware, with its outcome,
// so that the tests under Wine can see which way it went. The program
// ignores the outcome. Free of <windows.h>.

namespace lumbrel::win32 {

enum class DpiAwarenessOutcome {
    set,               // the process is now system-DPI aware
    refused,           // the call answered an error (for example: already set)
    library_missing,   // the library could not be loaded
    function_missing,  // the library has no SetProcessDpiAwareness
};

// Calls SetProcessDpiAwareness(system DPI aware) of `library` (a DLL name,
// normally shcore.dll), loaded for the call only.
DpiAwarenessOutcome set_system_dpi_awareness(const wchar_t* library);

}  // namespace lumbrel::win32
