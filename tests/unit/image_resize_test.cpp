/*
 * Tests the image scaling helpers. scaled_width gives the width that keeps an image's proportions
 * at a new height. lanczos_resize resizes while keeping alpha. composite_over flattens the result
 * onto a solid backdrop colour.
 */
#include "app/image_resize.h"

#include <gtest/gtest.h>

using namespace lumbrel;

TEST(ImageResize, WidthFollowsTheHeightRoundingHalvesToEven) {
    struct Case {
        int w, h, height, expected;
    };
    const Case cases[] = {
        {252, 49, 26, 134},  // 133.71
        {100, 200, 25, 12},  // 12.5 -> 12
        {60, 40, 25, 38},    // 37.5 -> 38
        {30, 20, 5, 8},      // 7.5 -> 8
        {10, 20, 5, 2},      // 2.5 -> 2
        {1, 1000, 26, 1},    // 0.026 -> at least 1
        {400, 100, 46, 184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.height);
        EXPECT_EQ(scaled_width(c.w, c.h, c.height), c.expected);
    }
}

TEST(ImageResize, LanczosKeepsFlatColourAndTransparency) {
    QImage source(90, 60, QImage::Format_ARGB32);
    source.fill(QColor(14, 42, 80));
    // Columns 0 to 44 are made fully transparent, leaving the right half opaque in the flat
    // colour.
    for (int x = 0; x < 45; ++x)
        for (int y = 0; y < 60; ++y) source.setPixelColor(x, y, Qt::transparent);
    const QImage scaled = lanczos_resize(source, QSize(30, 20));
    ASSERT_EQ(scaled.size(), QSize(30, 20));
    // Columns 2 and 27 lie far from the seam at column 15. Each must come out exactly as its own
    // half: fully transparent, and exactly the source colour.
    EXPECT_EQ(scaled.pixelColor(2, 10).alpha(), 0);
    EXPECT_EQ(scaled.pixelColor(27, 10), QColor(14, 42, 80));
    // Over a backdrop, the transparent half becomes the backdrop.
    const QImage flat = composite_over(scaled, QColor(QStringLiteral("#FDFBF8")));
    EXPECT_EQ(flat.pixelColor(2, 10), QColor(QStringLiteral("#FDFBF8")));
    EXPECT_EQ(flat.pixelColor(27, 10), QColor(14, 42, 80));
    // Flattening drops the alpha channel, not just the transparency.
    EXPECT_FALSE(flat.hasAlphaChannel());
}

TEST(ImageResize, NothingToScale) {
    // A null source and an empty target size both give a null image rather than a blank one.
    EXPECT_TRUE(lanczos_resize(QImage(), QSize(10, 10)).isNull());
    EXPECT_TRUE(lanczos_resize(QImage(10, 10, QImage::Format_ARGB32), QSize(0, 10)).isNull());
}
