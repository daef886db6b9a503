/*
 * Checks the shape model: arc angles turned from degrees into ordered, normalised radians, arc
 * line widths fitted to the radius, rectangle sides and angle, bounds of every shape kind and of
 * nested groups, name and pin setters, and the teardown of a very deep tree. SetUp resets the
 * global host configuration before each test, because Bounds writes into flshDef and line widths
 * are read from lineDef by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config/HostConfig.h"
#include "model/Shape.h"

using namespace tarv;

namespace {

constexpr double kTwoPi = 2 * kPi;

class ShapeModelTest : public ::testing::Test {
protected:
    // hostConfig() is shared by all tests, so without the reset a changed table entry would leak
    // into whichever test runs next.
    void SetUp() override { hostConfig().reset(); }
};

TEST_F(ShapeModelTest, ArcAnglesAreOrderedAndNormalised) {
    struct Case {
        double a, b, start, end;
    } cases[] = {
        {90, 0, 0, kPi / 2},
        {-90, 90, -90 * kPi / 180 + kTwoPi - kTwoPi, 90 * kPi / 180 + kTwoPi - kTwoPi},
        {0, 360, 0, 360 * kPi / 180},
        {0, 720, 0, 720 * kPi / 180 - kTwoPi},
        {-90, 0, -90 * kPi / 180 + kTwoPi, 0 * kPi / 180 + kTwoPi},
    };
    for (const Case& c : cases) {
        ArcShape arc({0, 0}, 0, 1, 1, c.a, c.b);
        EXPECT_EQ(arc.startAngle, c.start) << c.a << " " << c.b;
        EXPECT_EQ(arc.endAngle, c.end) << c.a << " " << c.b;
        // Arcs always have square 0.
        EXPECT_EQ(arc.square, 0);
    }
    // Traced: -90..90 becomes -pi/2..pi/2, and the start stays negative.
    ArcShape half({0, 0}, 0, 1, 1, -90, 90);
    EXPECT_NEAR(half.startAngle, -kPi / 2, 1e-15);
    EXPECT_NEAR(half.endAngle, kPi / 2, 1e-15);
}

TEST_F(ShapeModelTest, ArcNormalisationEndsForAnyAngles) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These inputs must still give finite angles with 0 <= end - start <= 2pi and end <= 2pi.
    const double inputs[][2] = {{1e300, 0}, {-1e300, 1e300}, {0, 1e100}, {inf, 0},
                                {-inf, inf}, {nan, 10}, {1e7, 1e7 + 45}, {-5e6, 3}};
    for (const auto& in : inputs) {
        ArcShape arc({0, 0}, 0, 1, 1, in[0], in[1]);
        EXPECT_TRUE(std::isfinite(arc.startAngle)) << in[0] << " " << in[1];
        EXPECT_TRUE(std::isfinite(arc.endAngle));
        EXPECT_LE(arc.endAngle - arc.startAngle, kTwoPi + 1e-9);
        EXPECT_GE(arc.endAngle - arc.startAngle, 0);
        EXPECT_LE(arc.endAngle, kTwoPi + 1e-9);
    }
    // An infinite angle falls back to the full turn from 0 to 2pi.
    ArcShape fullTurn({0, 0}, 0, 1, 1, inf, 0);
    EXPECT_EQ(fullTurn.startAngle, 0);
    EXPECT_EQ(fullTurn.endAngle, kTwoPi);
}

TEST_F(ShapeModelTest, ArcRadiusAndWidthLimits) {
    // A radius of 0.01 is raised to 0.025.
    ArcShape tiny({0, 0}, 0, 1, 0.01, 0, 90);
    EXPECT_EQ(tiny.radius, 0.025);
    // Radius 0.1 with 0.3 mm: the width search settles on 0.2 mm.
    ArcShape narrowed({0, 0}, nearestLineDef(0.3), 1, 0.1, 0, 90);
    EXPECT_EQ(narrowed.sizeIndex, 2);
    EXPECT_NEAR(hostConfig().lineDef[narrowed.sizeIndex], 0.2, 1e-12);
    // No entry is narrow enough for radius 0.025: the narrowest entry is kept.
    ArcShape hopeless({0, 0}, 10, 1, 0.025, 0, 90);
    EXPECT_EQ(hopeless.sizeIndex, 0);
    // Radius 5 is wide enough for index 10 to stay.
    ArcShape wide({0, 0}, 10, 1, 5, 0, 90);
    EXPECT_EQ(wide.sizeIndex, 10);
}

TEST_F(ShapeModelTest, RectSidesAndAngle) {
    // Sides 1 x 2 are swapped so width is the longer side, and the angle gains 90 degrees in
    // radians.
    RectShape r1({0, 0}, 0, 1, 1, 2, 0);
    EXPECT_EQ(r1.width, 2);
    EXPECT_EQ(r1.height, 1);
    EXPECT_EQ(r1.angle, 90 * 0.017453292519943295);
    RectShape square({0, 0}, 0, 1, 2, 2, 0);
    EXPECT_EQ(square.width, 2);
    EXPECT_EQ(square.angle, 0);
    // Angles are reduced to [0, pi): 180 degrees gives 0, and -45 degrees gives 135, which is
    // 3pi/4.
    RectShape turned({0, 0}, 0, 1, 2, 1, 180);
    EXPECT_NEAR(turned.angle, 0, 1e-15);
    RectShape negative({0, 0}, 0, 1, 2, 1, -45);
    EXPECT_NEAR(negative.angle, 3 * kPi / 4, 1e-15);
    RectShape huge({0, 0}, 0, 1, 2, 1, 1e300);
    EXPECT_GE(huge.angle, 0);
    EXPECT_LT(huge.angle, kPi);
    RectShape named({1, 2}, 3, 4, 1, 1, 0, 7, std::string());
    EXPECT_EQ(named.pinNumber, 7);
    ASSERT_TRUE(named.pinName);  // an empty name that is present stays present
    EXPECT_EQ(*named.pinName, "");
}

TEST_F(ShapeModelTest, Bounds) {
    Point mn, mx;
    // Line entry 0.5 at (1, 1) reaches 0.25 to each side: 0.75 to 1.25.
    LandShape land({1, 1}, nearestLineDef(0.5), 1);
    land.bounds(mn, mx);
    EXPECT_DOUBLE_EQ(mn.x, 0.75);
    EXPECT_DOUBLE_EQ(mn.y, 0.75);
    EXPECT_DOUBLE_EQ(mx.x, 1.25);
    EXPECT_DOUBLE_EQ(mx.y, 1.25);

    // Flash entry 3 set to 2 gives a land from -1 to 1.
    hostConfig().flshDef[3] = 2.0;
    LandShape sq({0, 0}, 3, 1, 1);
    sq.bounds(mn, mx);
    EXPECT_EQ(mn.x, -1.0);
    EXPECT_EQ(mx.y, 1.0);

    // Radius 1 from 0 to 90 degrees with a 0.1 stroke: the endpoints widen by 0.05, giving -0.05
    // to 1.05.
    ArcShape arc({0, 0}, nearestLineDef(0.1), 1, 1, 0, 90);
    arc.bounds(mn, mx);
    EXPECT_NEAR(mn.x, -0.05, 1e-12);  // cos(pi/2) is not exactly 0
    EXPECT_NEAR(mn.y, -0.05, 1e-12);
    EXPECT_DOUBLE_EQ(mx.x, 1.05);
    EXPECT_DOUBLE_EQ(mx.y, 1.05);

    // Full circle at (2, 3), radius 1, entry 0 (0.1): 0.95 to 3.05 across and 1.95 to 4.05 up.
    ArcShape circle({2, 3}, 0, 1, 1, 0, 360);
    circle.bounds(mn, mx);
    EXPECT_DOUBLE_EQ(mn.x, 0.95);
    EXPECT_DOUBLE_EQ(mn.y, 1.95);
    EXPECT_DOUBLE_EQ(mx.x, 3.05);
    EXPECT_DOUBLE_EQ(mx.y, 4.05);

    // A 0.2 stroke from (0, 0) to (2, -1) widens each end by 0.1.
    LineShape line({0, 0}, {2, -1}, nearestLineDef(0.2), 1);
    line.bounds(mn, mx);
    EXPECT_DOUBLE_EQ(mn.x, -0.1);
    EXPECT_DOUBLE_EQ(mn.y, -1.1);
    EXPECT_DOUBLE_EQ(mx.x, 2.1);
    EXPECT_DOUBLE_EQ(mx.y, 0.1);

    RectShape upright({0, 0}, 0, 1, 1, 3, 0);  // becomes 3 x 1 at 90 degrees
    upright.bounds(mn, mx);
    EXPECT_EQ(mn.x, -0.5);
    EXPECT_EQ(mx.y, 1.5);
    // The corners of a 2 x 2 square turned 45 degrees lie sqrt(2) from the centre.
    RectShape diagonal({0, 0}, 0, 1, 2, 2, 45);
    diagonal.bounds(mn, mx);
    EXPECT_NEAR(mx.x, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(mn.y, -std::sqrt(2.0), 1e-12);

    // An empty group gives an inverted box, so taking min and max with it changes nothing.
    GroupShape empty(std::nullopt, std::nullopt);
    empty.bounds(mn, mx);
    EXPECT_EQ(mn.x, 1e200);
    EXPECT_EQ(mn.y, 1e200);
    EXPECT_EQ(mx.x, -1e200);
    EXPECT_EQ(mx.y, -1e200);
}

TEST_F(ShapeModelTest, GroupBoundsAndTranslateCoverNestedChildren) {
    // The land at 0 with a 0.1 stroke gives -0.05; the line ending at (3, 2) gives 3.05 and 2.05;
    // the empty group adds nothing.
    GroupShape part(std::string("P"), std::nullopt);
    part.appendChild(std::make_unique<LandShape>(Point{0, 0}, 0, 1));
    auto inner = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    inner->appendChild(std::make_unique<LineShape>(Point{1, 1}, Point{3, 2}, 0, 1));
    inner->appendChild(std::make_unique<GroupShape>(std::nullopt, std::nullopt));  // empty
    part.appendChild(std::move(inner));
    Point mn, mx;
    part.bounds(mn, mx);
    EXPECT_DOUBLE_EQ(mn.x, -0.05);
    EXPECT_DOUBLE_EQ(mx.x, 3.05);
    EXPECT_DOUBLE_EQ(mx.y, 2.05);
    // Translating the group by (1, -1) moves every descendant: the line's x goes 1 to 2, its y2
    // goes 2 to 1, and the land's x goes 0 to 1.
    part.translate(Point{1, -1});
    auto* line = static_cast<LineShape*>(static_cast<GroupShape*>(part.children[1].get())->children[0].get());
    EXPECT_EQ(line->x, 2);
    EXPECT_EQ(line->y2, 1);
    EXPECT_EQ(static_cast<LandShape*>(part.children[0].get())->x, 1);
}

TEST_F(ShapeModelTest, TextsAndPins) {
    GroupShape g(std::string(""), std::string("c"));
    ASSERT_TRUE(g.name);  // copied even when empty
    // An empty name given to setName clears it; setPin behaves the same for an empty or null name,
    // but still sets the number.
    g.setName("");
    EXPECT_FALSE(g.name);
    g.setComment("note");
    EXPECT_EQ(*g.comment, "note");
    // The arguments are position, height, pitch and angle, as the checks read back 1.5 as height
    // and 1.2 as pitch.
    g.setTextRecord({1, 2}, 1.5, 1.2, kPi / 2);
    EXPECT_EQ(g.text->x, 1);
    EXPECT_EQ(g.text->pitch, 1.2);
    EXPECT_EQ(g.text->height, 1.5);
    LandShape l({0, 0}, 0, 1);
    l.setPin(3, "A1");
    EXPECT_EQ(*l.pinName, "A1");
    l.setPin(4, "");
    EXPECT_EQ(l.pinNumber, 4);
    EXPECT_FALSE(l.pinName);
    l.setPin(5, static_cast<const char*>(nullptr));
    EXPECT_FALSE(l.pinName);
}

TEST_F(ShapeModelTest, DeepNestingIsDestroyedWithoutRecursion) {
    auto root = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    GroupShape* g = root.get();
    // Each level holds a land at x = i and the next group, making the tree 200000 groups deep.
    for (int i = 0; i < 200000; ++i) {
        auto child = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
        GroupShape* next = child.get();
        g->appendChild(std::make_unique<LandShape>(Point{double(i), 0}, 0, 1));
        g->appendChild(std::move(child));
        g = next;
    }
    Point mn, mx;
    root->bounds(mn, mx);
    // The deepest land sits at 199999, and its 0.1 stroke adds 0.05.
    EXPECT_DOUBLE_EQ(mx.x, 199999.05);
    // Destroying a tree this deep must not overflow the stack.
    root.reset();
}

}  // namespace
