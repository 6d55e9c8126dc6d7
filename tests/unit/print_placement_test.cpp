// Where a printed page lands, the bitmap turned for the paper, and the texts
// the spooler and the user see.
#include "printing/print_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "printing/print_pages.h"

using namespace lumbrel;

namespace {

struct PlacementCase {
    const char* name;
    double width_pt;
    double height_pt;
    PrintableArea area;
    bool rotate;
    int x, y, width, height;
    double scale;
};

const double CAP = 300.0 / 72.0;

}  // namespace

TEST(PrintPlacement, WorkedExamplesAndEdges) {
    const PlacementCase cases[] = {
        {"small page at actual size, centred",
         288,
         432,
         {2400, 3200, 300, 300},
         false,
         600,
         700,
         1200,
         1800,
         CAP},
        {"letter shrunk to a narrower area",
         612,
         792,
         {2400, 3200, 300, 300},
         false,
         0,
         47,
         2400,
         3105,
         2400.0 / 612},
        {"600 dpi printer, scale capped",
         612,
         792,
         {4800, 6400, 600, 600},
         false,
         0,
         94,
         4800,
         6211,
         CAP},
        {"landscape page turned onto portrait paper",
         842,
         595,
         {4800, 6400, 600, 600},
         true,
         139,
         0,
         4522,
         6400,
         CAP},
        {"landscape page on landscape paper stays",
         842,
         595,
         {6400, 4800, 600, 600},
         false,
         0,
         139,
         6400,
         4522,
         CAP},
        {"portrait page turned onto landscape paper",
         595,
         842,
         {6400, 4800, 600, 600},
         true,
         0,
         139,
         6400,
         4522,
         CAP},
        {"resolution 0 counts as 300",
         288,
         432,
         {2400, 3200, 0, 0},
         false,
         600,
         700,
         1200,
         1800,
         CAP},
        {"never enlarged on a big area",
         144,
         144,
         {9600, 9600, 1200, 1200},
         false,
         3600,
         3600,
         2400,
         2400,
         CAP},
        {"square page on square area",
         720,
         720,
         {3000, 3000, 300, 300},
         false,
         0,
         0,
         3000,
         3000,
         CAP},
        {"no printable area", 612, 792, {0, 0, 300, 300}, false, 0, 0, 0, 0, 0.0},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PagePlacement p = place_page(c.width_pt, c.height_pt, c.area);
        EXPECT_EQ(p.rotate, c.rotate);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_DOUBLE_EQ(p.scale, c.scale);
        EXPECT_LE(p.factor, 1.0);
    }
}

TEST(PrintPlacement, FactorAndBitmapSize) {
    // The worked example's factor 2400 / 2550, and a bitmap as wide as the
    // destination.
    const PagePlacement letter = place_page(612, 792, {2400, 3200, 300, 300});
    EXPECT_DOUBLE_EQ(letter.factor, 2400.0 / 2550.0);
    EXPECT_EQ(letter.bitmap_width, 2400);
    EXPECT_EQ(letter.bitmap_height, 3106);  // 792 x 2400 / 612 = 3105.88
    // Turned: the bitmap is of the page as shown, at the capped scale:
    // 842 x 300 / 72 = 3508.33, 595 x 300 / 72 = 2479.17.
    const PagePlacement a4 = place_page(842, 595, {4800, 6400, 600, 600});
    EXPECT_DOUBLE_EQ(a4.factor, 6400.0 / (842.0 / 72 * 600));
    EXPECT_EQ(a4.bitmap_width, 3508);
    EXPECT_EQ(a4.bitmap_height, 2479);
    // On a 72 dpi printer the scale is 1 pixel a point; a half pixel goes to
    // the even number, while the destination's fraction is cut.
    const PagePlacement half_down = place_page(100, 100.5, {2400, 3200, 72, 72});
    EXPECT_DOUBLE_EQ(half_down.scale, 1.0);
    EXPECT_EQ(half_down.height, 100);
    EXPECT_EQ(half_down.bitmap_height, 100);
    const PagePlacement half_up = place_page(100, 101.5, {2400, 3200, 72, 72});
    EXPECT_EQ(half_up.height, 101);
    EXPECT_EQ(half_up.bitmap_height, 102);
    // A page of no size still gets a one-pixel bitmap and no destination.
    const PagePlacement empty = place_page(0, 0, {2400, 3200, 300, 300});
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.bitmap_width, 1);
    EXPECT_EQ(empty.bitmap_height, 1);
    EXPECT_EQ(empty.x, 1200);
}

