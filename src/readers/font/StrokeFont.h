#pragma once
// Texts of foreign footprints drawn with the host editor's stroke font
// "tarvfont.dat": each character becomes strokes of its full-width glyph.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

struct TextStyle {
    double angle = 0;        // degrees, counter-clockwise
    double height = 1;       // mm, at least 0.01
    double pitch = 1;        // mm, at least 0.01
    int32_t widthIndex = 0;  // LineDefTable index of the strokes
    int32_t layer = 0;
    int32_t mirrored = 0;
};

// The font file used by textToStrokes: tarvfont.dat beside the program
// unless a path was set (the command line's --font, tests).
void setStrokeFontPath(const std::string& path);
std::string strokeFontPath();

// Where the viewer's font lies: tarvfont.dat beside the host configuration
// file in use when it opens there, else beside the program (folder ending
// with '/'), whether or not it opens.
std::string findStrokeFont(const std::string& hostConfigPath, const std::string& programFolder);

// A " TEXT" group of strokes for text starting at (x, y); none for an empty
// text, a missing font, a non-finite position or size, or a text without
// any stroke. style is changed in place (angle made non-negative, pitch and
// height raised to 0.01).
std::unique_ptr<GroupShape> textToStrokes(double x, double y, const char* text, TextStyle& style);

// Layout of the font file.
constexpr long kFontIndexOffset = 128;
constexpr int kFontIndexRows = 60;
constexpr int kFontIndexColumns = 188;
constexpr std::size_t kGlyphReadSize = 516;

// The font file at strokeFontPath(), opened raw, or none.
std::unique_ptr<LineReader> openStrokeFont();

// Feeds one byte of code page 932 text; returns the 16-bit code (first byte
// in the low 8 bits) of the character the previous byte(s) complete, or 0.
// The one pending byte is per thread; nextCharCode(0) after a text resets it.
uint16_t nextCharCode(uint8_t byte);

// Index row and column of a double-byte code; false when it has no glyph.
bool glyphIndexPosition(uint16_t code, int& row, int& column);

// 0 with font positioned at the glyph record of code, 1 when it has none.
int seekGlyph(uint16_t code, LineReader& font);

// The stroke codes of one glyph record, bounded by the bytes actually read.
struct StrokeCursor {
    const uint8_t* next;
    const uint8_t* end;
    int remaining;  // codes the record still claims
};

// -1 when the codes are used up (or run past the bytes read), else the pen
// flag (0 or 0x80) of the next code, with (gx, gy) moved as it says.
int nextStrokeCode(StrokeCursor& cursor, int& gx, int& gy);

}  // namespace tarv
