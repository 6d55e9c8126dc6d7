// The first look at a long document: its page count as the tree's root
// states it, page 1's size as shown, and page 1 alone in a document of its
// own that the engine draws; and no first look where the document is short
// or not plain.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QSizeF>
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

TEST_P(FirstLookCases, ReadsPageOneAlone) {
    test_support::ensure_gui_app();
    const LookCase& c = GetParam();
    const std::optional<FirstLook> look = first_look(c.pdf, QString());
    ASSERT_EQ(look.has_value(), c.looks);
    if (!c.looks) return;
    EXPECT_EQ(look->page_count, c.pages);
    EXPECT_EQ(look->first_size, c.size);
    // The engine draws page 1 from the copy, at the size the look states.
    PdfEngineDocument::OpenResult opened = PdfEngineDocument::open(look->first_page, QString());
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
