// Burning mark-ups into the PDF, checked by real readers: every composed
// file passes `qpdf --check`, is rendered with pdftoppm to find each mark's
// colour where the page view draws it, and is read with pdftotext.

#include <gtest/gtest.h>
#include <hpdf.h>

#ifndef POINTERHOLDER_TRANSITION
// Defined ahead of the first qpdf header because those headers read this macro when they are
// included; the #ifndef lets a value set by the build take precedence.
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "external_tools.h"
#include "markup/fonts.h"
#include "markup/markup_record.h"
#include "markup/wrap_lines.h"
#include "output/composer.h"
#include "output/page_count_check.h"
#include "pdf_fixtures.h"
#include "view/page_info.h"

namespace lumbrel {
namespace {

using fixtures::PageSpec;
using tools::PdfFile;
using tools::run;
using tools::ToolRun;

// ---- Running the real readers -------------------------------------------

// qpdf finds nothing to complain about: no errors, no warnings.
void expect_clean(const QByteArray& pdf) {
    // qpdf works on a file, so the bytes go through a PdfFile and qpdf --check is run on its path.
    PdfFile file(pdf);
    const ToolRun check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.path()});
    // Exit code, the success line on stdout, no "WARNING" in any letter case on stdout, and an
    // empty stderr are checked one by one. Each check prints the tool's output when it fails, so a
    // failure shows which condition broke and what qpdf said.
    EXPECT_EQ(check.exit_code, 0) << check.out.toStdString() << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("No syntax or stream encoding errors found"))
        << check.out.toStdString();
    EXPECT_FALSE(check.out.toUpper().contains("WARNING")) << check.out.toStdString();
    EXPECT_TRUE(check.err.isEmpty()) << check.err.toStdString();
}

