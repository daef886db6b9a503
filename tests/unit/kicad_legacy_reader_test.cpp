// The KiCad legacy reader: units, layers, drawings, pads and texts of small
// inline modules, and the real legacy files of the corpus.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "readers/kicad_legacy/KicadLegacyInternal.h"
#include "readers/kicad_sexpr/SexprInternal.h"
#include "readers/kicad_legacy/KicadLegacyReader.h"

using namespace tarv;

namespace {

const std::string kMmHeader = "PCBNEW-LibModule-V1  date\nUnits mm\n";

// A library holding one module "M" with the given body lines.
std::string module(const std::string& body, const std::string& header = kMmHeader) {
    return header + "$MODULE M\nPo 0 0 0 15 00000000 00000000 ~~\nLi M\n" + body + "$EndMODULE M\n";
}

std::string pad(const std::string& lines) { return "$PAD\n" + lines + "$EndPAD\n"; }

std::unique_ptr<GroupShape> load(const std::string& file, const std::string& name = "M") {
    LineReader in;
    in.openMemory(file, LineReader::Mode::Text);
    return loadKicadLegacyPart(in, name);
}

template <typename T>
const T& as(const std::unique_ptr<Shape>& s, int kind) {
    EXPECT_EQ(s->kind, kind);
    return static_cast<const T&>(*s);
}

void expectLand(const std::unique_ptr<Shape>& s, double x, double y, int sizeIndex, int layer) {
    const auto& land = as<LandShape>(s, Land);
    EXPECT_DOUBLE_EQ(land.x, x);
    EXPECT_DOUBLE_EQ(land.y, y);
    EXPECT_EQ(land.sizeIndex, sizeIndex);
    EXPECT_EQ(land.layer, layer);
    EXPECT_EQ(land.square, 0);
}

void expectOriginMark(const GroupShape& part) {
    ASSERT_FALSE(part.children.empty());
    const auto& mark = as<LandShape>(part.children.back(), Land);
    EXPECT_EQ(mark.x, 0);
    EXPECT_EQ(mark.y, 0);
    EXPECT_EQ(mark.sizeIndex, 8);
    EXPECT_EQ(mark.layer, Origin);
    EXPECT_FALSE(mark.pinName.has_value());
}

// The only child of a loaded part besides the origin mark.
const Shape& onlyShape(const std::unique_ptr<GroupShape>& part) {
    EXPECT_EQ(part->children.size(), 2u);
    return *part->children.front();
}

// A stroke font holding one glyph, for 'R' (0x82 0x71): one pen-down stroke
// from grid (0, 0) to (16, 0).
class TestFont {
public:
    TestFont() {
        char tmpl[] = "/tmp/tarvlegacy-XXXXXX";
        dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
        path_ = dir_ + "/tarvfont.dat";
        const std::size_t recordAt = 128 + 60 * 188 * 3;
        std::string bytes(recordAt, '\0');
        std::size_t entry = 128 + 3 * (1 * 188 + (0x71 - 0x40));
        bytes[entry] = static_cast<char>(recordAt & 0xFF);
        bytes[entry + 1] = static_cast<char>((recordAt >> 8) & 0xFF);
        bytes[entry + 2] = static_cast<char>((recordAt >> 16) & 0xFF);
        bytes += std::string("\x02\x60\x00\xB0", 4);
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TestFont() {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

class KicadLegacyReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        // Texts stay out of the way unless a test sets up a font.
        setStrokeFontPath("/nonexistent/tarvfont.dat");
    }
    void TearDown() override { setStrokeFontPath(""); }
};

}  // namespace

TEST_F(KicadLegacyReaderTest, LayerMapImportsOnlyListedLayers) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, BottomCopper}, {15, TopCopper},  {16, 24},        {18, BottomPaste},
        {19, TopPaste},    {20, BottomSilk}, {21, TopSilk},   {22, BottomMask},
        {23, TopMask},     {28, 25},         {1, -1},         {17, -1},
        {24, -1},          {25, -1},         {31, -1},        {32, -1},
        {-1, -1},          {INT_MIN, -1},    {INT_MAX, -1},
    };
    for (const auto& [kicad, host] : cases) EXPECT_EQ(kicadLegacyLayer(kicad), host) << kicad;
}

TEST_F(KicadLegacyReaderTest, StripQuotesAndAllDigits) {
    const std::vector<std::pair<std::string, std::string>> quotes = {
        {"\"REF**\"", "REF**"}, {"\"A", "A"}, {"B\"", "B"}, {"\"", ""}, {"\"\"", ""}, {"x", "x"},
        {"\"\"\"", "\""},
    };
    for (auto [in, out] : quotes) {
        std::string text = in;
        stripQuotes(text);
        EXPECT_EQ(text, out) << in;
    }
    EXPECT_TRUE(isAllDigits(""));
    EXPECT_TRUE(isAllDigits("0123"));
    EXPECT_FALSE(isAllDigits("12a"));
    EXPECT_FALSE(isAllDigits("-1"));
    EXPECT_FALSE(isAllDigits("1 "));
}

TEST_F(KicadLegacyReaderTest, UnitsLinesBeforeTheModuleSetTheScale) {
    const std::string deciMils = "DS 0 0 1000 -1000 100 21\n";
    const std::string mm = "DS 0 0 2.54 -2.54 0.254 21\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PCBNEW-LibModule-V1\n", deciMils},
        {"PCBNEW-BOARD Version 1\n", deciMils},
        {"PCBNEW-LibModule-V1\nUnits mm\n", mm},
        {"PCBNEW-LibModule-V1\nUnits MM\n", mm},
        {"PCBNEW-LibModule-V1\nunits mm\r\n", mm},
        {"PCBNEW-LibModule-V1\nUnits in\n", "DS 0 0 0.1 -0.1 0.01 21\n"},
        {"PCBNEW-LibModule-V1\nUnits mm\nUnits deci-mils\n", deciMils},
        {"PCBNEW-LibModule-V1\nUnits mm\nUnits furlongs\n", mm},
        {"PCBNEW-LibModule-V1\nUnits\nUnits \n", deciMils},
    };
    for (const auto& [header, line] : cases) {
        SCOPED_TRACE(header + line);
        auto part = load(module(line, header));
        ASSERT_TRUE(part);
        const auto& l = static_cast<const LineShape&>(onlyShape(part));
        ASSERT_EQ(l.kind, Line);
        EXPECT_EQ(l.x, 0);
        EXPECT_EQ(l.y, 0);
        EXPECT_DOUBLE_EQ(l.x2, 2.54);
        EXPECT_DOUBLE_EQ(l.y2, 2.54);
        EXPECT_EQ(l.sizeIndex, nearestLineDef(0.254));
        EXPECT_EQ(l.layer, TopSilk);
    }
    // A Units line inside the module body does not count.
    auto part = load(module("Units mm\n" + deciMils, "PCBNEW-LibModule-V1\n"));
    ASSERT_TRUE(part);
    EXPECT_DOUBLE_EQ(static_cast<const LineShape&>(onlyShape(part)).x2, 2.54);
}

