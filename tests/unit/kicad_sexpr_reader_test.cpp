// Module search, item cutting, numbers, layers and texts of the KiCad
// s-expression reader, plus whole parts from real library files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/LineReader.h"
#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "readers/kicad_sexpr/SexprInternal.h"
#include "readers/kicad_sexpr/SexprReader.h"

namespace fs = std::filesystem;
using namespace tarv;

namespace {

// A stroke font with two glyphs, full-width R (0x82 0x71) and full-width %
// (0x81 0x93), each a single stroke from grid (0, 0) to (16, 0).
// The font's folder is removed when the test program ends.
struct TempFolder {
    // Folder that the destructor removes when the owning object is destroyed.
    fs::path dir;
    // The error_code overload of remove_all reports failure through ec instead of throwing, so a
    // failed removal during static destruction at program exit cannot end the program.
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Builds the test font file only once per process, because the TempFolder is a function-local
// static. Its name carries the process id, so concurrent test programs get separate folders. The
// static is destroyed at exit, and its destructor deletes the folder. The full path of the written
// file is returned.
std::string writeTestFont() {
    static const TempFolder folder{fs::temp_directory_path() /
                                   ("tarv_sexpr_font_" + std::to_string(getpid()))};
    const fs::path& dir = folder.dir;
    fs::create_directories(dir);
    const fs::path file = dir / "tarvfont.dat";
    // The buffer starts as a 128-byte block followed by a zeroed table of 60 × 188 entries of
    // three bytes each. A zero entry means no glyph has been added for that slot. Glyph data is
    // appended after the table.
    std::vector<unsigned char> data(128 + 60 * 188 * 3, 0);
    // Appends one glyph's bytes at the current end of the buffer and stores that start offset,
    // little-endian, in the three-byte table entry at 128 + 3 × (row × 188 + column). For the
    // first call, the offset is 128 + 33840 = 33968 (0x84B0), written as 0xB0 0x84 0x00 into entry
    // 128 + 3 × 237 = 839.
    auto addGlyph = [&data](int row, int column) {
        // The offset must be taken before the insert, because it marks where the glyph bytes
        // begin.
        const std::size_t offset = data.size();
        const unsigned char glyph[] = {2, 0x60, 0x00, 0xB0};  // move (0, 0), draw to x 16
        data.insert(data.end(), glyph, glyph + sizeof glyph);
        const std::size_t entry = 128 + 3 * (row * 188 + column);
        data[entry] = offset & 0xFF;
        data[entry + 1] = (offset >> 8) & 0xFF;
        data[entry + 2] = (offset >> 16) & 0xFF;
    };
    // Row 1, column 49; the second glyph lands at offset 33972, which is four bytes after the
    // first.
    addGlyph(1, 0x71 - 0x40);  // R
    addGlyph(0, 0x93 - 0x41);  // %
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the file before its path is returned and used.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return file.string();
}

// Opens the text in memory and asks the reader for the module whose name matches. The tests treat
// a null result as "no such module" or "module gave no shapes".
std::unique_ptr<GroupShape> loadText(const std::string& text, const std::string& name) {
    LineReader in;
    in.openMemory(text, LineReader::Mode::Text);
    return readSexprModule(in, name);
}

// at() throws on an index past the end, so a short child list fails the test instead of reading
// out of range.
const LineShape& lineAt(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, Line);
    return static_cast<const LineShape&>(*g.children.at(i));
}

// Every loaded part is expected to end with this land. It sits at (0, 0) on the Origin layer with
// size index 8, is not square and has no pin number or pin name. The ASSERTs return only from this
// helper, not from the calling test.
void expectOriginMark(const GroupShape& part) {
    ASSERT_FALSE(part.children.empty());
    const Shape& last = *part.children.back();
    ASSERT_EQ(last.kind, Land);
    const auto& mark = static_cast<const LandShape&>(last);
    EXPECT_EQ(mark.x, 0);
    EXPECT_EQ(mark.y, 0);
    EXPECT_EQ(mark.sizeIndex, 8);
    EXPECT_EQ(mark.layer, Origin);
    EXPECT_EQ(mark.square, 0);
    EXPECT_EQ(mark.pinNumber, 0);
    EXPECT_FALSE(mark.pinName.has_value());
}

// Each test starts from a reset host configuration. The font file is written only on the first
// SetUp, because of the local static, but its path is installed again in every test.
class KicadSexprReader : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        static const std::string font = writeTestFont();
        setStrokeFontPath(font);
    }
};