// One page (counted from 0) rendered by poppler at `scale` pixels per point,
// the whole page as shown or the part `region` (points from the top-left).
QImage render(const QByteArray& pdf, int page, double scale,
              std::optional<QRectF> region = std::nullopt) {
    PdfFile file(pdf);
    // pdftoppm counts pages from 1, so the zero-based page is shifted by one, and the same number
    // goes to -f and -l so only that page is drawn. -r is in dots per inch and a point is 1/72
    // inch, so 72 × scale gives scale pixels per point: scale 4 means 288 dpi.
    const QString number = QString::number(page + 1);
    // -cropbox: the page as a viewer shows it, not the whole media box.
    QStringList args = {QStringLiteral("-png"),
                        QStringLiteral("-singlefile"),
                        QStringLiteral("-cropbox"),
                        QStringLiteral("-r"),
                        QString::number(72 * scale),
                        QStringLiteral("-f"),
                        number,
                        QStringLiteral("-l"),
                        number};
    // The crop options -x, -y, -W and -H take pixels of the rendered page, so the region in points
    // is multiplied by scale and rounded. Region (60, 60, 60, 40) at scale 10 becomes -x 600 -y
    // 600 -W 600 -H 400, and pixel (0, 0) of the result then stands for point (60, 60).
    if (region) {
        args << QStringLiteral("-x") << QString::number(std::lround(region->x() * scale))
             << QStringLiteral("-y") << QString::number(std::lround(region->y() * scale))
             << QStringLiteral("-W") << QString::number(std::lround(region->width() * scale))
             << QStringLiteral("-H") << QString::number(std::lround(region->height() * scale));
    }
    // With -singlefile, pdftoppm writes prefix.png without a page-number suffix, which is the name
    // opened on return.
    const QString prefix = file.scratch(QStringLiteral("page"));
    args << file.path() << prefix;
    const ToolRun result = run(QStringLiteral("pdftoppm"), args);
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    // Converting to RGB32 makes pixel() return plain opaque RGB values for close_to to compare,
    // whatever format the PNG was stored in. A missing PNG gives a null 0 × 0 image, on which
    // pixel_at returns its fixed colour for every point.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// What pdftotext printed for one page, with its complaints kept apart so that a test can demand
// there were none.
struct Text {
    // Standard output decoded from UTF-8: either the page's text, or the XHTML word list when
    // -bbox was asked for.
    QString text;
    // Standard error exactly as the tool wrote it.
    QByteArray warnings;
};

// -enc UTF-8 fixes the output encoding so that non-Latin text reads back as written. "-" as the
// output file sends the result to stdout instead of to a file beside the PDF.
Text text_of(const QByteArray& pdf, int page, bool bbox = false) {
    PdfFile file(pdf);
    const QString number = QString::number(page + 1);
    QStringList args = {QStringLiteral("-cropbox"),
                        QStringLiteral("-enc"),
                        QStringLiteral("UTF-8"),
                        QStringLiteral("-f"),
                        number,
                        QStringLiteral("-l"),
                        number};
    // -bbox switches the output to XHTML with one <word> element and its box for each word, the
    // form that words_of parses.
    if (bbox) args << QStringLiteral("-bbox");
    args << file.path() << QStringLiteral("-");
    const ToolRun result = run(QStringLiteral("pdftotext"), args);
    // Only the exit code is asserted here; stderr is returned for the caller to judge.
    EXPECT_EQ(result.exit_code, 0);
    return {QString::fromUtf8(result.out), result.err};
}

// One word as pdftotext -bbox reports it.
struct WordBox {
    QString word;
    QRectF box;  // points from the top-left of the page as shown
};

// Words come back in the order pdftotext lists them, and the list is empty when the page holds no
// text.
std::vector<WordBox> words_of(const QByteArray& pdf, int page) {
    // Static, so the pattern is compiled once for all calls. It expects the four attributes in
    // exactly this order: captures 1 to 4 hold xMin, yMin, xMax and yMax, and capture 5 holds the
    // word itself.
    static const QRegularExpression word_re(QStringLiteral(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">"
        "([^<]*)</word>"));
    std::vector<WordBox> words;
    const QString xml = text_of(pdf, page, true).text;
    for (const QRegularExpressionMatch& m : word_re.globalMatch(xml)) {
        const double x0 = m.captured(1).toDouble();
        const double y0 = m.captured(2).toDouble();
        // pdftotext gives corners while QRectF wants a size: xMin 72 and xMax 96 make a box 24
        // points wide starting at 72.
        words.push_back({m.captured(5), QRectF(x0, y0, m.captured(3).toDouble() - x0,
                                               m.captured(4).toDouble() - y0)});
    }
    return words;
}

// The fonts pdffonts lists for a page, one line each.
QStringList fonts_of(const QByteArray& pdf) {
    // No -f or -l is passed, so pdffonts lists the fonts of every page.
    PdfFile file(pdf);
    const ToolRun result = run(QStringLiteral("pdffonts"), {file.path()});
    EXPECT_EQ(result.exit_code, 0);
    // The first two lines of pdffonts output are the column titles and a row of dashes, which
    // mid(2) drops. The empty string left after the final line feed stays in the list.
    return QString::fromUtf8(result.out).split(QLatin1Char('\n')).mid(2);
}

// Whether pdffonts lists an embedded font whose name contains `name`.
bool has_embedded_font(const QByteArray& pdf, const QString& name) {
    // Runs over every line fonts_of returns, including the blank one, which the field count
    // rejects.
    for (const QString& line : fonts_of(pdf)) {
        // Splitting on runs of spaces breaks the type column ("Type 1", "CID TrueType") into
        // several fields, so the columns after it are counted from the end. Object number and
        // generation are the last two fields, then come uni, sub and emb, which makes emb
        // fields[size − 5].
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Matched with contains rather than equality because a subset font's name carries a tag
        // and a '+' before the face name. The size check keeps blank or short lines from being
        // indexed backwards.
        if (fields.size() >= 7 && fields[0].contains(name) &&
            fields[fields.size() - 5] == QLatin1String("yes")) {
            return true;
        }
    }
    return false;
}

// ---- Looking at pixels ---------------------------------------------------

bool close_to(QRgb pixel, const QColor& colour, int tolerance = 48) {
    // Each channel is compared on its own, so the pixel must fall in a cube of ±tolerance around
    // the target rather than within a distance of it. With the default 48, pixel (30, 20, 230)
    // counts as BLUE (differences 30, 20 and 25) but (60, 0, 255) does not.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// point is in points from the image's top-left, so it is relative to the region passed to render
// when one was given.
QRgb pixel_at(const QImage& image, double scale, QPointF point) {
    // floor, not round, picks the pixel whose area contains the point: at scale 4, point 175.0 is
    // pixel 700 and so is 175.2.
    const int x = static_cast<int>(std::floor(point.x() * scale));
    const int y = static_cast<int>(std::floor(point.y() * scale));
    // Points outside the image give a fixed colour rather than calling QImage::pixel out of range.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return qRgb(1, 2, 3);
    return image.pixel(x, y);
}

// #rrggbb text for failure messages.
std::string describe(QRgb pixel) {
    return QColor(pixel).name().toStdString();
}

const QColor BLUE(0, 0, 255);
const QColor GREEN(0, 192, 0);
const QColor WHITE(255, 255, 255);
const QColor BLACK(0, 0, 0);
const QColor YELLOW(0xFF, 0xF0, 0x6A);
// YELLOW_ON_RED below multiplies with integer division, which truncates: red 220 × 255 / 255 =
// 220, green 40 × 240 / 255 = 37, blue 40 × 106 / 255 = 16, giving (220, 37, 16).
const QColor PAGE_RED(220, 40, 40);  // the fixtures' page colour
// The highlighter's yellow multiplied with the page red, channel by channel.
const QColor YELLOW_ON_RED(220, 40 * 0xF0 / 255, 40 * 0x6A / 255);

// ---- Documents and records -------------------------------------------------

PageSpec white_page(double w = 612, double h = 792) {
    // Letter size in points by default, filled white. Cases built from a bare PageSpec{} are
    // expected to show PAGE_RED instead.
    PageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.fill = Qt::white;
    return spec;
}

// x and y are the note's top-left in points from the top-left of the page as shown; the baseline
// test expects the first baseline to fall size points below y.
MarkupRecord note(int page, double x, double y, const QString& text, double size = 8) {
    MarkupRecord r;
    r.kind = MarkKind::Text;
    r.page = page;
    r.x = x;
    r.y = y;
    r.text = text;
    r.size = size;
    // Written in the "#RRGGBB" form the composer parses, and matching the BLUE constant that
    // renders are checked against.
    r.colour = QStringLiteral("#0000FF");
    return r;
}

// The box is copied as given, negative width or height included, so a Line or Arrow runs from (x,
// y) to (x + w, y + h) in whichever direction the signs point.
MarkupRecord shape(MarkKind kind, int page, QRectF box, const char* colour = "#0000FF",
                   const char* fill = "") {
    MarkupRecord r;
    r.kind = kind;
    r.page = page;
    r.x = box.x();
    r.y = box.y();
    r.w = box.width();
    r.h = box.height();
    r.colour = QString::fromLatin1(colour);
    // An empty fill means no fill: the rect_without_fill case expects white inside.
    r.fill = QString::fromLatin1(fill);
    return r;
}

// points are taken by value and moved into the record; line is the stroke width in points.
MarkupRecord ink(int page, std::vector<QPointF> points, double line) {
    MarkupRecord r;
    r.kind = MarkKind::Ink;
    r.page = page;
    r.points = std::move(points);
    r.line = line;
    r.colour = QStringLiteral("#0000FF");
    return r;
}

// Composes and insists that it worked.
QByteArray composed(const QByteArray& pdf, const std::vector<MarkupRecord>& records,
                    const FontRegistry& fonts = FontRegistry(), const QString& password = {}) {
    // For tests that expect success: a failure or a warning shows up as a failed expectation, and
    // the bytes come back regardless so that the test can carry on.
    const ComposedPdf result = composed_pdf(pdf, password, records, fonts);
    EXPECT_FALSE(result.failed()) << result.error.toStdString();
    EXPECT_TRUE(result.warning.isEmpty());
    return result.bytes;
}

// A QPDF document over bytes that outlive it.
struct Opened {
    // bytes is declared before pdf, so it is filled before the body runs and destroyed after pdf.
    // processMemoryFile reads from that buffer rather than copying it.
    explicit Opened(const QByteArray& data, const char* password = "") : bytes(data) {
        // Keeps qpdf from printing warnings about the file to stderr during the tests.
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("test", bytes.constData(), static_cast<size_t>(bytes.size()),
                              password);
    }
    // Builds a fresh list of helpers on each call; the helpers belong to this document.
    std::vector<QPDFPageObjectHelper> pages() { return QPDFPageDocumentHelper(pdf).getAllPages(); }
    QByteArray bytes;
    QPDF pdf;
};

// The test treats an XObject resource whose name starts with /Fx as the composer's overlay on that
// page.
bool has_overlay(QPDFPageObjectHelper& page) {
    // getAttribute also finds /Resources inherited from the page tree, and false asks it not to
    // copy a shared dictionary. Missing keys give null handles, which fail the isDictionary check
    // below.
    QPDFObjectHandle xobjects = page.getAttribute("/Resources", false).getKey("/XObject");
    if (!xobjects.isDictionary()) return false;
    for (const std::string& key : xobjects.getKeys()) {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (key.rfind("/Fx", 0) == 0) return true;
    }
    return false;
}

// Concatenates the data of all the page's content streams in order, with filters decoded. Two
// pages can then be compared by what they draw, whatever compression each file used.
std::string content_of(QPDFPageObjectHelper& page) {
    std::string data;
    for (QPDFObjectHandle stream : page.getPageContents()) {
        std::shared_ptr<Buffer> buffer = stream.getStreamData();
        data.append(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    return data;
}

// libharu's width of a WinAnsi string in a standard font, in points.
double libharu_width(const char* font_name, const std::string& text, double size) {
    // No error handler is given to libharu; the document exists only to load one of its standard
    // fonts.
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    // Font names are the standard-14 names, such as "Helvetica-Bold" or "Times-Bold".
    HPDF_Font font = HPDF_GetFont(doc, font_name, "WinAnsiEncoding");
    const HPDF_TextWidth tw = HPDF_Font_TextWidth(
        font, reinterpret_cast<const HPDF_BYTE*>(text.data()), static_cast<HPDF_UINT>(text.size()));
    HPDF_Free(doc);
    // libharu measures in thousandths of the font size: a width of 5000 at size 10 is 50 points.
    return static_cast<double>(tw.width) * size / 1000.0;
}

// ---- Nothing to draw -------------------------------------------------------

TEST(ComposerNothingToDraw, BytesComeBackAsReadWithoutParsing) {
    // Never a valid PDF, so any attempt to parse it would fail; getting identical bytes back shows
    // that the composer returns before parsing.
    const QByteArray not_a_pdf("this is not a PDF, and nobody looks at it");
    const QByteArray pdf = fixtures::make_pages(2);
    // Three record lists, none with anything to draw: no records at all, one note with empty text,
    // and empty notes on two pages.
    const std::vector<std::vector<MarkupRecord>> record_lists = {
        {}, {note(0, 10, 10, QString())}, {note(0, 10, 10, QString()), note(1, 5, 5, QString())}};
    // Both inputs with all three lists make six compositions, each of which must return the bytes
    // as given with no error and no warning.
    for (const QByteArray& data : {not_a_pdf, pdf}) {
        for (const std::vector<MarkupRecord>& records : record_lists) {
            const ComposedPdf result = composed_pdf(data, QString(), records, FontRegistry());
            EXPECT_EQ(result.bytes, data);
            EXPECT_FALSE(result.failed());
            EXPECT_TRUE(result.warning.isEmpty());
        }
    }
}

// ---- Pages -----------------------------------------------------------------

TEST(ComposerPages, OnlyTheMarkedPageGetsAnOverlay) {
    // Ten pages. The marks aim at page 2, at pages 12 and −1, which do not exist, and at page 0
    // with an empty note.
    const QByteArray source = fixtures::make_pages(10);
    const QRectF box(100, 100, 200, 50);
    // composed() insists on no error and no warning, so the out-of-range pages must be passed over
    // quietly.
    const QByteArray out = composed(
        source, {shape(MarkKind::Rect, 2, box, "#000000", "#0000FF"),
                 shape(MarkKind::Rect, 12, box, "#000000", "#00C000"),
                 shape(MarkKind::Rect, -1, box, "#000000", "#00C000"), note(0, 72, 72, QString())});
    expect_clean(out);

    Opened before(source);
    Opened after(out);
    std::vector<QPDFPageObjectHelper> old_pages = before.pages();
    std::vector<QPDFPageObjectHelper> new_pages = after.pages();
    // Page 2's blue-filled rectangle is the only mark that draws anything, so only that page may
    // gain an overlay.
    ASSERT_EQ(new_pages.size(), 10u);
    for (size_t i = 0; i < new_pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        EXPECT_EQ(has_overlay(new_pages[i]), i == 2);
        if (i != 2) {
            // Unmarked pages must draw exactly what they drew before, compared on decoded content.
            EXPECT_EQ(content_of(new_pages[i]), content_of(old_pages[i]));
        }
    }
    // The rectangle's centre (200, 125) must be blue on the marked page and still the page's red
    // on page 1.
    const QImage marked = render(out, 2, 1);
    EXPECT_TRUE(close_to(pixel_at(marked, 1, box.center()), BLUE));
    const QImage unmarked = render(out, 1, 1);
    EXPECT_TRUE(close_to(pixel_at(unmarked, 1, box.center()), PAGE_RED));
}

TEST(ComposerPages, KeepsPagesAnnotationsAndDocumentParts) {
    // A form with a filled-in field, plus an outline and an information record.
    QByteArray source = fixtures::make_form_pdf(true, false);
    {
        // Opened keeps its own copy of the bytes, so assigning the rewritten file to source while
        // doc is alive leaves the data QPDF reads untouched.
        Opened doc(source);
        QPDFObjectHandle outline =
            doc.pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 0 >>"));
        doc.pdf.getRoot().replaceKey("/Outlines", outline);
        doc.pdf.getTrailer().replaceKey(
            "/Info", doc.pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Secret) >>")));
        // Written out again before composing, so that the source itself carries the outline and
        // the information record.
        source = fixtures::pdf_bytes(doc.pdf);
    }
    const QByteArray out = composed(source, {note(0, 72, 72, QStringLiteral("Checked"))});
    expect_clean(out);

    // The marks go into the document itself: its outline, form and
    // information record stay.
    Opened doc(out);
    // The outline, the form's field list and the information title must all still be reachable
    // from the composed file's catalog and trailer.
    QPDFObjectHandle root = doc.pdf.getRoot();
    EXPECT_TRUE(root.getKey("/Outlines").isDictionary());
    EXPECT_TRUE(root.getKey("/AcroForm").getKey("/Fields").isArray());
    EXPECT_EQ(doc.pdf.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "Secret");
    std::vector<QPDFPageObjectHelper> pages = doc.pages();
    ASSERT_EQ(pages.size(), 1u);
    QPDFObjectHandle annots = pages[0].getObjectHandle().getKey("/Annots");
    ASSERT_TRUE(annots.isArray());
    // The page must keep exactly one annotation, and that annotation must still have an appearance
    // dictionary. The note is checked separately, as text that pdftotext reads.
    ASSERT_EQ(annots.getArrayNItems(), 1);
    EXPECT_TRUE(annots.getArrayItem(0).getKey("/AP").isDictionary());
    EXPECT_TRUE(text_of(out, 0).text.contains(QStringLiteral("Checked")));
}

// ---- Notes -----------------------------------------------------------------

// The lowest row (in pixels of `image`) holding a pixel of `colour` between
// columns x0 and x1 and below row y_from; -1 when none.
int lowest_row(const QImage& image, int x0, int x1, int y_from, int y_to, const QColor& colour) {
    // Rows are scanned from the top, and lowest is overwritten on every row with a match, so the
    // last hit, the largest y, is what comes back.
    int lowest = -1;
    // Both ranges are clamped to the image; y_to and x1 are exclusive.
    for (int y = std::max(0, y_from); y < std::min(image.height(), y_to); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            // Tolerance 100 takes in the anti-aliased edges of the glyphs, not only their solid
            // pixels.
            if (close_to(image.pixel(x, y), colour, 100)) {
                // One match settles the row, so the rest of it is skipped.
                lowest = y;
                break;
            }
        }
    }
    return lowest;
}

// A named page layout for the baseline test; the name becomes the test's suffix.
struct BaselineCase {
    const char* name;
    PageSpec page;
};

// Lets gtest print the case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const BaselineCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposerNoteBaselines : public ::testing::TestWithParam<BaselineCase> {};

// A note at (72, 72), size 8: the first baseline lies 72 + 8 points below
// the page's top, the second one leading (9.6 points) lower, and the text
// starts 72 points from the left, wherever the media box stands.
TEST_P(ComposerNoteBaselines, FirstLineAndLeading) {
    const QByteArray out = composed(fixtures::make_pdf({GetParam().page}),
                                    {note(0, 72, 72, QStringLiteral("HHHH\nEEEE"))});
    expect_clean(out);

    // Exactly two words, in order, each starting 72 points from the left of the page as shown,
    // whatever the media box origin.
    const std::vector<WordBox> words = words_of(out, 0);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, QStringLiteral("HHHH"));
    EXPECT_EQ(words[1].word, QStringLiteral("EEEE"));
    EXPECT_NEAR(words[0].box.left(), 72, 0.01);
    EXPECT_NEAR(words[1].box.left(), 72, 0.01);

    // H and E stand on the baseline: their lowest ink is the baseline, to
    // the pixel at 10 pixels per point.
    const double scale = 10;
    // A region of 60 × 40 points from (60, 60) at 10 pixels per point gives a 600 × 400 image, in
    // which pixel row r covers points 60 + r/10 to 60 + (r + 1)/10.
    const QRectF region(60, 60, 60, 40);
    const QImage image = render(out, 0, scale, region);
    // Row 220 is point 82. The first search covers points 60 to 82, which reaches below the first
    // baseline at 80 but stays above the second line's capitals; the second search takes the rest.
    const int first = lowest_row(image, 0, image.width(), 0, 220, BLUE);
    const int second = lowest_row(image, 0, image.width(), 220, image.height(), BLUE);
    // Baselines at PDF y 712 and 702.4 on a 792 point high page (or 812 and
    // 802.4 on the page whose media box starts at 100): 80 and 89.6 points
    // from the top.
    EXPECT_NEAR(first + 1, (80.0 - region.y()) * scale, 1.0);
    // The lowest ink row ends where the baseline lies, so its bottom edge, row + 1, is compared:
    // (80 − 60) × 10 = 200 for the first line and (89.6 − 60) × 10 = 296 for the second, each
    // within one pixel.
    EXPECT_NEAR(second + 1, (89.6 - region.y()) * scale, 1.0);
}

// The second case moves the media box origin to (100, 100) on the same 612 × 792 page. The name
// generator returns the case name, so a test reads as FirstLineAndLeading/media_box_at_100_100.
INSTANTIATE_TEST_SUITE_P(ComposerNotes, ComposerNoteBaselines,
                         ::testing::Values(BaselineCase{"media_box_at_origin", white_page()},
                                           BaselineCase{"media_box_at_100_100",
                                                        [] {
                                                            // Built in an immediately called lambda so that the
                                                            // altered PageSpec can sit inside the Values list.
                                                            PageSpec spec = white_page();
                                                            spec.origin_x = 100;
                                                            spec.origin_y = 100;
                                                            return spec;
                                                        }()}),
                         [](const ::testing::TestParamInfo<BaselineCase>& info) {
                             return std::string(info.param.name);
                         });

// The length of the run of `colour` pixels through (x, y) along a row or a
// column.
int run_length(const QImage& image, int x, int y, bool horizontal, const QColor& colour) {
    // A start pixel of another colour gives 0. Otherwise the run is counted outward both ways
    // until a pixel differs or the image ends.
    if (!close_to(image.pixel(x, y), colour)) return 0;
    int length = 1;
    // d = −1 walks left or up, d = 1 right or down. If pixels 5 to 14 of a row are green and the
    // walk starts at 10, it counts 5 pixels on the left and 4 on the right, plus the start: 10.
    for (int d : {-1, 1}) {
        for (int i = 1;; ++i) {
            const int px = horizontal ? x + d * i : x;
            const int py = horizontal ? y : y + d * i;
            // The image edge ends a run just as a differing pixel would, so a run touching the
            // edge is cut there.
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) break;
            if (!close_to(image.pixel(px, py), colour)) break;
            ++length;
        }
    }
    return length;
}

TEST(ComposerNotes, BackgroundReachesTwoPointsBeyondTheText) {
    // Size 10 gives a leading of 12, so the three lines take 36 points.
    MarkupRecord r = note(0, 100, 150, QStringLiteral("One\nTwo\nThree"), 10);
    r.colour = QStringLiteral("#000000");
    // The colour must be accepted in lower case too; this test passes only if it parses.
    r.fill = QStringLiteral("#00c000");  // lower case as the colour chooser gives it
    const QByteArray out = composed(fixtures::make_pdf({white_page()}), {r});
    expect_clean(out);

    const double scale = 4;
    // 400 × 250 points at scale 4 gives 1600 × 1000 pixels. The region starts at the page's
    // top-left, so pixel and point coordinates differ only by the scale.
    const QImage image = render(out, 0, scale, QRectF(0, 0, 400, 250));
    // 240 + 4 points wide from x − 2, 3 × 12 + 4 points high from y − 2.
    const QRectF expected(98, 148, 244, 40);
    // Row (148 + 39) × 4 = 748 and column 300 × 4 = 1200 lie inside the background, near its
    // bottom and well to the right of the short words, so neither run is cut by black text.
    const int row = static_cast<int>(std::lround((expected.top() + 39) * scale));
    const int column = static_cast<int>(std::lround(300 * scale));
    // The runs must measure 244 × 4 = 976 pixels across and 40 × 4 = 160 pixels down, within two
    // pixels: the background's full width and height.
    EXPECT_NEAR(run_length(image, column, row, true, GREEN), expected.width() * scale, 2);
    EXPECT_NEAR(run_length(image, column, row, false, GREEN), expected.height() * scale, 2);
    // Points half a point inside each of the edges at 98, 342, 148 and 188 must be green; points
    // half a point outside must be white paper.
    const QPointF inside[] = {{98.5, 170}, {341.5, 170}, {300, 148.5}, {300, 187.5}};
    const QPointF outside[] = {{97.5, 170}, {342.5, 170}, {300, 147.5}, {300, 188.5}};
    for (const QPointF& p : inside) {
        EXPECT_TRUE(close_to(pixel_at(image, scale, p), GREEN)) << p.x() << "," << p.y();
    }
    for (const QPointF& p : outside) {
        EXPECT_TRUE(close_to(pixel_at(image, scale, p), WHITE)) << p.x() << "," << p.y();
    }
    // pdftotext returns the three lines in their order, separated by line feeds.
    EXPECT_TRUE(text_of(out, 0).text.contains(QStringLiteral("One\nTwo\nThree")));
}

// Each line of an underlined note gets its own underline, as long as the
// line in the note's font, 1.5 points below the baseline, max(0.5, 0.06 ×
// size) thick.
TEST(ComposerNotes, UnderlinesFollowEachLineInTheNotesFont) {
    // The underline thickness expected for each size: 0.06 × 10 = 0.6, while 0.06 × 8 = 0.48 is
    // raised to the 0.5 minimum.
    struct Case {
        double size;
        double thickness;
    };
    for (const Case c : {Case{10, 0.6}, Case{8, 0.5}}) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        MarkupRecord r = note(0, 100, 100, QStringLiteral("HELLO WORLD\nHI"), c.size);
        // Bold Times New Roman is expected to set like libharu's Times-Bold, whose width is used
        // below as the line's advance.
        r.font = QStringLiteral("Times New Roman");
        r.bold = true;
        r.underline = true;
        const QByteArray out = composed(fixtures::make_pdf({white_page()}), {r});
        expect_clean(out);

        // At 20 pixels per point, a 0.5 point underline is about 10 pixels thick.
        const double scale = 20;
        // The region covers points 90 to 210 across and 95 to 135 down, room for both lines at
        // either size.
        const QRectF region(90, 95, 120, 40);
        const QImage image = render(out, 0, scale, region);
        const char* lines[] = {"HELLO WORLD", "HI"};
        for (int line = 0; line < 2; ++line) {
            SCOPED_TRACE(lines[line]);
            const double advance = libharu_width("Times-Bold", lines[line], c.size);
            const double baseline = r.y + c.size + line * 1.2 * c.size;
            const double under = baseline + 1.5;  // points from the top
            const int row = static_cast<int>(std::floor((under - region.y()) * scale));
            // The column is at the middle of the line's advance, so the probe starts on the
            // underline well away from either end.
            const int column =
                static_cast<int>(std::floor((r.x + advance / 2 - region.x()) * scale));
            // The vertical run through the underline is its thickness: 0.6 × 20 = 12 pixels for
            // size 10, within 2.5.
            EXPECT_NEAR(run_length(image, column, row, false, BLUE), c.thickness * scale, 2.5);
            // The round caps reach half the thickness beyond either end.
            const double drawn = advance + c.thickness;
            EXPECT_NEAR(run_length(image, column, row, true, BLUE), drawn * scale, 3);
            // Walks left along the row while the pixel is blue, to find where the underline
            // starts.
            int left = column;
            while (left > 0 && close_to(image.pixel(left - 1, row), BLUE)) --left;
            // The stroke's left end lies half the thickness before x: 100 − 0.3 = 99.7 points for
            // size 10, within 0.15 point (3 pixels).
            EXPECT_NEAR(left / scale + region.x(), r.x - c.thickness / 2, 0.15);
        }
    }
}