TEST_F(KicadLegacyReaderTest, FindsTheNamedModuleOnly) {
    const std::string lib = "PCBNEW-LibModule-V1\nUnits mm\n$MODULE MX\nDS 0 0 1 0 0.1 21\n$EndMODULE MX\n"
                            "$module M\r\nDS 0 0 2 0 0.1 21\n$EndMODULE M\n";
    auto part = load(lib, "M");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->name, std::optional<std::string>("M"));
    EXPECT_FALSE(part->comment.has_value());
    EXPECT_FALSE(part->text);
    EXPECT_EQ(static_cast<const LineShape&>(onlyShape(part)).x2, 2);
    expectOriginMark(*part);
    EXPECT_FALSE(load(lib, "m"));
    EXPECT_FALSE(load(lib, "Q"));
}

TEST_F(KicadLegacyReaderTest, DrawingsOnLayer28AndCirclesAndArcs) {
    auto edge = load(module("DS 0 -1 0 1 0.1 28\n"));
    ASSERT_TRUE(edge);
    const auto& l = static_cast<const LineShape&>(onlyShape(edge));
    EXPECT_EQ(l.layer, 25);
    EXPECT_EQ(l.y, 1);
    EXPECT_EQ(l.y2, -1);

    auto circle = load(module("DC 0 0 1 0 0.15 21\n"));
    ASSERT_TRUE(circle);
    const auto& c = static_cast<const ArcShape&>(onlyShape(circle));
    ASSERT_EQ(c.kind, Arc);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.radius, 1);
    EXPECT_EQ(c.startAngle, 0);
    EXPECT_DOUBLE_EQ(c.endAngle, 2 * kPi);
    EXPECT_EQ(c.sizeIndex, nearestLineDef(0.15));
    EXPECT_EQ(c.layer, TopSilk);

    // From -90 to 0 degrees, normalised to 270..360.
    auto arc = load(module("DA 0 0 1 0 900 0.15 21\n"));
    ASSERT_TRUE(arc);
    const auto& a = static_cast<const ArcShape&>(onlyShape(arc));
    ASSERT_EQ(a.kind, Arc);
    EXPECT_EQ(a.radius, 1);
    EXPECT_DOUBLE_EQ(a.startAngle, 1.5 * kPi);
    EXPECT_DOUBLE_EQ(a.endAngle, 2 * kPi);
    EXPECT_EQ(a.layer, TopSilk);

    // Centre (1, -2) in the file; the start point straight above it in the
    // model, swept 45 degrees clockwise.
    auto arc2 = load(module("DA 1 -2 1 -4 450 0.2 20\n"));
    ASSERT_TRUE(arc2);
    const auto& b = static_cast<const ArcShape&>(onlyShape(arc2));
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.radius, 2);
    EXPECT_DOUBLE_EQ(b.startAngle, 45 * kPi / 180);
    EXPECT_DOUBLE_EQ(b.endAngle, 90 * kPi / 180);
    EXPECT_EQ(b.layer, BottomSilk);
}

TEST_F(KicadLegacyReaderTest, MalformedOrHiddenLinesAreSkipped) {
    const std::vector<std::string> bodies = {
        "DS 0 -1 0 1 0.1 24\n",       // layer not imported
        "DS 0 0 1 0 0.1\n",           // too few values
        "DS 0 0 nan 0 0.1 21\n",      // a non-finite number is not read
        "DC 0 0 inf 0 0.1 21\n",
        "DA 0 0 1 0 1e999 0.1 21\n",  // overflows to infinity
        "DA 0 0 1 0 900 0.15 2.5\n",  // layer 2 is not imported
        "ds 0 0 1 0 0.1 21\n",        // drawing keys are case-sensitive
        "DP 0 0 0 0 4 0.1 21\nDl 0 0\n",
        "T0 0 0 1 1 0 0.1 N V 25 N REF\n",
        "$SHAPE3D\nNa \"x.wrl\"\n$EndSHAPE3D\n",
        "",
    };
    for (const auto& body : bodies) EXPECT_FALSE(load(module(body))) << body;

    // Values that overflow only when scaled.
    EXPECT_FALSE(load(module("DS 0 0 1e308 0 0.1 21\n", "PCBNEW-LibModule-V1\nUnits in\n")));
    EXPECT_FALSE(load(module("DC 0 0 1e200 1e200 0.1 21\n")));
}

TEST_F(KicadLegacyReaderTest, NothingIsReadFromBeyondTheEndOfAShortLine) {
    // The last line "DS" has no values; the bytes of the longer line before
    // it must not be taken for them.
    auto part = load("PCBNEW-LibModule-V1\nUnits mm\n$MODULE M\nKw 0 0 1 0 0.1 21\nDS");
    EXPECT_FALSE(part);
}

