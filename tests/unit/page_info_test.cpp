// Page sizes read with QPDF must be exactly the ones the rendering engine
// (QtPdf) reports, and the form checks must match what QtPdf draws.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef POINTERHOLDER_TRANSITION
// Chooses qpdf's PointerHolder transition level before any qpdf header is included. The #ifndef
// leaves a value set by the build in place.
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "gui_app.h"
#include "pdf_fixtures.h"
#include "view/page_info.h"

namespace lumbrel {
namespace {

using fixtures::PageSpec;

using test_support::ensure_gui_app;

// A document opened by QtPdf from memory. The buffer is declared first so
// that it outlives the document.
struct QtPdfFile {
    // Runs ensure_gui_app before touching QtPdf. It sets the password before load, so that load
    // uses it on an encrypted file. The buffer is handed to load as an open device, which is why
    // it must outlive document.
    explicit QtPdfFile(const QByteArray& bytes, const QString& password = QString()) {
        ensure_gui_app();
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        document.setPassword(password);
        document.load(&buffer);
    }

    // Open means both a Ready status and no recorded error; the wrong-password checks below expect
    // this to be false.
    bool ready() const {
        return document.status() == QPdfDocument::Status::Ready &&
               document.error() == QPdfDocument::Error::None;
    }

    QBuffer buffer;
    QPdfDocument document;
};

// Keys for a /Pages node and its page dictionaries, in PDF syntax, written
// into a file as they are: for boxes and values the fixture builder does not
// make (missing, malformed, inherited).
struct RawTree {
    std::string pages_keys;
    std::vector<std::string> page_keys;
    bool parent_loop = false;  // the /Pages node names itself as /Parent
};

// Builds a PDF from dictionary text. Keys from pages_keys are copied one by one onto the empty
// document's /Pages node. Each page then has /Type, /Parent, /Resources and /Contents overwritten,
// so those four cannot be set through page_keys. Every page draws the same small filled square,
// and /Count is set to the number of kids.
QByteArray make_raw_pdf(const RawTree& tree) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle extra = QPDFObjectHandle::parse("<< " + tree.pages_keys + " >>");
    for (const std::string& key : extra.getKeys()) pages.replaceKey(key, extra.getKey(key));
    // With /Pages as its own /Parent, a walk up the parents for inherited keys would never end
    // unless the reader stops it.
    if (tree.parent_loop) pages.replaceKey("/Parent", pages);
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (const std::string& keys : tree.page_keys) {
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< " + keys + " >>");
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", pages);
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", pdf.newStream("0 0 1 rg 10 10 50 50 re f\n"));
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    pages.replaceKey("/Kids", kids);
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
    return fixtures::pdf_bytes(pdf);
}

PageSpec page(double w, double h, int rotate = 0) {
    PageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.rotate = rotate;
    return spec;
}

PageSpec cropped(double w, double h, QRectF crop, int rotate = 0) {
    PageSpec spec = page(w, h, rotate);
    spec.crop = crop;
    return spec;
}

// Puts the media box's lower-left corner at (x, y) instead of (0, 0), with an optional crop box.
PageSpec moved(double x, double y, double w, double h, std::optional<QRectF> crop = {}) {
    PageSpec spec = page(w, h);
    spec.origin_x = x;
    spec.origin_y = y;
    spec.crop = crop;
    return spec;
}

struct ShapeCase {
    const char* name;
    std::function<QByteArray()> make;
    // Sizes as shown, in points, to within a thousandth: a check on both
    // readers that does not depend on either.
    std::vector<QSizeF> expected;
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Both readers give the same page count and bit-for-bit the same sizes.
void expect_same_sizes(const QByteArray& pdf, const QString& password,
                       const std::vector<QSizeF>& expected) {
    // Both readers open the same bytes with the same password. Sizes from read_page_info must
    // equal QtPdf's exactly; only the comparison with the expected list allows a thousandth.
    QtPdfFile qt(pdf, password);
    ASSERT_TRUE(qt.ready()) << "QtPdf error " << int(qt.document.error());
    QString error;
    const std::optional<PageInfo> info = read_page_info(pdf, password, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    ASSERT_EQ(qt.document.pageCount(), int(expected.size()));
    ASSERT_EQ(info->sizes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const QSizeF engine = qt.document.pagePointSize(int(i));
        SCOPED_TRACE("page " + std::to_string(i));
        // QSizeF's == is fuzzy: compare the doubles.
        EXPECT_EQ(info->sizes[i].width(), engine.width());
        EXPECT_EQ(info->sizes[i].height(), engine.height());
        EXPECT_NEAR(engine.width(), expected[i].width(), 1e-3);
        EXPECT_NEAR(engine.height(), expected[i].height(), 1e-3);
    }
}

const std::vector<ShapeCase>& shape_cases() {
    static const std::vector<ShapeCase> cases = {
        {"paper_sizes",
         [] {
             // No page is rotated or cropped, so each expected size is just the media box's width
             // and height.
             return fixtures::make_pdf({page(612, 792), page(595.2756, 841.8898), page(792, 612),
                                        page(419.53, 595.2756), page(2384, 3370)});
         },
         {{612, 792}, {595.2756, 841.8898}, {792, 612}, {419.53, 595.2756}, {2384, 3370}}},
        {"fractional_boxes",
         [] {
             // The moved pages start away from the origin, so their size must come from the
             // difference between the corners.
             return fixtures::make_pdf({page(612.3, 791.7), page(100.05, 200.95),
                                        page(333.333, 12.3457), moved(0.25, 10.75, 300.5, 400.1),
                                        moved(101.7919, 105.9595, 110.919, 115.8785)});
         },
         {{612.3, 791.7},
          {100.05, 200.95},
          {333.333, 12.3457},
          {300.5, 400.1},
          {110.919, 115.8785}}},
        {"long_decimals",
         [] {
             // The numbers are written with leading dots, plus signs and many decimals. The second
             // box runs from -.5 to 56.78901234, which is 57.28901234 wide, and from .25 to
             // 12.3456789012345, which is 12.0956789 high to a thousandth.
             return make_raw_pdf({"",
                                  {"/MediaBox [0 0 612.34567891 791.123456789]",
                                   "/MediaBox [-.5 +.25 56.78901234 12.3456789012345]",
                                   "/MediaBox [0.0 0.0 595.275590551 841.889763780]"}});
         },
         {{612.34567891, 791.123456789}, {57.28901234, 12.0956789}, {595.2756, 841.8898}}},
        {"rotation",
         [] {
             // Rotations of 90, 270, -90, 450, -270 and 135 swap width and height; 180, 360, 45
             // and -45 keep them.
             return fixtures::make_pdf({page(612.3, 791.7, 90), page(612.3, 791.7, 180),
                                        page(612.3, 791.7, 270), page(612.3, 791.7, -90),
                                        page(612.3, 791.7, 450), page(612.3, 791.7, 360),
                                        page(612.3, 791.7, -270), page(612.3, 791.7, 45),
                                        page(612.3, 791.7, 135), page(612.3, 791.7, -45)});
         },
         {{791.7, 612.3},
          {612.3, 791.7},
          {791.7, 612.3},
          {791.7, 612.3},
          {791.7, 612.3},
          {612.3, 791.7},
          {791.7, 612.3},
          {612.3, 791.7},
          {791.7, 612.3},
          {612.3, 791.7}}},
        {"odd_rotate_values",
         [] {
             // A real 90.0 and -630 swap the shape. 269.9, a string and a name leave it upright.
             return make_raw_pdf(
                 {"",
                  {"/MediaBox [0 0 300 400] /Rotate 90.0", "/MediaBox [0 0 300 400] /Rotate 269.9",
                   "/MediaBox [0 0 300 400] /Rotate (90)", "/MediaBox [0 0 300 400] /Rotate /R90",
                   "/MediaBox [0 0 300 400] /Rotate -630"}});
         },
         {{400, 300}, {300, 400}, {300, 400}, {300, 400}, {400, 300}}},
        {"crop_box",
         [] {
             // Crop boxes are cut to the media box. (-50, 500, 400, 500) keeps x 0 to 350 and y
             // 500 to 792, so 350 by 292. A box wholly outside gives 0 by 0, and one that only
             // meets the right edge gives 0 by 792. With the media box at (100, -200) and crop (0,
             // 0, 700, 300), the overlap is 500 by 300.
             return fixtures::make_pdf({
                 cropped(612, 792, QRectF(50, 60, 300.5, 400.25)),
                 cropped(612, 792, QRectF(50, 60, 300.5, 400.25), 90),
                 cropped(612, 792, QRectF(-50, 500, 400, 500)),
                 cropped(612, 792, QRectF(700, 900, 100, 100)),
                 cropped(612, 792, QRectF(612, 0, 100, 792)),
                 moved(100, -200, 500, 600),
                 moved(100, -200, 500, 600, QRectF(0, 0, 700, 300)),
                 moved(-612.5, -792.5, 612.5, 792.5, QRectF(-500.1, -700.2, 300.3, 400.4)),
             });
         },
         {{300.5, 400.25},
          {400.25, 300.5},
          {350, 292},
          {0, 0},
          {0, 792},
          {500, 600},
          {500, 300},
          {300.3, 400.4}}},
        {"crop_box_oddities",
         [] {
             // Here the crop box itself is odd. Zero-area and three-number boxes fall back to the
             // 300 by 400 media box. Corners written as 250 350 then 50 50 are put in order,
             // giving 200 by 300.
             return make_raw_pdf({"",
                                  {"/MediaBox [0 0 300 400] /CropBox [0 0 0 0]",
                                   "/MediaBox [0 0 300 400] /CropBox [10 10 20]",
                                   "/MediaBox [0 0 300 400] /CropBox [250 350 50 50]",
                                   "/MediaBox [0 0 300 400] /CropBox [10 10 10 100]"}});
         },
         {{300, 400}, {300, 400}, {200, 300}, {300, 400}}},
        {"inherited_attributes",
         [] {
             // The media box, rotation and crop box set on /Pages reach each page unless the page
             // sets its own. The inherited 200 by 400 crop turned 90 degrees gives 400 by 200, and
             // /Rotate 0 gives 200 by 400. A 100 by 100 media box clips the inherited crop to 100
             // by 100.
             return make_raw_pdf({"/MediaBox [0 0 300 400] /Rotate 90 /CropBox [0 0 200 400]",
                                  {"", "/MediaBox [0 0 500 600]", "/Rotate 0",
                                   "/CropBox [0 0 250 150]", "/MediaBox [0 0 100 100]"}});
         },
         {{400, 200}, {400, 200}, {200, 400}, {150, 250}, {100, 100}}},
        {"malformed_media_box",
         [] {
             // Missing, zero-area, wrong-length, non-array and non-number media boxes fall back to
             // 612 by 792. Reversed corners and a negative width give 300 by 400. An empty array
             // still lets the 100 by 100 crop box apply.
             return make_raw_pdf(
                 {"",
                  {"", "/MediaBox [0 0 0 0]", "/MediaBox [0 0 612]", "/MediaBox [0 0 300 400 500]",
                   "/MediaBox 42", "/MediaBox (0 0 300 400)", "/MediaBox [300 400 0 0]",
                   "/MediaBox [0 0 -300 400]", "/MediaBox [/a 0 300 400]",
                   "/MediaBox [0 0 (300) 400]", "/MediaBox [10 10 10 400]",
                   "/MediaBox [] /CropBox [0 0 100 100]"}});
         },
         {{612, 792},
          {612, 792},
          {612, 792},
          {612, 792},
          {612, 792},
          {612, 792},
          {300, 400},
          {300, 400},
          {300, 400},
          {612, 792},
          {612, 792},
          {100, 100}}},
        {"parent_loop",
         [] {
             // Inheritance must stop despite the loop. The first page has no box of its own and
             // gets 612 by 792; the second, 200 by 100 turned 270 degrees, gives 100 by 200.
             RawTree tree{"", {"", "/MediaBox [0 0 200 100] /Rotate 270"}};
             tree.parent_loop = true;
             return make_raw_pdf(tree);
         },
         {{612, 792}, {100, 200}}},
    };
    return cases;
}

class PageInfoShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PageInfoShapes, SizesEqualQtPdf) {
    const ShapeCase& c = GetParam();
    expect_same_sizes(c.make(), QString(), c.expected);
}

// Case names become test names, so they must stay letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(PageInfo, PageInfoShapes, ::testing::ValuesIn(shape_cases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PageInfo, PlainPagesHaveNoFormWork) {
    const std::optional<PageInfo> info = read_page_info(fixtures::make_pages(4), QString());
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->sizes.size(), 4u);
    EXPECT_FALSE(info->has_form_fields);
}

TEST(PageInfo, EncryptedFileNeedsItsPassword) {
    const QByteArray plain = fixtures::make_pdf(
        {page(612.3, 791.7, 90), cropped(595.2756, 841.8898, QRectF(10, 20, 300, 400))});
    const std::vector<QSizeF> expected = {{791.7, 612.3}, {300, 400}};
    // The expected results require both the user password and "owner-secret" to open the file with
    // the same sizes. An empty user password is given as an empty string.
    const QByteArray locked = fixtures::encrypt(plain, QStringLiteral("user-secret"));
    {
        SCOPED_TRACE("user password");
        expect_same_sizes(locked, QStringLiteral("user-secret"), expected);
    }
    {
        SCOPED_TRACE("owner password");
        expect_same_sizes(locked, QStringLiteral("owner-secret"), expected);
    }
    {
        SCOPED_TRACE("empty user password");
        expect_same_sizes(fixtures::encrypt(plain, QString()), QString(), expected);
    }

    // An empty password, and one that differs only in letter case, must fail in both readers. They
    // must print nothing to stdout or stderr and leave a non-empty error message.
    for (const QString& wrong : {QString(), QStringLiteral("user-secreT")}) {
        SCOPED_TRACE(wrong.toStdString());
        QString error;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<PageInfo> info = read_page_info(locked, wrong, &error);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(info.has_value());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QtPdfFile(locked, wrong).ready());
    }
}