// A note's line feeds stay line feeds: each paragraph starts a line of its
// own, an empty one leaves an empty line, and a reader finds the words on
// lines one leading apart.
TEST(ComposerNotes, LineFeedsStartNewLines) {
    // Size 10, so lines are 12 points apart; the third paragraph is empty.
    MarkupRecord r = note(0, 100, 100, QStringLiteral("First line\nSecond line\n\nFourth"), 10);
    const QByteArray out = composed(fixtures::make_pdf({white_page()}), {r});
    expect_clean(out);
    // Keyed by word: "line" appears twice and keeps only its last top, so only First, Second and
    // Fourth are looked up.
    std::map<QString, double> top;
    for (const WordBox& w : words_of(out, 0)) top[w.word] = w.box.top();
    ASSERT_TRUE(top.count(QStringLiteral("First")) && top.count(QStringLiteral("Second")) &&
                top.count(QStringLiteral("Fourth")));
    // Second must be one leading below First, and Fourth two leadings below Second because the
    // empty paragraph takes a line of its own: 12 and 24 points.
    EXPECT_NEAR(top[QStringLiteral("Second")] - top[QStringLiteral("First")], 12, 0.5);
    EXPECT_NEAR(top[QStringLiteral("Fourth")] - top[QStringLiteral("Second")], 24, 0.5);
    // The reader must keep the first two paragraphs as separate lines.
    EXPECT_TRUE(text_of(out, 0).text.contains(QStringLiteral("First line\nSecond line\n")));
}

