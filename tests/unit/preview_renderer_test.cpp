#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "DeepTree.h"
#include "config/HostConfig.h"
#include "model/Shape.h"
#include "preview/PadLabels.h"
#include "preview/PreviewInternal.h"
#include "preview/PreviewRenderer.h"
#include "preview/PreviewView.h"

using namespace tarv;
using tarv::preview_detail::drawFilledPicture;
using tarv::preview_detail::fillPrimitive;

namespace {

// Records every canvas operation with its exact integer arguments.
class RecordingCanvas : public PreviewCanvas {
public:
    RecordingCanvas(int w = 100, int h = 100) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    void clear() override { ops.push_back("clear"); }
    void selectColour(int i) override { ops.push_back("colour " + std::to_string(i)); }
    void moveTo(int x, int y) override { add("move", x, y); }
    void lineTo(int x, int y) override { add("line", x, y); }
    void setPixel(int x, int y, Rgb c) override {
        char buf[64];
        std::snprintf(buf, sizeof buf, "pixel %d %d %02x%02x%02x", x, y, c.r, c.g, c.b);
        ops.push_back(buf);
    }
    void fullCircle(int cx, int cy, int r) override {
        ops.push_back("circle " + std::to_string(cx) + " " + std::to_string(cy) + " " +
                      std::to_string(r));
    }
    void fillPolygon(const PixelPoint* points, int count, FillMode mode) override {
        std::string op = mode == FillMode::Erase ? "erase" : "fill";
        for (int i = 0; i < count; ++i) op += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        ops.push_back(op);
    }
    void drawText(int x, int y, int pixelHeight, const std::string& text, Rgb c) override {
        char buf[96];
        std::snprintf(buf, sizeof buf, "text %d %d %d %02x%02x%02x ", x, y, pixelHeight, c.r, c.g, c.b);
        ops.push_back(buf + text);
    }
    void present() override { ops.push_back("present"); }

    // The operations whose name begins with prefix.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& op : ops)
            if (op.compare(0, prefix.size(), prefix) == 0) out.push_back(op);
        return out;
    }

    std::vector<std::string> ops;

private:
    void add(const char* what, int x, int y) {
        ops.push_back(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    int w_, h_;
};

using Ops = std::vector<std::string>;

class PreviewRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        // Index 5 is a 1 mm aperture in both tables, index 6 a 0.01 mm one.
        hostConfig().lineDef[5] = 1.0;
        hostConfig().flshDef[5] = 1.0;
        hostConfig().lineDef[6] = 0.01;
        hostConfig().flshDef[6] = 0.01;
        // 10 pixels per millimetre on a 100 x 100 surface, no offset: part
        // point (x, y) is pixel (10x, 100 - 10y).
        t.width = 100;
        t.height = 100;
        t.scale = 10;
    }
    void TearDown() override { hostConfig().reset(); }

    Ops draw(const Shape& shape) {
        drawShapeOutline(t, canvas, shape);
        return canvas.ops;
    }

    PreviewTransform t;
    RecordingCanvas canvas;
};

std::unique_ptr<LandShape> land(double x, double y, int size, int layer, int square = 0) {
    return std::make_unique<LandShape>(Point{x, y}, size, layer, square);
}

// ---- fitting -----------------------------------------------------------------

TEST_F(PreviewRendererTest, FitsBoundsIntoTheSurface) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int w, h;
        Point min, max;
        bool ok;
        double scale;
    } cases[] = {
        {300, 200, {0, 0}, {10, 5}, true, 28.5},       // 0.95 x min(30, 40)
        {300, 200, {0, 0}, {0.5, 0.5}, true, 30},      // capped
        {300, 200, {2, 0}, {2, 10}, true, 19},         // no width: the height decides
        {300, 200, {0, 3}, {20, 3}, true, 14.25},      // no height: the width decides
        {300, 200, {1, 1}, {1, 1}, true, 30},          // a point: the cap decides
        {300, 200, {1e200, 1e200}, {-1e200, -1e200}, false, 0},  // empty part
        {300, 200, {0, 0}, {inf, 5}, false, 0},
        {300, 200, {0, 0}, {std::nan(""), 5}, false, 0},
        {0, 200, {0, 0}, {10, 5}, false, 0},
    };
    for (const Case& c : cases) {
        PreviewTransform f;
        ASSERT_EQ(fitPreviewTransform(f, c.w, c.h, c.min, c.max), c.ok) << c.w << " " << c.max.x;
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(f.scale, c.scale);
        EXPECT_EQ(f.currentColour, -1);
        // The box centre lands on pixel (W/2, H/2), rounded down.
        EXPECT_NEAR(f.scale * ((c.min.x + c.max.x) / 2 + f.ox), c.w / 2, 1e-9);
        EXPECT_NEAR(f.scale * ((c.min.y + c.max.y) / 2 + f.oy), c.h / 2, 1e-9);
    }
}

