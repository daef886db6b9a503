// Pads of KiCad s-expression footprints.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/HostConfig.h"
#include "readers/kicad_sexpr/SexprInternal.h"

using namespace tarv;

namespace {

class KicadSexprPads : public ::testing::Test {
protected:
    void SetUp() override { hostConfig().reset(); }
};

std::unique_ptr<GroupShape> pad(std::string item) { return readPad(item.data()); }

const PrimitiveShape& prim(const GroupShape& g, std::size_t i) {
    return static_cast<const PrimitiveShape&>(*g.children.at(i));
}
const LandShape& land(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Land);
    return static_cast<const LandShape&>(*g.children.at(i));
}
const LineShape& line(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Line);
    return static_cast<const LineShape&>(*g.children.at(i));
}
const RectShape& rect(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Rect);
    return static_cast<const RectShape&>(*g.children.at(i));
}
const ArcShape& arc(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Arc);
    return static_cast<const ArcShape&>(*g.children.at(i));
}

void expectLine(const LineShape& l, double x1, double y1, double x2, double y2, int sizeIndex,
                int layer) {
    EXPECT_NEAR(l.x, x1, 1e-12);
    EXPECT_NEAR(l.y, y1, 1e-12);
    EXPECT_NEAR(l.x2, x2, 1e-12);
    EXPECT_NEAR(l.y2, y2, 1e-12);
    EXPECT_EQ(l.sizeIndex, sizeIndex);
    EXPECT_EQ(l.layer, layer);
}

}  // namespace

TEST_F(KicadSexprPads, SmdRectangleOnCopperMaskAndPaste) {
    auto g = pad("(pad 1 smd rect (at 0.95 0)(size 1 0.6)(layers F.Cu F.Paste F.Mask))");
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->name.has_value());
    EXPECT_FALSE(g->comment.has_value());
    ASSERT_EQ(g->children.size(), 3u);
    const int layers[] = {TopCopper, TopMask, TopPaste};
    const double longSide[] = {1, 1.1, 1};
    const double shortSide[] = {0.6, 0.7, 0.6};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RectShape& r = rect(*g, i);
        EXPECT_EQ(r.x, 0.95);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.layer, layers[i]);
        EXPECT_DOUBLE_EQ(r.width, longSide[i]);
        EXPECT_DOUBLE_EQ(r.height, shortSide[i]);
        EXPECT_EQ(r.sizeIndex, 0);
        EXPECT_EQ(r.pinNumber, i == 0 ? 1 : 0);
        EXPECT_FALSE(r.pinName.has_value());
    }
    // Any shape word of an SMD pad gives rectangles; y is negated.
    auto round = pad("(pad 2 smd circle (at 1 2 90)(size 2 2)(layers B.Cu))");
    ASSERT_TRUE(round);
    ASSERT_EQ(round->children.size(), 1u);
    const RectShape& r = rect(*round, 0);
    EXPECT_EQ(r.y, -2);
    EXPECT_EQ(r.layer, BottomCopper);
    EXPECT_EQ(r.pinNumber, 2);
}

TEST_F(KicadSexprPads, SmdLimitsAndUnusablePads) {
    const char* rejected[] = {
        "(pad 1 smd rect (at 0 0)(size 0.005 1)(layers F.Cu))",
        "(pad 1 smd rect (at 600 0)(size 1 1)(layers F.Cu))",
        "(pad 1 smd rect (at 0 -501)(size 1 1)(layers F.Cu))",
        "(pad 1 smd rect (at 0 0)(size 1 400.5)(layers F.Cu))",
        "(pad 1 smd rect (at 0 0)(layers F.Cu))",                 // no size
        "(pad 1 smd rect (size 1 1)(layers F.Cu))",               // no position
        "(pad 1 smd rect (at nan 0)(size 1 1)(layers F.Cu))",     // not a finite number
        "(pad 1 smd rect (at 0 0)(size 1 1)(layers Dwgs.User))",  // no pad layer
        "(pad 1 thru_hole roundrect (at 0 0)(size 1 1)(drill 0.5)(layers *.Cu))",
        "(pad 1 thru_hole circle (at 0 700)(size 1 1)(drill 0.5)(layers *.Cu))",
        "(pad 1 smt rect (at 0 0)(size 1 1)(layers F.Cu))",
        "(pad 1 smd)",
        "(pad 1",
    };
    for (const char* item : rejected) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(pad(item));
    }
    // The limits themselves are allowed.
    EXPECT_TRUE(pad("(pad 1 smd rect (at -500 500)(size 0.01 400)(layers F.Cu))"));
}

