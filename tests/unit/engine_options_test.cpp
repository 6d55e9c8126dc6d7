// The engine's cap and time limit from the settings file.
#include <gtest/gtest.h>

#include "app/engine_options.h"

using namespace lumbrel;

TEST(EngineOptions, TheSettingsFileSetsTheCapAndTheLimit) {
    EngineSettings defaults;
    defaults.memory_cap_bytes = 2048ull * 1024 * 1024;
    defaults.request_limit_ms = 15000;
    const quint64 MB = 1024 * 1024;
    const struct {
        const char* json;
        quint64 cap;
        int limit_ms;
    } cases[] = {
        {R"({})", 2048 * MB, 15000},
        {R"({"engine_memory_cap_mb": 1024, "engine_time_limit_s": 30})", 1024 * MB, 30000},
        {R"({"engine_memory_cap_mb": 0})", 0, 15000},              // no cap
        {R"({"engine_memory_cap_mb": 10})", 256 * MB, 15000},      // too small to draw a page
        {R"({"engine_time_limit_s": 1})", 2048 * MB, 2000},        // too short for any page
        {R"({"engine_time_limit_s": 99999})", 2048 * MB, 600000},  // a stuck page must end
        {R"({"engine_memory_cap_mb": "lots"})", 2048 * MB, 15000},
        {R"({"engine_time_limit_s": -5})", 2048 * MB, 15000},
    };
    for (const auto& c : cases) {
        const std::optional<SettingsRecord> record = parse_settings(c.json);
        ASSERT_TRUE(record) << c.json;
        const EngineSettings got = with_engine_options(defaults, *record);
        EXPECT_EQ(got.memory_cap_bytes, c.cap) << c.json;
        EXPECT_EQ(got.request_limit_ms, c.limit_ms) << c.json;
    }
}

// Where the first document's page 1 is drawn ahead: the window's stored
// width less a scroll bar.
TEST(EngineOptions, TheFirstDocumentIsExpectedWhereTheWindowWillShowIt) {
    const QString fallback = QStringLiteral("1100x850");
    const struct {
        const char* json;
        int width;
    } cases[] = {
        {R"({})", 1100 - USUAL_SCROLL_BAR_WIDTH},
        {R"({"geometry": "1400x900+10+20"})", 1400 - USUAL_SCROLL_BAR_WIDTH},
        {R"({"geometry": "300x200"})", 300 - USUAL_SCROLL_BAR_WIDTH},
        {R"({"geometry": "not a size"})", 1100 - USUAL_SCROLL_BAR_WIDTH},
        {R"({"geometry": 1400})", 1100 - USUAL_SCROLL_BAR_WIDTH},
    };
    for (const auto& c : cases) {
        const std::optional<SettingsRecord> record = parse_settings(c.json);
        ASSERT_TRUE(record) << c.json;
        EXPECT_EQ(expected_view_width(*record, fallback), c.width) << c.json;
    }
}
