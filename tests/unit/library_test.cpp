/*
 * Tests how library files are recognised from their name or their first lines, how each format
 * lists its parts and loads one, and how an empty listing or a failed load reports its reason and
 * line. It also tests the ordering of part lists and natural order, the placement counter, and
 * LineReader's pieces, blocks, line numbers, skips and seeks. The fixture resets the host
 * configuration before each test and writes files into a temporary folder. It keeps the last
 * listParts result in listed, so loading tests must call list() first and then pass the kind and
 * path found there to loadPart.
 */
#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>

#include "base/LineReader.h"
#include "config/HostConfig.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "TestUtil.h"
#include "ZipBuilder.h"

using namespace tarv;

namespace {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from the default host configuration, so settings changed by an earlier
        // test cannot change detection, listing or loading here.
        hostConfig().reset();
    }
    // Sniffs the kind from in-memory text read in raw mode; the name is passed too, because a
    // picture extension decides the kind even when the text looks like a library.
    LibraryKind kindOf(const std::string& text, const std::string& name = "f.txt") {
        LineReader in;
        in.openMemory(text, LineReader::Mode::Raw);
        return detectLibraryKind(in, name);
    }
    // Writes the file, lists it and returns the entry strings; each call overwrites listed with
    // the kind and full path that listParts found, which later loadPart calls reuse.
    std::vector<std::string> list(const std::string& name, const std::string& text) {
        dir.write(name, text);
        PartList entries;
        listed = listParts(name, dir.path(), entries);
        return entries.toStrings();
    }
    // Result of the most recent list() call.
    ListedLibrary listed;
    // Temporary folder for the test; files are written into it by bare name and reached through
    // dir.path().
    tarvtest::TempDir dir;
};

// Only the last extension counts and case is ignored; a bare word such as "bmp" with no dot is not
// a picture, and "p.xjpg.lib" ends in .lib.
TEST_F(LibraryTest, PicturesAreKnownByTheirExtension) {
    EXPECT_TRUE(isPictureFile("/x/a.bmp"));
    EXPECT_TRUE(isPictureFile("A.JPG"));
    EXPECT_TRUE(isPictureFile("i.Ico"));
    EXPECT_TRUE(isPictureFile("g.gif"));
    EXPECT_TRUE(isPictureFile("p.jpeg"));
    EXPECT_TRUE(isPictureFile("p.PNG"));
    EXPECT_FALSE(isPictureFile("p.xjpg.lib"));
    EXPECT_FALSE(isPictureFile("bmp"));
    EXPECT_FALSE(isPictureFile("jpeg"));
    // The .JPG name wins over a text that begins with a native library header.
    EXPECT_EQ(kindOf("[Libraries]\n", "x.JPG"), PictureFile);
}

// Each signature must open a line with nothing before it, so the indented "(module" is rejected;
// "PCBNEW-BOARD" followed directly by 'x' is not the legacy board header, and empty text finds
// nothing.
TEST_F(LibraryTest, DetectionByTheFirstLines) {
    struct Case {
        const char* text;
        LibraryKind kind;
    } cases[] = {
        {"title\n[libraries]\n", NativeLibrary},
        {"<?xml version=\"1.0\"?>\n<EAGLE version=\"9\">\n", EagleLibrary},
        {"PCBNEW-LibModule-V1  date\n", KicadLegacyLibrary},
        {"PCBNEW-BOARD Version 1\n", KicadLegacyLibrary},
        {"PCBNEW-BOARDx\n", NoLibrary},
        {"(module R_0603 (layer F.Cu)\n", KicadSexprLibrary},
        {"(kicad_pcb (version 4)\n", KicadSexprLibrary},
        {"  (module R (layer F.Cu)\n", NoLibrary},
        {"", NoLibrary},
    };
    // The failing text is streamed with the message so the failing case can be seen.
    for (const Case& c : cases) EXPECT_EQ(kindOf(c.text), c.kind) << c.text;
    std::string late;
    for (int i = 0; i < 999; ++i) late += "x\n";
    EXPECT_EQ(kindOf(late + "[Libraries]\n"), NativeLibrary);
    EXPECT_EQ(kindOf(late + "x\n[Libraries]\n"), NoLibrary) << "the 1001st line is not looked at";
    // A line longer than 127 characters is sniffed in pieces.
    EXPECT_EQ(kindOf(std::string(127, 'x') + "[Libraries]\n"), NativeLibrary);
}

