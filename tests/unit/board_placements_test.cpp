// Board files list one row per placed footprint, labelled with its
// reference, and each row loads that very placement: the same footprint
// placed on the top and on the bottom comes out twice, each as placed.
#include <gtest/gtest.h>

#include <set>

#include "TestUtil.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

const std::string kCorpus = std::string(TARV_CORPUS_DIR) + "/";

// The same R_0603 on the top (R10) and on the bottom (R2), and a mounting
// hole without a reference, in each board format.
const char* const kKicad5Board =
    "(kicad_pcb (version 20171130) (host pcbnew 5.1.6)\n"
    "  (layers\n    (0 F.Cu signal)\n    (31 B.Cu signal)\n  )\n"
    "  (module Resistor_SMD:R_0603 (layer F.Cu) (tedit 5B301BBD) (tstamp 1)\n"
    "    (at 100 50)\n"
    "    (fp_text reference R10 (at 0 -1.43) (layer F.SilkS)\n"
    "      (effects (font (size 1 1) (thickness 0.15)))\n    )\n"
    "    (pad 1 smd rect (at -0.8 0) (size 0.8 0.95) (layers F.Cu F.Paste F.Mask))\n"
    "  )\n"
    "  (module Resistor_SMD:R_0603 (layer B.Cu) (tedit 5B301BBD) (tstamp 2)\n"
    "    (at 110 50 180)\n"
    "    (fp_text reference R2 (at 0 1.43 180) (layer B.SilkS)\n"
    "      (effects (font (size 1 1) (thickness 0.15)) (justify mirror))\n    )\n"
    "    (pad 1 smd rect (at 0.8 0 180) (size 0.8 0.95) (layers B.Cu B.Paste B.Mask))\n"
    "  )\n"
    "  (module MountingHole:MountingHole_3.2mm (layer F.Cu) (tedit 1) (tstamp 3)\n"
    "    (at 90 40)\n"
    "    (pad \"\" np_thru_hole circle (at 0 0) (size 3.2 3.2) (drill 3.2) (layers *.Cu *.Mask))\n"
    "  )\n"
    ")\n";

const char* const kLegacyBoard =
    "PCBNEW-BOARD Version 1 date 01/01/2014\n\n$GENERAL\n$EndGENERAL\n"
    "$MODULE R_0603\nPo 10000 10000 0 15 0 0 ~~\nLi R_0603\n"
    "T0 0 -500 400 400 0 80 N V 21 N \"R10\"\n"
    "$PAD\nSh \"1\" R 300 350 0 0 0\nDr 0 0 0\nAt SMD N 00888000\nPo -300 0\n$EndPAD\n"
    "$EndMODULE R_0603\n"
    "$MODULE R_0603\nPo 20000 10000 1800 0 0 0 ~~\nLi R_0603\n"
    "T0 0 500 400 400 1800 80 M V 20 N \"R2\"\n"
    "$PAD\nSh \"1\" R 300 350 0 0 1800\nDr 0 0 0\nAt SMD N 00440001\nPo 300 0\n$EndPAD\n"
    "$EndMODULE R_0603\n"
    "$MODULE MountingHole\nPo 5000 5000 0 15 0 0 ~~\nT0 0 0 600 600 0 120 N V 21 N \"\"\n"
    "$PAD\nSh \"1\" C 1200 1200 0 0 0\nDr 1200 0 0\nAt HOLE N 00E0FFFF\nPo 0 0\n$EndPAD\n"
    "$EndMODULE MountingHole\n$EndBOARD\n";

