// Lines, arcs, circles and filled polygons of KiCad s-expression footprints.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/HostConfig.h"
#include "readers/kicad_sexpr/SexprInternal.h"

using namespace tarv;

namespace {

class KicadSexprGraphics : public ::testing::Test {
protected:
    // The readers take stroke sizes from the shared host configuration, so each test starts from
    // its reset state; the hatch test below reads its spacing from the same table.
    void SetUp() override { hostConfig().reset(); }
};

// Each wrapper takes the item by value so the reader gets a writable character buffer of its own;
// a null result means the item was rejected.
std::unique_ptr<LineShape> fpLine(std::string item) { return readFpLine(item.data()); }
std::unique_ptr<ArcShape> fpArc(std::string item) { return readFpArc(item.data()); }
std::unique_ptr<PrimitiveShape> fpCircle(std::string item) { return readFpCircle(item.data()); }
std::unique_ptr<GroupShape> fpPoly(std::string item) { return readFpPoly(item.data()); }

// The kind is checked before the static_cast, and at() throws on a bad index instead of reading
// past the children.
const LineShape& lineAt(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Line);
    return static_cast<const LineShape&>(*g.children.at(i));
}
const GroupShape& groupAt(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Group);
    return static_cast<const GroupShape&>(*g.children.at(i));
}

// Builds an fp_poly item from points with six decimals each; the default tail closes the item on
// copper with width 0, e.g. {{0, 0}} gives "(fp_poly (pts (xy 0.000000 0.000000))(layer
// F.Cu)(width 0))".
std::string polyItem(const std::vector<std::pair<double, double>>& points,
                     const std::string& tail = "(layer F.Cu)(width 0))") {
    std::string item = "(fp_poly (pts ";
    char buf[64];
    for (const auto& p : points) {
        std::snprintf(buf, sizeof buf, "(xy %.6f %.6f)", p.first, p.second);
        item += buf;
    }
    return item + ")" + tail;
}

// The same 2 by 1 rectangle that the hatch test spells out literally.
const std::vector<std::pair<double, double>> kRectangle = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};

}  // namespace

TEST_F(KicadSexprGraphics, LineFromStartToEndWithYNegated) {
    auto l = fpLine("(fp_line (start 0 0)(end 10 0)(layer F.SilkS)(width 0.12))");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->x, 0);
    EXPECT_EQ(l->x2, 10);
    EXPECT_EQ(l->sizeIndex, 0);
    EXPECT_EQ(l->layer, TopSilk);
    EXPECT_EQ(l->square, 0);
    // Fields may come in any order. With start given twice, the expected y of 2 is the later
    // start's -2 negated, and end's -4 becomes 4. A width of 150 is still accepted and gets size
    // index 255.
    auto any = fpLine("(fp_line (width 150)(layer Edge.Cuts)(end 3 -4)(start 1 2)(start 1 -2))");
    ASSERT_TRUE(any);
    EXPECT_EQ(any->y, 2);
    EXPECT_EQ(any->y2, 4);
    EXPECT_EQ(any->layer, Outline);
    EXPECT_EQ(any->sizeIndex, 255);
}