// Only top-level GROUP: lines under [Libraries] are listed: nested groups are passed over by
// matching ENDGR: lines, the CR before a line feed is dropped, lower-case "group:" is ignored, and
// [Other] ends the listing, so "late" is never seen. The whole text after the colon is the name,
// comma included.
TEST_F(LibraryTest, NativeListingSkipsNestedGroupsAndStopsAtTheNextSection) {
    auto entries = list("n.lib",
                        "title\n[Libraries]\nGROUP:R1,chip\nGROUP: TEXT,R1\nENDGR:\nENDGR:\nENDGR:\n"
                        "GROUP:c2\r\nENDGR:\nGROUP:" + std::string(200, 'L') + "\nENDGR:\ngroup:x\n[Other]\nGROUP:late\n");
    // Three names are left: c2, the 200-character name cut to 127, and R1,chip, in sorted order;
    // the nested TEXT group is not among them.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "c2");
    EXPECT_EQ(entries[1], std::string(127, 'L'));
    EXPECT_EQ(entries[2], "R1,chip");
    EXPECT_EQ(listed.kind, NativeLibrary);
    // listed.path is the full path inside the temporary folder, not the bare name that was passed
    // in.
    EXPECT_EQ(listed.path, dir.path("n.lib"));
    // A lower-case header is recognised but lists nothing.
    EXPECT_TRUE(list("lower.lib", "[libraries]\nGROUP:A\nENDGR:\n").empty());
    EXPECT_EQ(listed.kind, NativeLibrary);
}

// An Eagle package counts only at the start of a line and with its closing quote, and the &amp;
// entity is kept as written. A legacy $MODULE name loses its trailing CR, and lower-case $module
// is ignored. An s-expression module may be indented and in any case; its name keeps what follows
// the first colon (a:b:c gives b:c), and a name that runs to the end of the line, as R_only does,
// is not listed.
TEST_F(LibraryTest, EagleLegacyAndSexprListings) {
    auto eagle = list("e.lbr",
                      "<eagle version=\"9\">\n<package name=\"LED-0603\">\n  <package name=\"INDENTED\">\n"
                      "<package name=\"open\n<package name=\"A&amp;B\">\n");
    // Entries come back sorted, not in file order.
    EXPECT_EQ(eagle, (std::vector<std::string>{"A&amp;B", "LED-0603"}));

    auto legacy = list("l.mod", "PCBNEW-LibModule-V1\n$MODULE SOT23\r\n$MODULE R_0805\n$module x\n");
    EXPECT_EQ(legacy, (std::vector<std::string>{"R_0805", "SOT23"}));

    auto sexpr = list("s.kicad_pcb",
                      "(kicad_pcb (version 4)\n  (module Resistor_SMD:R_0603 (layer F.Cu)\n"
                      "\t(MODULE R_0603 (layer B.Cu)\n(module R_only\n(module a:b:c d)\n");
    EXPECT_EQ(sexpr, (std::vector<std::string>{"b:c", "R_0603", "R_0603"}));
}

// Names are compared with case folded, and names that fold equal fall back to the raw bytes, so
// 'B' (0x42) precedes 'b' (0x62). Digits are plain bytes here, so A10 precedes a2. Duplicates are
// kept.
TEST_F(LibraryTest, PartListOrderIgnoresCaseThenUsesTheBytes) {
    PartList list;
    for (const char* name : {"b", "B", "a", "_x", "A10", "a2", "a"}) list.add(name);
    list.sort();
    std::vector<std::string> e = list.toStrings();
    // Letters fold to lower case, so '_' (0x5F) sorts before them; a prefix first.
    EXPECT_EQ(e, (std::vector<std::string>{"_x", "a", "a", "A10", "a2", "B", "b"}));
}