// The board holds two modules with the same name. The first has a line from (1, 2) to (3, 4); the
// second has a line from (5, 6) to (7, 8). This lets a test tell which module was read.
const char kBoard[] =
    "(kicad_pcb (version 20171130) (host pcbnew 5.1)\n"
    "  (module Resistor_SMD:R_0805 (layer F.Cu) (tedit 5B36C52B)\n"
    "    (at 10 20)\n"
    "    (fp_line (start 1 2) (end 3 4) (layer F.SilkS) (width 0.12))\n"
    "  )\n"
    "  (module Resistor_SMD:R_0805 (layer F.Cu) (tedit 5B36C52B)\n"
    "    (fp_line (start 5 6) (end 7 8) (layer F.SilkS) (width 0.12))\n"
    "  )\n"
    ")\n";

}  // namespace

// The request "r_0805" matches "Resistor_SMD:R_0805" by the part after the colon, ignoring case.
// The part keeps the requested spelling as its name.
TEST_F(KicadSexprReader, FindsModuleAfterLibraryNicknameIgnoringCaseAndReadsTheFirst) {
    auto part = loadText(kBoard, "r_0805");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->name, std::optional<std::string>("r_0805"));
    EXPECT_FALSE(part->comment.has_value());
    // One line plus the origin mark. The module's (at 10 20) does not move the line, and y is
    // negated on reading (2 becomes -2).
    ASSERT_EQ(part->children.size(), 2u);
    const LineShape& line = lineAt(*part, 0);
    EXPECT_EQ(line.x, 1);
    EXPECT_EQ(line.y, -2);
    EXPECT_EQ(line.x2, 3);
    EXPECT_EQ(line.y2, -4);
    EXPECT_EQ(line.layer, TopSilk);
    expectOriginMark(*part);

    EXPECT_FALSE(loadText(kBoard, "R_0603"));
    // The library nickname on its own is not a module name.
    EXPECT_FALSE(loadText(kBoard, "Resistor_SMD"));
}

// Dwgs.User and F.CrtYd map to -1 in kicadLayer, so both texts are dropped. A module left with no
// shapes yields null rather than a part holding only the origin mark.
TEST_F(KicadSexprReader, ModuleWithOnlyTextsOffTheLayerTableGivesNothing) {
    const char file[] =
        "(module X (layer F.Cu)\n"
        "  (fp_text user R1 (at 0 0) (layer Dwgs.User)\n"
        "    (effects (font (size 1 1) (thickness 0.15))))\n"
        "  (fp_text user R2 (at 0 0) (layer F.CrtYd)\n"
        "    (effects (font (size 1 1) (thickness 0.15))))\n"
        ")\n";
    EXPECT_FALSE(loadText(file, "X"));
}

TEST_F(KicadSexprReader, ModuleLineRules) {
    // A colon without a following blank passes the line over; a name without
    // a colon ends at any control character; bytes above 127 belong to it.
    const char file[] =
        "  (MODULE lib:Skipped\n"
        "(module \x82\xA0\x82\xA2\tmore\n"
        "(fp_line (start 0 0) (end 1 0) (layer F.Cu) (width 0.2))\n"
        ")\n";
    // The sentinel value shows that firstModuleName writes the name only when it finds a module.
    std::string name = "unchanged";
    LineReader in;
    in.openMemory(file, LineReader::Mode::Text);
    // A return of 0 means a module was found. The first line is skipped as the existing comment
    // describes, and the name on the second line stops at the tab.
    EXPECT_EQ(firstModuleName(in, name), 0);
    EXPECT_EQ(name, "\x82\xA0\x82\xA2");
    EXPECT_TRUE(loadText(file, "\x82\xA0\x82\xA2"));
    EXPECT_FALSE(loadText(file, "Skipped"));

    LineReader none;
    // The only module line has "lib:x", a colon with no blank after it, so it is passed over. The
    // search returns 1 and leaves name as it was.
    none.openMemory("(kicad_pcb\n(module lib:x\n", LineReader::Mode::Text);
    EXPECT_EQ(firstModuleName(none, name), 1);
    EXPECT_EQ(name, "\x82\xA0\x82\xA2");

    EXPECT_EQ(moduleNameEnd(""), nullptr);
    const char* blankFirst = " ab c";
    // A leading blank is skipped, and the name "ab" ends at the blank that follows it, offset 3
    // from the start.
    EXPECT_EQ(moduleNameEnd(blankFirst), blankFirst + 3);
}

// The expectations show how items are gathered. An item starts at the first '(' and any text
// before it is dropped. Lines are joined until the parentheses balance. Blanks between a ')' and
// the next '(' and before a ')' are removed. A tab inside a word is removed, so "a\tb" becomes
// "ab". Once the input is used up, every further call returns an empty string.
TEST_F(KicadSexprReader, ItemsAreJoinedIntoOneLine) {
    LineReader in;
    in.openMemory(
        "  (fp_line\n  (start 0 0) (end 1 0)\n  (layer F.SilkS) (width 0.12))\n"
        "bare words (a\tb (c)  )\n)",
        LineReader::Mode::Text);
    EXPECT_STREQ(nextSexprItem(in), "(fp_line  (start 0 0)(end 1 0)(layer F.SilkS)(width 0.12))");
    EXPECT_STREQ(nextSexprItem(in), "(ab (c))");
    EXPECT_STREQ(nextSexprItem(in), ")");
    EXPECT_STREQ(nextSexprItem(in), "");
    EXPECT_STREQ(nextSexprItem(in), "");
}