TEST_F(KicadLegacyReaderTest, CircularThroughHolePadHasLandsOnBothSides) {
    const std::vector<std::string> variants = {
        "Sh 1 C 1.5 1.5 0 0 0\nDr 0.8 0 0\nAt STD N 00E0FFFF\nPo 0 0\n",
        "Sh \"1\" C 1.5 1.5 0 0 0\nDr 0.8 0 0\nAt STD N 00E0FFFF\nNe 0 \"\"\nPo 0 0\n",
        // An oblong drill is read as a round one.
        "Sh 1 C 1.5 1.5 0 0 0\nDr 0.8 0 0 O 1.2 2.4\nAt STD N 00E0FFFF\nPo 0 0\n",
        "sH 1 c 1.5 1.5 0 0 0\nDR 0.8 0 0\nAT std n 00E0FFFF\nPO 0 0\n",
        // Lines of other letters are ignored; an oval of equal sides is round.
        "Sh 1 O 1.5 1.5 0 0 0\nLe 0\nDr 0.8 0 0\nAt STD N 00E0FFFF\nPo 0 0\n",
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v);
        auto part = load(module(pad(v)));
        ASSERT_TRUE(part);
        const auto& g = static_cast<const GroupShape&>(onlyShape(part));
        ASSERT_EQ(g.kind, Group);
        EXPECT_EQ(g.name, std::optional<std::string>(" PAD"));
        // The mask 00E0FFFF holds both copper layers (bits 0 and 15) and both
        // masks (22, 23), no paste (18, 19).
        ASSERT_EQ(g.children.size(), 5u);
        expectLand(g.children[0], 0, 0, nearestLineDef(1.5), TopCopper);
        EXPECT_EQ(static_cast<const LandShape&>(*g.children[0]).pinNumber, 1);
        EXPECT_FALSE(static_cast<const LandShape&>(*g.children[0]).pinName.has_value());
        expectLand(g.children[1], 0, 0, nearestLineDef(1.5), BottomCopper);
        EXPECT_EQ(static_cast<const LandShape&>(*g.children[1]).pinNumber, 0);
        expectLand(g.children[2], 0, 0, nearestLineDef(1.6), TopMask);
        expectLand(g.children[3], 0, 0, nearestLineDef(1.6), BottomMask);
        expectLand(g.children[4], 0, 0, nearestLineDef(0.8), Holes);
        EXPECT_EQ(static_cast<const LandShape&>(*g.children[4]).pinNumber, 0);
    }
}

TEST_F(KicadLegacyReaderTest, PadPositionIsScaledAndNegated) {
    auto part = load(module(pad("Sh 7 C 500 500 0 0 0\nDr 300 0 0\nAt CONN N 00E0FFFF\nPo 1000 -2000\n"),
                            "PCBNEW-BOARD Version 1\n"));
    ASSERT_TRUE(part);
    const auto& g = static_cast<const GroupShape&>(onlyShape(part));
    // Both sides from the layer mask; the drill 0.762 gives a hole.
    ASSERT_EQ(g.children.size(), 5u);
    expectLand(g.children[0], 2.54, 5.08, nearestLineDef(1.27), TopCopper);
    EXPECT_EQ(static_cast<const LandShape&>(*g.children[0]).pinNumber, 7);
    expectLand(g.children[1], 2.54, 5.08, nearestLineDef(1.27), BottomCopper);
    expectLand(g.children[2], 2.54, 5.08, nearestLineDef(1.37), TopMask);
    expectLand(g.children[3], 2.54, 5.08, nearestLineDef(1.37), BottomMask);
    expectLand(g.children[4], 2.54, 5.08, nearestLineDef(0.762), Holes);
}

TEST_F(KicadLegacyReaderTest, RectangularSmdPad) {
    auto part = load(module(pad("Sh A1 R 1 2 0 0 900\nDr 0 0 0\nAt SMD N 00888000\nPo 0 0\n")));
    ASSERT_TRUE(part);
    const auto& g = static_cast<const GroupShape&>(onlyShape(part));
    EXPECT_FALSE(g.name.has_value());
    ASSERT_EQ(g.children.size(), 3u);
    const int fill = padFillLineDef(1, 2);
    const struct {
        double width, height;
        int layer;
    } want[] = {{2, 1, TopCopper}, {2.1, 1.1, TopMask}, {2, 1, TopPaste}};
    for (int i = 0; i < 3; ++i) {
        const auto& r = as<RectShape>(g.children[i], Rect);
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.y, 0);
        EXPECT_DOUBLE_EQ(r.width, want[i].width);
        EXPECT_DOUBLE_EQ(r.height, want[i].height);
        EXPECT_EQ(r.angle, 0);
        EXPECT_EQ(r.sizeIndex, fill);
        EXPECT_EQ(r.layer, want[i].layer);
    }
    const auto& copper = static_cast<const RectShape&>(*g.children[0]);
    EXPECT_EQ(copper.pinNumber, 0);
    EXPECT_EQ(copper.pinName, std::optional<std::string>("A1"));
    EXPECT_FALSE(static_cast<const RectShape&>(*g.children[1]).pinName.has_value());
}

TEST_F(KicadLegacyReaderTest, RectangularPadWithDrillAddsCopperAndHoleLands) {
    auto part = load(module(pad("Sh \"3\" R 1.2 1.6 0 0 0\nDr 0.9 0 0\nAt STD N 00E0FFFF\nPo 1 2\n")));
    ASSERT_TRUE(part);
    const auto& g = static_cast<const GroupShape&>(onlyShape(part));
    // Rectangles on both coppers and masks, a land on each copper, the hole.
    ASSERT_EQ(g.children.size(), 7u);
    const auto& r = as<RectShape>(g.children[0], Rect);
    EXPECT_EQ(r.pinNumber, 3);
    EXPECT_FALSE(r.pinName.has_value());
    EXPECT_DOUBLE_EQ(r.angle, kPi / 2);
    EXPECT_EQ(as<RectShape>(g.children[1], Rect).layer, BottomCopper);
    EXPECT_EQ(as<RectShape>(g.children[1], Rect).pinNumber, 0);
    EXPECT_EQ(as<RectShape>(g.children[3], Rect).layer, BottomMask);
    expectLand(g.children[4], 1, -2, nearestLineDef(1.2), TopCopper);
    expectLand(g.children[5], 1, -2, nearestLineDef(1.2), BottomCopper);
    expectLand(g.children[6], 1, -2, nearestLineDef(0.9), Holes);
}