TEST_F(KicadSexprGraphics, LineArcAndCircleLimits) {
    // Each item breaks one rule: a width too thin or too wide, a layer with no mapping, a
    // coordinate out of range, a missing end, layer or angle, or a number that is not finite.
    const char* rejected[] = {
        "(fp_line (start 0 0)(end 10 0)(layer F.SilkS)(width 0.001))",
        "(fp_line (start 0 0)(end 10 0)(layer F.SilkS)(width 300))",
        "(fp_line (start 0 0)(end 10 0)(layer Dwgs.User)(width 0.12))",
        "(fp_line (start 0 0)(end 500 0)(layer F.SilkS)(width 0.12))",
        "(fp_line (start 0 0)(layer F.SilkS)(width 0.12))",
        "(fp_line (start 0 0)(end 1 0)(width 0.12))",
        "(fp_line (start 0 0)(end inf 0)(layer F.SilkS)(width 0.12))",
        "(fp_arc (start 0 0)(end 1 0)(layer F.SilkS)(width 0.15))",  // no angle
        "(fp_arc (start 0 0)(end 1 0)(angle nan)(layer F.SilkS)(width 0.15))",
        "(fp_arc (start 0 0)(end 1 0)(angle 90)(layer F.SilkS)(width 300))",
        "(fp_circle (center 0 0)(end 1 0)(layer F.SilkS)(width 150))",
        "(fp_circle (center 0 0)(end 1 0)(layer B.CrtYd)(width 0.1))",
        "(fp_circle (center 0 -500)(end 1 0)(layer F.SilkS)(width 0.1))",
    };
    for (const char* item : rejected) {
        SCOPED_TRACE(item);
        std::string text = item;
        bool made = false;
        // rfind with position 0 is a starts-with test that picks the reader for the item's
        // keyword; made stays false if no keyword matches.
        if (text.rfind("(fp_line", 0) == 0) made = fpLine(text) != nullptr;
        if (text.rfind("(fp_arc", 0) == 0) made = fpArc(text) != nullptr;
        if (text.rfind("(fp_circle", 0) == 0) made = fpCircle(text) != nullptr;
        EXPECT_FALSE(made);
    }
}

TEST_F(KicadSexprGraphics, ArcRunsFromItsStartPointBySweptAngle) {
    // The start is the centre and the end lies on the arc, so (0 0) to (1 0) gives radius 1. A
    // sweep of +90 is expected as 3π/2 to 2π and a sweep of -90 as 0 to π/2, so positive sweeps
    // run clockwise in the model.
    auto cw = fpArc("(fp_arc (start 0 0)(end 1 0)(angle 90)(layer F.SilkS)(width 0.15))");
    ASSERT_TRUE(cw);
    EXPECT_EQ(cw->radius, 1);
    EXPECT_DOUBLE_EQ(cw->startAngle, 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(cw->endAngle, 2 * kPi);
    EXPECT_EQ(cw->sizeIndex, 1);
    EXPECT_EQ(cw->layer, TopSilk);
    auto ccw = fpArc("(fp_arc (start 0 0)(end 1 0)(angle -90)(layer F.SilkS)(width 0.15))");
    ASSERT_TRUE(ccw);
    EXPECT_DOUBLE_EQ(ccw->startAngle, 0);
    EXPECT_DOUBLE_EQ(ccw->endAngle, kPi / 2);
    // KiCad's y points down: a start point below the centre in the file is above it here.
    auto up = fpArc("(fp_arc (start 1 1)(end 1 -1)(angle 180)(layer F.Cu)(width 0.2))");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->x, 1);
    EXPECT_EQ(up->y, -1);
    EXPECT_EQ(up->radius, 2);
    // Clockwise from the top point: the right half.
    EXPECT_DOUBLE_EQ(up->startAngle, -kPi / 2);
    EXPECT_DOUBLE_EQ(up->endAngle, kPi / 2);
}

TEST_F(KicadSexprGraphics, CircleIsARingOrAFilledDisc) {
    // A 0.6 stroke on radius 0.3 reaches the centre, so a filled Land is expected. A 0.5 stroke on
    // the same radius leaves a hole and stays a full-turn arc.
    auto disc = fpCircle("(fp_circle (center 0 0)(end 0.3 0)(layer F.SilkS)(width 0.6))");
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->kind, Land);
    EXPECT_EQ(disc->sizeIndex, 20);
    EXPECT_EQ(disc->layer, TopSilk);
    auto ring = fpCircle("(fp_circle (center 1 2)(end 1.3 2)(layer F.SilkS)(width 0.5))");
    ASSERT_TRUE(ring);
    ASSERT_EQ(ring->kind, Arc);
    const auto& a = static_cast<const ArcShape&>(*ring);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, -2);
    EXPECT_NEAR(a.radius, 0.3, 1e-12);
    EXPECT_EQ(a.startAngle, 0);
    EXPECT_DOUBLE_EQ(a.endAngle, 2 * kPi);
    EXPECT_EQ(a.sizeIndex, 8);
    // Unlike a line, a circle without a layer is accepted and gets layer 0.
    auto noLayer = fpCircle("(fp_circle (center 0 0)(end 1 0)(width 0.1))");
    ASSERT_TRUE(noLayer);
    EXPECT_EQ(noLayer->layer, 0);
}

