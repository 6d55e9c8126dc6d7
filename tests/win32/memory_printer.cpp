/*
 * Stands in for a printer with a 32-bit bitmap in memory. The constructor builds the bitmap,
 * selects it into a memory device context and makes itself the current printer. api() swaps the
 * printer-only calls for static hooks, which reach that printer through current_ because plain
 * function pointers carry no object. start_page whitens the bitmap, end_page copies it into a
 * Sheet, and the public counters and failure settings are read or set by tests around a job.
 */
#include "memory_printer.h"

#include <cstring>
#include <stdexcept>

namespace lumbrel::test {

// Set at the end of the constructor and cleared by the destructor; every static hook reads it, so
// hooks may run only while a printer is alive.
MemoryPrinter* MemoryPrinter::current_ = nullptr;

MemoryPrinter::MemoryPrinter(const Paper& paper) : paper_(paper) {
    // current_ can point at only one printer, so a second one is refused.
    if (current_) throw std::logic_error("one memory printer at a time");
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = paper.width;
    // A negative height makes the rows run top-down, so bits_ starts at the sheet's top row, as
    // Sheet expects.
    info.bmiHeader.biHeight = -paper.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!dc_ || !bitmap_ || !bits_) throw std::runtime_error("no memory bitmap for the sheet");
    SelectObject(dc_, bitmap_);
    // A printer's origin is the printable area's corner.
    SetViewportOrgEx(dc_, paper.margin_x, paper.margin_y, nullptr);
    fill_white();
    current_ = this;
}

MemoryPrinter::~MemoryPrinter() {
    current_ = nullptr;
    // The job may already have deleted the DC through delete_dc; GetObjectType answers 0 then, and
    // the DC is not deleted twice.
    if (!dc_deleted()) DeleteDC(dc_);
    DeleteObject(bitmap_);
}

win32::PrintApi MemoryPrinter::api() const {
    win32::PrintApi api = win32::system_print_api();
    api.device_caps = &MemoryPrinter::device_caps;
    api.start_doc = &MemoryPrinter::start_doc;
    api.start_page = &MemoryPrinter::start_page;
    api.end_page = &MemoryPrinter::end_page;
    api.end_doc = &MemoryPrinter::end_doc;
    api.delete_dc = &MemoryPrinter::delete_dc;
    api.stretch_dibits = &MemoryPrinter::stretch_dibits;
    return api;
}

void MemoryPrinter::fill_white() {
    // Flushes pending GDI drawing so none of it lands after the memset.
    GdiFlush();
    std::memset(bits_, 0xFF, static_cast<std::size_t>(paper_.width) * paper_.height * 4);
}

Sheet MemoryPrinter::read_back() const {
    GdiFlush();
    Sheet sheet;
    sheet.width = paper_.width;
    sheet.height = paper_.height;
    sheet.pixels.reserve(static_cast<std::size_t>(paper_.width) * paper_.height);
    const auto* pixel = static_cast<const unsigned char*>(bits_);
    for (int i = 0; i < paper_.width * paper_.height; ++i, pixel += 4) {
        // The pixels are stored blue, green, red, unused, so bytes 2, 1, 0 give red, green, blue.
        sheet.pixels.push_back(Rgb{pixel[2], pixel[1], pixel[0]});
    }
    return sheet;
}

int WINAPI MemoryPrinter::device_caps(HDC dc, int index) {
    const Paper& paper = current_->paper_;
    switch (index) {
        case HORZRES:
            // The sheet less one margin on each side: a width of 850 with margin_x 25 reports 800.
            return paper.width - 2 * paper.margin_x;
        case VERTRES:
            return paper.height - 2 * paper.margin_y;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return paper.dpi;
        default:
            return GetDeviceCaps(dc, index);
    }
}

int WINAPI MemoryPrinter::start_doc(HDC, const DOCINFOW* info) {
    MemoryPrinter& printer = *current_;
    ++printer.start_docs;
    printer.doc_name = info->lpszDocName ? info->lpszDocName : L"";
    if (info->lpszOutput) printer.output = std::wstring(info->lpszOutput);
    printer.docinfo_plain =
        info->cbSize == sizeof(DOCINFOW) && info->lpszDatatype == nullptr && info->fwType == 0;
    return printer.refuse_doc ? SP_ERROR : 1;
}

int WINAPI MemoryPrinter::start_page(HDC) {
    MemoryPrinter& printer = *current_;
    // The counter is 1 after the first page, so fail_start_page 0 never matches. A failed page is
    // not whitened.
    if (++printer.pages_started_ == printer.fail_start_page) return SP_ERROR;
    printer.fill_white();
    return 1;
}

int WINAPI MemoryPrinter::end_page(HDC) {
    MemoryPrinter& printer = *current_;
    // A job the user cancelled in the spooler ends like this.
    if (++printer.pages_ended_ == printer.fail_end_page) return SP_APPABORT;
    // A failed end_page reads nothing back, so sheets holds only pages that ended well.
    printer.sheets.push_back(printer.read_back());
    return 1;
}

int WINAPI MemoryPrinter::end_doc(HDC) {
    ++current_->end_docs;
    return 1;
}

BOOL WINAPI MemoryPrinter::delete_dc(HDC dc) {
    ++current_->deletes;
    return DeleteDC(dc);
}

int WINAPI MemoryPrinter::stretch_dibits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw,
                                         int sh, const VOID* bits, const BITMAPINFO* info,
                                         UINT usage, DWORD rop) {
    // 0 is StretchDIBits's own failure answer: no scan lines drawn.
    if (current_->refuse_bitmaps) return 0;
    return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
}

}  // namespace lumbrel::test
