// QPDF's check of a document before the engine sees it, and the engine's
// opening behind it: sound files pass as they are, damaged page trees are
// rebuilt or refused, and nothing here may hang. Several of these files make
// the engine spin for good when it is given them unchecked.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfDocument>
#include <QSizeF>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gui_app.h"
#include "hang_guard.h"
#include "pdf_fixtures.h"
#include "view/checked_open.h"
#include "view/page_tree_check.h"

namespace lumbrel {
namespace {

using Verdict = DocumentCheck::Verdict;
using fixtures::LinearizedDamage;
using test_support::HangGuard;

// A page tree whose middle node loops back on itself, under a root that
// carries the attributes its page inherits (a 200 x 100 box turned a
// quarter): the rebuilt page must keep them.
QByteArray looping_tree_with_inherited_box() {
    return fixtures::raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /MediaBox [0 0 200 100] /Rotate 90 /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 3 0 R /Resources << >> /Contents 5 0 R >>",
        "<< /Length 26 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
    });
}

// One page, object 3, under a root that lists `kids` and claims `count`
// pages.
QByteArray tree_with(const QByteArray& kids, int count) {
    return fixtures::raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << >> >>",
    });
}

// Every node of a 30-level chain lists the next one twice: a few hundred
// bytes that unfold into a billion pages. Each node walked once, the page
// shows twice, as the last node lists it.
QByteArray doubling_tree() {
    constexpr int kLevels = 30;
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int level = 0; level < kLevels; ++level) {
        const QByteArray next = QByteArray::number(level + 3) + " 0 R";
        objects.push_back("<< /Type /Pages /Kids [" + next + " " + next + "] /Count " +
                          QByteArray::number(1LL << (kLevels - level)) + " >>");
    }
    objects.push_back("<< /Type /Page /MediaBox [0 0 300 400] /Resources << >> >>");
    return fixtures::raw_pdf(objects);
}

struct TreeCase {
    const char* name;
    std::function<QByteArray()> make;
    Verdict verdict;  // what QPDF's check says
    // What the engine ends up showing: the page sizes, or none when the
    // file is refused; and whether it shows QPDF's rewrite.
    std::optional<std::vector<QSizeF>> shown;
    bool shown_repaired;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<QSizeF> kOnePage = {{300, 400}};

const std::vector<TreeCase>& tree_cases() {
    static const std::vector<TreeCase> cases = {
        {"sound_pages", [] { return fixtures::make_pages(3); }, Verdict::Sound,
         std::vector<QSizeF>(3, QSizeF(612, 792)), false},
        {"no_pages", [] { return fixtures::make_pdf({}); }, Verdict::Sound, std::vector<QSizeF>{},
         false},
        {"one_page_listed_twice", [] { return tree_with("3 0 R 3 0 R", 2); }, Verdict::Sound,
         std::vector<QSizeF>(2, QSizeF(300, 400)), false},
        {"ten_level_chain", [] { return fixtures::page_chain(10, false, true); }, Verdict::Sound,
         kOnePage, false},
        {"root_claims_four_pages", [] { return fixtures::miscounted_pages(4); }, Verdict::Repaired,
         kOnePage, true},
        {"entry_that_is_no_page", [] { return tree_with("3 0 R 9 0 R", 2); }, Verdict::Repaired,
         kOnePage, true},
        {"chain_ending_in_itself", [] { return fixtures::page_chain(108, true, false); },
         Verdict::Unreadable, std::nullopt, false},
        {"looping_chain_with_a_page", [] { return fixtures::page_chain(108, true, true); },
         Verdict::Repaired, kOnePage, true},
        {"chain_too_deep", [] { return fixtures::page_chain(2000, false, true); },
         Verdict::Repaired, kOnePage, true},
        {"loop_below_inherited_box", looping_tree_with_inherited_box, Verdict::Repaired,
         std::vector<QSizeF>{{100, 200}}, true},
        {"doubling_tree", doubling_tree, Verdict::Repaired,
         std::vector<QSizeF>(2, QSizeF(300, 400)), true},
        {"linearized_page_tree_gone",
         [] { return fixtures::damaged_linearized(4, LinearizedDamage::PageTreeGone); },
         Verdict::Unreadable, std::nullopt, false},
        {"linearized_page_count_wrong",
         [] { return fixtures::damaged_linearized(4, LinearizedDamage::PageCountWrong); },
         Verdict::Repaired, std::vector<QSizeF>(4, QSizeF(300, 400)), true},
        // The tree is sound once QPDF has found its objects again; the
        // engine misreads the file, so it is shown from the rewrite.
        {"swapped_xref_offsets", fixtures::swapped_xref_offsets, Verdict::Sound, kOnePage, true},
    };
    return cases;
}

void expect_sizes(const std::vector<QSizeF>& actual, const std::vector<QSizeF>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].width(), expected[i].width(), 1e-3) << "page " << i;
        EXPECT_NEAR(actual[i].height(), expected[i].height(), 1e-3) << "page " << i;
    }
}

class PageTreeCheck : public ::testing::TestWithParam<TreeCase> {};

