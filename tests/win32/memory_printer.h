#pragma once
// A printer made of a memory bitmap, for printing through GDI under Wine,
// where no real printer exists. The job draws with the real StretchDIBits
// onto a memory device context whose bitmap is the whole sheet of paper;
// its origin sits at the printable area's corner, as a printer's does, so
// margins stay blank. The printer-only calls are this printer's own: the
// device's capabilities report the printable area and resolution, each
// StartPage lays a fresh white sheet, each EndPage reads the sheet back
// pixel by pixel, and any of them can be told to fail.
//
// One printer at a time per program: the calls are plain function
// pointers, so they reach the printer that is current.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "printing/print_api_win32.h"

namespace lumbrel::test {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};
inline constexpr Rgb WHITE{255, 255, 255};

// A printed sheet, the whole paper, as read back.
struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Paper {
    int width = 0;  // the whole sheet, in device pixels
    int height = 0;
    int margin_x = 0;  // blank at the left and right, each
    int margin_y = 0;  // blank at the top and bottom, each
    int dpi = 0;       // what the device reports across and down
};

class MemoryPrinter {
  public:
    explicit MemoryPrinter(const Paper& paper);
    ~MemoryPrinter();
    MemoryPrinter(const MemoryPrinter&) = delete;
    MemoryPrinter& operator=(const MemoryPrinter&) = delete;

    // The device context a job receives (and deletes).
    HDC dc() const { return dc_; }
    // The system's functions, with the printer-only ones this printer's.
    win32::PrintApi api() const;
    // The device context is gone (the job deleted it).
    bool dc_deleted() const { return GetObjectType(dc_) == 0; }

    // What the job did.
    std::vector<Sheet> sheets;  // one per page ended
    int start_docs = 0;
    int end_docs = 0;
    int deletes = 0;
    std::wstring doc_name;
    std::optional<std::wstring> output;  // lpszOutput, when not null
    bool docinfo_plain = false;          // cbSize right, no data type, no flags

    // Failures to play, pages counted from 1 in the order they are printed.
    bool refuse_doc = false;
    int fail_start_page = 0;
    int fail_end_page = 0;
    bool refuse_bitmaps = false;

  private:
    static int WINAPI device_caps(HDC dc, int index);
    static int WINAPI start_doc(HDC dc, const DOCINFOW* info);
    static int WINAPI start_page(HDC dc);
    static int WINAPI end_page(HDC dc);
    static int WINAPI end_doc(HDC dc);
    static BOOL WINAPI delete_dc(HDC dc);
    static int WINAPI stretch_dibits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw,
                                     int sh, const VOID* bits, const BITMAPINFO* info, UINT usage,
                                     DWORD rop);

    void fill_white();
    Sheet read_back() const;

    static MemoryPrinter* current_;
    Paper paper_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;  // 32-bit pixels, blue green red unused, top row first
    int pages_started_ = 0;
    int pages_ended_ = 0;
};

}  // namespace lumbrel::test