TEST(PageInfo, UnreadableBytesGiveNoneSilently) {
    QByteArray noise;
    // Fills 4096 bytes with a fixed pattern, so every run sees the same input.
    for (int i = 0; i < 4096; ++i) noise.append(char((i * 7919 + 13) % 256));
    const QByteArray real = fixtures::make_pages(3);
    const std::vector<std::pair<const char*, QByteArray>> inputs = {
        {"empty", QByteArray()},
        {"noise", noise},
        {"text", QByteArray("this is not a document\n").repeated(50)},
        {"header only", QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")},
    };
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        QString error;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::optional<PageInfo> info = read_page_info(bytes, QString(), &error);
        // with_form_fields_drawn runs inside the same capture, so it too must fail on these inputs
        // without printing.
        std::optional<QByteArray> regenerated = with_form_fields_drawn(bytes, QString());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(info.has_value());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(regenerated.has_value());
    }
    // A cut-off file is repaired or refused, but never noisy.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Half the file, and all but its last 40 bytes, are both tried; only their silence is
    // asserted.
    read_page_info(real.left(real.size() / 2), QString());
    read_page_info(real.left(real.size() - 40), QString());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The form field's rectangle in the fixture, in points.
const QRectF kFieldRect(72, 600, 300, 40);

struct Ink {
    int inside = 0;   // dark pixels inside the field's rectangle
    int outside = 0;  // dark pixels anywhere else
};

// What QtPdf draws of the form page, annotations on, composed onto white.
Ink field_ink(const QByteArray& pdf, const QString& password = QString()) {
    QtPdfFile qt(pdf, password);
    EXPECT_TRUE(qt.ready());
    EXPECT_EQ(qt.document.pageCount(), 1);
    // -1 in both fields makes the callers' comparisons fail instead of passing on a zero count.
    if (!qt.ready() || qt.document.pageCount() != 1) return Ink{-1, -1};
    const double scale = 2;
    const QSizeF points = qt.document.pagePointSize(0);
    // At scale 2, a 612 by 792 page would render to 1224 by 1584 pixels.
    const QSize size((points * scale).toSize());
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    const QImage rendered = qt.document.render(0, size, options);
    // The render is drawn over white, so any transparent pixels count as white, not dark.
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(0, 0, rendered);
    }
    // Image rows run downwards from the top of the page.
    const QRectF field(kFieldRect.left() * scale, (points.height() - kFieldRect.bottom()) * scale,
                       kFieldRect.width() * scale, kFieldRect.height() * scale);
    Ink ink;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // A pixel is dark when its grey value is below 100, and each pixel is tested at its
            // centre against the field's rectangle.
            if (qGray(page.pixel(x, y)) >= 100) continue;
            if (field.contains(QPointF(x + 0.5, y + 0.5))) {
                ++ink.inside;
            } else {
                ++ink.outside;
            }
        }
    }
    return ink;
}

