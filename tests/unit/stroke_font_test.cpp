#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "readers/font/StrokeFont.h"
#include "readers/font/StrokeFontTables.h"

namespace {

using tarv::GroupShape;
using tarv::LineShape;
using tarv::TextStyle;

// Codes as the reader sees them: the first byte in the low 8 bits.
constexpr uint16_t code(uint8_t first, uint8_t second) {
    return static_cast<uint16_t>(first | (second << 8));
}
constexpr uint16_t kWideA = code(0x82, 0x60);
constexpr uint16_t kWideB = code(0x82, 0x61);
constexpr uint16_t kKanaA = code(0x83, 0x41);     // a
constexpr uint16_t kKanaGa = code(0x83, 0x4B);    // ga
constexpr uint16_t kKanaPa = code(0x83, 0x70);    // pa
constexpr uint16_t kKanaBa = code(0x83, 0x6F);    // ba
constexpr uint16_t kDakuten = code(0x81, 0x4A);   // voicing mark
constexpr uint16_t kWideYen = code(0x81, 0x8F);

// Stroke codes of the glyph grid.
uint8_t drawX(int x) { return static_cast<uint8_t>(0x80 | 0x20 | x); }
uint8_t drawY(int y) { return static_cast<uint8_t>(0x80 | 0x40 | y); }
std::vector<uint8_t> moveTo(int x, int y) { return {static_cast<uint8_t>(0x60 | x), static_cast<uint8_t>(y)}; }
std::vector<uint8_t> drawTo(int x, int y) { return {static_cast<uint8_t>(0xE0 | x), static_cast<uint8_t>(y)}; }

// A glyph record: the count byte n, then the given codes.
std::vector<uint8_t> record(int n, std::vector<std::vector<uint8_t>> codes) {
    std::vector<uint8_t> r{static_cast<uint8_t>(n)};
    for (auto& c : codes) r.insert(r.end(), c.begin(), c.end());
    return r;
}

// Writes a small tarvfont.dat into a private temp folder and points the
// converter at it; records are placed after the index in the order given.
class FontFile {
public:
    FontFile() {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tarv_font_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        bytes_.assign(tarv::kFontIndexOffset + 3 * tarv::kFontIndexRows * tarv::kFontIndexColumns, 0);
    }
    ~FontFile() {
        tarv::setStrokeFontPath("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void glyph(uint16_t c, const std::vector<uint8_t>& rec) {
        int row = 0;
        int column = 0;
        ASSERT_TRUE(tarv::glyphIndexPosition(c, row, column));
        entryAt(row, column, rec);
    }
    // A record under any index entry, also ones no code should reach.
    void entryAt(int row, int column, const std::vector<uint8_t>& rec) {
        setEntry(row, column, static_cast<long>(bytes_.size()));
        bytes_.insert(bytes_.end(), rec.begin(), rec.end());
    }
    void setEntry(int row, int column, long offset) {
        std::size_t at = tarv::kFontIndexOffset + 3 * (row * tarv::kFontIndexColumns + column);
        bytes_[at] = offset & 0xFF;
        bytes_[at + 1] = (offset >> 8) & 0xFF;
        bytes_[at + 2] = (offset >> 16) & 0xFF;
    }
    // Writes the file and makes it the font in use; a real font has more
    // bytes after a record, so some padding follows unless the test needs
    // the last record to end the file.
    void install(bool pad = true) {
        if (pad) bytes_.insert(bytes_.end(), 16, 0);
        std::string path = (dir_ / "tarvfont.dat").string();
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes_.data(), 1, bytes_.size(), f), bytes_.size());
        std::fclose(f);
        tarv::setStrokeFontPath(path);
    }
    std::string missingPath() const { return (dir_ / "none" / "tarvfont.dat").string(); }

private:
    std::filesystem::path dir_;
    std::vector<uint8_t> bytes_;
};

const LineShape& lineAt(const GroupShape& g, std::size_t i) {
    EXPECT_EQ(g.children.at(i)->kind, tarv::Line);
    return static_cast<const LineShape&>(*g.children.at(i));
}