TEST_F(KicadSexprGraphics, RectanglePolygonGetsOutlineAndExactHatch) {
    // The outline is a " LOOP" group of one stroke per edge. The fourth stroke closes it from (0,
    // 1) back to (0, 0), with y negated to (0, -1) and (0, 0).
    auto g = fpPoly("(fp_poly (pts (xy 0 0)(xy 2 0)(xy 2 1)(xy 0 1))(layer F.Cu)(width 0))");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, std::optional<std::string>(" PAINTED"));
    ASSERT_EQ(g->children.size(), 2u);
    const GroupShape& loop = groupAt(*g, 0);
    EXPECT_EQ(loop.name, std::optional<std::string>(" LOOP"));
    ASSERT_EQ(loop.children.size(), 4u);
    const LineShape& closing = lineAt(loop, 3);
    EXPECT_EQ(closing.x, 0);
    EXPECT_EQ(closing.y, -1);
    EXPECT_EQ(closing.x2, 0);
    EXPECT_EQ(closing.y2, 0);
    EXPECT_EQ(closing.layer, TopCopper);

    const GroupShape& hatch = groupAt(*g, 1);
    EXPECT_EQ(hatch.name, std::optional<std::string>(" LINES"));
    // Scan lines every 0.09 from -1 + 0.09 while below -0.05.
    ASSERT_EQ(hatch.children.size(), 10u);
    // With the reset config lineDef[0] is 0.1, so the step is 0.09: lines run at -0.91, -0.82, ...
    // down to -0.10. The next one, -0.01, is not below -0.05, which gives 10 lines. Exact equality
    // holds only if the reader's values round the same way as this running sum.
    double y = -1.0;
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        y += 0.9 * hostConfig().lineDef[0];
        const LineShape& s = lineAt(hatch, i);
        EXPECT_EQ(s.x, 0);
        EXPECT_EQ(s.x2, 2);
        EXPECT_EQ(s.y, y);
        EXPECT_EQ(s.y2, y);
        EXPECT_EQ(s.sizeIndex, 0);
        EXPECT_EQ(s.layer, TopCopper);
    }
    EXPECT_NEAR(lineAt(hatch, 0).y, -0.91, 1e-12);
    EXPECT_NEAR(lineAt(hatch, 9).y, -0.1, 1e-12);
}

TEST_F(KicadSexprGraphics, RepeatedFirstPointClosesTheOutline) {
    // Five points give four strokes, so the repeated first point adds no extra edge.
    auto points = kRectangle;
    points.push_back(points.front());
    auto g = fpPoly(polyItem(points));
    ASSERT_TRUE(g);
    EXPECT_EQ(groupAt(*g, 0).children.size(), 4u);
}

TEST_F(KicadSexprGraphics, PointCountLimits) {
    std::vector<std::pair<double, double>> points = {{0, 0}, {2, 0}, {2, 1}};
    // The added points run along y = 1 from x = 2 down to 0; the first repeats (2, 1), yet all
    // 3000 points still count as strokes. One more point, or only two points, is rejected.
    for (int i = 0; i < 2997; ++i) points.push_back({2.0 - 2.0 * i / 2996, 1});
    ASSERT_EQ(points.size(), 3000u);
    auto full = fpPoly(polyItem(points));
    ASSERT_TRUE(full);
    EXPECT_EQ(groupAt(*full, 0).children.size(), 3000u);
    points.push_back({0, 0.5});
    EXPECT_FALSE(fpPoly(polyItem(points)));
    EXPECT_FALSE(fpPoly(polyItem({{0, 0}, {2, 0}})));
}

