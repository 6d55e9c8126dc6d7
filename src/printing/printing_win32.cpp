// Printing on Windows: PrintDlgW chooses printer, range and copies; each page
// is rendered by the PDF engine and stretched onto the printer's device
// context. comdlg32 and gdi32 are looked up at run time, so that a system
// without them still runs the program and only printing reports itself
// unavailable.
#include "printing/printing_win32.h"

#include <algorithm>
#include <memory>

#include "printing/print_api_win32.h"
#include "printing/print_placement.h"

namespace lumbrel::win32 {

namespace {

constexpr DWORD PRINT_DIALOG_FLAGS =
    PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION | PD_HIDEPRINTTOFILE;
static_assert(PRINT_DIALOG_FLAGS == 0x140104, "the dialog's flags");
// job_name copies wchar_t units straight into a std::u16string, which keeps each unit only when
// the two types are the same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

// Looks `name` up in `module` and stores it in `fn`, null when it is absent. Only the first
// missing function is written into `problem`, so after several lookups `problem` names the
// earliest failure. Answers whether the function was found.
template <typename Fn>
bool resolve(HMODULE module, const char* name, Fn& fn, std::string& problem) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn && problem.empty()) problem = std::string("The function ") + name + " is missing.";
    return fn != nullptr;
}

// Answers a PrintApi whose `problem` stays empty only when both libraries load and all nine
// functions resolve; system_print_api turns a non-empty `problem` into a PrintError.
PrintApi load_api() {
    PrintApi api;
    // Both libraries stay loaded for the rest of the process.
    HMODULE comdlg = LoadLibraryW(L"comdlg32.dll");
    HMODULE gdi = LoadLibraryW(L"gdi32.dll");
    if (!comdlg) {
        api.problem = "comdlg32.dll could not be loaded.";
        return api;
    }
    if (!gdi) {
        api.problem = "gdi32.dll could not be loaded.";
        return api;
    }
    // Every lookup runs even after one fails; `problem` keeps the first missing name.
    resolve(comdlg, "PrintDlgW", api.print_dlg, api.problem);
    resolve(comdlg, "CommDlgExtendedError", api.extended_error, api.problem);
    resolve(gdi, "GetDeviceCaps", api.device_caps, api.problem);
    resolve(gdi, "StartDocW", api.start_doc, api.problem);
    resolve(gdi, "StartPage", api.start_page, api.problem);
    resolve(gdi, "EndPage", api.end_page, api.problem);
    resolve(gdi, "EndDoc", api.end_doc, api.problem);
    resolve(gdi, "DeleteDC", api.delete_dc, api.problem);
    resolve(gdi, "StretchDIBits", api.stretch_dibits, api.problem);
    return api;
}

// The dialog may leave either block null, so null is skipped.
void free_global(HGLOBAL block) {
    if (block) GlobalFree(block);
}

// DeleteDC when the job is over, whichever way it ends.
class DeleteDcOnExit {
  public:
    DeleteDcOnExit(const PrintApi& gdi, HDC dc) : gdi_(gdi), dc_(dc) {}
    ~DeleteDcOnExit() {
        if (dc_) gdi_.delete_dc(dc_);
    }
    DeleteDcOnExit(const DeleteDcOnExit&) = delete;
    DeleteDcOnExit& operator=(const DeleteDcOnExit&) = delete;

  private:
    const PrintApi& gdi_;
    HDC dc_;
};

// EndDoc once the document was started, whichever way the job ends.
class EndDocOnExit {
  public:
    EndDocOnExit(const PrintApi& gdi, HDC dc) : gdi_(gdi), dc_(dc) {}
    // Constructed only after StartDoc has succeeded, so a document that never started is never
    // ended.
    ~EndDocOnExit() { gdi_.end_doc(dc_); }  // its result is of no use here
    EndDocOnExit(const EndDocOnExit&) = delete;
    EndDocOnExit& operator=(const EndDocOnExit&) = delete;