struct Seg {
    double x, y, x2, y2;
};

void expectLines(const GroupShape& g, const std::vector<Seg>& want, double tol = 0) {
    ASSERT_EQ(g.children.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const LineShape& l = lineAt(g, i);
        SCOPED_TRACE("stroke " + std::to_string(i));
        if (tol == 0) {
            EXPECT_DOUBLE_EQ(l.x, want[i].x);
            EXPECT_DOUBLE_EQ(l.y, want[i].y);
            EXPECT_DOUBLE_EQ(l.x2, want[i].x2);
            EXPECT_DOUBLE_EQ(l.y2, want[i].y2);
        } else {
            EXPECT_NEAR(l.x, want[i].x, tol);
            EXPECT_NEAR(l.y, want[i].y, tol);
            EXPECT_NEAR(l.x2, want[i].x2, tol);
            EXPECT_NEAR(l.y2, want[i].y2, tol);
        }
    }
}

// Glyph A: a move to (2, 4) and a stroke to (10, 20). Glyph B: strokes
// along x to (8, 0), then along y to (8, 16).
void addAB(FontFile& font) {
    font.glyph(kWideA, record(2, {moveTo(2, 4), drawTo(10, 20)}));
    font.glyph(kWideB, record(2, {{drawX(8)}, {drawY(16)}}));
}

TEST(StrokeFont, TextABDrawsScaledGlyphsOnePitchApart) {
    FontFile font;
    addAB(font);
    font.install();
    TextStyle style;
    style.angle = 0;
    style.pitch = 1;
    style.height = 2;
    style.widthIndex = 7;
    style.layer = tarv::TopSilk;
    auto g = tarv::textToStrokes(0, 0, "AB", style);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, std::optional<std::string>(" TEXT"));
    EXPECT_EQ(g->comment, std::optional<std::string>("AB"));
    ASSERT_NE(g->text, nullptr);
    EXPECT_EQ(g->text->x, 0);
    EXPECT_EQ(g->text->y, 0);
    EXPECT_EQ(g->text->pitch, 1);
    EXPECT_EQ(g->text->height, 2);
    EXPECT_EQ(g->text->angle, 0);
    // k = 2 / 32 mm per grid unit.
    expectLines(*g, {{0.125, 0.25, 0.625, 1.25}, {1, 0, 1.5, 0}, {1.5, 0, 1.5, 1}});
    for (const auto& child : g->children) {
        const auto& l = static_cast<const LineShape&>(*child);
        EXPECT_EQ(l.sizeIndex, 7);
        EXPECT_EQ(l.layer, tarv::TopSilk);
        EXPECT_EQ(l.square, 0);
    }
}

TEST(StrokeFont, MirroredTextRunsTowardsMinusX) {
    FontFile font;
    addAB(font);
    font.install();
    TextStyle style;
    style.pitch = 1;
    style.height = 2;
    style.mirrored = 1;
    auto g = tarv::textToStrokes(0, 0, "AB", style);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->text->pitch, -1);
    EXPECT_EQ(style.pitch, 1);
    expectLines(*g, {{-0.125, 0.25, -0.625, 1.25}, {-1, 0, -1.5, 0}, {-1.5, 0, -1.5, 1}});
}

TEST(StrokeFont, AngleRotatesGlyphsAndAdvance) {
    FontFile font;
    addAB(font);
    font.install();
    TextStyle style;
    style.angle = 90;
    style.pitch = 1;
    style.height = 32;  // one millimetre per grid unit
    auto g = tarv::textToStrokes(5, 5, "AB", style);
    ASSERT_NE(g, nullptr);
    // (u, v) -> (x - v, y + u); the second character starts at (5, 6).
    expectLines(*g, {{1, 7, -15, 15}, {5, 6, 5, 14}, {5, 14, -11, 14}}, 1e-12);
}

// One marker glyph per character: a single stroke along x whose length is
// the marker, so the drawn sequence can be read back as (slot, marker).
using Drawn = std::vector<std::pair<int, int>>;