TEST_F(PreviewRendererTest, DrawsTheTenByFivePartCentredAndYUp) {
    hostConfig().layerColor[3] = 1;
    GroupShape part(std::nullopt, std::nullopt);
    // The rectangle fixes the bounds to (0, 0) .. (10, 5); s = 28.5.
    part.appendChild(std::make_unique<RectShape>(Point{5, 2.5}, 0, 3, 10, 5, 0));
    part.appendChild(land(1, 1, 6, 3));
    part.appendChild(land(1, 4, 6, 3));
    RecordingCanvas c(300, 200);
    drawPreview(c, part);
    ASSERT_GE(c.ops.size(), 4u);
    EXPECT_EQ(c.ops.front(), "clear");
    EXPECT_EQ(c.ops.back(), "present");
    // x: 28.5 * 1 + 7.5; y: 200 - trunc(28.5 * y + 28.75 + 0.5).
    EXPECT_EQ(c.only("pixel"), (Ops{"pixel 36 143 ff0000", "pixel 36 57 ff0000"}));
    EXPECT_EQ(c.only("colour"), (Ops{"colour 1"}));
}

TEST_F(PreviewRendererTest, EmptyPartOnlyClearsAndPresents) {
    GroupShape part(std::nullopt, std::nullopt);
    RecordingCanvas c(300, 200);
    drawPreview(c, part);
    EXPECT_EQ(c.ops, (Ops{"clear", "present"}));
}

// ---- lands -------------------------------------------------------------------

TEST_F(PreviewRendererTest, LandsAsPixelSquareOrCircle) {
    struct Case {
        int size, square;
        Ops expected;
    } cases[] = {
        // 0.1 mm at s = 10 is 1 pixel: below 1.5, one pixel of the layer colour.
        {0, 0, {"colour 0", "pixel 20 70 ffffff"}},
        {0, 1, {"colour 0", "pixel 20 70 ffffff"}},
        {5, 1, {"colour 0", "move 25 75", "line 25 65", "line 15 65", "line 15 75", "line 25 75"}},
        {5, 0, {"colour 0", "circle 20 70 5"}},
    };
    for (const Case& c : cases) {
        RecordingCanvas rc;
        PreviewTransform tt = t;
        drawShapeOutline(tt, rc, *land(2, 3, c.size, 4, c.square));
        EXPECT_EQ(rc.ops, c.expected) << c.size << " " << c.square;
    }
}

// ---- lines -------------------------------------------------------------------

TEST_F(PreviewRendererTest, ThinLineIsOneStroke) {
    LineShape line({1, 1}, {5, 1}, 0, 1);  // half width 0.5 px
    EXPECT_EQ(draw(line), (Ops{"colour 0", "move 10 90", "line 50 90"}));
}

TEST_F(PreviewRendererTest, RoundLineIsAStadium) {
    LineShape line({1, 1}, {5, 1}, 5, 1);  // half width 5 px
    Ops ops = draw(line);
    // Colour, two sides, then two half circles of 16 chords each
    // (r = 5: chord 1, step atan2(1, 5), ceil(pi / step) = 16).
    ASSERT_EQ(ops.size(), 1u + 4 + 17 + 17);
    EXPECT_EQ(Ops(ops.begin(), ops.begin() + 5),
              (Ops{"colour 0", "move 10 85", "line 50 85", "move 10 95", "line 50 95"}));
    // Around P1 from the top (pi/2) over the left to the bottom (3pi/2).
    EXPECT_EQ(ops[5], "move 10 85");
    EXPECT_EQ(ops[5 + 8], "line 5 90");
    EXPECT_EQ(ops[5 + 16], "line 10 95");
    // Around P2 from the bottom (-pi/2) over the right to the top.
    EXPECT_EQ(ops[22], "move 50 95");
    EXPECT_EQ(ops[22 + 8], "line 55 90");
    EXPECT_EQ(ops[22 + 16], "line 50 85");
}

