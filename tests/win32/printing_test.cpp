// Printing on Windows, under Wine: the print dialog's record and answers,
// and jobs printed through GDI onto a memory bitmap the size of a sheet of
// paper, read back pixel by pixel.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "memory_printer.h"
#include "printing/print_api_win32.h"
#include "printing/print_pages.h"
#include "printing/printing_win32.h"

namespace {

using namespace lumbrel;
using lumbrel::test::MemoryPrinter;
using lumbrel::test::Paper;
using lumbrel::test::Rgb;
using lumbrel::test::Sheet;
using lumbrel::test::WHITE;

// ---- A PDF engine that draws known pictures ---------------------------------

// Each page is filled with its own colour, with its top-left quarter in
// MARK, so that where that quarter lands on the paper shows whether and
// which way the page was turned.
constexpr Rgb MARK{20, 20, 120};

// One page of the fake document: its size in points (72 to the inch, so 612 x 792 is letter) and
// the colour that render() fills it with.
struct PatternPage {
    double width_pt = 0;
    double height_pt = 0;
    Rgb colour;
};

// What the print code asked render() for: the zero-based page index and the bitmap size in pixels.
// The placement tests compare the size with the expected one, for example 170 x 220 for a letter
// page on letter paper at 20 dots per inch.
struct RenderCall {
    int index;
    int width;
    int height;
};

// A PrintEngine whose open() ignores the payload bytes and the string argument and returns a
// PatternPages that reads `pages` and writes into the mutable counters. Those counters are mutable
// because open() and render() are const. Each PatternPages keeps a reference to this engine, so
// the engine must outlive every document it opens.
class PatternEngine : public PrintEngine {
  public:
    std::vector<PatternPage> pages;
    std::string open_failure;  // not empty: open() fails with it
    int failing_page = -1;     // render() of this index fails
    // Appended by render() before it checks for a failure, so a page that fails to render is still
    // listed.
    mutable std::vector<RenderCall> renders;
    // Tests compare closed with opened after print() to check that every opened document was
    // destroyed, also when the job failed.
    mutable int opened = 0;
    mutable int closed = 0;

    std::unique_ptr<PrintPages> open(const char*, std::size_t, const std::string&) const override;
};

// The open document: page count and sizes come from the engine's `pages`, and its lifetime is
// counted through the engine's `closed`.
class PatternPages : public PrintPages {
  public:
    explicit PatternPages(const PatternEngine& engine) : engine_(engine) {}
    // Counts the close. A PrintPages that is never destroyed leaves closed below opened, and that
    // fails the tests.
    ~PatternPages() override { ++engine_.closed; }
    int page_count() const override { return static_cast<int>(engine_.pages.size()); }
    // Uses at(), so an index outside `pages` throws std::out_of_range rather than PrintError.
    PagePoints page_size(int index) const override {
        return {engine_.pages.at(index).width_pt, engine_.pages.at(index).height_pt};
    }
    // Draws a bottom-up-agnostic row-by-row picture: every pixel is the page colour except the
    // top-left quarter, which is MARK. Bytes go in blue, green, red order.
    PageBitmap render(int index, int width, int height) const override {
        engine_.renders.push_back({index, width, height});
        if (index == engine_.failing_page) throw PrintError("The page could not be rendered.");
        const Rgb colour = engine_.pages.at(index).colour;
        PageBitmap bitmap = PageBitmap::white(width, height);
        for (int y = 0; y < height; ++y) {
            // Rows are reached through stride() rather than 3 * width, so any bytes past a row's
            // last pixel stay untouched.
            unsigned char* row = bitmap.pixels.data() + y * bitmap.stride();
            for (int x = 0; x < width; ++x) {
                // A pixel is in the left half when 2x < width. For width 170, pixels 0 to 84 are
                // left and 85 onwards are right, and rows split the same way.
                const Rgb c = (2 * x < width && 2 * y < height) ? MARK : colour;
                row[3 * x] = static_cast<unsigned char>(c.b);
                row[3 * x + 1] = static_cast<unsigned char>(c.g);
                row[3 * x + 2] = static_cast<unsigned char>(c.r);
            }
        }
        return bitmap;
    }

