// Reading the release tag from the update page, and whether to offer it.
#include "notices/update_scan.h"

#include <gtest/gtest.h>

#include "app/constants.h"

using namespace lumbrel;

namespace {

// A page to scan and the tag find_release_tag should return for it. An empty QString means no tag
// is expected.
struct ScanCase {
    const char* name;
    QString page;
    QString tag;  // empty: no tag
};

}  // namespace

TEST(UpdateScan, MarkerRule) {
    const QString nbsp(QChar(0x00A0));
    // The cases fix the matching rule. A marker is name="…", then one or more whitespace
    // characters (any Unicode space, as the no-break space case shows), then content="…". Each
    // quote may be single or double on its own. Names are case-sensitive, with no other attribute
    // in between and no spaces around '='. The value is trimmed but keeps its inner spaces. The
    // first marker whose raw value is non-empty wins, even if trimming leaves it empty. "name="
    // also matches inside longer names such as data-name.
    const std::vector<ScanCase> cases = {
        {"meta element, double quotes",
         QStringLiteral("<head><meta name=\"crv-lumbrel-version\" content=\"v.Crv090920261\">"),
         QStringLiteral("v.Crv090920261")},
        {"single quotes", QStringLiteral("<meta name='crv-lumbrel-version' content='v.2'>"),
         QStringLiteral("v.2")},
        {"single then double", QStringLiteral("name='crv-lumbrel-version' content=\"v.3\""),
         QStringLiteral("v.3")},
        {"quotes need not pair up", QStringLiteral("name=\"crv-lumbrel-version' content='v.4\""),
         QStringLiteral("v.4")},
        {"line break between the attributes",
         QStringLiteral("<meta name='crv-lumbrel-version'\ncontent=\"v.5\">"),
         QStringLiteral("v.5")},
        {"tabs and CRLF between the attributes",
         QStringLiteral("name=\"crv-lumbrel-version\"\t\r\n  content=\"v.6\""),
         QStringLiteral("v.6")},
        {"any Unicode space separates",
         QStringLiteral("name=\"crv-lumbrel-version\"") + nbsp + QStringLiteral("content=\"v.7\""),
         QStringLiteral("v.7")},
        {"spaces around the value are stripped",
         QStringLiteral("name=\"crv-lumbrel-version\" content=\"  v.8 \n\""),
         QStringLiteral("v.8")},
        {"inner spaces stay", QStringLiteral("name=\"crv-lumbrel-version\" content=\" v 9 \""),
         QStringLiteral("v 9")},
        {"outside any element",
         QStringLiteral("text name=\"crv-lumbrel-version\" content=\"v.10\" more"),
         QStringLiteral("v.10")},
        {"inside a longer attribute name",
         QStringLiteral("<meta data-name=\"crv-lumbrel-version\" content=\"v.11\">"),
         QStringLiteral("v.11")},
        {"non-ASCII value", QStringLiteral("name=\"crv-lumbrel-version\" content=\"v.12-β\""),
         QStringLiteral("v.12-β")},
        {"first of two markers wins",
         QStringLiteral("name=\"crv-lumbrel-version\" content=\"v.first\">\n"
                        "<meta name=\"crv-lumbrel-version\" content=\"v.second\">"),
         QStringLiteral("v.first")},
        {"an empty value does not qualify, so a later marker counts",
         QStringLiteral("name=\"crv-lumbrel-version\" content=\"\" "
                        "name=\"crv-lumbrel-version\" content=\"v.later\""),
         QStringLiteral("v.later")},
        {"an all-space value qualifies first and strips to nothing",
         QStringLiteral("name=\"crv-lumbrel-version\" content=\"   \" "
                        "name=\"crv-lumbrel-version\" content=\"v.later\""),
         QString()},
        {"content before name",
         QStringLiteral("<meta content=\"v.13\" name=\"crv-lumbrel-version\">"), QString()},
        {"capital marker name",
         QStringLiteral("<meta name=\"CRV-LUMBREL-VERSION\" content=\"v.14\">"), QString()},
        {"capital attribute names",
         QStringLiteral("<meta NAME=\"crv-lumbrel-version\" CONTENT=\"v.15\">"), QString()},
        {"no space between the attributes",
         QStringLiteral("name=\"crv-lumbrel-version\"content=\"v.16\""), QString()},
        {"another attribute in between",
         QStringLiteral("name=\"crv-lumbrel-version\" lang=\"en\" content=\"v.17\""), QString()},
        {"spaces around the equals sign",
         QStringLiteral("name = \"crv-lumbrel-version\" content = \"v.18\""), QString()},
        {"unquoted attributes", QStringLiteral("<meta name=crv-lumbrel-version content=v.19>"),
         QString()},
        {"another marker name", QStringLiteral("name=\"crv-lumbrel-versions\" content=\"v.20\""),
         QString()},
        {"value never closed", QStringLiteral("name=\"crv-lumbrel-version\" content=\"v.21"),
         QString()},
        {"page ends after the name", QStringLiteral("name=\"crv-lumbrel-version\""), QString()},
        {"empty page", QString(), QString()},
    };
    // Each case's name is streamed into the failure message so a failing row can be told apart.
    for (const ScanCase& c : cases) {
        EXPECT_EQ(find_release_tag(c.page), c.tag) << c.name;
    }
}