TEST_F(PreviewRendererTest, SquareApertureLineIsAHexagonFromTheLowerEnd) {
    struct Case {
        Point p1, p2;
        Ops expected;
    } cases[] = {
        // Lower end left of the upper one.
        {{1, 1}, {3, 4},
         {"move 5 95", "line 15 95", "line 35 65", "line 35 55", "line 25 55", "line 5 85", "line 5 95"}},
        // Lower end right of the upper one.
        {{3, 1}, {1, 4},
         {"move 25 95", "line 35 95", "line 35 85", "line 15 55", "line 5 55", "line 5 65", "line 25 95"}},
        // Equal y: the second end counts as the lower one.
        {{1, 2}, {4, 2},
         {"move 35 85", "line 45 85", "line 45 75", "line 15 75", "line 5 75", "line 5 85", "line 35 85"}},
    };
    for (const Case& c : cases) {
        RecordingCanvas rc;
        PreviewTransform tt = t;
        drawShapeOutline(tt, rc, LineShape(c.p1, c.p2, 5, 1, 1));
        Ops expected{"colour 0"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(rc.ops, expected) << c.p1.x << "," << c.p1.y;
    }
}

TEST_F(PreviewRendererTest, ZeroLengthRoundLineIsACircle) {
    LineShape line({2, 3}, {2, 3.0005}, 5, 1);
    EXPECT_EQ(draw(line), (Ops{"colour 0", "circle 20 70 5"}));
}

// ---- arcs --------------------------------------------------------------------

TEST_F(PreviewRendererTest, ArcFromMinusPiToPiIsAFullCircle) {
    ArcShape arc({5, 5}, 0, 1, 2, 0, 90);
    arc.startAngle = -kPi;
    arc.endAngle = kPi;
    EXPECT_EQ(draw(arc), (Ops{"colour 0", "circle 50 50 20"}));
}

TEST_F(PreviewRendererTest, ArcWithEqualAnglesDrawsNothing) {
    ArcShape arc({5, 5}, 0, 1, 2, 0, 90);
    arc.startAngle = arc.endAngle = 1;
    Ops ops = draw(arc);
    EXPECT_TRUE(canvas.only("line").empty());
    EXPECT_TRUE(canvas.only("circle").empty());
}

TEST_F(PreviewRendererTest, WideArcIsDrawnInFourPieces) {
    ArcShape arc({5, 5}, 5, 1, 2, 0, 90);  // half width 5 px, radius 20 px
    draw(arc);
    // Outer edge, inner edge, start cap around (70, 50) from -pi, end cap
    // around (50, 70) from pi/2.
    EXPECT_EQ(canvas.only("move"), (Ops{"move 75 50", "move 65 50", "move 65 50", "move 50 25"}));
    EXPECT_EQ(canvas.ops.back(), "line 50 35");
}

// ---- rectangles --------------------------------------------------------------

TEST_F(PreviewRendererTest, RectanglesOnQuarterTurnsAreExactBoxes) {
    struct Case {
        double angle, height;
        Ops expected;
    } cases[] = {
        {0, 2, {"move 70 60", "line 70 40", "line 30 40", "line 30 60", "line 70 60"}},
        // A quarter turn: height across x, width along y.
        {kPi / 2, 2, {"move 60 30", "line 40 30", "line 40 70", "line 60 70", "line 60 30"}},
        // A half turn is the unturned box, not the quarter-turn one.
        {kPi, 2, {"move 70 60", "line 70 40", "line 30 40", "line 30 60", "line 70 60"}},
        // Thin (1 px high) at a quarter turn: a vertical stroke of the width.
        {kPi / 2, 0.1, {"move 50 70", "line 50 30"}},
    };
    for (const Case& c : cases) {
        RectShape rect({5, 5}, 0, 1, 4, c.height, 0);
        rect.angle = c.angle;
        RecordingCanvas rc;
        PreviewTransform tt = t;
        drawShapeOutline(tt, rc, rect);
        Ops expected{"colour 0"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(rc.ops, expected) << c.angle << " " << c.height;
    }
}

TEST_F(PreviewRendererTest, NarrowRectangleIsItsCentrePixel) {
    hostConfig().layerColor[2] = 3;
    RectShape rect({5, 5}, 0, 2, 0.1, 0.05, 30);
    EXPECT_EQ(draw(rect), (Ops{"colour 3", "pixel 50 50 0000ff"}));
}

// ---- colours and groups --------------------------------------------------------

TEST_F(PreviewRendererTest, SelectsAColourOnlyWhenTheIndexChanges) {
    hostConfig().layerColor[3] = 2;
    hostConfig().layerColor[4] = 2;
    hostConfig().layerColor[5] = 7;
    GroupShape part(std::nullopt, std::nullopt);
    part.appendChild(land(1, 1, 0, 3));
    part.appendChild(land(2, 2, 0, 4));
    part.appendChild(land(3, 3, 0, 5));
    part.appendChild(land(4, 4, 0, 9));  // no COLOR entry: palette index 0
    draw(part);
    EXPECT_EQ(canvas.ops, (Ops{"colour 2", "pixel 10 90 00ff00", "pixel 20 80 00ff00", "colour 7",
                               "pixel 30 70 c00000", "colour 0", "pixel 40 60 ffffff"}));
}

TEST_F(PreviewRendererTest, DeeplyNestedGroupsAreDrawnInChildOrder) {
    GroupShape* g = nullptr;
    auto root = tarvtest::deepChain(100000, g);
    g->appendChild(land(1, 1, 0, 1));
    root->appendChild(land(2, 2, 0, 1));
    draw(*root);
    EXPECT_EQ(canvas.ops, (Ops{"colour 0", "pixel 10 90 ffffff", "pixel 20 80 ffffff"}));
}

// ---- damaged values ------------------------------------------------------------

TEST_F(PreviewRendererTest, ArcPolylineEndsForAnyInput) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        double r, a0, a1;
    } nothing[] = {
        {10, 0, 1e300}, {10, -1e300, 0}, {10, 1e300, 1e300 + 1}, {10, 0, inf},
        {10, nan, 1},   {nan, 0, 1},     {inf, 0, 1},            {1e300, 0, 1},
    };
    for (const Case& c : nothing) {
        RecordingCanvas rc;
        drawArcPolyline(rc, 100, 50, 50, c.r, c.a0, c.a1);
        EXPECT_TRUE(rc.ops.empty()) << c.r << " " << c.a0 << " " << c.a1;
    }
    // A sweep slightly backwards has no segments: only the start point.
    RecordingCanvas rc;
    drawArcPolyline(rc, 100, 50, 50, 10, 1, 1 - 1e-9);
    EXPECT_EQ(rc.ops.size(), 1u);
    EXPECT_TRUE(rc.only("line").empty());
}

