// KiCad 6-9 footprints and boards: recognition, listing, the mapping held
// against the same footprints written for KiCad 5, three-point arcs, real
// files and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/LineReader.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "readers/kicad6/Kicad6Internal.h"
#include "readers/kicad6/Kicad6Reader.h"
#include "readers/kicad_sexpr/SexprInternal.h"
#include "readers/kicad_sexpr/SexprReader.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using namespace tarv;

namespace {

// Every test begins by resetting the host settings and naming the stroke font file in the build
// output directory, so results such as clipboard bytes do not depend on what an earlier test
// changed.
class Kicad6Reader : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        setStrokeFontPath(std::string(TARV_BIN_DIR) + "/tarvfont.dat");
    }
};

// Reads one footprint by exact name from in-memory text with the KiCad 6-9 reader, the text opened
// in Text mode while listing and detection use Raw. A null result means no footprint of that name
// was read; the tests rely on it both for absent names and for damaged input.
std::unique_ptr<GroupShape> load6(const std::string& text, const std::string& name) {
    LineReader in;
    in.openMemory(text, LineReader::Mode::Text);
    return loadKicad6Footprint(in, name);
}

// Same input path, but through the KiCad 5 s-expression module reader; its result is the reference
// that the KiCad 6-9 output is compared with, byte for byte.
std::unique_ptr<GroupShape> load5(const std::string& text, const std::string& name) {
    LineReader in;
    in.openMemory(text, LineReader::Mode::Text);
    return readSexprModule(in, name);
}

// Lists the footprint names found in the text as plain strings, in file order with repeats kept;
// an empty vector is what damaged input must give.
std::vector<std::string> list6(const std::string& text) {
    LineReader in;
    in.openMemory(text, LineReader::Mode::Raw);
    PartList names;
    listKicad6Footprints(in, names);
    return names.toStrings();
}

// Detects the library kind from the content with the file name fixed at x.kicad_mod, so the cases
// where a kicad_pcb header is recognised show that this name does not stop a board from being
// detected.
LibraryKind kindOf(const std::string& text) {
    LineReader in;
    in.openMemory(text, LineReader::Mode::Raw);
    return detectLibraryKind(in, "x.kicad_mod");
}

// Pad groups of a part: nameless groups, in file order.
std::vector<const GroupShape*> padsOf(const GroupShape& part) {
    std::vector<const GroupShape*> pads;
    // Only direct children are scanned, and the static_cast relies on the kind check before it; a
    // named group, such as a " PAINTED" fill inside a pad, is not counted as a pad.
    for (const auto& c : part.children)
        if (c->kind == Group && !static_cast<const GroupShape&>(*c).name)
            pads.push_back(static_cast<const GroupShape*>(c.get()));
    return pads;
}

// Returns a group's first child as a primitive; for a pad it is the shape the tests read position,
// layer and pin number from. front() on an empty group is undefined, so callers assert the pad
// count first.
const PrimitiveShape& firstOf(const GroupShape& g) {
    return static_cast<const PrimitiveShape&>(*g.children.front());
}

}  // namespace

// ---- recognition and listing ----------------------------------------------------

TEST_F(Kicad6Reader, RecognisesFootprintFilesAndNewBoardsOnly) {
    // Each case pairs the start of a file with the kind expected. A header must open the file at
    // column zero, "(footprints" is not "(footprint", a kicad_pcb with a newer version number goes
    // to the KiCad 6-9 reader while older ones and "(version 4)" go to the KiCad 5 reader, and
    // "(module" alone on its line, even with CRLF endings, is still KiCad 5.
    struct Case {
        const char* text;
        LibraryKind kind;
    } cases[] = {
        {"(footprint \"R_0603\" (version 20221018) (generator pcbnew)\n", KicadFootprintLibrary},
        {"(footprint R_0603\n\t(version 20241229)\n", KicadFootprintLibrary},
        {"(footprint\n", KicadFootprintLibrary},
        {"(kicad_pcb (version 20221018) (generator pcbnew)\n", KicadFootprintLibrary},
        {"(kicad_pcb\n\t(version 20241229)\n\t(generator \"pcbnew\")\n", KicadFootprintLibrary},
        {"(kicad_pcb (version 20171130) (host pcbnew 5.1.9)\n", KicadSexprLibrary},
        {"(kicad_pcb (version 4)\n", KicadSexprLibrary},
        {"(kicad_pcb\n  (version 20171130)\n", NoLibrary},
        {"(module\n  R_0603 (layer F.Cu)\n", KicadSexprLibrary},
        {"(module  \r\nR_0603\r\n", KicadSexprLibrary},
        {"(footprints x)\n", NoLibrary},
        {"  (footprint \"R\"\n", NoLibrary},
        {"  (module\n", NoLibrary},
    };
    // Streaming the text into the message names the failing case. Of the two kicad_pcb headers
    // with the version on the next line, the newer one is recognised and the older one gives
    // NoLibrary.
    for (const Case& c : cases) EXPECT_EQ(kindOf(c.text), c.kind) << c.text;
    // The printable name of a kind is its enumerator spelled out.
    EXPECT_STREQ(libraryKindName(KicadFootprintLibrary), "KicadFootprintLibrary");
}

// Names are listed in the form they are later asked for when loading: quotes and escapes decoded,
// the nickname before the colon dropped, repeats kept.
TEST_F(Kicad6Reader, ListsNamesWithoutQuotesOrNicknameAndEveryListedNameLoads) {
    // One minimal pad shared by every footprint, so each of them has something to load.
    const std::string pad = " (pad \"1\" smd rect (at 0 0) (size 1 1) (layers \"F.Cu\"))";
    // The board mixes name forms: a nickname with a space, a bare word, an escaped quote and
    // backslash, an escaped newline, 256 characters and an empty string. A net string holds the
    // text (footprint "fake") and a gr_line sits between footprints, so the lister has to follow
    // strings and nesting rather than search for the word.
    const std::string board =
        "(kicad_pcb (version 20240108) (generator \"pcbnew\")\n"
        "  (layers (0 \"F.Cu\" signal) (31 \"B.Cu\" signal))\n"
        "  (footprint \"Lib:R 0805\" (layer \"F.Cu\")" + pad + ")\n"
        "  (footprint bare_name (layer \"F.Cu\")" + pad + ")\n"
        "  (footprint \"Q\\\"uote\\\\d\" (layer \"F.Cu\")" + pad + ")\n"
        "  (footprint \"line\\nbreak\" (layer \"F.Cu\")" + pad + ")\n"
        "  (footprint \"" + std::string(256, 'L') + "\" (layer \"F.Cu\")" + pad + ")\n"
        "  (footprint \"\" (layer \"F.Cu\")" + pad + ")\n"
        "  (net 1 \"(footprint \\\"fake\\\")\")\n"
        "  (gr_line (start 0 0) (end 1 1) (layer \"Edge.Cuts\") (width 0.1))\n"
        "  (footprint \"Lib:R 0805\" (layer \"B.Cu\")" + pad + ")\n"
        ")\n";
    // Four names come back: the names with a newline, of 256 characters and the empty one are not
    // listed, and the last footprint repeats the first name, so "R 0805" appears twice, in file
    // order.
    const std::vector<std::string> expected{"R 0805", "bare_name", "Q\"uote\\d", "R 0805"};
    EXPECT_EQ(list6(board), expected);
    // Every listed name must load; for the repeated "R 0805" the test does not check which of the
    // two footprints is returned.
    for (const std::string& name : expected) EXPECT_TRUE(load6(board, name)) << name;
    EXPECT_FALSE(load6(board, "Lib:R 0805")) << "the nickname is not part of the name";
    EXPECT_FALSE(load6(board, "fake")) << "a footprint inside a string is text";
    EXPECT_FALSE(load6(board, "r 0805")) << "names are matched exactly";
}

