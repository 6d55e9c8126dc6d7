// The first look at a long document: its page count as the tree's root
// states it, page 1's size as shown, and page 1 alone in a document of its
// own that the engine draws; and no first look where the document is short
// or not plain.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QSizeF>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "gui_app.h"
#include "pdf_fixtures.h"
#include "view/first_look.h"
#include "view/pdf_engine.h"

namespace lumbrel {
namespace {

// `count` references to page object 3 under the root (object 2), which
// carries `root_extra`; the page carries `page_extra`; the catalog
// `catalog_extra`. Object 4 is the page's content, object 5 a second page.
QByteArray long_tree(int count, const QByteArray& root_extra = {},
                     const QByteArray& page_extra = "/MediaBox [0 0 300 400]",
                     const QByteArray& catalog_extra = {}, const QByteArray& count_text = {}) {
    QByteArray kids;
    for (int i = 0; i < count; ++i) kids += i % 2 ? "5 0 R " : "3 0 R ";
    const QByteArray stated = count_text.isEmpty() ? QByteArray::number(count) : count_text;
    return fixtures::raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>",
        "<< /Type /Pages " + root_extra + " /Kids [" + kids + "] /Count " + stated + " >>",
        "<< /Type /Page /Parent 2 0 R /Resources << >> /Contents 4 0 R " + page_extra + " >>",
        "<< /Length 26 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>",
    });
}

// `pdf` (raw_pdf's, its catalog object 1) with an update appended that adds
// `count` objects nothing refers to, numbered from 100: a table long enough
// that the first look reads the document through a table of its own. With
// `page_entry_elsewhere`, the update also lists page 1 (object 3) where
// object 4 starts.
QByteArray with_unused_objects(const QByteArray& pdf, int count,
                               bool page_entry_elsewhere = false) {
    QByteArray out = pdf;
    const qsizetype first = out.size();
    for (int i = 0; i < count; ++i) out += QByteArray::number(100 + i) + " 0 obj null endobj\n";
    const qsizetype xref = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n";
    char entry[32];
    if (page_entry_elsewhere) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(pdf.indexOf("\n4 0 obj") + 1));
        out += QByteArray("3 1\n") + entry;
    }
    out += "100 " + QByteArray::number(count) + "\n";
    qsizetype at = first;
    for (int i = 0; i < count; ++i) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(at));
        out += entry;
        at += QByteArray::number(100 + i).size() + 18;
    }
    const qsizetype previous =
        pdf.mid(pdf.lastIndexOf("startxref") + 9).trimmed().split('\n')[0].toLongLong();
    out += "trailer\n<< /Size " + QByteArray::number(100 + count) + " /Root 1 0 R /Prev " +
           QByteArray::number(previous) + " >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return out;
}

// Past this many entries, the first look reads through a table of its own.
constexpr int MANY_OBJECTS = 10000;

struct LookCase {
    const char* name;
    QByteArray pdf;
    bool looks;
    int pages;
    QSizeF size;
    double user_unit = 1;  // the engine measures in the page's own units
};

std::ostream& operator<<(std::ostream& out, const LookCase& c) {
    return out << c.name;
}

class FirstLookCases : public ::testing::TestWithParam<LookCase> {};

// Page 1 as the look states it, drawn by the engine from the copy.
void expect_page_one(const FirstLook& look, const LookCase& c) {
    EXPECT_EQ(look.page_count, c.pages);
    EXPECT_EQ(look.first_size, c.size);
    // The engine draws page 1 from the copy, at the size the look states.
    PdfEngineDocument::OpenResult opened = PdfEngineDocument::open(look.first_page, QString());
    ASSERT_TRUE(opened.document);
    ASSERT_EQ(opened.document->page_count(), 1);
    EXPECT_EQ(opened.document->page_size(0) * c.user_unit, c.size);
    const QImage page =
        opened.document->render_transparent(0, QSize(300, 400), QRect(0, 0, 300, 400));
    ASSERT_FALSE(page.isNull());
    // Page 1's blue square is drawn.
    int blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y) == QColor(0, 0, 255)) ++blue;
    EXPECT_GT(blue, 100) << "the page's drawing is in the copy";
}

// Each document looked at as it is, and with a table of many entries,
// which the look reads through a table of its own: the same look.
TEST_P(FirstLookCases, ReadsPageOneAlone) {
    test_support::ensure_gui_app();
    const LookCase& c = GetParam();
    std::vector<QByteArray> versions = {c.pdf};
    if (c.pdf.startsWith("%PDF-")) versions.push_back(with_unused_objects(c.pdf, MANY_OBJECTS));
    for (const QByteArray& pdf : versions) {
        SCOPED_TRACE(pdf.size() > c.pdf.size() ? "with many objects" : "as it is");
        const std::optional<FirstLook> look = first_look(pdf, QString());
        ASSERT_EQ(look.has_value(), c.looks);
        if (look) expect_page_one(*look, c);
    }
}