TEST_F(PreviewRendererTest, FarAwayPointsAreClampedNotOverflowed) {
    LineShape line({0, 0}, {1e12, -1e12}, 0, 1);
    EXPECT_EQ(draw(line), (Ops{"colour 0", "move 0 100", "line 10000000 10000100"}));
}

TEST_F(PreviewRendererTest, NonFiniteShapeDrawsNothing) {
    LandShape l({std::nan(""), 1}, 0, 1);
    RectShape r({1, 1}, 0, 1, 4, 2, 0);
    r.width = std::numeric_limits<double>::infinity();
    draw(l);
    draw(r);
    EXPECT_TRUE(canvas.ops.empty());
}

// ---- the interactive preview: options and views -------------------------------

// A part with some of every kind, for comparing whole drawings.
std::unique_ptr<GroupShape> mixedPart() {
    auto part = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    part->appendChild(std::make_unique<RectShape>(Point{5, 2.5}, 0, 1, 10, 5, 0));
    part->appendChild(land(1, 1, 5, 1, 1));
    part->appendChild(land(8, 4, 5, 8));
    part->appendChild(std::make_unique<LineShape>(Point{0, 0}, Point{9, 4}, 5, 3));
    part->appendChild(std::make_unique<ArcShape>(Point{4, 2}, 5, 3, 2, 30, 200));
    return part;
}