// Notes break where their own face runs out of room, bold and italic
// included: read back by a reader, every line of several words ends inside
// the note's width, and the lines are those the page view draws.
TEST(ComposerNotes, BreakWhereTheirOwnFaceRunsOut) {
    // Starts empty, so only the standard families and the Calibri entry added here are known.
    FontRegistry fonts;
    // Calibri registered with its metric twin's files, as on a system
    // that has Calibri.
    const QString carlito = QStringLiteral("/usr/share/fonts/truetype/crosextra/Carlito-");
    // The family name, then the four face names, then the four files, both lists in the order
    // regular, bold, italic, bold italic.
    fonts.windows_families.push_back(
        {QStringLiteral("Calibri"),
         {QStringLiteral("Calibri"), QStringLiteral("Calibri-Bold"),
          QStringLiteral("Calibri-Italic"), QStringLiteral("Calibri-BoldItalic")},
         {carlito + "Regular.ttf", carlito + "Bold.ttf", carlito + "Italic.ttf",
          carlito + "BoldItalic.ttf"}});
    const QString text =
        QStringLiteral("Please sign where the arrow points and return the second copy by Friday");
    struct Case {
        const char* family;
        bool bold;
        bool italic;
        double size;
        double width;
    };
    // Each standard family and the TrueType family appear in several faces, sizes and widths, so
    // each face's own widths decide where the text breaks.
    const Case cases[] = {
        {"Helvetica", false, false, 10, 150}, {"Helvetica", true, false, 10, 150},
        {"Helvetica", false, true, 12, 120},  {"Helvetica", true, true, 9, 100},
        {"Times", false, false, 10, 150},     {"Times", true, true, 11, 130},
        {"Courier", false, false, 10, 150},   {"Courier", true, false, 8, 90},
        {"Calibri", false, false, 10, 140},   {"Calibri", true, true, 12, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        MarkupRecord r = note(0, 100, 100, text, c.size);
        r.font = QString::fromLatin1(c.family);
        r.bold = c.bold;
        r.italic = c.italic;
        r.width = c.width;
        // note_lines gives the expected lines. More than one line is required so that breaking is
        // actually exercised.
        const QStringList lines = note_lines(r, fonts);
        ASSERT_GT(lines.size(), 1);
        const QByteArray out = composed(fixtures::make_pdf({white_page()}), {r}, fonts);
        // The words a reader finds, row by row.
        std::map<long, std::pair<QStringList, double>> rows;
        // Words are grouped into rows by their top rounded to a whole point, and the map keeps the
        // rows in top-to-bottom order. Each row also records its rightmost edge.
        for (const WordBox& w : words_of(out, 0)) {
            auto& row = rows[std::lround(w.box.top())];
            row.first.append(w.word);
            row.second = std::max(row.second, w.box.right());
        }
        QStringList read;
        for (const auto& [top, row] : rows) {
            read.append(row.first.join(QLatin1Char(' ')));
            // Only rows of several words must end inside x + width (plus 0.01 for rounding); a row
            // holding a single word is exempt.
            if (row.first.size() > 1) {
                EXPECT_LE(row.second, r.x + r.width + 0.01) << top;
            }
        }
        // The rows, rejoined with single spaces, must equal the lines note_lines gave.
        EXPECT_EQ(read, lines);
    }
}

// Measured with the regular face's widths, a bold note would keep a line
// its bold letters overrun; measured with its own, the last word moves on.
TEST(ComposerNotes, BoldIsMeasuredBold) {
    const FontRegistry fonts;
    MarkupRecord r = note(0, 100, 100, QStringLiteral("Signed and received in full"), 10);
    // The width is regular Helvetica's width of the sentence plus half a point, so the sentence
    // just fits on one line in the regular face.
    r.width = libharu_width("Helvetica", "Signed and received in full", 10) + 0.5;
    EXPECT_EQ(note_lines(r, fonts).size(), 1);
    r.bold = true;
    // Bold Helvetica's width of the same sentence exceeds the note's width, so the bold note must
    // break, and the break must fall before the last word.
    EXPECT_GT(libharu_width("Helvetica-Bold", "Signed and received in full", 10), r.width);
    EXPECT_EQ(note_lines(r, fonts),
              (QStringList{QStringLiteral("Signed and received in"), QStringLiteral("full")}));
}

// The highlighter marks without hiding: black text under a yellow bar
// stays black in a reader's rendering, the paper around it turns yellow.
TEST(ComposerHighlight, TextUnderTheBarStaysReadable) {
    // Black capitals at size 40 give a large area of dark glyph pixels inside the bar.
    MarkupRecord words = note(0, 100, 100, QStringLiteral("HIGHLIGHTED"), 40);
    words.colour = QStringLiteral("#000000");
    // Composed first, so the second composition puts the highlight over a page that already
    // carries text drawn by the composer.
    const QByteArray with_text = composed(fixtures::make_pdf({white_page()}), {words});
    // The bar spans 90 to 390 across and 95 to 150 down, covering the word written at (100, 100).
    const QRectF bar(90, 95, 300, 55);
    const QByteArray out =
        composed(with_text, {shape(MarkKind::Highlight, 0, bar, "#000000", "#FFF06A")});
    expect_clean(out);
    // At scale 2 the bar is 600 × 110 = 66000 pixels.
    const double scale = 2;
    const QImage image = render(out, 0, scale, bar);
    int dark = 0, yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Dark means all three channels under 60: black multiplied by yellow stays black.
            if (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60) ++dark;
            // The tight tolerance of 12 works because white paper multiplied by the yellow gives
            // the yellow itself.
            if (close_to(p, YELLOW, 12)) ++yellow;
        }
    }
    // At least 500 pixels must be dark, and more than a third of the bar, 22000 pixels, must be
    // yellow.
    EXPECT_GT(dark, 500);
    EXPECT_GT(yellow, image.width() * image.height() / 3);
}

