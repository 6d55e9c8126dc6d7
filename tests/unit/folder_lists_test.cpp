/*
 * Tests reading the two folder lists, "destinations" and "sources", out of a settings record, and
 * writing them back. A list that is missing, is not a list, or has no usable entry is replaced:
 * destinations by the default entries, and sources by the destinations just loaded. Entries are
 * cleaned as they are read, and the list stops at six. Storing keeps the record's other keys ahead
 * of the two lists.
 */
#include "folders/folder_lists.h"

#include <gtest/gtest.h>

using namespace lumbrel;

namespace {

SettingsRecord record_from(const char* json) {
    return SettingsRecord::parse(json);
}

// Only the labels are compared, in list order, so a whole list can be checked against one vector.
std::vector<QString> labels(const FolderList& list) {
    std::vector<QString> out;
    for (const FolderEntry& e : list) out.push_back(e.label);
    return out;
}

// The default destinations' labels, in their order.
const std::vector<QString> DEFAULT_LABELS{"Investments", "Tax Files", "Tax Cycle"};

}  // namespace

// An entry counts only if it is an object with a non-blank label; a path alone, a number or a
// string does not. "sources empty" shows that an unusable sources list takes the loaded
// destinations ("A"), not the defaults. "neither usable" shows that a blank label leaves sources
// unusable too, so both lists fall back to the defaults.
TEST(FolderLists, WhatIsStoredDecidesBothLists) {
    struct Case {
        const char* name;
        const char* stored;
        std::vector<QString> destinations;
        std::vector<QString> sources;
    };
    const Case cases[] = {
        {"nothing stored", "{}", DEFAULT_LABELS, DEFAULT_LABELS},
        {"both usable",
         R"({"destinations":[{"label":"A","path":"/a"}],
                            "sources":[{"label":"B","path":"/b"}]})",
         {"A"},
         {"B"}},
        {"sources empty", R"({"destinations":[{"label":"A"}],"sources":[]})", {"A"}, {"A"}},
        {"sources not a list", R"({"destinations":[{"label":"A"}],"sources":"x"})", {"A"}, {"A"}},
        {"destinations unusable",
         R"({"destinations":[{"path":"/x"},3,"y"],
                                      "sources":[{"label":"B"}]})",
         DEFAULT_LABELS,
         {"B"}},
        {"neither usable", R"({"destinations":[],"sources":[{"label":"   "}]})", DEFAULT_LABELS,
         DEFAULT_LABELS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsRecord settings = record_from(c.stored);
        const FolderList destinations = load_destinations(settings);
        EXPECT_EQ(labels(destinations), c.destinations);
        EXPECT_EQ(labels(load_sources(settings, destinations)), c.sources);
    }
}

// Label and path are trimmed, and other keys such as "colour" are dropped. A blank label, a
// number, null or an entry without a label is skipped. Counting usable entries gives "Tax" and
// then "2" to "6", which makes six, so "7" and "8" are never read. An entry without a path gets an
// empty one.
TEST(FolderLists, CleaningStripsSkipsAndStopsAtSix) {
    const SettingsRecord settings = record_from(R"({"destinations":[
        {"label":"  Tax  ","path":"  /home/ann/tax  ","colour":"red"},
        {"label":"   "}, 17, null, {"path":"/no/label"},
        {"label":"2"},{"label":"3"},{"label":"4"},{"label":"5"},{"label":"6"},{"label":"7"},
        {"label":"8"}]})");
    const auto list = load_folder_list(settings, "destinations");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 6u);
    EXPECT_EQ(list->front(), (FolderEntry{"Tax", "/home/ann/tax"}));
    EXPECT_EQ(list->back().label, QStringLiteral("6"));
    EXPECT_EQ((*list)[1].path, QString());
}

// Numbers and booleans are read as their JSON text ("2024", "1.5", "true", "false"). A null or
// array path becomes empty. A label that is null, an array or an object drops its entry, which
// leaves three.
TEST(FolderLists, NonTextValuesReadAsAPersonWould) {
    const SettingsRecord settings = record_from(R"({"sources":[
        {"label":2024,"path":true}, {"label":1.5,"path":null}, {"label":false,"path":[1]},
        {"label":null}, {"label":["x"]}, {"label":{"a":1}}]})");
    const auto list = load_folder_list(settings, "sources");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (FolderList{{"2024", "true"}, {"1.5", ""}, {"false", ""}}));
}

// sources is built here from the defaults by way of destinations. Changing it must touch neither
// destinations nor a fresh set of defaults, so each list holds its own entries.
TEST(FolderLists, CopiesAndDefaultsAreSeparateEntries) {
    FolderList destinations = load_destinations(SettingsRecord::object());
    FolderList sources = load_sources(SettingsRecord::object(), destinations);
    sources[1].path = QStringLiteral("/chosen");
    EXPECT_EQ(destinations[1].path, QString());
    EXPECT_EQ(default_destinations()[1].path, QString());
}

TEST(FolderLists, StoredInOrderWithLabelThenPath) {
    SettingsRecord settings = record_from(R"({"geometry":"1x1"})");
    store_folder_lists(settings, {{"Área", "C:\\Docs"}}, {});
    EXPECT_EQ(format_settings(settings),
              "{\r\n  \"geometry\": \"1x1\",\r\n  \"destinations\": [\r\n    {\r\n"
              "      \"label\": \"\\u00c1rea\",\r\n      \"path\": \"C:\\\\Docs\"\r\n    }\r\n"
              "  ],\r\n  \"sources\": []\r\n}");
    // An emptied list is stored empty and comes back as the defaults.
    EXPECT_EQ(labels(load_sources(settings, load_destinations(settings))),
              std::vector<QString>{"Área"});
}