TEST_F(KicadLegacyReaderTest, AtLineLayerMaskGivesThePadSides) {
    struct Case {
        const char* at;
        std::vector<int> layers;
    };
    // Bits 15/0 top/bottom copper, 19/18 paste, 23/22 mask; the second word
    // (always N in KiCad's files) only matters without a mask.
    const Case cases[] = {
        {"At SMD N 00888000", {TopCopper, TopMask, TopPaste}},
        {"At smd n 00888000", {TopCopper, TopMask, TopPaste}},
        {"At SMD N 00008000", {TopCopper}},
        {"At SMD N 00440001", {BottomCopper, BottomMask, BottomPaste}},
        {"At SMD B 00440001", {BottomCopper, BottomMask, BottomPaste}},
        {"At STD N 00E0FFFF", {TopCopper, BottomCopper, TopMask, BottomMask}},
        {"At CONN N 00888000", {TopCopper, TopMask, TopPaste}},
        {"At SMDLONGKIND N 00888000", {TopCopper, TopMask, TopPaste}},
        // Without a mask the kind and second word decide, as before.
        {"At STD", {BottomCopper, BottomMask, BottomPaste}},
        {"At SMD N", {TopCopper, TopMask, TopPaste}},
        {"At CONN N", {TopCopper, TopMask}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        auto part = load(module(pad(std::string("Sh 1 R 1 2 0 0 0\nDr 0 0 0\n") + c.at + "\nPo 0 0\n")));
        ASSERT_TRUE(part);
        const auto& g = static_cast<const GroupShape&>(onlyShape(part));
        std::vector<int> layers;
        for (const auto& child : g.children) layers.push_back(as<RectShape>(child, Rect).layer);
        EXPECT_EQ(layers, c.layers);
        EXPECT_EQ(as<RectShape>(g.children[0], Rect).pinNumber, 1);
    }
}

TEST_F(KicadLegacyReaderTest, DrillOffsetsAreLengthsThatMoveTheCopper) {
    // 'Dr 1.00076 0.24638 0' (mm): the copper sits 0.24638 to the right of
    // the hole; turned by 90 degrees (Sh angle 900) it sits 0.24638 above.
    // A KiCad offset of +0.3 in y (downwards) puts it 0.3 below.
    struct Case {
        const char* sh;
        const char* dr;
        double x, y;
    };
    const Case cases[] = {
        {"Sh 1 R 1.7 1.7 0 0 0", "Dr 1.00076 0.24638 0", 1.24638, -1},
        {"Sh 1 R 1.7 1.7 0 0 900", "Dr 1.00076 0.24638 0", 1, -1 + 0.24638},
        {"Sh 1 C 1.7 1.7 0 0 0", "Dr 1 0 0.3", 1, -1.3},
        {"Sh 1 O 2.5 1.7 0 0 0", "Dr 1 0.2 0", 1.2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sh) + " / " + c.dr);
        auto part = load(module(pad(std::string(c.sh) + "\n" + c.dr + "\nAt STD N 00E0FFFF\nPo 1 1\n")));
        ASSERT_TRUE(part);
        const auto& g = static_cast<const GroupShape&>(onlyShape(part));
        const auto& copper = static_cast<const PrimitiveShape&>(*g.children.at(0));
        EXPECT_EQ(copper.layer, TopCopper);
        EXPECT_NEAR(copper.x, c.x, 1e-12);
        EXPECT_NEAR(copper.y, c.y, 1e-12);
        // The hole stays at the pad position.
        const GroupShape& lands = g.children.back()->kind == Group
                                      ? static_cast<const GroupShape&>(*g.children.back())
                                      : g;
        const auto& hole = static_cast<const LandShape&>(*lands.children.back());
        EXPECT_EQ(hole.layer, Holes);
        EXPECT_EQ(hole.x, 1);
        EXPECT_EQ(hole.y, -1);
    }
}

TEST_F(KicadLegacyReaderTest, BoardModuleRotationIsTakenOffPadAndTextAngles) {
    // A module placed at 90 degrees ("Po ... 900") whose pad is written at
    // 900: in the footprint the 1 x 2 pad stands upright (angle 0 turned by
    // the constructor to a long side at 90 degrees).
    const std::string board = "PCBNEW-BOARD Version 1\nUnits mm\n$MODULE M\nPo 10 10 900 15 0 0 ~~\n" +
                              pad("Sh 1 R 1 2 0 0 900\nDr 0 0 0\nAt SMD N 00888000\nPo 0 0\n") +
                              "$EndMODULE M\n";
    auto part = load(board);
    ASSERT_TRUE(part);
    const auto& g = static_cast<const GroupShape&>(onlyShape(part));
    const auto& r = as<RectShape>(g.children[0], Rect);
    EXPECT_DOUBLE_EQ(r.width, 2);
    EXPECT_NEAR(r.angle, kPi / 2, 1e-12);
    LegacyText t;
    ASSERT_TRUE(readLegacyText("T0 0 0 1 1 900 0.1 N V 21 N x\n", 1, t, 90));
    EXPECT_EQ(t.style.angle, 0);
}

TEST_F(KicadLegacyReaderTest, LongPadNamesAndShapeWordsAreHeldWhole) {
    auto part = load(module(pad("Sh \"VERY_LONG_PAD_NAME_7\" RECTANGLE 1 2 0 0 0\nDr 0 0 0\n"
                                "At SMD N 00888000\nPo 0 0\n") +
                            pad("Sh 123456789012 CIRC 1 1 0 0 0\nDr 0 0 0\nAt SMD N 00888000\nPo 0 0\n")));
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 3u);
    const auto& rect = static_cast<const GroupShape&>(*part->children[0]);
    EXPECT_EQ(as<RectShape>(rect.children[0], Rect).pinName,
              std::optional<std::string>("VERY_LONG_PAD_NAME_7"));
    const auto& circle = static_cast<const GroupShape&>(*part->children[1]);
    EXPECT_EQ(circle.name, std::optional<std::string>(" PAD"));
    // A twelve-digit number goes beyond 32 bits and is clamped.
    EXPECT_EQ(as<LandShape>(circle.children[0], Land).pinNumber, INT32_MAX);
}

