// Pads of KiCad s-expression footprints.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/LineReader.h"
#include "config/HostConfig.h"
#include "readers/kicad_sexpr/SexprInternal.h"
#include "readers/kicad_sexpr/SexprReader.h"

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

const GroupShape& group(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Group);
    return static_cast<const GroupShape&>(*g.children.at(i));
}

// The corners a " PAINTED" group's outline runs through, in its order.
std::vector<Point> outlineCorners(const GroupShape& painted) {
    EXPECT_EQ(painted.name, std::string(" PAINTED"));
    std::vector<Point> corners;
    const GroupShape& loop = group(painted, 0);
    EXPECT_EQ(loop.name, std::string(" LOOP"));
    for (const auto& c : loop.children) {
        const auto& l = static_cast<const LineShape&>(*c);
        corners.push_back({l.x, l.y});
    }
    EXPECT_EQ(group(painted, 1).name, std::string(" LINES"));
    EXPECT_FALSE(group(painted, 1).empty());
    return corners;
}

// Every wanted corner is one of the outline's, and there are no others.
void expectCorners(const GroupShape& painted, std::vector<Point> want, int sizeIndex, int layer) {
    const std::vector<Point> got = outlineCorners(painted);
    ASSERT_EQ(got.size(), want.size());
    for (const Point& w : want) {
        bool found = false;
        for (const Point& g : got) found = found || (std::fabs(g.x - w.x) < 1e-6 && std::fabs(g.y - w.y) < 1e-6);
        EXPECT_TRUE(found) << "no corner at " << w.x << ", " << w.y;
    }
    const auto& first = static_cast<const LineShape&>(*group(painted, 0).children.front());
    EXPECT_EQ(first.sizeIndex, sizeIndex);
    EXPECT_EQ(first.layer, layer);
}

// The footprints of the corpus library Diode_SMD.pretty.
std::string diodeFile(const std::string& name) {
    return std::string(TARV_CORPUS_DIR) + "/kicad_mod/Diode_SMD.pretty/" + name + ".kicad_mod";
}
bool corpusDiodes() {
    LineReader in;
    return in.open(diodeFile("D_QFN_3.3x3.3mm_P0.65mm"), LineReader::Mode::Text);
}
std::unique_ptr<GroupShape> loadDiode(const std::string& name) {
    LineReader in;
    if (!in.open(diodeFile(name), LineReader::Mode::Text)) return nullptr;
    return readSexprModule(in, name);
}

// The pad groups of a part (nameless groups), in file order.
std::vector<const GroupShape*> padGroups(const GroupShape& part) {
    std::vector<const GroupShape*> pads;
    for (const auto& c : part.children)
        if (c->kind == Group && !static_cast<const GroupShape&>(*c).name)
            pads.push_back(static_cast<const GroupShape*>(c.get()));
    return pads;
}

std::vector<int> layersOfPad(const GroupShape& g) {
    std::vector<int> layers;
    for (const auto& c : g.children) layers.push_back(static_cast<const PrimitiveShape&>(*c).layer);
    return layers;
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
    // Every other shape word of an SMD pad gives the rectangle: rounded and
    // chamfered corners are left square, a trapezoid without a delta is its
    // rectangle, a custom pad's rectangular anchor too; y is negated.
    for (const char* shape : {"oval", "roundrect", "roundrect (roundrect_rratio 0.25)"
                              "(chamfer_ratio 0.2)(chamfer top_left bottom_right)",
                              "trapezoid", "trapezoid (rect_delta 0 0)",
                              "custom (options (clearance outline)(anchor rect))"}) {
        SCOPED_TRACE(shape);
        auto other = pad(std::string("(pad 2 smd ") + shape + " (at 1 2 90)(size 2 1)(layers B.Cu))");
        ASSERT_TRUE(other);
        ASSERT_EQ(other->children.size(), 1u);
        const RectShape& r = rect(*other, 0);
        EXPECT_EQ(r.y, -2);
        EXPECT_EQ(r.layer, BottomCopper);
        EXPECT_EQ(r.pinNumber, 2);
    }
}