TEST_F(PreviewRendererTest, WithoutViewAndOptionsTheDefinedPictureIsDrawn) {
    auto part = mixedPart();
    RecordingCanvas defined(300, 200), plain(300, 200), fitted(300, 200);
    drawPreview(defined, *part);
    drawPreview(plain, *part, nullptr, PreviewOptions());
    EXPECT_EQ(plain.ops, defined.ops);
    // The fit handed in as a view gives the same picture.
    Point min, max;
    part->bounds(min, max);
    PreviewTransform fit;
    ASSERT_TRUE(fitPreviewTransform(fit, 300, 200, min, max));
    drawPreview(fitted, *part, &fit, PreviewOptions());
    EXPECT_EQ(fitted.ops, defined.ops);
    EXPECT_TRUE(defined.only("fill").empty());
    EXPECT_TRUE(defined.only("text").empty());
}

TEST_F(PreviewRendererTest, FilledPadsFillCopperPunchHolesAndOutlineTheRest) {
    hostConfig().layerColor[1] = 1;
    hostConfig().layerColor[3] = 4;
    hostConfig().layerColor[8] = 6;
    GroupShape part(std::nullopt, std::nullopt);
    part.appendChild(land(5, 5, 5, 8));                                        // a drill hole
    part.appendChild(std::make_unique<LineShape>(Point{1, 9}, Point{9, 9}, 0, 3));  // silk
    part.appendChild(std::make_unique<RectShape>(Point{5, 5}, 0, 1, 4, 2, 0));  // a copper pad
    PreviewTransform tt = t;
    drawFilledPicture(tt, canvas, part);
    // Copper first, its fill under its outline; then the hole punched; then
    // the rest as outlines, the hole's circle among them.
    EXPECT_EQ(canvas.ops, (Ops{"colour 1", "fill 70,60 70,40 30,40 30,60", "move 70 60", "line 70 40",
                               "line 30 40", "line 30 60", "line 70 60", canvas.ops[7], "colour 6",
                               "circle 50 50 5", "colour 4", "move 10 10", "line 90 10"}));
    EXPECT_EQ(canvas.ops[7].substr(0, 6), "erase ");
}

TEST_F(PreviewRendererTest, FilledStrokesAndLandsFollowTheirOutlines) {
    // A round stroke of half width 5 px: the cap around the second end from
    // its right to its left side, then the first end's cap (16 chords each).
    RecordingCanvas rc;
    fillPrimitive(t, rc, LineShape({1, 1}, {5, 1}, 5, 1), FillMode::Merge);
    ASSERT_EQ(rc.ops.size(), 1u);
    std::vector<std::string> points;
    std::istringstream in(rc.ops[0].substr(5));
    for (std::string p; in >> p;) points.push_back(p);
    ASSERT_EQ(points.size(), 34u);
    EXPECT_EQ(points[0], "50,95");
    EXPECT_EQ(points[8], "55,90");
    EXPECT_EQ(points[16], "50,85");
    EXPECT_EQ(points[17], "10,85");
    EXPECT_EQ(points[25], "5,90");
    EXPECT_EQ(points[33], "10,95");
    // A square land is its box; a land or a stroke too thin to have an area fills nothing.
    RecordingCanvas box, none;
    fillPrimitive(t, box, *land(2, 3, 5, 1, 1), FillMode::Merge);
    EXPECT_EQ(box.ops, (Ops{"fill 25,75 25,65 15,65 15,75"}));
    fillPrimitive(t, none, *land(2, 3, 0, 1), FillMode::Merge);
    fillPrimitive(t, none, LineShape({1, 1}, {5, 1}, 0, 1), FillMode::Merge);
    EXPECT_TRUE(none.ops.empty());
}