TEST_F(KicadLegacyReaderTest, OvalPadStrokes) {
    struct Case {
        const char* sh;
        double x2, y2;  // offset of the second end (P2)
    };
    const Case cases[] = {
        {"Sh 2 O 1.2 2.4 0 0 0", 0.6 * std::cos(kPi / 2), 0.6},
        {"Sh 2 O 2.4 1.2 0 0 900", 0.6 * std::cos(kPi / 2), 0.6},
        {"Sh 2 O 2.4 1.2 0 0 0", 0.6, 0},
    };
    // Strokes on both coppers and masks; the inner " PAD" group holds a land
    // on each copper and mask and the hole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sh);
        auto part = load(module(pad(std::string(c.sh) + "\nDr 0.8 0 0\nAt STD N 00E0FFFF\nPo 1 -1\n")));
        ASSERT_TRUE(part);
        const auto& g = static_cast<const GroupShape&>(onlyShape(part));
        EXPECT_FALSE(g.name.has_value());
        ASSERT_EQ(g.children.size(), 7u);
        const int w = nearestLineDef(1.2), m = nearestLineDef(1.3);
        const struct {
            double x, y, x2, y2;
            int index, layer;
        } lines[] = {
            {1, 1, 1 + c.x2, 1 + c.y2, w, TopCopper},
            {1, 1, 1 - c.x2, 1 - c.y2, w, TopCopper},
            {1, 1, 1 + c.x2, 1 + c.y2, w, BottomCopper},
            {1, 1, 1 - c.x2, 1 - c.y2, w, BottomCopper},
            {1 + c.x2, 1 + c.y2, 1 - c.x2, 1 - c.y2, m, TopMask},
            {1 + c.x2, 1 + c.y2, 1 - c.x2, 1 - c.y2, m, BottomMask},
        };
        for (int i = 0; i < 6; ++i) {
            const auto& l = as<LineShape>(g.children[i], Line);
            EXPECT_DOUBLE_EQ(l.x, lines[i].x) << i;
            EXPECT_DOUBLE_EQ(l.y, lines[i].y) << i;
            EXPECT_DOUBLE_EQ(l.x2, lines[i].x2) << i;
            EXPECT_DOUBLE_EQ(l.y2, lines[i].y2) << i;
            EXPECT_EQ(l.sizeIndex, lines[i].index) << i;
            EXPECT_EQ(l.layer, lines[i].layer) << i;
        }
        const auto& inner = as<GroupShape>(g.children[6], Group);
        EXPECT_EQ(inner.name, std::optional<std::string>(" PAD"));
        ASSERT_EQ(inner.children.size(), 5u);
        expectLand(inner.children[0], 1, 1, w, TopCopper);
        EXPECT_EQ(static_cast<const LandShape&>(*inner.children[0]).pinNumber, 2);
        expectLand(inner.children[1], 1, 1, w, BottomCopper);
        EXPECT_EQ(static_cast<const LandShape&>(*inner.children[1]).pinNumber, 0);
        expectLand(inner.children[2], 1, 1, m, TopMask);
        expectLand(inner.children[3], 1, 1, m, BottomMask);
        expectLand(inner.children[4], 1, 1, nearestLineDef(0.8), Holes);
    }
}

TEST_F(KicadLegacyReaderTest, IncompleteOrOutOfRangePadsAreDropped) {
    const std::string sh = "Sh 1 C 1.5 1.5 0 0 0\n";
    const std::string dr = "Dr 0.8 0 0\n";
    const std::string at = "At STD N 00E0FFFF\n";
    const std::string po = "Po 0 0\n";
    const std::vector<std::string> pads = {
        sh + at + po,                                   // no drill line
        sh + "Dr 0.8 0.1\n" + at + po,                  // a missing offset is too few values
        sh + dr + po,                                   // no layer set
        sh + "dr 0.8 0 0\n" + at + po,                  // "Dr" needs its capital D
        sh + dr + at + "At\n" + po,                     // an At line without a word
        sh + dr + at,                                   // no position
        "Sh 1 X 1.5 1.5 0 0 0\n" + dr + at + po,
        sh + dr + at + "Po 500 0\n",
        sh + dr + at + "Po 0 -500\n",
        "Sh 1 C 300 1.5 0 0 0\n" + dr + at + po,
        "Sh 1 C 1.5 -300 0 0 0\n" + dr + at + po,
        "Sh 1 C 1.5 1.5 500 0 0\n" + dr + at + po,
        "Sh 1 C 1.5 1.5 0 -500 0\n" + dr + at + po,
        sh + "Dr 100 0 0\n" + at + po,
        "Sh 1 C 1.5 1.5 0 0\n" + dr + at + po,          // no angle
        "Sh 1 C 1.5 1.5 0 0 nan\n" + dr + at + po,      // non-finite values are not read
        sh + "Dr inf 0 0\n" + at + po,
        sh + dr + at + "Po 1e999 0\n",
        sh + dr + at + "Po 0 NAN\n",
        "Sh 1 C\n" + dr + at + po,
        // After a failure the later lines cannot mend the pad.
        "Po x\n" + sh + dr + at + po,
    };
    for (const auto& p : pads) EXPECT_FALSE(load(module(pad(p)))) << p;
    // Just inside the limits the pad is built.
    EXPECT_TRUE(load(module(pad("Sh 1 C 299.9 1.5 499 -499 0\nDr 99.9 0 0\n" + at + "Po 499.9 -499.9\n"))));
}

