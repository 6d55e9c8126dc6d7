#pragma once
// Printing on Windows: the system's print dialog (comdlg32 PrintDlgW) and
// printing through the chosen printer's device context (gdi32). The only
// code that talks to either. Free of Qt and of <windows.h>: handles travel
// as void* (an HWND for the owner window, an HDC in the job record).
// Built on Windows only.

#include <cstddef>
#include <optional>
#include <string>

#include "printing/print_pages.h"

namespace lumbrel::win32 {

// The print job record: made by choose_printer_dc, consumed by
// print_document.
struct GdiPrintJob {
    void* hdc = nullptr;  // HDC of the chosen printer and settings (copies
                          // included); print_document deletes it
    int first = 1;        // first page to print, from 1; at least 1
    int last = 0;         // last page, inclusive; at most the page count.
                          // first > last prints no page
};

// Loads the print dialog and device-context functions of comdlg32 and
// gdi32, once for the process; later calls answer at once. Any thread.
// Throws PrintError naming what could not be loaded.
void setup_printing();

// Window's thread. Shows the modal print dialog owned by `owner_hwnd` (null
// for none) with pages 1 to max(1, page_count) and one copy. None when the
// user cancelled. Throws PrintError("Print dialog failed (code 0x{code})")
// when the dialog itself fails. The dialog's device-mode and device-names
// blocks are freed before it answers.
std::optional<GdiPrintJob> choose_printer_dc(void* owner_hwnd, int page_count);

// Print thread (any thread but one job at a time per device context).
// Prints pages first..last of the `size` bytes at `data`, opened by `engine`
// with `password`, on the job's device context, one page bitmap at a time:
// each page shrunk to the printable area but never enlarged, centred,
// turned a quarter turn clockwise when its orientation differs from the
// paper's, rendered at no more than MAX_PRINT_DPI. `doc_name` names the job
// (cut to 250 characters); `output_file`, when given, receives the printer's
// output instead of the printer. Pages past the document's end are skipped.
// Whatever happens, the job is ended (EndDoc, once started), the document
// closed and the device context deleted before it returns or throws.
// `progress`, when given, hears of each page and may stop the job between
// pages (PrintCancelled). Throws PrintError with the failure's text.
void print_document(const PrintEngine& engine, const char* data, std::size_t size,
                    const std::string& password, const GdiPrintJob& job,
                    const std::wstring& doc_name, const std::wstring* output_file = nullptr,
                    const PrintProgress* progress = nullptr);

// Deletes the device context of a job that will not be printed.
void discard_job(const GdiPrintJob& job);

}  // namespace lumbrel::win32