// An item longer than kSexprItemChars is cut to exactly that length. The rest of its text is
// discarded, and the next call starts at the following item.
TEST_F(KicadSexprReader, OverlongItemIsCutAndTheRestReadOn) {
    const std::string longText(70000, 'a');
    LineReader in;
    in.openMemory("(fp_text " + longText + ")\n(pad 1)\n", LineReader::Mode::Text);
    const char* first = nextSexprItem(in);
    EXPECT_EQ(std::strlen(first), kSexprItemChars);
    EXPECT_EQ(std::string(first, 9), "(fp_text ");
    EXPECT_STREQ(nextSexprItem(in), "(pad 1)");
}

// Each head is padded past the item limit, so the reader cuts it with open parentheses left
// unclosed. The fp_line after it must still be read, which shows that the cut item did not swallow
// the following text.
TEST_F(KicadSexprReader, CutItemsOfEveryKindAreHandledWithinTheBuffer) {
    // Each item is cut before its closing parentheses; the handlers must stay
    // inside the text and the module must go on with the next item.
    const std::vector<std::string> heads = {
        "(fp_line (start 0 0)(end 1 0)(layer F.SilkS)(width ",
        "(pad 1 thru_hole oval (at 0 0)(size 1 2)(drill oval 0.5 1 (offset 0.1 ",
        "(pad 1 smd rect (at 0 0)(size 1 1)(layers F.Cu ",
        "(fp_text user R (at 0 0)(layer F.SilkS)(effects (font (size 1 1)(thickness ",
        "(fp_circle (center 0 0)(end 1 0)(layer F.SilkS)(width ",
        "(fp_arc (start 0 0)(end 1 0)(angle 90)(layer F.SilkS)(width ",
        "(fp_poly (pts (xy 0 0)(xy 1 0)(xy 1 1)(xy ",
    };
    for (const std::string& head : heads) {
        SCOPED_TRACE(head);
        std::string item = head;
        while (item.size() < kSexprItemChars) item += "(0 ";
        const std::string file = "(module M (layer F.Cu)\n" + item +
                                 "\n(fp_line (start 0 0) (end 2 0) (layer F.Cu) (width 0.2))\n)\n";
        auto part = loadText(file, "M");
        ASSERT_TRUE(part);
        ASSERT_GE(part->children.size(), 2u);
        // The last child is the origin mark, so the second-to-last child must be the fp_line with
        // x2 = 2 that follows the cut item.
        const Shape& beforeMark = *part->children[part->children.size() - 2];
        ASSERT_EQ(beforeMark.kind, Line);
        EXPECT_EQ(static_cast<const LineShape&>(beforeMark).x2, 2);
    }
}

// readNumbers returns how many list places it filled, up to the number of targets. A word that is
// not a number, such as "x", or empty text sets its target to 0 and still counts. A ')' ends the
// list. Every target starts at 7, so an untouched target is easy to see.
TEST_F(KicadSexprReader, ReadNumbersCountsTheListPlaces) {
    struct Case {
        const char* text;
        int count;
        double a, b, c;
    };
    const Case cases[] = {
        {"1.5 -2 )", 2, 1.5, -2, 7},
        {"1.5)", 1, 1.5, 7, 7},
        {"1 2 90 unlocked)", 3, 1, 2, 90},
        {"x 2", 2, 0, 2, 7},
        {"", 1, 0, 7, 7},
        {"nan 2 -inf", 3, 7, 2, 7},  // non-finite values leave their targets alone
        {"1   +.5", 2, 1, 0.5, 7},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.text);
        double a = 7, b = 7, c = 7;
        EXPECT_EQ(readNumbers(t.text, &a, &b, &c), t.count);
        EXPECT_EQ(a, t.a);
        EXPECT_EQ(b, t.b);
        EXPECT_EQ(c, t.c);
    }
    double a = 7, b = 7;
    // With only two targets, the third number is not counted, so the count is 2.
    EXPECT_EQ(readNumbers("1 2 3", &a, &b, nullptr), 2);
    // Neither empty text nor a single number has a following number to point at.
    EXPECT_EQ(nextNumberStart(""), nullptr);
    EXPECT_EQ(nextNumberStart("5"), nullptr);
}

