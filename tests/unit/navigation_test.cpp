// Reading where a document lets the reader go, which page a typed text
// names, and where a word occurs in a page's text.
#include <gtest/gtest.h>

#include "find/text_search.h"
#include "pdf_fixtures.h"
#include "view/go_to_page.h"
#include "view/link_address.h"
#include "view/navigation.h"

namespace lumbrel {
namespace {

TEST(Navigation, LinksOfEveryKindWithTheirPlaces) {
    const Navigation read = read_navigation(fixtures::reader_pdf(), QString());
    ASSERT_EQ(read.links.size(), 5u);
    const std::vector<PageLink>& links = read.links[0];
    // The Launch action is left out: it goes nowhere the program follows.
    ASSERT_EQ(links.size(), 7u);
    // Areas: PDF y 600..620 is 172..192 from the top of a 792-point page.
    EXPECT_EQ(links[0].area, QRectF(72, 172, 228, 20));
    ASSERT_TRUE(links[0].go_to);
    EXPECT_EQ(links[0].go_to->page, 2);
    // The destination point is also measured from the top, so 292 stands for PDF y 500 on the
    // 792-point page.
    EXPECT_EQ(links[0].go_to->at, QPointF(0, 292));
    ASSERT_TRUE(links[1].go_to);  // named: chapter2, page 2 at y 700
    EXPECT_EQ(links[1].go_to->page, 1);
    // The destination named "page 2" comes back as index 1, so pages are counted from zero, and y
    // 700 becomes 792 - 700 = 92.
    EXPECT_EQ(links[1].go_to->at, QPointF(0, 92));
    EXPECT_EQ(links[2].uri, QStringLiteral("https://example.com/docs"));
    EXPECT_EQ(links[3].uri, QStringLiteral("mailto:someone@example.com"));
    EXPECT_EQ(links[4].uri, QStringLiteral("http://example.com/"));
    // File and javascript addresses are still read into the links. Whether they are opened is
    // decided separately by followed_address.
    EXPECT_EQ(links[5].uri, QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(links[6].uri, QStringLiteral("javascript:alert(1)"));
    for (size_t page = 1; page < 5; ++page) EXPECT_TRUE(read.links[page].empty());
}

TEST(Navigation, TheOutlineAsATree) {
    const Navigation read = read_navigation(fixtures::reader_pdf(), QString());
    ASSERT_EQ(read.outline.size(), 2u);
    EXPECT_EQ(read.outline[0].title, QStringLiteral("Part A"));
    EXPECT_EQ(read.outline[0].go_to->page, 0);
    ASSERT_EQ(read.outline[0].children.size(), 1u);
    EXPECT_EQ(read.outline[0].children[0].title, QStringLiteral("Section A.1"));
    EXPECT_EQ(read.outline[0].children[0].go_to->page, 1);
    EXPECT_EQ(read.outline[1].title, QStringLiteral("Part B"));
    EXPECT_EQ(read.outline[1].go_to->page, 3);
    // 392 from the top is PDF y 400.
    EXPECT_EQ(read.outline[1].go_to->at, QPointF(0, 392));
}

// Bytes that are not a PDF give empty lists, not an error.
TEST(Navigation, NothingFromBytesThatAreNoPdf) {
    const Navigation read = read_navigation(QByteArray("not a pdf"), QString());
    EXPECT_TRUE(read.links.empty());
    EXPECT_TRUE(read.outline.empty());
}

// Only http and https addresses with a host, and mailto addresses, are followed. Surrounding
// spaces are trimmed, and scheme and host are lowercased. For mailto, only the subject and body
// queries survive, with the subject key lowercased; cc, bcc, attach and the rest are dropped.
TEST(Navigation, OnlyWebAndMailAddressesAreFollowed) {
    const struct {
        const char* uri;
        const char* opened;  // null: not followed
    } cases[] = {
        {"https://example.com/", "https://example.com/"},
        {"http://example.com/a?b=c", "http://example.com/a?b=c"},
        {" HTTPS://EXAMPLE.COM", "https://example.com"},
        {"http:/etc/passwd", nullptr},  // no host
        {"http:///etc/passwd", nullptr},
        {"https:example.com", nullptr},
        {"mailto:a@example.com", "mailto:a@example.com"},
        {"mailto:x@example.com?attach=/etc/passwd", "mailto:x@example.com"},
        {"mailto:x@example.com?subject=Hi%20there&cc=y@example.com&body=See%20attached"
         "&Attachment=C:%5Csecret.txt&bcc=z@example.com",
         "mailto:x@example.com?subject=Hi%20there&body=See%20attached"},
        {"MAILTO:x@example.com?SUBJECT=Tax", "mailto:x@example.com?subject=Tax"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.com/", nullptr},
        {"", nullptr},
        {"calc.exe", nullptr},
        {"smb://host/share", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const std::optional<QString> opened = followed_address(QString::fromLatin1(c.uri));
        // Presence is compared on its own, so a result that should be missing is still checked
        // when no text is expected.
        EXPECT_EQ(opened.has_value(), c.opened != nullptr);
        if (opened && c.opened) EXPECT_EQ(opened->toStdString(), c.opened);
    }
}

// Numbers come before labels. "1" names the first page (index 0) even though page index 2 carries
// the label "1". Labels match in any letter case, so "II" finds index 1. Numbers outside 1..5,
// negative numbers and a number too long for an int name no page.
TEST(GoToPage, WhatATypedTextNames) {
    const QStringList labels = {"i", "ii", "1", "2", "3"};
    // labels.value gives an empty string for any page past the end of the list.
    const auto label_of = [&](int page) { return labels.value(page); };
    const struct {
        const char* typed;
        std::optional<int> page;
    } cases[] = {
        {"1", 0},
        {" 5 ", 4},
        {"ii", 1},
        {"II", 1},
        {"iv", std::nullopt},
        {"0", std::nullopt},
        {"6", std::nullopt},
        {"-1", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page_named(QString::fromLatin1(c.typed), 5, label_of), c.page) << c.typed;
}

// D is decimal, R and r are upper and lower Roman, and A and a are letters that repeat after 26:
// 27 gives "AA", 53 gives "aaa". An empty or unknown style gives the prefix alone. A number of 0,
// or one too large for letters, gives an empty label.
TEST(GoToPage, PageLabelsInEveryStyle) {
    const struct {
        const char* style;
        const char* prefix;
        long long number;
        const char* label;
    } cases[] = {
        {"D", "", 1, "1"},          {"D", "A-", 12, "A-12"}, {"R", "", 4, "IV"},
        {"R", "", 1994, "MCMXCIV"}, {"r", "", 9, "ix"},      {"A", "", 1, "A"},
        {"A", "", 26, "Z"},         {"A", "", 27, "AA"},     {"a", "", 53, "aaa"},
        {"", "Cover", 1, "Cover"},  {"X", "p", 3, "p"},      {"D", "", 0, ""},
        {"A", "", 100000000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            page_label_text(QString::fromLatin1(c.style), QString::fromLatin1(c.prefix), c.number),
            QString::fromLatin1(c.label))
            << c.style << " " << c.number;
}

TEST(Navigation, PageLabelsOfEveryPage) {
    EXPECT_EQ(read_navigation(fixtures::reader_pdf(), QString()).labels,
              (std::vector<QString>{"i", "ii", "1", "2", "3"}));
    // A file whose pages carry no labels yields an empty list, not page numbers.
    EXPECT_TRUE(read_navigation(fixtures::make_pages(2), QString()).labels.empty());
}

TEST(TextSearch, OccurrencesIgnoreLetterCase) {
    EXPECT_EQ(
        occurrences(QStringLiteral("zebracorn one and Zebracorn two"), QStringLiteral("ZEBRACORN")),
        (std::vector<int>{0, 18}));
    // Matches do not overlap: "aa" is found in "aaaa" at 0 and 2, not at 1. An empty word finds
    // nothing.
    EXPECT_EQ(occurrences(QStringLiteral("aaaa"), QStringLiteral("aa")), (std::vector<int>{0, 2}));
    EXPECT_TRUE(occurrences(QStringLiteral("text"), QString()).empty());
    EXPECT_TRUE(occurrences(QStringLiteral("text"), QStringLiteral("none")).empty());
}

}  // namespace
}  // namespace lumbrel