TEST_F(LibraryTest, PathsAndLoading) {
    // A path with a folder or a drive is returned as given; only a bare file name is joined to the
    // host folder, as in the third case.
    EXPECT_EQ(resolveLibraryPath("lib/a.lib", "/host/"), "lib/a.lib");
    EXPECT_EQ(resolveLibraryPath("C:\\a.lib", "/host/"), "C:\\a.lib");
    EXPECT_EQ(resolveLibraryPath("a.lib", "/host/"), "/host/a.lib");

    // A native part with one land, loaded back through the kind and path that the listing
    // recorded.
    auto entries = list("p.lib", "[Libraries]\nGROUP:R1\nLAND:X=1,Y=0,AP=0,LE=1\nENDGR:\n");
    ASSERT_EQ(entries.size(), 1u);
    std::unique_ptr<GroupShape> part = loadPart(listed.kind, listed.path, entries[0]);
    ASSERT_TRUE(part);
    EXPECT_EQ(*part->name, "R1");
    // An entry name that the library does not hold gives a null part.
    EXPECT_FALSE(loadPart(listed.kind, listed.path, "missing"));

    // A name that does not exist lists nothing.
    EXPECT_TRUE(listParts("nothing-here.lib", dir.path()).empty());
    // Plain text lists nothing and sets the kind to NoLibrary, and loadPart with that kind gives
    // no part.
    EXPECT_TRUE(list("plain.txt", "just text\n").empty());
    EXPECT_EQ(listed.kind, NoLibrary);
    EXPECT_FALSE(loadPart(listed.kind, listed.path, "x"));

    // A picture is listed as one entry, its own file name, whatever its bytes are; the bytes are
    // only read when the picture is loaded.
    auto pic = list("photo.BMP", "not really a picture");
    EXPECT_EQ(pic, (std::vector<std::string>{"photo.BMP"}));
    EXPECT_EQ(listed.kind, PictureFile);
}

// A missing file, a text file, an empty file, a folder and a library
// without parts each say their own reason; a listed library says none.
TEST_F(LibraryTest, AnEmptyListingSaysWhy) {
    struct Case {
        const char* file;  // written unless null; a folder when it ends in '/'
        const char* text;
        ReadProblem problem;
        const char* line;  // describeReadProblem
    };
    const Case cases[] = {
        {nullptr, "", ReadProblem::CannotOpen, "cannot open: No such file or directory"},
        {"notes.txt", "hello\n", ReadProblem::NotALibrary, "not a library"},
        {"old.lbr", "\x10\x80\x05\x03\x0b\x04", ReadProblem::NotALibrary,
         "not a library: Eagle's binary format (before Eagle 6) is not read; the file saved from Eagle 6 or "
         "later is XML, which is"},
        {"zero.lib", "", ReadProblem::EmptyFile, "the file is empty"},
        {"sub/", "", ReadProblem::CannotOpen,
         "cannot open: it is a folder (only KiCad .pretty folders are libraries)"},
        {"none.pretty/", "", ReadProblem::NoParts, "the library holds no part"},
        {"empty.lib", "[Libraries]\n", ReadProblem::NoParts, "the library holds no part"},
        {"cut.kicad_mod", "(footprint \"A\"\n  (layer \"F.Cu\")\n  (fp_line (start 0 0)\n",
         ReadProblem::Damaged, "line 1: damaged part: the file ends inside footprint \"A\""},
        {"one.lib", "[Libraries]\nGROUP:A,\nENDGR:\n", ReadProblem::None, ""},
        {"icon.ico", "\0\0\1\0", ReadProblem::None, ""},  // listed; it says why when loaded
    };
    for (const Case& c : cases) {
        // Without a file the name missing.lib is used and never written, which gives the
        // CannotOpen case.
        std::string name = c.file ? c.file : "missing.lib";
        // A trailing slash marks a folder: the slash is dropped and a folder with mode 0700 is
        // created in place of a file.
        if (!name.empty() && name.back() == '/') {
            name.pop_back();
            ASSERT_EQ(mkdir(dir.path(name).c_str(), 0700), 0);
        } else if (c.file) {
            dir.write(name, c.text);
        }
        PartList entries;
        ReadDiagnostics diag;
        listParts(name, dir.path(), entries, &diag);
        EXPECT_EQ(diag.problem, c.problem) << name;
        EXPECT_EQ(describeReadProblem(diag), c.line) << name;
        // The listing must be empty exactly when the diagnostics report a failure.
        EXPECT_EQ(entries.empty(), diag.failed()) << name;
    }
}