// A trailing ')' ends the name. "F.cu" and "edge.cuts" are accepted but "f.Cu" is not, so case
// handling is not uniform across the name. Unmapped layers and partial names give -1.
TEST_F(KicadSexprReader, KicadLayerNames) {
    struct Case {
        const char* text;
        int layer;
    };
    const Case cases[] = {
        {"F.Cu)", TopCopper},      {"F.SilkS", TopSilk},      {"F.Mask", TopMask},
        {"F.Paste", TopPaste},     {"F.Fab", TopFab},         {"B.Cu", BottomCopper},
        {"B.SilkS", BottomSilk},   {"B.Mask", BottomMask},    {"B.Paste", BottomPaste},
        {"B.Fab)", BottomFab},     {"Edge.Cuts)", Outline},   {"F.cu", TopCopper},
        {"edge.cuts", Outline},    {"f.Cu", -1},              {"F.CrtYd", -1},
        {"Dwgs.User", -1},         {"F.", -1},                {"", -1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(kicadLayer(t.text), t.layer);
    }
}

namespace {

// Builds an fp_text item with the given text, (at …) values and layer. The font size defaults to
// "1 1" and the thickness is always 0.15.
std::string textItem(const std::string& text, const std::string& at, const std::string& layer,
                     const std::string& size = "1 1") {
    return "(fp_text user " + text + " (at " + at + ")(layer " + layer + ")(effects (font (size " +
           size + ")(thickness 0.15))))";
}

// The string is taken by value, so readFpText works on a writable buffer that this call owns and
// that lives until the call returns.
std::unique_ptr<GroupShape> text(std::string item) { return readFpText(item.data()); }

}  // namespace

// With size "1.2 0.8", the height is 1.2 and the pitch is 0.8. Four characters span 3.2, so the
// start is 2 - 3.2 / 2 = 0.4. The anchor y of 3 is negated to -3. Each test glyph is one stroke,
// so four characters give four lines.
TEST_F(KicadSexprReader, TextStartsHalfItsLengthBeforeTheAnchor) {
    auto g = text(textItem("RRRR", "2 3", "F.SilkS", "1.2 0.8"));
    ASSERT_TRUE(g);
    // Text groups carry the name " TEXT" and keep the source text as their comment.
    EXPECT_EQ(g->name, std::optional<std::string>(" TEXT"));
    EXPECT_EQ(g->comment, std::optional<std::string>("RRRR"));
    ASSERT_TRUE(g->text);
    EXPECT_DOUBLE_EQ(g->text->x, 0.4);
    EXPECT_EQ(g->text->y, -3);
    EXPECT_DOUBLE_EQ(g->text->pitch, 0.8);
    EXPECT_DOUBLE_EQ(g->text->height, 1.2);
    ASSERT_EQ(g->children.size(), 4u);
    const LineShape& first = lineAt(*g, 0);
    EXPECT_DOUBLE_EQ(first.x, 0.4);
    EXPECT_EQ(first.y, -3);
    EXPECT_DOUBLE_EQ(first.x2, 0.4 + 0.6);  // half the height: 16 of 32 grid units
    EXPECT_EQ(first.layer, TopSilk);
    EXPECT_EQ(first.sizeIndex, 1);  // thickness 0.15
}

TEST_F(KicadSexprReader, TextRules) {
    // Placeholders are dropped on the fabrication layers only.
    EXPECT_FALSE(text(textItem("%R", "0 0", "F.Fab")));
    EXPECT_FALSE(text(textItem("%R", "0 0", "B.Fab")));
    auto shown = text(textItem("%R", "0 0", "F.SilkS"));
    ASSERT_TRUE(shown);
    // Two children because '%' and 'R' each give one stroke. The placeholder text is drawn as
    // written, not replaced.
    EXPECT_EQ(shown->children.size(), 2u);
    EXPECT_EQ(shown->comment, std::optional<std::string>("%R"));

    // A quoted text containing a blank breaks the item.
    EXPECT_FALSE(text(textItem("\"R R\"", "0 0", "F.SilkS")));
    // Limits are signed: far left is kept, far right dropped.
    EXPECT_FALSE(text(textItem("R", "150 0", "F.SilkS")));
    EXPECT_FALSE(text(textItem("R", "0 150", "F.SilkS")));
    EXPECT_FALSE(text(textItem("R", "0 0", "F.SilkS", "150 1")));
    EXPECT_TRUE(text(textItem("R", "-150 -150", "F.SilkS")));
    // Missing pieces.
    EXPECT_FALSE(text(textItem("R", "1", "F.SilkS")));
    EXPECT_FALSE(text(textItem("R", "nan 0", "F.SilkS")));
    EXPECT_FALSE(text(textItem("R", "0 0", "F.SilkS", "1")));
    EXPECT_FALSE(text("(fp_text user R (at 0 0)(layer F.SilkS)(effects (font (size 1 1)(bold))))"));
    EXPECT_FALSE(text("(fp_text user R(at 0 0)(layer F.SilkS))"));
    EXPECT_FALSE(text("(fp_text user"));
}

// On B.SilkS the pitch becomes negative (-1), which mirrors the text. B.Paste keeps a positive
// pitch.
TEST_F(KicadSexprReader, BottomTextsAreMirroredAndRotatedTextsShiftAlongTheirDirection) {
    auto bottom = text(textItem("RR", "0 0", "B.SilkS"));
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom->text->pitch, -1);
    EXPECT_EQ(bottom->children.front()->kind, Line);
    EXPECT_EQ(static_cast<const LineShape&>(*bottom->children.front()).layer, BottomSilk);
    auto paste = text(textItem("RR", "0 0", "B.Paste"));
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->text->pitch, 1);

    // At 90 degrees the start moves down by height x n / 2.
    auto turned = text(textItem("RR", "1 -2 90", "F.SilkS", "2 1"));
    ASSERT_TRUE(turned);
    EXPECT_NEAR(turned->text->x, 1, 1e-12);
    EXPECT_DOUBLE_EQ(turned->text->y, 2 - 2);
    EXPECT_DOUBLE_EQ(turned->text->angle, kPi / 2);
}