TEST_F(PreviewRendererTest, PadLabelsSitOnThePadsAsLargeAsFits) {
    // 40 pixels per millimetre on 200 x 200: part point (x, y) is pixel (40x, 200 - 40y).
    PreviewTransform big;
    big.width = big.height = 200;
    big.scale = 40;
    GroupShape part(std::nullopt, std::nullopt);
    auto pin1 = land(2, 2, 5, 1);  // round, 1 mm: 0.7 mm (28 px) of it hold the label
    pin1->setPin(1, nullptr);
    part.appendChild(std::move(pin1));
    auto twin = land(2, 2, 5, 2);  // the same pin at the same place on the other side
    twin->setPin(1, nullptr);
    part.appendChild(std::move(twin));
    part.appendChild(std::make_unique<RectShape>(Point{1, 4}, 0, 1, 2, 1, 0, 0, OptText("A12")));
    part.appendChild(std::make_unique<RectShape>(Point{4, 1}, 0, 1, 2, 1, 90, 0, OptText("A12")));
    part.appendChild(std::make_unique<RectShape>(Point{1, 1}, 0, 1, 2, 1, 0, 0, OptText("\x83\x41")));
    auto tiny = land(4, 4, 6, 1);  // 0.01 mm: no room
    tiny->setPin(9, nullptr);
    part.appendChild(std::move(tiny));
    auto away = land(40, 2, 5, 1);  // off the surface
    away->setPin(5, nullptr);
    part.appendChild(std::move(away));
    part.appendChild(land(3, 3, 5, 1));  // no pin
    std::vector<PadLabel> labels = padLabels(big, part);
    ASSERT_EQ(labels.size(), 4u);
    auto row = [](const PadLabel& l) {
        return std::to_string(l.x) + " " + std::to_string(l.y) + " " + std::to_string(l.height) + " " + l.text;
    };
    // min(0.8 * across / (0.62 * characters), 0.8 * up), pixels.
    EXPECT_EQ(row(labels[0]), "80 120 22 1");
    EXPECT_EQ(row(labels[1]), "40 40 32 A12");
    EXPECT_EQ(row(labels[2]), "160 160 17 A12");  // upright: 1 mm across
    EXPECT_EQ(row(labels[3]), "40 160 32 ア");     // CP932 shown decoded, one character
}

TEST_F(PreviewRendererTest, PadLabelsAreWrittenLastInAColourThatReads) {
    PreviewTransform big;
    big.width = big.height = 200;
    big.scale = 40;
    hostConfig().layerColor[2] = 1;  // bottom copper red; top copper stays white
    GroupShape part(std::nullopt, std::nullopt);
    part.appendChild(std::make_unique<RectShape>(Point{1, 1}, 0, 1, 2, 1, 0, 3, std::nullopt));
    part.appendChild(std::make_unique<RectShape>(Point{3, 3}, 0, 2, 2, 1, 0, 4, std::nullopt));
    struct Case {
        bool filled;
        Ops texts;
    } cases[] = {
        {false, {"text 40 160 32 ffffff 3", "text 120 80 32 ffffff 4"}},
        {true, {"text 40 160 32 000000 3", "text 120 80 32 ffffff 4"}},  // black on white copper
    };
    for (const Case& c : cases) {
        RecordingCanvas rc(200, 200);
        PreviewOptions options;
        options.filledPads = c.filled;
        options.padNumbers = true;
        drawPreview(rc, part, &big, options);
        EXPECT_EQ(rc.only("text"), c.texts) << c.filled;
        EXPECT_EQ(rc.ops[rc.ops.size() - 2], c.texts.back());  // then only the present
    }
}

TEST_F(PreviewRendererTest, ZoomKeepsThePartPointUnderTheCursor) {
    const Point min{0, 0}, max{10, 5};
    PreviewTransform fit;
    ASSERT_TRUE(fitPreviewTransform(fit, 300, 200, min, max));  // 28.5 px/mm
    struct Case {
        double factor, px, py, scale;
    } cases[] = {
        {2, 100, 50, 57},
        {1.25, 17, 180, 35.625},
        {0.8, 150, 100, 22.8},
        {8, 260, 120, 228},
    };
    for (const Case& c : cases) {
        PreviewTransform z = fit;
        const Point before = previewPartPoint(z, c.px, c.py);
        zoomPreviewAt(z, c.factor, c.px, c.py, min, max);
        EXPECT_DOUBLE_EQ(z.scale, c.scale);
        const Point after = previewPartPoint(z, c.px, c.py);
        EXPECT_NEAR(after.x, before.x, 1e-12) << c.factor;
        EXPECT_NEAR(after.y, before.y, 1e-12) << c.factor;
        // And the point is drawn at that pixel.
        EXPECT_EQ(std::trunc(z.scale * (before.x + z.ox) + 0.5), c.px);
        EXPECT_EQ(z.height - std::trunc(z.scale * (before.y + z.oy) + 0.5), c.py);
    }
}

