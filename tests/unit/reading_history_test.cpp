/*
 * Tests ReadingHistory, which keeps a recent-files list and per-document reading places inside the
 * SettingsRecord it is built on. The tests read that record back directly, so the history's
 * changes must land in it. Places are looked up by the document's digest first and by its path
 * second. Both lists are capped, and the oldest entries are dropped.
 */
#include "session/reading_history.h"

#include <gtest/gtest.h>

using namespace lumbrel;

namespace {

QString file(int n) {
    return QStringLiteral("/home/reader/doc%1.pdf").arg(n);
}

// 32 equal bytes, the size of a SHA-256 digest, so each n gives a distinct key.
QByteArray hash(int n) {
    return QByteArray(32, static_cast<char>(n));
}

// The point's y grows with the page, so a stored place differs from another by more than its page
// number: page 4 gives (10.5, 81).
ReadingPlace place_on(int page, FitMode fit = FitMode::Width, double scale = 1) {
    ReadingPlace place;
    place.page = page;
    place.point = QPointF(10.5, 20.25 * page);
    place.fit = fit;
    place.scale = scale;
    return place;
}

}  // namespace

TEST(ReadingHistory, RecentFilesNewestFirstWithoutRepeatsUpToTen) {
    SettingsRecord record = SettingsRecord::object();
    ReadingHistory history(record);
    EXPECT_TRUE(history.recent_files().empty());
    // Twelve opens against a cap of RECENT_FILES_KEPT. The newest comes first, files 1 and 2 fall
    // off the end, and file 3 is left last.
    for (int i = 1; i <= 12; ++i) history.note_opened(file(i));
    std::vector<QString> recent = history.recent_files();
    ASSERT_EQ(recent.size(), size_t(RECENT_FILES_KEPT));
    EXPECT_EQ(recent.front(), file(12));
    EXPECT_EQ(recent.back(), file(3));
    // Opened again, however its path is written: to the front, once.
    history.note_opened(QStringLiteral("/home/reader/./x/../doc7.pdf"));
    recent = history.recent_files();
    EXPECT_EQ(recent.size(), size_t(RECENT_FILES_KEPT));
    EXPECT_EQ(recent.front(), file(7));
    EXPECT_EQ(std::count(recent.begin(), recent.end(), file(7)), 1);
    history.clear_recent_files();
    EXPECT_TRUE(history.recent_files().empty());
}

TEST(ReadingHistory, ListsReadFromAHandEditedFileKeepOnlyPaths) {
    // Entries that are not non-empty strings are dropped from the list. A reading_places value
    // that is not a list reads as no places, yet a place can still be kept afterwards.
    SettingsRecord record = SettingsRecord::parse(
        R"({"recent_files": ["/a.pdf", 3, "", null, "/b.pdf"], "reading_places": "none"})");
    ReadingHistory history(record);
    EXPECT_EQ(history.recent_files(), (std::vector<QString>{"/a.pdf", "/b.pdf"}));
    EXPECT_FALSE(history.place_of(hash(1), "/a.pdf"));
    history.keep_place(hash(1), "/a.pdf", place_on(2));
    EXPECT_EQ(history.place_of(hash(1), "/a.pdf")->page, 2);
}

TEST(ReadingHistory, PlacesFoundByTheBytesThenByThePath) {
    SettingsRecord record = SettingsRecord::object();
    ReadingHistory history(record);
    history.keep_place(hash(1), file(1), place_on(4, FitMode::None, 2.5));
    history.keep_place(hash(2), file(2), place_on(9, FitMode::Page));

    struct Case {
        const char* name;
        QByteArray sha256;
        QString path;
        std::optional<int> page;
    } cases[] = {
        {"the same file", hash(1), file(1), 4},
        {"moved or renamed: the same bytes", hash(1), QStringLiteral("/elsewhere/x.pdf"), 4},
        {"changed since: the same path", hash(7), file(2), 9},
        {"never read", hash(8), file(8), std::nullopt},
    };
    // A digest match wins even under another path. An unknown digest falls back to the path, so
    // hash(7) at file 2's path finds page 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ReadingPlace> found = history.place_of(c.sha256, c.path);
        ASSERT_EQ(found.has_value(), c.page.has_value());
        if (found) EXPECT_EQ(found->page, *c.page);
    }
    const ReadingPlace zoomed = *history.place_of(hash(1), file(1));
    EXPECT_EQ(zoomed.fit, FitMode::None);
    EXPECT_DOUBLE_EQ(zoomed.scale, 2.5);
    EXPECT_EQ(zoomed.point, QPointF(10.5, 81));
    EXPECT_EQ(history.place_of(hash(2), file(2))->fit, FitMode::Page);

    // Kept again, a document has one entry: its newest place.
    history.keep_place(hash(1), file(1), place_on(5));
    EXPECT_EQ(history.place_of(hash(1), file(1))->page, 5);
    // The record itself holds just two places, which shows the re-kept place replaced its entry
    // instead of adding a new one.
    EXPECT_EQ(record["reading_places"].size(), size_t(2));
}

TEST(ReadingHistory, TheOldestPlacesGoPastFiveHundred) {
    SettingsRecord record = SettingsRecord::object();
    ReadingHistory history(record);
    // Three more places than the cap: keys 0, 1 and 2 are dropped as the oldest, while 3 and the
    // newest remain.
    for (int i = 0; i < READING_PLACES_KEPT + 3; ++i)
        history.keep_place(QByteArray::number(i), QStringLiteral("/f%1.pdf").arg(i), place_on(1));
    EXPECT_EQ(record["reading_places"].size(), size_t(READING_PLACES_KEPT));
    EXPECT_FALSE(history.place_of(QByteArray::number(2), QStringLiteral("/f2.pdf")));
    EXPECT_TRUE(history.place_of(QByteArray::number(3), QStringLiteral("/f3.pdf")));
    EXPECT_TRUE(history.place_of(QByteArray::number(READING_PLACES_KEPT + 2),
                                 QStringLiteral("/f%1.pdf").arg(READING_PLACES_KEPT + 2)));
}
