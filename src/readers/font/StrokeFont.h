#pragma once
// Texts of foreign footprints drawn with the host editor's stroke font
// "tarvfont.dat": each character becomes strokes of its full-width glyph.
#include <cstdint>
#include <memory>
#include <string>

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

// A " TEXT" group of strokes for text starting at (x, y); none for an empty
// text, a missing font or a text without any stroke. style is changed in
// place (angle made non-negative, pitch and height raised to 0.01).
std::unique_ptr<GroupShape> textToStrokes(double x, double y, const char* text, TextStyle& style);

}  // namespace tarv
