// Loading a listed row seeks to where the listing found its part. The part
// must be the one the format's own lookup gives, byte for byte on the
// clipboard: on every sample and corpus library, and where the lookup finds
// another part than the one at the row's place (a name given twice, a name
// matched ignoring case, a header the list does not show).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <vector>

#include "TestUtil.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "readers/LibraryKinds.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

const std::string kCorpus = std::string(TARV_CORPUS_DIR) + "/";
const std::string kSamples = std::string(TARV_SOURCE_DIR) + "/examples/host/";

class PartIndex : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        setStrokeFontPath(std::string(TARV_BIN_DIR) + "/tarvfont.dat");
    }
    void TearDown() override { setStrokeFontPath(""); }
    tarvtest::TempDir dir;
};

// The clipboard blocks of a load, plain and mirrored, with what its
// diagnostics say; empty blocks for no part.
struct Loaded {
    std::vector<uint8_t> plain, mirrored;
    std::string said;
    uint32_t skipped = 0;
    bool operator==(const Loaded& o) const {
        return plain == o.plain && mirrored == o.mirrored && said == o.said && skipped == o.skipped;
    }
};

// Through file when given: one file kept open across loads, as the
// whole-library commands load rows.
Loaded loadRow(const ListedLibrary& library, const PartList& rows, std::size_t i, LineReader* file = nullptr) {
    Loaded out;
    ReadDiagnostics diag;
    if (auto part = file ? loadListedPart(library, rows, i, &diag, *file) : loadListedPart(library, rows, i, &diag)) {
        out.plain = clipboardBlock(*part, false);
        out.mirrored = clipboardBlock(*part, true);
    }
    out.said = describeReadProblem(diag);
    out.skipped = diag.skipped;
    return out;
}

Loaded loadNamed(int kind, const std::string& path, const std::string& name) {
    Loaded out;
    ReadDiagnostics diag;
    if (auto part = loadPart(kind, path, name, nullptr, nullptr, &diag)) {
        out.plain = clipboardBlock(*part, false);
        out.mirrored = clipboardBlock(*part, true);
    }
    out.said = describeReadProblem(diag);
    out.skipped = diag.skipped;
    return out;
}

std::vector<std::string> libraryFiles() {
    std::vector<std::string> files;
    for (const char* f : {"sample.lib", "sample.lbr", "sample.mod", "sample.kicad_mod"}) files.push_back(kSamples + f);
    if (!std::filesystem::is_directory(kCorpus)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kCorpus))
        if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
}

TEST_F(PartIndex, EveryRowLoadsAsTheLookupFromTheTopLoadsIt) {
    std::size_t streamed = 0;
    for (const std::string& file : libraryFiles()) {
        SCOPED_TRACE(file);
        PartList indexed, scanned;
        const ListedLibrary library = listParts(file, "", indexed);
        const LibraryKindRow* row = libraryKindRow(library.kind);
        if (!row || !row->streams) continue;
        listParts(file, "", scanned);
        scanned.dropStarts();
        ASSERT_EQ(indexed.size(), scanned.size());
        ASSERT_FALSE(indexed.empty());
        for (std::size_t i = 0; i < indexed.size(); ++i) {
            SCOPED_TRACE(std::string(indexed[i]));
            PartStart at;
            // These files are plain: every row keeps its start, so the index is what is tested.
            EXPECT_TRUE(indexed.start(i, at));
            EXPECT_FALSE(scanned.start(i, at));
            const Loaded byIndex = loadRow(library, indexed, i);
            EXPECT_FALSE(byIndex.plain.empty());
            EXPECT_TRUE(byIndex == loadRow(library, scanned, i));
            // The reader itself, through the start alone (no lookup from the top to fall back on).
            const std::string entry(indexed[i]);
            PartStart context;
            PartRequest request{library.path, entry, indexed.occurrence(i), &at,
                                indexed.context(context) ? &context : nullptr};
            ReadDiagnostics diag;
            auto part = row->load(request, diag);
            ASSERT_TRUE(part) << describeReadProblem(diag);
            EXPECT_EQ(clipboardBlock(*part, false), byIndex.plain);
        }
        // Every row again through one file kept open, as the whole-library
        // commands load them: in list order, and backwards.
        LineReader forwards, backwards;
        for (std::size_t i = 0; i < indexed.size(); ++i) {
            const std::size_t j = indexed.size() - 1 - i;
            SCOPED_TRACE(std::string(indexed[i]) + " / " + std::string(indexed[j]));
            EXPECT_TRUE(loadRow(library, indexed, i, &forwards) == loadRow(library, scanned, i));
            EXPECT_TRUE(loadRow(library, indexed, j, &backwards) == loadRow(library, scanned, j));
        }
        ++streamed;
    }
    EXPECT_GE(streamed, 4u);  // the four samples at least
}

