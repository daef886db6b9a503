// Damaged and crafted inputs: every one ends at once with a part or none,
// within the bounds of PartBudget, the clipboard block and the
// configuration readers. The files of fuzz/regressions/library are also
// replayed through the fuzzing harness (ctest fuzz_regressions_library).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "TestUtil.h"
#include "base/LineReader.h"
#include "base/Paths.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "model/PartBudget.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "readers/kicad_sexpr/SexprInternal.h"

using namespace tarv;
using tarvtest::TempDir;

namespace {

const std::string kRegressions = std::string(TARV_SOURCE_DIR) + "/fuzz/regressions/library/";

std::vector<std::string> listFile(const std::string& path, LibraryKind& kind) {
    LineReader in;
    EXPECT_TRUE(in.open(path, LineReader::Mode::Raw)) << path;
    kind = detectLibraryKind(in, path);
    in.rewind();
    PartList list;
    listPartsOfKind(kind, in, path, list);
    return list.toStrings();
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        setStrokeFontPath(std::string(TARV_BIN_DIR) + "/tarvfont.dat");
    }
    void TearDown() override {
        hostConfig().reset();
        setStrokeFontPath("");
    }
};

}  // namespace

TEST(PartListTest, AnEmptyFirstNameIsAnEntry) {
    PartList list;
    list.add("");
    list.add("B");
    list.add("");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "");
    EXPECT_EQ(list[1], "B");
    list.sort();
    EXPECT_EQ(list.toStrings(), (std::vector<std::string>{"", "", "B"}));
}

// Every listed name is found again by the loader, and the names listed are
// exactly these.
TEST_F(HostileInput, EveryListedNameLoads) {
    const struct {
        const char* file;
        std::vector<std::string> names;
    } cases[] = {
        {"empty-first-name-native.lib", {"", "B"}},
        {"empty-first-name-eagle.lbr", {""}},
        {"empty-first-name-legacy.mod", {""}},
        // the loader reads " x" where the listing reads "": not listed
        {"empty-first-name-sexpr.kicad_mod", {}},
        // the loader's name ends at the tab, the listing's at the blank
        {"tab-after-name-sexpr.kicad_mod", {}},
        // one long line: only the piece the loader also sees at a piece start
        {"long-line-eagle.lbr", {"P0"}},
        // the loader reads a legacy name up to a zero byte
        {"zero-byte-in-name-legacy.mod", {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kRegressions + c.file;
        LibraryKind kind;
        std::vector<std::string> names = listFile(path, kind);
        EXPECT_EQ(names, c.names);
        for (const std::string& n : names) EXPECT_TRUE(loadPart(kind, path, n)) << "entry " << n;
    }
}

TEST_F(HostileInput, SexprNamesWithoutControlCharactersStillList) {
    TempDir dir;
    const std::string path = dir.write("a.kicad_pcb",
        "(kicad_pcb (version 4)\n"
        "  (module Lib:R_0603 (layer F.Cu)\n    (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.12))\n  )\n"
        "  (module C_0805\t(layer F.Cu)\n    (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.12))\n  )\n"
        "  (module D1 (layer F.Cu)\n    (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.12))\n  )\n)\n");
    LibraryKind kind;
    EXPECT_EQ(listFile(path, kind), (std::vector<std::string>{"R_0603", "D1"}));
}

// A polygon hatch that would pass a bound gives no part, with the reason.
TEST_F(HostileInput, EndlessHatchesGiveNoPart) {
    std::string why;
    EXPECT_EQ(loadPart(KicadSexprLibrary, kRegressions + "zigzag-polygon.kicad_mod", "Z", &why),
              nullptr);
    EXPECT_EQ(why, "the polygon fills of the part would take more than 20000000 crossing tests");
    std::string out;
    EXPECT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " clip '" + kRegressions +
                                       "zigzag-polygon.kicad_mod' Z 2>&1 >/dev/null", out), 1);
    EXPECT_EQ(out, "tarvlib: " + kRegressions + "zigzag-polygon.kicad_mod: part \"Z\": the part is too "
                   "large: the polygon fills of the part would take more than 20000000 crossing tests\n");

    // A square of 998 mm with strokes of 0.001 mm: 1.1 million scan lines.
    TempDir dir;
    const std::string square = dir.write("s.kicad_mod",
        "(module S (layer F.Cu)\n  (fp_poly (pts (xy -499 -499) (xy 499 -499) (xy 499 499) (xy -499 499))"
        " (layer F.Cu) (width 0.001))\n)\n");
    hostConfig().lineDef[0] = 0.001;
    why.clear();
    EXPECT_EQ(loadPart(KicadSexprLibrary, square, "S", &why), nullptr);
    EXPECT_NE(why.find("strokes"), std::string::npos) << why;
    // With the host's usual widths the same square is an ordinary part.
    hostConfig().reset();
    why.clear();
    EXPECT_NE(loadPart(KicadSexprLibrary, square, "S", &why), nullptr);
    EXPECT_EQ(why, "");
}