  private:
    const PrintApi& gdi_;
    HDC dc_;
};

// The UTF-16 units are measured as char16_t. The wstring is then cut to the prefix length that
// utf16_prefix_length answers for MAX_JOB_NAME_CHARS, which is valid because each wchar_t is one
// unit.
std::wstring job_name(const std::wstring& name) {
    const std::u16string units(name.begin(), name.end());
    return name.substr(0, utf16_prefix_length(units.data(), units.size(), MAX_JOB_NAME_CHARS));
}

// Stretches the bitmap into the destination rectangle. Nothing to draw for
// an empty rectangle.
bool draw_bitmap(const PrintApi& gdi, HDC dc, const PageBitmap& bitmap, const PrintBand& p) {
    // An empty rectangle counts as drawn, so it does not fail the page.
    if (p.width <= 0 || p.height <= 0) return true;
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bitmap.width;
    // A negative height makes a top-down DIB, so the bitmap's first row lands at the top of the
    // band.
    info.bmiHeader.biHeight = -bitmap.height;  // rows from the top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int lines =
        gdi.stretch_dibits(dc, p.x, p.y, p.width, p.height, 0, 0, bitmap.width, bitmap.height,
                           bitmap.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    // StretchDIBits answers the number of scan lines it copied. Both 0 and GDI_ERROR mean the band
    // was not drawn.
    return lines != 0 && lines != static_cast<int>(GDI_ERROR);
}

}  // namespace

const PrintApi& system_print_api() {
    // A failed load is kept as well, so every later call throws the same problem without trying
    // again.
    static const PrintApi loaded = load_api();  // thread-safe, once
    if (!loaded.problem.empty()) throw PrintError(loaded.problem);
    return loaded;
}

void setup_printing() {
    system_print_api();
}

std::optional<GdiPrintJob> choose_printer_dc(void* owner_hwnd, int page_count) {
    return choose_printer_dc(system_print_api(), owner_hwnd, page_count);
}

std::optional<GdiPrintJob> choose_printer_dc(const PrintApi& dialogs, void* owner_hwnd,
                                             int page_count) {
    // PRINTDLGW's page fields are WORDs, so the count is clamped into their range. For example, 0
    // pages gives a maximum of 1, and 70000 pages gives 65535.
    const WORD max_page = static_cast<WORD>(std::clamp(page_count, 1, 0xFFFF));
    PRINTDLGW pd;
    ZeroMemory(&pd, sizeof pd);
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = static_cast<HWND>(owner_hwnd);
    pd.Flags = PRINT_DIALOG_FLAGS;
    pd.nFromPage = 1;
    pd.nToPage = max_page;
    pd.nMinPage = 1;
    pd.nMaxPage = max_page;
    pd.nCopies = 1;
    // The device-mode and device-names blocks are freed whether or not the user confirmed.
    const BOOL confirmed = dialogs.print_dlg(&pd);
    // The device context already carries the chosen settings, copies included.
    free_global(pd.hDevMode);
    free_global(pd.hDevNames);
    if (!confirmed) {
        // CommDlgExtendedError answers 0 when the user cancelled, which gives none. Any other code
        // is a dialog failure.
        const DWORD code = dialogs.extended_error();
        if (code != 0) throw PrintError(print_dialog_failure(code));
        return std::nullopt;
    }
    int first = 1;
    int last = page_count;
    // PD_PAGENUMS is set only when the user picked a range. For a range of 3 to 5 on a 4-page
    // document, first is 3 and last is clamped to 4. With 0 pages, last is 0, so nothing prints.
    if (pd.Flags & PD_PAGENUMS) {
        first = pd.nFromPage;
        last = pd.nToPage;
    }
    GdiPrintJob job;
    job.hdc = pd.hDC;
    job.first = std::max(1, first);
    job.last = std::min(page_count, last);
    return job;
}

void print_document(const PrintEngine& engine, const char* data, std::size_t size,
                    const std::string& password, const GdiPrintJob& job,
                    const std::wstring& doc_name, const std::wstring* output_file,
                    const PrintProgress* progress) {
    print_document(system_print_api(), engine, data, size, password, job, doc_name, output_file,
                   progress);
}

