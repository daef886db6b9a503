#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "config/HostConfig.h"
#include "model/Shape.h"
#include "preview/PreviewRenderer.h"

using namespace tarv;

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
    auto root = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    GroupShape* g = root.get();
    for (int i = 0; i < 100000; ++i) {
        auto child = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
        GroupShape* next = child.get();
        g->appendChild(std::move(child));
        g = next;
    }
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

}  // namespace