namespace {

// A square outline from (0, 0) to (2, top) whose left side is cut into
// leftPieces strokes; every scan line then crosses it twice.
std::unique_ptr<GroupShape> squareOutline(double top, std::size_t leftPieces) {
    auto g = std::make_unique<GroupShape>(std::string(" LOOP"), std::nullopt);
    g->appendChild(std::make_unique<LineShape>(Point{0, 0}, Point{2, 0}, 0, 1));
    g->appendChild(std::make_unique<LineShape>(Point{2, 0}, Point{2, top}, 0, 1));
    g->appendChild(std::make_unique<LineShape>(Point{2, top}, Point{0, top}, 0, 1));
    for (std::size_t i = 0; i < leftPieces; ++i) {
        const double y0 = top - top * double(i) / double(leftPieces);
        const double y1 = top - top * double(i + 1) / double(leftPieces);
        g->appendChild(std::make_unique<LineShape>(Point{0, y0}, Point{0, y1}, 0, 1));
    }
    return g;
}

// The fill of the outline inside a part's budget: its stroke count, or -1
// when the part went over a bound.
long hatchStrokes(const GroupShape& outline, double top) {
    PartBudget budget;
    std::vector<double> buffer(outline.children.size());
    auto lines = fillPolygon(outline, 0, 1, 0, top, buffer.data(), buffer.size());
    if (budget.exceeded()) return -1;
    return lines ? long(lines->children.size()) : 0;
}

// The yMax whose fill has exactly n scan lines (w = 0.1, step = 0.09),
// half a step below the next one.
double topForScanLines(std::size_t n) {
    const double w = 0.1, step = 0.9 * w;
    double y = step;
    for (std::size_t i = 1; i < n; ++i) y += step;
    return y + w / 2 + step / 2;
}

}  // namespace

TEST_F(HostileInput, HatchStrokeBoundAtItsEdge) {
    const double top = topForScanLines(kHatchStrokeLimit);
    EXPECT_EQ(hatchStrokes(*squareOutline(top, 1), top), long(kHatchStrokeLimit));
    const double over = topForScanLines(kHatchStrokeLimit + 1);
    EXPECT_EQ(hatchStrokes(*squareOutline(over, 1), over), -1);
}

TEST_F(HostileInput, HatchWorkBoundAtItsEdge) {
    // 3000 outline strokes: 6666 scan lines are the most the bound allows.
    const std::size_t strokes = 3000, lines = kHatchWorkLimit / strokes;
    const double top = topForScanLines(lines);
    EXPECT_EQ(hatchStrokes(*squareOutline(top, strokes - 3), top), long(lines));
    const double over = topForScanLines(lines + 1);
    EXPECT_EQ(hatchStrokes(*squareOutline(over, strokes - 3), over), -1);
}

