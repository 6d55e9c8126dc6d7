// The pure mark-up pieces shared by the page view and the PDF: the record's
// defaults, colour texts, the outlines of tick, cross and star, and the
// breaking of note text into lines.

#include <gtest/gtest.h>
#include <hpdf.h>

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "markup/constants.h"
#include "markup/markup_record.h"
#include "markup/page_fit.h"
#include "markup/unit_path.h"
#include "markup/wrap_lines.h"

namespace lumbrel {
namespace {

// libharu's own measure of a WinAnsi string in Helvetica, independent of
// the code under test.
double libharu_helvetica_width(const std::string& text, double size) {
    // A null error handler is passed. The font handle belongs to the document, so the width is
    // copied out before HPDF_Free.
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    const HPDF_TextWidth tw = HPDF_Font_TextWidth(
        font, reinterpret_cast<const HPDF_BYTE*>(text.data()), static_cast<HPDF_UINT>(text.size()));
    HPDF_Free(doc);
    // libharu reports widths in thousandths of the font size, so 1000 units at size 8 measure 8
    // points.
    return static_cast<double>(tw.width) * size / 1000.0;
}

TEST(MarkupRecord, NewRecordCarriesTheDefaultsOfAMissingField) {
    const MarkupRecord record;
    EXPECT_EQ(record.kind, MarkKind::Text);
    EXPECT_EQ(record.width, 240);
    EXPECT_EQ(record.w, 150);
    EXPECT_EQ(record.h, 90);
    EXPECT_EQ(record.line, 1.5);
    EXPECT_TRUE(record.fill.isEmpty());
    EXPECT_FALSE(record.bold || record.italic || record.underline);
    EXPECT_TRUE(record.font.isEmpty());  // the default family
    EXPECT_TRUE(record.points.empty());
}

TEST(MarkupRecord, WhichRecordsCountAsMarks) {
    struct Case {
        MarkKind kind;
        const char* text;
        bool counts;
    };
    // Only an empty text note fails to count. Every other kind counts even with no text.
    const Case cases[] = {
        {MarkKind::Text, "", false}, {MarkKind::Text, "Paid", true}, {MarkKind::Ink, "", true},
        {MarkKind::Rect, "", true},  {MarkKind::Star, "", true},     {MarkKind::Other, "", true},
    };
    for (const Case& c : cases) {
        MarkupRecord record;
        record.kind = c.kind;
        record.text = QString::fromLatin1(c.text);
        EXPECT_EQ(counts_as_mark(record), c.counts)
            << to_string(c.kind).toStdString() << " \"" << c.text << "\"";
    }
    // Every listed shape kind and every shape tool's kind must be a shape. Text and Ink are not.
    for (MarkKind kind : SHAPE_KINDS) EXPECT_TRUE(is_shape_kind(kind));
    for (const ShapeTool& tool : SHAPE_TOOLS) EXPECT_TRUE(is_shape_kind(tool.kind));
    EXPECT_FALSE(is_shape_kind(MarkKind::Text));
    EXPECT_FALSE(is_shape_kind(MarkKind::Ink));
}

TEST(MarkupRecord, ColourTexts) {
    struct Case {
        const char* text;
        bool valid;
        int r, g, b;
    };
    // Only '#' followed by exactly six hex digits is accepted, in any letter case. Five or seven
    // digits, names, a trailing '#', a non-hex digit, a sign or a space all give nothing.
    const Case cases[] = {
        {"#0E2A50", true, 0x0E, 0x2A, 0x50},
        {"#fff06a", true, 0xFF, 0xF0, 0x6A},
        {"#FfF06A", true, 0xFF, 0xF0, 0x6A},
        {"", false, 0, 0, 0},
        {"red", false, 0, 0, 0},
        {"#12345", false, 0, 0, 0},
        {"#1234567", false, 0, 0, 0},
        {"0E2A50#", false, 0, 0, 0},
        {"#GG0000", false, 0, 0, 0},
        {"#+12345", false, 0, 0, 0},
        {"# 12345", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<QColor> colour = parse_colour_text(QString::fromLatin1(c.text));
        ASSERT_EQ(colour.has_value(), c.valid) << '"' << c.text << '"';
        if (colour) {
            EXPECT_EQ(colour->red(), c.r) << c.text;
            EXPECT_EQ(colour->green(), c.g) << c.text;
            EXPECT_EQ(colour->blue(), c.b) << c.text;
        }
    }
}

TEST(MarkupUnitPath, TickCrossAndStar) {
    // Points lie in the unit square, ready to be scaled to a record's box.
    const std::vector<QPointF> check = unit_path(MarkKind::Check);
    ASSERT_EQ(check.size(), 3u);
    EXPECT_EQ(check[0], QPointF(0.08, 0.55));
    EXPECT_EQ(check[1], QPointF(0.38, 0.86));
    EXPECT_EQ(check[2], QPointF(0.92, 0.14));

    const std::vector<QPointF> cross = unit_path(MarkKind::Cross);
    ASSERT_EQ(cross.size(), 5u);
    EXPECT_EQ(cross[0], QPointF(0.1, 0.1));
    EXPECT_EQ(cross[1], QPointF(0.9, 0.9));
    // The break point splits the cross into two separate strokes; it is the only one in the path.
    EXPECT_TRUE(is_path_break(cross[2]));
    EXPECT_EQ(cross[3], QPointF(0.9, 0.1));
    EXPECT_EQ(cross[4], QPointF(0.1, 0.9));
    int breaks = 0;
    for (const QPointF& p : cross) breaks += is_path_break(p) ? 1 : 0;
    EXPECT_EQ(breaks, 1);

    // Star, Other and Text all give the same star outline.
    for (MarkKind kind : {MarkKind::Star, MarkKind::Other, MarkKind::Text}) {
        SCOPED_TRACE(to_string(kind).toStdString());
        const std::vector<QPointF> star = unit_path(kind);
        // Ten corners plus a repeat of the first close the outline.
        ASSERT_EQ(star.size(), 11u);
        EXPECT_EQ(star.front(), star.back());
        EXPECT_NEAR(star[0].x(), 0.5, 1e-12);
        EXPECT_NEAR(star[0].y(), 0.0, 1e-12);
        // The inner corner (0.3766, 0.3301) is 0.1234 and 0.1699 from the centre, and hypot gives
        // 0.21. The tip (0.0245, 0.3455) gives 0.4755 and 0.1545, and hypot gives 0.5.
        EXPECT_NEAR(star[1].x(), 0.3766, 5e-5);
        EXPECT_NEAR(star[1].y(), 0.3301, 5e-5);
        EXPECT_NEAR(star[2].x(), 0.0245, 5e-5);
        EXPECT_NEAR(star[2].y(), 0.3455, 5e-5);
        // Outer tips at radius 0.5, inner corners at 0.21, no breaks.
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_FALSE(is_path_break(star[i]));
            const double r = std::hypot(star[i].x() - 0.5, star[i].y() - 0.5);
            EXPECT_NEAR(r, i % 2 == 0 ? 0.5 : 0.21, 1e-12) << i;
        }
    }
}

TEST(MarkupWrapLines, MeasuresWithHelveticaAsLibharuReportsIt) {
    // The measure is optional, so a failed measure can be told apart from a zero width.
    const std::optional<double> width = helvetica_width(QStringLiteral("Hello overlay"), 8);
    ASSERT_TRUE(width.has_value());
    EXPECT_NEAR(*width, 46.232, 1e-9);
    // The match must be exact, not within a tolerance, because wrap cases sit exactly on these
    // widths.
    EXPECT_EQ(*width, libharu_helvetica_width("Hello overlay", 8));
    // Latin-1 and the WinAnsi extras ("€" is 0x80) use the font's own widths.
    EXPECT_EQ(*helvetica_width(QStringLiteral("caf\u00e9 \u20ac5"), 10),
              libharu_helvetica_width("caf\xe9 \x80"
                                      "5",
                                      10));
}

// One wrap case. The name also becomes the generated test's name, so it may hold only letters,
// digits and underscores.
struct WrapCase {
    const char* name;
    QString text;
    double size;
    double width;
    QStringList expected;
};

// gtest calls this to print a parameter, so a failing case shows its name instead of raw bytes.
void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << c.name;
}

class MarkupWrapLinesCases : public ::testing::TestWithParam<WrapCase> {};

// wrap_lines takes the text, font size and width limit, and returns one string per line.
TEST_P(MarkupWrapLinesCases, Lines) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(wrap_lines(c.text, c.size, c.width), c.expected);
}