// A text marked "hide" is still drawn. The part holds the text group and then the origin mark.
TEST_F(KicadSexprReader, TextOnlyPartEndsWithTheOriginMark) {
    const std::string file = "(module T (layer F.Cu)\n  (fp_text reference R (at 0 0) (layer F.SilkS) hide\n"
                             "    (effects (font (size 1 1) (thickness 0.15)))\n  )\n)\n";
    auto part = loadText(file, "T");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 2u);
    EXPECT_EQ(part->children[0]->kind, Group);
    expectOriginMark(*part);
}

// ---- real library files --------------------------------------------------------

namespace {

// The corpus path comes from a build definition. The tests that use it skip when the path is
// absent.
const fs::path kCorpus = TARV_CORPUS_DIR;

// Pads are the groups without a name. Texts are groups named " TEXT", so they are left out.
std::vector<const Shape*> padGroups(const GroupShape& part) {
    std::vector<const Shape*> pads;
    for (const auto& child : part.children)
        if (child->kind == Group && !static_cast<const GroupShape&>(*child).name) pads.push_back(child.get());
    return pads;
}

const GroupShape& groupOf(const Shape* s) { return static_cast<const GroupShape&>(*s); }

// Reads the layer of every child, treating each one as a PrimitiveShape. The result lists the
// layers in child order.
std::vector<int> layersOf(const GroupShape& g) {
    std::vector<int> layers;
    for (const auto& c : g.children) layers.push_back(static_cast<const PrimitiveShape&>(*c).layer);
    return layers;
}

}  // namespace

// Gathers the board plus every .kicad_mod file in two library folders, then loads every name that
// listParts reports for each file. Each loaded part must end with the origin mark.
TEST_F(KicadSexprReader, EveryModuleOfTheRealFilesLoads) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    std::vector<fs::path> files = {kCorpus / "kicad_pcb" / "LNA915.kicad_pcb"};
    for (const char* dir : {"Resistors_ThroughHole.pretty", "Diode_SMD.pretty"})
        for (const auto& e : fs::directory_iterator(kCorpus / "kicad_mod" / dir))
            if (e.path().extension() == ".kicad_mod") files.push_back(e.path());
    ASSERT_GT(files.size(), 170u);
    int loaded = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<std::string> names = listParts(file.string());
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) {
            auto part = loadPart(KicadSexprLibrary, file.string(), name);
            ASSERT_TRUE(part) << name;
            expectOriginMark(*part);
            ++loaded;
        }
    }
    EXPECT_GE(loaded, 177 + 2);
}

// Eight silkscreen and fabrication lines remain after the dropped courtyard lines. The five pad
// children come in a fixed layer order: both coppers, both masks, then the hole.
TEST_F(KicadSexprReader, ThroughHoleResistorGivesItsPadsAndLines) {
    const fs::path file = kCorpus / "kicad_mod" / "Resistors_ThroughHole.pretty" /
                          "R_Axial_DIN0204_L3.6mm_D1.6mm_P5.08mm_Horizontal.kicad_mod";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    auto part = loadPart(KicadSexprLibrary, file.string(),
                         "R_Axial_DIN0204_L3.6mm_D1.6mm_P5.08mm_Horizontal");
    ASSERT_TRUE(part);
    int lines = 0;
    for (const auto& c : part->children) lines += c->kind == Line;
    EXPECT_EQ(lines, 8);  // the four courtyard lines are on a layer the host lacks
    auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 2u);
    const GroupShape& pad1 = groupOf(pads[0]);
    EXPECT_EQ(layersOf(pad1), (std::vector<int>{TopCopper, BottomCopper, TopMask, BottomMask, Holes}));
    const auto& copper = static_cast<const LandShape&>(*pad1.children[0]);
    EXPECT_EQ(copper.sizeIndex, 22);  // 1.4
    EXPECT_EQ(copper.pinNumber, 1);
    EXPECT_EQ(static_cast<const LandShape&>(*pad1.children[2]).sizeIndex, 23);  // 1.5
    EXPECT_EQ(static_cast<const LandShape&>(*pad1.children[4]).sizeIndex, 12);  // 0.7
    // The second pad is an oval with equal sides, drawn as a circle.
    const GroupShape& pad2 = groupOf(pads[1]);
    // The oval pad with equal sides still yields five children, like pad 1, with a round land as
    // its copper.
    ASSERT_EQ(pad2.children.size(), 5u);
    const auto& land2 = static_cast<const LandShape&>(*pad2.children[0]);
    EXPECT_EQ(land2.kind, Land);
    EXPECT_EQ(land2.x, 5.08);
    EXPECT_EQ(land2.y, 0);
    EXPECT_EQ(land2.pinNumber, 2);
}