// KiCad 8 writes the reference as a property, KiCad 6 and 7 as fp_text.
const char* const kKicad8Board =
    "(kicad_pcb\n\t(version 20240108)\n\t(generator \"pcbnew\")\n"
    "\t(layers\n\t\t(0 \"F.Cu\" signal)\n\t\t(31 \"B.Cu\" signal)\n\t)\n"
    "\t(footprint \"Resistor_SMD:R_0603\"\n\t\t(layer \"F.Cu\")\n\t\t(at 100 50)\n"
    "\t\t(property \"Reference\" \"R10\"\n\t\t\t(at 0 -1.43 0)\n\t\t\t(layer \"F.SilkS\")\n"
    "\t\t\t(effects (font (size 1 1) (thickness 0.15)))\n\t\t)\n"
    "\t\t(pad \"1\" smd rect (at -0.8 0) (size 0.8 0.95) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
    "\t)\n"
    "\t(footprint \"Resistor_SMD:R_0603\"\n\t\t(layer \"B.Cu\")\n\t\t(at 110 50 180)\n"
    "\t\t(fp_text reference \"R2\" (at 0 1.43 180) (layer \"B.SilkS\")\n"
    "\t\t\t(effects (font (size 1 1) (thickness 0.15)) (justify mirror))\n\t\t)\n"
    "\t\t(pad \"1\" smd rect (at 0.8 0 180) (size 0.8 0.95) (layers \"B.Cu\" \"B.Paste\" \"B.Mask\"))\n"
    "\t)\n"
    "\t(footprint \"MountingHole:MountingHole_3.2mm\"\n\t\t(layer \"F.Cu\")\n\t\t(at 90 40)\n"
    "\t\t(pad \"\" np_thru_hole circle (at 0 0) (size 3.2 3.2) (drill 3.2) (layers \"*.Cu\" \"*.Mask\"))\n"
    "\t)\n)\n";

// The texts a part draws (the comments of its " TEXT" groups).
std::set<std::string> textsOf(const GroupShape& part) {
    std::set<std::string> texts;
    walkShapes(part, [&](const Shape& s, bool after) {
        if (after || s.kind != Group) return;
        const auto& g = static_cast<const GroupShape&>(s);
        if (g.name && *g.name == " TEXT" && g.comment) texts.insert(*g.comment);
    });
    return texts;
}

// The layers of the shapes that carry pin 1.
std::set<int32_t> pinOneLayers(const GroupShape& part) {
    std::set<int32_t> layers;
    walkShapes(part, [&](const Shape& s, bool) {
        if (s.kind == Group) return;
        const auto& p = static_cast<const PrimitiveShape&>(s);
        if (p.pinNumber == 1) layers.insert(p.layer);
    });
    return layers;
}

class BoardPlacements : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        setStrokeFontPath(std::string(TARV_BIN_DIR) + "/tarvfont.dat");
    }
    void TearDown() override { setStrokeFontPath(""); }
    tarvtest::TempDir dir;
};

TEST_F(BoardPlacements, EachRowLoadsItsOwnPlacementOnEitherSide) {
    const struct {
        const char* file;
        const char* text;
        const char* name;  // as listed
        LibraryKind kind;
    } boards[] = {
        {"five.kicad_pcb", kKicad5Board, "R_0603", KicadSexprLibrary},
        {"legacy.brd", kLegacyBoard, "R_0603", KicadLegacyLibrary},
        {"eight.kicad_pcb", kKicad8Board, "R_0603", KicadFootprintLibrary},
    };
    for (const auto& b : boards) {
        SCOPED_TRACE(b.file);
        dir.write(b.file, b.text);
        PartList rows;
        ReadDiagnostics listing;
        const ListedLibrary library = listParts(b.file, dir.path(), rows, &listing);
        EXPECT_EQ(library.kind, b.kind);
        EXPECT_FALSE(listing.failed());
        ASSERT_EQ(rows.size(), 3u);
        const std::string hole = b.kind == KicadLegacyLibrary ? "MountingHole" : "MountingHole_3.2mm";
        // Counting order of references; the hole, without one, by its name.
        EXPECT_EQ(partRowText(library.kind, rows, 0), hole);
        EXPECT_EQ(partRowText(library.kind, rows, 1), std::string("R2  ") + b.name);
        EXPECT_EQ(partRowText(library.kind, rows, 2), std::string("R10  ") + b.name);
        EXPECT_EQ(rows.occurrence(1), 1u) << "R2 is the second R_0603 of the file";
        EXPECT_EQ(rows.occurrence(2), 0u);

        ReadDiagnostics diag;
        auto bottom = loadListedPart(library, rows, 1, &diag);
        ASSERT_TRUE(bottom);
        EXPECT_FALSE(diag.failed());
        EXPECT_EQ(textsOf(*bottom), std::set<std::string>{"R2"});
        EXPECT_EQ(pinOneLayers(*bottom), std::set<int32_t>{BottomCopper});
        auto top = loadListedPart(library, rows, 2);
        ASSERT_TRUE(top);
        EXPECT_EQ(textsOf(*top), std::set<std::string>{"R10"});
        EXPECT_EQ(pinOneLayers(*top), std::set<int32_t>{TopCopper});
        EXPECT_TRUE(loadListedPart(library, rows, 0));

        // A NAME alone loads the first placement of that name, as before.
        auto first = loadPart(library.kind, library.path, b.name);
        ASSERT_TRUE(first);
        EXPECT_EQ(clipboardBlock(*first, false), clipboardBlock(*top, false));
    }
}