Drawn readBack(const GroupShape* g, double pitch) {
    Drawn out;
    if (!g) return out;
    for (const auto& child : g->children) {
        const auto& l = static_cast<const LineShape&>(*child);
        out.emplace_back(static_cast<int>(std::lround(l.x / pitch)), static_cast<int>(std::lround(l.x2 - l.x)));
    }
    return out;
}

TEST(StrokeFont, CharacterConversionAndAdvance) {
    FontFile font;
    const std::pair<uint16_t, int> markers[] = {{kWideA, 1},   {kWideB, 2},   {kKanaGa, 3},
                                                {kKanaA, 4},   {kDakuten, 5}, {kKanaPa, 6},
                                                {kKanaBa, 7},  {kWideYen, 10}};
    for (auto [c, m] : markers) font.glyph(c, record(1, {{drawX(m)}}));
    font.entryAt(31, 0, record(1, {{drawX(8)}}));    // row 31 (lead byte 0xE0) is never used
    font.entryAt(0, 124, record(1, {{drawX(9)}}));   // where a cut-off 0x82 would land
    font.setEntry(1, 0, 0xFFFFFF);                   // 0x82 0x40: offset past the end of the file
    font.install();

    struct Case {
        const char* text;
        Drawn drawn;
    } cases[] = {
        {"AB", {{0, 1}, {1, 2}}},
        {" A", {{1, 1}}},                    // ideographic space without a glyph still advances
        {"\tA\x01\x7F", {{0, 1}}},           // control bytes neither draw nor advance
        {"\xB6\xDE" "A", {{0, 3}, {1, 1}}},  // ka + voicing mark: one character, ga
        {"\xB1\xDE", {{0, 4}, {1, 5}}},      // a cannot be voiced: a, then the mark
        {"\xCA\xDF", {{0, 6}}},              // ha + semi-voicing mark: pa
        {"\xCA\xDE", {{0, 7}}},              // ha + voicing mark: ba
        {"\xE0\x40" "A", {{1, 1}}},          // lead byte 0xE0 advances, draws nothing
        {"\x82\x40" "A", {{1, 1}}},          // unreadable record advances, draws nothing
        {"\x83\x41", {{0, 4}}},              // double-byte text is taken as it stands
        {"\\", {{0, 10}}},                   // backslash is the full-width yen sign
        {"A\x82", {{0, 1}}},                 // a lead byte cut off by the end draws no other glyph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextStyle style;
        style.pitch = 100;
        style.height = 32;
        auto g = tarv::textToStrokes(0, 0, c.text, style);
        EXPECT_EQ(readBack(g.get(), 100), c.drawn);
        if (g) {
            EXPECT_EQ(g->comment, std::optional<std::string>(c.text));
        }
    }
}

TEST(StrokeFont, PendingByteIsResetAtTheStart) {
    FontFile font;
    font.glyph(kWideA, record(1, {{drawX(1)}}));
    font.install();
    tarv::nextCharCode(0);
    tarv::nextCharCode(0x82);  // a lead byte left pending by earlier use
    TextStyle style;
    style.pitch = 100;
    style.height = 32;
    auto g = tarv::textToStrokes(0, 0, "A", style);
    EXPECT_EQ(readBack(g.get(), 100), (Drawn{{0, 1}}));
}