// A KiCad 5 file whose name sits on the line after "(module" goes through listParts and loadPart
// from a file on disk rather than from memory.
TEST_F(Kicad6Reader, ModuleAloneOnItsLineListsAndLoadsTheNameOfTheNextLine) {
    tarvtest::TempDir dir;
    const std::string file = dir.write(
        "m.kicad_mod",
        "(module\n  Resistors:R_0603 (layer F.Cu) (tedit 5)\n"
        "  (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.12))\n)\n");
    PartList entries;
    // The kind comes back in the result of listParts; the second argument is left empty here and
    // in the other file tests.
    EXPECT_EQ(listParts(file, "", entries).kind, KicadSexprLibrary);
    // The nickname "Resistors:" before the name is dropped, as in the KiCad 6-9 listing.
    ASSERT_EQ(entries.toStrings(), std::vector<std::string>{"R_0603"});
    auto part = loadPart(KicadSexprLibrary, file, "R_0603");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 2u);  // the line and the origin mark
    const auto& line = static_cast<const LineShape&>(*part->children[0]);
    // The fp_line's end (1, 0) arrives as x2 = 1, and its F.SilkS layer maps to TopSilk.
    EXPECT_EQ(line.x2, 1);
    EXPECT_EQ(line.layer, TopSilk);
}

// ---- the same footprints written for KiCad 5 and for KiCad 6-9 -------------------