// The table of many entries lists page 1 where another object starts: the
// look does not trust it, and QPDF, reading the whole document, finds the
// page all the same.
TEST(FirstLook, AnEntryPointingElsewhereIsLeftToQpdf) {
    test_support::ensure_gui_app();
    const QByteArray pdf = with_unused_objects(long_tree(600), MANY_OBJECTS, true);
    const std::optional<FirstLook> look = first_look(pdf, QString());
    ASSERT_TRUE(look);
    expect_page_one(*look, LookCase{"", {}, true, 600, QSizeF(300, 400)});
}

INSTANTIATE_TEST_SUITE_P(
    Documents, FirstLookCases,
    ::testing::Values(
        LookCase{"plain_long_document", long_tree(600), true, 600, QSizeF(300, 400)},
        LookCase{"box_and_turn_inherited_from_the_root",
                 long_tree(600, "/MediaBox [0 0 400 300] /Rotate 90", QByteArray()), true, 600,
                 QSizeF(300, 400)},
        // The root is read from its text: what it holds around its kids,
        // strings and comments that look like keys among them, still counts.
        LookCase{"box_inherited_past_strings_and_comments",
                 long_tree(600,
                           "/Note (a >> ] /Kids [9 0 R] \\) end) % /MediaBox [0 0 1 1]\n"
                           "/MediaBox [0 0 400 300] /Extra << /A [[1] <3E>] >>",
                           QByteArray()),
                 true, 600, QSizeF(400, 300)},
        LookCase{"user_unit_applied", long_tree(600, {}, "/MediaBox [0 0 150 200] /UserUnit 2"),
                 true, 600, QSizeF(300, 400), 2},
        LookCase{"short_document", long_tree(FIRST_LOOK_MIN_PAGES - 1), false, 0, {}},
        LookCase{"form",
                 long_tree(600, {}, "/MediaBox [0 0 300 400]", "/AcroForm << /Fields [] >>"),
                 false,
                 0,
                 {}},
        LookCase{"count_not_a_number",
                 long_tree(600, {}, "/MediaBox [0 0 300 400]", {}, "(600)"),
                 false,
                 0,
                 {}},
        LookCase{"count_past_any_document",
                 long_tree(600, {}, "/MediaBox [0 0 300 400]", {}, "99999999"),
                 false,
                 0,
                 {}},
        LookCase{"first_branch_loops", long_tree(600, {}, "/Kids [2 0 R]"), false, 0, {}},
        LookCase{"not_a_pdf", QByteArray(5000, 'x'), false, 0, {}}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// A link on page 1 to page 2 keeps its appearance in the copy, but not the
// way into the rest of the document: the copy holds one page.
TEST(FirstLook, LinksDoNotPullInTheRest) {
    test_support::ensure_gui_app();
    const QByteArray pdf = long_tree(
        800, {},
        "/MediaBox [0 0 300 400] /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] "
        "/Dest [5 0 R /Fit] /P 3 0 R >>]");
    const std::optional<FirstLook> look = first_look(pdf, QString());
    ASSERT_TRUE(look);
    QPDF copy;
    copy.setSuppressWarnings(true);
    copy.processMemoryFile("copy", look->first_page.constData(),
                           static_cast<size_t>(look->first_page.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(copy).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    QPDFObjectHandle annots = pages[0].getObjectHandle().getKey("/Annots");
    ASSERT_TRUE(annots.isArray());
    ASSERT_EQ(annots.getArrayNItems(), 1);
    EXPECT_FALSE(annots.getArrayItem(0).hasKey("/Dest"));
    EXPECT_LT(look->first_page.size(), 4096);
}

// An encrypted long document: the look opens it with its password, and the
// copy the engine draws needs none.
TEST(FirstLook, EncryptedDocumentWithItsPassword) {
    test_support::ensure_gui_app();
    const QByteArray pdf =
        fixtures::encrypt(fixtures::make_pages(FIRST_LOOK_MIN_PAGES), QStringLiteral("secret"));
    EXPECT_FALSE(first_look(pdf, QStringLiteral("wrong")));
    const std::optional<FirstLook> look = first_look(pdf, QStringLiteral("secret"));
    ASSERT_TRUE(look);
    EXPECT_EQ(look->page_count, FIRST_LOOK_MIN_PAGES);
    EXPECT_EQ(look->first_size, QSizeF(612, 792));
    PdfEngineDocument::OpenResult opened = PdfEngineDocument::open(look->first_page, QString());
    ASSERT_TRUE(opened.document);
    EXPECT_EQ(opened.document->page_count(), 1);
}

}  // namespace
}  // namespace lumbrel