TEST(StrokeFont, WideTablesGiveTheDoubleByteCodes) {
    const std::pair<uint8_t, uint16_t> wide[] = {
        {0x20, 0x8140}, {0x22, 0x8168}, {0x27, 0x8166}, {0x2D, 0x817C}, {0x30, 0x824F},
        {0x41, 0x8260}, {0x5C, 0x818F}, {0x60, 0x814D}, {0x61, 0x8281}, {0x7E, 0x8160},
        {0xA0, 0x8140}, {0xA1, 0x8142}, {0xA6, 0x8392}, {0xB1, 0x8341}, {0xDD, 0x8393},
        {0xDE, 0x814A}, {0xDF, 0x814B},
    };
    for (auto [byte, bytes] : wide) {
        SCOPED_TRACE(byte);
        tarv::nextCharCode(0);
        EXPECT_EQ(tarv::nextCharCode(byte), 0);
        EXPECT_EQ(tarv::nextCharCode(0), code(bytes >> 8, bytes & 0xFF));
    }
    const std::tuple<uint8_t, uint8_t, uint16_t> voiced[] = {
        {0xB6, 0xDE, 0x834B}, {0xC4, 0xDE, 0x8368}, {0xCA, 0xDE, 0x836F},
        {0xCE, 0xDE, 0x837B}, {0xCA, 0xDF, 0x8370}, {0xCE, 0xDF, 0x837C},
    };
    for (auto [kana, mark, bytes] : voiced) {
        SCOPED_TRACE(kana);
        tarv::nextCharCode(0);
        tarv::nextCharCode(kana);
        EXPECT_EQ(tarv::nextCharCode(mark), code(bytes >> 8, bytes & 0xFF));
        EXPECT_EQ(tarv::nextCharCode(0), 0);
    }
    // Control bytes and the bytes outside both tables give nothing.
    for (uint8_t byte : {0x09, 0x7F, 0x80, 0xFD, 0xFF}) {
        tarv::nextCharCode(0);
        tarv::nextCharCode(byte);
        EXPECT_EQ(tarv::nextCharCode('A'), 0) << int(byte);
    }
    tarv::nextCharCode(0);
}

TEST(StrokeFont, AngleIsMadeNonNegativeAndReduced) {
    FontFile font;
    font.glyph(kWideA, record(1, {{drawX(8)}}));
    font.install();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double angle, styleAngle, recordAngle;
    } cases[] = {
        {-90, 270, 270 * tarv::kPi / 180},
        {450, 450, tarv::kPi / 2},
        {-720, 0, 0},
        {std::nan(""), 0, 0},
        {-inf, 0, 0},
        {inf, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        TextStyle style;
        style.angle = c.angle;
        auto g = tarv::textToStrokes(0, 0, "A", style);
        ASSERT_NE(g, nullptr);
        EXPECT_DOUBLE_EQ(style.angle, c.styleAngle);
        EXPECT_DOUBLE_EQ(g->text->angle, c.recordAngle);
    }
    // Huge angles end in range instead of looping for ever.
    for (double huge : {-1e300, -std::numeric_limits<double>::max(), 1e300}) {
        SCOPED_TRACE(huge);
        TextStyle style;
        style.angle = huge;
        auto g = tarv::textToStrokes(0, 0, "A", style);
        ASSERT_NE(g, nullptr);
        if (huge < 0) {
            EXPECT_GE(style.angle, 0);
            EXPECT_LT(style.angle, 360);
        }
        EXPECT_TRUE(std::isfinite(g->text->angle));
        EXPECT_GE(g->text->angle, 0);
        EXPECT_LT(g->text->angle, 2 * tarv::kPi);
        const auto& l = lineAt(*g, 0);
        EXPECT_TRUE(std::isfinite(l.x2) && std::isfinite(l.y2));
    }
}

TEST(StrokeFont, PitchAndHeightAreRaisedInTheCallersStyle) {
    FontFile font;
    font.glyph(kWideA, record(1, {{drawX(16)}}));
    font.install();
    TextStyle style;
    style.pitch = 0;
    style.height = 0.005;
    auto g = tarv::textToStrokes(0, 0, "AA", style);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(style.pitch, 0.01);
    EXPECT_EQ(style.height, 0.01);
    EXPECT_EQ(g->text->pitch, 0.01);
    EXPECT_EQ(g->text->height, 0.01);
    expectLines(*g, {{0, 0, 0.005, 0}, {0.01, 0, 0.015, 0}});
}

TEST(StrokeFont, PenMovesBelowOneMicronDrawNothing) {
    FontFile font;
    // At k = 0.01 / 32 mm: x 1 (0.0003 mm), x 4 (0.0009 mm further), x 8 (0.00125 mm further).
    font.glyph(kWideA, record(3, {{drawX(1)}, {drawX(4)}, {drawX(8)}}));
    font.glyph(kWideB, record(1, {{drawX(3)}}));
    font.install();
    TextStyle style;
    style.height = 0.01;
    auto g = tarv::textToStrokes(0, 0, "A", style);
    ASSERT_NE(g, nullptr);
    const double k = 0.01 / 32;
    expectLines(*g, {{4 * k, 0, 8 * k, 0}});
    // A text whose only move is too short gives no group at all.
    style = TextStyle{};
    style.height = 0.01;
    EXPECT_EQ(tarv::textToStrokes(0, 0, "B", style), nullptr);
}