// Widths measured with libharu itself, so that the cases sit exactly on the
// edges the rule talks about.
const double HELLO_OVERLAY_8 = libharu_helvetica_width("Hello overlay", 8);
// Computed during static initialisation, before any test runs.
const double LONG_WORD_10 = libharu_helvetica_width("Incomprehensibilities", 10);

// Empty text and spaces-only text each give one empty line. Every line feed starts a line,
// including a trailing one. Runs of spaces collapse to one, and line ends are trimmed. A word
// wider than the width stands alone unsplit. A line exactly as wide fits, while 1e-6 narrower
// breaks. Doubling the size doubles the measure.
INSTANTIATE_TEST_SUITE_P(
    MarkupWrapTable, MarkupWrapLinesCases,
    ::testing::Values(
        WrapCase{"empty_text", QString(), 8, 240, {QString()}},
        WrapCase{"spaces_only", QStringLiteral("     "), 8, 240, {QString()}},
        WrapCase{"blank_line_between",
                 QStringLiteral("a\n\nb"),
                 8,
                 240,
                 {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        WrapCase{
            "trailing_line_feed", QStringLiteral("a\n"), 8, 240, {QStringLiteral("a"), QString()}},
        WrapCase{"run_of_spaces", QStringLiteral("a   b"), 8, 240, {QStringLiteral("a b")}},
        WrapCase{"spaces_at_the_ends",
                 QStringLiteral("  a b  \n c"),
                 8,
                 240,
                 {QStringLiteral("a b"), QStringLiteral("c")}},
        WrapCase{"word_wider_than_the_width",
                 QStringLiteral("Incomprehensibilities"),
                 10,
                 40,
                 {QStringLiteral("Incomprehensibilities")}},
        WrapCase{
            "wide_word_between_short_ones",
            QStringLiteral("a Incomprehensibilities b"),
            10,
            40,
            {QStringLiteral("a"), QStringLiteral("Incomprehensibilities"), QStringLiteral("b")}},
        // Spaces after an over-wide word at the end of a paragraph leave no
        // blank line behind.
        WrapCase{"wide_word_then_spaces",
                 QStringLiteral("Incomprehensibilities  \nb"),
                 10,
                 40,
                 {QStringLiteral("Incomprehensibilities"), QStringLiteral("b")}},
        WrapCase{"exactly_as_wide_stays",
                 QStringLiteral("Hello overlay"),
                 8,
                 HELLO_OVERLAY_8,
                 {QStringLiteral("Hello overlay")}},
        WrapCase{"a_hair_narrower_breaks",
                 QStringLiteral("Hello overlay"),
                 8,
                 HELLO_OVERLAY_8 - 1e-6,
                 {QStringLiteral("Hello"), QStringLiteral("overlay")}},
        WrapCase{"exactly_as_wide_lone_word",
                 QStringLiteral("Incomprehensibilities x"),
                 10,
                 LONG_WORD_10,
                 {QStringLiteral("Incomprehensibilities"), QStringLiteral("x")}},
        WrapCase{"measure_scales_with_size",
                 QStringLiteral("Hello overlay"),
                 16,
                 HELLO_OVERLAY_8,
                 {QStringLiteral("Hello"), QStringLiteral("overlay")}},
        WrapCase{"several_lines",
                 QStringLiteral("The quick brown fox jumps over the lazy dog"),
                 10,
                 100,
                 {QStringLiteral("The quick brown fox"), QStringLiteral("jumps over the lazy"),
                  QStringLiteral("dog")}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// A family wider or narrower than Helvetica breaks at the same words: the
// measure knows no family. And characters the standard fonts lack still
// take room, so that text of any script wraps.
TEST(MarkupWrapLines, CharactersBeyondTheStandardFontsTakeRoom) {
    // A character missing from the standard fonts is measured like '?'. A CJK character counts as
    // a full em, 10 points at size 10.
    const std::optional<double> question = helvetica_width(QStringLiteral("?"), 10);
    ASSERT_TRUE(question);
    EXPECT_EQ(*helvetica_width(QStringLiteral("\u0141"), 10), *question);   // Ł
    EXPECT_EQ(*helvetica_width(QStringLiteral("\u65e5\u672c"), 10), 20.0);  // 日本: an em each
    // "日本 日本" measures 20 + 2.78 + 20 = 42.78, which fits in 45. A further space and pair would
    // reach 65.56, so the third pair wraps.
    const QStringList lines =
        wrap_lines(QStringLiteral("\u65e5\u672c \u65e5\u672c \u65e5\u672c"), 10, 45);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\u65e5\u672c \u65e5\u672c"),
                                  QStringLiteral("\u65e5\u672c")}));
}

}  // namespace
}  // namespace lumbrel