TEST_P(PageTreeCheck, DamageIsRepairedOrRefusedBeforeTheEngine) {
    const TreeCase& c = GetParam();
    HangGuard guard(std::string("checking and opening ") + c.name);
    test_support::ensure_gui_app();
    const QByteArray bytes = c.make();

    const DocumentCheck check = check_document(bytes, QString());
    EXPECT_EQ(check.verdict, c.verdict) << check.problem.toStdString();
    EXPECT_EQ(check.problem.isEmpty(), c.verdict == Verdict::Sound) << check.problem.toStdString();
    if (c.verdict == Verdict::Repaired) {
        ASSERT_TRUE(c.shown);
        expect_sizes(check.info.sizes, *c.shown);
        // The rewrite passes the check as it is, and the engine, given it
        // directly, agrees on every page.
        const DocumentCheck again = check_document(check.repaired, QString());
        EXPECT_EQ(again.verdict, Verdict::Sound) << again.problem.toStdString();
        expect_sizes(again.info.sizes, *c.shown);
        QBuffer buffer;
        buffer.setData(check.repaired);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument engine;
        engine.load(&buffer);
        ASSERT_EQ(engine.status(), QPdfDocument::Status::Ready);
        ASSERT_EQ(engine.pageCount(), int(c.shown->size()));
        for (int i = 0; i < engine.pageCount(); ++i)
            EXPECT_EQ(engine.pagePointSize(i), c.shown->at(size_t(i))) << "page " << i;
    }

    const CheckedOpen opened = open_checked(bytes, QString());
    EXPECT_FALSE(opened.needs_password);
    EXPECT_TRUE(opened.size_problem.isEmpty());
    ASSERT_EQ(opened.document.has_value(), c.shown.has_value());
    if (!opened.document) return;
    expect_sizes(opened.document->sizes, *c.shown);
    EXPECT_EQ(opened.document->engine->page_count(), int(c.shown->size()));
    EXPECT_EQ(opened.document->repaired, c.shown_repaired);
    if (c.shown_repaired) {
        EXPECT_NE(opened.document->bytes, bytes);
    } else {
        EXPECT_EQ(opened.document->bytes, bytes);
    }
    // read_page_info reads the pages that are shown.
    const std::optional<PageInfo> info = read_page_info(bytes, QString());
    ASSERT_TRUE(info);
    expect_sizes(info->sizes, *c.shown);
}

INSTANTIATE_TEST_SUITE_P(PageTree, PageTreeCheck, ::testing::ValuesIn(tree_cases()),
                         [](const ::testing::TestParamInfo<TreeCase>& info) {
                             return std::string(info.param.name);
                         });

// A damaged encrypted file: QPDF answers for the password before the engine
// is asked anything, and the rewrite stays locked with the same password.
TEST(PageTreeCheck, EncryptedDamageNeedsThePasswordAndStaysLocked) {
    HangGuard guard("encrypted damaged file");
    test_support::ensure_gui_app();
    const QString password = QStringLiteral("user-secret");
    const QByteArray locked = fixtures::encrypt(fixtures::page_chain(108, true, true), password);

    for (const QString& wrong : {QString(), QStringLiteral("user-secreT")}) {
        EXPECT_EQ(check_document(locked, wrong).verdict, Verdict::NeedsPassword);
        const CheckedOpen opened = open_checked(locked, wrong);
        EXPECT_TRUE(opened.needs_password);
        EXPECT_FALSE(opened.document);
    }
    const DocumentCheck check = check_document(locked, password);
    ASSERT_EQ(check.verdict, Verdict::Repaired) << check.problem.toStdString();
    EXPECT_EQ(check_document(check.repaired, QString()).verdict, Verdict::NeedsPassword);
    EXPECT_EQ(check_document(check.repaired, password).verdict, Verdict::Sound);

    const CheckedOpen opened = open_checked(locked, password);
    ASSERT_TRUE(opened.document);
    EXPECT_TRUE(opened.document->repaired);
    expect_sizes(opened.document->sizes, kOnePage);
}

TEST(PageTreeCheck, BytesQpdfCannotReadNeverReachTheEngine) {
    HangGuard guard("unreadable bytes");
    test_support::ensure_gui_app();
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("hello, this is text\n"), QByteArray("%PDF-1.7\n")}) {
        EXPECT_EQ(check_document(bytes, QString()).verdict, Verdict::Unreadable);
        EXPECT_EQ(rebuilt_document(bytes, QString()).verdict, Verdict::Unreadable);
        const CheckedOpen opened = open_checked(bytes, QString());
        EXPECT_FALSE(opened.document);
        EXPECT_FALSE(opened.needs_password);
    }
}

// A page far too large to show is not damage: the engine and QPDF agree on
// it, and the reason names the page.
TEST(PageTreeCheck, OversizedPageIsReportedNotRepaired) {
    HangGuard guard("oversized page");
    test_support::ensure_gui_app();
    fixtures::PageSpec huge;
    huge.width = 300000;
    const CheckedOpen opened =
        open_checked(fixtures::make_pdf({fixtures::PageSpec{}, huge}), QString());
    EXPECT_FALSE(opened.document);
    EXPECT_TRUE(opened.size_problem.startsWith(QStringLiteral("Page 2 ")))
        << opened.size_problem.toStdString();
}

}  // namespace
}  // namespace lumbrel