// An SMD pad gives copper, mask and paste in that order, and its copper is a Rect rather than a
// land.
TEST_F(KicadSexprReader, SmdDiodeAndOffsetDrillFootprints) {
    const fs::path dir = kCorpus / "kicad_mod" / "Diode_SMD.pretty";
    if (!fs::exists(dir)) GTEST_SKIP() << "no corpus";
    auto sod = loadPart(KicadSexprLibrary, (dir / "D_SOD-123.kicad_mod").string(), "D_SOD-123");
    ASSERT_TRUE(sod);
    auto pads = padGroups(*sod);
    ASSERT_EQ(pads.size(), 2u);
    const GroupShape& pad1 = groupOf(pads[0]);
    EXPECT_EQ(layersOf(pad1), (std::vector<int>{TopCopper, TopMask, TopPaste}));
    const auto& rect = static_cast<const RectShape&>(*pad1.children[0]);
    EXPECT_EQ(rect.kind, Rect);
    EXPECT_EQ(rect.x, -1.65);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.pinNumber, 1);
    EXPECT_EQ(static_cast<const RectShape&>(*groupOf(pads[1]).children[0]).x, 1.65);

    const char* melf = "D_MELF-RM10_Universal_Handsoldering";
    auto part = loadPart(KicadSexprLibrary, (dir / (std::string(melf) + ".kicad_mod")).string(), melf);
    ASSERT_TRUE(part);
    pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 2u);
    const GroupShape& offsetPad = groupOf(pads[0]);
    // The offset-drill pad has seven children: two copper shapes on each side, both masks, and the
    // hole as the last child (index 6).
    EXPECT_EQ(layersOf(offsetPad), (std::vector<int>{TopCopper, TopCopper, BottomCopper, BottomCopper,
                                                     TopMask, BottomMask, Holes}));
    const auto& hole = static_cast<const LandShape&>(*offsetPad.children[6]);
    EXPECT_EQ(hole.x, -5);  // the drill offset does not move the hole
    EXPECT_EQ(hole.sizeIndex, 20);  // 1.19888 is nearest to 1.2
}

// Board modules carry a library nickname, and the lookup by the bare name still finds them.
TEST_F(KicadSexprReader, BoardModulesAreFoundByTheirNamesAlone) {
    const fs::path file = kCorpus / "kicad_pcb" / "LNA915.kicad_pcb";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    auto kit = loadPart(KicadSexprLibrary, file.string(), "SMA-KIT-1.5MF");
    ASSERT_TRUE(kit);
    auto pads = padGroups(*kit);
    // Pads are counted without the text groups. The first pad has no top layers, so its copper and
    // pin number go on BottomCopper.
    ASSERT_EQ(pads.size(), 22u);
    // The first pad is on the bottom side only: the pin goes on the bottom copper.
    const GroupShape& first = groupOf(pads[0]);
    EXPECT_EQ(layersOf(first), (std::vector<int>{BottomCopper, BottomMask}));
    const auto& bottom = static_cast<const RectShape&>(*first.children[0]);
    EXPECT_EQ(bottom.pinNumber, 4);
    EXPECT_EQ(bottom.x, 11.49);
    EXPECT_EQ(bottom.y, -3.185);
    // The second is a plated hole.
    EXPECT_EQ(layersOf(groupOf(pads[1])),
              (std::vector<int>{TopCopper, BottomCopper, TopMask, BottomMask, Holes}));

    auto chip = loadPart(KicadSexprLibrary, file.string(), "0402");
    ASSERT_TRUE(chip);
    pads = padGroups(*chip);
    ASSERT_EQ(pads.size(), 2u);
    const auto& c9 = static_cast<const RectShape&>(*groupOf(pads[0]).children[0]);
    EXPECT_EQ(c9.x, -0.5334);
    EXPECT_EQ(c9.pinNumber, 1);
}