namespace lumbrel {
namespace {

// A line or arrow sized past its page's edge comes back along itself, in
// whichever direction it points, ending 4 points inside the edge it
// crossed; boxes are cut back at their far sides as before.
TEST(MarkupPageFit, LinesComeBackAlongThemselves) {
    const QSizeF page(600, 800);
    struct Case {
        const char* what;
        MarkKind kind;
        QRectF record;  // x, y, w, h
        QSizeF size;    // w, h afterwards
    };
    // On a 600 by 800 page with a 4-point margin, a line ending at x 700 is cut to 596. Its length
    // scales by 96 / 200 = 0.48 in both directions, giving 96 by 48. Past two edges, the smaller
    // factor wins: 0.48 beats 0.5, giving -92 × 0.48 = -44.16 by 96. A box is cut only on the side
    // that crosses, so its height stays 100.
    const Case cases[] = {
        {"inside: untouched", MarkKind::Line, {100, 100, -50, -60}, {-50, -60}},
        {"past the right edge", MarkKind::Line, {500, 100, 200, 100}, {96, 48}},
        {"past the left edge", MarkKind::Arrow, {100, 100, -200, 50}, {-96, 24}},
        {"past the top edge", MarkKind::Arrow, {300, 50, 100, -92}, {50, -46}},
        {"past the left and bottom edges: the nearer wins",
         MarkKind::Line,
         {50, 700, -92, 200},
         {-44.16, 96}},
        {"a level line past the left edge", MarkKind::Line, {20, 300, -100, 0}, {-16, 0}},
        {"a box past the right edge", MarkKind::Rect, {500, 100, 200, 100}, {96, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkupRecord r;
        r.kind = c.kind;
        r.x = c.record.x();
        r.y = c.record.y();
        r.w = c.record.width();
        r.h = c.record.height();
        // The third argument is the margin kept inside the page edge.
        const bool cut = fit_size_into_page(r, page, 4);
        // The result is true exactly when the size changed.
        EXPECT_EQ(cut, QSizeF(c.record.width(), c.record.height()) != c.size);
        EXPECT_NEAR(r.w, c.size.width(), 1e-9);
        EXPECT_NEAR(r.h, c.size.height(), 1e-9);
        // Fitting never moves the start point.
        EXPECT_EQ(QPointF(r.x, r.y), c.record.topLeft());
    }
}

TEST(MarkupRecord, KindLabelsNameWhatTheUserSees) {
    const std::pair<const char*, const char*> labels[] = {
        {"text", "Note"}, {"ink", "Signature"},         {"rect", "Box"},     {"ellipse", "Circle"},
        {"line", "Line"}, {"arrow", "Arrow"},           {"check", "Tick"},   {"cross", "Cross"},
        {"star", "Star"}, {"highlight", "Highlighter"}, {"sparkle", "Mark"},
    };
    // Read through the stored names, as a kind from a file would be.
    for (const auto& [kind, label] : labels)
        EXPECT_EQ(kind_label(mark_kind_from_string(QString::fromLatin1(kind))),
                  QString::fromLatin1(label))
            << kind;
}

}  // namespace
}  // namespace lumbrel