// Placements are counted as the loader finds modules: KiCad 5 names ignoring
// case, KiCad legacy module lines whatever the case of "$MODULE" (though
// only "$MODULE " lines are listed), so that each row loads its own.
TEST_F(BoardPlacements, PlacementsAreCountedAsTheLoaderFindsThem) {
    const std::string text = "(effects (font (size 1 1) (thickness 0.15))))\n  )\n";
    const std::string five = dir.write("case.kicad_pcb",
        "(kicad_pcb (version 4)\n"
        "  (module L:R_0603 (layer F.Cu)\n    (fp_text reference R1 (at 0 0) (layer F.SilkS) " + text +
        "  (module L:r_0603 (layer F.Cu)\n    (fp_text reference R2 (at 0 0) (layer F.SilkS) " + text + ")\n");
    const std::string legacy = dir.write("case.brd",
        "PCBNEW-BOARD Version 1\n"
        "$MODULE A\nT0 0 0 400 400 0 80 N V 21 N \"A1\"\n$EndMODULE A\n"
        "$module A\nT0 0 0 400 400 0 80 N V 21 N \"A2\"\n$EndMODULE A\n"
        "$MODULE A\nT0 0 0 400 400 0 80 N V 21 N \"A3\"\n$EndMODULE A\n");
    const struct {
        std::string path;
        std::vector<std::string> rows;
    } boards[] = {{five, {"R1  R_0603", "R2  r_0603"}}, {legacy, {"A1  A", "A3  A"}}};
    for (const auto& b : boards) {
        SCOPED_TRACE(b.path);
        PartList rows;
        const ListedLibrary library = listParts(b.path, "", rows);
        ASSERT_EQ(rows.size(), b.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(partRowText(library.kind, rows, i), b.rows[i]);
            auto part = loadListedPart(library, rows, i);
            ASSERT_TRUE(part);
            EXPECT_EQ(textsOf(*part), std::set<std::string>{std::string(rows.label(i))});
        }
    }
}

// A library lists its footprints without labels, and a name that repeats
// loads its first footprint, as defined.
TEST_F(BoardPlacements, LibrariesListAsBefore) {
    const std::string lib = dir.write("twice.mod",
        "PCBNEW-LibModule-V1\n$MODULE A\nT0 0 0 400 400 0 80 N V 21 N \"A1\"\n$EndMODULE A\n"
        "$MODULE A\nT0 0 0 400 400 0 80 N V 21 N \"A2\"\n$EndMODULE A\n");
    PartList rows;
    const ListedLibrary library = listParts(lib, "", rows);
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows.label(i), "");
        EXPECT_EQ(rows.occurrence(i), 0u);
        auto part = loadListedPart(library, rows, i);
        ASSERT_TRUE(part);
        EXPECT_EQ(textsOf(*part), std::set<std::string>{"A1"});
    }
}