TEST(StrokeFont, RecordsAreReadOnlyAsFarAsTheyGo) {
    FontFile font;
    // Claims 1 code but is followed by more: only the first counts.
    font.glyph(kWideB, record(1, {{drawX(8)}, {drawY(8)}}));
    // Claims 255 codes at the very end of the file, the last one cut in half.
    font.glyph(kWideA, record(255, {{drawX(8)}, {drawY(8)}, {0xE0 | 2}}));
    font.install(false);
    TextStyle style;
    style.height = 32;
    style.pitch = 100;
    auto g = tarv::textToStrokes(0, 0, "BA", style);
    ASSERT_NE(g, nullptr);
    expectLines(*g, {{0, 0, 8, 0}, {100, 0, 108, 0}, {108, 0, 108, 8}});
}

TEST(StrokeFont, RecordShorterThanThreeBytesDrawsNothing) {
    FontFile font;
    font.glyph(kWideA, record(1, {{drawX(8)}}));  // two bytes, then the end of the file
    font.install(false);
    TextStyle style;
    EXPECT_EQ(tarv::textToStrokes(0, 0, "A", style), nullptr);
}

TEST(StrokeFont, NoGroupForEmptyTextMissingFontOrNonFiniteInput) {
    FontFile font;
    addAB(font);
    font.install();
    TextStyle style;
    EXPECT_EQ(tarv::textToStrokes(0, 0, "", style), nullptr);
    EXPECT_EQ(tarv::textToStrokes(0, 0, nullptr, style), nullptr);
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf}) {
        TextStyle s;
        EXPECT_EQ(tarv::textToStrokes(bad, 0, "A", s), nullptr);
        EXPECT_EQ(tarv::textToStrokes(0, bad, "A", s), nullptr);
        s.height = bad;
        EXPECT_EQ(tarv::textToStrokes(0, 0, "A", s), nullptr);
        s = TextStyle{};
        s.pitch = bad;
        EXPECT_EQ(tarv::textToStrokes(0, 0, "A", s), nullptr);
    }
    EXPECT_NE(tarv::textToStrokes(0, 0, "A", style), nullptr);
    tarv::setStrokeFontPath(font.missingPath());
    EXPECT_EQ(tarv::textToStrokes(0, 0, "A", style), nullptr);
}

TEST(StrokeFont, BundledFontDrawsR1WithinItsBox) {
    const std::string path = std::string(TARV_BIN_DIR) + "/tarvfont.dat";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    tarv::setStrokeFontPath(path);
    TextStyle style;
    style.height = 1.5;
    style.pitch = 1.5;
    auto g = tarv::textToStrokes(0, 0, "R1", style);
    tarv::setStrokeFontPath("");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, std::optional<std::string>(" TEXT"));
    EXPECT_EQ(g->comment, std::optional<std::string>("R1"));
    // Every stroke stays inside its character's cell: one pitch wide, one height tall.
    int strokes[2] = {0, 0};
    for (const auto& child : g->children) {
        ASSERT_EQ(child->kind, tarv::Line);
        const auto& l = static_cast<const LineShape&>(*child);
        const int cell = std::min(l.x, l.x2) < 1.5 ? 0 : 1;
        ++strokes[cell];
        for (auto [px, py] : {std::pair{l.x, l.y}, std::pair{l.x2, l.y2}}) {
            EXPECT_GE(px, cell * 1.5);
            EXPECT_LE(px, (cell + 1) * 1.5);
            EXPECT_GE(py, 0);
            EXPECT_LE(py, 1.5);
        }
    }
    EXPECT_GT(strokes[0], 0);
    EXPECT_GT(strokes[1], 0);
}

}  // namespace