namespace {

// One footprint written once for KiCad 5 and once for KiCad 6-9; the label feeds SCOPED_TRACE and
// lets a later test pick a pair by name.
struct Pair {
    const char* what;
    std::string kicad5;
    std::string kicad6;
    std::size_t minChildren;  // so that an empty result cannot pass
};

// Six pairs, each KiCad 6-9 text carrying items the KiCad 5 text lacks (uuid, tstamp, generator,
// properties, embedded_fonts, stroke blocks, quoted names), none of which may change the clipboard
// bytes.
std::vector<Pair> equivalentPairs() {
    std::vector<Pair> pairs;
    // Resistor: the newer text adds hidden Value and Datasheet properties, writes the user text as
    // ${REFERENCE} where KiCad 5 writes %R, gives widths in stroke blocks and names the 3D model
    // through another variable; with all of this the bytes must still equal the KiCad 5 ones.
    pairs.push_back(
        {"resistor",
         "(module R_0805 (layer F.Cu) (tedit 5B36C52B)\n"
         "  (descr \"Resistor SMD 0805\")\n"
         "  (fp_text reference REF** (at 0 -1.65) (layer F.SilkS)\n"
         "    (effects (font (size 1 1) (thickness 0.15))))\n"
         "  (fp_text value R_0805 (at 0 1.65) (layer F.Fab)\n"
         "    (effects (font (size 1 1) (thickness 0.15))))\n"
         "  (fp_text user %R (at 0 0) (layer F.Fab)\n"
         "    (effects (font (size 0.5 0.5) (thickness 0.08))))\n"
         "  (fp_line (start -1 0.625) (end -1 -0.625) (layer F.Fab) (width 0.1))\n"
         "  (fp_line (start -0.261252 -0.735) (end 0.261252 -0.735) (layer F.SilkS) (width 0.12))\n"
         "  (fp_line (start -1.68 0.95) (end -1.68 -0.95) (layer F.CrtYd) (width 0.05))\n"
         "  (pad 1 smd roundrect (at -0.9125 0) (size 1.025 1.4) (layers F.Cu F.Paste F.Mask)"
         " (roundrect_rratio 0.243902))\n"
         "  (pad 2 smd roundrect (at 0.9125 0) (size 1.025 1.4) (layers F.Cu F.Paste F.Mask)"
         " (roundrect_rratio 0.243902))\n"
         "  (model ${KISYS3DMOD}/Resistor_SMD.3dshapes/R_0805.wrl\n"
         "    (at (xyz 0 0 0)) (scale (xyz 1 1 1)) (rotate (xyz 0 0 0))))\n",
         "(footprint \"R_0805\"\n"
         "\t(version 20240108)\n\t(generator \"pcbnew\")\n\t(generator_version \"8.0\")\n"
         "\t(layer \"F.Cu\")\n\t(descr \"Resistor SMD 0805\")\n"
         "\t(property \"Reference\" \"REF**\"\n\t\t(at 0 -1.65 0)\n\t\t(layer \"F.SilkS\")\n"
         "\t\t(uuid \"6f0e2a4c-3b0d-4b8e-9d6b-1b2c3d4e5f60\")\n"
         "\t\t(effects\n\t\t\t(font\n\t\t\t\t(size 1 1)\n\t\t\t\t(thickness 0.15)\n\t\t\t)\n\t\t)\n\t)\n"
         "\t(property \"Value\" \"R_0805\" (at 0 1.65 0) (layer \"F.Fab\") (hide yes)\n"
         "\t\t(effects (font (size 1 1) (thickness 0.15))))\n"
         "\t(property \"Datasheet\" \"~\" (at 0 0 0) (layer \"F.Fab\") (hide yes)\n"
         "\t\t(effects (font (size 1.27 1.27) (thickness 0.15))))\n"
         "\t(fp_text user \"${REFERENCE}\" (at 0 0 0) (layer \"F.Fab\")\n"
         "\t\t(effects (font (size 0.5 0.5) (thickness 0.08))))\n"
         "\t(fp_line (start -1 0.625) (end -1 -0.625)\n"
         "\t\t(stroke (width 0.1) (type solid)) (layer \"F.Fab\") (uuid \"a\"))\n"
         "\t(fp_line (start -0.261252 -0.735) (end 0.261252 -0.735)\n"
         "\t\t(stroke (width 0.12) (type solid)) (layer \"F.SilkS\") (uuid \"b\"))\n"
         "\t(fp_line (start -1.68 0.95) (end -1.68 -0.95)\n"
         "\t\t(stroke (width 0.05) (type solid)) (layer \"F.CrtYd\") (uuid \"c\"))\n"
         "\t(pad \"1\" smd roundrect (at -0.9125 0) (size 1.025 1.4)\n"
         "\t\t(layers \"F.Cu\" \"F.Paste\" \"F.Mask\") (roundrect_rratio 0.243902) (uuid \"d\"))\n"
         "\t(pad \"2\" smd roundrect (at 0.9125 0) (size 1.025 1.4)\n"
         "\t\t(layers \"F.Cu\" \"F.Paste\" \"F.Mask\") (roundrect_rratio 0.243902) (uuid \"e\"))\n"
         "\t(embedded_fonts no)\n"
         "\t(model \"${KICAD8_3DMODEL_DIR}/Resistor_SMD.3dshapes/R_0805.wrl\"\n"
         "\t\t(offset (xyz 0 0 0)) (scale (xyz 1 1 1)) (rotate (xyz 0 0 0)))\n)\n",
         6});
    // SOT-23 in an earlier KiCad 6 style: widths still given as (width), tstamp on some items
    // only, and pads turned by 90 and 270 degrees.
    pairs.push_back(
        {"SOT-23",
         "(module SOT-23 (layer F.Cu) (tedit 5A02FF57)\n"
         "  (fp_text reference REF** (at 0 -2.5) (layer F.SilkS)\n"
         "    (effects (font (size 1 1) (thickness 0.15))))\n"
         "  (fp_line (start 0.76 1.58) (end -0.7 1.58) (layer F.SilkS) (width 0.12))\n"
         "  (fp_line (start -0.7 -0.95) (end -0.7 1.5) (layer F.Fab) (width 0.1))\n"
         "  (pad 1 smd rect (at -1 -0.95 90) (size 0.9 0.8) (layers F.Cu F.Paste F.Mask))\n"
         "  (pad 2 smd rect (at -1 0.95 90) (size 0.9 0.8) (layers F.Cu F.Paste F.Mask))\n"
         "  (pad 3 smd rect (at 1 0 270) (size 0.9 0.8) (layers F.Cu F.Paste F.Mask))\n"
         ")\n",
         "(footprint \"SOT-23\" (version 20211014) (generator pcbnew)\n"
         "  (layer \"F.Cu\")\n"
         "  (tedit 5A02FF57)\n"
         "  (fp_text reference \"REF**\" (at 0 -2.5) (layer \"F.SilkS\")\n"
         "    (effects (font (size 1 1) (thickness 0.15)))\n"
         "    (tstamp 3a1c2f7e-0000-4000-8000-000000000001))\n"
         "  (fp_line (start 0.76 1.58) (end -0.7 1.58) (layer \"F.SilkS\") (width 0.12)"
         " (tstamp 3a1c2f7e-0000-4000-8000-000000000002))\n"
         "  (fp_line (start -0.7 -0.95) (end -0.7 1.5) (layer \"F.Fab\") (width 0.1))\n"
         "  (pad \"1\" smd rect (at -1 -0.95 90) (size 0.9 0.8) (layers \"F.Cu\" \"F.Paste\""
         " \"F.Mask\") (tstamp 1))\n"
         "  (pad \"2\" smd rect (at -1 0.95 90) (size 0.9 0.8) (layers \"F.Cu\" \"F.Paste\""
         " \"F.Mask\"))\n"
         "  (pad \"3\" smd rect (at 1 0 270) (size 0.9 0.8) (layers \"F.Cu\" \"F.Paste\""
         " \"F.Mask\"))\n"
         ")\n",
         6});
    // QFN: one pad has an empty number, two pads share number 17, and the four Fab fp_lines of
    // KiCad 5 become one fp_rect with (fill none), which must give the same output as those four
    // lines.
    pairs.push_back(
        {"QFN with a thermal pad",
         "(module QFN-16 (layer F.Cu) (tedit 5)\n"
         "  (pad 1 smd roundrect (at -1.45 -0.75) (size 0.85 0.3) (layers F.Cu F.Paste F.Mask)"
         " (roundrect_rratio 0.25))\n"
         "  (pad 5 smd roundrect (at -0.75 1.45 90) (size 0.85 0.3) (layers F.Cu F.Paste F.Mask)"
         " (roundrect_rratio 0.25))\n"
         "  (pad 17 smd rect (at 0 0) (size 1.7 1.7) (layers F.Cu F.Mask))\n"
         "  (pad \"\" smd roundrect (at -0.425 -0.425) (size 0.69 0.69) (layers F.Paste)"
         " (roundrect_rratio 0.25))\n"
         "  (pad 17 thru_hole circle (at 0.5 0.5) (size 0.5 0.5) (drill 0.2) (layers *.Cu))\n"
         "  (fp_circle (center 0 0) (end 2 0) (layer F.SilkS) (width 0.15))\n"
         "  (fp_line (start -2 -2) (end 2 -2) (layer F.Fab) (width 0.1))\n"
         "  (fp_line (start 2 -2) (end 2 2) (layer F.Fab) (width 0.1))\n"
         "  (fp_line (start 2 2) (end -2 2) (layer F.Fab) (width 0.1))\n"
         "  (fp_line (start -2 2) (end -2 -2) (layer F.Fab) (width 0.1))\n"
         ")\n",
         "(footprint \"QFN-16\" (version 20221018) (generator pcbnew)\n"
         "  (layer \"F.Cu\")\n"
         "  (pad \"1\" smd roundrect (at -1.45 -0.75) (size 0.85 0.3) (layers \"F.Cu\" \"F.Paste\""
         " \"F.Mask\") (roundrect_rratio 0.25) (tstamp x))\n"
         "  (pad \"5\" smd roundrect (at -0.75 1.45 90) (size 0.85 0.3) (layers \"F.Cu\""
         " \"F.Paste\" \"F.Mask\") (roundrect_rratio 0.25))\n"
         "  (pad \"17\" smd rect (at 0 0) (size 1.7 1.7) (layers \"F.Cu\" \"F.Mask\"))\n"
         "  (pad \"\" smd roundrect (at -0.425 -0.425) (size 0.69 0.69) (layers \"F.Paste\")"
         " (roundrect_rratio 0.25))\n"
         "  (pad \"17\" thru_hole circle (at 0.5 0.5) (size 0.5 0.5) (drill 0.2)"
         " (layers \"*.Cu\") (zone_connect 2))\n"
         "  (fp_circle (center 0 0) (end 2 0) (stroke (width 0.15) (type solid)) (fill none)"
         " (layer \"F.SilkS\"))\n"
         "  (fp_rect (start -2 -2) (end 2 2) (stroke (width 0.1) (type default)) (fill none)"
         " (layer \"F.Fab\"))\n"
         ")\n",
         11});
    // Custom pads: the KiCad 5 gr_arc gives centre (0, 0), start (1, 0) and angle -180; the KiCad
    // 6-9 form gives start (1, 0), mid (0, -1) and end (-1, 0), which arcThroughPoints maps to
    // centre (0, 0) and sweep -180, the fourth case of the arc table below. Pad 4 is a trapezoid
    // whose KiCad 5 rect_delta has a space before its closing parenthesis.
    pairs.push_back(
        {"custom pad",
         "(module Custom (layer F.Cu) (tedit 5)\n"
         "  (pad 1 smd custom (at 1 2) (size 0.6 0.6) (layers F.Cu F.Paste F.Mask)\n"
         "    (zone_connect 0)\n"
         "    (options (clearance outline) (anchor rect))\n"
         "    (primitives\n"
         "      (gr_poly (pts\n"
         "         (xy 0 0) (xy 1 0) (xy 1 1)) (width 0))\n"
         "    ))\n"
         "  (pad 2 smd custom (at 3 2) (size 0.6 0.6) (layers F.Cu)\n"
         "    (options (clearance outline) (anchor circle))\n"
         "    (primitives (gr_circle (center 0 0) (end 0.5 0) (width 0.1))))\n"
         "  (pad 3 thru_hole custom (at 5 2 90) (size 1 1) (drill 0.5) (layers *.Cu *.Mask)\n"
         "    (options (clearance outline) (anchor circle))\n"
         "    (primitives\n"
         "      (gr_line (start 0 0) (end 1.5 0) (width 0.3))\n"
         "      (gr_arc (start 0 0) (end 1 0) (angle -180) (width 0.2))\n"
         "      (gr_circle (center 0 0.5) (end 0.3 0.5) (width 0))\n"
         "    ))\n"
         "  (pad 4 smd trapezoid (at 7 2 180) (size 2 1) (rect_delta 0 0.4 ) (layers F.Cu F.Mask))\n"
         ")\n",
         "(footprint \"Custom\" (version 20221018) (generator pcbnew)\n"
         "  (layer \"F.Cu\")\n"
         "  (pad \"1\" smd custom (at 1 2) (size 0.6 0.6) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\")\n"
         "    (zone_connect 0)\n"
         "    (options (clearance outline) (anchor rect))\n"
         "    (primitives\n"
         "      (gr_poly (pts (xy 0 0) (xy 1 0) (xy 1 1)) (width 0) (fill yes))\n"
         "    ) (tstamp 9))\n"
         "  (pad \"2\" smd custom (at 3 2) (size 0.6 0.6) (layers \"F.Cu\")\n"
         "    (options (clearance outline) (anchor circle))\n"
         "    (primitives (gr_circle (center 0 0) (end 0.5 0) (width 0.1) (fill none))))\n"
         "  (pad \"3\" thru_hole custom (at 5 2 90) (size 1 1) (drill 0.5)"
         " (layers \"*.Cu\" \"*.Mask\")\n"
         "    (options (clearance outline) (anchor circle))\n"
         "    (primitives\n"
         "      (gr_line (start 0 0) (end 1.5 0) (width 0.3))\n"
         "      (gr_arc (start 1 0) (mid 0 -1) (end -1 0) (width 0.2))\n"
         "      (gr_circle (center 0 0.5) (end 0.3 0.5) (width 0) (fill yes))\n"
         "    ) (uuid \"p3\"))\n"
         "  (pad \"4\" smd trapezoid (at 7 2 180) (size 2 1) (rect_delta 0 0.4)"
         " (layers \"F.Cu\" \"F.Mask\"))\n"
         ")\n",
         5});
    // Each KiCad 5 fp_arc gives centre, start and angle, the KiCad 6-9 one three points on the
    // same circle. For the third arc, centre (-1.5, 0.5) and start (-1.5, -2) give radius 2.5,
    // turning 180 degrees ends at (-1.5, 3), and the mid (1, 0.5) is 2.5 from the centre. The
    // second polygon's layer is spelled B.Silkscreen in the newer text and B.SilkS in the older
    // one, and fills are written as solid and as yes.
    pairs.push_back(
        {"arcs and a polygon",
         "(module ArcPoly (layer F.Cu) (tedit 5)\n"
         "  (fp_arc (start 0 0) (end 1 0) (angle 90) (layer F.SilkS) (width 0.12))\n"
         "  (fp_arc (start 2 2) (end 2 3) (angle -90) (layer F.SilkS) (width 0.12))\n"
         "  (fp_arc (start -1.5 0.5) (end -1.5 -2) (angle 180) (layer F.Fab) (width 0.1))\n"
         "  (fp_poly (pts (xy -1 -1) (xy 1 -1) (xy 1 1) (xy -1 1)) (layer F.Cu) (width 0.1))\n"
         "  (fp_poly (pts (xy 2 0) (xy 4 0) (xy 3 1.5)) (layer B.SilkS) (width 0.12))\n"
         ")\n",
         "(footprint \"ArcPoly\" (version 20240108) (generator \"pcbnew\")\n"
         "  (layer \"F.Cu\")\n"
         "  (fp_arc (start 1 0) (mid 0.6 0.8) (end 0 1) (stroke (width 0.12) (type solid))"
         " (layer \"F.SilkS\") (uuid \"u\"))\n"
         "  (fp_arc (start 2 3) (mid 2.8 2.6) (end 3 2) (stroke (width 0.12) (type solid))"
         " (layer \"F.SilkS\"))\n"
         "  (fp_arc (start -1.5 -2) (mid 1 0.5) (end -1.5 3) (stroke (width 0.1) (type solid))"
         " (layer \"F.Fab\"))\n"
         "  (fp_poly (pts (xy -1 -1) (xy 1 -1) (xy 1 1) (xy -1 1)) (stroke (width 0.1)"
         " (type solid)) (fill solid) (layer \"F.Cu\"))\n"
         "  (fp_poly (pts (xy 2 0) (xy 4 0) (xy 3 1.5)) (stroke (width 0.12) (type solid))"
         " (fill yes) (layer \"B.Silkscreen\"))\n"
         ")\n",
         6});
    // Back side: the newer text hides the reference with a bare hide word and adds unlocked and
    // remove_unused_layers; the pads use an oval drill, drill offsets and the number A1.
    pairs.push_back(
        {"texts and a pad on the back side",
         "(module Back (layer B.Cu) (tedit 5)\n"
         "  (fp_text reference REF** (at 0 2 180) (layer B.SilkS)\n"
         "    (effects (font (size 1 1) (thickness 0.15)) (justify mirror)))\n"
         "  (fp_text user ABC (at 1 -2 90) (layer B.Fab)\n"
         "    (effects (font (size 0.8 0.6) (thickness 0.1)) (justify left mirror)))\n"
         "  (pad 1 thru_hole oval (at 0 0 90) (size 1.7 2) (drill oval 0.6 1.2)"
         " (layers *.Cu B.Mask))\n"
         "  (pad 2 thru_hole rect (at 2.54 0) (size 1.7 1.7) (drill 1 (offset 0.2 0))"
         " (layers *.Cu *.Mask))\n"
         "  (pad 3 thru_hole oval (at 5.08 0) (size 1.7 2.4) (drill 1 (offset 0 0.3))"
         " (layers *.Cu *.Mask))\n"
         "  (pad A1 smd rect (at 0 -3) (size 1 0.5) (layers B.Cu B.Paste B.Mask))\n"
         ")\n",
         "(footprint \"Back\" (version 20241229) (generator \"pcbnew\")\n"
         "\t(layer \"B.Cu\")\n"
         "\t(fp_text reference \"REF**\" (at 0 2 180) (layer \"B.SilkS\") hide\n"
         "\t\t(effects (font (size 1 1) (thickness 0.15)) (justify mirror)))\n"
         "\t(fp_text user \"ABC\" (at 1 -2 90) (unlocked yes) (layer \"B.Fab\")\n"
         "\t\t(effects (font (size 0.8 0.6) (thickness 0.1)) (justify left mirror)))\n"
         "\t(pad \"1\" thru_hole oval (at 0 0 90) (size 1.7 2) (drill oval 0.6 1.2)"
         " (layers \"*.Cu\" \"B.Mask\") (remove_unused_layers no))\n"
         "\t(pad \"2\" thru_hole rect (at 2.54 0) (size 1.7 1.7) (drill 1 (offset 0.2 0))"
         " (layers \"*.Cu\" \"*.Mask\"))\n"
         "\t(pad \"3\" thru_hole oval (at 5.08 0) (size 1.7 2.4) (drill 1 (offset 0 0.3))"
         " (layers \"*.Cu\" \"*.Mask\"))\n"
         "\t(pad \"A1\" smd rect (at 0 -3) (size 1 0.5) (layers \"B.Cu\" \"B.Paste\" \"B.Mask\"))\n"
         "\t(embedded_fonts no)\n"
         ")\n",
         6});
    return pairs;
}

}  // namespace

