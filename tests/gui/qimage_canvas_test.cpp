/*
 * Checks QImageCanvas and the pictures built on it. The canvas starts black in RGB32, lines and
 * circles mix their colour into what is already there by OR, and setPixel replaces a pixel and
 * drops any outside the canvas. Far-off shapes are clipped, and present() runs the callback it was
 * given. drawPreview is checked against the shared hostConfig(), which that test resets before and
 * after. The last test runs the built tarvlib binary and measures how wide the lit area of its PNG
 * is.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "config/HostConfig.h"
#include "model/Shape.h"
#include "platform/QImageCanvas.h"
#include "preview/PreviewRenderer.h"

using namespace tarv;

namespace {
// Masks off the top (alpha) byte so that colours compare as plain 0xRRGGBB values.
QRgb at(const QImageCanvas& c, int x, int y) { return c.image().pixel(x, y) & 0xFFFFFF; }
}  // namespace

TEST(QImageCanvas, StartsBlackInRgb32) {
    QImageCanvas c(7, 5);
    EXPECT_EQ(c.width(), 7);
    EXPECT_EQ(c.height(), 5);
    EXPECT_EQ(c.image().format(), QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(at(c, x, y), 0u);
}

TEST(QImageCanvas, LinesMergeByOrAndAreOnePixelWide) {
    QImageCanvas c(20, 20);
    c.selectColour(1);  // red
    c.moveTo(2, 10);
    c.lineTo(17, 10);
    c.selectColour(2);  // green
    c.moveTo(10, 2);
    c.lineTo(10, 17);
    EXPECT_EQ(at(c, 5, 10), 0xFF0000u);
    EXPECT_EQ(at(c, 10, 5), 0x00FF00u);
    // Where the lines cross, the colours are ORed: 0xFF0000 | 0x00FF00 = 0xFFFF00.
    EXPECT_EQ(at(c, 10, 10), 0xFFFF00u);  // red | green
    // One pixel wide: the rows beside the horizontal line stay black.
    EXPECT_EQ(at(c, 5, 9), 0u);
    EXPECT_EQ(at(c, 5, 11), 0u);
    EXPECT_EQ(at(c, 9, 5), 0u);
    EXPECT_EQ(at(c, 11, 5), 0u);
    // Both ends are drawn.
    EXPECT_EQ(at(c, 2, 10), 0xFF0000u);
    EXPECT_EQ(at(c, 16, 10), 0xFF0000u);
}

TEST(QImageCanvas, SetPixelReplacesWhatIsThere) {
    QImageCanvas c(10, 10);
    c.selectColour(1);
    c.moveTo(0, 4);
    c.lineTo(9, 4);
    c.setPixel(4, 4, Rgb{0, 0, 255});
    c.setPixel(-1, 4, Rgb{0, 0, 255});   // outside: ignored
    c.setPixel(10, 10, Rgb{0, 0, 255});  // outside: ignored
    // The pen is still at (9, 4), where the earlier lineTo ended, because setPixel does not move
    // it. That is why (9, 8) comes out red below.
    c.lineTo(9, 9);  // drawing goes on after the pixel
    EXPECT_EQ(at(c, 4, 4), 0x0000FFu);
    EXPECT_EQ(at(c, 3, 4), 0xFF0000u);
    EXPECT_EQ(at(c, 9, 8), 0xFF0000u);
    // clear() turns every pixel black again, both the one set by setPixel and those drawn as
    // lines.
    c.clear();
    EXPECT_EQ(at(c, 4, 4), 0u);
    EXPECT_EQ(at(c, 9, 8), 0u);
}

TEST(QImageCanvas, CircleOutlineAroundCentre) {
    QImageCanvas c(21, 21);
    c.selectColour(3);  // blue
    c.fullCircle(10, 10, 5);
    EXPECT_EQ(at(c, 15, 10), 0x0000FFu);
    EXPECT_EQ(at(c, 5, 10), 0x0000FFu);
    EXPECT_EQ(at(c, 10, 5), 0x0000FFu);
    EXPECT_EQ(at(c, 10, 15), 0x0000FFu);
    EXPECT_EQ(at(c, 10, 10), 0u);  // outline only
    // (13, 10) is 3 from the centre, inside the radius of 5, and (17, 10) is 7 away, outside it.
    // Neither lies on the outline.
    EXPECT_EQ(at(c, 13, 10), 0u);
    EXPECT_EQ(at(c, 17, 10), 0u);
}

TEST(QImageCanvas, FarOffLinesAndCirclesAreClipped) {
    QImageCanvas c(10, 10);
    c.selectColour(0);
    c.moveTo(-10000000, 5);
    c.lineTo(10000000, 5);
    // A circle of this radius around the corner never crosses the 10×10 canvas, so it must leave
    // no pixels. Only the line at y = 5 shows.
    c.fullCircle(0, 0, 10000000);
    EXPECT_EQ(at(c, 3, 5), 0xFFFFFFu);
    EXPECT_EQ(at(c, 3, 4), 0u);
}

TEST(QImageCanvas, PresentCallsTheCallback) {
    QImageCanvas c(4, 4);
    int calls = 0;
    c.setPresentCallback([&] { ++calls; });
    c.present();
    EXPECT_EQ(calls, 1);
}

TEST(QImageCanvas, PreviewOfRedOverGreenShowsYellow) {
    hostConfig().reset();
    hostConfig().layerColor[1] = 1;  // red
    hostConfig().layerColor[2] = 2;  // green
    GroupShape part(std::nullopt, std::nullopt);
    // Two thin crossing lines on differently coloured layers; y = 0 lands
    // on row H - 50.
    part.appendChild(std::make_unique<LineShape>(Point{-5, 0}, Point{5, 0}, 0, 1));
    part.appendChild(std::make_unique<LineShape>(Point{0, -5}, Point{0, 5}, 0, 2));
    // Set after the shapes are built but before drawing, so the preview reads it when it draws.
    hostConfig().lineDef[0] = 0.01;
    QImageCanvas c(101, 101);
    drawPreview(c, part);
    // Row 51 is H − 50 for H = 101, where y = 0 lands. Column 50 is where the vertical line x = 0
    // lands, so the two layer colours meet here.
    EXPECT_EQ(at(c, 50, 51), 0xFFFF00u);
    EXPECT_EQ(at(c, 30, 51), 0xFF0000u);
    EXPECT_EQ(at(c, 50, 30), 0x00FF00u);
    // Row 50 is one row above the horizontal line, so it stays black.
    EXPECT_EQ(at(c, 30, 50), 0u);
    // Reset afterwards as well, so later tests in the same process do not see these layer colours.
    hostConfig().reset();
}

// tarvlib render keeps the defined scale (at most 30 pixels per millimetre,
// so a 3 mm part spans under a third of 318 pixels); --fit lets the part
// fill the picture with its small margin.
TEST(RenderFit, FitFillsThePictureAndTheDefinedScaleStaysWithoutIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    {
        std::ofstream lib(folder + "r.lib");
        // A group R1 of two square lands at x = ±1, which gives a part a few millimetres wide.
        lib << "[Libraries]\nGROUP:R1\nLAND:X=-1,Y=0,SQ=10,LE=1\nLAND:X=1,Y=0,SQ=10,LE=1\nENDGR:\n";
    }
    const std::string tarvlib = std::string(TARV_BIN_DIR) + "/tarvlib";
    auto litWidth = [&](const std::string& options) {
        const std::string png = folder + "out.png";
        // Removes the previous PNG, so a failed run cannot leave an old image behind to be
        // measured.
        std::remove(png.c_str());
        // env -u DISPLAY runs tarvlib with no display, and its stderr is thrown away.
        const std::string command = "env -u DISPLAY '" + tarvlib + "' render '" + folder + "r.lib' R1 -o '" + png +
                                    "'" + options + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const QImage image(QString::fromStdString(png));
        // Starts from impossible bounds, which only lit pixels tighten. If nothing is lit, the
        // result is −width.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) & 0xFFFFFF) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const int defined = litWidth(""), filled = litWidth(" --fit");
    // At most 30 pixels per mm over about 3 mm, plus 2 pixels of slack: 92 pixels.
    EXPECT_LE(defined, 30 * 3 + 2);
    // With --fit the lit width must lie between about 298.9 and 307.3 pixels of the 318-pixel
    // picture.
    EXPECT_GE(filled, 0.94 * 318);
    EXPECT_LE(filled, 0.96 * 318 + 2);
}
