/*
 * Checks that invert_lightness turns an image's lightness around in place while keeping its hue.
 * White paper goes black, black text goes white, and mid grey and pure red come back unchanged.
 * Turning an image twice gives it back, and premultiplied and grey formats come out valid. The
 * turned helper runs one pixel through the call and reads it back as a QColor.
 */
#include "view/night_colours.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumbrel;

namespace {

// A one-pixel image in a chosen format lets the same helper test premultiplied pixels too.
QColor turned(QRgb pixel, QImage::Format format = QImage::Format_RGB32) {
    QImage image(1, 1, format);
    image.setPixel(0, 0, pixel);
    invert_lightness(image);
    return QColor::fromRgba(image.pixel(0, 0));
}

}  // namespace

TEST(NightColours, LightnessTurnsRoundAndHueStays) {
    struct Case {
        const char* name;
        QRgb pixel;
        QRgb expected;
    } cases[] = {
        {"white paper", qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {"black text", qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"mid grey stays", qRgb(127, 128, 128), qRgb(127, 128, 128)},
        {"pure red stays red", qRgb(255, 0, 0), qRgb(255, 0, 0)},
        {"light blue turns dark blue", qRgb(200, 220, 255), qRgb(0, 20, 55)},
        {"dark green turns light green", qRgb(0, 100, 0), qRgb(155, 255, 155)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor before = QColor::fromRgb(c.pixel);
        const QColor after = turned(c.pixel);
        // For light blue 200,220,255 the lightness is (255+200)/2, about 227. The result 0,20,55
        // has lightness 27, which is within one of 255 - 227.
        EXPECT_EQ(after.rgb(), c.expected);
        // Hue kept wherever there is one.
        if (before.hslSaturation() > 0 && after.hslSaturation() > 0)
            EXPECT_NEAR(before.hslHue(), after.hslHue(), 2);
        EXPECT_NEAR(after.lightness(), 255 - before.lightness(), 1);
    }
}

TEST(NightColours, TurningTwiceGivesThePageBack) {
    QImage page(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) page.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    QImage night = page;
    invert_lightness(night);
    // This first checks that one turn changes the page, so getting it back after the second turn
    // means something.
    EXPECT_NE(night, page);
    invert_lightness(night);
    EXPECT_EQ(night, page);
}

TEST(NightColours, PremultipliedPixelsStayValid) {
    // Half-transparent white: its channels run up to its alpha.
    const QColor after = turned(qRgba(128, 128, 128, 128), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(after.alpha(), 128);
    EXPECT_EQ(after.red(), 0);
    // Other formats are converted and turned alike.
    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.fill(255);
    invert_lightness(grey);
    EXPECT_EQ(QColor::fromRgba(grey.pixel(1, 1)).rgb(), qRgb(0, 0, 0));
}