// Loads that give no part say why, with the line of the first faulty item
// where the format has lines; items dropped are counted also when a part
// loads.
TEST_F(LibraryTest, AFailedLoadSaysWhyAndWhere) {
    // Parts with text are loaded with the stroke font from the build folder; the path is set back
    // to empty at the end, so later tests do not use it.
    setStrokeFontPath(std::string(TARV_BIN_DIR) + "/tarvfont.dat");
    // E holds nothing. B's land lacks LE and its line has only XS, so neither can be read. G
    // loads, but one of its two lands is dropped and counted as skipped.
    dir.write("n.lib",
              "[Libraries]\nGROUP:E\nENDGR:\nGROUP:B\nLAND:X=1,Y=2,AP=3\nLINE:XS=0\nENDGR:\n"
              "GROUP:G\nLAND:X=1,Y=2,AP=3,LE=1\nLAND:X=600,Y=0,AP=1,LE=1\nENDGR:\n");
    dir.write("e.lbr",
              "<eagle version=\"9\">\n<packages>\n<package name=\"EMPTY\">\n"
              "<description>nothing</description>\n</package>\n<package name=\"TEXTS\">\n"
              "<text x=\"0\" y=\"0\" size=\"1\" layer=\"25\">&gt;NAME</text>\n"
              "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.1\" layer=\"47\"/>\n</package>\n"
              "<package name=\"BAD\">\n<text x=\"0\" y=\"0\" size=\"1\" layer=\"27\">&gt;VALUE</text>\n"
              "<smd name=\"1\" x=\"0\" y=\"0\" dy=\"1\" layer=\"1\"/>\n</package>\n</packages>\n</eagle>\n");
    dir.write("l.mod",
              "PCBNEW-LibModule-V1\n$MODULE EMPTY\nPo 0 0 0 15 0 0 ~~\n$EndMODULE EMPTY\n"
              "$MODULE FOREIGN\nDS 0 0 100 0 10 24\nDP 0 0 0 0 4 10 21\n$PAD\nSh \"1\" R 600 600 0 0 0\n"
              "Dr 0 0 0\nAt SMD N 00000002\nPo 0 0\n$EndPAD\n$EndMODULE FOREIGN\n"
              "$MODULE BAD\n$PAD\nSh \"1\" R 600 600 0 0 0\nAt SMD N 00888000\nPo 0 0\n$EndPAD\n"
              "DS 0 0 100\n$EndMODULE BAD\n");
    dir.write("s.kicad_mod",
              "(module EMPTY (layer F.Cu)\n  (at 0 0)\n)\n"
              "(module FOREIGN (layer F.Cu)\n"
              "  (fp_text user %R (at 0 0) (layer F.Fab) (effects (font (size 1 1) (thickness 0.15))))\n"
              "  (fp_line (start 0 0) (end 1 0) (layer Dwgs.User) (width 0.1))\n"
              "  (pad 1 smd rect (at 0 0) (size 1 1) (layers In1.Cu))\n)\n"
              "(module BAD (layer F.Cu)\n  (fp_line (start 0 0) (end 1 0) (layer Dwgs.User) (width 0.1))\n"
              "  (fp_line (start 0 0)\n    (end 1 0) (layer F.SilkS))\n)\n");
    dir.write("k.kicad_mod",
              "(footprint \"EMPTY\" (layer \"F.Cu\"))\n"
              "(footprint \"FOREIGN\" (layer \"F.Cu\")\n"
              "  (fp_text user \"${REFERENCE}\" (at 0 0) (layer \"F.Fab\")\n"
              "    (effects (font (size 1 1) (thickness 0.15))))\n"
              "  (fp_line (start 0 0) (end 1 0) (stroke (width 0.1) (type solid)) (layer \"Cmts.User\")))\n"
              "(footprint \"BAD\" (layer \"F.Cu\")\n  (fp_line (start 0 0) (end 1 0) (layer \"F.SilkS\")))\n"
              "(footprint \"OPEN\" (layer \"F.Cu\")\n  (fp_line (start 0 0) (end 1 0)\n");
    // Loading R is expected to fail its CRC-32 check, E holds an empty module, and T holds plain
    // text that is not a library.
    dir.write("lib.zip", tarvtest::ZipBuilder()
                             .add("lib.pretty/R.kicad_mod", "(module R (layer F.Cu)\n  (fp_line (start 0 0) (end 1 0) "
                                                            "(layer F.SilkS) (width 0.12))\n)\n", 8, 1)
                             .add("lib.pretty/E.kicad_mod", "(module E (layer F.Cu)\n)\n")
                             .add("lib.pretty/T.kicad_mod", "just a text\n")
                             .bytes());
    // The icon is expected to be refused on load because icons are not read, and junk.bmp has only
    // a bitmap's opening letters and is reported as damaged.
    dir.write("icon.ico", std::string("\0\0\1\0\1\0", 6));
    dir.write("junk.bmp", "BM junk");
    struct Case {
        LibraryKind kind;
        const char* file;
        const char* entry;
        const char* line;  // describeReadProblem; empty: the part loads
        // Items skipped, whether or not the part loads.
        uint32_t skipped;
    };
    // Each message gives the reason first and then the skipped items, counted by kind. G loads but
    // still reports its one dropped land. Archive entries are found by name inside lib.pretty, so
    // Q is not there.
    const Case cases[] = {
        {NativeLibrary, "n.lib", "E", "empty part", 0},
        {NativeLibrary, "n.lib", "B", "line 5: damaged part: unreadable LAND: record (2 items skipped: 1 unreadable LAND: record, 1 unreadable LINE: record)", 2},
        {NativeLibrary, "n.lib", "G", "", 1},
        {NativeLibrary, "n.lib", "X", "no such part", 0},
        {EagleLibrary, "e.lbr", "EMPTY", "empty part", 0},
        {EagleLibrary, "e.lbr", "TEXTS", "the part holds nothing the host editor can take (2 items skipped: 1 <text> element the host editor cannot take, 1 <wire> element the host editor cannot take)", 2},
        {EagleLibrary, "e.lbr", "BAD", "line 12: damaged part: unreadable <smd> element (2 items skipped: 1 <text> element the host editor cannot take, 1 unreadable <smd> element)", 2},
        {KicadLegacyLibrary, "l.mod", "EMPTY", "empty part", 0},
        {KicadLegacyLibrary, "l.mod", "FOREIGN",
         "the part holds nothing the host editor can take (3 items skipped: 2 drawing lines the host editor cannot take, 1 pad the host editor cannot take)", 3},
        {KicadLegacyLibrary, "l.mod", "BAD", "line 16: damaged part: unreadable pad (2 items skipped: 1 unreadable pad, 1 unreadable drawing line)", 2},
        {KicadSexprLibrary, "s.kicad_mod", "EMPTY", "empty part", 0},
        {KicadSexprLibrary, "s.kicad_mod", "FOREIGN",
         "the part holds nothing the host editor can take (3 items skipped: 1 fp_text item the host editor cannot take, 1 fp_line item the host editor cannot take, 1 pad the host editor cannot take)", 3},
        {KicadSexprLibrary, "s.kicad_mod", "BAD",
         "line 11: damaged part: unreadable fp_line item (2 items skipped: 1 fp_line item the host editor cannot take, 1 unreadable fp_line item)", 2},
        {KicadFootprintLibrary, "k.kicad_mod", "EMPTY", "empty part", 0},
        {KicadFootprintLibrary, "k.kicad_mod", "FOREIGN",
         "the part holds nothing the host editor can take (2 items skipped: 1 fp_text item the host editor cannot take, 1 fp_line item the host editor cannot take)", 2},
        {KicadFootprintLibrary, "k.kicad_mod", "BAD", "damaged part: unreadable fp_line item (1 item skipped: 1 unreadable fp_line item)", 1},
        {KicadFootprintLibrary, "k.kicad_mod", "OPEN",
         "line 8: damaged part: the file ends inside footprint \"OPEN\"", 0},
        {PictureFile, "icon.ico", "icon.ico", "the picture cannot be read: icons are not read", 0},
        {PictureFile, "junk.bmp", "junk.bmp",
         "the picture cannot be read: damaged", 0},
        {NativeLibrary, "gone.lib", "A", "cannot open: No such file or directory", 0},
        {KicadZipLibrary, "lib.zip", "R", "CRC error: the entry's data do not match the CRC-32 the archive gives", 0},
        {KicadZipLibrary, "lib.zip", "E", "empty part", 0},
        {KicadZipLibrary, "lib.zip", "T", "not a library", 0},
        {KicadZipLibrary, "lib.zip", "Q", "no such part", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.entry);
        ReadDiagnostics diag;
        auto part = loadPart(c.kind, dir.path(c.file), c.entry, nullptr, nullptr, &diag);
        // A part must come back exactly when the expected message is empty.
        EXPECT_EQ(part == nullptr, *c.line != 0);
        EXPECT_EQ(describeReadProblem(diag), c.line);
        EXPECT_EQ(diag.skipped, c.skipped);
    }
    // Restores the empty font path for the tests that follow.
    setStrokeFontPath("");
}