// The name comes from listing the KiCad 6-9 text, so both readers are asked for the same name.
// minChildren stops two empty results from comparing equal, and the clipboard block is compared
// for both values of its flag.
TEST_F(Kicad6Reader, GivesTheClipboardBytesOfTheSameFootprintWrittenForKiCad5) {
    for (const Pair& p : equivalentPairs()) {
        SCOPED_TRACE(p.what);
        const std::string name = list6(p.kicad6).at(0);
        auto five = load5(p.kicad5, name);
        auto six = load6(p.kicad6, name);
        ASSERT_TRUE(five);
        ASSERT_TRUE(six);
        EXPECT_GE(six->children.size(), p.minChildren);
        EXPECT_EQ(clipboardBlock(*six, false), clipboardBlock(*five, false));
        EXPECT_EQ(clipboardBlock(*six, true), clipboardBlock(*five, true));
    }
}

TEST_F(Kicad6Reader, CustomPadDrawingsAndTrapezoidsAreRead) {
    // The pair above compares the two readers; here the drawings are there.
    std::string text;
    // The text is picked by label; if no label matched, text stays empty and the load below fails
    // its assertion.
    for (const Pair& p : equivalentPairs())
        if (std::string(p.what) == "custom pad") text = p.kicad6;
    auto part = load6(text, "Custom");
    ASSERT_TRUE(part);
    const auto pads = padsOf(*part);
    // Four nameless groups, one per pad; the " PAINTED" groups of the custom drawings sit inside
    // the pad groups and are not counted.
    ASSERT_EQ(pads.size(), 4u);
    // Pad 1: three rectangles, then its triangle on F.Cu, F.Mask and F.Paste.
    ASSERT_EQ(pads[0]->children.size(), 6u);
    // Index 3 is the first child after the three rectangles, the triangle's group on the first of
    // its layers.
    EXPECT_EQ(static_cast<const GroupShape&>(*pads[0]->children[3]).name, std::string(" PAINTED"));
    // Pad 3, turned 90 degrees at (5, -2): four lands and the hole, then on
    // each of its four layers a line to (5, -0.5), an arc and a disc.
    ASSERT_EQ(pads[2]->children.size(), 17u);
    // Child 5 is the first drawing and lies on TopCopper; children 6 and 7 are the arc and the
    // disc made from the width-0 filled gr_circle.
    const auto& l = static_cast<const LineShape&>(*pads[2]->children[5]);
    EXPECT_EQ(l.kind, Line);
    EXPECT_EQ(l.layer, TopCopper);
    EXPECT_NEAR(l.x, 5, 1e-12);
    EXPECT_NEAR(l.y, -2, 1e-12);
    EXPECT_NEAR(l.x2, 5, 1e-12);
    EXPECT_NEAR(l.y2, -0.5, 1e-12);
    EXPECT_EQ(pads[2]->children[6]->kind, Arc);
    EXPECT_EQ(pads[2]->children[7]->kind, Land);
    // Pad 4: the rectangle within the trapezoid and its outline, on two layers.
    ASSERT_EQ(pads[3]->children.size(), 4u);
    // The inner rectangle is as wide as the trapezoid's narrow side: size 2 less the rect_delta
    // 0.4 gives 1.6.
    EXPECT_NEAR(static_cast<const RectShape&>(*pads[3]->children[0]).width, 1.6, 1e-9);
}