TEST(PrintPlacement, DifferentResolutionsAcrossAndDown) {
    // 600 x 300 dpi: a 72 x 72 pt page is 600 x 300 device pixels, landscape
    // on portrait paper, so it is turned and its sides swap.
    const PagePlacement p = place_page(72, 72, {2000, 3000, 600, 300});
    EXPECT_TRUE(p.rotate);
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 600);
    EXPECT_EQ(p.x, 850);
    EXPECT_EQ(p.y, 1200);
    EXPECT_DOUBLE_EQ(p.scale, CAP);  // 600 px across 72 pt, capped
}

TEST(PrintBitmap, TurnsAQuarterTurnClockwise) {
    // 3 x 2 pixels, each pixel's bytes naming it; rows padded to 12 bytes.
    PageBitmap in = PageBitmap::white(3, 2);
    ASSERT_EQ(in.stride(), 12u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                in.pixels[y * 12 + x * 3 + c] = static_cast<unsigned char>(10 * y + x);
    const PageBitmap out = turned_clockwise(in);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 3);
    ASSERT_EQ(out.stride(), 8u);
    // Clockwise: the left column, read upward, becomes the top row.
    const int expected[3][2] = {{10, 0}, {11, 1}, {12, 2}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(out.pixels[y * 8 + x * 3 + c], expected[y][x]) << x << "," << y;
    // Four turns give the bitmap back, on a size that spans several tiles.
    PageBitmap big = PageBitmap::white(131, 70);
    for (std::size_t i = 0; i < big.pixels.size(); ++i)
        big.pixels[i] = static_cast<unsigned char>(i * 7);
    for (int y = 0; y < big.height; ++y)  // padding bytes are not pixels
        for (std::size_t pad = big.width * 3; pad < big.stride(); ++pad)
            big.pixels[y * big.stride() + pad] = 0xFF;
    EXPECT_EQ(turned_clockwise(turned_clockwise(turned_clockwise(turned_clockwise(big)))).pixels,
              big.pixels);
}

TEST(PrintJobName, CutsToTheFirst250Characters) {
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t units;
    };
    const std::u16string clef = u"\U0001D11E";  // one character, two units
    const Case cases[] = {
        {"short name kept", u"report.pdf", 10},
        {"exactly 250", std::u16string(250, u'a'), 250},
        {"300 cut to 250", std::u16string(300, u'a'), 250},
        {"pairs count once",
         std::u16string(10, u'a') +
             [&] {
                 std::u16string s;
                 for (int i = 0; i < 300; ++i) s += clef;
                 return s;
             }(),
         10 + 240 * 2},
        {"pair straddling the cut stays whole", std::u16string(249, u'a') + clef + u"b", 249 + 2},
        {"lone surrogate counts as one", std::u16string(1, u'\xD800') + std::u16string(300, u'a'),
         250},
        {"empty", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16_prefix_length(c.text.data(), c.text.size(), MAX_JOB_NAME_CHARS), c.units);
    }
}

TEST(PrintDialogText, CodeInUpperCaseHexWithFourDigits) {
    EXPECT_EQ(print_dialog_failure(11), "Print dialog failed (code 0x000B)");
    EXPECT_EQ(print_dialog_failure(0x1003), "Print dialog failed (code 0x1003)");
    EXPECT_EQ(print_dialog_failure(0xFFFF), "Print dialog failed (code 0xFFFF)");
    EXPECT_EQ(print_dialog_failure(0x1ABCD), "Print dialog failed (code 0x1ABCD)");
}

