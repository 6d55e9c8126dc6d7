// Stands in for explorer.exe in the default-app tests: writes the
// arguments it was started with, one a line (UTF-16), to its own path plus
// ".txt", whole or not at all.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    std::wstring text;
    for (int i = 1; i < argc; ++i) text += std::wstring(argv[i]) + L"\n";

    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    const std::wstring target = std::wstring(self, length) + L".txt";
    const std::wstring partial = target + L".partial";

    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const BOOL ok = WriteFile(file, text.data(), bytes, &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes) return 1;
    return MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
