// Copper where the source tool puts it: custom pads' filled primitives,
// Eagle's strip logos, texts without a size, pads below the host's smallest
// size, and KiCad's official library loading whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/LineReader.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"
#include "readers/Library.h"
#include "readers/PaintedArea.h"
#include "readers/eagle/EagleReader.h"
#include "readers/kicad_sexpr/SexprReader.h"
#include "TestUtil.h"

using namespace tarv;
namespace fs = std::filesystem;

namespace {

class SourceCopper : public ::testing::Test {
protected:
    void SetUp() override { hostConfig().reset(); }
};

struct Box {
    double minX = 1e100, minY = 1e100, maxX = -1e100, maxY = -1e100;
    void add(const Shape& s) {
        Point a, b;
        s.bounds(a, b);
        minX = std::min(minX, a.x);
        minY = std::min(minY, a.y);
        maxX = std::max(maxX, b.x);
        maxY = std::max(maxY, b.y);
    }
};

// The primitives on one layer anywhere below g.
std::vector<const PrimitiveShape*> onLayer(const GroupShape& g, int32_t layer) {
    std::vector<const PrimitiveShape*> out;
    walkShapes(g, [&](const Shape& s, bool leaving) {
        if (leaving || s.kind == Group) return;
        const auto& p = static_cast<const PrimitiveShape&>(s);
        if (p.layer == layer) out.push_back(&p);
    });
    return out;
}

Box boundsOf(const std::vector<const PrimitiveShape*>& shapes) {
    Box b;
    for (const auto* s : shapes) b.add(*s);
    return b;
}

// How far the painted strokes' edge lies from p: negative when p is painted.
double paintedDistance(const std::vector<const PrimitiveShape*>& shapes, Point p) {
    double best = 1e100;
    for (const auto* s : shapes) {
        if (s->kind != Line) continue;
        const auto& l = static_cast<const LineShape&>(*s);
        const double dx = l.x2 - l.x, dy = l.y2 - l.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((p.x - l.x) * dx + (p.y - l.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(p.x - (l.x + t * dx), p.y - (l.y + t * dy));
        best = std::min(best, d - hostConfig().lineDef[l.sizeIndex] / 2);
    }
    return best;
}

std::unique_ptr<GroupShape> loadFile(const tarvtest::TempDir& dir, const std::string& name,
                                     const std::string& text, const std::string& entry,
                                     ReadDiagnostics* diag = nullptr) {
    const std::string path = dir.write(name, text);
    PartList entries;
    const ListedLibrary lib = listParts(path, "", entries);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (partRowText(lib.kind, entries, i) == entry) return loadListedPart(lib, entries, i, diag);
    ADD_FAILURE() << "no entry " << entry;
    return nullptr;
}

// A KiCad 9 footprint with one custom pad at (1, 2) whose primitives are given.
std::string kicad9CustomPad(const std::string& primitives, const std::string& layers) {
    return "(footprint \"J\" (version 20240108) (generator \"pcbnew\") (layer \"F.Cu\")\n"
           "  (pad \"1\" smd custom (at 1 2) (size 0.2 0.2) (layers " + layers + ")\n"
           "    (options (clearance outline) (anchor rect))\n"
           "    (primitives\n" + primitives + "\n    )\n  )\n)\n";
}

// The same pad in KiCad 5's form.
std::string kicad5CustomPad(const std::string& primitives, const std::string& layers) {
    return "(module J (layer F.Cu) (tedit 5A02FF9E)\n"
           "  (pad 1 smd custom (at 1 2) (size 0.2 0.2) (layers " + layers + ")\n"
           "    (options (clearance outline) (anchor rect))\n"
           "    (primitives\n" + primitives + "\n    ))\n)\n";
}

}  // namespace

// A solder jumper's half: a square with a notch cut into its left side,
// filled, of width 0, and the same drawn with a width. Pad at (1, 2) in the
// file is (1, -2) in the model; the square spans 0.5 to 1.5 across and
// 1.25 to 2.75 in the file's y (-2.75 to -1.25 up).
TEST_F(SourceCopper, CustomPadFilledPrimitivesEndAtTheirEdge) {
    const std::string notched =
        "(gr_poly (pts (xy -0.5 -0.75) (xy 0.5 -0.75) (xy 0.5 0.75) (xy -0.5 0.75) (xy -0.5 0.25) "
        "(xy -0.2 0.25) (xy -0.2 -0.25) (xy -0.5 -0.25)) (width %W) (fill yes))";
    const std::string rect = "(gr_rect (start -0.5 -0.75) (end 0.5 0.75) (width %W) (fill yes))";
    struct Case {
        const char* what;
        const std::string* primitive;
        const char* width;
        double grow;      // beyond the points, all round, in mm
        bool notchEmpty;  // the notch stays unpainted
    } cases[] = {
        {"notched, width 0", &notched, "0", 0, true},
        {"notched, width 0.3", &notched, "0.3", 0.15, false},
        {"notched, width 0.2 (a stroke as it is)", &notched, "0.2", 0.1, false},
        {"notched, width 0.33 (between strokes)", &notched, "0.33", 0.165, true},
        {"rectangle, width 0", &rect, "0", 0, false},
        {"rectangle, width 0.25", &rect, "0.25", 0.125, false},
    };
    tarvtest::TempDir dir;
    for (const Case& c : cases) {
        for (int version : {5, 9}) {
            SCOPED_TRACE(std::string(c.what) + ", KiCad " + std::to_string(version));
            std::string prim = *c.primitive;
            prim.replace(prim.find("%W"), 2, c.width);
            const std::string text = version == 9 ? kicad9CustomPad(prim, "\"F.Cu\" \"F.Mask\"")
                                                  : kicad5CustomPad(prim, "F.Cu F.Mask");
            auto part = loadFile(dir, "J" + std::to_string(version) + ".kicad_mod", text, "J");
            ASSERT_TRUE(part);
            // The copper without the anchor (a 0.2 mm square at the centre).
            std::vector<const PrimitiveShape*> copper;
            for (const auto* p : onLayer(*part, TopCopper))
                if (p->kind != Rect) copper.push_back(p);
            ASSERT_FALSE(copper.empty());
            const Box b = boundsOf(copper);
            EXPECT_NEAR(b.minX, 0.5 - c.grow, 1e-9);
            EXPECT_NEAR(b.maxX, 1.5 + c.grow, 1e-9);
            EXPECT_NEAR(b.minY, -2.75 - c.grow, 1e-9);
            EXPECT_NEAR(b.maxY, -1.25 + c.grow, 1e-9);
            // The mask is the copper 0.05 mm larger all round.
            const Box m = boundsOf(onLayer(*part, TopMask));
            EXPECT_NEAR(m.minX, 0.45 - c.grow, 1e-9);
            EXPECT_NEAR(m.maxY, -1.2 + c.grow, 1e-9);
            if (c.notchEmpty) {
                // The notch's middle, 0.1 mm from its inner side: unpainted
                // up to where the width reaches.
                EXPECT_NEAR(paintedDistance(copper, {0.7, -2}), 0.1 - c.grow, 1e-9);
            }
            // The pin stays on the anchor.
            int pins = 0;
            for (const auto* p : onLayer(*part, TopCopper)) pins += p->pinNumber == 1;
            EXPECT_EQ(pins, 1);
        }
    }
}

// 50 strips of 1 x 0.02 mm, each touching the next, are Eagle's way to draw
// a filled square; a strip alone is too thin for the host.
TEST_F(SourceCopper, EagleStripsJoinIntoOneFilledArea) {
    auto strips = [](double x0, double y0, int n, const char* layer) {
        std::string s;
        for (int k = 0; k < n; ++k) {
            char line[160];
            std::snprintf(line, sizeof line, "<rectangle x1=\"%g\" y1=\"%.2f\" x2=\"%g\" y2=\"%.2f\" layer=\"%s\"/>\n",
                          x0, y0 + k * 0.02, x0 + 1, y0 + (k + 1) * 0.02, layer);
            s += line;
        }
        return s;
    };
    auto library = [](const std::string& packages) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<eagle version=\"9.6.2\">\n<drawing>\n"
               "<library>\n<packages>\n" + packages + "</packages>\n</library>\n</drawing>\n</eagle>\n";
    };
    const std::string packages =
        "<package name=\"SQUARE\">\n" + strips(0, 0, 50, "21") + "</package>\n" +
        // Two squares apart, a frame rectangle over the first, and a
        // rectangle on its own that stays a rectangle.
        "<package name=\"TWO\">\n" + strips(0, 0, 50, "21") + strips(3, 0, 50, "21") +
        "<rectangle x1=\"-0.5\" y1=\"0.5\" x2=\"0\" y2=\"0.7\" layer=\"21\"/>\n"
        "<rectangle x1=\"10\" y1=\"10\" x2=\"11\" y2=\"11\" layer=\"21\"/>\n"
        "<smd name=\"1\" x=\"6\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>\n</package>\n"
        "<package name=\"SLIVER\">\n" + strips(0, 0, 1, "21") + "</package>\n";
    tarvtest::TempDir dir;
    const std::string text = library(packages);

    ReadDiagnostics diag;
    auto square = loadFile(dir, "logo.lbr", text, "SQUARE", &diag);
    ASSERT_TRUE(square);
    EXPECT_FALSE(diag.failed());
    EXPECT_EQ(diag.joined, 50u);
    EXPECT_EQ(diag.skipped, 0u);
    ASSERT_EQ(square->children.size(), 2u);  // the area and the origin mark
    const auto& area = static_cast<const GroupShape&>(*square->children[0]);
    EXPECT_EQ(area.name, std::string(" PAINTED"));
    const Box b = boundsOf(onLayer(area, TopSilk));
    EXPECT_NEAR(b.minX, 0, 2e-6);
    EXPECT_NEAR(b.minY, 0, 2e-6);
    EXPECT_NEAR(b.maxX, 1, 2e-6);
    EXPECT_NEAR(b.maxY, 1, 2e-6);
    // Painted through: the middle and a point near a side.
    EXPECT_LT(paintedDistance(onLayer(area, TopSilk), {0.5, 0.5}), 0);
    EXPECT_LT(paintedDistance(onLayer(area, TopSilk), {0.99, 0.3}), 0);

    ReadDiagnostics twoDiag;
    auto two = loadFile(dir, "logo.lbr", text, "TWO", &twoDiag);
    ASSERT_TRUE(two);
    EXPECT_EQ(twoDiag.joined, 101u);  // the frame rectangle touches the first square
    // The area, the rectangle on its own, the pad, the origin mark.
    ASSERT_EQ(two->children.size(), 4u);
    EXPECT_EQ(two->children[1]->kind, Rect);
    const auto silk = onLayer(static_cast<const GroupShape&>(*two->children[0]), TopSilk);
    EXPECT_LT(paintedDistance(silk, {3.5, 0.5}), 0);
    EXPECT_GT(paintedDistance(silk, {2, 0.5}), 0.9);  // between the squares
    EXPECT_NEAR(boundsOf(silk).minX, -0.5, 2e-6);

    // A single strip is nothing the host can draw, and no damage.
    ReadDiagnostics sliverDiag;
    EXPECT_FALSE(loadFile(dir, "logo.lbr", text, "SLIVER", &sliverDiag));
    EXPECT_EQ(sliverDiag.problem, ReadProblem::NothingForHost);
}

TEST_F(SourceCopper, JoinedAreaTable) {
    struct Case {
        const char* what;
        std::vector<AxisBox> boxes;
        bool drawn;
        Box bounds;
    } cases[] = {
        {"overlapping", {{0, 0, 1, 0.5}, {0.5, 0.3, 1.5, 1}}, true, {0, 0, 1.5, 1}},
        {"an L", {{0, 0, 2, 0.5}, {0, 0, 0.5, 2}}, true, {0, 0, 2, 2}},
        {"narrower than a stroke", {{0, 0, 5, 0.09}}, false, {}},
        {"exactly a stroke wide", {{0, 0, 5, 0.1}}, true, {0, 0, 5, 0.1}},
        {"empty and not finite", {{0, 0, 0, 1}, {0, 0, NAN, 1}, {0, 0, 1e9, 1}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto area = paintedBoxUnion(c.boxes.data(), c.boxes.size(), TopSilk, 0);
        ASSERT_EQ(area != nullptr, c.drawn);
        if (!area) continue;
        const Box b = boundsOf(onLayer(*area, TopSilk));
        EXPECT_NEAR(b.minX, c.bounds.minX, 2e-6);
        EXPECT_NEAR(b.minY, c.bounds.minY, 2e-6);
        EXPECT_NEAR(b.maxX, c.bounds.maxX, 2e-6);
        EXPECT_NEAR(b.maxY, c.bounds.maxY, 2e-6);
    }
    // The L's inner corner stays sharp: a point off it is as far from the
    // paint as from the arms.
    const AxisBox l[] = {{0, 0, 2, 0.5}, {0, 0, 0.5, 2}};
    auto area = paintedBoxUnion(l, 2, TopSilk, 0);
    ASSERT_TRUE(area);
    EXPECT_NEAR(paintedDistance(onLayer(*area, TopSilk), {0.6, 0.6}), 0.1, 1e-5);
}

TEST_F(SourceCopper, TextWithoutSizeTakesKicadsDefault) {
    const char* texts[][2] = {
        {"J6.kicad_mod",
         "(footprint \"J\" (version 20240108) (generator \"pcbnew\") (layer \"F.Cu\")\n"
         "  (fp_text user \"AB\" (at 0 0) (layer \"F.SilkS\") (effects (font (thickness 0.3048))))\n)\n"},
        {"J5.kicad_mod",
         "(module J (layer F.Cu) (tedit 5A02FF9E)\n"
         "  (fp_text user AB (at 0 0) (layer F.SilkS) (effects (font (thickness 0.3048))))\n)\n"},
    };
    tarvtest::TempDir dir;
    for (const auto& t : texts) {
        SCOPED_TRACE(t[0]);
        ReadDiagnostics diag;
        auto part = loadFile(dir, t[0], t[1], "J", &diag);
        ASSERT_TRUE(part);
        EXPECT_FALSE(diag.failed());
        const auto& text = static_cast<const GroupShape&>(*part->children.at(0));
        EXPECT_EQ(text.name, std::string(" TEXT"));
        ASSERT_TRUE(text.text);
        EXPECT_EQ(text.text->height, 1.524);
        EXPECT_EQ(text.text->pitch, 1.524);
        // Centred on its place: two characters of 1.524 to the left.
        EXPECT_DOUBLE_EQ(text.text->x, -1.524);
    }
}

// An antenna's feed point of 0.0254 mm: the host's smallest land, with its pin.
TEST_F(SourceCopper, PadBelowTheHostsSmallestSizeKeepsItsPin) {
    struct Case {
        const char* smd;
        int shapes;  // copper land, then mask and paste lands
    } cases[] = {
        {"<smd name=\"FEED\" x=\"1\" y=\"2\" dx=\"0.0254\" dy=\"0.0254\" layer=\"1\"/>", 3},
        {"<smd name=\"FEED\" x=\"1\" y=\"2\" dx=\"1\" dy=\"0.04\" layer=\"1\" stop=\"no\" cream=\"no\"/>", 1},
    };
    tarvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smd);
        const std::string text = "<eagle version=\"9.6.2\">\n<drawing>\n<library>\n<packages>\n"
                                 "<package name=\"ANT\">\n" + std::string(c.smd) + "\n</package>\n"
                                 "</packages>\n</library>\n</drawing>\n</eagle>\n";
        ReadDiagnostics diag;
        auto part = loadFile(dir, "ant.lbr", text, "ANT", &diag);
        ASSERT_TRUE(part);
        EXPECT_EQ(diag.adjusted, 1u);
        const auto copper = onLayer(*part, TopCopper);
        ASSERT_EQ(copper.size(), 1u);
        EXPECT_EQ(copper[0]->kind, Land);
        EXPECT_EQ(copper[0]->sizeIndex, 0);  // 0.1 mm, the smallest width
        EXPECT_EQ(copper[0]->x, 1);
        EXPECT_EQ(copper[0]->y, 2);
        EXPECT_EQ(copper[0]->pinName, std::string("FEED"));
        int shapes = 0;
        walkShapes(*part, [&](const Shape& s, bool leaving) {
            if (!leaving && s.kind != Group && static_cast<const PrimitiveShape&>(s).layer != Origin) ++shapes;
        });
        EXPECT_EQ(shapes, c.shapes);
    }
}

// Every footprint of KiCad's own library loads, or says truly why not.
TEST_F(SourceCopper, OfficialLibraryHasNoDamagedPart) {
    const fs::path root = "/usr/share/kicad/footprints";
    if (!fs::exists(root)) GTEST_SKIP() << "kicad-footprints not installed";
    std::size_t parts = 0, loaded = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.path().extension() != ".pretty") continue;
        PartList list;
        const ListedLibrary lib = listParts(entry.path().string(), "", list);
        EXPECT_EQ(lib.kind, KicadPrettyFolder) << entry.path();
        LineReader file;
        for (std::size_t i = 0; i < list.size(); ++i) {
            ReadDiagnostics diag;
            auto part = loadListedPart(lib, list, i, &diag, file);
            ++parts;
            loaded += part != nullptr;
            EXPECT_NE(diag.problem, ReadProblem::Damaged)
                << entry.path().filename() << " " << partRowText(lib.kind, list, i) << ": "
                << describeReadProblem(diag);
        }
    }
    EXPECT_GT(parts, 10000u);
    EXPECT_EQ(loaded, parts);
}