// "Hello form" in 12 pt Helvetica at twice the resolution leaves hundreds of
// dark pixels; a few stray ones are not text.
constexpr int kTextPixels = 100;

struct FormCase {
    const char* name;
    // Both flags go straight to make_form_pdf, and the four combinations below cover every
    // pairing.
    bool with_appearance;
    bool need_appearances;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class PageInfoForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(PageInfoForms, FormIsNoticed) {
    const FormCase& c = GetParam();
    const QByteArray pdf = fixtures::make_form_pdf(c.with_appearance, c.need_appearances);
    const std::optional<PageInfo> info = read_page_info(pdf, QString());
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->sizes.size(), 1u);
    EXPECT_TRUE(info->has_form_fields);
}

// QtPdf draws no widget annotation at all, appearance stream or not, so the
// value is blank in every variant; the copy with the fields drawn into the
// page shows it, in the field's rectangle and nowhere else.
TEST_P(PageInfoForms, QtPdfShowsValueOnlyInGeneratedCopy) {
    const FormCase& c = GetParam();
    const QByteArray pdf = fixtures::make_form_pdf(c.with_appearance, c.need_appearances);
    const Ink original = field_ink(pdf);
    EXPECT_EQ(original.inside, 0);
    EXPECT_EQ(original.outside, 0);

    const std::optional<QByteArray> generated = with_form_fields_drawn(pdf, QString());
    ASSERT_TRUE(generated.has_value());
    const Ink shown = field_ink(*generated);
    EXPECT_GT(shown.inside, kTextPixels);
    EXPECT_EQ(shown.outside, 0);

    // The copy keeps the page; its fields are now page content.
    const std::optional<PageInfo> before = read_page_info(pdf, QString());
    const std::optional<PageInfo> after = read_page_info(*generated, QString());
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->sizes, before->sizes);
    // Running the drawing again on its own output gives the same count of dark pixels inside the
    // field.
    EXPECT_EQ(field_ink(*with_form_fields_drawn(*generated, QString())).inside, shown.inside);
}