TEST_F(KicadSexprPads, RoundThroughHolePadWithHole) {
    auto g = pad("(pad 2 thru_hole circle (at 2.54 0)(size 1.7 1.7)(drill 1)(layers *.Cu *.Mask))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 5u);
    const int layers[] = {TopCopper, BottomCopper, TopMask, BottomMask, Holes};
    const int sizes[] = {25, 25, 26, 26, 18};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const LandShape& l = land(*g, i);
        EXPECT_EQ(l.x, 2.54);
        EXPECT_EQ(l.y, 0);
        EXPECT_EQ(l.layer, layers[i]);
        EXPECT_EQ(l.sizeIndex, sizes[i]);
        EXPECT_EQ(l.square, 0);
        EXPECT_EQ(l.pinNumber, i == 0 ? 2 : 0);
    }
}

TEST_F(KicadSexprPads, OvalPadIsALandWithTwoStrokes) {
    auto g = pad("(pad 3 thru_hole oval (at 0 0)(size 1.7 2)(drill 1)(layers *.Cu))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 7u);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const int layer = side == 0 ? TopCopper : BottomCopper;
        const LandShape& l = land(*g, 3 * side);
        EXPECT_EQ(l.layer, layer);
        EXPECT_EQ(l.sizeIndex, 25);
        EXPECT_EQ(l.pinNumber, side == 0 ? 3 : 0);
        expectLine(line(*g, 3 * side + 1), 0, 0, 0, 0.15, 25, layer);
        expectLine(line(*g, 3 * side + 2), 0, 0, 0, -0.15, 25, layer);
    }
    EXPECT_EQ(land(*g, 6).layer, Holes);
    EXPECT_EQ(land(*g, 6).sizeIndex, 18);

    // Mask and silk of an oval are one stroke, rotated with the pad; the mask
    // stroke is 0.1 wider.
    auto turned = pad("(pad 1 thru_hole oval (at 1 1 90)(size 2 1)(drill 0.5)(layers F.Mask B.SilkS))");
    ASSERT_TRUE(turned);
    ASSERT_EQ(turned->children.size(), 3u);
    expectLine(line(*turned, 0), 1, -0.5, 1, -1.5, 19, TopMask);
    expectLine(line(*turned, 1), 1, -0.5, 1, -1.5, 18, BottomSilk);
}

TEST_F(KicadSexprPads, SlotGetsHoleLandsOutlineStrokesAndEndCaps) {
    auto g = pad("(pad 1 thru_hole oval (at 0 0)(size 1.2 1.8)(drill oval 0.6 1.2)(layers F.Cu))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 3u + 3u + 2u + 2u);
    EXPECT_EQ(land(*g, 0).layer, TopCopper);
    const double holeY[] = {0, 0.3, -0.3};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LandShape& h = land(*g, 3 + i);
        EXPECT_EQ(h.layer, Holes);
        EXPECT_EQ(h.sizeIndex, 10);
        EXPECT_NEAR(h.x, 0, 1e-12);
        EXPECT_NEAR(h.y, holeY[i], 1e-12);
    }
    expectLine(line(*g, 6), -0.3, 0.3, -0.3, -0.3, 0, Outline);
    expectLine(line(*g, 7), 0.3, 0.3, 0.3, -0.3, 0, Outline);
    const ArcShape& top = arc(*g, 8);
    EXPECT_NEAR(top.y, 0.3, 1e-12);
    EXPECT_NEAR(top.radius, 0.3, 1e-12);
    EXPECT_NEAR(top.startAngle, 0, 1e-12);
    EXPECT_NEAR(top.endAngle, kPi, 1e-12);
    EXPECT_EQ(top.layer, Outline);
    EXPECT_EQ(top.sizeIndex, 0);
    const ArcShape& bottom = arc(*g, 9);
    EXPECT_NEAR(bottom.y, -0.3, 1e-12);
    EXPECT_NEAR(bottom.startAngle, kPi, 1e-12);
    EXPECT_NEAR(bottom.endAngle, 2 * kPi, 1e-12);
    EXPECT_EQ(hairlineIndex(), 0);
}