// Rows sort by label in natural order (R7 before R10), and a placement with no label sorts among
// them by its name. Its row text is the label, two spaces and the name, or the name alone.
TEST_F(LibraryTest, BoardPlacementsSortByLabelAndKeepTheirName) {
    PartList list;
    list.add("R_0603", "R10", 1);
    list.add("C_0402", "C2", 0);
    list.add("R_0603", "R7", 0);
    list.add("MountingHole", "", 0);
    list.sort();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(partRowText(KicadSexprLibrary, list, 0), "C2  C_0402");
    EXPECT_EQ(partRowText(KicadSexprLibrary, list, 1), "MountingHole") << "no reference: its name";
    EXPECT_EQ(partRowText(KicadSexprLibrary, list, 2), "R7  R_0603") << "references in counting order";
    EXPECT_EQ(partRowText(KicadSexprLibrary, list, 3), "R10  R_0603");
    // The third value given to add stays with its row through sorting, and operator[] still gives
    // the part name, not the label.
    EXPECT_EQ(list.occurrence(3), 1u);
    EXPECT_EQ(list[3], "R_0603");
}

TEST_F(LibraryTest, LongListsAndPlacementCountsKeepEveryName) {
    // Past the steps where the rows, the name blocks and the counter's table
    // move to larger memory: every name, label and count must survive them.
    constexpr int kNames = 70000;
    PartList list;
    PlacementCounter counter;
    // 7919 is prime and shares no factor with 70000 (2^4·5^4·7), so i*7919 % 70000 visits each of
    // the 70000 values once, out of insertion order.
    auto name = [](int i) { return "N" + std::to_string(i * 7919 % kNames); };
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kNames; ++i) {
            const std::string n = name(i);
            // next returns how many times the name was seen before: 0 in the first round, 1 in the
            // second.
            ASSERT_EQ(counter.next(n), uint32_t(round)) << n;
            // Only the first round fills the list; every third name gets a label and the rest an
            // empty one.
            if (round == 0) list.add(n, i % 3 ? "" : "L" + n, 0);
        }
    EXPECT_EQ(counter.next(""), 0u) << "an empty name is a name";
    EXPECT_EQ(counter.next(""), 1u);
    ASSERT_EQ(list.size(), std::size_t(kNames));
    // The list is not sorted, so row i must still hold the i-th name added; every 997th row is
    // checked.
    for (int i = 0; i < kNames; i += 997) {
        EXPECT_EQ(list[i], name(i));
        EXPECT_EQ(list.label(i), i % 3 ? "" : "L" + name(i));
    }
}

