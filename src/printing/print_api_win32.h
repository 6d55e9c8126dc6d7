#pragma once
// The comdlg32 and gdi32 functions that printing on Windows calls, held as
// one table. The program fills it from the system's libraries; the tests
// that run under Wine fill the printer-only entries (the dialog, the
// device's capabilities, the job and page calls) with their own, so that a
// job prints onto a memory bitmap they can read back. Windows only: this
// header includes <windows.h>.

#include <windows.h>
// commdlg.h needs the types of windows.h.
#include <commdlg.h>

#include <optional>
#include <string>

#include "printing/printing_win32.h"

namespace lumbrel::win32 {

struct PrintApi {
    decltype(&::PrintDlgW) print_dlg = nullptr;
    decltype(&::CommDlgExtendedError) extended_error = nullptr;
    decltype(&::GetDeviceCaps) device_caps = nullptr;
    decltype(&::StartDocW) start_doc = nullptr;
    decltype(&::StartPage) start_page = nullptr;
    decltype(&::EndPage) end_page = nullptr;
    decltype(&::EndDoc) end_doc = nullptr;
    decltype(&::DeleteDC) delete_dc = nullptr;
    decltype(&::StretchDIBits) stretch_dibits = nullptr;
    std::string problem;  // empty when every function was found
};

// The system's functions, resolved once for the process. Any thread.
// Throws PrintError naming the first library or function that is missing.
const PrintApi& system_print_api();

// The operations of printing_win32.h, calling `api`'s functions.
std::optional<GdiPrintJob> choose_printer_dc(const PrintApi& api, void* owner_hwnd, int page_count);
void print_document(const PrintApi& api, const PrintEngine& engine, const char* data,
                    std::size_t size, const std::string& password, const GdiPrintJob& job,
                    const std::wstring& doc_name, const std::wstring* output_file = nullptr,
                    const PrintProgress* progress = nullptr);
void discard_job(const PrintApi& api, const GdiPrintJob& job);

}  // namespace lumbrel::win32
