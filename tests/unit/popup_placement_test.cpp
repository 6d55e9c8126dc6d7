/*
 * Tests popup_position, which places a popup of a given size beside an anchor control inside a
 * screen's available area, and fit_inside, which moves a rectangle into an area. Each case gives
 * the expected top-left corner. Any popup that fits is also checked to lie wholly inside the area,
 * so the cases pin down both the preferred side and the clamping.
 */
#include "app/popup_placement.h"

#include <gtest/gtest.h>

using namespace lumbrel;

// A 1920 x 1040 area (a task bar takes the rest of 1080) with its corner
// at (0, 0), and a second screen's area to the left of it at negative x.
TEST(PopupPlacement, KeepsPopupsInsideTheAvailableArea) {
    const QRect area(0, 0, 1920, 1040);
    const QRect left_screen(-1280, 0, 1280, 1000);
    struct Case {
        const char* name;
        QRect area;
        QRect anchor;  // the control, in screen coordinates
        QSize popup;
        // Gap from the anchor. Below it, y is the anchor's bottom plus 2 (130 + 2 = 132). Above
        // it, the popup ends that far over the anchor's top (980 - 2 - 150 = 828).
        QPoint offset;
        QPoint expected;
    };
    // When neither side fits, the popup is pushed back in. The tall anchor needs 1002 + 150 below
    // and leaves 100 - 2 - 150 = -52 above, so y becomes 1040 - 150 = 890. On the left screen, -40
    // + 200 passes its right edge at 0, which gives -200.
    const Case cases[] = {
        {"room everywhere: under the control",
         area,
         {400, 100, 60, 30},
         {200, 150},
         {0, 2},
         {400, 132}},
        {"tooltip offset", area, {400, 100, 60, 30}, {120, 24}, {8, 4}, {408, 134}},
        {"right edge: moved left", area, {1850, 100, 60, 30}, {240, 150}, {0, 2}, {1680, 132}},
        {"right edge, wider than the rest of the row",
         area,
         {1900, 100, 20, 30},
         {400, 80},
         {0, 0},
         {1520, 130}},
        {"left edge: moved right", area, {-30, 100, 60, 30}, {200, 150}, {0, 2}, {0, 132}},
        {"bottom edge: above the control",
         area,
         {400, 980, 60, 30},
         {200, 150},
         {0, 2},
         {400, 828}},
        {"bottom edge, no room above either: moved up",
         area,
         {400, 100, 60, 900},
         {200, 150},
         {0, 2},
         {400, 890}},
        {"top edge: moved down", area, {400, -50, 60, 30}, {200, 150}, {0, 2}, {400, 0}},
        {"bottom-right corner: above and moved left",
         area,
         {1900, 1000, 20, 30},
         {240, 150},
         {0, 2},
         {1680, 848}},
        {"top-left corner", area, {-100, -100, 60, 30}, {200, 150}, {0, 2}, {0, 0}},
        {"taller than the area: its top stays in view",
         area,
         {400, 100, 60, 30},
         {200, 2000},
         {0, 2},
         {400, 0}},
        {"wider than the area: its start stays in view",
         area,
         {400, 100, 60, 30},
         {2500, 100},
         {0, 2},
         {0, 132}},
        {"a screen at negative x, right edge",
         left_screen,
         {-40, 200, 30, 30},
         {200, 100},
         {0, 2},
         {-200, 232}},
        {"a screen at negative x, left edge",
         left_screen,
         {-1300, 200, 30, 30},
         {200, 100},
         {0, 2},
         {-1280, 232}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = popup_position(c.popup, c.anchor, c.area, c.offset);
        EXPECT_EQ(at, c.expected);
        // Whatever fits lies wholly inside.
        if (c.popup.width() <= c.area.width() && c.popup.height() <= c.area.height()) {
            EXPECT_TRUE(c.area.contains(QRect(at, c.popup)));
        }
    }
}

// The area spans x 100 to 900 and y 50 to 650. A square at x 880 ends at 930 and moves back 30 to
// 850. One at y 640 moves up to 600. One wider than the area keeps its left edge at 100.
TEST(PopupPlacement, FitInsideMovesAsLittleAsNeeded) {
    const QRect area(100, 50, 800, 600);
    EXPECT_EQ(fit_inside(QRect(200, 100, 50, 50), area), QPoint(200, 100));
    EXPECT_EQ(fit_inside(QRect(880, 100, 50, 50), area), QPoint(850, 100));
    EXPECT_EQ(fit_inside(QRect(0, 0, 50, 50), area), QPoint(100, 50));
    EXPECT_EQ(fit_inside(QRect(200, 640, 50, 50), area), QPoint(200, 600));
    EXPECT_EQ(fit_inside(QRect(200, 100, 900, 50), area), QPoint(100, 100));
}