// An Eagle board embeds the libraries it uses; two of them may hold a
// package of the same name. Its rows are those packages (an element only
// points at one), and each loads its own.
TEST_F(BoardPlacements, EagleBoardPackagesOfTheSameNameEachLoadTheirOwn) {
    const std::string brd = dir.write("b.brd",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<eagle version=\"9.6.2\">\n<drawing>\n<board>\n"
        "<libraries>\n<library name=\"rcl\">\n<packages>\n<package name=\"0603\">\n"
        "<smd name=\"1\" x=\"-0.8\" y=\"0\" dx=\"0.8\" dy=\"0.9\" layer=\"1\"/>\n</package>\n"
        "</packages>\n</library>\n<library name=\"other\">\n<packages>\n<package name=\"0603\">\n"
        "<smd name=\"1\" x=\"-1\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\"/>\n</package>\n"
        "</packages>\n</library>\n</libraries>\n<elements>\n"
        "<element name=\"R1\" library=\"rcl\" package=\"0603\" value=\"1k\" x=\"10\" y=\"10\"/>\n"
        "<element name=\"R2\" library=\"other\" package=\"0603\" value=\"1k\" x=\"20\" y=\"10\" rot=\"MR0\"/>\n"
        "</elements>\n</board>\n</drawing>\n</eagle>\n");
    PartList rows;
    const ListedLibrary library = listParts(brd, "", rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(partRowText(library.kind, rows, 0), "0603");
    auto a = loadListedPart(library, rows, 0);
    auto b = loadListedPart(library, rows, 1);
    ASSERT_TRUE(a && b);
    const auto& ra = static_cast<const RectShape&>(*static_cast<const GroupShape&>(*a->children[0]).children[0]);
    const auto& rb = static_cast<const RectShape&>(*static_cast<const GroupShape&>(*b->children[0]).children[0]);
    EXPECT_EQ(ra.x, -0.8);
    EXPECT_EQ(rb.x, -1.0);
}

// Real boards: every row with a reference loads the placement that draws
// that reference, and every row loads.
TEST_F(BoardPlacements, CorpusBoardsLoadEveryRowAsLabelled) {
    const struct {
        const char* file;
        std::size_t rows;
        std::size_t labelled;
    } boards[] = {
        {"kicad_pcb/LNA915.kicad_pcb", 25, 25},
        {"legacy/ui_shield.brd", 38, 34},  // four mounting holes have an empty reference
    };
    for (const auto& b : boards) {
        SCOPED_TRACE(b.file);
        PartList rows;
        const ListedLibrary library = listParts(kCorpus + b.file, "", rows);
        if (library.kind == NoLibrary) GTEST_SKIP() << "no corpus at " << kCorpus;
        ASSERT_EQ(rows.size(), b.rows);
        std::size_t labelled = 0;
        std::set<std::string> labels;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ReadDiagnostics diag;
            auto part = loadListedPart(library, rows, i, &diag);
            ASSERT_TRUE(part) << partRowText(library.kind, rows, i) << ": " << describeReadProblem(diag);
            if (rows.label(i).empty()) continue;
            ++labelled;
            labels.insert(std::string(rows.label(i)));
            EXPECT_EQ(textsOf(*part).count(std::string(rows.label(i))), 1u) << partRowText(library.kind, rows, i);
            // Counting order: a row's reference never comes after the next one's.
            if (i + 1 < rows.size() && !rows.label(i + 1).empty()) {
                EXPECT_FALSE(naturalLess(rows.label(i + 1), rows.label(i)));
            }
        }
        EXPECT_EQ(labelled, b.labelled);
        EXPECT_EQ(labels.size(), b.labelled) << "each reference once";
    }
}

}  // namespace