INSTANTIATE_TEST_SUITE_P(
    PageInfo, PageInfoForms,
    ::testing::Values(FormCase{"value_without_appearance", false, false},
                      FormCase{"need_appearances_without_appearance", false, true},
                      FormCase{"appearance_stream", true, false},
                      FormCase{"need_appearances_with_appearance", true, true}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(PageInfo, GeneratedCopyOfEncryptedForm) {
    const QByteArray locked =
        fixtures::encrypt(fixtures::make_form_pdf(false, false), QStringLiteral("user-secret"));
    // A wrong password gives no copy at all.
    EXPECT_FALSE(with_form_fields_drawn(locked, QStringLiteral("wrong")).has_value());
    const std::optional<QByteArray> generated =
        with_form_fields_drawn(locked, QStringLiteral("user-secret"));
    ASSERT_TRUE(generated.has_value());
    // The copy stays locked: it cannot be read without a password, yet QtPdf shows the field value
    // when given the user password.
    EXPECT_FALSE(read_page_info(*generated, QString()).has_value());
    EXPECT_GT(field_ink(*generated, QStringLiteral("user-secret")).inside, kTextPixels);
}

TEST(PageInfo, GeneratedCopyWithoutFormIsTheDocument) {
    const QByteArray pdf = fixtures::make_pages(2);
    // With no form fields, the exact input bytes come back.
    EXPECT_EQ(with_form_fields_drawn(pdf, QString()), std::optional<QByteArray>(pdf));
}

// The fixture pages look as described: the fill colour in the middle, white
// in the margin, whatever the rotation and crop.
TEST(FixturePdf, PagesShowFillInsideWhiteMargin) {
    // Pages 0 and 3 keep the fill PageSpec starts with; the others set their own.
    std::vector<PageSpec> specs = {page(612, 792), page(300, 500, 90), moved(100, -200, 400, 400),
                                   page(595.2756, 841.8898, 270)};
    specs[1].fill = QColor(20, 160, 60);
    specs[2].fill = QColor(30, 60, 200);
    QtPdfFile qt(fixtures::make_pdf(specs));
    ASSERT_TRUE(qt.ready());
    ASSERT_EQ(qt.document.pageCount(), int(specs.size()));
    for (int i = 0; i < qt.document.pageCount(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const QSize size = qt.document.pagePointSize(i).toSize();
        const QImage image = qt.document.render(i, size);
        // The middle must match the fill to within 2 per channel. Points 5 % and 95 % of the way
        // along each side must be pure white.
        const QColor middle = image.pixelColor(size.width() / 2, size.height() / 2);
        const QColor fill = specs[size_t(i)].fill;
        EXPECT_NEAR(middle.red(), fill.red(), 2);
        EXPECT_NEAR(middle.green(), fill.green(), 2);
        EXPECT_NEAR(middle.blue(), fill.blue(), 2);
        for (const QPoint corner : {QPoint(size.width() / 20, size.height() / 20),
                                    QPoint(size.width() * 19 / 20, size.height() * 19 / 20)}) {
            EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white));
        }
    }
}

TEST(FixturePdf, PageCountAndFiles) {
    for (int count : {1, 3, 25}) {
        const std::optional<PageInfo> info = read_page_info(fixtures::make_pages(count), QString());
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->sizes, std::vector<QSizeF>(size_t(count), QSizeF(612, 792)));
    }
    EXPECT_EQ(fixtures::make_pages(3), fixtures::make_pages(3));  // deterministic output
    // write_file must report failure when the folder does not exist.
    EXPECT_FALSE(fixtures::write_file(QStringLiteral("/nonexistent-dir/x.pdf"), "x"));
}

}  // namespace
}  // namespace lumbrel