// Each case: a library whose lookup of the named row finds another part than
// the row's own, which part that is (its land count), and the rows' starts.
TEST_F(PartIndex, TheFormatsLookupWinsOverTheRowsPlace) {
    const std::string nativeTwice =
        "[Libraries]\n"
        "GROUP:A\nLAND:X=0,Y=0,AP=1,LE=1\nENDGR:\n"
        "GROUP:A\nLAND:X=0,Y=0,AP=1,LE=1\nLAND:X=1,Y=0,AP=1,LE=1\nENDGR:\n";
    // A text group inside P is headed like the later part B: the lookup finds it first.
    const std::string nativeNested =
        "[Libraries]\n"
        "GROUP:P\nLAND:X=0,Y=0,AP=1,LE=1\nGROUP:B\nLAND:X=2,Y=0,AP=1,LE=1\nENDGR:\nENDGR:\n"
        "GROUP:B\nLAND:X=0,Y=0,AP=1,LE=1\nLAND:X=1,Y=0,AP=1,LE=1\nLAND:X=3,Y=0,AP=1,LE=1\nENDGR:\n";
    const std::string eagleTwice =
        "<?xml version=\"1.0\"?>\n<eagle version=\"9\">\n<packages>\n"
        "<package name=\"A\">\n<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" roundness=\"100\" stop=\"no\" cream=\"no\"/>\n</package>\n"
        "<package name=\"A\">\n<smd name=\"1\" x=\"0\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" roundness=\"100\" stop=\"no\" cream=\"no\"/>\n"
        "<smd name=\"2\" x=\"2\" y=\"0\" dx=\"1\" dy=\"1\" layer=\"1\" roundness=\"100\" stop=\"no\" cream=\"no\"/>\n</package>\n"
        "</packages>\n</eagle>\n";
    const std::string legacyPad = "$PAD\nSh \"1\" C 1 1 0 0 0\nDr 0 0 0\nAt SMD N 00888000\nPo 0 0\n$EndPAD\n";
    // A module line in lower case is not listed, yet the lookup finds it.
    const std::string legacyLower = "PCBNEW-LibModule-V1\nUnits mm\n$module M\n" + legacyPad +
                                    "$EndMODULE M\n$MODULE M\n" + legacyPad + legacyPad + "$EndMODULE M\n";
    const std::string modulePad = "  (pad 1 smd circle (at 0 0) (size 1 1) (layers F.Cu))\n";
    // The lookup ignores case: r_0805 is found in R_0805.
    const std::string sexprCase = "(module R_0805 (layer F.Cu)\n" + modulePad + ")\n(module r_0805 (layer F.Cu)\n" +
                                  modulePad + modulePad + ")\n";
    // A tab after the name: the lookup reads the name R, the list cannot.
    const std::string sexprTab = "(module R\t(layer F.Cu)\n" + modulePad + ")\n(module R (layer F.Cu)\n" + modulePad +
                                 modulePad + ")\n";
    const std::string footprintPad = "\t(pad \"1\" smd circle (at 0 0) (size 1 1) (layers \"F.Cu\"))\n";
    const std::string footprintTwice = "(footprint \"A\"\n\t(layer \"F.Cu\")\n" + footprintPad + ")\n(footprint \"A\"\n\t(layer \"F.Cu\")\n" +
                                       footprintPad + footprintPad + ")\n";
    const struct {
        const char* file;
        std::string text;
        std::size_t row;     // the row whose lookup finds another part
        std::size_t lands;   // the lands of the part the lookup finds
        bool keepsStart;     // false: the row loads by the lookup from the top
    } cases[] = {
        {"twice.lib", nativeTwice, 1, 1, true},
        {"nested.lib", nativeNested, 0, 1, false},
        {"twice.lbr", eagleTwice, 1, 1, true},
        {"lower.mod", legacyLower, 0, 3, false},  // a pad: copper, mask and paste lands
        {"case.kicad_mod", sexprCase, 1, 1, true},
        {"tab.kicad_mod", sexprTab, 0, 1, false},
        {"twice.kicad_mod", footprintTwice, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.write(c.file, c.text);
        PartList rows;
        const ListedLibrary library = listParts(path, "", rows);
        ASSERT_LT(c.row, rows.size());
        PartStart at, first;
        EXPECT_EQ(rows.start(c.row, at), c.keepsStart);
        // A kept start is the first part's: the header the lookup meets first.
        if (c.keepsStart) {
            ASSERT_TRUE(rows.start(0, first));
            EXPECT_EQ(at.offset, first.offset);
        }
        ReadDiagnostics diag;
        auto part = loadListedPart(library, rows, c.row, &diag);
        ASSERT_TRUE(part) << describeReadProblem(diag);
        std::size_t lands = 0;
        walkShapes(*part, [&](const Shape& s, bool) { lands += s.kind == Land && static_cast<const LandShape&>(s).layer != Origin; });
        EXPECT_EQ(lands, c.lands);
        EXPECT_EQ(part->name, std::optional<std::string>(std::string(rows[c.row])));
        EXPECT_TRUE(loadRow(library, rows, c.row) == loadNamed(library.kind, path, std::string(rows[c.row])));
    }
}

// Rows start at their header lines, in raw bytes (CR LF counted), with the
// state the reader needs there.
TEST_F(PartIndex, RowsStartAtTheirHeaderLines) {
    const struct {
        const char* file;
        std::string text;
        std::vector<uint64_t> offsets;  // in list order
        std::vector<uint16_t> states;
    } cases[] = {
        {"crlf.lib", "TARV\r\n[Libraries]\r\nGROUP:B\r\nLAND:X=0,Y=0,AP=1,LE=1\r\nENDGR:\r\nGROUP:A\r\nLAND:X=0,Y=0,AP=1,LE=1\r\nENDGR:\r\n",
         {60, 19}, {0, 0}},
        // The units in force: deci-mils (0) before the Units line, millimetres (1) after it.
        {"units.mod", "PCBNEW-LibModule-V1\n$MODULE A\n$EndMODULE A\nUnits mm\n$MODULE B\n$EndMODULE B\n",
         {20, 52}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PartList rows;
        listParts(dir.write(c.file, c.text), "", rows);
        ASSERT_EQ(rows.size(), c.offsets.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            PartStart at;
            ASSERT_TRUE(rows.start(i, at));
            EXPECT_EQ(at.offset, c.offsets[i]);
            EXPECT_EQ(at.state, c.states[i]);
        }
        // Through one open file, where CR LF pairs were dropped from its buffer.
        PartList again;
        const ListedLibrary library = listParts(dir.path(c.file), "", again);
        ASSERT_EQ(again.size(), rows.size());
        LineReader file;
        for (std::size_t i = again.size(); i-- > 0;) {
            PartList scanned;
            listParts(library.path, "", scanned);
            scanned.dropStarts();
            EXPECT_TRUE(loadRow(library, again, i, &file) == loadRow(library, scanned, i)) << i;
        }
    }
}

}  // namespace

namespace {

// A board's layer table, read before its footprints, renames the copper
// layers; a row loaded at its place still reads its pads on them. (Each
// part has a silk line too, so that it is a part even with its pad lost.)
TEST_F(PartIndex, ABoardsLayerTableStillNamesTheLayers) {
    const struct {
        const char* file;
        const char* text;
    } boards[] = {
        {"five.kicad_pcb",
         "(kicad_pcb (version 20171130) (host pcbnew 5.1.6)\n"
         "  (layers\n    (0 Top signal)\n    (31 Bottom signal)\n  )\n"
         "  (module Lib:A (layer Top) (tedit 1) (tstamp 1)\n    (at 10 10)\n"
         "    (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.1))\n"
         "    (pad 1 smd circle (at 0 0) (size 1 1) (layers Top))\n  )\n"
         "  (module Lib:B (layer Bottom) (tedit 1) (tstamp 2)\n    (at 20 10)\n"
         "    (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.1))\n"
         "    (pad 1 smd circle (at 0 0) (size 1 1) (layers Bottom))\n  )\n)\n"},
        {"eight.kicad_pcb",
         "(kicad_pcb\n\t(version 20240108)\n\t(generator \"pcbnew\")\n"
         "\t(layers\n\t\t(0 \"F.Cu\" signal \"Top\")\n\t\t(31 \"B.Cu\" signal \"Bottom\")\n\t)\n"
         "\t(footprint \"Lib:A\"\n\t\t(layer \"Top\")\n\t\t(at 10 10)\n"
         "\t\t(fp_line (start 0 0) (end 1 0) (stroke (width 0.1) (type solid)) (layer \"F.SilkS\"))\n"
         "\t\t(pad \"1\" smd circle (at 0 0) (size 1 1) (layers \"Top\"))\n\t)\n"
         "\t(footprint \"Lib:B\"\n\t\t(layer \"Bottom\")\n\t\t(at 20 10)\n"
         "\t\t(fp_line (start 0 0) (end 1 0) (stroke (width 0.1) (type solid)) (layer \"F.SilkS\"))\n"
         "\t\t(pad \"1\" smd circle (at 0 0) (size 1 1) (layers \"Bottom\"))\n\t)\n)\n"},
    };
    for (const auto& b : boards) {
        SCOPED_TRACE(b.file);
        const std::string path = dir.write(b.file, b.text);
        PartList rows, scanned;
        const ListedLibrary library = listParts(path, "", rows);
        listParts(path, "", scanned);
        scanned.dropStarts();
        ASSERT_EQ(rows.size(), 2u);
        PartStart at, table;
        ASSERT_TRUE(rows.context(table));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(rows.start(i, at));
            EXPECT_GT(at.offset, table.offset);
            auto part = loadListedPart(library, rows, i);
            ASSERT_TRUE(part);
            std::set<int32_t> layers;
            walkShapes(*part, [&](const Shape& s, bool) {
                if (s.kind != Group) layers.insert(static_cast<const PrimitiveShape&>(s).layer);
            });
            EXPECT_TRUE(layers.count(i == 0 ? TopCopper : BottomCopper)) << rows[i];
            EXPECT_TRUE(loadRow(library, rows, i) == loadRow(library, scanned, i));
        }
    }
}

// A library rewritten after it was listed, the part still where the row says
// but the unit line above it changed (same length): the row's start would
// read the part with the unit in force when it was listed.
TEST_F(PartIndex, AFileRewrittenSinceTheListingIsLookedUpFromTheTop) {
    const std::string body = "$MODULE M\nPo 0 0 0 15 00000000 00000000 ~~\nLi M\n"
                             "$PAD\nSh \"1\" R 1 1 0 0 0\nDr 0 0 0\nAt SMD N 00888000\nPo 0 0\n$EndPAD\n$EndMODULE M\n";
    const std::string path = dir.write("units.mod", "PCBNEW-LibModule-V1\nUnits mm\n" + body);
    PartList rows;
    const ListedLibrary library = listParts(path, "", rows);
    PartStart at;
    ASSERT_TRUE(rows.start(0, at));
    const Loaded inMm = loadRow(library, rows, 0);
    struct stat listed;
    ASSERT_EQ(::stat(path.c_str(), &listed), 0);
    dir.write("units.mod", "PCBNEW-LibModule-V1\nUnits in\n" + body);
    // As an edit a moment later leaves it (the clock may not have moved yet).
    const timespec later[2] = {listed.st_atim, {listed.st_mtim.tv_sec + 2, listed.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    const Loaded inInches = loadRow(library, rows, 0);
    EXPECT_TRUE(inInches == loadNamed(library.kind, path, "M"));
    EXPECT_FALSE(inInches == inMm);
}

}  // namespace
