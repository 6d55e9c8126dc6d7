/*
 * Tests the window geometry helpers. format_geometry writes "WxH+X+Y" text, and parse_geometry
 * reads that text back and rejects malformed input. from_device_pixels and to_device_pixels
 * convert a geometry between device pixels and scaled pixels about a screen origin. Each table row
 * runs under SCOPED_TRACE, so a failure names its input text or case name.
 */
#include "app/geometry.h"

#include <gtest/gtest.h>

using namespace lumbrel;

// A negative position keeps the plus before it, so -8 is written "+-8" rather than "-8".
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
    // The rows cover several rules. A leading minus replaces the plus, so "-8+20" gives x = -8.
    // Surrounding spaces are accepted. A zero width is refused, and so is a width that overflows.
    // Exactly zero or two positions are allowed. Only a lower-case x separates width from height.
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
        // ASSERT_EQ ends the whole test at the first row whose validity differs, so the rows after
        // it go unchecked.
        ASSERT_EQ(g.has_value(), c.valid);
        // Rejected rows stop here, and their zero fields are never compared.
        if (!g) continue;
        EXPECT_EQ(g->width, c.w);
        EXPECT_EQ(g->height, c.h);
        EXPECT_EQ(g->has_position, c.positioned);
        EXPECT_EQ(g->x, c.x);
        EXPECT_EQ(g->y, c.y);
    }
}

TEST(Geometry, RoundTrips) {
    // A position far left of the primary screen, such as -1920, survives format, then parse, then
    // format again unchanged.
    const auto g = parse_geometry(format_geometry(1234, 567, -1920, 35));
    ASSERT_TRUE(g);
    EXPECT_EQ(format_geometry(g->width, g->height, g->x, g->y),
              QStringLiteral("1234x567+-1920+35"));
}

TEST(Geometry, DevicePixelsAndScaledPixels) {
    struct Case {
        const char* name;
        WindowGeometry device;
        QPoint origin;
        double scale;
        WindowGeometry scaled;
    };
    // Sizes are divided by the scale, and positions are divided after subtracting the origin, then
    // the origin is added back. For example, x 2020 with origin 1920 at 200 % gives 1920 + 100 / 2
    // = 1970. Halves round to even: 805 / 2 = 402.5 gives 402 and 607 / 2 = 303.5 gives 304. Other
    // values round to nearest: 1100 / 1.5 = 733.33 gives 733.
    const Case cases[] = {
        {"100 %: the same numbers",
         {1100, 850, true, 52, 52},
         {0, 0},
         1.0,
         {1100, 850, true, 52, 52}},
        {"150 %", {1650, 1275, true, 90, 30}, {0, 0}, 1.5, {1100, 850, true, 60, 20}},
        {"150 %, to the nearest pixel",
         {1100, 850, true, 3, 3},
         {0, 0},
         1.5,
         {733, 567, true, 2, 2}},
        {"200 %, halves to the even pixel",
         {805, 607, true, 5, 7},
         {0, 0},
         2.0,
         {402, 304, true, 2, 4}},
        {"200 % on a second screen to the right",
         {2200, 1700, true, 2020, 100},
         {1920, 0},
         2.0,
         {1100, 850, true, 1970, 50}},
        {"a position left of the screen",
         {800, 600, true, -8, 20},
         {0, 0},
         2.0,
         {400, 300, true, -4, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowGeometry scaled = from_device_pixels(c.device, c.origin, c.scale);
        EXPECT_EQ(scaled.width, c.scaled.width);
        EXPECT_EQ(scaled.height, c.scaled.height);
        EXPECT_EQ(scaled.x, c.scaled.x);
        EXPECT_EQ(scaled.y, c.scaled.y);
        // has_position passes through the conversion untouched.
        EXPECT_EQ(scaled.has_position, c.device.has_position);
    }
    // Back again: whole scaled pixels give whole device pixels.
    const WindowGeometry back = to_device_pixels({1100, 850, true, 60, 20}, {0, 0}, 1.5);
    EXPECT_EQ(format_geometry(back.width, back.height, back.x, back.y),
              QStringLiteral("1650x1275+90+30"));
    // A size never shrinks to nothing.
    EXPECT_EQ(from_device_pixels({1, 1, false, 0, 0}, {0, 0}, 3.0).width, 1);
}
