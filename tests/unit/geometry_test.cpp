#include "app/geometry.h"

#include <gtest/gtest.h>

using namespace lumbrel;

TEST(Geometry, FormatsWithPlusBeforeEveryPosition) {
    EXPECT_EQ(format_geometry(1100, 850, 52, 52), QStringLiteral("1100x850+52+52"));
    EXPECT_EQ(format_geometry(800, 600, -8, 20), QStringLiteral("800x600+-8+20"));
}

TEST(Geometry, ParsesWhatTheWindowSystemWrites) {
    struct Case {
        const char* text;
        bool valid;
        int w, h;
        bool positioned;
        int x, y;
    };
    const Case cases[] = {
        {"1100x850", true, 1100, 850, false, 0, 0},
        {"1100x850+52+52", true, 1100, 850, true, 52, 52},
        {"800x600+-8+-20", true, 800, 600, true, -8, -20},
        {"800x600-8+20", true, 800, 600, true, -8, 20},
        {" 640x480+0+0 ", true, 640, 480, true, 0, 0},
        {"", false, 0, 0, false, 0, 0},
        {"1100", false, 0, 0, false, 0, 0},
        {"0x850", false, 0, 0, false, 0, 0},
        {"1100x850+52", false, 0, 0, false, 0, 0},
        {"1100x850+52+52+1", false, 0, 0, false, 0, 0},
        {"axb", false, 0, 0, false, 0, 0},
        {"99999999999x850", false, 0, 0, false, 0, 0},
        {"1100X850", false, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto g = parse_geometry(QString::fromLatin1(c.text));
        ASSERT_EQ(g.has_value(), c.valid);
        if (!g) continue;
        EXPECT_EQ(g->width, c.w);
        EXPECT_EQ(g->height, c.h);
        EXPECT_EQ(g->has_position, c.positioned);
        EXPECT_EQ(g->x, c.x);
        EXPECT_EQ(g->y, c.y);
    }
}

TEST(Geometry, RoundTrips) {
    const auto g = parse_geometry(format_geometry(1234, 567, -1920, 35));
    ASSERT_TRUE(g);
    EXPECT_EQ(format_geometry(g->width, g->height, g->x, g->y), QStringLiteral("1234x567+-1920+35"));
}