// ---- three-point arcs -------------------------------------------------------------

TEST_F(Kicad6Reader, ArcsThroughThreePointsOnTheQuadrantBoundaries) {
    // File coordinates (y down); a positive sweep turns clockwise on screen.
    struct Case {
        // Start, mid and end in file coordinates, then the expected centre and signed sweep in
        // degrees. Swapping start and end flips the sign, as the first two cases show; a mid on
        // the far side gives sweeps past 180, such as 270.
        Point s, m, e;
        Point centre;
        double sweep;
    } cases[] = {
        {{1, 0}, {0.6, 0.8}, {0, 1}, {0, 0}, 90},
        {{0, 1}, {0.6, 0.8}, {1, 0}, {0, 0}, -90},  // the other way round
        {{1, 0}, {0, 1}, {-1, 0}, {0, 0}, 180},
        {{1, 0}, {0, -1}, {-1, 0}, {0, 0}, -180},
        {{0, -1}, {1, 0}, {0, 1}, {0, 0}, 180},
        {{0, 1}, {-1, 0}, {0, -1}, {0, 0}, 180},
        {{1, 0}, {-1, 0}, {0, -1}, {0, 0}, 270},
        {{-1, 0}, {0, 1}, {0, -1}, {0, 0}, -270},
        {{1, 0}, {-1, 0}, {1, 0}, {0, 0}, 360},  // closed: the full circle
        {{3, 2}, {2, 3}, {1, 2}, {2, 2}, 180},
        {{12.5, -3}, {15, -0.5}, {12.5, 2}, {12.5, -0.5}, 180},
    };
    // Centre and sweep are compared with EXPECT_EQ, not within a tolerance, so at these points the
    // result must come out exact.
    for (const Case& c : cases) {
        Point centre;
        double sweep = 0;
        // Both results come back through references; the bool says whether the three points define
        // a circle.
        ASSERT_TRUE(kicad6::arcThroughPoints(c.s, c.m, c.e, centre, sweep));
        EXPECT_EQ(centre.x, c.centre.x) << c.s.x << "," << c.s.y;
        EXPECT_EQ(centre.y, c.centre.y) << c.s.x << "," << c.s.y;
        EXPECT_EQ(sweep, c.sweep) << c.s.x << "," << c.s.y;
    }
    Point centre;
    double sweep = 0;
    // Collinear points have no circle, and neither have three equal points; the outputs are not
    // looked at after false.
    EXPECT_FALSE(kicad6::arcThroughPoints({0, 0}, {1, 1}, {2, 2}, centre, sweep));
    EXPECT_FALSE(kicad6::arcThroughPoints({0, 0}, {0, 0}, {0, 0}, centre, sweep));
}

