/*
 * Tests for the Eagle package reader, which turns one named package of a library into a GroupShape
 * tree of lands, rectangles, lines, arcs and nested groups. Most tests build library text in
 * memory, read it through a text-mode LineReader into loadEaglePart, and check each child's kind,
 * layer, size index and position. Others call the internal scanners and shape builders directly to
 * pin down their rules on malformed, overflowing or non-finite input. The fixture clears the
 * shared host configuration before every test, because size indices come from its line and flash
 * definitions. The last tests read a real library from the corpus directory and skip when it is
 * absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/HostConfig.h"
#include "readers/Library.h"
#include "readers/eagle/EagleReader.h"
#include "readers/eagle/EagleReaderInternal.h"

using namespace tarv;
using namespace tarv::eagle;

namespace {

class EagleReaderTest : public ::testing::Test {
protected:
    // Resetting before each test keeps a line definition written by one test, such as lineDef[7]
    // in RectFillLineDef, from changing the size indices another test expects.
    void SetUp() override { hostConfig().reset(); }
};

// A null result is how the reader reports a package that is missing, malformed or has nothing to
// draw, so many tests check it with EXPECT_FALSE. The default name matches the package that
// loadBody writes.
std::unique_ptr<GroupShape> loadText(const std::string& text, const std::string& name = "P") {
    LineReader in;
    in.openMemory(text, LineReader::Mode::Text);
    return loadEaglePart(in, name);
}

// One package "P" holding the given element lines.
std::unique_ptr<GroupShape> loadBody(const std::string& body) {
    // Each element line in body must end in its own newline. The package and list tags start their
    // lines, since an indented package line is never found.
    return loadText("<packages>\n<package name=\"P\">\n" + body + "</package>\n</packages>\n");
}

// The kind check is non-fatal, so a mismatch is recorded and the test goes on with the cast made
// on the expected kind.
template <typename T>
const T& as(const Shape& s, ShapeType kind) {
    EXPECT_EQ(s.kind, kind);
    return static_cast<const T&>(s);
}
const LandShape& landAt(const GroupShape& g, std::size_t i) {
    return as<LandShape>(*g.children.at(i), Land);
}
const LineShape& lineAt(const GroupShape& g, std::size_t i) {
    return as<LineShape>(*g.children.at(i), Line);
}
const RectShape& rectAt(const GroupShape& g, std::size_t i) {
    return as<RectShape>(*g.children.at(i), Rect);
}
const GroupShape& groupAt(const GroupShape& g, std::size_t i) {
    return as<GroupShape>(*g.children.at(i), Group);
}

// The reader appends this mark as the last child of every part it loads: a round land at the
// origin on the Origin layer with size index 8 and no pin number or name.
void expectOriginMark(const Shape& s) {
    const auto& l = as<LandShape>(s, Land);
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.y, 0);
    EXPECT_EQ(l.sizeIndex, 8);
    EXPECT_EQ(l.layer, Origin);
    EXPECT_EQ(l.square, 0);
    EXPECT_EQ(l.pinNumber, 0);
    EXPECT_FALSE(l.pinName);
}

// The single element a package yields (before the origin mark).
const Shape& only(const std::unique_ptr<GroupShape>& part) {
    // Both checks are non-fatal, so with a wrong child count front() still hands back the first
    // child for the caller's own checks.
    EXPECT_EQ(part->children.size(), 2u);
    expectOriginMark(*part->children.back());
    return *part->children.front();
}

}  // namespace

// Only the listed layer numbers map. Their neighbours, zero, negatives and both int32 limits give
// -1, and layer 52 maps to the plain value 35, which has no named constant.
TEST_F(EagleReaderTest, LayerMap) {
    const int32_t cases[][2] = {{1, TopCopper},   {16, BottomCopper}, {21, TopSilk},
                                {22, BottomSilk}, {29, TopMask},      {30, BottomMask},
                                {31, TopPaste},   {32, BottomPaste},  {51, TopFab},
                                {52, 35},         {0, -1},            {2, -1},
                                {25, -1},         {127, -1},          {128, -1},
                                {-1, -1},         {INT32_MAX, -1},    {INT32_MIN, -1}};
    for (const auto& c : cases) EXPECT_EQ(eagleLayer(c[0]), c[1]) << c[0];
}

// The key must stand at the start after any whitespace and be followed directly by a quoted
// decimal number that fills the quotes. On success p moves past the closing quote, so " \t
// x=\"-2e-1\"/>" gives -0.2 and leaves "/>".
TEST_F(EagleReaderTest, ScanNumberAttr) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* rest;
    };
    const Case cases[] = {
        {"x=\"1.5\" y", true, 1.5, " y"},
        {" \t x=\"-2e-1\"/>", true, -0.2, "/>"},
        {"x=\"+.5\"", true, 0.5, ""},
        {"x=1.5", false, 0, nullptr},         // the quote belongs to the key
        {"x=\"1.5 \"", false, 0, nullptr},    // quote right after the number
        {"x=\"1.5", false, 0, nullptr},       // end of line
        {"x=\"\"", false, 0, nullptr},
        {"x=\"nan\"", false, 0, nullptr},     // non-finite values count as absent
        {"x=\"inf\"", false, 0, nullptr},
        {"x=\"1e999\"", false, 0, nullptr},
        {"x=\"0x10\"", false, 0, nullptr},    // decimal notation only
        {"y=\"1\"", false, 0, nullptr},
        {"dx=\"1\"", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        // -7 is a sentinel: on failure the value must come back unchanged.
        double v = -7;
        EXPECT_EQ(scanNumberAttr(p, "x=", v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_STREQ(p, c.rest);
        } else {
            // This compares addresses, not text, so a failed scan must leave p exactly where it
            // began.
            EXPECT_EQ(p, c.text) << "position kept on failure";
            EXPECT_EQ(v, -7);
        }
    }
}

// One pointer runs through three attributes in turn. A fraction is refused without moving p, and a
// value past int32 clamps to INT32_MAX instead of failing.
TEST_F(EagleReaderTest, ScanIntegerAttrClampsOverflow) {
    const char* text = " layer=\"16\" layer=\"1.5\" layer=\"99999999999999999999\"";
    const char* p = text;
    int32_t v = 0;
    ASSERT_TRUE(scanIntegerAttr(p, "layer=", v));
    EXPECT_EQ(v, 16);
    const char* before = p;
    EXPECT_FALSE(scanIntegerAttr(p, "layer=", v));  // a fraction is not an integer
    EXPECT_EQ(p, before);
    // The failed second scan left p before the fraction, so strstr moves it to the third attribute
    // by hand.
    p = std::strstr(text, "layer=\"9");
    ASSERT_TRUE(scanIntegerAttr(p, "layer=", v));
    // The clamped value maps to no layer, so an element with such a layer is dropped, not placed
    // on a wrapped-around layer.
    EXPECT_EQ(v, INT32_MAX);
    EXPECT_EQ(eagleLayer(v), -1);
}

// An all-digit name becomes a pin number with no name: "007" gives 7, and fourteen nines clamp to
// INT32_MAX. Anything else, "-1" included, is kept as a name with number 0. A missing closing
// quote, an unquoted value or another key first is a failure.
TEST_F(EagleReaderTest, ScanPadName) {
    struct Case {
        const char* text;
        bool ok;
        int32_t number;
        const char* name;  // null: no name
        const char* rest;
    };
    const Case cases[] = {
        {" name=\"12\" x", true, 12, nullptr, " x"},
        {"name=\"007\"", true, 7, nullptr, ""},
        {"name=\"A1\"", true, 0, "A1", ""},
        {"name=\"-1\"", true, 0, "-1", ""},
        {"name=\"\"x\"", true, 0, "\"x", ""},  // the first character never closes
        {"name=\"99999999999999\"", true, INT32_MAX, nullptr, ""},
        {"name=\"A1", false, 0, nullptr, nullptr},
        {"name=\"", false, 0, nullptr, nullptr},
        {"name=A1\"", false, 0, nullptr, nullptr},
        {"x=\"1\" name=\"1\"", false, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        // -5 is a sentinel only: failing cases skip all further checks.
        int32_t number = -5;
        OptText name;
        EXPECT_EQ(scanPadName(p, number, name), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(number, c.number) << c.text;
        if (c.name)
            EXPECT_EQ(name, std::string(c.name));
        else
            EXPECT_FALSE(name) << c.text;
        EXPECT_STREQ(p, c.rest);
    }
    // A name filling nearly the whole line buffer is kept whole.
    std::string longName(490, 'N');
    std::string line = "name=\"" + longName + "\"";
    const char* p = line.c_str();
    int32_t number;
    OptText name;
    ASSERT_TRUE(scanPadName(p, number, name));
    EXPECT_EQ(name, longName);
}

// The result is a bit set: 3 by default, stop="no" clears the 1 bit, cream="no" clears the 2 bit,
// and only a roundness of exactly 100 adds 4. Unquoted or cut-off values change nothing, and
// "nope" clears the cream bit just as "no" does.
TEST_F(EagleReaderTest, PadMaskFlags) {
    const std::pair<const char*, int> cases[] = {
        {"", 3},
        {" stop=\"no\"", 2},
        {" cream=\"no\"", 1},
        // Only a roundness of 100 % makes a pad fully round.
        {" stop=\"no\" cream=\"no\" roundness=\"100\"", 4},
        {" roundness=\"100\"", 7},
        {" roundness=\"0\"", 3},
        {" roundness=\"99.9\"", 3},
        {" roundness=\"x\"", 3},
        {" stop=\"yes\" cream=\"nope\"", 1},
        {" stop=no cream=\"n", 3},
        {" roundness=25", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(padMaskFlags(c.first), c.second) << c.first;
}

// The fill line follows the rectangle's short side s. Small sides use s / 3, so with lineDef[7]
// set to 0.05 a side of 0.15 gives index 7. Sides from 0.2 to 2.99 use 0.1, index 0, and large
// sides use s / 30, so 6 gives 0.2 at index 2 and 4.5 gives 0.15 at index 1.
TEST_F(EagleReaderTest, RectFillLineDef) {
    hostConfig().lineDef[7] = 0.05;
    EXPECT_EQ(rectFillLineDef(0.15), 7);   // s / 3
    EXPECT_EQ(rectFillLineDef(0.19), 7);
    EXPECT_EQ(rectFillLineDef(0.2), 0);    // 0.1
    EXPECT_EQ(rectFillLineDef(2.99), 0);
    EXPECT_EQ(rectFillLineDef(6), 2);      // s / 30 = 0.2
    EXPECT_EQ(rectFillLineDef(4.5), 1);    // 0.15
}

// Attributes are read in one fixed order. A layer before dx, or an unknown attribute between known
// ones, fails the element, and so does a non-finite coordinate. The package is then empty and
// loads as null.
TEST_F(EagleReaderTest, OrderedAttributeScan) {
    auto ok = loadBody("<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>\n");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->children.size(), 2u);
    EXPECT_FALSE(loadBody("<smd name=\"1\" x=\"0\" y=\"0\" layer=\"1\" dx=\"1\" dy=\"1\"/>\n"));
    EXPECT_FALSE(loadBody("<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" foo=\"2\" dy=\"1\" layer=\"1\"/>\n"));
    EXPECT_FALSE(loadBody("<wire x1=\"nan\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\"/>\n"));
}

// Copper layer 16 carries its mask and paste to the bottom-side layers.
TEST_F(EagleReaderTest, SmdLayers) {
    // Silk screen is no copper layer for a pad: the package is then empty.
    EXPECT_FALSE(loadBody("<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"2\" layer=\"21\"/>\n"));
    auto part = loadBody("<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"2\" layer=\"16\"/>\n");
    ASSERT_TRUE(part);
    const auto& g = as<GroupShape>(only(part), Group);
    ASSERT_EQ(g.children.size(), 3u);
    EXPECT_EQ(rectAt(g, 0).layer, BottomCopper);
    EXPECT_EQ(rectAt(g, 1).layer, BottomMask);
    EXPECT_EQ(rectAt(g, 2).layer, BottomPaste);
}

// R90 swaps dx and dy into a 2 x 1 rectangle with angle 0 instead of turning it. Mask and paste
// are 0.1 larger each way, 2.1 x 1.1, and the pin number sits on the copper only.
TEST_F(EagleReaderTest, SmdRectangularWithMaskAndPaste) {
    auto part = loadBody(
        "<smd name=\"1\" x=\"1.5\" y=\"-2\" dx=\"1\" dy=\"2\" layer=\"1\" rot=\"R90\"/>\n");
    ASSERT_TRUE(part);
    const auto& g = as<GroupShape>(only(part), Group);
    EXPECT_FALSE(g.name);
    EXPECT_FALSE(g.comment);
    ASSERT_EQ(g.children.size(), 3u);
    // Each of the three rectangles has a short side of about 1, inside the band where
    // rectFillLineDef picks 0.1.
    const int fill = nearestLineDef(0.1);
    const struct {
        int32_t layer;
        double w, h;
    } want[] = {{TopCopper, 2, 1}, {TopMask, 2.1, 1.1}, {TopPaste, 2.1, 1.1}};
    for (std::size_t i = 0; i < 3; ++i) {
        const RectShape& r = rectAt(g, i);
        EXPECT_EQ(r.layer, want[i].layer);
        EXPECT_EQ(r.sizeIndex, fill);
        EXPECT_DOUBLE_EQ(r.x, 1.5);
        EXPECT_DOUBLE_EQ(r.y, -2);
        EXPECT_DOUBLE_EQ(r.width, want[i].w);
        EXPECT_DOUBLE_EQ(r.height, want[i].h);
        EXPECT_NEAR(r.angle, 0, 1e-12);
        EXPECT_EQ(r.square, 0);
        EXPECT_EQ(r.pinNumber, i == 0 ? 1 : 0);
        EXPECT_FALSE(r.pinName);
    }
}

// With mask and paste both off, the pad is a lone rectangle, not a group of one.
TEST_F(EagleReaderTest, SmdWithoutMaskAndPasteIsBareCopper) {
    auto part = loadBody("<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"2\" layer=\"1\" "
                         "rot=\"R90\" stop=\"no\" cream=\"no\"/>\n");
    ASSERT_TRUE(part);
    const auto& r = as<RectShape>(only(part), Rect);
    EXPECT_EQ(r.layer, TopCopper);
    EXPECT_EQ(r.pinNumber, 1);
    EXPECT_DOUBLE_EQ(r.width, 2);
    EXPECT_DOUBLE_EQ(r.height, 1);
}

// The second pad has neither mask nor paste, so it is a bare rectangle directly in the part at
// index 1, not in a group.
TEST_F(EagleReaderTest, SmdNamedPinAndRotations) {
    // Named pin; a mirrored rotation counts as none, so the 2 x 1 pad stays at 0.
    auto part = loadBody("<smd name=\"A1\" x=\"0\" y=\"0\" dx=\"2\" dy=\"1\" layer=\"1\" "
                         "rot=\"MR90\" cream=\"no\"/>\n"
                         "<smd name=\"2\" x=\"0\" y=\"0\" dx=\"2\" dy=\"1\" layer=\"1\" "
                         "rot=\"R225\" stop=\"no\" cream=\"no\"/>\n");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 3u);
    const auto& g = groupAt(*part, 0);
    ASSERT_EQ(g.children.size(), 2u);
    // "A1" is not all digits, so the pin number stays 0 and the text goes to pinName, on the
    // copper only.
    EXPECT_EQ(rectAt(g, 0).pinNumber, 0);
    EXPECT_EQ(rectAt(g, 0).pinName, std::string("A1"));
    EXPECT_NEAR(rectAt(g, 0).angle, 0, 1e-12);
    EXPECT_EQ(rectAt(g, 1).layer, TopMask);
    EXPECT_FALSE(rectAt(g, 1).pinName);
    EXPECT_NEAR(rectAt(*part, 1).angle, kPi / 4, 1e-12);  // fmod(225, 180) = 45
}

TEST_F(EagleReaderTest, SmdRoundness) {
    // Eagle rounds an SMD pad's corners by its roundness; at 100 % a square
    // pad is a disc. Rounded corners are drawn as the rectangle.
    auto part = loadBody(
        "<smd name=\"3\" x=\"1\" y=\"2\" dx=\"1\" dy=\"1\" layer=\"1\" roundness=\"100\"/>\n"
        "<smd name=\"4\" x=\"1\" y=\"2\" dx=\"1\" dy=\"2\" layer=\"1\" roundness=\"100\"/>\n"
        "<smd name=\"5\" x=\"1\" y=\"2\" dx=\"1\" dy=\"1\" layer=\"1\" roundness=\"100\" "
        "stop=\"no\" cream=\"no\"/>\n"
        "<smd name=\"6\" x=\"1\" y=\"2\" dx=\"1\" dy=\"1\" layer=\"1\" roundness=\"30\"/>\n");
    // Four pads plus the origin mark.
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 5u);
    const auto& round = groupAt(*part, 0);
    ASSERT_EQ(round.children.size(), 3u);
    EXPECT_EQ(landAt(round, 0).layer, TopCopper);
    // A round pad's land uses the line definition nearest its diameter, 1.0, and the mask and
    // paste lands are 0.1 larger, 1.1.
    EXPECT_EQ(landAt(round, 0).sizeIndex, nearestLineDef(1.0));
    EXPECT_EQ(landAt(round, 0).pinNumber, 3);
    EXPECT_DOUBLE_EQ(landAt(round, 0).x, 1);
    EXPECT_DOUBLE_EQ(landAt(round, 0).y, 2);
    EXPECT_EQ(landAt(round, 1).layer, TopMask);
    EXPECT_EQ(landAt(round, 1).sizeIndex, nearestLineDef(1.1));
    EXPECT_EQ(landAt(round, 2).layer, TopPaste);
    EXPECT_EQ(landAt(round, 2).sizeIndex, nearestLineDef(1.1));
    // dx 1 and dy 2 differ, so roundness 100 cannot make a disc and the rectangle stays.
    EXPECT_EQ(rectAt(groupAt(*part, 1), 0).pinNumber, 4);  // not square: stays a rectangle
    EXPECT_EQ(landAt(*part, 2).pinNumber, 5);              // bare land
    const auto& corners = groupAt(*part, 3);               // rounded corners: the rectangle
    ASSERT_EQ(corners.children.size(), 3u);
    EXPECT_EQ(rectAt(corners, 0).pinNumber, 6);
    EXPECT_DOUBLE_EQ(rectAt(corners, 0).width, 1);
    EXPECT_DOUBLE_EQ(rectAt(corners, 1).width, 1.1);
}

// The arguments set the sides to 1 and 0.049. A side below the host's smallest size turns the pad
// into a land of size index 0 and sets the adjusted flag. A side of 0.05 needs no adjustment, and
// a zero side makes nothing at all.
TEST_F(EagleReaderTest, SmdBelowTheHostsSizeIsItsSmallestLand) {
    bool adjusted = false;
    auto tiny = makeSmd(TopCopper, 0, 0, 1, 0.049, 0, 1, std::nullopt, 0, &adjusted);
    ASSERT_TRUE(tiny);
    EXPECT_TRUE(adjusted);
    EXPECT_EQ(tiny->kind, Land);
    EXPECT_EQ(static_cast<const LandShape&>(*tiny).sizeIndex, 0);
    EXPECT_EQ(static_cast<const LandShape&>(*tiny).pinNumber, 1);
    adjusted = false;
    EXPECT_TRUE(makeSmd(TopCopper, 0, 0, 1, 0.05, 0, 1, std::nullopt, 3, &adjusted));
    EXPECT_FALSE(adjusted);
    EXPECT_FALSE(makeSmd(TopCopper, 0, 0, 1, 0, 0, 1, std::nullopt, 3));
}

// A through-hole pad is a group named " PAD" with lands in the order bottom copper, top copper,
// bottom mask, top mask, hole, and only the first land carries the pin.
TEST_F(EagleReaderTest, RoundPad) {
    auto part = loadBody("<pad name=\"7\" x=\"1\" y=\"-1\" drill=\"0.8\"/>\n");
    ASSERT_TRUE(part);
    const auto& pad = as<GroupShape>(only(part), Group);
    EXPECT_EQ(pad.name, std::string(" PAD"));
    EXPECT_FALSE(pad.comment);
    // No diameter: Eagle's automatic one, drill + 2 * clamp(0.25 * 0.8, 0.254,
    // 0.508) = 0.8 + 0.508 = 1.308, on both coppers; masks 0.2 larger.
    const struct {
        double size;
        int32_t layer;
    } want[] = {{1.308, BottomCopper}, {1.308, TopCopper}, {1.508, BottomMask}, {1.508, TopMask},
                {0.8, Holes}};
    ASSERT_EQ(pad.children.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const LandShape& l = landAt(pad, i);
        EXPECT_EQ(l.sizeIndex, nearestLineDef(want[i].size)) << i;
        EXPECT_EQ(l.layer, want[i].layer) << i;
        EXPECT_DOUBLE_EQ(l.x, 1);
        EXPECT_DOUBLE_EQ(l.y, -1);
        EXPECT_EQ(l.pinNumber, i == 0 ? 7 : 0);
    }
}

// stop="no" drops the top-mask land only, leaving four lands with the bottom mask at 2.2, the
// diameter plus 0.2.
TEST_F(EagleReaderTest, RoundPadVariants) {
    auto noStop = loadBody(
        "<pad name=\"K\" x=\"0\" y=\"0\" drill=\"0.8\" diameter=\"2\" shape=\"round\" "
        "stop=\"no\"/>\n");
    ASSERT_TRUE(noStop);
    const auto& pad = as<GroupShape>(only(noStop), Group);
    ASSERT_EQ(pad.children.size(), 4u);
    EXPECT_EQ(landAt(pad, 0).sizeIndex, nearestLineDef(2));
    EXPECT_EQ(landAt(pad, 0).pinName, std::string("K"));
    // The top copper is the same pad as the bottom one.
    EXPECT_EQ(landAt(pad, 1).sizeIndex, nearestLineDef(2));
    EXPECT_EQ(landAt(pad, 1).layer, TopCopper);
    EXPECT_EQ(landAt(pad, 2).sizeIndex, nearestLineDef(2.2));
    EXPECT_EQ(landAt(pad, 2).layer, BottomMask);
    EXPECT_EQ(landAt(pad, 3).layer, Holes);

    // A diameter of 0 is the automatic one, as none at all.
    auto automatic = loadBody("<pad name=\"1\" x=\"0\" y=\"0\" drill=\"0.8\" diameter=\"0\"/>\n");
    ASSERT_TRUE(automatic);
    EXPECT_EQ(landAt(as<GroupShape>(only(automatic), Group), 1).sizeIndex, nearestLineDef(1.308));

    // A diameter that is too small, non-finite or not a number rejects the whole pad, unlike a
    // missing one. The package is then empty and loads as null.
    for (const char* diameter : {"0.004", "nan", "inf", "x"})
        EXPECT_FALSE(loadBody(std::string("<pad name=\"1\" x=\"0\" y=\"0\" drill=\"0.8\" "
                                          "diameter=\"") + diameter + "\"/>\n"))
            << diameter;
    // "diameter=" as the very last text of the line reads nothing beyond it.
    EXPECT_FALSE(loadText("<package name=\"P\">\n<pad name=\"1\" x=\"0\" y=\"0\" "
                          "drill=\"0.8\" diameter="));
}

// Each case lands in one branch of the clamp: 0.6 gives 0.15, raised to 0.254; 1.2 gives 0.3,
// kept; 2.4 gives 0.6, cut to 0.508; each restring is then doubled.
TEST_F(EagleReaderTest, AutomaticDiameterFollowsTheRestringRule) {
    // drill + 2 * clamp(drill / 4, 0.254, 0.508)
    EXPECT_DOUBLE_EQ(autoPadDiameter(0.6), 0.6 + 0.508);   // a quarter is 0.15: at least 0.254
    EXPECT_DOUBLE_EQ(autoPadDiameter(1.2), 1.2 + 0.6);     // a quarter, 0.3
    EXPECT_DOUBLE_EQ(autoPadDiameter(2.4), 2.4 + 1.016);   // a quarter is 0.6: at most 0.508
}

// The outer group holds two strokes on the bottom copper and two on the top, each from the drill
// to one end, then one end-to-end stroke on each mask, then the " PAD" group. Its lands run bottom
// copper, bottom mask, top copper, top mask, hole, an order unlike the round pad's.
TEST_F(EagleReaderTest, LongPad) {
    // drill 1.0, no diameter: W = 1.0 + 2 * 0.254 = 1.508, h = 0.754; the
    // strokes are W wide, the mask strokes W + 0.2. They reach h from the
    // drill both ways along the pad's rotation, whatever its angle.
    const int w1 = nearestLineDef(1.508), w2 = nearestLineDef(1.708);
    const double c30 = std::sqrt(3.0) / 2, c45 = std::sqrt(0.5);
    // R90.7 checks that a non-whole angle turns the pad exactly, not rounded to a right angle.
    const double a907 = 90.7 * kPi / 180;
    const struct {
        const char* rot;
        // The direction is taken modulo 180 degrees: strokes go both ways, so R270 and R-90 match
        // R90, and R180 matches no rotation.
        double dx, dy;  // the direction of the long side
    } cases[] = {{"", 1, 0},
                 {" rot=\"R90\"", 0, 1},
                 {" rot=\"R270\"", 0, 1},
                 {" rot=\"R180\"", 1, 0},
                 {" rot=\"R45\"", c45, c45},
                 {" rot=\"R30\"", c30, 0.5},
                 {" rot=\"R-90\"", 0, 1},
                 {" rot=\"R90.7\"", std::cos(a907), std::sin(a907)},
                 {" rot=\"MR90\"", 1, 0},
                 // exact remainder of a huge angle: 10^21 + 170 = 90 (mod 180)
                 {" rot=\"R1000000000000000000170\"", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rot);
        auto part = loadBody(std::string("<pad name=\"2\" x=\"1\" y=\"2\" drill=\"1.0\" "
                                         "shape=\"long\"") + c.rot + "/>\n");
        ASSERT_TRUE(part);
        const auto& outer = as<GroupShape>(only(part), Group);
        EXPECT_FALSE(outer.name);
        // Strokes on both coppers, then both masks, then the lands.
        ASSERT_EQ(outer.children.size(), 7u);
        // Half of W, 1.508 / 2: each copper stroke's end lies h from the drill at (1, 2).
        const double h = 0.754;
        const double ax = 1 + h * c.dx, ay = 2 + h * c.dy;
        const double bx = 1 - h * c.dx, by = 2 - h * c.dy;
        const LineShape& s1 = lineAt(outer, 0);
        const LineShape& s2 = lineAt(outer, 1);
        const LineShape& m = lineAt(outer, 4);
        EXPECT_EQ(lineAt(outer, 2).layer, TopCopper);
        EXPECT_EQ(lineAt(outer, 3).layer, TopCopper);
        EXPECT_NEAR(lineAt(outer, 2).x2, ax, 1e-12);
        EXPECT_NEAR(lineAt(outer, 3).y2, by, 1e-12);
        EXPECT_EQ(lineAt(outer, 5).layer, TopMask);
        EXPECT_EQ(s1.x, 1);
        EXPECT_EQ(s1.y, 2);
        EXPECT_NEAR(s1.x2, ax, 1e-12);
        EXPECT_NEAR(s1.y2, ay, 1e-12);
        EXPECT_NEAR(s2.x2, bx, 1e-12);
        EXPECT_NEAR(s2.y2, by, 1e-12);
        EXPECT_NEAR(m.x, ax, 1e-12);
        EXPECT_NEAR(m.y, ay, 1e-12);
        EXPECT_NEAR(m.x2, bx, 1e-12);
        EXPECT_NEAR(m.y2, by, 1e-12);
        EXPECT_EQ(s1.sizeIndex, w1);
        EXPECT_EQ(s1.layer, BottomCopper);
        EXPECT_EQ(s2.layer, BottomCopper);
        EXPECT_EQ(m.sizeIndex, w2);
        EXPECT_EQ(m.layer, BottomMask);

        const auto& pad = groupAt(outer, 6);
        EXPECT_EQ(pad.name, std::string(" PAD"));
        const struct {
            int size;
            int32_t layer;
        } want[] = {{w1, BottomCopper}, {w2, BottomMask}, {w1, TopCopper}, {w2, TopMask},
                    {nearestLineDef(1.0), Holes}};
        ASSERT_EQ(pad.children.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(landAt(pad, i).sizeIndex, want[i].size);
            EXPECT_EQ(landAt(pad, i).layer, want[i].layer);
            EXPECT_EQ(landAt(pad, i).pinNumber, i == 0 ? 2 : 0);
        }
    }
}

// At R0 the far end lies at (1 + 1.27, 2). Unlike the long pad, the direction is not taken modulo
// 180, so R180 points to -x and R270 and R-90 to -y.
TEST_F(EagleReaderTest, OffsetPadReachesOutFromItsDrill) {
    // Diameter 1.27: 1.27 wide and 2.54 long, the drill in the middle of one
    // round end, the pad reaching out to +x at R0 and turning with its
    // rotation: one stroke of 1.27 from the drill to 1.27 along the pad.
    const int w1 = nearestLineDef(1.27), w2 = nearestLineDef(1.47);
    const double c30 = std::sqrt(3.0) / 2;
    const struct {
        const char* rot;
        double ex, ey;  // the far end's centre from the drill at (1, 2)
        bool stop;
    } cases[] = {{"", 1.27, 0, true},
                 {" rot=\"R90\"", 0, 1.27, true},
                 {" rot=\"R180\"", -1.27, 0, true},
                 {" rot=\"R270\" stop=\"no\"", 0, -1.27, false},
                 {" rot=\"R30\"", 1.27 * c30, 0.635, true},
                 {" rot=\"R-90\"", 0, -1.27, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rot);
        auto part = loadBody(std::string("<pad name=\"DI\" x=\"1\" y=\"2\" drill=\"0.762\" "
                                         "diameter=\"1.27\" shape=\"offset\"") + c.rot + "/>\n");
        ASSERT_TRUE(part);
        const auto& outer = as<GroupShape>(only(part), Group);
        // stop="no" drops both mask strokes here, and the top-mask land in the pad group.
        const std::size_t strokes = c.stop ? 4 : 2;
        ASSERT_EQ(outer.children.size(), strokes + 1);
        const int32_t layers[] = {BottomCopper, TopCopper, BottomMask, TopMask};
        for (std::size_t i = 0; i < strokes; ++i) {
            const LineShape& l = lineAt(outer, i);
            EXPECT_EQ(l.layer, layers[i]);
            EXPECT_EQ(l.sizeIndex, i < 2 ? w1 : w2);
            EXPECT_EQ(l.x, 1);
            EXPECT_EQ(l.y, 2);
            EXPECT_NEAR(l.x2, 1 + c.ex, 1e-12);
            EXPECT_NEAR(l.y2, 2 + c.ey, 1e-12);
        }
        // The lands, the pin on the bottom copper, sit on the drill.
        const auto& pad = groupAt(outer, strokes);
        EXPECT_EQ(pad.name, std::string(" PAD"));
        ASSERT_EQ(pad.children.size(), c.stop ? 5u : 4u);
        EXPECT_EQ(landAt(pad, 0).pinName, std::string("DI"));
        EXPECT_EQ(landAt(pad, 0).x, 1);
        EXPECT_EQ(landAt(pad, 0).y, 2);
        EXPECT_EQ(landAt(pad, 0).sizeIndex, w1);
        EXPECT_EQ(landAt(pad, c.stop ? 4 : 3).layer, Holes);
    }
}

// A square pad at 0, 90 or 270 degrees keeps the round pad's five lands but sets their square flag
// and sizes them from the flash table. The hole is sized from the line table and stays round.
TEST_F(EagleReaderTest, SquarePadIsSquareLandsOrTurnedRectangles) {
    // Square to the axes: the round pad's lands made square, sides from the
    // flash table (2 and 2.2); the hole stays round.
    for (const char* rot : {"", " rot=\"R90\"", " rot=\"R270\""}) {
        SCOPED_TRACE(rot);
        auto part = loadBody(std::string("<pad name=\"1\" x=\"-1\" y=\"3\" drill=\"0.8\" "
                                         "diameter=\"2\" shape=\"square\"") + rot + "/>\n");
        ASSERT_TRUE(part);
        const auto& pad = as<GroupShape>(only(part), Group);
        EXPECT_EQ(pad.name, std::string(" PAD"));
        ASSERT_EQ(pad.children.size(), 5u);
        const struct {
            int size;
            int32_t layer;
            int square;
        } want[] = {{nearestFlshDef(2), BottomCopper, 1},
                    {nearestFlshDef(2), TopCopper, 1},
                    {nearestFlshDef(2.2), BottomMask, 1},
                    {nearestFlshDef(2.2), TopMask, 1},
                    {nearestLineDef(0.8), Holes, 0}};
        for (std::size_t i = 0; i < 5; ++i) {
            const LandShape& l = landAt(pad, i);
            EXPECT_EQ(l.sizeIndex, want[i].size);
            EXPECT_EQ(l.layer, want[i].layer);
            EXPECT_EQ(l.square, want[i].square);
            EXPECT_EQ(l.x, -1);
            EXPECT_EQ(l.y, 3);
            EXPECT_EQ(l.pinNumber, i == 0 ? 1 : 0);
        }
    }
    // Turned by 30 degrees: 2 x 2 and 2.2 x 2.2 rectangles at 30 degrees on
    // the coppers and masks, then the round pad, which fits inside them.
    auto turned = loadBody("<pad name=\"1\" x=\"0\" y=\"0\" drill=\"0.8\" diameter=\"2\" "
                           "shape=\"square\" rot=\"R30\" stop=\"no\"/>\n");
    ASSERT_TRUE(turned);
    const auto& outer = as<GroupShape>(only(turned), Group);
    // Here the group holds three turned rectangles, on the bottom copper, top copper and bottom
    // mask, then the round " PAD" group.
    ASSERT_EQ(outer.children.size(), 4u);
    const int32_t layers[] = {BottomCopper, TopCopper, BottomMask};
    for (std::size_t i = 0; i < 3; ++i) {
        const RectShape& r = rectAt(outer, i);
        EXPECT_EQ(r.layer, layers[i]);
        EXPECT_DOUBLE_EQ(r.width, i < 2 ? 2 : 2.2);
        EXPECT_DOUBLE_EQ(r.height, i < 2 ? 2 : 2.2);
        EXPECT_NEAR(r.angle, kPi / 6, 1e-12);
        EXPECT_EQ(r.pinNumber, 0);
        // A 2 x 2 rectangle's short side of 2 falls in rectFillLineDef's 0.1 band.
        EXPECT_EQ(r.sizeIndex, rectFillLineDef(2));
    }
    const auto& pad = groupAt(outer, 3);
    EXPECT_EQ(pad.name, std::string(" PAD"));
    EXPECT_EQ(landAt(pad, 0).pinNumber, 1);
    EXPECT_EQ(landAt(pad, 0).sizeIndex, nearestLineDef(2));
}

// Each of the four layers gets a " PAINTED" group whose first child is the eight-stroke outline
// and second a non-empty fill group, followed by the round pad's five lands. Traced: the corner is
// at (0.95, 0.95 * tan 22.5°) ≈ (0.95, 0.3935) on the coppers and (1.05, 0.435) on the masks.
TEST_F(EagleReaderTest, OctagonPadIsItsFilledOutlineAroundTheRoundPad) {
    // Diameter 2 across the flats, flat to the axes at R0: drawn with 0.1
    // strokes 0.05 inside the edge, so the outline's corners lie on the
    // octagon 1.9 across: (0.95, 0.95 tan 22.5) and its mirror images. The
    // masks (2.2 across) run 0.05 inside theirs: 2.1 across.
    const double t = std::tan(kPi / 8);
    const struct {
        const char* rot;
        double turn;  // degrees
    } cases[] = {{"", 0}, {" rot=\"R22.5\"", 22.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rot);
        auto part = loadBody(std::string("<pad name=\"1\" x=\"1\" y=\"1\" drill=\"0.8\" "
                                         "diameter=\"2\" shape=\"octagon\"") + c.rot + "/>\n");
        ASSERT_TRUE(part);
        const auto& outer = as<GroupShape>(only(part), Group);
        ASSERT_EQ(outer.children.size(), 5u);
        const int32_t layers[] = {BottomCopper, TopCopper, BottomMask, TopMask};
        for (std::size_t i = 0; i < 4; ++i) {
            const GroupShape& painted = groupAt(outer, i);
            EXPECT_EQ(painted.name, std::string(" PAINTED"));
            const GroupShape& loop = groupAt(painted, 0);
            ASSERT_EQ(loop.children.size(), 8u);
            const double flat = i < 2 ? 0.95 : 1.05;
            const double a = c.turn * kPi / 180;
            for (std::size_t k = 0; k < 8; ++k) {
                const LineShape& l = lineAt(loop, k);
                EXPECT_EQ(l.layer, layers[i]);
                EXPECT_EQ(l.sizeIndex, nearestLineDef(0.1));
                // Turned back by the pad's angle, each corner is one of the eight.
                const double x = l.x - 1, y = l.y - 1;
                const double u = x * std::cos(a) + y * std::sin(a);
                const double v = -x * std::sin(a) + y * std::cos(a);
                const bool onCorner =
                    (std::fabs(std::fabs(u) - flat) < 1e-9 && std::fabs(std::fabs(v) - flat * t) < 1e-9) ||
                    (std::fabs(std::fabs(v) - flat) < 1e-9 && std::fabs(std::fabs(u) - flat * t) < 1e-9);
                EXPECT_TRUE(onCorner) << k << ": " << u << ", " << v;
            }
            // The fill group is only checked for being non-empty; its strokes are not traced.
            EXPECT_FALSE(groupAt(painted, 1).empty());
        }
        const auto& pad = groupAt(outer, 4);
        EXPECT_EQ(pad.name, std::string(" PAD"));
        ASSERT_EQ(pad.children.size(), 5u);
        EXPECT_EQ(landAt(pad, 0).pinNumber, 1);
        EXPECT_EQ(landAt(pad, 0).sizeIndex, nearestLineDef(2));
    }
}

// A given diameter replaces the automatic one: W = 1.95, so each copper stroke reaches 0.975 along
// y at R90, and the mask strokes use 1.95 + 0.2 = 2.15.
TEST_F(EagleReaderTest, LongPadUsesItsDiameter) {
    // A long pad of diameter 1.95 is 1.95 wide and 3.9 long: strokes of 1.95
    // reaching 1.95 / 2 from the centre each way (vertical at R90).
    auto part = loadBody("<pad name=\"1\" x=\"0\" y=\"0\" drill=\"1.0\" diameter=\"1.95\" "
                         "shape=\"long\" rot=\"R90\"/>\n");
    ASSERT_TRUE(part);
    const auto& outer = as<GroupShape>(only(part), Group);
    ASSERT_EQ(outer.children.size(), 7u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lineAt(outer, i).sizeIndex, nearestLineDef(1.95));
        EXPECT_DOUBLE_EQ(std::fabs(lineAt(outer, i).y2), 0.975);
        EXPECT_EQ(lineAt(outer, i).x2, 0);
    }
    EXPECT_EQ(lineAt(outer, 4).sizeIndex, nearestLineDef(2.15));
}

TEST_F(EagleReaderTest, LongPadWithoutStop) {
    // Only the cream flag is passed, so no mask is wanted: the strokes stay on the two coppers and
    // no mask strokes are added.
    auto g = makeLongPad(0, 0, 1.0, 0, 0, std::string("P1"), kWantCream);
    ASSERT_EQ(g->children.size(), 5u);  // four strokes, no mask strokes, the pad
    const auto& pad = groupAt(*g, 4);
    // Without stop the top-mask land goes, leaving bottom copper, bottom mask, top copper and
    // hole.
    ASSERT_EQ(pad.children.size(), 4u);
    EXPECT_EQ(landAt(pad, 0).pinName, std::string("P1"));
    EXPECT_EQ(landAt(pad, 2).layer, TopCopper);
    EXPECT_EQ(landAt(pad, 3).layer, Holes);
}

// The curve is an angle in degrees swept from the first point to the second, counter-clockwise
// when positive. A negative curve walks the same arc backwards, so both first cases give 0 to 90
// degrees about the origin. 180 degrees from (0, 0) to (2, 0) passes below the chord: centre (1,
// 0), from 180 to 360 degrees.
TEST_F(EagleReaderTest, CurvedWires) {
    const struct {
        const char* line;
        double cx, cy, r, a, b;
    } cases[] = {
        {"<wire x1=\"1\" y1=\"0\" x2=\"0\" y2=\"1\" width=\"0.2\" layer=\"21\" curve=\"90\"/>",
         0, 0, 1, 0, 90},
        {"<wire x1=\"0\" y1=\"1\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\" curve=\"-90\"/>",
         0, 0, 1, 0, 90},
        {"<wire x1=\"0\" y1=\"0\" x2=\"2\" y2=\"0\" width=\"0.2\" layer=\"21\" curve=\"180\" "
         "cap=\"flat\"/>",
         1, 0, 1, 180, 360},
    };
    for (const auto& c : cases) {
        auto part = loadBody(std::string(c.line) + "\n");
        ASSERT_TRUE(part) << c.line;
        const auto& arc = as<ArcShape>(only(part), Arc);
        EXPECT_EQ(arc.layer, TopSilk);
        EXPECT_EQ(arc.sizeIndex, nearestLineDef(0.2));
        EXPECT_NEAR(arc.x, c.cx, 1e-12) << c.line;
        EXPECT_NEAR(arc.y, c.cy, 1e-12) << c.line;
        EXPECT_NEAR(arc.radius, c.r, 1e-12) << c.line;
        EXPECT_NEAR(arc.startAngle, c.a * kPi / 180, 1e-9) << c.line;
        EXPECT_NEAR(arc.endAngle, c.b * kPi / 180, 1e-9) << c.line;
    }
}

// The first wire has cap before curve, so its curve is ignored and it stays a straight line. A nan
// curve also leaves a line, here on layer 52, mapped to 35. Layer 25 is unmapped, so the third
// wire is dropped, leaving two lines and the origin mark.
TEST_F(EagleReaderTest, WireLineAndCurvePlacement) {
    // The curve counts only right behind the layer.
    auto part = loadBody(
        "<wire x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" width=\"0.5\" layer=\"51\" cap=\"flat\" "
        "curve=\"90\"/>\n"
        "<wire x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" width=\"0.5\" layer=\"52\" curve=\"nan\"/>\n"
        "<wire x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" width=\"0.5\" layer=\"25\"/>\n");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 3u);
    const LineShape& l = lineAt(*part, 0);
    EXPECT_EQ(l.layer, TopFab);
    EXPECT_EQ(l.sizeIndex, nearestLineDef(0.5));
    EXPECT_EQ(l.x, 1);
    EXPECT_EQ(l.y, 2);
    EXPECT_EQ(l.x2, 3);
    EXPECT_EQ(l.y2, 4);
    EXPECT_EQ(lineAt(*part, 1).layer, 35);
}

// The chord from (0, 0) to (-2.4688, 0.0012) with a 180-degree sweep puts the centre at the
// chord's midpoint, which is rounded to three decimals, -1.234 and 0.001, while the radius is kept
// exact.
TEST_F(EagleReaderTest, CurvedWireCentreRounding) {
    // A half circle has its centre at the chord's midpoint (-1.2344, 0.0006).
    auto arc = makeCurvedWire(TopSilk, 3, -2.4688, 0.0012, 0, 0, kPi);
    ASSERT_TRUE(arc);
    EXPECT_DOUBLE_EQ(arc->x, -1.234);
    EXPECT_DOUBLE_EQ(arc->y, 0.001);
    EXPECT_DOUBLE_EQ(arc->radius, std::hypot(2.4688, 0.0012) / 2);  // radius not rounded
    EXPECT_EQ(arc->layer, TopSilk);
}

TEST_F(EagleReaderTest, CurvedWireOverflowMakesNothing) {
    // A midpoint of huge opposite coordinates overflows, so no arc is built.
    EXPECT_FALSE(makeCurvedWire(TopSilk, 3, -1e308, 0, 1e308, 0, kPi / 2));
    // A curve of 1e308 degrees is refused, and the package, left empty, loads as null.
    EXPECT_FALSE(loadBody("<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\" "
                          "curve=\"1e308\"/>\n"));
}

// Only the first circle, filled with width 0, on a mapped layer and of usable size, becomes the
// part's single element: a round land of diameter 2r = 1.0. Each of the other four circles adds
// nothing.
TEST_F(EagleReaderTest, Circles) {
    auto part = loadBody("<circle x=\"1\" y=\"2\" radius=\"0.5\" width=\"0\" layer=\"21\"/>\n"
                         "<circle x=\"1\" y=\"2\" radius=\"12.5\" width=\"0.2\" layer=\"21\"/>\n"
                         "<circle x=\"1\" y=\"2\" radius=\"0.009\" width=\"0.2\" layer=\"21\"/>\n"
                         "<circle x=\"1\" y=\"2\" radius=\"0.5\" layer=\"21\"/>\n"
                         "<circle x=\"1\" y=\"2\" radius=\"0.5\" width=\"0\" layer=\"26\"/>\n");
    ASSERT_TRUE(part);
    const LandShape& l = as<LandShape>(only(part), Land);
    EXPECT_EQ(l.sizeIndex, nearestLineDef(1.0));
    EXPECT_EQ(l.layer, TopSilk);
    EXPECT_EQ(l.x, 1);
    EXPECT_EQ(l.y, 2);
    EXPECT_EQ(l.square, 0);
}

TEST_F(EagleReaderTest, Hole) {
    auto part = loadBody("<hole x=\"-1\" y=\"3\" drill=\"1\"/>\n");
    ASSERT_TRUE(part);
    const auto& g = as<GroupShape>(only(part), Group);
    EXPECT_FALSE(g.name);
    ASSERT_EQ(g.children.size(), 3u);
    const struct {
        double size;
        int32_t layer;
    } want[] = {{1, Holes}, {1.2, BottomMask}, {1.2, TopMask}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(landAt(g, i).sizeIndex, nearestLineDef(want[i].size));
        EXPECT_EQ(landAt(g, i).layer, want[i].layer);
        EXPECT_EQ(landAt(g, i).x, -1);
        EXPECT_EQ(landAt(g, i).y, 3);
    }
}

// Corners may come in either order: (2, 1) and (-2, 0) give centre (0, 0.5) and a 4 x 1 rectangle,
// and R270 folds to 90 degrees. The third rectangle, 0.04 wide, and the fourth, on unmapped layer
// 99, are dropped, so the part has two rectangles and the origin mark.
TEST_F(EagleReaderTest, Rectangles) {
    auto part = loadBody(
        "<rectangle x1=\"2\" y1=\"1\" x2=\"-2\" y2=\"0\" layer=\"51\" rot=\"R270\"/>\n"
        "<rectangle x1=\"0\" y1=\"0\" x2=\"6\" y2=\"9\" layer=\"1\" rot=\"MR90\"/>\n"
        "<rectangle x1=\"0\" y1=\"0\" x2=\"0.04\" y2=\"1\" layer=\"21\"/>\n"
        "<rectangle x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" layer=\"99\"/>\n");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 3u);
    const RectShape& a = rectAt(*part, 0);
    EXPECT_EQ(a.layer, TopFab);
    EXPECT_DOUBLE_EQ(a.x, 0);
    EXPECT_DOUBLE_EQ(a.y, 0.5);
    EXPECT_DOUBLE_EQ(a.width, 4);
    EXPECT_DOUBLE_EQ(a.height, 1);
    EXPECT_NEAR(a.angle, kPi / 2, 1e-12);  // fmod(270, 180) = 90
    EXPECT_EQ(a.sizeIndex, nearestLineDef(0.1));
    EXPECT_FALSE(a.pinName);
    const RectShape& b = rectAt(*part, 1);
    EXPECT_EQ(b.layer, TopCopper);
    EXPECT_DOUBLE_EQ(b.x, 3);
    EXPECT_DOUBLE_EQ(b.y, 4.5);
    // With no rotation the 6 x 9 rectangle is stored with its long side as width and turned 90
    // degrees to match, so the fill still follows the short side 6.
    EXPECT_DOUBLE_EQ(b.width, 9);   // the long side
    EXPECT_DOUBLE_EQ(b.height, 6);
    EXPECT_NEAR(b.angle, kPi / 2, 1e-12);  // from the swap only: MR90 is no rotation
    EXPECT_EQ(b.sizeIndex, nearestLineDef(0.2));  // 6 / 30
    EXPECT_FALSE(makeRectangle(TopSilk, -1e308, 0, 1e308, 1, 0));
}

// A polygon becomes an unnamed group of one 0.1 stroke per edge, closing from the last vertex back
// to the first. A vertex curve is ignored, so each edge is straight.
TEST_F(EagleReaderTest, Polygons) {
    const std::string triangle = "<vertex x=\"0\" y=\"0\"/>\n<vertex x=\"2\" y=\"0\" curve=\"90\"/>\n"
                                 "<vertex x=\"0\" y=\"2\"/>\n</polygon>\n";
    auto part = loadBody("<polygon width=\"0\" layer=\"1\">\n" + triangle);
    ASSERT_TRUE(part);
    const auto& g = as<GroupShape>(only(part), Group);
    EXPECT_FALSE(g.name);
    ASSERT_EQ(g.children.size(), 3u);
    const double want[3][4] = {{0, 0, 2, 0}, {2, 0, 0, 2}, {0, 2, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        const LineShape& l = lineAt(g, i);
        EXPECT_EQ(l.x, want[i][0]);
        EXPECT_EQ(l.y, want[i][1]);
        EXPECT_EQ(l.x2, want[i][2]);
        EXPECT_EQ(l.y2, want[i][3]);
        EXPECT_EQ(l.sizeIndex, nearestLineDef(0.1));
        EXPECT_EQ(l.layer, TopCopper);
    }
    // One vertex, too wide, unmapped, broken vertex list, missing end: nothing.
    for (const std::string& body : std::vector<std::string>{"<polygon width=\"0.2\" layer=\"1\">\n<vertex x=\"0\" y=\"0\"/>\n</polygon>\n",
          "<polygon width=\"30\" layer=\"1\">\n" + triangle,
          "<polygon width=\"0.2\" layer=\"17\">\n" + triangle,
          "<polygon width=\"0.2\" layer=\"1\">\n<vertex y=\"0\" x=\"0\"/>\n" + triangle,
          "<polygon width=\"0.2\" layer=\"1\">\n<vertex x=\"0\" y=\"0\"/>\n"
          "<vertex x=\"1\" y=\"0\"/>\n<wire x1=\"0\"/>\n</polygon>\n"})
        EXPECT_FALSE(loadBody(body)) << body;
    // Neither the polygon nor the package is closed before the text ends, so nothing is returned.
    auto unfinished = loadText("<package name=\"P\">\n<polygon width=\"0.2\" layer=\"1\">\n"
                               "<vertex x=\"0\" y=\"0\"/>\n<vertex x=\"1\" y=\"0\"/>\n");
    EXPECT_FALSE(unfinished);
}

// The name must match a whole unindented package line: "A" does not match "AB", and indented
// elements inside a package are skipped. A package holding only a description gives null, as do an
// unknown or empty name.
TEST_F(EagleReaderTest, FindingThePackage) {
    const std::string wire =
        "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\"/>\n";
    const std::string lib = "<packages>\n"
                            "<package name=\"AB\">\n" + wire + "</package>\n"
                            "<package name=\"A\">\n"
                            " <wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\"/>\n"
                            "<smd name=\"1\" x=\"5\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" "
                            "stop=\"no\" cream=\"no\"/>\n"
                            "</package>\n"
                            " <package name=\"IND\">\n" + wire + "</package>\n"
                            "<package name=\"E\">\n<description>x</description>\n</package>\n"
                            "</packages>\n"
                            "<package name=\"AFTER\">\n" + wire + "</package>\n";
    auto a = loadText(lib, "A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, std::string("A"));
    EXPECT_FALSE(a->comment);
    EXPECT_FALSE(a->text);
    // The indented wire is no element: only the pad and the origin mark.
    const RectShape& r = as<RectShape>(only(a), Rect);
    EXPECT_EQ(r.x, 5);
    EXPECT_TRUE(loadText(lib, "AB"));
    EXPECT_FALSE(loadText(lib, "IND"));    // indented package line
    EXPECT_FALSE(loadText(lib, "E"));      // nothing to show
    // A board has one package list per embedded library: the search goes on.
    EXPECT_TRUE(loadText(lib, "AFTER"));
    EXPECT_FALSE(loadText(lib, "B"));
    EXPECT_FALSE(loadText(lib, ""));
}

// Lookup compares the name as written in the file, while the part's name and pin names are stored
// decoded. "&#49;" decodes to "1" before the all-digits check, so it becomes pin number 1 with no
// name. partDisplayName decodes for Eagle libraries only, leaving a KiCad name as it stands.
TEST_F(EagleReaderTest, NamesWithXmlEntities) {
    const std::string lib =
        "<packages>\n"
        "<package name=\"1&quot;&amp;&lt;2&gt;&apos;\">\n"
        "<smd name=\"&#49;\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" stop=\"no\" cream=\"no\"/>\n"
        "<smd name=\"K&lt;1&gt;\" x=\"2\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" stop=\"no\" cream=\"no\"/>\n"
        "</package>\n</packages>\n";
    // Looked up as it stands in the file, named and copied decoded.
    auto part = loadText(lib, "1&quot;&amp;&lt;2&gt;&apos;");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->name, std::string("1\"&<2>'"));
    EXPECT_EQ(rectAt(*part, 0).pinNumber, 1);
    EXPECT_FALSE(rectAt(*part, 0).pinName);
    EXPECT_EQ(rectAt(*part, 1).pinName, std::string("K<1>"));
    EXPECT_FALSE(loadText(lib, "1\"&<2>'"));
    EXPECT_EQ(partDisplayName(EagleLibrary, "1&quot;&amp;&lt;2&gt;&apos;"), "1\"&<2>'");
    EXPECT_EQ(partDisplayName(KicadSexprLibrary, "a&amp;b"), "a&amp;b");

    // Decimal and hex character references become UTF-8. A bare ampersand, a missing semicolon, an
    // unknown entity, an empty reference, zero, a surrogate or a code point past the last one are
    // all kept literally.
    const struct {
        const char* raw;
        const char* decoded;
    } cases[] = {
        {"&#x41;&#66;", "AB"},
        {"&#233;", "\xC3\xA9"},  // UTF-8, as Eagle writes its files
        {"&#x20AC;", "\xE2\x82\xAC"},
        {"a&b", "a&b"},
        {"&amp", "&amp"},
        {"&bogus;", "&bogus;"},
        {"&#;&#x;&#0;&#xD800;&#1114112;", "&#;&#x;&#0;&#xD800;&#1114112;"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeXmlEntities(c.raw), c.decoded) << c.raw;
}

// Lines are read in pieces of 511 characters. The pad's 600-character name has no closing quote in
// its first piece, so the pad is refused, and the later pieces do not begin with a tag. The SMD's
// 420-character name fits in one piece and is kept whole.
TEST_F(EagleReaderTest, LongLinesAreReadInPieces) {
    // A pad whose name runs past the 511 characters of one piece has no
    // closing quote in that piece; the rest of the line is no element either.
    std::string name(600, 'N');
    auto part = loadBody("<pad name=\"" + name + "\" x=\"0\" y=\"0\" drill=\"0.8\"/>\n"
                         "<smd name=\"" + std::string(420, 'S') +
                         "\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" stop=\"no\" cream=\"no\"/>\n");
    ASSERT_TRUE(part);
    const RectShape& r = as<RectShape>(only(part), Rect);
    EXPECT_EQ(r.pinName, std::string(420, 'S'));

    // A piece that begins with a tag is an element of its own.
    std::string filler = "<text>" + std::string(511 - 6, 'x');
    auto split = loadBody(filler + "<hole x=\"0\" y=\"0\" drill=\"1\"/>\n");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->children.size(), 2u);
}

TEST_F(EagleReaderTest, CrLfLines) {
    auto part = loadText("<package name=\"P\">\r\n<hole x=\"0\" y=\"0\" drill=\"1\"/>\r\n"
                         "</package>\r\n");
    ASSERT_TRUE(part);
    // The hole's group plus the origin mark: carriage returns must not break tag or attribute
    // matching.
    EXPECT_EQ(part->children.size(), 2u);
}

// --- a real library ---------------------------------------------------------

namespace {

// TARV_CORPUS_DIR comes from the build; the tests below read one library file under it.
std::string corpusFile() { return std::string(TARV_CORPUS_DIR) + "/eagle/SparkFun-LED.lbr"; }

bool corpusPresent() {
    LineReader in;
    // A successful open is taken to mean the file is present; the reader is then thrown away.
    return in.open(corpusFile(), LineReader::Mode::Text);
}

std::unique_ptr<GroupShape> loadCorpus(const std::string& name) {
    return loadPart(EagleLibrary, corpusFile(), name);
}

}  // namespace

// A package may load as null when it has nothing drawable, but every non-null part must be named
// with its decoded listing name, end in the origin mark, and give each primitive finite
// coordinates and a size index within 0 to 255.
TEST_F(EagleReaderTest, CorpusEveryPackageLoads) {
    if (!corpusPresent()) GTEST_SKIP() << "corpus absent";
    std::vector<std::string> names = listParts(corpusFile());
    // The count of packages listed in this library file; a change means the listing read different
    // packages.
    ASSERT_EQ(names.size(), 53u);
    for (const std::string& name : names) {
        auto part = loadCorpus(name);
        if (!part) continue;  // a package may hold nothing this reader draws
        EXPECT_EQ(part->name, decodeXmlEntities(name));
        expectOriginMark(*part->children.back());
        walkShapes(*part, [](const Shape& s, bool) {
            if (s.kind == Group) return;
            const auto& p = static_cast<const PrimitiveShape&>(s);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            EXPECT_GE(p.sizeIndex, 0);
            EXPECT_LT(p.sizeIndex, 256);
        });
    }
}

TEST_F(EagleReaderTest, CorpusSmdPackages) {
    if (!corpusPresent()) GTEST_SKIP() << "corpus absent";
    // LED-1206: silk wire, pads A and C (1.2 x 1.4, mask and paste), three fab wires.
    auto p1206 = loadCorpus("LED-1206");
    ASSERT_TRUE(p1206);
    // One silk wire, two pad groups, three fab wires and the origin mark.
    ASSERT_EQ(p1206->children.size(), 7u);
    EXPECT_EQ(lineAt(*p1206, 0).layer, TopSilk);
    const struct {
        double x;
        const char* name;
    } pads[] = {{-1.5, "A"}, {1.5, "C"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& g = groupAt(*p1206, 1 + i);
        ASSERT_EQ(g.children.size(), 3u);
        const RectShape& c = rectAt(g, 0);
        EXPECT_EQ(c.layer, TopCopper);
        EXPECT_DOUBLE_EQ(c.x, pads[i].x);
        EXPECT_DOUBLE_EQ(c.y, 0);
        // dx 1.2 and dy 1.4 are swapped into 1.4 wide and 1.2 high, as
        // SmdRectangularWithMaskAndPaste does for R90.
        EXPECT_DOUBLE_EQ(c.width, 1.4);
        EXPECT_DOUBLE_EQ(c.height, 1.2);
        EXPECT_EQ(c.pinName, std::string(pads[i].name));
        EXPECT_EQ(rectAt(g, 1).layer, TopMask);
        EXPECT_EQ(rectAt(g, 2).layer, TopPaste);
    }
    for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(lineAt(*p1206, i).layer, TopFab);

    // LED-0603: square pads of roundness 30, rounded at the corners only:
    // their rectangles (turned R270, square all the same).
    auto p0603 = loadCorpus("LED-0603");
    ASSERT_TRUE(p0603);
    ASSERT_EQ(p0603->children.size(), 8u);
    const auto& c = groupAt(*p0603, 0);
    ASSERT_EQ(c.children.size(), 3u);
    EXPECT_DOUBLE_EQ(rectAt(c, 0).x, 0.877);
    EXPECT_EQ(rectAt(c, 0).pinName, std::string("C"));
    EXPECT_DOUBLE_EQ(rectAt(c, 0).width, 1);
    EXPECT_DOUBLE_EQ(rectAt(c, 0).height, 1);
    EXPECT_EQ(rectAt(c, 1).layer, TopMask);
    EXPECT_EQ(rectAt(c, 2).layer, TopPaste);
    EXPECT_DOUBLE_EQ(rectAt(groupAt(*p0603, 1), 0).x, -0.877);
}

TEST_F(EagleReaderTest, CorpusOffsetAndSquarePads) {
    if (!corpusPresent()) GTEST_SKIP() << "corpus absent";
    // WS2812B-PTH-KIT: four offset pads of diameter 1.27 reaching up (R90)
    // or down (R270) from their drills, without top stop mask.
    auto ws = loadCorpus("WS2812B-PTH-KIT");
    ASSERT_TRUE(ws);
    const struct {
        std::size_t child;
        double x, y, reach;
        const char* name;
    } pads[] = {{5, 2.413, 0.0794, -1.27, "DI"},
                {6, 0.889, 0.6509, 1.27, "VCC"},
                {7, -0.635, 0.0794, -1.27, "GND"},
                {8, -2.159, 0.6509, 1.27, "DO"}};
    // Each offset pad here has two copper strokes and its land group. Its strokes run from the
    // drill straight along y to p.y plus the reach, 1.27 up or down by rotation.
    for (const auto& p : pads) {
        SCOPED_TRACE(p.name);
        const auto& g = groupAt(*ws, p.child);
        ASSERT_EQ(g.children.size(), 3u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(lineAt(g, i).x, p.x);
            EXPECT_EQ(lineAt(g, i).x2, p.x);
            EXPECT_EQ(lineAt(g, i).y, p.y);
            EXPECT_DOUBLE_EQ(lineAt(g, i).y2, p.y + p.reach);
            EXPECT_EQ(lineAt(g, i).sizeIndex, nearestLineDef(1.27));
        }
        EXPECT_EQ(landAt(groupAt(g, 2), 0).pinName, std::string(p.name));
    }
    // DIP12-HP-BUBBLE: pad 1 is square (1.905 on the coppers), the others round.
    auto dip = loadCorpus("DIP12-HP-BUBBLE");
    ASSERT_TRUE(dip);
    const GroupShape* first = nullptr;
    // The first child group named " PAD" is taken as pad 1.
    for (const auto& child : dip->children)
        if (child->kind == Group && static_cast<const GroupShape&>(*child).name == std::string(" PAD")) {
            first = static_cast<const GroupShape*>(child.get());
            break;
        }
    ASSERT_TRUE(first);
    EXPECT_EQ(landAt(*first, 0).pinNumber, 1);
    EXPECT_EQ(landAt(*first, 0).square, 1);
    // Square lands are sized from the flash table, here for the 1.905 copper side.
    EXPECT_EQ(landAt(*first, 0).sizeIndex, nearestFlshDef(1.905));
    EXPECT_DOUBLE_EQ(landAt(*first, 0).x, -6.35);
    EXPECT_DOUBLE_EQ(landAt(*first, 0).y, -3.81);
}

TEST_F(EagleReaderTest, CorpusThroughHolePackages) {
    if (!corpusPresent()) GTEST_SKIP() << "corpus absent";
    // LED_5MM: pads A (-1.27, 0) and K (1.27, 0), drill 0.8128, diameter 1.8796,
    // a 5.08 mm disc for the silk circle; 13 elements in all.
    auto p5 = loadCorpus("LED_5MM");
    ASSERT_TRUE(p5);
    // Thirteen elements plus the origin mark.
    ASSERT_EQ(p5->children.size(), 14u);
    EXPECT_EQ(lineAt(*p5, 0).layer, BottomSilk);
    for (std::size_t i = 1; i <= 6; ++i) EXPECT_EQ(p5->children[i]->kind, Arc);
    const struct {
        double x;
        const char* name;
    } pads[] = {{-1.27, "A"}, {1.27, "K"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& pad = groupAt(*p5, 7 + i);
        EXPECT_EQ(pad.name, std::string(" PAD"));
        ASSERT_EQ(pad.children.size(), 5u);
        EXPECT_DOUBLE_EQ(landAt(pad, 0).x, pads[i].x);
        EXPECT_EQ(landAt(pad, 0).pinName, std::string(pads[i].name));
        EXPECT_EQ(landAt(pad, 0).sizeIndex, nearestLineDef(1.8796));
        EXPECT_EQ(landAt(pad, 0).layer, BottomCopper);
        EXPECT_EQ(landAt(pad, 1).sizeIndex, nearestLineDef(1.8796));
        EXPECT_EQ(landAt(pad, 1).layer, TopCopper);
        EXPECT_EQ(landAt(pad, 4).sizeIndex, nearestLineDef(0.8128));
        EXPECT_EQ(landAt(pad, 4).layer, Holes);
    }
    EXPECT_EQ(lineAt(*p5, 9).layer, TopSilk);
    EXPECT_EQ(p5->children[10]->kind, Arc);
    // The silk disc is a filled circle, drawn as a land of its diameter 5.08, as in Circles.
    EXPECT_EQ(landAt(*p5, 11).sizeIndex, nearestLineDef(5.08));
    EXPECT_EQ(landAt(*p5, 11).layer, TopSilk);
    EXPECT_EQ(lineAt(*p5, 12).layer, TopFab);

    // LED_BARGRAPH_10: 7 wires, 20 vertical oblong pads, a triangle, a dot, a wire.
    auto bar = loadCorpus("LED_BARGRAPH_10");
    ASSERT_TRUE(bar);
    // Seven wires, twenty long pads at 7 through 26, the triangle at 27, the dot at 28, one wire
    // and the origin mark.
    ASSERT_EQ(bar->children.size(), 31u);
    const auto& pad1 = groupAt(*bar, 7);
    ASSERT_EQ(pad1.children.size(), 7u);
    // W = 0.8128 + 2 * 0.254 = 1.3208 wide, 2.6416 long, on both coppers.
    const double h = 1.3208 / 2;
    EXPECT_DOUBLE_EQ(lineAt(pad1, 0).x2, -11.43);
    EXPECT_DOUBLE_EQ(lineAt(pad1, 0).y2, -3.81 + h);
    EXPECT_EQ(lineAt(pad1, 0).sizeIndex, nearestLineDef(1.3208));
    EXPECT_EQ(lineAt(pad1, 2).layer, TopCopper);
    EXPECT_EQ(landAt(groupAt(pad1, 6), 0).pinNumber, 1);
    // Pin names that are all digits become numbers with no name.
    EXPECT_FALSE(landAt(groupAt(pad1, 6), 0).pinName);
    const auto& pad20 = groupAt(*bar, 26);
    EXPECT_DOUBLE_EQ(landAt(groupAt(pad20, 6), 0).x, -11.43);
    EXPECT_DOUBLE_EQ(landAt(groupAt(pad20, 6), 0).y, 3.81);
    EXPECT_EQ(landAt(groupAt(pad20, 6), 0).pinNumber, 20);
    EXPECT_EQ(groupAt(*bar, 27).children.size(), 3u);  // the triangle
    EXPECT_EQ(landAt(*bar, 28).sizeIndex, nearestLineDef(0.4064));

    // A package whose name holds an entity: listed as written, named decoded.
    auto seg = loadCorpus("7-SEGMENT-1&quot;PTH");
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->name, std::string("7-SEGMENT-1\"PTH"));
}
