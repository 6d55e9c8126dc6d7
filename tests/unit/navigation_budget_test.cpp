// Reading the outline, links and labels of files made to exhaust the
// reader: loops, one long string used everywhere, endless outlines. Each
// reading ends, holds no more than its limits allow and says when it
// stopped short; ordinary files read as before.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "hang_guard.h"
#include "pdf_fixtures.h"
#include "view/navigation.h"

namespace lumbrel {
namespace {

using test_support::HangGuard;

size_t entries_in(const std::vector<OutlineEntry>& entries) {
    size_t n = entries.size();
    for (const OutlineEntry& entry : entries) n += entries_in(entry.children);
    return n;
}

size_t title_bytes(const std::vector<OutlineEntry>& entries) {
    size_t n = 0;
    for (const OutlineEntry& entry : entries)
        n += static_cast<size_t>(entry.title.toUtf8().size()) + title_bytes(entry.children);
    return n;
}

size_t links_in(const Navigation& read) {
    size_t n = 0;
    for (const auto& page : read.links) n += page.size();
    return n;
}

// Every string the reading holds, in UTF-8 bytes.
size_t text_bytes(const Navigation& read) {
    size_t n = title_bytes(read.outline);
    for (const auto& page : read.links)
        for (const PageLink& link : page) n += static_cast<size_t>(link.uri.toUtf8().size());
    for (const QString& label : read.labels) n += static_cast<size_t>(label.toUtf8().size());
    return n;
}

Navigation guarded_read(const QByteArray& pdf, const char* what) {
    HangGuard guard(what, std::chrono::seconds(120));
    return read_navigation(pdf, QString());
}

void expect_within_limits(const Navigation& read) {
    EXPECT_LE(entries_in(read.outline) + links_in(read), NAVIGATION_MAX_ITEMS);
    EXPECT_LE(text_bytes(read), NAVIGATION_MAX_TEXT);
    for (const auto& page : read.links)
        for (const PageLink& link : page)
            EXPECT_LE(static_cast<size_t>(link.uri.toUtf8().size()), NAVIGATION_MAX_STRING);
}

TEST(NavigationLimits, OutlineLoopsEndWithTheItemsBeforeTheLoop) {
    using fixtures::OutlineLoop;
    const struct {
        const char* what;
        OutlineLoop loop;
        std::vector<QString> top;       // titles of the top level
        std::vector<QString> children;  // titles under the first item
    } cases[] = {
        {"next is itself", OutlineLoop::NextIsItself, {"A"}, {}},
        {"two siblings in a ring", OutlineLoop::TwoSiblings, {"A", "B"}, {}},
        {"a child's first is its parent", OutlineLoop::ChildHoldsParent, {"A"}, {"B"}},
        {"a child's first is the root", OutlineLoop::ChildHoldsRoot, {"A"}, {"B"}},
        {"an item is its own parent and child", OutlineLoop::ParentIsItself, {"A"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Navigation read = guarded_read(fixtures::looping_outline(c.loop), c.what);
        std::vector<QString> top, children;
        for (const OutlineEntry& entry : read.outline) top.push_back(entry.title);
        ASSERT_FALSE(read.outline.empty());
        for (const OutlineEntry& entry : read.outline[0].children) children.push_back(entry.title);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(children, c.children);
        ASSERT_TRUE(read.outline[0].go_to);
        EXPECT_EQ(read.outline[0].go_to->page, 0);
        EXPECT_TRUE(read.cut_short);
        // The rest of the document is still read.
        ASSERT_EQ(read.links.size(), 1u);
        ASSERT_EQ(read.links[0].size(), 1u);
        EXPECT_EQ(read.links[0][0].uri, QStringLiteral("https://example.com/"));
        EXPECT_EQ(read.labels, std::vector<QString>{QStringLiteral("i")});
    }
}

TEST(NavigationLimits, AnOutlineLongerThanTheLimitKeepsItsBeginning) {
    const Navigation read = guarded_read(fixtures::long_outline(200000), "200,000 outline items");
    EXPECT_TRUE(read.cut_short);
    expect_within_limits(read);
    ASSERT_EQ(read.outline.size(), NAVIGATION_MAX_ITEMS);
    EXPECT_EQ(read.outline.front().title, QStringLiteral("Item 1"));
    EXPECT_EQ(read.outline.back().title, QString("Item %1").arg(NAVIGATION_MAX_ITEMS));
}

// One string of a megabyte, or of just under the limit of one, used 20,000
// times. What is kept stays within the limits and is the start of what the
// document says; an address too long to keep is not kept at all.
TEST(NavigationLimits, OneStringUsedEverywhereCountsEachTime) {
    using fixtures::SharedStringUse;
    constexpr int kUses = 20000;
    const struct {
        const char* what;
        SharedStringUse use;
        int bytes;
    } cases[] = {
        {"a megabyte link address", SharedStringUse::LinkAddress, 1 << 20},
        {"a 60 KB link address", SharedStringUse::LinkAddress, 60 * 1024},
        {"a megabyte outline title", SharedStringUse::OutlineTitle, 1 << 20},
        {"a 60 KB outline title", SharedStringUse::OutlineTitle, 60 * 1024},
        {"a megabyte label prefix", SharedStringUse::LabelPrefix, 1 << 20},
        {"a 60 KB label prefix", SharedStringUse::LabelPrefix, 60 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Navigation read =
            guarded_read(fixtures::shared_string_pdf(c.use, kUses, c.bytes), c.what);
        EXPECT_TRUE(read.cut_short);
        expect_within_limits(read);
        const size_t kept = std::min<size_t>(static_cast<size_t>(c.bytes), NAVIGATION_MAX_STRING);
        const QString start = QString(c.bytes, QChar('a')).replace(0, 20, "https://example.com/");
        const QString expected = start.left(static_cast<qsizetype>(kept));
        // How many uses the text limit lets through when each counts at
        // least the string as kept.
        const size_t most = NAVIGATION_MAX_TEXT / kept;
        switch (c.use) {
            case SharedStringUse::LinkAddress:
                if (static_cast<size_t>(c.bytes) > NAVIGATION_MAX_STRING) {
                    EXPECT_EQ(links_in(read), 0u);
                } else {
                    ASSERT_GT(links_in(read), 0u);
                    EXPECT_LE(links_in(read), most);
                    for (const PageLink& link : read.links[0]) EXPECT_EQ(link.uri, expected);
                }
                break;
            case SharedStringUse::OutlineTitle:
                ASSERT_FALSE(read.outline.empty());
                EXPECT_LE(read.outline.size(), most);
                for (const OutlineEntry& entry : read.outline) EXPECT_EQ(entry.title, expected);
                break;
            case SharedStringUse::LabelPrefix:
                ASSERT_FALSE(read.labels.empty());
                EXPECT_LT(read.labels.size(), static_cast<size_t>(kUses));
                // Ranges every second page: 1 on the first page of each, 2 on the next.
                for (size_t page = 0; page < read.labels.size(); ++page)
                    EXPECT_EQ(read.labels[page], expected + QString::number(page % 2 + 1)) << page;
                break;
        }
    }
}

// At the limit of one string and one byte past it: a title is cut to the
// limit, an address past it is not followed.
TEST(NavigationLimits, OneStringAtAndPastItsLimit) {
    using fixtures::SharedStringUse;
    for (const int bytes :
         {static_cast<int>(NAVIGATION_MAX_STRING), static_cast<int>(NAVIGATION_MAX_STRING) + 1}) {
        SCOPED_TRACE(bytes);
        const Navigation titled = guarded_read(
            fixtures::shared_string_pdf(SharedStringUse::OutlineTitle, 1, bytes), "title");
        ASSERT_EQ(titled.outline.size(), 1u);
        EXPECT_EQ(static_cast<size_t>(titled.outline[0].title.size()), NAVIGATION_MAX_STRING);
        EXPECT_TRUE(titled.outline[0].title.startsWith("https://example.com/aaa"));
        EXPECT_FALSE(titled.cut_short);

        const Navigation linked = guarded_read(
            fixtures::shared_string_pdf(SharedStringUse::LinkAddress, 1, bytes), "link");
        const bool fits = static_cast<size_t>(bytes) <= NAVIGATION_MAX_STRING;
        ASSERT_EQ(linked.links.size(), 1u);
        EXPECT_EQ(linked.links[0].size(), fits ? 1u : 0u);
        EXPECT_FALSE(linked.cut_short);
    }
}

TEST(NavigationLimits, OrdinaryFilesAreNotCutShort) {
    const Navigation reader = read_navigation(fixtures::reader_pdf(), QString());
    EXPECT_FALSE(reader.cut_short);
    EXPECT_EQ(entries_in(reader.outline), 3u);
    EXPECT_EQ(links_in(reader), 7u);
    EXPECT_EQ(reader.labels.size(), 5u);
    EXPECT_FALSE(read_navigation(fixtures::make_pages(3), QString()).cut_short);
    // A long but honest outline and many uses of a short string are read whole.
    const Navigation outline = read_navigation(fixtures::long_outline(5000), QString());
    EXPECT_FALSE(outline.cut_short);
    EXPECT_EQ(outline.outline.size(), 5000u);
    const Navigation links = read_navigation(
        fixtures::shared_string_pdf(fixtures::SharedStringUse::LinkAddress, 2000, 100), QString());
    EXPECT_FALSE(links.cut_short);
    EXPECT_EQ(links_in(links), 2000u);
}

}  // namespace
}  // namespace lumbrel