TEST_F(KicadSexprPads, PadNames) {
    struct Case {
        const char* name;
        int number;
        std::optional<std::string> pinName;
    };
    const Case cases[] = {
        {"A12", 0, "A12"},
        {"7", 7, std::nullopt},
        {"ABCDEFGHIJKLMNOPQRST", 0, "ABCDEFGHIJKLMNO"},
        {"\"1\"", 0, "\"1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = pad(std::string("(pad ") + c.name + " smd rect (at 0 0)(size 1 1)(layers F.Cu))");
        ASSERT_TRUE(g);
        EXPECT_EQ(rect(*g, 0).pinNumber, c.number);
        EXPECT_EQ(rect(*g, 0).pinName, c.pinName);
    }
}

TEST_F(KicadSexprPads, PinGoesOnTheTopCopperOnly) {
    auto both = pad("(pad 5 smd rect (at 0 0)(size 1 1)(layers F.Cu B.Cu))");
    ASSERT_TRUE(both);
    ASSERT_EQ(both->children.size(), 2u);
    EXPECT_EQ(prim(*both, 0).pinNumber, 5);
    EXPECT_EQ(prim(*both, 1).layer, BottomCopper);
    EXPECT_EQ(prim(*both, 1).pinNumber, 0);
    auto named = pad("(pad K thru_hole circle (at 0 0)(size 1 1)(drill 0.5)(layers F.Cu B.Cu))");
    ASSERT_TRUE(named);
    EXPECT_EQ(prim(*named, 0).pinName, std::optional<std::string>("K"));
    EXPECT_FALSE(prim(*named, 1).pinName.has_value());
    auto bottom = pad("(pad K thru_hole circle (at 0 0)(size 1 1)(drill 0.5)(layers B.Cu))");
    ASSERT_TRUE(bottom);
    EXPECT_EQ(prim(*bottom, 0).layer, BottomCopper);
    EXPECT_EQ(prim(*bottom, 0).pinName, std::optional<std::string>("K"));
}

TEST_F(KicadSexprPads, PadsWithoutDrillStillGetAHoleLand) {
    for (const char* type : {"connect", "np_thru_hole", "THRU_HOLE"}) {
        SCOPED_TRACE(type);
        auto g = pad(std::string("(pad 1 ") + type + " circle (at 1 1)(size 1 1)(layers F.Cu))");
        ASSERT_TRUE(g);
        ASSERT_EQ(g->children.size(), 2u);
        EXPECT_EQ(land(*g, 1).layer, Holes);
        EXPECT_EQ(land(*g, 1).sizeIndex, 0);
        EXPECT_EQ(land(*g, 1).y, -1);
    }
}

TEST_F(KicadSexprPads, RectThroughHolePadIgnoresTheDrillOffset) {
    auto g = pad("(pad 1 thru_hole rect (at 1 2)(size 2 1.5)(drill 0.8 (offset 0.2 0))(layers *.Cu F.Mask))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 6u);
    const RectShape& top = rect(*g, 0);
    EXPECT_EQ(top.x, 1);
    EXPECT_EQ(top.y, -2);
    EXPECT_EQ(top.pinNumber, 1);
    EXPECT_EQ(top.sizeIndex, 1);  // fill line 0.15 for the 1.5 side
    const LandShape& topLand = land(*g, 1);
    EXPECT_EQ(topLand.layer, TopCopper);
    EXPECT_EQ(topLand.sizeIndex, 23);  // the short side 1.5
    EXPECT_EQ(topLand.pinNumber, 0);
    EXPECT_EQ(rect(*g, 2).layer, BottomCopper);
    EXPECT_EQ(land(*g, 3).layer, BottomCopper);
    EXPECT_DOUBLE_EQ(rect(*g, 4).height, 1.6);
    const LandShape& hole = land(*g, 5);
    EXPECT_EQ(hole.layer, Holes);
    EXPECT_EQ(hole.x, 1);
    EXPECT_EQ(hole.y, -2);
    EXPECT_EQ(hole.sizeIndex, 14);  // 0.8
}

TEST_F(KicadSexprPads, OvalCopperFollowsTheDrillOffset) {
    // The copper is shifted so that one end sits on the hole: one stroke.
    auto g = pad("(pad 1 thru_hole oval (at 0 0)(size 2 1.5)(drill 0.8 (offset 0.25 0))(layers F.Cu))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 3u);
    EXPECT_EQ(land(*g, 0).sizeIndex, 23);
    const LineShape& l = line(*g, 1);
    EXPECT_NEAR(l.x, 0.5, 1e-9);
    EXPECT_NEAR(l.x2, 0, 1e-9);
    EXPECT_EQ(land(*g, 2).layer, Holes);
    EXPECT_EQ(land(*g, 2).x, 0);
}

TEST_F(KicadSexprPads, LayerListWords) {
    struct Case {
        const char* text;
        uint32_t set;
    };
    const Case cases[] = {
        {"*.Cu *.Mask)", 0x0F},
        {"*.Paste *.SilkS)", 0xF0},
        {"f.paste b.silks)", 0x60},
        {"F.Cu F.Paste F.Mask)(net 1 GND))", 0x45},
        {"F.Cu)(net 1 B.Cu))", 0x03},  // the scan runs on while blanks follow
        {"F.Cu", 0x00},                // neither blank nor ")": the word is not compared
        {"F.CrtYd Edge.Cuts B.Fab)", 0x00},
        {"", 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(padLayerSet(c.text), c.set);
    }
}