// Runs of digits compare by value and letters ignore case, so c1 precedes C2 and U1_2 precedes
// U1_10. When two runs have the same value, the one with more leading zeros comes first, so R01
// precedes R1.
TEST_F(LibraryTest, NaturalOrderCountsRunsOfDigits) {
    const std::vector<std::string> sorted = {"c1", "C2", "C10", "C010x", "D1", "R01", "R1", "R1A", "R2",
                                             "R9", "R10", "R10A", "R100", "U1_1", "U1_2", "U1_10"};
    // Every ordered pair is checked, each entry with itself too, so naturalLess must be false on
    // equal entries and match the list's order for all others.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(naturalLess(sorted[i], sorted[j]), i < j) << sorted[i] << " / " << sorted[j];
    // Digits of any length compare without overflow.
    EXPECT_TRUE(naturalLess("R" + std::string(40, '9'), "R1" + std::string(40, '0')));
}

TEST(LineReaderTest, PiecesAndTextMode) {
    LineReader in;
    // In text mode CR LF becomes LF and a lone CR stays. A limit of 10 gives at most 9 bytes, so
    // "longer line\n" splits into "longer li" and "ne\n". The last line has no line feed and comes
    // back as it is.
    in.openMemory("ab\r\ncd\rx\nlonger line\n\r\nend", LineReader::Mode::Text);
    std::string_view p;
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(p, "ab\n");
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(p, "cd\rx\n") << "a lone CR stays";
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(p, "longer li");
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(p, "ne\n");
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(p, "\n");
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(p, "end");
    EXPECT_FALSE(in.nextPiece(p, 10));
    // After rewind, ungetChar pushes one character that the next getChar returns before the stream
    // goes on; it need not match the character that was read.
    ASSERT_TRUE(in.rewind());
    EXPECT_EQ(in.getChar(), 'a');
    in.ungetChar('Z');
    EXPECT_EQ(in.getChar(), 'Z');
    EXPECT_EQ(in.getChar(), 'b');
    EXPECT_EQ(in.getChar(), '\n');
}