// Rect pads are checked on centre, size and angle, with degrees converted to radians. Round lands
// are checked on centre and on the size index that nearestLineDef picks for the expected diameter.
TEST_F(KicadSexprReader, RealFootprintsPadTable) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus";
    // Pad count, then the first copper shape of some pads: centre and size as
    // KiCad shows them in the footprint's own frame (a board module's
    // rotation taken off its pads' angles).
    struct PadCheck {
        std::size_t pad;
        double x, y, width, height, angle;  // angle in degrees; land: width = diameter
    };
    struct Case {
        std::string file, name;
        std::size_t pads;
        std::vector<PadCheck> checks;
    };
    const std::string kmod = (kCorpus / "kicad_mod").string();
    const std::string lna = (kCorpus / "kicad_pcb" / "LNA915.kicad_pcb").string();
    const Case cases[] = {
        // 0402 placed at 90 degrees, pads written at 90: upright 0.508 x 0.5588 pads.
        {lna, "0402", 2, {{0, -0.5334, 0, 0.5588, 0.508, 90}, {1, 0.5334, 0, 0.5588, 0.508, 90}}},
        // F5Q placed at 270, pads written at 270: 0.4 x 0.25 across, 0.25 x 0.4 upright.
        {lna, "F5Q", 5, {{0, -0.495, 0, 0.4, 0.25, 0}, {1, 0.395, -0.325, 0.4, 0.25, 90}}},
        // Placed at 0: as written.
        {lna, "TSLP-7-1", 21, {{0, 0.45, -0.4, 0.3, 0.3, 0}}},
        // The copper of a drill offset pad sits at -5 + 1.1; its mirror image at 5 - 1.1.
        {kmod + "/Diode_SMD.pretty/D_MELF-RM10_Universal_Handsoldering.kicad_mod",
         "D_MELF-RM10_Universal_Handsoldering", 2,
         {{0, -3.9, 0, 4.5, 2.7, 0}, {1, 3.9, 0, 4.5, 2.7, 0}}},
        {kmod + "/Diode_SMD.pretty/D_SOD-123.kicad_mod", "D_SOD-123", 2,
         {{0, -1.65, 0, 1.2, 0.9, 90}}},
        {kmod + "/Resistors_ThroughHole.pretty/R_Axial_DIN0204_L3.6mm_D1.6mm_P5.08mm_Horizontal.kicad_mod",
         "R_Axial_DIN0204_L3.6mm_D1.6mm_P5.08mm_Horizontal", 2,
         {{0, 0, 0, 1.4, 1.4, 0}, {1, 5.08, 0, 1.4, 1.4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = loadPart(KicadSexprLibrary, c.file, c.name);
        ASSERT_TRUE(part);
        auto pads = padGroups(*part);
        ASSERT_EQ(pads.size(), c.pads);
        for (const PadCheck& k : c.checks) {
            SCOPED_TRACE(k.pad);
            const Shape& first = *groupOf(pads.at(k.pad)).children.at(0);
            if (first.kind == Rect) {
                const auto& r = static_cast<const RectShape&>(first);
                EXPECT_NEAR(r.x, k.x, 1e-9);
                EXPECT_NEAR(r.y, k.y, 1e-9);
                EXPECT_NEAR(r.width, k.width, 1e-9);
                EXPECT_NEAR(r.height, k.height, 1e-9);
                EXPECT_NEAR(r.angle, k.angle * kPi / 180, 1e-9);
            } else {
                ASSERT_EQ(first.kind, Land);
                const auto& l = static_cast<const LandShape&>(first);
                EXPECT_NEAR(l.x, k.x, 1e-9);
                EXPECT_NEAR(l.y, k.y, 1e-9);
                EXPECT_EQ(l.sizeIndex, nearestLineDef(k.width));
            }
        }
    }
}

// The board's layers section renames copper layers 0 and 31 and quotes some names. Both the
// renamed and the quoted names must still resolve for this module. The six children are two lines,
// three pads and the origin mark.
TEST_F(KicadSexprReader, BoardRotationAndRenamedCopperLayers) {
    const std::string board =
        "(kicad_pcb (version 20171130) (host pcbnew 5.1)\n"
        "  (layers\n"
        "    (0 C1F signal)\n"
        "    (1 In1.Cu signal)\n"
        "    (31 \"C16B\" signal)\n"
        "    (36 B.SilkS user)\n"
        "  )\n"
        "  (module Lib:U1 (layer C1F) (tedit 0)\n"
        "    (at 50 50 90)\n"
        "    (fp_line (start 0 0) (end 1 0) (layer C1F) (width 0.2))\n"
        "    (fp_line (start 0 0) (end 1 0) (layer \"B.SilkS\") (width 0.2))\n"
        "    (pad 1 smd rect (at 1 2 90) (size 1 0.5) (layers C1F F.Paste F.Mask))\n"
        "    (pad \"2\" smd rect (at -1 2 180) (size 1 0.5) (layers C16B))\n"
        "    (pad 3 thru_hole circle (at 0 0) (size 1.5 1.5) (drill 0.8) (layers C1F C16B *.Mask))\n"
        "  )\n"
        ")\n";
    auto part = loadText(board, "U1");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.size(), 6u);
    EXPECT_EQ(lineAt(*part, 0).layer, TopCopper);
    EXPECT_EQ(lineAt(*part, 1).layer, BottomSilk);
    auto pads = padGroups(*part);
    ASSERT_EQ(pads.size(), 3u);
    // Pad 1 was written at 90 on a module at 90: a 1 x 0.5 pad lying along x.
    const GroupShape& p1 = groupOf(pads[0]);
    EXPECT_EQ(layersOf(p1), (std::vector<int>{TopCopper, TopMask, TopPaste}));
    const auto& r1 = static_cast<const RectShape&>(*p1.children[0]);
    // The pad's y of 2 comes out as -2. Its written 90 minus the module's 90 leaves angle 0, so
    // the 1 × 0.5 pad lies along x.
    EXPECT_EQ(r1.x, 1);
    EXPECT_EQ(r1.y, -2);
    EXPECT_DOUBLE_EQ(r1.width, 1);
    EXPECT_NEAR(r1.angle, 0, 1e-12);
    EXPECT_EQ(r1.pinNumber, 1);
    // Pad "2" at 180 on the module at 90: turned by 90 in the footprint.
    const GroupShape& p2 = groupOf(pads[1]);
    // C16B maps to layer 31 and so gives bottom copper. This pad lists no mask or paste layers.
    EXPECT_EQ(layersOf(p2), (std::vector<int>{BottomCopper}));
    const auto& r2 = static_cast<const RectShape&>(*p2.children[0]);
    EXPECT_NEAR(r2.angle, kPi / 2, 1e-12);
    EXPECT_EQ(r2.pinNumber, 2);
    EXPECT_EQ(layersOf(groupOf(pads[2])),
              (std::vector<int>{TopCopper, BottomCopper, TopMask, BottomMask, Holes}));
    // The board's names hold only while its module is read.
    EXPECT_EQ(padLayerSet("C1F C16B)"), 0u);
    EXPECT_EQ(kicadLayer("C1F)"), -1);
}

// The text's 90 minus the module's 90 gives angle 0. The expected start is x = 1 - 0.8 × 4 / 2 =
// -0.6, and the anchor y of 2 is negated to -2.
TEST_F(KicadSexprReader, BoardRotationIsTakenOffTextAngles) {
    // A text written at 90 on a module placed at 90 runs along x in the
    // footprint: with (size 1 0.8) and two characters it starts 0.8 left of x.
    const std::string board =
        "(kicad_pcb (version 20171130)\n"
        "  (module Lib:U2 (layer F.Cu)\n"
        "    (at 10 10 90)\n"
        "    (fp_text reference \x82\x71\x82\x71 (at 1 2 90) (layer F.SilkS)\n"
        "      (effects (font (size 1 0.8) (thickness 0.15))))\n"
        "  )\n"
        ")\n";
    auto part = loadText(board, "U2");
    ASSERT_TRUE(part);
    ASSERT_EQ(part->children.front()->kind, Group);
    const auto& text = static_cast<const GroupShape&>(*part->children.front());
    ASSERT_TRUE(text.text);
    EXPECT_NEAR(text.text->angle, 0, 1e-12);
    EXPECT_NEAR(text.text->x, 1 - 0.8 * 4 / 2, 1e-12);
    EXPECT_NEAR(text.text->y, -2, 1e-12);
}

// Runs the library tool on one footprint and sends its JSON to a temporary file named after the
// process id. The paths are single-quoted for the shell, and the command must exit with 0. The
// output file is deleted right after it is read.
TEST_F(KicadSexprReader, CommandLineDumpsARealFootprint) {
    const fs::path file = kCorpus / "kicad_mod" / "Diode_SMD.pretty" / "D_SOD-123.kicad_mod";
    if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
    const std::string out = (fs::temp_directory_path() /
                             ("tarv_sexpr_dump_" + std::to_string(getpid()) + ".json")).string();
    const std::string cmd = std::string(TARV_TARVLIB) + " dump '" + file.string() +
                            "' --index 0 --json > '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(out);
    EXPECT_NE(json.find("\"name\":\"D_SOD-123\""), std::string::npos);
    // Pad 1's x of -1.65 is printed with 17 significant digits, so it appears as
    // -1.6499999999999999.
    EXPECT_NE(json.find("\"x\":-1.6499999999999999"), std::string::npos);
}