TEST_F(PreviewRendererTest, ZoomStaysWithinItsBounds) {
    struct Case {
        Point min, max;
        double factor, scale;
    } cases[] = {
        {{0, 0}, {10, 5}, 1e6, kPreviewMaxScale},
        {{0, 0}, {10, 5}, 1e-6, 28.5 * kPreviewMinZoom},
        {{0, 0}, {5000, 10}, 1e6, 200},        // the part spans at most 1e6 pixels
        {{0, 0}, {1e6, 1}, 1e6, 1},
    };
    for (const Case& c : cases) {
        PreviewTransform z;
        ASSERT_TRUE(fitPreviewTransform(z, 300, 200, c.min, c.max));
        zoomPreviewAt(z, c.factor, 150, 100, c.min, c.max);
        EXPECT_DOUBLE_EQ(z.scale, c.scale) << c.max.x << " " << c.factor;
    }
    // Nothing for a factor that is no zoom.
    PreviewTransform z;
    ASSERT_TRUE(fitPreviewTransform(z, 300, 200, {0, 0}, {10, 5}));
    const PreviewTransform before = z;
    for (double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        zoomPreviewAt(z, bad, 10, 10, {0, 0}, {10, 5});
        EXPECT_EQ(z.scale, before.scale);
        EXPECT_EQ(z.ox, before.ox);
    }
}

TEST_F(PreviewRendererTest, PanMovesThePictureAndKeepsThePartInSight) {
    const Point min{0, 0}, max{10, 5};
    PreviewTransform z;
    ASSERT_TRUE(fitPreviewTransform(z, 300, 200, min, max));
    zoomPreviewAt(z, 4, 150, 100, min, max);  // 114 px/mm
    const Point p{3, 2};
    const double px = z.scale * (p.x + z.ox), py = z.height - z.scale * (p.y + z.oy);
    panPreview(z, 15, -7, min, max);
    EXPECT_NEAR(z.scale * (p.x + z.ox), px + 15, 1e-9);
    EXPECT_NEAR(z.height - z.scale * (p.y + z.oy), py - 7, 1e-9);
    // Dragged far to the upper right, a tenth of the surface still shows the part.
    panPreview(z, 1e7, -1e7, min, max);
    EXPECT_NEAR(z.scale * (min.x + z.ox), 300 * 0.9, 1e-6);        // its left edge at 90 %
    EXPECT_NEAR(z.height - z.scale * (min.y + z.oy), 200 * 0.1, 1e-6);  // its bottom at 10 %
}

TEST_F(PreviewRendererTest, ResizeAndMirrorKeepTheCentre) {
    PreviewTransform z;
    ASSERT_TRUE(fitPreviewTransform(z, 300, 200, {0, 0}, {10, 5}));
    zoomPreviewAt(z, 3, 40, 60, {0, 0}, {10, 5});
    const Point centre = previewPartPoint(z, 150, 100);
    resizePreview(z, 600, 500);
    EXPECT_EQ(z.width, 600);
    EXPECT_EQ(z.height, 500);
    const Point after = previewPartPoint(z, 300, 250);
    EXPECT_NEAR(after.x, centre.x, 1e-12);
    EXPECT_NEAR(after.y, centre.y, 1e-12);
    mirrorPreviewView(z);
    const Point mirrored = previewPartPoint(z, 300, 250);
    EXPECT_NEAR(mirrored.x, -centre.x, 1e-12);
    EXPECT_NEAR(mirrored.y, centre.y, 1e-12);
}

}  // namespace