// lineNumber is the line of the next unread byte: it starts at 1 and moves on only when a line
// feed is consumed. lineOfPiece gives the line a returned piece began on, even for a piece cut
// before its line feed.
TEST(LineReaderTest, LineNumbersFollowWhatWasRead) {
    LineReader in;
    in.openMemory("a\nbb\n\nlong line here\nend", LineReader::Mode::Text);
    std::string_view p;
    EXPECT_EQ(in.lineNumber(), 1u);
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(in.lineNumber(), 2u);
    EXPECT_EQ(in.lineOfPiece(p), 1u);
    ASSERT_TRUE(in.nextPiece(p, 10));
    ASSERT_TRUE(in.nextPiece(p, 10));
    EXPECT_EQ(in.lineOfPiece(p), 3u) << "an empty line counts";
    ASSERT_TRUE(in.nextPiece(p, 6));
    EXPECT_EQ(p, "long ");
    EXPECT_EQ(in.lineOfPiece(p), 4u) << "a piece without its line feed lies in the line";
    ASSERT_TRUE(in.nextPiece(p, 20));
    EXPECT_EQ(in.lineOfPiece(p), 4u);
    EXPECT_EQ(in.getChar(), 'e');
    EXPECT_EQ(in.lineNumber(), 5u);
    ASSERT_TRUE(in.rewind());
    EXPECT_EQ(in.getChar(), 'a');
    EXPECT_EQ(in.getChar(), '\n');
    EXPECT_EQ(in.lineNumber(), 2u);
    // Pushing back a line feed lowers the count again, so reading it a second time raises the
    // count back to 2.
    in.ungetChar('\n');
    EXPECT_EQ(in.lineNumber(), 1u) << "a pushed-back line feed is unread";
    EXPECT_EQ(in.getChar(), '\n');
    EXPECT_EQ(in.lineNumber(), 2u);
}

TEST(LineReaderTest, SkippingPiecesGivesWhatReadingEveryPieceGives) {
    // Skipping must stop before exactly the pieces nextPiece would give with
    // a wanted first byte, with the same offsets and line numbers: short and
    // over-long lines, CR LF across the reader's chunks, a last line without
    // a line feed, each buffer size and mode, from a file and from memory.
    tarvtest::TempDir dir;
    // A fixed seed keeps the generated text the same on every run.
    std::mt19937 random(7);
    // Repeated letters weight G and line feeds, mixing wanted first bytes, empty lines and lone
    // CRs.
    const char alphabet[] = "GGx\n\n\n\r[ab";
    std::string text;
    while (text.size() < 200000) {
        // About one step in 50 adds a run of 300 to 599 y's ending in G, longer than the largest
        // size tested (256), so lines are cut into pieces.
        if (random() % 50 == 0) text += std::string(300 + random() % 300, 'y') + "G";  // past any buffer
        text += alphabet[random() % (sizeof alphabet - 1)];
    }
    const std::string path = dir.write("mixed.txt", text);
    // Marks G and [ as the wanted first bytes in the marked table.
    const FirstBytes wanted("G[");
    for (LineReader::Mode mode : {LineReader::Mode::Raw, LineReader::Mode::Text})
        for (bool fromFile : {true, false})
            for (std::size_t size : {2u, 3u, 17u, 256u}) {
                LineReader every, skipping;
                if (fromFile) {
                    ASSERT_TRUE(every.open(path, mode));
                    ASSERT_TRUE(skipping.open(path, mode));
                } else {
                    every.openMemory(text, mode);
                    skipping.openMemory(text, mode);
                }
                std::vector<std::string> expected, got;
                auto record = [](std::vector<std::string>& out, LineReader& in, uint64_t at, std::string_view piece) {
                    out.push_back(std::to_string(at) + ":" + std::to_string(in.lineNumber()) + ":" + std::string(piece));
                };
                std::string_view piece;
                // The reference reads every piece and keeps those whose first byte is marked,
                // recording the offset before each read and the line number after it.
                for (uint64_t at = every.tell(); every.nextPiece(piece, size); at = every.tell())
                    if (wanted.marked[static_cast<unsigned char>(piece[0])]) record(expected, every, at, piece);
                // skipPiecesExcept stops just before the next wanted piece and returns false at
                // the end; the nextPiece that follows must produce that piece.
                while (skipping.skipPiecesExcept(wanted, size)) {
                    const uint64_t at = skipping.tell();
                    ASSERT_TRUE(skipping.nextPiece(piece, size));
                    record(got, skipping, at, piece);
                }
                EXPECT_FALSE(skipping.nextPiece(piece, size)) << "skipping ends at the end";
                EXPECT_EQ(skipping.lineNumber(), every.lineNumber());
                // Makes sure the text produced enough wanted pieces for the comparison to mean
                // something.
                ASSERT_GT(expected.size(), 1000u);
                EXPECT_EQ(got, expected) << "mode " << int(mode) << " file " << fromFile << " size " << size;
            }
}

