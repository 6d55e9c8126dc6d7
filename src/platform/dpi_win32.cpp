// Windows: declare the process system-DPI aware through shcore's
// SetProcessDpiAwareness. The library is looked up at run time so that the
// program still starts on systems without it.
#include "platform/dpi.h"

#include <windows.h>

namespace lumbrel {

namespace {
// PROCESS_SYSTEM_DPI_AWARE in shcore's enumeration.
constexpr int SYSTEM_DPI_AWARE = 1;
using SetAwarenessFn = HRESULT(WINAPI*)(int);
}  // namespace

void make_process_dpi_aware() {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    if (!shcore) return;
    auto set_awareness = reinterpret_cast<SetAwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (set_awareness) set_awareness(SYSTEM_DPI_AWARE);  // an error result is ignored
    FreeLibrary(shcore);
}

}  // namespace lumbrel