TEST_F(Kicad6Reader, ArcItemsBecomeTheArcShapesKiCad5Gives) {
    // Clockwise on screen from (1, 0) to (0, 1): in the model (y up) the arc
    // runs from -90 to 0 degrees.
    auto cw = load6("(footprint a (fp_arc (start 1 0) (mid 0.6 0.8) (end 0 1)"
                    " (stroke (width 0.15)) (layer F.SilkS)))",
                    "a");
    ASSERT_TRUE(cw);
    // In the model y is negated, so the file end (0, 1) lies at (0, -1), angle -90 degrees; this
    // is stored as a start of 3π/2 and an end of 2π rather than 0, which keeps the end angle above
    // the start.
    const auto& arc = static_cast<const ArcShape&>(*cw->children[0]);
    ASSERT_EQ(arc.kind, Arc);
    // The radius is compared exactly, as all three points lie on the unit circle.
    EXPECT_EQ(arc.radius, 1);
    EXPECT_DOUBLE_EQ(arc.startAngle, 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(arc.endAngle, 2 * kPi);
    EXPECT_EQ(arc.layer, TopSilk);
    // Counter-clockwise on screen, the arc from 0 to 90 degrees in the model.
    auto ccw = load6("(footprint a (fp_arc (start 1 0) (mid 0.6 -0.8) (end 0 -1)"
                     " (stroke (width 0.15)) (layer F.SilkS)))",
                     "a");
    ASSERT_TRUE(ccw);
    const auto& arc2 = static_cast<const ArcShape&>(*ccw->children[0]);
    // The file points (1, 0) and (0, -1) become (1, 0) and (0, 1) in the model, so the arc runs
    // from 0 to π/2.
    EXPECT_DOUBLE_EQ(arc2.startAngle, 0);
    EXPECT_DOUBLE_EQ(arc2.endAngle, kPi / 2);
    // Three points on a line draw their chord.
    auto flat = load6("(footprint a (fp_arc (start 0 0) (mid 1 0) (end 2 0) (width 0.15)"
                      " (layer F.SilkS)))",
                      "a");
    ASSERT_TRUE(flat);
    // The chord comes out as a Line shape, not as an Arc.
    EXPECT_EQ(flat->children[0]->kind, Line);
}

TEST_F(Kicad6Reader, PolygonArcSegmentsAndUnfilledShapes) {
    // A half disc: the arc from (1, 0) through (0, 1) to (-1, 0), closed by
    // its diameter. Every outline point lies on the circle or the diameter.
    auto part = load6("(footprint p (fp_poly (pts (xy -1 0) (arc (start 1 0) (mid 0 1) (end -1 0)))"
                      " (stroke (width 0.1)) (fill solid) (layer F.Cu)))",
                      "p");
    ASSERT_TRUE(part);
    // A filled polygon becomes a group named " PAINTED" whose first child is the group holding the
    // outline.
    const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
    ASSERT_EQ(painted.name, std::string(" PAINTED"));
    const auto& loop = static_cast<const GroupShape&>(*painted.children[0]);
    // 180 degrees in steps of at most 10 (sag under 5 um at radius 1 allows
    // about 11.5): 18 segments and the closing diameter.
    ASSERT_EQ(loop.children.size(), 19u);
    // The diameter from (-1, 0) to (1, 0) also ends on the circle, so one check covers all 19
    // lines.
    for (const auto& c : loop.children) {
        const auto& l = static_cast<const LineShape&>(*c);
        EXPECT_NEAR(std::hypot(l.x2, l.y2), 1, 1e-12);
        EXPECT_LE(l.y, 1e-12);  // y negated: the arc bulges downwards
    }
    // (fill none) leaves the outline as lines; a rectangle gives four.
    auto open = load6("(footprint p (fp_poly (pts (xy 0 0) (xy 1 0) (xy 1 1)) (stroke (width 0.1))"
                      " (fill none) (layer F.SilkS))"
                      " (fp_rect (start 0 0) (end 2 1) (stroke (width 0.1)) (fill solid)"
                      " (layer F.Cu)))",
                      "p");
    ASSERT_TRUE(open);
    ASSERT_EQ(open->children.size(), 5u);  // 3 lines, a painted rectangle, the mark
    // Index 2 is the third edge of the open triangle, index 3 the group painted from the fp_rect
    // with (fill solid).
    EXPECT_EQ(open->children[2]->kind, Line);
    EXPECT_EQ(open->children[3]->kind, Group);
    // A filled circle is a disc of its outer diameter: 2 x 0.5 + 0.2.
    auto disc = load6("(footprint c (fp_circle (center 1 1) (end 1.5 1) (stroke (width 0.2))"
                      " (fill solid) (layer F.SilkS)))",
                      "c");
    ASSERT_TRUE(disc);
    // Radius 0.5, from centre (1, 1) to end (1.5, 1), plus the stroke 0.2 gives a disc 1.2 across,
    // matched to the nearest line definition; the file y of 1 becomes -1.
    const auto& land = static_cast<const LandShape&>(*disc->children[0]);
    ASSERT_EQ(land.kind, Land);
    EXPECT_EQ(land.sizeIndex, nearestLineDef(1.2));
    EXPECT_EQ(land.y, -1);
}

// ---- boards -------------------------------------------------------------------------

TEST_F(Kicad6Reader, BoardFootprintsComeInTheirOwnCoordinates) {
    // The layers table gives user names ("Top", "F.Silkscreen"), the two footprints are placed at
    // (100, 50) and (120, 50) and turned by 90 and 180 degrees, and a track segment lies outside
    // any footprint.
    const std::string board =
        "(kicad_pcb (version 20240108) (generator \"pcbnew\") (generator_version \"8.0\")\n"
        "  (general (thickness 1.6))\n"
        "  (layers (0 \"F.Cu\" signal \"Top\") (31 \"B.Cu\" signal)\n"
        "    (37 \"F.SilkS\" user \"F.Silkscreen\") (36 \"B.SilkS\" user \"B.Silkscreen\"))\n"
        "  (net 0 \"\")\n"
        "  (footprint \"Resistor_SMD:R_0805\" (layer \"F.Cu\") (uuid \"1\") (at 100 50 90)\n"
        "    (property \"Reference\" \"R1\" (at 0 -1.65 90) (layer \"F.SilkS\")\n"
        "      (effects (font (size 1 1) (thickness 0.15))))\n"
        "    (pad \"1\" smd rect (at -0.9125 0 90) (size 1.025 1.4)"
        " (layers \"F.Cu\" \"F.Paste\" \"F.Mask\") (net 1 \"N\"))\n"
        "    (pad \"2\" smd rect (at 0.9125 0 90) (size 1.025 1.4) (layers \"Top\"))\n"
        "  )\n"
        "  (footprint \"Resistor_SMD:R_0805_Back\" (layer \"B.Cu\") (at 120 50 180)\n"
        "    (fp_text reference \"R2\" (at 0 1.65 180) (layer \"B.SilkS\")\n"
        "      (effects (font (size 1 1) (thickness 0.15)) (justify mirror)))\n"
        "    (pad \"1\" smd rect (at 0.9125 0 180) (size 1.025 1.4)"
        " (layers \"B.Cu\" \"B.Paste\" \"B.Mask\"))\n"
        "  )\n"
        "  (segment (start 1 1) (end 2 2) (width 0.25) (layer \"F.Cu\") (net 1))\n"
        ")\n";
    // Nicknames are dropped from board footprint names as well.
    EXPECT_EQ(list6(board), (std::vector<std::string>{"R_0805", "R_0805_Back"}));

    auto top = load6(board, "R_0805");
    ASSERT_TRUE(top);
    const auto pads = padsOf(*top);
    ASSERT_EQ(pads.size(), 2u);
    // The pad's file angle (90) holds the footprint's rotation (90): none is
    // left, so the 1.025 x 1.4 pad stands upright, its long side at 90 degrees.
    const auto& copper = static_cast<const RectShape&>(firstOf(*pads[0]));
    // Pad coordinates are the footprint's own: x stays -0.9125 and is not moved by the placement
    // at (100, 50).
    EXPECT_EQ(copper.x, -0.9125);
    EXPECT_EQ(copper.y, 0);
    EXPECT_EQ(copper.width, 1.4);
    EXPECT_EQ(copper.angle, kPi / 2);
    EXPECT_EQ(copper.layer, TopCopper);
    EXPECT_EQ(copper.pinNumber, 1);
    // "Top" is the board's own name for F.Cu.
    EXPECT_EQ(firstOf(*pads[1]).layer, TopCopper);
    const auto& text = static_cast<const GroupShape&>(*top->children[0]);
    ASSERT_TRUE(text.text);
    // The text's file angle 90 equals the footprint's 90, so no rotation is left.
    EXPECT_EQ(text.text->angle, 0);

    // A back-side footprint keeps KiCad's mirrored back-side items.
    auto back = load6(board, "R_0805_Back");
    ASSERT_TRUE(back);
    const auto backPads = padsOf(*back);
    ASSERT_EQ(backPads.size(), 1u);
    const auto& bottom = static_cast<const RectShape&>(firstOf(*backPads[0]));
    EXPECT_EQ(bottom.layer, BottomCopper);
    // The back-side pad's x is kept as written, 0.9125, with no mirroring applied.
    EXPECT_EQ(bottom.x, 0.9125);
    EXPECT_EQ(bottom.pinNumber, 1);
    // The pad's 180 less the footprint's 180 leaves 0, so, as for the top pad, the 1.4 side stands
    // at π/2.
    EXPECT_EQ(bottom.angle, kPi / 2);
    const auto& backText = static_cast<const GroupShape&>(*back->children[0]);
    ASSERT_TRUE(backText.text);
    EXPECT_LT(backText.text->pitch, 0) << "back silkscreen text is mirrored";
    // The text's 180 less the footprint's 180 leaves angle 0.
    EXPECT_EQ(backText.text->angle, 0);
}

TEST_F(Kicad6Reader, RotatedBoardFootprintsMatchTheirKiCad5Boards) {
    // The footprint is placed at (100, 50, 90) with pads at 90, 135, 90, 90 and 90 degrees: pad 2
    // keeps a leftover 45 degrees and a drill offset, and the last pad has an empty number and is
    // non-plated.
    const std::string five =
        "(kicad_pcb (version 20171130) (host pcbnew 5.1.9)\n"
        "  (module Resistor_SMD:R_0805 (layer F.Cu) (tedit 5B36C52B) (tstamp 5C0A0001)\n"
        "    (at 100 50 90)\n"
        "    (fp_text reference R1 (at 0 -1.65 90) (layer F.SilkS)\n"
        "      (effects (font (size 1 1) (thickness 0.15))))\n"
        "    (fp_line (start -1 0.625) (end -1 -0.625) (layer F.Fab) (width 0.1))\n"
        "    (pad 1 smd rect (at -0.9125 0 90) (size 1.025 1.4) (layers F.Cu F.Paste F.Mask)"
        " (net 1 N))\n"
        "    (pad 2 thru_hole oval (at 0.9125 0 135) (size 1.7 2) (drill 1 (offset 0.2 0))"
        " (layers *.Cu *.Mask))\n"
        "    (pad 3 thru_hole roundrect (at 3 0 90) (size 1.7 1.7) (drill 1) (layers *.Cu *.Mask)"
        " (roundrect_rratio 0.25))\n"
        "    (pad 4 smd circle (at 5 0 90) (size 1 1) (layers F.Cu F.Mask))\n"
        "    (pad \"\" np_thru_hole circle (at 7 0 90) (size 2 2) (drill 2) (layers *.Cu *.Mask))\n"
        "  )\n"
        ")\n";
    // The same footprint in a board from generator version 8.0, with a property for the reference
    // and a stroke block for the line.
    const std::string eight =
        "(kicad_pcb (version 20240108) (generator \"pcbnew\") (generator_version \"8.0\")\n"
        "  (footprint \"Resistor_SMD:R_0805\" (layer \"F.Cu\") (uuid \"5c0a0001\") (at 100 50 90)\n"
        "    (property \"Reference\" \"R1\" (at 0 -1.65 90) (layer \"F.SilkS\")\n"
        "      (effects (font (size 1 1) (thickness 0.15))))\n"
        "    (fp_line (start -1 0.625) (end -1 -0.625) (stroke (width 0.1) (type solid))"
        " (layer \"F.Fab\"))\n"
        "    (pad \"1\" smd rect (at -0.9125 0 90) (size 1.025 1.4)"
        " (layers \"F.Cu\" \"F.Paste\" \"F.Mask\") (net 1 \"N\"))\n"
        "    (pad \"2\" thru_hole oval (at 0.9125 0 135) (size 1.7 2) (drill 1 (offset 0.2 0))"
        " (layers \"*.Cu\" \"*.Mask\"))\n"
        "    (pad \"3\" thru_hole roundrect (at 3 0 90) (size 1.7 1.7) (drill 1)"
        " (layers \"*.Cu\" \"*.Mask\") (roundrect_rratio 0.25))\n"
        "    (pad \"4\" smd circle (at 5 0 90) (size 1 1) (layers \"F.Cu\" \"F.Mask\"))\n"
        "    (pad \"\" np_thru_hole circle (at 7 0 90) (size 2 2) (drill 2)"
        " (layers \"*.Cu\" \"*.Mask\"))\n"
        "  )\n"
        ")\n";
    auto a = load5(five, "R_0805");
    auto b = load6(eight, "R_0805");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // All five pads come back, the unnamed np_thru_hole pad included.
    EXPECT_EQ(padsOf(*b).size(), 5u);
    EXPECT_EQ(clipboardBlock(*b, false), clipboardBlock(*a, false));
    EXPECT_EQ(clipboardBlock(*b, true), clipboardBlock(*a, true));
}

// ---- real files ------------------------------------------------------------------

TEST_F(Kicad6Reader, RealFootprintsLoadWithEveryPadInPlace) {
    const fs::path dir = fs::path(TARV_CORPUS_DIR) / "kicad6plus";
    // The corpus directory may be absent; the test then skips rather than fails.
    if (!fs::exists(dir)) GTEST_SKIP() << "corpus absent";
    struct Case {
        const char* file;
        std::vector<Point> pads;  // model coordinates, file order
    } cases[] = {
        {"SW_Gateron_LowProfile_THT", {{0, 0}, {-4.4, -4.7}, {2.6, -5.75}}},
        {"SW_Kailh_Choc_V1V2_HotSwap_Hybrid",
         {{-5.5, 0}, {-5, -3.8}, {0, 0}, {0, -5.9}, {5, 5.15}, {5.5, 0}, {3.7, -5.9}, {-8.7, -3.8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each file holds one footprint named after the file.
        const std::string path = (dir / (std::string(c.file) + ".kicad_mod")).string();
        PartList entries;
        EXPECT_EQ(listParts(path, "", entries).kind, KicadFootprintLibrary);
        ASSERT_EQ(entries.toStrings(), std::vector<std::string>{c.file});
        auto part = loadPart(KicadFootprintLibrary, path, c.file);
        ASSERT_TRUE(part);
        const auto pads = padsOf(*part);
        ASSERT_EQ(pads.size(), c.pads.size());
        for (std::size_t i = 0; i < pads.size(); ++i) {
            // Every shape of a pad, copper or any other, must sit exactly at the pad's position.
            for (const auto& shape : pads[i]->children) {
                const auto& s = static_cast<const PrimitiveShape&>(*shape);
                EXPECT_EQ(s.x, c.pads[i].x) << "pad " << i;
                EXPECT_EQ(s.y, c.pads[i].y) << "pad " << i;
            }
        }
    }
    // The two SMD pads of the hot-swap socket lie on the bottom copper.
    auto socket = loadPart(KicadFootprintLibrary,
                           (dir / "SW_Kailh_Choc_V1V2_HotSwap_Hybrid.kicad_mod").string(),
                           "SW_Kailh_Choc_V1V2_HotSwap_Hybrid");
    ASSERT_TRUE(socket);
    const auto pads = padsOf(*socket);
    // Indices 6 and 7 are the seventh and eighth pads in file order, the two SMD pads, numbered 1
    // and 2.
    EXPECT_EQ(firstOf(*pads[6]).layer, BottomCopper);
    EXPECT_EQ(firstOf(*pads[6]).pinNumber, 1);
    EXPECT_EQ(firstOf(*pads[7]).pinNumber, 2);
}

// ---- damaged and hostile input -----------------------------------------------------

TEST_F(Kicad6Reader, DamagedFilesGiveNoPart) {
    // A well-formed item placed before the damage in most cases.
    const std::string line = "(fp_line (start 0 0) (end 1 0) (stroke (width 0.12)) (layer F.SilkS))";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"unterminated string", "(footprint \"X\" (pad \"1 smd rect (at 0 0) (size 1 1)))\n"},
        {"unterminated name", "(footprint \"X"},
        {"missing closing parenthesis", "(footprint \"X\" " + line + "\n"},
        {"unbalanced deep nesting", "(footprint \"X\" " + line + std::string(100000, '(')},
        {"escape at the end", "(footprint \"X\" (descr \"abc\\"},
    };
    // Damage anywhere makes the whole footprint fail: no name is listed and loading gives null,
    // even where the item before the damage was complete.
    for (const Case& c : cases) {
        EXPECT_TRUE(list6(c.text).empty()) << c.what;
        EXPECT_FALSE(load6(c.text, "X")) << c.what;
    }
    // Balanced deep nesting is only passed over, without recursion; a stray
    // ")" after the footprint ends nothing that matters.
    const std::string deep = "(footprint \"X\" " + line + std::string(100000, '(') +
                             std::string(100000, ')') + "))\n)";
    EXPECT_EQ(list6(deep), std::vector<std::string>{"X"});
    auto part = load6(deep, "X");
    ASSERT_TRUE(part);
    // The line and the origin mark; nothing is made from the nested parentheses.
    EXPECT_EQ(part->children.size(), 2u);
}

TEST_F(Kicad6Reader, FiftyMegabyteSingleLinesAreStreamedInBoundedMemory) {
    tarvtest::TempDir dir;
    // A board of about 50 MB on one line: the last footprint loads, and what
    // the reader holds is bounded by that footprint, not by the file.
    std::string big = "(kicad_pcb (version 20241229) (generator \"pcbnew\") ";
    std::size_t count = 0;
    char buf[200];
    // 50 << 20 is 52,428,800 bytes; filler footprints are appended until the text reaches it,
    // count numbering each one.
    while (big.size() < (std::size_t(50) << 20)) {
        // %07zu pads the number to at least seven digits, and each formatted entry stays well
        // under the 200-byte buffer.
        std::snprintf(buf, sizeof buf,
                      "(footprint \"F%07zu\" (layer \"F.Cu\") (pad \"1\" smd rect (at 0 0)"
                      " (size 1 1) (layers \"F.Cu\"))) ",
                      count++);
        big += buf;
    }
    const std::string last =
        "(footprint \"Last\" (layer \"F.Cu\") (pad \"7\" smd rect (at 1 2) (size 1 1)"
        " (layers \"F.Cu\")))";
    // The final ) closes kicad_pcb, so apart from its size the board is well formed.
    big += last + ")";
    const std::string path = dir.write("big.kicad_pcb", big);
    // The test's own 50 MB copy is released before the file is read.
    big.clear();
    big.shrink_to_fit();
    PartList entries;
    EXPECT_EQ(listParts(path, "", entries).kind, KicadFootprintLibrary);
    // Every filler footprint is listed, plus Last.
    EXPECT_EQ(entries.size(), count + 1);
    auto part = loadPart(KicadFootprintLibrary, path, "Last");
    ASSERT_TRUE(part);
    EXPECT_EQ(firstOf(*padsOf(*part).at(0)).pinNumber, 7);
    // lastTreeBytes reports what the last load held; it must stay within twice the text of Last,
    // however large the file.
    EXPECT_LE(kicad6::lastTreeBytes(), 2 * last.size());

    // One unterminated string of 50 MB: no part, and the held text is cut.
    std::string endless = "(footprint \"Big\" (descr \"";
    // The string never closes, so the reader finds no end to the descr.
    endless.append(std::size_t(50) << 20, 'x');
    const std::string endlessPath = dir.write("endless.kicad_mod", endless);
    endless.clear();
    endless.shrink_to_fit();
    PartList none;
    // The header still identifies the kind even though no footprint can be completed.
    EXPECT_EQ(listParts(endlessPath, "", none).kind, KicadFootprintLibrary);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(loadPart(KicadFootprintLibrary, endlessPath, "Big"));
    // The held text is bounded by twice kAtomLimit rather than by the 50 MB string.
    EXPECT_LE(kicad6::lastTreeBytes(), 2 * kicad6::kAtomLimit);
}