TEST(LineReaderTest, FilesAcrossChunkBoundaries) {
    tarvtest::TempDir dir;
    // CR LF pairs that straddle the reader's chunk size, and a CR at the very end.
    std::string text;
    for (int i = 0; i < 120000; ++i) text += "line" + std::to_string(i) + "\r\n";
    text += "last\r";
    std::string path = dir.write("big.txt", text);
    LineReader in;
    ASSERT_TRUE(in.open(path, LineReader::Mode::Text));
    std::string_view p;
    int n = 0;
    std::string last;
    // In text mode each piece ends in a line feed only; the final "last\r" has no line feed, so
    // its CR is kept.
    while (in.nextPiece(p, 256)) {
        last = std::string(p);
        if (n < 120000) {
            ASSERT_EQ(last, "line" + std::to_string(n) + "\n");
        }
        ++n;
    }
    EXPECT_EQ(n, 120001);
    EXPECT_EQ(last, "last\r");
    EXPECT_EQ(in.lineNumber(), 120001u) << "lines of the chunks read and dropped";
    LineReader raw;
    ASSERT_TRUE(raw.open(path, LineReader::Mode::Raw));
    // Raw mode keeps the CR of the CR LF.
    ASSERT_TRUE(raw.nextPiece(p, 256));
    EXPECT_EQ(p, "line0\r\n");
    // Seeks inside and outside what is buffered read the same bytes.
    for (long offset : {5L, 0L, 7L, 1000000L, 300000L, 6L}) {
        ASSERT_TRUE(raw.seek(offset));
        // Zeroed, so a short read shows up as NUL bytes in the comparison.
        char got[8] = {};
        raw.readBytes(got, 7);
        EXPECT_EQ(std::string(got, 7), text.substr(static_cast<std::size_t>(offset), 7)) << offset;
    }
    // open fails both on a missing path and on a folder.
    EXPECT_FALSE(LineReader().open(dir.path("missing"), LineReader::Mode::Raw));
    EXPECT_FALSE(LineReader().open(dir.path(), LineReader::Mode::Raw)) << "a folder is no file";

    // Blocks span lines, drop the CR of each CR LF in text mode and give a
    // pushed-back character first.
    LineReader blocks;
    ASSERT_TRUE(blocks.open(path, LineReader::Mode::Text));
    EXPECT_EQ(blocks.getChar(), 'l');
    blocks.ungetChar('L');
    std::string joined;
    // nextBlock returns up to 1000 bytes at a time and does not stop at line ends.
    while (blocks.nextBlock(p, 1000)) {
        ASSERT_LE(p.size(), 1000u);
        joined += p;
    }
    // The expected text starts with the pushed-back L in place of the first 'l' and leaves out the
    // final CR, so the loop below does not see it. Each CR followed by a line feed is then
    // removed, and the lone final CR is added back once.
    std::string expected = "L" + text.substr(1, text.size() - 2);
    std::string lf;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!(expected[i] == '\r' && i + 1 < expected.size() && expected[i + 1] == '\n'))
            lf += expected[i];
    EXPECT_EQ(joined, lf + "\r");
    // The last line has no line feed, so the count stays at 120001, the same as when reading by
    // pieces.
    EXPECT_EQ(blocks.lineNumber(), 120001u);
}

}  // namespace
