// Windows: declare the process system-DPI aware through shcore's
// SetProcessDpiAwareness. The library is looked up at run time so that the
// program still starts on systems without it.
#include "platform/dpi_win32.h"

#include <windows.h>

#include "platform/dpi.h"

namespace lumbrel {

namespace win32 {

namespace {
// PROCESS_SYSTEM_DPI_AWARE in shcore's enumeration.
constexpr int SYSTEM_DPI_AWARE = 1;
using SetAwarenessFn = HRESULT(WINAPI*)(int);
}  // namespace

DpiAwarenessOutcome set_system_dpi_awareness(const wchar_t* library) {
    HMODULE module = LoadLibraryW(library);
    if (!module) return DpiAwarenessOutcome::library_missing;
    auto set_awareness = reinterpret_cast<SetAwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "SetProcessDpiAwareness")));
    DpiAwarenessOutcome outcome = DpiAwarenessOutcome::function_missing;
    if (set_awareness) {
        outcome = SUCCEEDED(set_awareness(SYSTEM_DPI_AWARE)) ? DpiAwarenessOutcome::set
                                                             : DpiAwarenessOutcome::refused;
    }
    FreeLibrary(module);
    return outcome;
}

}  // namespace win32

void make_process_dpi_aware() {
    win32::set_system_dpi_awareness(L"shcore.dll");  // any failure is ignored
}

}  // namespace lumbrel