TEST_F(HostileInput, AMemoryBoundStopsAPartThatExpands) {
    // 90,000 texts of 128 characters, 14 MB: their strokes would take gigabytes
    // and a clipboard block past 2 GiB.
    TempDir dir;
    std::string file = "PCBNEW-LibModule-V1\n$MODULE T\nPo 0 0 0 15 0 0 ~~\n";
    std::string text;
    while (text.size() < 128) text += "@&8BSWM%$#";
    for (int i = 0; i < 90000; ++i)
        file += "T2 0 " + std::to_string(i % 400 - 200) + " 1 1 0 0.15 N V 21 N \"" + text + "\"\n";
    file += "$EndMODULE T\n";
    const std::string path = dir.write("texts.mod", file);
    std::string why;
    EXPECT_EQ(loadPart(KicadLegacyLibrary, path, "T", &why), nullptr);
    EXPECT_EQ(why, "the part would take more than 128 MiB of memory");

    PartBudget budget;
    GroupShape g(std::string("G"), std::nullopt);
    EXPECT_TRUE(chargePartMemory(kPartMemoryLimit - 100));
    g.appendChild(std::make_unique<LineShape>(Point{0, 0}, Point{1, 0}, 0, 1));
    EXPECT_TRUE(g.empty());  // dropped: the part is over its bound
    EXPECT_TRUE(budget.exceeded());
}

TEST_F(HostileInput, ACustomPadOfCountlessDrawingsStopsAtTheMemoryBound) {
    // One pad of 150,000 drawings on all eight pad layers: 1.2 million
    // strokes, past the part's memory bound; the load ends with no part.
    TempDir dir;
    std::string file = "(footprint \"P\" (version 20240108) (generator \"pcbnew\")\n"
                       "  (pad \"1\" smd custom (at 0 0) (size 1 1)\n"
                       "    (layers \"*.Cu\" \"*.Mask\" \"*.Paste\" \"*.SilkS\")\n"
                       "    (options (clearance outline) (anchor rect))\n    (primitives\n";
    for (int i = 0; i < 150000; ++i) file += "(gr_line (start 0 0) (end 1 0) (width 0.1))";
    file += "\n    )))\n";
    const std::string path = dir.write("pad.kicad_mod", file);
    std::string why;
    EXPECT_EQ(loadPart(KicadFootprintLibrary, path, "P", &why), nullptr);
    EXPECT_EQ(why, "the part would take more than 128 MiB of memory");
}

TEST(ClipboardBound, BlockLimitAtItsEdge) {
    EXPECT_EQ(kMaxRecordSize, int64_t(INT32_MAX));
    GroupShape part(std::string("P"), std::nullopt);
    part.appendChild(std::make_unique<LandShape>(Point{0, 0}, 3, 1, 0));
    const int64_t size = recordSize(part);
    std::vector<uint8_t> block;
    EXPECT_EQ(clipboardBlock(part, false, block, size), 0);
    EXPECT_EQ(block.size(), std::size_t(size) + 14);
    EXPECT_EQ(clipboardBlock(part, true, block, size - 1), kClipboardTooLarge);
    EXPECT_TRUE(block.empty());
}

// Files that are not regular files are refused at once; a file that shrinks
// after listing reads what is left.
TEST_F(HostileInput, SpecialFiles) {
    TempDir dir;
    const std::string fifo = dir.path("pipe.lib");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.path("sub");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder}) {
        SCOPED_TRACE(path);
        LineReader in;
        EXPECT_FALSE(in.open(path, LineReader::Mode::Raw));
        EXPECT_FALSE(fileOpens(path));
        PartList names;
        EXPECT_EQ(listParts(path, "", names).kind, NoLibrary);
        EXPECT_TRUE(names.empty());
        hostConfig().lineDef[0] = 0.5;
        loadHostConfig(path);
        EXPECT_EQ(hostConfig().lineDef[0], 0.1);  // the defaults
        EXPECT_EQ(readProfileString(path, "Config", "TarvIni", "none", 259), "none");
        setStrokeFontPath(path);
        TextStyle style;
        EXPECT_EQ(textToStrokes(0, 0, "R1", style), nullptr);
        std::string out;
        EXPECT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " list '" + path + "' 2>/dev/null", out), 3);
    }

    const std::string lib = dir.write("shrinks.lib",
        "[Libraries]\nGROUP:A\nLAND:X=0,Y=0,AP=1,LE=1\nENDGR:\nGROUP:B\nLAND:X=1,Y=0,AP=1,LE=1\nENDGR:\n");
    std::vector<std::string> names = listParts(lib);
    ASSERT_EQ(names, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(truncate(lib.c_str(), 30), 0);  // in the middle of A's land
    EXPECT_EQ(loadPart(NativeLibrary, lib, "B"), nullptr);
    EXPECT_EQ(loadPart(NativeLibrary, lib, "A"), nullptr);
    ASSERT_EQ(truncate(lib.c_str(), 0), 0);
    EXPECT_EQ(loadPart(NativeLibrary, lib, "A"), nullptr);
}