TEST_F(KicadLegacyReaderTest, TrapezoidPadsAreTheSameAsKiCadSexpressionTrapezoids) {
    // KiCad reads the "Sh" line's deltas as a footprint file's rect_delta:
    // each pad must give the s-expression trapezoid's shapes, byte for byte.
    struct Case {
        const char* legacy;  // "Sh" line, mm, then an SMD pad on the front
        const char* sexpr;
        std::size_t outlines;
    };
    const Case cases[] = {
        {"Sh 1 T 2 1 0 0.5 0", "(pad 1 smd trapezoid (at 0 0)(size 2 1)(rect_delta 0 0.5)", 3},
        {"Sh 1 T 2 1 0.4 0 0", "(pad 1 smd trapezoid (at 0 0)(size 2 1)(rect_delta 0.4 0)", 3},
        {"Sh 1 T 2 1 0 -0.5 900",
         "(pad 1 smd trapezoid (at 0 0 90)(size 2 1)(rect_delta 0 -0.5)", 3},
        // Without deltas a trapezoid is its rectangle.
        {"Sh 1 T 2 1 0 0 0", "(pad 1 smd rect (at 0 0)(size 2 1)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legacy);
        auto part = load(module(pad(std::string(c.legacy) + "\nDr 0 0 0\nAt SMD N 00888000\n"
                                    "Po 0 0\n")));
        ASSERT_TRUE(part);
        ASSERT_EQ(part->children.size(), 2u);
        const auto& legacy = as<GroupShape>(part->children.front(), Group);
        std::string item = std::string(c.sexpr) + "(layers F.Cu F.Mask F.Paste))";
        auto sexpr = readPad(item.data());
        ASSERT_TRUE(sexpr);
        ASSERT_EQ(legacy.children.size(), 3 + c.outlines);
        for (std::size_t i = 3; i < legacy.children.size(); ++i)
            EXPECT_EQ(as<GroupShape>(legacy.children[i], Group).name, std::string(" PAINTED"));
        GroupShape a(std::string("T"), std::nullopt), b(std::string("T"), std::nullopt);
        a.appendChild(std::move(part->children.front()));
        b.appendChild(std::move(sexpr));
        EXPECT_EQ(clipboardBlock(a, false), clipboardBlock(b, false));
        EXPECT_EQ(clipboardBlock(a, true), clipboardBlock(b, true));
    }
}

TEST_F(KicadLegacyReaderTest, DrilledTrapezoidWithDeltaIsTheRectangleWithinAndTheOutline) {
    // 'Sh 1 T 2 1 0 0.5 0' in mm with a 0.6 drill on both sides: the 1.5 x 1
    // rectangle within carries the pin, a land of its short side and the
    // hole follow, then the trapezoid on each copper side and mask.
    auto part = load(module(pad("Sh 7 T 2 1 0 0.5 0\nDr 0.6 0 0\nAt STD N 00C0FFFF\nPo 1 0\n")));
    ASSERT_TRUE(part);
    const auto& g = as<GroupShape>(part->children.front(), Group);
    ASSERT_EQ(g.children.size(), 11u);
    const auto& r = as<RectShape>(g.children[0], Rect);
    EXPECT_NEAR(r.width, 1.5, 1e-9);
    EXPECT_NEAR(r.height, 1, 1e-9);
    EXPECT_EQ(r.pinNumber, 7);
    EXPECT_EQ(r.layer, TopCopper);
    expectLand(g.children[4], 1, 0, nearestLineDef(1), TopCopper);
    expectLand(g.children[6], 1, 0, nearestLineDef(0.6), Holes);
    const int layers[] = {TopCopper, BottomCopper, TopMask, BottomMask};
    for (int i = 0; i < 4; ++i) {
        const auto& painted = as<GroupShape>(g.children[7 + i], Group);
        EXPECT_EQ(painted.name, std::string(" PAINTED"));
        Point min, max;
        painted.bounds(min, max);
        // The lower side (y -0.5, 2.5 long) is the outline's widest reach.
        EXPECT_NEAR(min.y, i < 2 ? -0.5 : -0.55, 1e-9);
        const auto& loop = static_cast<const GroupShape&>(*painted.children.front());
        EXPECT_EQ(static_cast<const LineShape&>(*loop.children.front()).layer, layers[i]);
    }
}

TEST_F(KicadLegacyReaderTest, ModuleEndingInsideAPadDropsThatPad) {
    const std::string open = "$PAD\nSh 1 C 1.5 1.5 0 0 0\nDr 0.8 0 0\nAt STD N 00E0FFFF\nPo 0 0\n";
    const std::string lib = kMmHeader + "$MODULE M\nDS 0 0 1 0 0.1 21\n" + open +
                            "$EndMODULE M\n$EndPAD\n$MODULE N\nDS 0 0 2 0 0.1 21\n$EndMODULE N\n";
    auto part = load(lib, "M");
    ASSERT_TRUE(part);
    EXPECT_EQ(onlyShape(part).kind, Line);
    // The next load starts outside a pad.
    auto next = load(lib, "N");
    ASSERT_TRUE(next);
    EXPECT_EQ(static_cast<const LineShape&>(onlyShape(next)).x2, 2);
    // The same at the end of the file.
    auto atEof = load(kMmHeader + "$MODULE M\nDS 0 0 1 0 0.1 21\n" + open);
    ASSERT_TRUE(atEof);
    EXPECT_EQ(onlyShape(atEof).kind, Line);
}

TEST_F(KicadLegacyReaderTest, TextLinesGiveTheStyleHandedToTheStrokes) {
    struct Case {
        const char* line;
        double scale;
        double x, y;
        const char* text;
        double height, pitch, angle;
        double thickness;
        int layer, mirrored;
    };
    const Case cases[] = {
        // The sizes are height, then width (the pitch); the position is the
        // centre, so the strokes start half the text's length before it:
        // x - cos(angle) * pitch * n / 2, y - sin(angle) * height * n / 2.
        {"T0 0 -1.5 1 1.2 0 0.15 N V 21 N REF**\n", 1, -3, 1.5, "REF**", 1, 1.2, 0, 0.15, TopSilk, 0},
        {"T1 0 -1.5 1 1.2 0 0.15 N I 21 N \"REF**\"\n", 1, -3, 1.5, "REF**", 1, 1.2, 0, 0.15, TopSilk, 0},
        {"T0 0 -1.5 1 1.2 0 0.15 N V 20 N REF**\n", 1, -3, 1.5, "REF**", 1, 1.2, 0, 0.15, BottomSilk, 1},
        {"T2 1 2 1 1.2 -900 0.15 M V 0 N \"A B\"\n", 1, 1, -1.5, "A", 1, 1.2, -90, 0.15, BottomCopper, 1},
        {"T0 0 0 1 1 0 0.1 N V 22 N x\n", 1, -0.5, 0, "x", 1, 1, 0, 0.1, BottomMask, 1},
        {"T0 0 0 1 1 0 0.1 N V 15 N x\n", 1, -0.5, 0, "x", 1, 1, 0, 0.1, TopCopper, 0},
        {"T0 16750 -8750 400 500 2700 80 N V 21 N \"Q2\"\n", 25.4 / 10000, 16750 * (25.4 / 10000),
         (8750 + 400) * (25.4 / 10000), "Q2", 400 * (25.4 / 10000), 500 * (25.4 / 10000), 270,
         80 * (25.4 / 10000), TopSilk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LegacyText t;
        ASSERT_TRUE(readLegacyText(c.line, c.scale, t));
        EXPECT_NEAR(t.x, c.x, 1e-12);
        EXPECT_NEAR(t.y, c.y, 1e-12);
        EXPECT_EQ(t.text, c.text);
        EXPECT_DOUBLE_EQ(t.style.height, c.height);
        EXPECT_DOUBLE_EQ(t.style.pitch, c.pitch);
        EXPECT_DOUBLE_EQ(t.style.angle, c.angle);
        EXPECT_EQ(t.style.widthIndex, nearestLineDef(c.thickness));
        EXPECT_EQ(t.style.layer, c.layer);
        EXPECT_EQ(t.style.mirrored, c.mirrored);
    }
    const char* rejected[] = {
        "T0 0 -1.5 1 1.2 0 0.15 N V 25 N REF**\n",   // layer not imported
        "T0 0 -1.5 1 1.2 0 0.15 N V 21 N\n",         // no text
        "T0 0 -1.5 1 1.2 0 0.15 N V 21\n",
        "T0 0 nan 1 1.2 0 0.15 N V 21 N REF**\n",    // non-finite
        "T0 0 -1.5 1 inf 0 0.15 N V 21 N REF**\n",
        "Tx 0 -1.5 1 1.2 0 0.15 N V 21 N REF**\n",
        "T",
    };
    for (const char* line : rejected) {
        LegacyText t;
        EXPECT_FALSE(readLegacyText(line, 1, t)) << line;
    }
    // A text longer than 127 characters keeps its first 127.
    LegacyText t;
    ASSERT_TRUE(readLegacyText(("T0 0 0 1 1 0 0.1 N V 21 N " + std::string(200, 'W') + "\n").c_str(), 1, t));
    EXPECT_EQ(t.text, std::string(127, 'W'));
}

TEST_F(KicadLegacyReaderTest, TextLinesBecomeStrokeTexts) {
    TestFont font;
    setStrokeFontPath(font.path());
    auto part = load(module("T0 0 -1.5 1 1.2 0 0.15 N V 21 N REF**\n"
                            "T1 0 -1.5 1 1.2 0 0.15 N V 20 N \"REF**\"\n"
                            "T2 0 -1.5 1 1.2 0 0.15 N V 25 N REF**\n"));
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 3u);
    // Height 1, pitch 1.2: the five characters start 3 before the centre.
    // 'R' strokes from grid (0, 0) to (16, 0), scaled by 1 / 32; the
    // mirrored text runs towards -x.
    const struct {
        double pitch, x2;
        int layer;
    } want[] = {{1.2, -3 + 0.5, TopSilk}, {-1.2, -3 - 0.5, BottomSilk}};
    for (int i = 0; i < 2; ++i) {
        const auto& g = as<GroupShape>(part->children[i], Group);
        EXPECT_EQ(g.name, std::optional<std::string>(" TEXT"));
        EXPECT_EQ(g.comment, std::optional<std::string>("REF**"));
        ASSERT_TRUE(g.text);
        EXPECT_DOUBLE_EQ(g.text->x, -3);
        EXPECT_EQ(g.text->y, 1.5);
        EXPECT_DOUBLE_EQ(g.text->pitch, want[i].pitch);
        EXPECT_DOUBLE_EQ(g.text->height, 1);
        EXPECT_EQ(g.text->angle, 0);
        ASSERT_EQ(g.children.size(), 1u);
        const auto& l = as<LineShape>(g.children[0], Line);
        EXPECT_DOUBLE_EQ(l.x, -3);
        EXPECT_DOUBLE_EQ(l.y, 1.5);
        EXPECT_DOUBLE_EQ(l.x2, want[i].x2);
        EXPECT_DOUBLE_EQ(l.y2, 1.5);
        EXPECT_EQ(l.sizeIndex, nearestLineDef(0.15));
        EXPECT_EQ(l.layer, want[i].layer);
    }
    expectOriginMark(*part);
}

// ---- the real files of the corpus ------------------------------------------

namespace {

std::string corpusFile(const char* name) {
    std::string path = std::string(TARV_CORPUS_DIR) + "/legacy/" + name;
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? path : std::string();
}

// The pad groups of a part, in file order.
std::vector<const GroupShape*> padGroups(const GroupShape& part) {
    std::vector<const GroupShape*> out;
    for (const auto& c : part.children)
        if (c->kind == Group && !(static_cast<const GroupShape&>(*c).name == std::optional<std::string>(" TEXT")))
            out.push_back(static_cast<const GroupShape*>(c.get()));
    return out;
}

}  // namespace

TEST_F(KicadLegacyReaderTest, CorpusEveryListedModuleLoads) {
    for (const char* name : {"rf.mod", "ui_shield.brd"}) {
        std::string path = corpusFile(name);
        if (path.empty()) GTEST_SKIP() << "corpus file absent: " << name;
        std::vector<std::string> parts = listParts(path);
        EXPECT_EQ(parts.size(), std::string(name) == "rf.mod" ? 4u : 38u);
        for (const auto& entry : parts) {
            auto part = loadPart(KicadLegacyLibrary, path, entry);
            ASSERT_TRUE(part) << name << ": " << entry;
            expectOriginMark(*part);
        }
    }
}

TEST_F(KicadLegacyReaderTest, CorpusBoardModuleW04) {
    std::string path = corpusFile("ui_shield.brd");
    if (path.empty()) GTEST_SKIP() << "corpus file absent";
    auto part = loadPart(KicadLegacyLibrary, path, "W04");
    ASSERT_TRUE(part);
    // One circle, nine lines, four pads and the origin mark; the texts need
    // the font. Pad 3 is a trapezoid without deltas: a square pad.
    ASSERT_EQ(part->children.size(), 15u);
    const auto& circle = as<ArcShape>(part->children[0], Arc);
    EXPECT_DOUBLE_EQ(circle.radius, 2100 * (25.4 / 10000));
    auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 4u);
    const double k = 25.4 / 10000;
    // Rectangles on both coppers and masks, lands of its side on both
    // coppers, the hole.
    const GroupShape& square = *pads[2];
    ASSERT_EQ(square.children.size(), 7u);
    const auto& r = as<RectShape>(square.children[0], Rect);
    EXPECT_DOUBLE_EQ(r.x, 1000 * k);
    EXPECT_DOUBLE_EQ(r.y, -1000 * k);
    EXPECT_DOUBLE_EQ(r.width, 800 * k);
    EXPECT_DOUBLE_EQ(r.height, 800 * k);
    EXPECT_EQ(r.pinNumber, 3);
    expectLand(square.children[6], 1000 * k, -1000 * k, nearestLineDef(400 * k), Holes);
    pads.erase(pads.begin() + 2);
    const struct {
        int pin;
        double x, y;
    } want[] = {{1, -1000 * k, 1000 * k}, {2, -1000 * k, -1000 * k}, {4, 1000 * k, 1000 * k}};
    for (int i = 0; i < 3; ++i) {
        // Through-hole: copper and mask on both sides, then the hole.
        ASSERT_EQ(pads[i]->children.size(), 5u);
        expectLand(pads[i]->children[0], want[i].x, want[i].y, nearestLineDef(800 * k), TopCopper);
        EXPECT_EQ(static_cast<const LandShape&>(*pads[i]->children[0]).pinNumber, want[i].pin);
        expectLand(pads[i]->children[1], want[i].x, want[i].y, nearestLineDef(800 * k), BottomCopper);
        expectLand(pads[i]->children[4], want[i].x, want[i].y, nearestLineDef(400 * k), Holes);
    }
}