// Builds inputs of several million characters from the rule's hardest cases. There are markers
// that fail only at their last step, a huge value, a value never closed, and long whitespace that
// never reaches a content attribute.
TEST(UpdateScan, MultiMegabytePagesAreScannedWithoutTrouble) {
    const QString marker =
        QStringLiteral("name=\"crv-lumbrel-version\" content=\"v.Crv010120300\"");
    // Several megabytes of near misses, each going as far as the content
    // attribute, and the real marker at the very end.
    const QString near_miss = QStringLiteral("name='crv-lumbrel-version'   \n  content=");
    // In each of the 100,000 near misses, content= is followed by the next "name", not a quote. So
    // none qualifies, and only the marker at the end gives a tag.
    EXPECT_EQ(find_release_tag(near_miss.repeated(100'000) + marker),
              QStringLiteral("v.Crv010120300"));
    // A value that runs for megabytes, stripped.
    const QString long_value = QStringLiteral("v") + QString(4'000'000, u'x');
    // Trimming drops the two spaces on each side. That leaves "v" and 4,000,000 x's, 4,000,001
    // characters, returned unchanged.
    EXPECT_EQ(find_release_tag(QStringLiteral("name=\"crv-lumbrel-version\" content=\"  ") +
                               long_value + QStringLiteral("  \"")),
              long_value);
    // A value that is never closed, megabytes of whitespace, a page without
    // any marker.
    EXPECT_EQ(find_release_tag(QStringLiteral("name=\"crv-lumbrel-version\" content=\"") +
                               QString(4'000'000, u'y')),
              QString());
    // After four million spaces comes id= rather than content=, so the marker never completes and
    // no tag comes back.
    EXPECT_EQ(find_release_tag(QStringLiteral("name=\"crv-lumbrel-version\"") +
                               QString(4'000'000, u' ') + QStringLiteral("id=\"x\"")),
              QString());
    // "<p>name=</p>" is 12 characters, so this page is 6,000,000 characters. None of its "name="
    // is followed by a quote.
    EXPECT_EQ(find_release_tag(QStringLiteral("<p>name=</p>").repeated(500'000)), QString());
}

// should_offer_update offers a tag only if it is non-empty and differs from both RELEASE_TAG and
// the skipped tag. The comparison is case-sensitive, so an upper-cased release tag is offered.
TEST(UpdateOffer, OnlyATagOtherThanThisReleaseAndTheSkippedOne) {
    const QString release = QString::fromLatin1(RELEASE_TAG);
    // Pins RELEASE_TAG so that the table's other tags are known to differ from it.
    ASSERT_EQ(release, QStringLiteral("v.Crv080820263"));
    struct Case {
        const char* name;
        QString tag;
        QString skipped;
        bool offered;
    };
    // Older tags are offered as well as newer ones: the rule only compares tags for equality and
    // never orders them.
    const std::vector<Case> cases = {
        {"newer tag", QStringLiteral("v.Crv090920261"), QString(), true},
        {"older tag", QStringLiteral("v.Crv010120250"), QString(), true},
        {"this release", release, QString(), false},
        {"this release in other letter case", release.toUpper(), QString(), true},
        {"no tag", QString(), QString(), false},
        {"the skipped tag", QStringLiteral("v.Crv090920261"), QStringLiteral("v.Crv090920261"),
         false},
        {"a tag after the skipped one", QStringLiteral("v.Crv101020261"),
         QStringLiteral("v.Crv090920261"), true},
        {"this release, skipped", release, release, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(should_offer_update(c.tag, c.skipped), c.offered) << c.name;
    }
}

TEST(UpdateRequestHeader, UserAgentNamesThisRelease) {
    // The second check ties the fixed string to RELEASE_TAG, so the user agent is the fixed
    // prefix, a slash, then that constant.
    EXPECT_EQ(update_user_agent(), QStringLiteral("CorvantleLumbrel/v.Crv080820263"));
    EXPECT_EQ(update_user_agent(),
              QStringLiteral("CorvantleLumbrel/") + QString::fromLatin1(RELEASE_TAG));
}