  private:
    const PatternEngine& engine_;
};

// Throws before counting, so a failed open leaves opened as it was, and closed == opened still
// holds.
std::unique_ptr<PrintPages> PatternEngine::open(const char*, std::size_t,
                                                const std::string&) const {
    if (!open_failure.empty()) throw PrintError(open_failure);
    ++opened;
    return std::make_unique<PatternPages>(*this);
}

// Never parsed by PatternEngine. sizeof counts the trailing NUL, so that byte is passed as well.
const char PAYLOAD[] = "%PDF-1.7 stands in for the document";

// Prints pages first..last through the test printer's functions and device context. The numbers
// are 1-based: printing 2..3 renders indices 1 and 2. A null output means no output file is named.
void print(const MemoryPrinter& printer, const PatternEngine& engine, int first, int last,
           const std::wstring& name = L"Report.pdf", const std::wstring* output = nullptr) {
    win32::print_document(printer.api(), engine, PAYLOAD, sizeof PAYLOAD, "",
                          win32::GdiPrintJob{printer.dc(), first, last}, name, output);
}

// ---- Reading a sheet back ----------------------------------------------------

std::string describe(const Rgb& c) {
    // Formats a colour as (r,g,b) for failure messages.
    std::ostringstream out;
    out << "(" << c.r << "," << c.g << "," << c.b << ")";
    return out.str();
}

// Where a page should stand on the paper (whole-sheet pixels).
struct Rect {
    // Whole-sheet pixels: the left and top edge, then the size.
    int x, y, width, height;
};

// Every pixel of the sheet: white outside `rect`; inside, `colour` with MARK
// in the quarter where the page's top-left quarter lands (the top-left
// corner, or the top-right one when the page was turned a quarter turn
// clockwise). Pixels within `blur` of the line between the quarters may be
// either, the bitmap being stretched.
::testing::AssertionResult shows_page(const Sheet& sheet, const Rect& rect, bool turned,
                                      const Rgb& colour, double blur) {
    // Counts every mismatching pixel but writes out only the first five, so that a wholly wrong
    // sheet still gives a short message.
    int wrong = 0;
    std::ostringstream first_wrong;
    for (int py = 0; py < sheet.height; ++py) {
        for (int px = 0; px < sheet.width; ++px) {
            // Measures from the pixel's centre. With rect {10, 13, 150, 194}, pixel 10 has cx 0.5
            // and is inside, pixel 9 has cx -0.5 and is outside, and pixel 160 has cx 150.5 and is
            // outside.
            const double cx = px + 0.5 - rect.x;
            const double cy = py + 0.5 - rect.y;
            Rgb expected = WHITE;
            if (cx > 0 && cy > 0 && cx < rect.width && cy < rect.height) {
                // Skips the band around the midlines, where stretching may mix the two colours.
                // For width 170 and blur 1.5 the midline is at 85: pixels 84 and 85 (centres 84.5
                // and 85.5) are skipped, and pixels 83 and 86 (1.5 away) are still checked.
                if (std::abs(cx - rect.width / 2.0) < blur ||
                    std::abs(cy - rect.height / 2.0) < blur) {
                    continue;
                }
                // After a clockwise quarter turn the page's top-left quarter lands top right, so
                // `turned` flips which horizontal half must show MARK.
                const bool top = 2 * cy < rect.height;
                const bool left = 2 * cx < rect.width;
                expected = (top && (turned ? !left : left)) ? MARK : colour;
            }
            const Rgb got = sheet.at(px, py);
            // Only == is used on Rgb here, so a mismatch is written as its negation.
            if (!(got == expected)) {
                if (wrong < 5) {
                    first_wrong << " (" << px << "," << py << ") is " << describe(got) << " not "
                                << describe(expected) << ";";
                }
                ++wrong;
            }
        }
    }
    // On failure the result carries the count and the first five wrong pixels, which EXPECT_TRUE
    // prints.
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ:" << first_wrong.str();
}

// ---- Where pages land ---------------------------------------------------------

// Letter paper at 20 dots per inch is 170 x 220 pixels; its margins, when it
// has them, are half an inch (10 pixels).
constexpr Rgb PAGE_COLOUR{230, 120, 40};

struct PlacementCase {
    const char* name;
    Paper paper;
    // The page's size in points, as the engine reports it.
    double width_pt, height_pt;
    Rect on_paper;  // where the page stands, margins included
    bool turned;
    int bitmap_width, bitmap_height;  // what the engine is asked to draw
    // Half the width of the unchecked band along each midline. It is 3 where the 300-dpi bitmap is
    // stretched twofold onto a 600-dpi device.
    double blur;
};

// Lets googletest name each case by its name instead of dumping the struct's bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class GdiPlacement : public ::testing::TestWithParam<PlacementCase> {};

// One page printed alone. Checks one sheet, one render at the expected size and the expected
// picture. It also checks one StartDoc/EndDoc pair and that the device context was deleted exactly
// once and no longer exists.
TEST_P(GdiPlacement, PageIsFittedCentredAndTurnedOnTheSheet) {
    const PlacementCase& c = GetParam();
    MemoryPrinter printer(c.paper);
    PatternEngine engine;
    engine.pages = {{c.width_pt, c.height_pt, PAGE_COLOUR}};

    print(printer, engine, 1, 1);

    ASSERT_EQ(printer.sheets.size(), 1u);
    ASSERT_EQ(engine.renders.size(), 1u);
    EXPECT_EQ(engine.renders[0].width, c.bitmap_width);
    EXPECT_EQ(engine.renders[0].height, c.bitmap_height);
    EXPECT_TRUE(shows_page(printer.sheets[0], c.on_paper, c.turned, PAGE_COLOUR, c.blur));
    EXPECT_EQ(printer.start_docs, 1);
    EXPECT_EQ(printer.end_docs, 1);
    EXPECT_EQ(printer.deletes, 1);
    EXPECT_TRUE(printer.dc_deleted());
}

// Going by the file's own note, these are 170 x 220 pixels at 20 dots per inch, or 220 x 170
// turned, and the _MARGINS pair adds half-inch (10-pixel) margins.
constexpr Paper PORTRAIT{170, 220, 0, 0, 20};
constexpr Paper PORTRAIT_MARGINS{170, 220, 10, 10, 20};
constexpr Paper LANDSCAPE{220, 170, 0, 0, 20};
constexpr Paper LANDSCAPE_MARGINS{220, 170, 10, 10, 20};

// Worked numbers for the margin cases: 612 x 792 pt into 150 x 200 scales by min(150/612,
// 200/792), which gives 150 x 194, and that sits at 10 + (200 - 194) / 2 = 13. A 4 x 6 inch page
// is 80 x 120 at 20 dpi, centred at (170 - 80) / 2 = 45 and (220 - 120) / 2 = 50. With no
// resolution, 72 x 36 pt at 300 dpi is a 300 x 150 bitmap. Turned, it stands 150 x 300 at (400 -
// 150) / 2 = 125 and (500 - 300) / 2 = 100.
INSTANTIATE_TEST_SUITE_P(Sheets, GdiPlacement,
                         ::testing::Values(
                             // Letter pages fill letter paper exactly.
                             PlacementCase{"portrait_page_portrait_paper",
                                           PORTRAIT,
                                           612,
                                           792,
                                           {0, 0, 170, 220},
                                           false,
                                           170,
                                           220,
                                           1.5},
                             PlacementCase{"landscape_page_landscape_paper",
                                           LANDSCAPE,
                                           792,
                                           612,
                                           {0, 0, 220, 170},
                                           false,
                                           220,
                                           170,
                                           1.5},
                             // A page across the paper is turned clockwise: its top-left corner
                             // goes to the top right.
                             PlacementCase{"landscape_page_portrait_paper",
                                           PORTRAIT,
                                           792,
                                           612,
                                           {0, 0, 170, 220},
                                           true,
                                           220,
                                           170,
                                           1.5},
                             PlacementCase{"portrait_page_landscape_paper",
                                           LANDSCAPE,
                                           612,
                                           792,
                                           {0, 0, 220, 170},
                                           true,
                                           170,
                                           220,
                                           1.5},
                             // Margins leave 150 x 200: the page shrinks to 150 x 194 and is
                             // centred in what is left.
                             PlacementCase{"portrait_page_portrait_paper_margins",
                                           PORTRAIT_MARGINS,
                                           612,
                                           792,
                                           {10, 13, 150, 194},
                                           false,
                                           150,
                                           194,
                                           1.5},
                             PlacementCase{"landscape_page_landscape_paper_margins",
                                           LANDSCAPE_MARGINS,
                                           792,
                                           612,
                                           {13, 10, 194, 150},
                                           false,
                                           194,
                                           150,
                                           1.5},
                             PlacementCase{"landscape_page_portrait_paper_margins",
                                           PORTRAIT_MARGINS,
                                           792,
                                           612,
                                           {10, 13, 150, 194},
                                           true,
                                           194,
                                           150,
                                           1.5},
                             PlacementCase{"portrait_page_landscape_paper_margins",
                                           LANDSCAPE_MARGINS,
                                           612,
                                           792,
                                           {13, 10, 194, 150},
                                           true,
                                           150,
                                           194,
                                           1.5},
                             // A 4 x 6 inch page is never enlarged: 80 x 120, centred.
                             PlacementCase{"small_page_centred_at_its_size",
                                           PORTRAIT,
                                           288,
                                           432,
                                           {45, 50, 80, 120},
                                           false,
                                           80,
                                           120,
                                           1.5},
                             PlacementCase{"small_landscape_page_turned_margins",
                                           PORTRAIT_MARGINS,
                                           432,
                                           288,
                                           {45, 50, 80, 120},
                                           true,
                                           120,
                                           80,
                                           1.5},
                             // A 600 dpi printer: the one-inch page takes 600 x 600 device pixels
                             // but is drawn at 300 dpi and stretched.
                             PlacementCase{"fine_printer_renders_at_300_dpi",
                                           Paper{1000, 1200, 0, 0, 600},
                                           72,
                                           72,
                                           {200, 300, 600, 600},
                                           false,
                                           300,
                                           300,
                                           3},
                             // A printer that reports no resolution counts as 300 dpi.
                             PlacementCase{"printer_without_resolution",
                                           Paper{400, 500, 0, 0, 0},
                                           72,
                                           36,
                                           {125, 100, 150, 300},
                                           true,
                                           300,
                                           150,
                                           1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The job -------------------------------------------------------------------

constexpr Rgb FIRST{200, 40, 40};
// Distinct colours, so each sheet shows which page landed on it.
constexpr Rgb SECOND{40, 160, 60};
constexpr Rgb THIRD{240, 200, 0};

// Index 0 is a letter page, index 1 the same page lying across, and index 2 a 4 x 6 inch page, so
// one job covers a page that fills the sheet, a turned page and a centred page.
PatternEngine three_pages() {
    PatternEngine engine;
    engine.pages = {{612, 792, FIRST}, {792, 612, SECOND}, {288, 432, THIRD}};
    return engine;
}

// Page 2 (index 1) lies across portrait paper and is turned. Page 3 is centred at its own size.
// Index 0 is never rendered.
TEST(GdiJob, PrintsTheChosenPagesOneSheetEachInOrder) {
    MemoryPrinter printer(PORTRAIT);
    const PatternEngine engine = three_pages();
    print(printer, engine, 2, 3);

    ASSERT_EQ(printer.sheets.size(), 2u);
    EXPECT_TRUE(shows_page(printer.sheets[0], {0, 0, 170, 220}, true, SECOND, 1.5));
    EXPECT_TRUE(shows_page(printer.sheets[1], {45, 50, 80, 120}, false, THIRD, 1.5));
    ASSERT_EQ(engine.renders.size(), 2u);
    EXPECT_EQ(engine.renders[0].index, 1);
    EXPECT_EQ(engine.renders[1].index, 2);
    // The document is closed as often as it was opened, even though it stayed open across two
    // pages.
    EXPECT_EQ(engine.closed, engine.opened);
}

// A range ending at 9 on a three-page document yields three sheets and still a single EndDoc.
TEST(GdiJob, PagesPastTheEndAreSkipped) {
    MemoryPrinter printer(PORTRAIT);
    const PatternEngine engine = three_pages();
    print(printer, engine, 1, 9);
    ASSERT_EQ(printer.sheets.size(), 3u);
    EXPECT_TRUE(shows_page(printer.sheets[0], {0, 0, 170, 220}, false, FIRST, 1.5));
    EXPECT_EQ(printer.end_docs, 1);
}

// first 1 and last 0 select nothing. The job is still started and ended once, and the device
// context is released.
TEST(GdiJob, AnEmptyRangeStartsAndEndsAJobWithoutASheet) {
    MemoryPrinter printer(PORTRAIT);
    PatternEngine engine;  // a document without pages
    print(printer, engine, 1, 0);
    EXPECT_TRUE(printer.sheets.empty());
    EXPECT_EQ(printer.start_docs, 1);
    EXPECT_EQ(printer.end_docs, 1);
    EXPECT_TRUE(printer.dc_deleted());
}

// The spooler sees the job's first 250 characters, a character outside the
// Basic Multilingual Plane counting as one and never cut in half.
struct JobNameCase {
    // The name handed to print() and the name the test printer must have received as the document
    // name.
    const char* name;
    std::wstring given;
    std::wstring sent;
};

void PrintTo(const JobNameCase& c, std::ostream* out) {
    *out << c.name;
}

class GdiJobName : public ::testing::TestWithParam<JobNameCase> {};

// Uses an empty range, so only the document information matters. It also checks that the record
// was sent in its plain form and that no output file was named.
TEST_P(GdiJobName, IsCutToItsFirst250Characters) {
    MemoryPrinter printer(PORTRAIT);
    PatternEngine engine;
    print(printer, engine, 1, 0, GetParam().given);
    EXPECT_EQ(printer.doc_name, GetParam().sent);
    EXPECT_TRUE(printer.docinfo_plain);
    EXPECT_FALSE(printer.output.has_value());
}

const std::wstring SMILE = L"\U0001F600";  // two UTF-16 units

// pair_as_the_250th: 249 letters plus the pair make 250 characters, so the pair is kept whole
// although it takes 251 UTF-16 units. pair_past_the_end: the pair would be character 251, so both
// its units go.
INSTANTIATE_TEST_SUITE_P(
    Names, GdiJobName,
    ::testing::Values(JobNameCase{"short", L"Report.pdf", L"Report.pdf"},
                      JobNameCase{"empty", L"", L""},
                      JobNameCase{"exactly_250", std::wstring(250, L'a'), std::wstring(250, L'a')},
                      JobNameCase{"251_cut", std::wstring(251, L'a'), std::wstring(250, L'a')},
                      JobNameCase{"pair_as_the_250th", std::wstring(249, L'a') + SMILE + L"tail",
                                  std::wstring(249, L'a') + SMILE},
                      JobNameCase{"pair_past_the_end", std::wstring(250, L'a') + SMILE,
                                  std::wstring(250, L'a')}),
    [](const auto& info) { return std::string(info.param.name); });

// A named output file must reach the printer's document information unchanged.
TEST(GdiJob, AnOutputFileGoesToTheSpooler) {
    MemoryPrinter printer(PORTRAIT);
    PatternEngine engine;
    const std::wstring file = L"C:\\out\\report.prn";
    print(printer, engine, 1, 0, L"Report.pdf", &file);
    ASSERT_TRUE(printer.output.has_value());
    EXPECT_EQ(*printer.output, file);
}

// Whatever fails, the job is ended once started, the document closed and
// the device context deleted, and the failure's text reaches the caller.
struct FailureCase {
    // `arrange` sets up one failure on the printer or the engine. `message` is the expected
    // what(), `sheets` the expected count of sheets, and `end_docs` how often EndDoc must have
    // run.
    const char* name;
    void (*arrange)(MemoryPrinter&, PatternEngine&);
    std::string message;
    std::size_t sheets;
    int end_docs;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class GdiJobFailure : public ::testing::TestWithParam<FailureCase> {};

// Prints all three pages with one failure arranged. The failure must escape as PrintError, and the
// cleanup counts must hold either way.
TEST_P(GdiJobFailure, EndsTheJobAndReleasesThePrinter) {
    const FailureCase& c = GetParam();
    MemoryPrinter printer(PORTRAIT);
    PatternEngine engine = three_pages();
    c.arrange(printer, engine);
    try {
        print(printer, engine, 1, 3);
        // FAIL() returns from the test body, so when no exception comes the checks below are
        // skipped.
        FAIL() << "the job did not fail";
    } catch (const PrintError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(printer.sheets.size(), c.sheets);
    EXPECT_EQ(printer.end_docs, c.end_docs);
    EXPECT_EQ(printer.deletes, 1);
    EXPECT_TRUE(printer.dc_deleted());
    EXPECT_EQ(engine.closed, engine.opened);
}

// EndDoc runs only once StartDoc succeeded, hence 0 for a refused job. The render failure names
// zero-based index 1, while fail_start_page and fail_end_page use 2. Each aims at the second page,
// after one sheet was already printed.
INSTANTIATE_TEST_SUITE_P(
    Failures, GdiJobFailure,
    ::testing::Values(FailureCase{"printer_refuses_the_job",
                                  [](MemoryPrinter& p, PatternEngine&) { p.refuse_doc = true; },
                                  "The printer refused the job (StartDoc failed)", 0, 0},
                      FailureCase{
                          "payload_cannot_be_opened",
                          [](MemoryPrinter&, PatternEngine& e) { e.open_failure = "Not a PDF."; },
                          "Not a PDF.", 0, 1},
                      FailureCase{"second_page_cannot_be_rendered",
                                  [](MemoryPrinter&, PatternEngine& e) { e.failing_page = 1; },
                                  "The page could not be rendered.", 1, 1},
                      FailureCase{"second_page_cannot_start",
                                  [](MemoryPrinter& p, PatternEngine&) { p.fail_start_page = 2; },
                                  "StartPage failed", 1, 1},
                      FailureCase{"job_cancelled_in_the_spooler",
                                  [](MemoryPrinter& p, PatternEngine&) { p.fail_end_page = 2; },
                                  "EndPage failed", 1, 1},
                      FailureCase{"printer_cannot_take_the_bitmap",
                                  [](MemoryPrinter& p, PatternEngine&) { p.refuse_bitmaps = true; },
                                  "The printer could not take page 1.", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With the system's own functions, a device context that is no printer's
// refuses the job, and is still deleted.
TEST(GdiJob, TheSystemRefusesAJobOnAScreenDeviceContext) {
    // A memory device context from the real GDI, handed to the print_document overload without a
    // PrintApi, so the system's own functions run.
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    PatternEngine engine = three_pages();
    try {
        win32::print_document(engine, PAYLOAD, sizeof PAYLOAD, "", win32::GdiPrintJob{dc, 1, 3},
                              L"Report.pdf");
        FAIL() << "a memory device context took a print job";
    } catch (const PrintError& error) {
        // START_DOC_FAILED is the printing library's own message for a refused StartDoc.
        EXPECT_STREQ(error.what(), START_DOC_FAILED);
    }
    // GetObjectType returns 0 for a handle that no longer exists, which shows the device context
    // was deleted despite the failure.
    EXPECT_EQ(GetObjectType(dc), 0u);
    // The failure came before any page was rendered.
    EXPECT_TRUE(engine.renders.empty());
}

// ---- The print dialog ------------------------------------------------------------

// PrintDlgW as the test scripts it: records the record it was handed, then
// answers like the dialog would.
struct ScriptedDialog {
    // `confirm` is the dialog's return value, and `error` is what scripted_extended_error reports.
    // `from` and `to` are written back only when flags_out holds PD_PAGENUMS, and `make_dc`
    // decides whether a confirmed dialog creates a device context.
    BOOL confirm = TRUE;
    DWORD error = 0;      // CommDlgExtendedError after a refusal
    DWORD flags_out = 0;  // added to the record's flags (PD_PAGENUMS)
    WORD from = 0, to = 0;
    bool make_dc = true;

    // `seen` is a copy of the record as the dialog received it. The two handles and the device
    // context are the ones it handed back, kept so that tests can check they were released.
    PRINTDLGW seen{};
    HGLOBAL dev_mode = nullptr;
    HGLOBAL dev_names = nullptr;
    HDC dc = nullptr;
};
// Global because scripted_print_dlg and scripted_extended_error are plain WINAPI functions with no
// context argument. SetUp points it at the fixture's dialog, and TearDown clears it.
ScriptedDialog* g_dialog = nullptr;

// Copies the record before changing it, so `seen` shows exactly what choose_printer_dc filled in.
BOOL WINAPI scripted_print_dlg(PRINTDLGW* pd) {
    ScriptedDialog& d = *g_dialog;
    d.seen = *pd;
    // The dialog hands back its settings blocks whatever the answer.
    d.dev_mode = GlobalAlloc(GMEM_MOVEABLE, 256);
    // Both blocks are new for each call, so every call in a loop must free its own.
    d.dev_names = GlobalAlloc(GMEM_MOVEABLE, 64);
    pd->hDevMode = d.dev_mode;
    pd->hDevNames = d.dev_names;
    // Returns only after the blocks are attached, so the caller must free them on cancel and
    // failure too.
    if (!d.confirm) return FALSE;
    if (d.make_dc) d.dc = CreateCompatibleDC(nullptr);
    pd->hDC = d.dc;
    pd->Flags |= d.flags_out;
    // As with the dialog, the page numbers are written back only when PD_PAGENUMS is set.
    // Otherwise the record keeps what the caller offered.
    if (d.flags_out & PD_PAGENUMS) {
        pd->nFromPage = d.from;
        pd->nToPage = d.to;
    }
    return TRUE;
}

// Stands in for CommDlgExtendedError. Zero after a FALSE answer means the user cancelled.
DWORD WINAPI scripted_extended_error() {
    return g_dialog->error;
}

// Starts from the system's function table and replaces only the dialog and its error query, so
// every other function stays the real one.
class PrintDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        g_dialog = &dialog;
        api = win32::system_print_api();
        api.print_dlg = &scripted_print_dlg;
        api.extended_error = &scripted_extended_error;
    }
    void TearDown() override {
        // Deletes the dialog's device context only if it still exists, since a test such as the
        // discard_job one may already have deleted it.
        if (dialog.dc && GetObjectType(dialog.dc) != 0) DeleteDC(dialog.dc);
        g_dialog = nullptr;
    }
    // The dialog's settings blocks were given back.
    void expect_blocks_freed() {
        // GlobalSize returns 0 for a handle that is no longer valid, so 0 here means the block was
        // freed.
        EXPECT_EQ(GlobalSize(dialog.dev_mode), 0u);
        EXPECT_EQ(GlobalSize(dialog.dev_names), 0u);
    }

    ScriptedDialog dialog;
    win32::PrintApi api;
};

// The owner handle is only compared, never used as a window.
TEST_F(PrintDialog, IsAskedForEveryPageOneCopyAndADeviceContext) {
    HWND owner = reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x1234));
    const auto job = win32::choose_printer_dc(api, owner, 3);

    const PRINTDLGW& seen = dialog.seen;
    EXPECT_EQ(seen.lStructSize, sizeof(PRINTDLGW));
    EXPECT_EQ(seen.hwndOwner, owner);
    // The exact flag value is pinned, so any added or dropped flag fails here.
    EXPECT_EQ(seen.Flags, 0x140104u);
    EXPECT_EQ(seen.nFromPage, 1);
    EXPECT_EQ(seen.nToPage, 3);
    EXPECT_EQ(seen.nMinPage, 1);
    EXPECT_EQ(seen.nMaxPage, 3);
    EXPECT_EQ(seen.nCopies, 1);
    // No settings blocks or device context are passed in, so the dialog starts from the default
    // printer.
    EXPECT_EQ(seen.hDevMode, nullptr);
    EXPECT_EQ(seen.hDevNames, nullptr);
    EXPECT_EQ(seen.hDC, nullptr);
    EXPECT_EQ(seen.lpfnPrintHook, nullptr);
    EXPECT_EQ(seen.lpfnSetupHook, nullptr);

    // Confirmed without PD_PAGENUMS, the job is the dialog's device context and the whole
    // document.
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->hdc, dialog.dc);
    EXPECT_EQ(job->first, 1);
    EXPECT_EQ(job->last, 3);
    expect_blocks_freed();
}

// `page_count` is the document's length. `flags_out`, `from` and `to` are the dialog's answer, and
// `first` and `last` are the range the job must carry.
struct RangeCase {
    const char* name;
    int page_count;
    DWORD flags_out;
    WORD from, to;
    WORD offered_to;  // nToPage and nMaxPage handed to the dialog
    int first, last;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}

class PrintDialogRange : public PrintDialog, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PrintDialogRange, AnswersTheChosenRangeWithinTheDocument) {
    const RangeCase& c = GetParam();
    dialog.flags_out = c.flags_out;
    dialog.from = c.from;
    dialog.to = c.to;
    const auto job = win32::choose_printer_dc(api, nullptr, c.page_count);
    EXPECT_EQ(dialog.seen.nToPage, c.offered_to);
    EXPECT_EQ(dialog.seen.nMaxPage, c.offered_to);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->first, c.first);
    EXPECT_EQ(job->last, c.last);
}

// A chosen 0..9 is clamped to 1..3. With no pages the dialog is still offered page 1, but the job
// is 1..0, an empty range. For 70000 pages the dialog's 16-bit fields get 0xFFFF, while the job
// keeps 1..70000.
INSTANTIATE_TEST_SUITE_P(Ranges, PrintDialogRange,
                         ::testing::Values(RangeCase{"all_pages", 3, 0, 0, 0, 3, 1, 3},
                                           RangeCase{"pages_2_to_3", 3, PD_PAGENUMS, 2, 3, 3, 2, 3},
                                           RangeCase{"range_beyond_the_document", 3, PD_PAGENUMS, 0,
                                                     9, 3, 1, 3},
                                           RangeCase{"no_pages_offers_page_1", 0, 0, 0, 0, 1, 1, 0},
                                           RangeCase{"more_pages_than_the_dialog_counts", 70000, 0,
                                                     0, 0, 0xFFFF, 1, 70000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FALSE answer with error 0 is a cancel: no job and no exception, but the blocks are still
// freed.
TEST_F(PrintDialog, CancelledAnswersNoJob) {
    dialog.confirm = FALSE;
    EXPECT_FALSE(win32::choose_printer_dc(api, nullptr, 3).has_value());
    expect_blocks_freed();
}

// Any nonzero error code becomes a PrintError naming the code in hexadecimal with at least four
// digits: 0xB reads 0x000B, and 0x12345 keeps all five.
TEST_F(PrintDialog, AFailureNamesItsCode) {
    dialog.confirm = FALSE;
    for (const auto& [code, text] :
         {std::pair<DWORD, const char*>{0x000B, "Print dialog failed (code 0x000B)"},
          {0x1008, "Print dialog failed (code 0x1008)"},
          {0x12345, "Print dialog failed (code 0x12345)"}}) {
        dialog.error = code;
        try {
            // The result is ignored: only the exception matters.
            win32::choose_printer_dc(api, nullptr, 3);
            ADD_FAILURE() << "no failure for code " << code;
        } catch (const PrintError& error) {
            EXPECT_STREQ(error.what(), text);
        }
        expect_blocks_freed();
    }
}

// discard_job deletes the job's device context. A default job, with no device context, is accepted
// and nothing is deleted.
TEST_F(PrintDialog, AJobNeverPrintedGivesItsDeviceContextBack) {
    const auto job = win32::choose_printer_dc(api, nullptr, 3);
    ASSERT_TRUE(job.has_value());
    ASSERT_NE(GetObjectType(static_cast<HDC>(job->hdc)), 0u);
    win32::discard_job(*job);
    EXPECT_EQ(GetObjectType(static_cast<HDC>(job->hdc)), 0u);
    win32::discard_job(win32::GdiPrintJob{});  // no device context: nothing to do
}

// ---- The system's own functions ---------------------------------------------------

TEST(SystemPrinting, LoadsEveryFunctionItNeeds) {
    // setup_printing must not throw, and afterwards the system table reports no problem and holds
    // every function.
    EXPECT_NO_THROW(win32::setup_printing());
    const win32::PrintApi& api = win32::system_print_api();
    EXPECT_TRUE(api.problem.empty());
    // Cast to const void* so that functions of different types fit in one list for the null check.
    for (const void* fn :
         {reinterpret_cast<const void*>(api.print_dlg),
          reinterpret_cast<const void*>(api.extended_error),
          reinterpret_cast<const void*>(api.device_caps),
          reinterpret_cast<const void*>(api.start_doc),
          reinterpret_cast<const void*>(api.start_page),
          reinterpret_cast<const void*>(api.end_page), reinterpret_cast<const void*>(api.end_doc),
          reinterpret_cast<const void*>(api.delete_dc),
          reinterpret_cast<const void*>(api.stretch_dibits)}) {
        EXPECT_NE(fn, nullptr);
    }
}

}  // namespace