void print_document(const PrintApi& gdi, const PrintEngine& engine, const char* data,
                    std::size_t size, const std::string& password, const GdiPrintJob& job,
                    const std::wstring& doc_name, const std::wstring* output_file,
                    const PrintProgress* progress) {
    HDC dc = static_cast<HDC>(job.hdc);
    // Destroyed in reverse: EndDoc, then the document is closed, then DeleteDC.
    DeleteDcOnExit delete_dc(gdi, dc);
    std::unique_ptr<PrintPages> pages;

    PrintableArea area;
    // HORZRES and VERTRES give the printable area in device pixels, and LOGPIXELSX and LOGPIXELSY
    // give its resolution. place_page fits each page into these.
    area.width = gdi.device_caps(dc, HORZRES);
    area.height = gdi.device_caps(dc, VERTRES);
    area.dpi_x = gdi.device_caps(dc, LOGPIXELSX);
    area.dpi_y = gdi.device_caps(dc, LOGPIXELSY);

    const std::wstring name = job_name(doc_name);
    DOCINFOW info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.lpszDocName = name.c_str();
    info.lpszOutput = output_file ? output_file->c_str() : nullptr;
    info.lpszDatatype = nullptr;
    info.fwType = 0;
    // StartDoc answers a job identifier above 0 on success. On failure, only DeleteDcOnExit runs,
    // because EndDocOnExit does not exist yet.
    if (gdi.start_doc(dc, &info) <= 0) throw PrintError(START_DOC_FAILED);
    EndDocOnExit end_doc(gdi, dc);

    // The document is opened after the job has started. If opening throws, EndDoc ends the empty
    // job and DeleteDC still frees the context.
    pages = engine.open(data, size, password);
    // Example: for pages 2 to 10 of a 5-page document, first_index is 1 and last is 5. Indices 1
    // to 4 are printed, and progress reports pages 1 to 4 of 4.
    const int last = std::min(job.last, pages->page_count());
    const int first_index = std::max(0, job.first - 1);
    for (int index = first_index; index < last; ++index) {
        // A PrintCancelled thrown here lands between pages, so the pages already ended stay in the
        // spooled job.
        if (progress) progress->starting_page(index - first_index + 1, last - first_index);
        const PagePoints points = pages->page_size(index);
        const PagePlacement p = place_page(points.width, points.height, area);
        const std::vector<PrintBand> bands = print_bands(p);
        // The first band is drawn before the page starts: a page the engine
        // cannot draw starts nothing.
        PageBitmap first_band;
        if (!bands.empty()) first_band = band_bitmap(*pages, index, p, bands.front());
        // The page is started only once its first band rendered.
        if (gdi.start_page(dc) <= 0) throw PrintError(START_PAGE_FAILED);
        bool drawn = true;
        // Drawing stops at the first band that fails, but EndPage still runs before the throw, so
        // the page is closed.
        for (std::size_t i = 0; i < bands.size() && drawn; ++i) {
            const PageBitmap bitmap =
                i == 0 ? std::move(first_band) : band_bitmap(*pages, index, p, bands[i]);
            drawn = draw_bitmap(gdi, dc, bitmap, bands[i]);
        }
        if (gdi.end_page(dc) <= 0) throw PrintError(END_PAGE_FAILED);
        if (!drawn) {
            throw PrintError("The printer could not take page " + std::to_string(index + 1) + ".");
        }
    }
}

void discard_job(const GdiPrintJob& job) {
    // An empty record returns before the API is loaded, so it cannot throw a load failure.
    if (!job.hdc) return;
    discard_job(system_print_api(), job);
}

void discard_job(const PrintApi& gdi, const GdiPrintJob& job) {
    if (job.hdc) gdi.delete_dc(static_cast<HDC>(job.hdc));
}

}  // namespace lumbrel::win32