TEST_F(HostileInput, HairlineFollowsTheTablesInUse) {
    EXPECT_EQ(hairlineIndex(), 0);
    hostConfig().lineDef[7] = 0.001;
    EXPECT_EQ(hairlineIndex(), 7);
    hostConfig().reset();
    EXPECT_EQ(hairlineIndex(), 0);
}

// Only the first MiB of a configuration or settings file is read, and a
// settings file larger than that is never rewritten.
TEST_F(HostileInput, TheSettingsFileIsNeverWrittenThroughAPlantedLink) {
    // In a shared program folder another user plants the temporary name a
    // fixed-name writer would use, as a link to a file of the victim's.
    TempDir dir, victims;
    const std::string victim = victims.write("thesis.txt", "my thesis\n");
    const std::string settings = dir.write("TarvLibView.ini", "[Config]\r\nTopViewKey=3\r\n");
    for (const char* planted : {"TarvLibView.ini.tmp", "TarvLibView.ini.new", ".TarvLibView.ini.tmp"})
        ASSERT_EQ(::symlink(victim.c_str(), dir.path(planted).c_str()), 0);
    EXPECT_TRUE(writeProfileString(settings, "Config", "TarvIni", "/x/tarv.ini"));
    std::ifstream in(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "my thesis\n");
    EXPECT_EQ(readProfileString(settings, "Config", "TarvIni", "", 259), "/x/tarv.ini");
    EXPECT_EQ(readProfileString(settings, "Config", "TopViewKey", "", 259), "3");
    // Nothing of the write is left beside it: the three links and the file.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 4u);
}

TEST_F(HostileInput, ConfigurationIsReadUpToItsBound) {
    TempDir dir;
    const std::string filler(kMaxConfigBytes, '\n');
    const std::string near = dir.write("near.ini", "title\n" + filler.substr(0, kMaxConfigBytes - 30) +
                                                       "[LineDef]\n0:0.5\n");
    loadHostConfig(near);
    EXPECT_EQ(hostConfig().lineDef[0], 0.5);
    const std::string far = dir.write("far.ini", "title\n" + filler + "[LineDef]\n0:0.5\n");
    loadHostConfig(far);
    EXPECT_EQ(hostConfig().lineDef[0], 0.1);

    const std::string small = dir.write("small.ini", "[Config]\r\nTopViewKey=3\r\n");
    EXPECT_TRUE(writeProfileString(small, "Config", "TarvIni", "/x/tarv.ini"));
    EXPECT_EQ(readProfileString(small, "Config", "TarvIni", "", 259), "/x/tarv.ini");
    EXPECT_EQ(readProfileString(small, "Config", "TopViewKey", "", 259), "3");

    const std::string big = dir.write("big.ini", "[Config]\r\nTopViewKey=3\r\n" +
                                                     std::string(kMaxProfileBytes, ';') + "\r\nTarvIni=/y\r\n");
    EXPECT_EQ(readProfileString(big, "Config", "TopViewKey", "", 259), "3");
    EXPECT_EQ(readProfileString(big, "Config", "TarvIni", "none", 259), "none");
    EXPECT_FALSE(writeProfileString(big, "Config", "TopViewKey", "5"));
    struct stat st;
    ASSERT_EQ(stat(big.c_str(), &st), 0);
    EXPECT_EQ(std::size_t(st.st_size), 24 + kMaxProfileBytes + 14);
}