TEST_F(KicadLegacyReaderTest, CorpusBoardModuleD4PlacedUpsideDown) {
    std::string path = corpusFile("ui_shield.brd");
    if (path.empty()) GTEST_SKIP() << "corpus file absent";
    // D4 is placed at 180 degrees; its pads and texts are written at 1800
    // tenths, so in the footprint they stand at 0.
    auto part = loadPart(KicadLegacyLibrary, path, "D4");
    ASSERT_TRUE(part);
    auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 2u);
    const double k = 25.4 / 10000;
    ASSERT_EQ(pads[0]->children.size(), 5u);
    expectLand(pads[0]->children[0], -2000 * k, 0, nearestLineDef(700 * k), TopCopper);
    ASSERT_EQ(pads[1]->children.size(), 7u);
    const auto& r = as<RectShape>(pads[1]->children[0], Rect);
    EXPECT_DOUBLE_EQ(r.x, 2000 * k);
    EXPECT_DOUBLE_EQ(r.width, 700 * k);
    EXPECT_NEAR(r.angle, 0, 1e-12);
    EXPECT_EQ(r.pinNumber, 2);
    // Its text line "D1": height 500, pitch 400 (file units), centred at
    // (-20750, -10250), so it starts one pitch to the left.
    LegacyText t;
    ASSERT_TRUE(readLegacyText("T0 -20750 -10250 500 400 1800 80 N V 21 N \"D1\"\n", k, t, 180));
    EXPECT_NEAR(t.style.angle, 0, 1e-12);
    EXPECT_DOUBLE_EQ(t.style.height, 500 * k);
    EXPECT_DOUBLE_EQ(t.style.pitch, 400 * k);
    EXPECT_NEAR(t.x, (-20750 - 400) * k, 1e-9);
    EXPECT_NEAR(t.y, 10250 * k, 1e-9);
}

