// Mark-up records written as JSON and read back: whole lists come back as
// they were; a list with any entry that is not a sound record is refused.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

#include "markup/record_json.h"

namespace lumbrel {
namespace {

// One record of each kind, with fields away from their defaults. The note text carries non-ASCII
// letters, a newline and quotes that the JSON must escape. The ink points mix a fraction, a
// negative, a very small and a very large value. The arrow has a negative height.
std::vector<MarkupRecord> one_of_each() {
    MarkupRecord note;
    note.page = 2;
    note.x = 72.5;
    note.y = 100;
    note.text = QStringLiteral("Überweisung\nbis Freitag \"bitte\"");
    note.size = 16;
    note.font = QStringLiteral("Times");
    note.bold = note.underline = true;
    note.fill = QStringLiteral("#FFF06A");
    note.width = 180;
    MarkupRecord ink;
    ink.kind = MarkKind::Ink;
    ink.colour = QStringLiteral("#0e2a50");
    ink.line = 2;
    ink.points = {{1, 2}, {3.25, -4}, {1e-3, 5e4}};
    MarkupRecord arrow;
    arrow.kind = MarkKind::Arrow;
    arrow.x = 10;
    arrow.y = 20;
    arrow.w = 50;
    arrow.h = -30;
    MarkupRecord other;
    other.kind = MarkKind::Other;
    other.page = 1;
    return {note, ink, arrow, other};
}

TEST(RecordJson, EveryKindComesBackAsItWas) {
    const std::vector<MarkupRecord> records = one_of_each();
    const std::optional<std::vector<MarkupRecord>> back =
        records_from_json_text(records_to_json_text(records));
    ASSERT_TRUE(back);
    // Comparing the whole list checks the order and every field.
    EXPECT_EQ(*back, records);
    // An empty JSON array reads as an empty list, not as a failure.
    const std::optional<std::vector<MarkupRecord>> none = records_from_json_text("[]");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// Fields a record may lack take a new record's values.
TEST(RecordJson, MissingOptionalFieldsTakeTheDefaults) {
    const auto back =
        records_from_json_text(R"([{"kind":"rect","page":0,"x":1,"y":2,"colour":"#112233"}])");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    // Built from a default record with only the given fields set, so any field the reader fills
    // differently from a new record fails the comparison.
    MarkupRecord expected;
    expected.kind = MarkKind::Rect;
    expected.x = 1;
    expected.y = 2;
    expected.colour = QStringLiteral("#112233");
    EXPECT_EQ((*back)[0], expected);
}

TEST(RecordJson, AnyUnsoundEntryRefusesTheWholeList) {
    // A valid entry goes first, so each bad entry is second in the list, and the error must name
    // it as record 2, counting from one.
    const char* good =
        R"({"kind":"text","page":0,"x":1,"y":2,"colour":"#000000","size":8,"text":"a"})";
    const struct {
        const char* name;
        QByteArray entry;
    } cases[] = {
        {"not an object", "3"},
        {"page missing", R"({"kind":"rect","x":1,"y":2,"colour":"#000000"})"},
        {"negative page", R"({"kind":"rect","page":-1,"x":1,"y":2,"colour":"#000000"})"},
        {"page not whole", R"({"kind":"rect","page":0.5,"x":1,"y":2,"colour":"#000000"})"},
        {"position a text", R"({"kind":"rect","page":0,"x":"1","y":2,"colour":"#000000"})"},
        {"position far off", R"({"kind":"rect","page":0,"x":1e300,"y":2,"colour":"#000000"})"},
        {"colour not #RRGGBB", R"({"kind":"rect","page":0,"x":1,"y":2,"colour":"red"})"},
        {"fill not #RRGGBB",
         R"({"kind":"rect","page":0,"x":1,"y":2,"colour":"#000000","fill":"#12"})"},
        {"note without text",
         R"({"kind":"text","page":0,"x":1,"y":2,"colour":"#000000","size":8})"},
        {"note without size",
         R"({"kind":"text","page":0,"x":1,"y":2,"colour":"#000000","text":"a"})"},
        {"point not a pair", R"({"kind":"ink","page":0,"colour":"#000000","points":[[1]]})"},
        {"bold a number", R"({"kind":"rect","page":0,"x":1,"y":2,"colour":"#000000","bold":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Each bad entry is joined to the good one in a single list. No list comes back, which
        // shows one bad entry refuses the good one with it.
        EXPECT_FALSE(records_from_json_text("[" + QByteArray(good) + "," + c.entry + "]", &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("record 2"))) << error.toStdString();
    }
    // Text that is not a JSON array, or is cut off partway, fails as a whole and still fills the
    // error text.
    for (const char* text : {"", "{}", "[", "\"x\"", "[1,"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(records_from_json_text(text, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// Sizes are brought within what the program draws; unknown kinds stay marks.
TEST(RecordJson, OutOfRangeSizesAreBroughtIn) {
    const auto back = records_from_json_text(
        R"([{"kind":"text","page":0,"x":1,"y":2,"colour":"#000000","size":5000,"text":"a","width":1},
            {"kind":"stamp","page":0,"x":1,"y":2,"colour":"#000000","line":0}])");
    ASSERT_TRUE(back);
    // Size 5000 comes back as MAX_TEXT_SIZE and width 1 as MIN_TEXT_WIDTH, instead of failing the
    // list as the malformed entries above do.
    EXPECT_EQ((*back)[0].size, MAX_TEXT_SIZE);
    EXPECT_EQ((*back)[0].width, MIN_TEXT_WIDTH);
    // The unknown kind "stamp" reads as Other, and its line width of 0 is raised above zero.
    EXPECT_EQ((*back)[1].kind, MarkKind::Other);
    EXPECT_GT((*back)[1].line, 0);
}

}  // namespace
}  // namespace lumbrel