TEST_F(KicadSexprGraphics, PolygonSyntax) {
    const std::string good = "(xy 0 0)(xy 2 0)(xy 2 1)";
    struct Case {
        std::string item;
        bool made;
    };
    // Inside xy a double space is accepted, but a space before ")" or a comma is not. Layer must
    // come before width, width cannot be spelled stroke, and pts must come first. Huge, NaN or
    // truncated values are rejected.
    const Case cases[] = {
        {"(fp_poly (pts " + good + "(xy 0 1))(layer F.Cu)(width 0))", true},
        {"(fp_poly (pts " + good + "(xy 0  1))(layer F.Cu)(width 0))", true},
        {"(fp_poly (pts " + good + "(xy 0 1 ))(layer F.Cu)(width 0))", false},
        {"(fp_poly (pts " + good + "(xy 0,1))(layer F.Cu)(width 0))", false},
        {"(fp_poly (pts    " + good + ")(layer F.SilkS)(width 0.2))", true},
        {"(fp_poly (pts " + good + ")(layer Dwgs.User)(width 0))", false},
        {"(fp_poly (pts " + good + ")(width 0)(layer F.Cu))", false},
        {"(fp_poly (pts " + good + ")(layer F.Cu)(stroke 0))", false},
        {"(fp_poly (xy 0 0)(pts " + good + ")(layer F.Cu)(width 0))", false},
        {"(fp_poly (pts " + good + "(xy 1e300 0))(layer F.Cu)(width 0))", false},
        {"(fp_poly (pts " + good + "(xy 0 -1e300))(layer F.Cu)(width 0))", false},
        {"(fp_poly (pts " + good + "(xy nan 1))(layer F.Cu)(width 0))", false},
        {"(fp_poly (pts " + good, false},
        {"(fp_poly (pts ", false},
        {"(fp_poly ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(fpPoly(c.item) != nullptr, c.made);
    }
}

TEST_F(KicadSexprGraphics, PolygonTooSmallForAStrokeIsDropped) {
    // A triangle only 0.05 high, thinner than the 0.1 default stroke, yields no shape.
    EXPECT_FALSE(fpPoly(polyItem({{0, 0}, {1, 0}, {0, 0.05}})));
}

TEST_F(KicadSexprGraphics, CrossingsAndSorting) {
    // The triangle (0, 0), (1, 1), (2, 0) is crossed by scan lines at y = 1 (the apex) and y =
    // 0.5.
    GroupShape outline(std::string(" LOOP"), std::nullopt);
    outline.appendChild(std::make_unique<LineShape>(Point{0, 0}, Point{1, 1}, 0, 1));
    outline.appendChild(std::make_unique<LineShape>(Point{1, 1}, Point{2, 0}, 0, 1));
    outline.appendChild(std::make_unique<LineShape>(Point{2, 0}, Point{0, 0}, 0, 1));
    // The buffer is prefilled with 9 so that any write outside the expected slots shows up.
    double buffer[4] = {9, 9, 9, 9};
    // A vertex on the scan line is reported by both of its strokes.
    ASSERT_EQ(scanLineCrossings(1, outline, buffer, 4), 2u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 1);
    ASSERT_EQ(scanLineCrossings(0.5, outline, buffer, 4), 2u);
    EXPECT_EQ(buffer[0], 0.5);
    EXPECT_EQ(buffer[1], 1.5);
    // The buffer is never written past its capacity.
    ASSERT_EQ(scanLineCrossings(0.5, outline, buffer, 1), 1u);
    // buffer[1] still holds 1.5 from the previous call: with capacity 1 the count stops at 1 and
    // nothing more is written.
    EXPECT_EQ(buffer[1], 1.5);

    double values[] = {3, 1, 2, 1, -4};
    // Sorting is ascending in place, keeps duplicates and returns the count; a count of 0 is
    // allowed.
    EXPECT_EQ(sortCrossings(values, 5), 5u);
    EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double>{-4, 1, 1, 2, 3}));
    EXPECT_EQ(sortCrossings(values, 0), 0u);
}