TEST_F(KicadSexprPads, RoundSmdPadIsADiscOfItsSizeX) {
    // KiCad draws "smd circle" as a disc of diameter sizeX: lands of 2 on the
    // copper and paste, 2 + 0.1 on the mask, all at (1, -2).
    auto g = pad("(pad 2 smd circle (at 1 2 90)(size 2 2)(layers B.Cu B.Mask B.Paste))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 3u);
    const int layers[] = {BottomCopper, BottomMask, BottomPaste};
    const double sizes[] = {2.0, 2.1, 2.0};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LandShape& l = land(*g, i);
        EXPECT_EQ(l.x, 1);
        EXPECT_EQ(l.y, -2);
        EXPECT_EQ(l.layer, layers[i]);
        EXPECT_EQ(l.sizeIndex, nearestLineDef(sizes[i]));
        EXPECT_EQ(l.pinNumber, i == 0 ? 2 : 0);
    }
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
        "(pad 1 thru_hole chamfered (at 0 0)(size 1 1)(drill 0.5)(layers *.Cu))",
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
        // Quotes are no part of the name.
        {"\"6\"", 6, std::nullopt},
        {"\"A1\"", 0, "A1"},
        {"\"\"", 0, std::nullopt},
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

TEST_F(KicadSexprPads, RectThroughHoleCopperFollowsTheDrillOffset) {
    // KiCad centres the copper at the position plus the offset: (1 + 0.2, -2);
    // the hole stays at (1, -2).
    auto g = pad("(pad 1 thru_hole rect (at 1 2)(size 2 1.5)(drill 0.8 (offset 0.2 0))(layers *.Cu F.Mask))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 6u);
    const RectShape& top = rect(*g, 0);
    EXPECT_DOUBLE_EQ(top.x, 1.2);
    EXPECT_EQ(top.y, -2);
    EXPECT_EQ(top.pinNumber, 1);
    EXPECT_EQ(top.sizeIndex, 1);  // fill line 0.15 for the 1.5 side
    const LandShape& topLand = land(*g, 1);
    EXPECT_EQ(topLand.layer, TopCopper);
    EXPECT_DOUBLE_EQ(topLand.x, 1.2);
    EXPECT_EQ(topLand.sizeIndex, 23);  // the short side 1.5
    EXPECT_EQ(topLand.pinNumber, 0);
    EXPECT_EQ(rect(*g, 2).layer, BottomCopper);
    EXPECT_EQ(land(*g, 3).layer, BottomCopper);
    EXPECT_DOUBLE_EQ(rect(*g, 4).height, 1.6);
    EXPECT_DOUBLE_EQ(rect(*g, 4).x, 1.2);
    const LandShape& hole = land(*g, 5);
    EXPECT_EQ(hole.layer, Holes);
    EXPECT_EQ(hole.x, 1);
    EXPECT_EQ(hole.y, -2);
    EXPECT_EQ(hole.sizeIndex, 14);  // 0.8
}

TEST_F(KicadSexprPads, DrillOffsetTurnsWithThePadAndItsYIsNegated) {
    struct Case {
        const char* item;
        double x, y;  // the copper centre
    };
    const Case cases[] = {
        // Turned by 180 degrees, +1.1 along x points back: 5 - 1.1.
        {"(pad 2 thru_hole rect (at 5 0 180)(size 4.5 3.3)(drill 1.2 (offset 1.1 0))(layers F.Cu))", 3.9, 0},
        // KiCad's +0.5 in y is downwards, -0.5 with y up; turned by 90
        // degrees counter-clockwise that points along +x.
        {"(pad 1 thru_hole circle (at 0 0 90)(size 2 2)(drill 1 (offset 0 0.5))(layers F.Cu))", 0.5, 0},
        // Unturned, the same offset moves the copper to y = -0.5.
        {"(pad 1 thru_hole circle (at 0 0)(size 2 2)(drill 1 (offset 0 0.5))(layers F.Cu))", 0, -0.5},
        // An oval drill's offset is applied as well.
        {"(pad 1 thru_hole circle (at 0 0)(size 3 3)(drill oval 1 2 (offset 0.3 0))(layers F.Cu))", 0.3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto g = pad(c.item);
        ASSERT_TRUE(g);
        const PrimitiveShape& copper = prim(*g, 0);
        EXPECT_EQ(copper.layer, TopCopper);
        EXPECT_NEAR(copper.x, c.x, 1e-12);
        EXPECT_NEAR(copper.y, c.y, 1e-12);
        // The hole (the first hole land) stays at the pad position.
        for (const auto& child : g->children) {
            const auto& p = static_cast<const PrimitiveShape&>(*child);
            if (p.layer != Holes) continue;
            EXPECT_NEAR(p.y, 0, 1e-12);
            break;
        }
    }
}

TEST_F(KicadSexprPads, OvalCopperFollowsTheDrillOffset) {
    // A 2 x 1.5 oval is a stroke of width 1.5 whose round ends are 0.25 from
    // its centre; the offset 0.25 puts that centre at (0.25, 0), so the
    // strokes reach (0.5, 0) and (0, 0); the hole stays at (0, 0).
    auto g = pad("(pad 1 thru_hole oval (at 0 0)(size 2 1.5)(drill 0.8 (offset 0.25 0))(layers F.Cu))");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 4u);
    EXPECT_EQ(land(*g, 0).sizeIndex, 23);
    EXPECT_NEAR(land(*g, 0).x, 0.25, 1e-12);
    expectLine(line(*g, 1), 0.25, 0, 0.5, 0, 23, TopCopper);
    expectLine(line(*g, 2), 0.25, 0, 0, 0, 23, TopCopper);
    EXPECT_EQ(land(*g, 3).layer, Holes);
    EXPECT_EQ(land(*g, 3).x, 0);
}

TEST_F(KicadSexprPads, ThroughHoleRoundedTrapezoidAndCustomPads) {
    struct Case {
        const char* shape;
        ShapeType copper;
    };
    // Rounded rectangles and trapezoids without a delta are drawn as their
    // rectangle, custom pads as their anchor (a circle unless the options say
    // rect).
    const Case cases[] = {
        {"roundrect (at 1 1)(size 2 1.5)(drill 0.8)(roundrect_rratio 0.25)", Rect},
        {"trapezoid (at 1 1)(size 2 1.5)(rect_delta 0 0)(drill 0.8)", Rect},
        {"custom (at 1 1)(size 2 1.5)(drill 0.8)(options (clearance outline)(anchor rect))", Rect},
        {"custom (at 1 1)(size 2 2)(drill 0.8)(options (clearance outline)(anchor circle))", Land},
        {"custom (at 1 1)(size 2 2)(drill 0.8)", Land},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        auto g = pad(std::string("(pad 1 thru_hole ") + c.shape + "(layers *.Cu *.Mask))");
        ASSERT_TRUE(g);
        EXPECT_EQ(g->children.front()->kind, c.copper);
        EXPECT_EQ(prim(*g, 0).layer, TopCopper);
        EXPECT_EQ(prim(*g, 0).x, 1);
        EXPECT_EQ(prim(*g, 0).y, -1);
        EXPECT_EQ(prim(*g, 0).pinNumber, 1);
        if (c.copper == Rect) {
            EXPECT_DOUBLE_EQ(rect(*g, 0).width, 2);
            EXPECT_DOUBLE_EQ(rect(*g, 0).height, 1.5);
        } else {
            EXPECT_EQ(land(*g, 0).sizeIndex, nearestLineDef(2));
        }
        // The hole comes last: 0.8 at the pad position.
        const auto& hole = static_cast<const LandShape&>(*g->children.back());
        EXPECT_EQ(hole.layer, Holes);
        EXPECT_EQ(hole.sizeIndex, 14);
        EXPECT_EQ(hole.y, -1);
    }
}

TEST_F(KicadSexprPads, UnplatedHoleNoLargerThanItsDrillHasNoCopper) {
    // KiCad leaves no copper around such a hole; its mask and hole stay.
    auto bare = pad("(pad \"\" np_thru_hole circle (at 0 0)(size 3 3)(drill 3)(layers *.Cu *.Mask))");
    ASSERT_TRUE(bare);
    ASSERT_EQ(bare->children.size(), 3u);
    EXPECT_EQ(land(*bare, 0).layer, TopMask);
    EXPECT_EQ(land(*bare, 1).layer, BottomMask);
    EXPECT_EQ(land(*bare, 2).layer, Holes);
    auto rectBare = pad("(pad \"\" np_thru_hole rect (at 0 0)(size 1 1)(drill 1.2)(layers *.Cu *.Mask))");
    ASSERT_TRUE(rectBare);
    EXPECT_EQ(layersOfPad(*rectBare), (std::vector<int>{TopMask, BottomMask, Holes}));
    // A larger pad keeps its copper, as a plated one always does.
    auto ringed = pad("(pad \"\" np_thru_hole circle (at 0 0)(size 3.5 3.5)(drill 3)(layers *.Cu *.Mask))");
    ASSERT_TRUE(ringed);
    EXPECT_EQ(ringed->children.size(), 5u);
    auto plated = pad("(pad 1 thru_hole circle (at 0 0)(size 3 3)(drill 3)(layers *.Cu *.Mask))");
    ASSERT_TRUE(plated);
    EXPECT_EQ(plated->children.size(), 5u);
}

TEST_F(KicadSexprPads, PadWithoutSizeGivesNoShape) {
    for (const char* shape : {"rect", "circle", "oval"}) {
        SCOPED_TRACE(shape);
        EXPECT_FALSE(pad(std::string("(pad 1 thru_hole ") + shape +
                         " (at 0 0)(drill 1)(layers *.Cu *.Mask))"));
    }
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
        // Quoted names are the same layers; F&B.Cu is both copper layers.
        {"\"F.Cu\" \"B.Mask\")", 0x09},
        {"\"*.Cu\" \"*.Mask\")", 0x0F},
        {"F&B.Cu *.Mask)", 0x0F},
        {"", 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(padLayerSet(c.text), c.set);
    }
}

// ---- custom pads ---------------------------------------------------------------

TEST_F(KicadSexprPads, CustomPadDrawingsTurnWithThePadOntoEachOfItsLayers) {
    // Each pad: the anchor (a 0.5 rectangle with the pin) on F.Cu and F.Mask,
    // then its drawing on F.Cu and on F.Mask, the mask's 0.1 mm wider.
    struct Case {
        const char* what;
        const char* at;
        const char* drawing;
        void (*check)(const GroupShape& pad, std::size_t first);
    };
    const Case cases[] = {
        {"segment, turned 90 degrees: (1, 0) of the pad lands 1 up from it", "1 2 90",
         "(gr_line (start 0 0)(end 1 0)(width 0.2))",
         [](const GroupShape& g, std::size_t i) {
             expectLine(line(g, i), 1, -2, 1, -1, nearestLineDef(0.2), TopCopper);
             expectLine(line(g, i + 1), 1, -2, 1, -1, nearestLineDef(0.3), TopMask);
         }},
        {"arc of 90 degrees from (1, 0) round the pad's centre, turned with it", "2 0 90",
         "(gr_arc (start 0 0)(end 1 0)(angle 90)(width 0.1))",
         [](const GroupShape& g, std::size_t i) {
             // Unturned it would run from -90 to 0 degrees; turned, from 0 to 90.
             for (std::size_t k = 0; k < 2; ++k) {
                 const ArcShape& a = arc(g, i + k);
                 EXPECT_NEAR(a.x, 2, 1e-12);
                 EXPECT_NEAR(a.y, 0, 1e-12);
                 EXPECT_NEAR(a.radius, 1, 1e-12);
                 EXPECT_NEAR(a.startAngle, 0, 1e-12);
                 EXPECT_NEAR(a.endAngle, kPi / 2, 1e-12);
             }
             EXPECT_EQ(arc(g, i).sizeIndex, nearestLineDef(0.1));
             EXPECT_EQ(arc(g, i + 1).sizeIndex, nearestLineDef(0.2));
             EXPECT_EQ(arc(g, i + 1).layer, TopMask);
         }},
        {"ring", "0 0", "(gr_circle (center 0.5 0)(end 1 0)(width 0.1))",
         [](const GroupShape& g, std::size_t i) {
             const ArcShape& a = arc(g, i);
             EXPECT_EQ(a.x, 0.5);
             EXPECT_NEAR(a.radius, 0.5, 1e-12);
             EXPECT_NEAR(a.endAngle - a.startAngle, 2 * kPi, 1e-12);
             EXPECT_EQ(a.sizeIndex, nearestLineDef(0.1));
             EXPECT_EQ(arc(g, i + 1).sizeIndex, nearestLineDef(0.2));
         }},
        {"circle of width 0: a disc", "0 0", "(gr_circle (center 0 1)(end 0.5 1)(width 0))",
         [](const GroupShape& g, std::size_t i) {
             EXPECT_EQ(land(g, i).x, 0);
             EXPECT_EQ(land(g, i).y, -1);
             EXPECT_EQ(land(g, i).sizeIndex, nearestLineDef(1.0));
             EXPECT_EQ(land(g, i).pinNumber, 0);
             EXPECT_EQ(land(g, i + 1).sizeIndex, nearestLineDef(1.1));
             EXPECT_EQ(land(g, i + 1).layer, TopMask);
         }},
        {"polygon, filled, turned 90 degrees", "0 0 90",
         "(gr_poly (pts (xy 0 0)(xy 2 0)(xy 2 1)(xy 0 1))(width 0))",
         [](const GroupShape& g, std::size_t i) {
             // (x, y) of the file's frame is (x, -y) unturned and (y, x) turned.
             // The copper's strokes run half a stroke inside the edge; the
             // mask's, 0.1 mm wider, along it.
             expectCorners(group(g, i), {{0.05, 0.05}, {0.05, 1.95}, {0.95, 1.95}, {0.95, 0.05}},
                           nearestLineDef(0), TopCopper);
             expectCorners(group(g, i + 1), {{0, 0}, {0, 2}, {1, 2}, {1, 0}}, nearestLineDef(0.1),
                           TopMask);
         }},
        {"rectangle of width 0: filled", "0 0", "(gr_rect (start -1 -0.5)(end 1 0.5)(width 0))",
         [](const GroupShape& g, std::size_t i) {
             expectCorners(group(g, i), {{-0.95, 0.45}, {0.95, 0.45}, {0.95, -0.45}, {-0.95, -0.45}},
                           nearestLineDef(0), TopCopper);
         }},
        {"rectangle without fill: its four sides", "0 0",
         "(gr_rect (start -1 -0.5)(end 1 0.5)(width 0.1)(fill none))",
         [](const GroupShape& g, std::size_t i) {
             expectLine(line(g, i), -1, 0.5, 1, 0.5, nearestLineDef(0.1), TopCopper);
             expectLine(line(g, i + 1), 1, 0.5, 1, -0.5, nearestLineDef(0.1), TopCopper);
             expectLine(line(g, i + 2), 1, -0.5, -1, -0.5, nearestLineDef(0.1), TopCopper);
             expectLine(line(g, i + 3), -1, -0.5, -1, 0.5, nearestLineDef(0.1), TopCopper);
             expectLine(line(g, i + 4), -1, 0.5, 1, 0.5, nearestLineDef(0.2), TopMask);
         }},
        {"polygon without fill: its sides, closed", "0 0",
         "(gr_poly (pts (xy 0 0)(xy 2 0)(xy 2 1))(width 0.2)(fill none))",
         [](const GroupShape& g, std::size_t i) {
             expectLine(line(g, i), 0, 0, 2, 0, nearestLineDef(0.2), TopCopper);
             expectLine(line(g, i + 1), 2, 0, 2, -1, nearestLineDef(0.2), TopCopper);
             expectLine(line(g, i + 2), 2, -1, 0, 0, nearestLineDef(0.2), TopCopper);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = pad(std::string("(pad 1 smd custom (at ") + c.at +
                     ")(size 0.5 0.5)(layers F.Cu F.Mask)(zone_connect 0)"
                     "(options (clearance outline)(anchor rect))(primitives " +
                     c.drawing + "))");
        ASSERT_TRUE(g);
        // The anchor keeps the pin; the drawings carry none.
        EXPECT_EQ(rect(*g, 0).pinNumber, 1);
        EXPECT_DOUBLE_EQ(rect(*g, 0).width, 0.5);
        EXPECT_EQ(rect(*g, 1).layer, TopMask);
        c.check(*g, 2);
        for (std::size_t i = 2; i < g->children.size(); ++i)
            EXPECT_TRUE(g->children[i]->kind == Group || prim(*g, i).pinNumber == 0) << i;
    }
}

TEST_F(KicadSexprPads, CustomPadAnchorsSidesAndDrillOffsets) {
    // A round anchor makes an SMD custom pad a disc; the drawings follow.
    auto round = pad("(pad A smd custom (at 1 1)(size 0.6 0.6)(layers B.Cu)"
                     "(options (clearance outline)(anchor circle))"
                     "(primitives (gr_line (start 0 0)(end 0 1)(width 0.3))))");
    ASSERT_TRUE(round);
    ASSERT_EQ(round->children.size(), 2u);
    EXPECT_EQ(land(*round, 0).sizeIndex, nearestLineDef(0.6));
    EXPECT_EQ(land(*round, 0).pinName, std::string("A"));
    EXPECT_EQ(land(*round, 0).layer, BottomCopper);
    // On the back the file already holds the drawing as seen from the top.
    expectLine(line(*round, 1), 1, -1, 1, -2, nearestLineDef(0.3), BottomCopper);

    // A drilled custom pad's drawings sit with its copper, off the hole.
    auto drilled = pad("(pad 1 thru_hole custom (at 0 0)(size 1 1)(drill 0.5 (offset 1 0))"
                       "(layers *.Cu)(options (anchor circle))"
                       "(primitives (gr_line (start 0 0)(end 1 0)(width 0.2))))");
    ASSERT_TRUE(drilled);
    ASSERT_EQ(drilled->children.size(), 5u);
    EXPECT_EQ(land(*drilled, 0).x, 1);
    EXPECT_EQ(land(*drilled, 2).layer, Holes);
    EXPECT_EQ(land(*drilled, 2).x, 0);
    expectLine(line(*drilled, 3), 1, 0, 2, 0, nearestLineDef(0.2), TopCopper);
    expectLine(line(*drilled, 4), 1, 0, 2, 0, nearestLineDef(0.2), BottomCopper);

    // On a board the module's rotation is taken off the pad's angle first.
    sexprModuleContext().angle = 90;
    auto onBoard = pad("(pad 1 smd custom (at 0 0 180)(size 0.5 0.5)(layers F.Cu)"
                       "(options (anchor rect))(primitives (gr_line (start 0 0)(end 1 0)(width 0.2))))");
    sexprModuleContext() = SexprModuleContext{};
    ASSERT_TRUE(onBoard);
    expectLine(line(*onBoard, 1), 0, 0, 0, 1, nearestLineDef(0.2), TopCopper);

    // An unplated custom pad no larger than its hole has no copper, drawings
    // included; unknown drawings and arcs without a sweep are passed over.
    auto bare = pad("(pad \"\" np_thru_hole custom (at 0 0)(size 1 1)(drill 1)(layers *.Cu F.Mask)"
                    "(primitives (gr_curve (pts (xy 0 0)(xy 1 1)(xy 2 0)(xy 3 1)))"
                    "(gr_arc (start 0 0)(end 1 0)(width 0.1))"
                    "(gr_circle (center 0 0)(end 0.7 0)(width 0.1))))");
    ASSERT_TRUE(bare);
    EXPECT_EQ(layersOfPad(*bare), (std::vector<int>{TopMask, Holes, TopMask}));
    EXPECT_EQ(bare->children.back()->kind, Arc);
}

TEST_F(KicadSexprPads, CorpusCustomPadsOfAQfnDiode) {
    if (!corpusDiodes()) GTEST_SKIP() << "corpus absent";
    auto part = loadDiode("D_QFN_3.3x3.3mm_P0.65mm");
    ASSERT_TRUE(part);
    const auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 3u);
    // Pad 1: its 0.5 anchor at (-0.645, 0), then its 24-corner polygon, which
    // reaches from -1.155 to 1.155 around it in x and 1.8 each way in y, on
    // F.Cu, F.Mask and F.Paste; width 0 draws with 0.1 mm strokes just inside
    // its edge, the mask's (0.1 mm wider) along it.
    const GroupShape& p1 = *pads[0];
    ASSERT_EQ(p1.children.size(), 6u);
    EXPECT_EQ(rect(p1, 0).pinNumber, 1);
    EXPECT_DOUBLE_EQ(rect(p1, 0).width, 0.5);
    EXPECT_DOUBLE_EQ(rect(p1, 0).x, -0.645);
    const int layers[] = {TopCopper, TopMask, TopPaste};
    for (std::size_t i = 0; i < 3; ++i) {
        const GroupShape& painted = group(p1, 3 + i);
        const std::vector<Point> corners = outlineCorners(painted);
        ASSERT_EQ(corners.size(), 24u);
        const double grow = layers[i] == TopMask ? 0.05 : 0;
        if (layers[i] == TopMask) {
            EXPECT_NEAR(corners[0].x, -0.645 + 1.155, 1e-12);
            EXPECT_NEAR(corners[0].y, 1.195, 1e-12);
        }
        Point min, max;
        painted.bounds(min, max);
        EXPECT_NEAR(min.x, -0.645 - 1.155 - grow, 1e-9);
        EXPECT_NEAR(max.x, -0.645 + 1.155 + grow, 1e-9);
        EXPECT_NEAR(min.y, -1.8 - grow, 1e-9);
        EXPECT_NEAR(max.y, 1.8 + grow, 1e-9);
        EXPECT_EQ(static_cast<const LineShape&>(*group(painted, 0).children[0]).layer, layers[i]);
    }
    // The plain rectangle between them is no custom pad and stays as it was.
    EXPECT_EQ(pads[1]->children.size(), 3u);
    EXPECT_EQ(pads[2]->children.size(), 6u);
    EXPECT_EQ(rect(*pads[2], 0).pinNumber, 2);
}

// ---- trapezoids -----------------------------------------------------------------

TEST_F(KicadSexprPads, TrapezoidIsItsInnerRectangleAndItsFilledOutline) {
    // (size 2 1): a delta y of 0.5 narrows the upper side to 1.5 and widens
    // the lower one to 2.5 (y down in the file, so the narrow side is up in
    // the model); a delta x of 0.4 makes the left side 1.4 high and the right
    // one 0.6. The pin goes on the largest rectangle centred in it, the
    // outline is drawn with 0.1 strokes 0.05 inside the edge; the mask's
    // outline is the trapezoid grown by 0.05 (its strokes then run on the edge).
    struct Case {
        const char* what;
        const char* at;
        const char* delta;
        double w, h, angle;
        std::vector<Point> copper, mask;
    };
    // The slanted sides of the first: x = -1 + 0.5 y moved in by 0.05 across
    // it is x = -1 + 0.5 y + 0.05 * sqrt(1.25); at y = 0.45 and -0.45:
    const double a = -1 + 0.225 + 0.05 * std::sqrt(1.25);   // -0.7190983
    const double b = -1 - 0.225 + 0.05 * std::sqrt(1.25);   // -1.1690983
    // The second's: y = 0.5 - 0.2 x moved down by 0.05 * sqrt(1.04), at x = -0.95 and 0.95.
    const double c = 0.5 + 0.19 - 0.05 * std::sqrt(1.04);   // 0.6390098
    const double d = 0.5 - 0.19 - 0.05 * std::sqrt(1.04);   // 0.2590098
    const Case cases[] = {
        {"delta y", "0 0", "0 0.5", 1.5, 1, 0,
         {{a, 0.45}, {-a, 0.45}, {-b, -0.45}, {b, -0.45}},
         {{-0.75, 0.5}, {0.75, 0.5}, {1.25, -0.5}, {-1.25, -0.5}}},
        {"delta x", "0 0", "0.4 0", 2, 0.6, 0,
         {{-0.95, c}, {-0.95, -c}, {0.95, -d}, {0.95, d}},
         {{-1, 0.7}, {-1, -0.7}, {1, -0.3}, {1, 0.3}}},
        {"delta y, turned 90 degrees at (1, -2): (x, y) becomes (1 - y, -2 + x)", "1 2 90",
         "0 0.5", 1.5, 1, kPi / 2,
         {{1 - 0.45, -2 + a}, {1 - 0.45, -2 - a}, {1 + 0.45, -2 - b}, {1 + 0.45, -2 + b}},
         {{0.5, -2.75}, {0.5, -1.25}, {1.5, -0.75}, {1.5, -3.25}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto g = pad(std::string("(pad 1 smd trapezoid (at ") + k.at + ")(size 2 1)(rect_delta " +
                     k.delta + " )(layers F.Cu F.Mask))");
        ASSERT_TRUE(g);
        ASSERT_EQ(g->children.size(), 4u);
        const RectShape& r = rect(*g, 0);
        EXPECT_NEAR(r.width, k.w, 1e-9);
        EXPECT_NEAR(r.height, k.h, 1e-9);
        EXPECT_NEAR(r.angle, k.angle, 1e-12);
        EXPECT_EQ(r.pinNumber, 1);
        EXPECT_EQ(r.sizeIndex, padFillLineDef(k.w, k.h));
        EXPECT_NEAR(rect(*g, 1).width, k.w + 0.1, 1e-9);
        EXPECT_EQ(rect(*g, 1).layer, TopMask);
        expectCorners(group(*g, 2), k.copper, nearestLineDef(0.1), TopCopper);
        expectCorners(group(*g, 3), k.mask, nearestLineDef(0.1), TopMask);
    }
}

TEST_F(KicadSexprPads, DrilledTrapezoidKeepsItsLandAndHole) {
    auto g = pad("(pad 3 thru_hole trapezoid (at 0 0)(size 2 1)(rect_delta 0 0.5)(drill 0.6)"
                 "(layers *.Cu))");
    ASSERT_TRUE(g);
    // Rectangle and land on each copper side, the outline on each, the hole.
    ASSERT_EQ(g->children.size(), 7u);
    EXPECT_DOUBLE_EQ(rect(*g, 0).width, 1.5);
    EXPECT_EQ(rect(*g, 0).pinNumber, 3);
    EXPECT_EQ(land(*g, 1).sizeIndex, nearestLineDef(1));
    EXPECT_EQ(rect(*g, 2).layer, BottomCopper);
    EXPECT_EQ(group(*g, 4).name, std::string(" PAINTED"));
    EXPECT_EQ(group(*g, 5).name, std::string(" PAINTED"));
    EXPECT_EQ(land(*g, 6).layer, Holes);
    EXPECT_EQ(land(*g, 6).sizeIndex, nearestLineDef(0.6));
}

TEST_F(KicadSexprPads, CorpusTrapezoidsOfAHandSolderingDiode) {
    if (!corpusDiodes()) GTEST_SKIP() << "corpus absent";
    auto part = loadDiode("D_SMA-SMB_Universal_Handsoldering");
    ASSERT_TRUE(part);
    const auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 2u);
    // (size 3.6 1.7)(rect_delta 0.6 0): the outer side 2.3 high, the inner
    // 1.1; pad 2 is turned half round. The rectangle within is 3.6 x 1.1.
    const double xs[] = {-2.9, 2.9};
    for (std::size_t i = 0; i < 2; ++i) {
        const GroupShape& g = *pads[i];
        ASSERT_EQ(g.children.size(), 6u);
        EXPECT_DOUBLE_EQ(rect(g, 0).x, xs[i]);
        EXPECT_NEAR(rect(g, 0).width, 3.6, 1e-9);
        EXPECT_NEAR(rect(g, 0).height, 1.1, 1e-9);
        EXPECT_EQ(rect(g, 0).pinNumber, static_cast<int>(i + 1));
        Point min, max;
        group(g, 3).bounds(min, max);  // the copper outline, on the edge all round
        EXPECT_NEAR(min.x, xs[i] - 1.8, 1e-9);
        EXPECT_NEAR(max.x, xs[i] + 1.8, 1e-9);
        EXPECT_LT(max.y, 1.15);
        EXPECT_GT(max.y, 1.1);
    }
}