TEST_F(KicadLegacyReaderTest, CorpusLibraryModuleGpsPatch) {
    std::string path = corpusFile("rf.mod");
    if (path.empty()) GTEST_SKIP() << "corpus file absent";
    auto part = loadPart(KicadLegacyLibrary, path, "GPS_PATCH_70OHM");
    ASSERT_TRUE(part);
    auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 4u);
    const struct {
        double x, y, width, height;
    } want[] = {{-15.416625, 0, 44.357, 26.29275},
                {15.416625, 0, 44.357, 26.29275},
                {0, 6.593, 31.171, 5},
                {0, -16.5, 16, 1.5135}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // "At SMD N 00008000": top copper alone, no mask or paste.
        ASSERT_EQ(pads[i]->children.size(), 1u);
        const auto& r = as<RectShape>(pads[i]->children[0], Rect);
        EXPECT_DOUBLE_EQ(r.x, want[i].x);
        EXPECT_DOUBLE_EQ(r.y, want[i].y);
        EXPECT_DOUBLE_EQ(r.width, want[i].width);
        EXPECT_DOUBLE_EQ(r.height, want[i].height);
        EXPECT_EQ(r.pinNumber, 1);
        EXPECT_EQ(r.layer, TopCopper);
    }
}

TEST_F(KicadLegacyReaderTest, CorpusTriangularTrapezoids) {
    std::string path = corpusFile("rf.mod");
    if (path.empty()) GTEST_SKIP() << "corpus file absent";
    // 'Sh "1" T 1.5135 1.5135 0 1.51349 0' at (-1.16925, 0): a delta all but
    // the pad's width makes a triangle, its base (y -0.75675) 3.027 long,
    // its tip up. KiCad keeps the upper side 0.00001 mm long; drawn inside
    // with 0.1 mm strokes, that side is gone and three strokes remain. The
    // pin goes on the 0.757 square centred in it.
    // 'Sh "1" T 1.5135 1.5135 1.51349 0 0' at (0, -1.16925): the same, its
    // base the left side and its tip to the right.
    auto part = loadPart(KicadLegacyLibrary, path, "FR4_16MM_35UM_90DEG_1575MHZ_70R7");
    ASSERT_TRUE(part);
    auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 4u);
    const struct {
        double x, y;
        bool tipRight;
    } want[] = {{-1.16925, 0, false}, {0, -1.16925, true}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const GroupShape& g = *pads[2 + i];
        ASSERT_EQ(g.children.size(), 2u);
        const auto& r = as<RectShape>(g.children[0], Rect);
        EXPECT_NEAR(r.x, want[i].x, 1e-12);
        EXPECT_NEAR(r.y, want[i].y, 1e-12);
        EXPECT_NEAR(r.width, 0.75675, 1e-4);
        EXPECT_NEAR(r.height, 0.75675, 1e-4);
        EXPECT_EQ(r.pinNumber, 1);
        const auto& painted = as<GroupShape>(g.children[1], Group);
        ASSERT_EQ(painted.children.size(), 2u);
        EXPECT_EQ(static_cast<const GroupShape&>(*painted.children[0]).children.size(), 3u);
        Point min, max;
        painted.bounds(min, max);
        // The base stands on the trapezoid's edge; the tip, a right angle,
        // is rounded off by the strokes.
        const double base = want[i].tipRight ? min.x - want[i].x : min.y - want[i].y;
        const double tip = want[i].tipRight ? max.x - want[i].x : max.y - want[i].y;
        EXPECT_NEAR(base, -0.75675, 1e-9);
        EXPECT_LT(tip, 0.75675);
        EXPECT_GT(tip, 0.75675 - 0.05);
    }
}

TEST_F(KicadLegacyReaderTest, CorpusCommandLineDump) {
    for (const char* name : {"rf.mod", "ui_shield.brd"}) {
        std::string path = corpusFile(name);
        if (path.empty()) GTEST_SKIP() << "corpus file absent: " << name;
        for (const char* extra : {"", " --json"}) {
            std::string cmd = std::string(TARV_TARVLIB) + " dump '" + path + "' --index 0" + extra +
                              " > /dev/null 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }
}