// ---- Shapes and ink ---------------------------------------------------------

struct Probe {
    // In points from the top-left of the page as shown.
    QPointF at;
    QColor colour;
};

struct ShapeCase {
    const char* name;
    std::vector<MarkupRecord> records;
    std::vector<Probe> probes;
    // A white Letter page unless a case gives its own; a bare PageSpec{} gives the page PAGE_RED
    // expects.
    PageSpec page = white_page();
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Spans points 100 to 250 across and 100 to 190 down; most shape cases draw into it.
const QRectF BOX(100, 100, 150, 90);

// u and v are fractions of BOX: in_box(0.5, 0) = (175, 100) lies on the top edge, and in_box(1.05,
// 0.5) = (257.5, 145) lies outside on the right.
QPointF in_box(double u, double v) {
    return {BOX.x() + u * BOX.width(), BOX.y() + v * BOX.height()};
}

// A 3 point stroke is 12 pixels wide at scale 4, wide enough for probes placed on an edge to land
// on ink.
MarkupRecord thick(MarkupRecord r, double line = 3) {
    r.line = line;
    return r;
}

class ComposerShapes : public ::testing::TestWithParam<ShapeCase> {};

// Each probe must match its colour within close_to's default tolerance, and the failure message
// names the colour found.
TEST_P(ComposerShapes, DrawnWhereThePageViewDrawsThem) {
    const ShapeCase& c = GetParam();
    const QByteArray out = composed(fixtures::make_pdf({c.page}), c.records);
    expect_clean(out);
    const double scale = 4;
    // 450 points square from the page's top-left, so probes are given in page points directly; at
    // scale 4 the image is 1800 pixels square.
    const QImage image = render(out, 0, scale, QRectF(0, 0, 450, 450));
    for (const Probe& probe : c.probes) {
        const QRgb pixel = pixel_at(image, scale, probe.at);
        EXPECT_TRUE(close_to(pixel, probe.colour))
            << "at " << probe.at.x() << "," << probe.at.y() << ": " << describe(pixel)
            << ", expected " << probe.colour.name().toStdString();
    }
}

// Points of the arrowhead: `along` points back from the tip along the line,
// `across` to the side.
QPointF arrow_point(QPointF start, QPointF tip, double along, double across) {
    // dx and dy give the direction from start to tip; dividing them by the length makes (ux, uy) a
    // unit vector.
    const double dx = tip.x() - start.x();
    const double dy = tip.y() - start.y();
    const double length = std::hypot(dx, dy);
    const double ux = dx / length;
    const double uy = dy / length;
    // Going back along the line subtracts along × (ux, uy), and (−uy, ux), the unit vector turned
    // a quarter turn, is scaled by across. For start (100, 100) and tip (250, 190), the length is
    // about 174.9 and (ux, uy) about (0.857, 0.514), so along 6, across 0 gives about (244.9,
    // 186.9).
    return {tip.x() - along * ux - across * uy, tip.y() - along * uy + across * ux};
}

// The up-and-left arrow case draws from (250, 190) to (100, 100), so its tip is ARROW_START and
// its probes are taken with the two constants swapped.
const QPointF ARROW_START = BOX.topLeft();
// In arrow_head, the points 6 back on the axis and 10.5 back, 3 to either side, lie in the 12
// point head. The point 14 back lies behind the head, and the point 40 back, 3 to the side, lies
// beside the 1.5 point shaft, so both must be white. The head must be blue even though the
// record's fill is green.
const QPointF ARROW_TIP = BOX.bottomRight();

// BOX's diagonal runs from (100, 100) to (250, 190) with slope 0.6, so in line_going_up_and_left
// the point (110, 106) is on it. In line_going_down_and_left, the line from (250, 100) to (100,
// 190) passes (110, 184), and (95, 193), 5.8 points past its end, must be white. The single-point
// ink of width 4 at (400, 400) is a dot, so (403, 400), 3 points away, is white. In later_marks,
// (175, 140) lies in both rectangles and must show the second one's blue.
INSTANTIATE_TEST_SUITE_P(
    ComposerDrawing, ComposerShapes,
    ::testing::Values(
        ShapeCase{"rect_filled",
                  {thick(shape(MarkKind::Rect, 0, BOX, "#0000FF", "#00C000"))},
                  {{in_box(0.5, 0), BLUE},
                   {in_box(0, 0.5), BLUE},
                   {in_box(0.5, 0.5), GREEN},
                   {in_box(0.5, -0.05), WHITE},
                   {in_box(1.05, 0.5), WHITE}}},
        ShapeCase{"rect_without_fill",
                  {thick(shape(MarkKind::Rect, 0, BOX))},
                  {{in_box(1, 0.5), BLUE}, {in_box(0.5, 1), BLUE}, {in_box(0.5, 0.5), WHITE}}},
        ShapeCase{"ellipse_filled",
                  {thick(shape(MarkKind::Ellipse, 0, BOX, "#0000FF", "#00C000"))},
                  {{in_box(0.5, 0), BLUE},
                   {in_box(1, 0.5), BLUE},
                   {in_box(0.5, 0.5), GREEN},
                   {in_box(0.03, 0.03), WHITE},
                   {in_box(0.97, 0.97), WHITE}}},
        ShapeCase{"line",
                  {thick(shape(MarkKind::Line, 0, BOX))},
                  {{in_box(0.5, 0.5), BLUE},
                   {in_box(0.25, 0.25), BLUE},
                   {in_box(0.5, 0.2), WHITE},
                   {in_box(1.1, 1.1), WHITE}}},
        ShapeCase{"line_going_up",
                  {thick(shape(MarkKind::Line, 0, QRectF(100, 300, 150, -90)))},
                  {{{175, 255}, BLUE}, {{175, 300}, WHITE}}},
        // Lines run from their start to (x + w, y + h) in every quadrant.
        ShapeCase{
            "line_going_up_and_left",
            {thick(shape(MarkKind::Line, 0, QRectF(250, 190, -150, -90)))},
            {{{175, 145}, BLUE}, {{110, 106}, BLUE}, {{175, 190}, WHITE}, {{260, 196}, WHITE}}},
        ShapeCase{
            "line_going_down_and_left",
            {thick(shape(MarkKind::Line, 0, QRectF(250, 100, -150, 90)))},
            {{{175, 145}, BLUE}, {{110, 184}, BLUE}, {{175, 100}, WHITE}, {{95, 193}, WHITE}}},
        // An arrow pointing up and left has its head at its end, there.
        ShapeCase{"arrow_going_up_and_left",
                  {shape(MarkKind::Arrow, 0, QRectF(250, 190, -150, -90))},
                  {{arrow_point(ARROW_TIP, ARROW_START, 6, 0), BLUE},
                   {arrow_point(ARROW_TIP, ARROW_START, 10.5, 3), BLUE},
                   {arrow_point(ARROW_TIP, ARROW_START, 10.5, -3), BLUE},
                   {arrow_point(ARROW_START, ARROW_TIP, 10.5, 3), WHITE}}},
        // Line width 1.5: a head 12 points long on each side, filled in the
        // arrow's colour although the record has a fill.
        ShapeCase{"arrow_head",
                  {shape(MarkKind::Arrow, 0, BOX, "#0000FF", "#00C000")},
                  {{arrow_point(ARROW_START, ARROW_TIP, 6, 0), BLUE},
                   {arrow_point(ARROW_START, ARROW_TIP, 10.5, 3), BLUE},
                   {arrow_point(ARROW_START, ARROW_TIP, 10.5, -3), BLUE},
                   {arrow_point(ARROW_START, ARROW_TIP, 14, 3), WHITE},
                   {arrow_point(ARROW_START, ARROW_TIP, 40, 3), WHITE}}},
        ShapeCase{"tick",
                  {thick(shape(MarkKind::Check, 0, BOX))},
                  {{in_box(0.38, 0.86), BLUE},
                   {in_box(0.08, 0.55), BLUE},
                   {in_box(0.92, 0.14), BLUE},
                   {in_box(0.5, 0.5), WHITE}}},
        ShapeCase{"cross",
                  {thick(shape(MarkKind::Cross, 0, BOX))},
                  {{in_box(0.5, 0.5), BLUE},
                   {in_box(0.1, 0.9), BLUE},
                   {in_box(0.9, 0.1), BLUE},
                   {in_box(0.5, 0.2), WHITE},
                   {in_box(0.5, 0.9), WHITE}}},
        // Stroked, never filled, whatever the record's fill.
        ShapeCase{"star",
                  {thick(shape(MarkKind::Star, 0, BOX, "#0000FF", "#00C000"))},
                  {{in_box(0.5, 0.01), BLUE},
                   {in_box(0.0245 + 0.01, 0.3455), BLUE},
                   {in_box(0.5, 0.5), WHITE}}},
        ShapeCase{"unknown_kind_is_a_star",
                  {thick(shape(MarkKind::Other, 0, BOX))},
                  {{in_box(0.5, 0.01), BLUE},
                   {in_box(0.0245 + 0.01, 0.3455), BLUE},
                   {in_box(0.5, 0.5), WHITE}}},
        // Yellow over the red page: the colours multiply (red stays, green
        // and blue darken), while the page beside the bar is untouched.
        ShapeCase{"highlight_multiplies_with_the_page",
                  {shape(MarkKind::Highlight, 0, BOX, "#000000", "#FFF06A")},
                  {{in_box(0.5, 0.5), YELLOW_ON_RED},
                   {in_box(0, 0) + QPointF(0.3, 0.3), YELLOW_ON_RED},
                   {in_box(1, 1) - QPointF(0.3, 0.3), YELLOW_ON_RED},
                   {in_box(0.5, 1.05), PAGE_RED}},
                  PageSpec{}},
        ShapeCase{"later_marks_cover_earlier_ones",
                  {shape(MarkKind::Rect, 0, BOX, "#000000", "#00C000"),
                   shape(MarkKind::Rect, 0, QRectF(150, 120, 50, 40), "#000000", "#0000FF")},
                  {{{175, 140}, BLUE}, {{120, 140}, GREEN}}},
        ShapeCase{"ink_as_straight_segments",
                  {ink(0, {{100, 100}, {200, 150}, {300, 100}}, 3), ink(0, {{400, 400}}, 4)},
                  {{{150, 125}, BLUE},
                   {{250, 125}, BLUE},
                   {{200, 150}, BLUE},
                   {{200, 120}, WHITE},
                   {{400, 400}, BLUE},
                   {{403, 400}, WHITE}}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// ---- Pages whose shown area is not the media box ---------------------------

struct PlacementCase {
    const char* name;
    PageSpec page;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposerPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The page view measures from the top-left of the page as shown: crop box
// within the media box, rotation applied. A mark lands there in the file.
TEST_P(ComposerPlacement, MarkLandsWhereThePageViewShowedIt) {
    // read_page_info reports each page's size as shown. The test uses it to place the tick from
    // the bottom-right corner and to check the rendered size.
    const QByteArray source = fixtures::make_pdf({GetParam().page});
    const std::optional<PageInfo> info = read_page_info(source, QString());
    ASSERT_TRUE(info);
    // The size of page 0 as the viewer shows it, after the crop box and rotation are applied.
    const QSizeF shown = info->sizes.at(0);

    // A wide bar near the top-left corner, a note below it, and a tick in
    // the bottom-right corner of the page as shown.
    const QRectF bar(30, 40, 120, 30);
    // 80 and 60 points in from the right and bottom edges of the page as shown, so the tick stays
    // on the page in every case.
    const QRectF tick(shown.width() - 80, shown.height() - 60, 50, 40);
    MarkupRecord words = note(0, 30, 90, QStringLiteral("Upright words"), 12);
    // The highlight's blue multiplied with the grey 230 page gives (0, 0, 230), still within
    // tolerance of BLUE. The tick is a 4 point green stroke.
    const QByteArray out =
        composed(source, {shape(MarkKind::Highlight, 0, bar, "#000000", "#0000FF"), words,
                          thick(shape(MarkKind::Check, 0, tick, "#00C000"), 4)});
    expect_clean(out);

    const double scale = 2;
    // The whole page is rendered. With -cropbox the image is the shown area, so it must measure
    // the shown size × 2 in each direction, within a pixel.
    const QImage image = render(out, 0, scale);
    EXPECT_NEAR(image.width(), shown.width() * scale, 1);
    EXPECT_NEAR(image.height(), shown.height() * scale, 1);
    // The bar's centre, and points one point in from each of its corners, must be blue.
    const QPointF inside[] = {bar.center(), bar.topLeft() + QPointF(1, 1),
                              bar.topRight() + QPointF(-1, 1), bar.bottomLeft() + QPointF(1, -1),
                              bar.bottomRight() + QPointF(-1, -1)};
    for (const QPointF& p : inside) {
        EXPECT_TRUE(close_to(pixel_at(image, scale, p), BLUE))
            << p.x() << "," << p.y() << ": " << describe(pixel_at(image, scale, p));
    }
    // Points two points beyond the left and right edges (15 points down) and beyond the top and
    // bottom (60 points along) must not be blue.
    const QPointF outside[] = {bar.topLeft() + QPointF(-2, 15), bar.topRight() + QPointF(2, 15),
                               bar.topLeft() + QPointF(60, -2), bar.bottomLeft() + QPointF(60, 2)};
    for (const QPointF& p : outside) {
        EXPECT_FALSE(close_to(pixel_at(image, scale, p), BLUE))
            << p.x() << "," << p.y() << ": " << describe(pixel_at(image, scale, p));
    }
    // The tick's bottom point, at 38% across and 86% down its box, as in the tick shape case.
    const QPointF corner(tick.x() + 0.38 * tick.width(), tick.y() + 0.86 * tick.height());
    EXPECT_TRUE(close_to(pixel_at(image, scale, corner), GREEN))
        << describe(pixel_at(image, scale, corner));

    // The words read left to right on the page as shown, where they were put.
    const std::vector<WordBox> found = words_of(out, 0);
    // "Upright" then "words", in reading order.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].word, QStringLiteral("Upright"));
    // The first word must start at x = 30, within 0.05 point.
    EXPECT_NEAR(found[0].box.left(), 30, 0.05);
    // A word's box is wider than tall when its text runs along the page as shown, which a 12 point
    // word like "Upright" does.
    EXPECT_GT(found[0].box.width(), found[0].box.height());
    // The second word must lie to the right of the first on the same row, as left-to-right reading
    // on the page as shown requires.
    EXPECT_GT(found[1].box.left(), found[0].box.right());
    EXPECT_NEAR(found[1].box.top(), found[0].box.top(), 0.05);
    // The words must lie within the note's first line: below y = 90, and above 90 plus one leading
    // of 14.4 plus half a point.
    EXPECT_GT(found[0].box.top(), 90);
    EXPECT_LT(found[0].box.bottom(), 90 + 12 * 1.2 + 0.5);
}

// A media box of w × h from origin (x0, y0), a /Rotate of rotate, and an optional crop box, on
// light grey paper.
PageSpec placed(double w, double h, int rotate, std::optional<QRectF> crop = std::nullopt,
                double x0 = 0, double y0 = 0) {
    PageSpec spec;
    spec.width = w;
    spec.height = h;
    spec.rotate = rotate;
    spec.crop = crop;
    spec.origin_x = x0;
    spec.origin_y = y0;
    spec.fill = QColor(230, 230, 230);
    return spec;
}

// The rotations cover the four quarter turns, −90 and 450 (outside 0 to 359), and 135. The crop
// boxes lie inside the media box, beyond it, and at negative origins, some combined with rotation.
INSTANTIATE_TEST_SUITE_P(
    ComposerPages, ComposerPlacement,
    ::testing::Values(
        PlacementCase{"plain", placed(612, 792, 0)},
        PlacementCase{"rotated_90", placed(612, 792, 90)},
        PlacementCase{"rotated_180", placed(612, 792, 180)},
        PlacementCase{"rotated_270", placed(612, 792, 270)},
        PlacementCase{"rotated_minus_90", placed(612, 792, -90)},
        PlacementCase{"rotated_450", placed(500, 700, 450)},
        // Not a multiple of 90: the viewer turns it by whole
        // quarter turns towards zero.
        PlacementCase{"rotated_135", placed(500, 700, 135)},
        PlacementCase{"landscape_rotated_90", placed(792, 612, 90)},
        PlacementCase{"cropped", placed(612, 792, 0, QRectF(50, 60, 400, 500))},
        PlacementCase{"crop_beyond_media_box", placed(612, 792, 0, QRectF(-50, 100, 500, 800))},
        PlacementCase{"media_box_not_at_origin", placed(612, 792, 0, std::nullopt, 100, 100)},
        PlacementCase{"negative_origin_cropped_rotated_90",
                      placed(600, 800, 90, QRectF(-250, -350, 450, 650), -300, -400)},
        PlacementCase{"cropped_rotated_270", placed(612, 792, 270, QRectF(20, 40, 500, 600))}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
        return std::string(info.param.name);
    });

// ---- Text beyond the standard fonts ---------------------------------------

// A Windows fonts folder with Arial and Calibri made of Debian's
// metric-compatible faces.
class WindowsFonts {
  public:
    // Builds a temporary directory holding a Fonts folder, the layout register_windows_fonts is
    // pointed at through WINDIR.
    WindowsFonts() {
        const QString fonts = QDir(dir_.path()).filePath(QStringLiteral("Fonts"));
        QDir().mkpath(fonts);
        // Each pair is a source below /usr/share/fonts/truetype and the Windows file name it is
        // copied to: Liberation Sans stands in for Arial and Carlito for Calibri, each in regular,
        // bold, italic and bold-italic faces.
        const char* const copies[][2] = {
            {"liberation2/LiberationSans-Regular.ttf", "arial.ttf"},
            {"liberation2/LiberationSans-Bold.ttf", "arialbd.ttf"},
            {"liberation2/LiberationSans-Italic.ttf", "ariali.ttf"},
            {"liberation2/LiberationSans-BoldItalic.ttf", "arialbi.ttf"},
            {"crosextra/Carlito-Regular.ttf", "calibri.ttf"},
            {"crosextra/Carlito-Bold.ttf", "calibrib.ttf"},
            {"crosextra/Carlito-Italic.ttf", "calibrii.ttf"},
            {"crosextra/Carlito-BoldItalic.ttf", "calibriz.ttf"},
        };
        // The result of QFile::copy is not checked; the script test's count of two registered
        // families would show missing files.
        for (const auto& copy : copies) {
            QFile::copy(QStringLiteral("/usr/share/fonts/truetype/") + QLatin1String(copy[0]),
                        QDir(fonts).filePath(QLatin1String(copy[1])));
        }
        const QByteArray old = qgetenv("WINDIR");
        // Whether WINDIR was set is kept apart from its value, so a variable that was unset is
        // unset again afterwards rather than left set to an empty string.
        const bool had = qEnvironmentVariableIsSet("WINDIR");
        // WINDIR points at the temporary directory only for the duration of the registration call.
        qputenv("WINDIR", QFile::encodeName(dir_.path()));
        register_windows_fonts(registry);
        had ? qputenv("WINDIR", old) : qunsetenv("WINDIR");
    }
    // Filled by register_windows_fonts from the folder set up above.
    FontRegistry registry;

  private:
    // QTemporaryDir removes the folder and the copied font files when the object is destroyed.
    QTemporaryDir dir_;
};

struct ScriptCase {
    const char* name;
    bool windows_fonts;  // Arial and Calibri registered
    // The family the note asks for.
    const char* family;
    bool bold;
    const char* embedded;  // a font pdffonts must list as embedded
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposerScripts : public ::testing::TestWithParam<ScriptCase> {};

// Characters the standard fonts cannot encode are neither lost nor turned
// into others: they are set in an embedded TrueType font, found again by a
// reader, and leave ink on the page.
TEST_P(ComposerScripts, TextIsKeptAndShown) {
    const ScriptCase& c = GetParam();
    // Constructed only for cases that use Windows fonts, and kept alive to the end of the test so
    // that its copied font files stay on disk while composing runs.
    std::optional<WindowsFonts> windows;
    FontRegistry fonts;
    if (c.windows_fonts) {
        windows.emplace();
        fonts = windows->registry;
        // Both Arial and Calibri must have been found in the temporary Fonts folder.
        ASSERT_EQ(fonts.windows_families.size(), 2u);
    }
    // Fallback fonts go into the same registry, after any Windows fonts.
    register_fallback_fonts(fonts);
    // Five words separated by single spaces; the second and third are the ones checked for ink
    // below.
    const QString words = QStringLiteral(
        "Gr\u00fc\u00dfe \u0141\u00f3d\u017a \u0395\u03bb\u03bb"
        "\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c \u20ac5");
    MarkupRecord r = note(0, 72, 100, words, 14);
    r.font = QString::fromLatin1(c.family);
    r.bold = c.bold;
    // Underlined as well, so the underline is drawn together with the embedded font.
    r.underline = true;
    const QByteArray out = composed(fixtures::make_pdf({white_page()}), {r}, fonts);
    expect_clean(out);

    const Text text = text_of(out, 0);
    // simplified() trims and collapses whitespace, including line breaks and the page-ending form
    // feed, so every character must come back as written.
    EXPECT_EQ(text.text.simplified(), words) << text.text.toStdString();
    EXPECT_TRUE(text.warnings.isEmpty()) << text.warnings.toStdString();
    // Matched by contains, so a subset tag before the font name does not matter.
    EXPECT_TRUE(has_embedded_font(out, QString::fromLatin1(c.embedded)))
        << fonts_of(out).join(QLatin1Char('\n')).toStdString();

    // Ink where "Łódź" and the Greek word stand.
    const std::vector<WordBox> boxes = words_of(out, 0);
    // One box per word, in the order written.
    ASSERT_EQ(boxes.size(), 5u);
    const double scale = 4;
    const QImage image = render(out, 0, scale);
    // Words 1 and 2 of the five: the Polish place name and the Greek word named in the comment
    // above.
    for (int w : {1, 2}) {
        SCOPED_TRACE(boxes[w].word.toStdString());
        const QRectF box = boxes[w].box;
        // Counts the pixels inside the word's box, at scale 4, that lie within 80 per channel of
        // blue.
        int blue = 0;
        for (int y = int(box.top() * scale); y < int(box.bottom() * scale); ++y) {
            for (int x = int(box.left() * scale); x < int(box.right() * scale); ++x) {
                blue += close_to(image.pixel(x, y), BLUE, 80) ? 1 : 0;
            }
        }
        // At least 8% of the box must be inked. A box of 40 × 14 points at scale 4 has 8960
        // pixels, so more than 716.8 of them must be blue.
        EXPECT_GT(blue, box.width() * box.height() * scale * scale * 0.08);
    }
}

// Two cases rely on the fallback fonts only, in regular and bold. In the third, Helvetica text
// must embed the registered Arial's Liberation file; in the fourth, Calibri bold must embed
// Carlito's bold file.
INSTANTIATE_TEST_SUITE_P(
    ComposerNotes, ComposerScripts,
    ::testing::Values(ScriptCase{"helvetica_with_dejavu", false, "Helvetica", false, "DejaVuSans"},
                      ScriptCase{"times_bold_with_dejavu", false, "Times", true, "DejaVuSans-Bold"},
                      ScriptCase{"helvetica_with_arial_registered", true, "Helvetica", false,
                                 "LiberationSans"},
                      ScriptCase{"calibri_bold", true, "Calibri", true, "Carlito-Bold"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// ---- Passwords -------------------------------------------------------------

struct PasswordCase {
    const char* name;
    QString user_password;  // what the file asks for
    QString remembered;     // what the viewer opened it with
    // Whether composing can open the file and add the mark.
    bool works;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposerPasswords : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(ComposerPasswords, OutputOpensWithTheSamePassword) {
    const PasswordCase& c = GetParam();
    // Encrypted with the user password; an empty QString makes a file that opens without one.
    const QByteArray source =
        fixtures::encrypt(fixtures::make_pdf({white_page()}), c.user_password);
    const QRectF box(100, 100, 100, 40);
    // Called directly rather than through composed(), because the failing cases expect an error.
    const ComposedPdf result =
        composed_pdf(source, c.remembered,
                     {shape(MarkKind::Highlight, 0, box, "#000000", "#0000FF")}, FontRegistry());
    // A file that cannot be opened with the remembered password comes back unchanged, with the
    // locked error and a warning in the "saved" wording. "Secret" against "secret" falls in this
    // branch, so the comparison is case-sensitive.
    if (!c.works) {
        EXPECT_EQ(result.bytes, source);
        EXPECT_EQ(result.error, QString::fromLatin1(LOCKED_TEXT));
        EXPECT_EQ(result.warning,
                  QStringLiteral("Could not add your mark-ups to the PDF, so it was saved without "
                                 "them.\n\nThis PDF is locked, so nothing can be added to it."));
        return;
    }
    ASSERT_FALSE(result.failed()) << result.error.toStdString();
    // The copy is protected as the document was, and opens with the same
    // password.
    const QByteArray password = c.remembered.toUtf8();
    // Opening with the remembered password, passed as UTF-8 bytes, must succeed for the checks
    // below.
    Opened doc(result.bytes, password.constData());
    // Composition must keep the encryption rather than write a plain copy.
    EXPECT_TRUE(doc.pdf.isEncrypted());
    // Its pages, decrypted, are clean and carry the mark.
    QPDFWriter writer(doc.pdf);
    // setOutputMemory keeps the result in a buffer, and setPreserveEncryption(false) writes it
    // without encryption, so that qpdf --check and pdftoppm can read it without a password.
    writer.setOutputMemory();
    writer.setPreserveEncryption(false);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // The buffer's bytes are copied into the QByteArray.
    const QByteArray plain(reinterpret_cast<const char*>(buffer->getBuffer()),
                           static_cast<qsizetype>(buffer->getSize()));
    expect_clean(plain);
    // At the box centre (150, 120), the blue fill multiplied with the white page must stay blue.
    const QImage image = render(plain, 0, 1);
    EXPECT_TRUE(close_to(pixel_at(image, 1, box.center()), BLUE));
}

// The first three files open and must gain the mark; the last two cannot be opened with what was
// remembered and must come back untouched.
INSTANTIATE_TEST_SUITE_P(
    ComposerFailures, ComposerPasswords,
    ::testing::Values(
        PasswordCase{"opened_with_its_password", QStringLiteral("secret"), QStringLiteral("secret"),
                     true},
        PasswordCase{"empty_user_password", QString(), QString(), true},
        PasswordCase{"non_ascii_password", QStringLiteral("na\u00efve \u0141"),
                     QStringLiteral("na\u00efve \u0141"), true},
        PasswordCase{"no_password_remembered", QStringLiteral("secret"), QString(), false},
        PasswordCase{"wrong_password", QStringLiteral("secret"), QStringLiteral("Secret"), false}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) {
        return std::string(info.param.name);
    });

// ---- Failures --------------------------------------------------------------

struct FailureCase {
    const char* name;
    // A factory, so each run builds its bytes fresh when the test asks for them.
    std::function<QByteArray()> document;
    // The faulty record, composed after a valid one.
    MarkupRecord record;
    // A fragment the error must contain, matched ignoring case.
    const char* error_contains;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposerFailing : public ::testing::TestWithParam<FailureCase> {};

// Composition never blocks output: the bytes come back as read, with one
// warning carrying the failure's own text.
TEST_P(ComposerFailing, WarnsAndReturnsTheBytesUnchanged) {
    const FailureCase& c = GetParam();
    const QByteArray source = c.document();
    // A valid rectangle comes first, so its work must be dropped too: one bad record leaves the
    // whole document unmarked.
    const MarkupRecord good = shape(MarkKind::Rect, 0, QRectF(10, 10, 20, 20));
    const ComposedPdf result = composed_pdf(source, QString(), {good, c.record}, FontRegistry());
    // Byte for byte the input, not a partly marked copy.
    EXPECT_EQ(result.bytes, source);
    ASSERT_TRUE(result.failed());
    EXPECT_TRUE(result.error.contains(QLatin1String(c.error_contains), Qt::CaseInsensitive))
        << result.error.toStdString();
    // The warning is the fixed "saved" sentence, a blank line, and then the error text itself.
    EXPECT_EQ(result.warning,
              QStringLiteral("Could not add your mark-ups to the PDF, so it was saved without "
                             "them.\n\n") +
                  result.error);
}

// Takes the record by value, lets change edit the copy and returns it, so a case can alter one
// field of a helper-built record inline.
MarkupRecord with(MarkupRecord r, const std::function<void(MarkupRecord&)>& change) {
    change(r);
    return r;
}

// A plain function, which converts to FailureCase's std::function.
QByteArray one_page() {
    return fixtures::make_pages(1);
}

// The cases cover an unparseable file; colours that are not #RRGGBB (a word, an empty string, five
// digits, a non-hex digit); a NaN position; an infinite ink point, which is also reported as "not
// a number"; and a type size of 0, which the drawing library refuses.
INSTANTIATE_TEST_SUITE_P(
    ComposerFailures, ComposerFailing,
    ::testing::Values(
        FailureCase{"not_a_pdf", [] { return QByteArray("%PDF-1.4 and then nothing useful"); },
                    note(0, 10, 10, QStringLiteral("hi")), "document"},
        FailureCase{"colour_not_rrggbb", one_page,
                    with(shape(MarkKind::Rect, 0, BOX), [](MarkupRecord& r) { r.colour = "red"; }),
                    "\"red\""},
        FailureCase{
            "empty_colour", one_page,
            with(note(0, 10, 10, QStringLiteral("hi")), [](MarkupRecord& r) { r.colour.clear(); }),
            "#RRGGBB"},
        FailureCase{
            "short_fill", one_page,
            with(shape(MarkKind::Ellipse, 0, BOX), [](MarkupRecord& r) { r.fill = "#12345"; }),
            "\"#12345\""},
        FailureCase{
            "ink_colour", one_page,
            with(ink(0, {{1, 1}, {5, 5}}, 2), [](MarkupRecord& r) { r.colour = "#12345G"; }),
            "#12345G"},
        FailureCase{"position_not_a_number", one_page,
                    with(shape(MarkKind::Rect, 0, BOX),
                         [](MarkupRecord& r) { r.x = std::numeric_limits<double>::quiet_NaN(); }),
                    "not a number"},
        FailureCase{"ink_point_not_a_number", one_page,
                    ink(0, {{1, 1}, {std::numeric_limits<double>::infinity(), 5}}, 2),
                    "not a number"},
        FailureCase{"type_size_the_library_refuses", one_page,
                    note(0, 10, 10, QStringLiteral("hi"), 0), "drawing library"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The warning names what the user was doing: the document went out, only
// without the marks.
TEST(ComposerWarning, NamesTheUsersAction) {
    // Each action paired with the past-tense verb its warning uses.
    struct Case {
        OutputAction action;
        const char* done;
    };
    const Case cases[] = {{OutputAction::Save, "saved"},
                          {OutputAction::Move, "moved"},
                          {OutputAction::Print, "printed"}};
    for (const Case& c : cases) {
        // %1 is replaced by the verb; the rest of the sentence and the blank line before the error
        // are fixed.
        EXPECT_EQ(compose_warning(c.action, QStringLiteral("Bad colour.")),
                  QStringLiteral("Could not add your mark-ups to the PDF, so it was %1 without "
                                 "them.\n\nBad colour.")
                      .arg(QLatin1String(c.done)));
    }
}

// A copy is only of use when it holds every page the viewer shows. The
// composed copy of a document QPDF reads with fewer pages than the engine
// shows (a damaged page tree) has fewer pages too.
TEST(ComposedCopyPages, MustMatchThePagesShown) {
    const MarkupRecord mark = shape(MarkKind::Rect, 0, QRectF(10, 10, 20, 20));
    // A three-page document with one mark, composed successfully, gives the copy the cases compare
    // against.
    const ComposedPdf three =
        composed_pdf(fixtures::make_pages(3), QString(), {mark}, FontRegistry());
    ASSERT_FALSE(three.failed()) << three.error.toStdString();
    struct Case {
        const char* name;
        QByteArray copy;
        std::size_t shown;
        std::optional<QString> problem;
    };
    // Equal counts give no problem. A copy with fewer or more pages than shown is rejected with
    // both counts in the message, written "1 page" in the singular. Bytes that cannot be read as a
    // PDF get a message of their own.
    const Case cases[] = {
        {"every page", three.bytes, 3, std::nullopt},
        {"pages lost", three.bytes, 4,
         QStringLiteral("The copy with your mark-ups came out with 3 pages where the document has "
                        "4 pages, so it was not used. The file may be damaged.")},
        {"no page left", fixtures::make_pdf({}), 1,
         QStringLiteral("The copy with your mark-ups came out with 0 pages where the document has "
                        "1 page, so it was not used. The file may be damaged.")},
        {"more pages", three.bytes, 2,
         QStringLiteral("The copy with your mark-ups came out with 3 pages where the document has "
                        "2 pages, so it was not used. The file may be damaged.")},
        {"unreadable", QByteArray("%PDF-1.7 cut off"), 3,
         QStringLiteral("The copy with your mark-ups could not be read back, so it was not used.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page_count_problem(c.copy, c.shown), c.problem);
    }
    // pdf_page_count reads the same composed copy as three pages.
    EXPECT_EQ(pdf_page_count(three.bytes), std::optional<std::size_t>(3));
}

}  // namespace
}  // namespace lumbrel