namespace {

// Every pixel different: its column, its row and the page in its bytes.
class GradientPages : public PrintPages {
  public:
    int page_count() const override { return 1; }
    PagePoints page_size(int) const override { return {100, 100}; }
    PageBitmap render(int, int width, int height) const override {
        PageBitmap bitmap = PageBitmap::white(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* pixel = bitmap.pixels.data() + y * bitmap.stride() + 3 * x;
                pixel[0] = static_cast<unsigned char>(x);
                pixel[1] = static_cast<unsigned char>(y);
                pixel[2] = static_cast<unsigned char>(x * 7 + y * 13);
            }
        }
        return bitmap;
    }
};

struct BandCase {
    const char* name;
    bool rotate;
    std::size_t max_bytes;
    std::size_t bands;
};

}  // namespace

// A page drawn band by band, each band turned with the page, puts on the
// paper exactly the pixels of the whole page turned: no row lost, none
// twice, every band within its bound.
TEST(PrintBands, BandsMakeUpTheWholePage) {
    const int w = 37, h = 53;  // the page's bitmap, before any turn
    const BandCase cases[] = {
        {"whole page in one band", false, PRINT_BAND_BYTES, 1},
        {"one row a band", false, 1, 53},
        {"seven rows a band", false, 7 * 37 * 3, 8},
        {"turned, one band", true, PRINT_BAND_BYTES, 1},
        {"turned, one column a band", true, 1, 37},
        {"turned, five columns a band", true, 5 * 53 * 3, 8},
    };
    const GradientPages pages;
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        PagePlacement p;
        p.rotate = c.rotate;
        p.bitmap_width = w;
        p.bitmap_height = h;
        p.x = 11;
        p.y = 17;
        p.width = c.rotate ? h : w;  // one device pixel a bitmap pixel
        p.height = c.rotate ? w : h;
        const std::vector<PrintBand> bands = print_bands(p, c.max_bytes);
        ASSERT_EQ(bands.size(), c.bands);
        PageBitmap whole = pages.render(0, w, h);
        if (c.rotate) whole = turned_clockwise(whole);
        PageBitmap paper = PageBitmap::white(p.width, p.height);
        int next_y = p.y;
        for (const PrintBand& band : bands) {
            EXPECT_EQ(band.y, next_y);
            EXPECT_EQ(band.x, p.x);
            EXPECT_EQ(band.width, p.width);
            next_y = band.y + band.height;
            const PageBitmap drawn = band_bitmap(pages, 0, p, band);
            EXPECT_LE(static_cast<std::size_t>(band.part.width) * band.part.height * 3,
                      std::max<std::size_t>(c.max_bytes, (c.rotate ? h : w) * 3));
            ASSERT_EQ(drawn.width, band.width);
            ASSERT_EQ(drawn.height, band.height);
            for (int row = 0; row < drawn.height; ++row)
                std::memcpy(paper.pixels.data() + (band.y - p.y + row) * paper.stride(),
                            drawn.pixels.data() + row * drawn.stride(), drawn.width * 3);
        }
        EXPECT_EQ(next_y, p.y + p.height);
        EXPECT_EQ(paper.pixels, whole.pixels);
    }
    // Nothing to draw: no band.
    PagePlacement empty;
    EXPECT_TRUE(print_bands(empty).empty());
}

// A letter page at the print resolution stays within the bound, and the
// bands still cover its destination when the printer's pixels are finer
// than the bitmap's.
TEST(PrintBands, ScaledToTheDevice) {
    PrintableArea area;
    area.width = 4800;
    area.height = 6300;
    area.dpi_x = 600;
    area.dpi_y = 600;
    const PagePlacement p = place_page(612, 792, area);
    const std::vector<PrintBand> bands = print_bands(p);
    ASSERT_GT(bands.size(), 1u);
    int covered = 0;
    int rows = 0;
    for (const PrintBand& band : bands) {
        EXPECT_LE(static_cast<std::size_t>(band.part.width) * band.part.height * 3,
                  PRINT_BAND_BYTES);
        EXPECT_EQ(band.part.width, p.bitmap_width);
        EXPECT_EQ(band.part.top, rows);
        rows += band.part.height;
        covered += band.height;
    }
    EXPECT_EQ(rows, p.bitmap_height);
    EXPECT_EQ(covered, p.height);
}
