#pragma once
// Which pure colour of a picture is painted on which input layer, with which
// fill line and at which size. One process-wide record, kept from picture to
// picture while the program runs and never saved.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/BitmapPicture.h"

namespace tarv {

// The seven pure colours and, as the eighth row, black: the ink of most
// logos, painted only where the user assigns it a layer.
constexpr int kBitmapColourCount = 8;
constexpr int kBlackRow = 7;
constexpr int kBitmapLayerCount = 6;  // input layer k is host layer k
constexpr int kFillWidthCount = 5;
constexpr int kMaxSizeIndex = 7;

struct BitmapColour {
    uint8_t r, g, b;
    const char* name;
    // red + 256 green + 65536 blue, as pixel values compare.
    uint32_t value() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
};

// The recognised colours in row order: red, green, blue, yellow, magenta,
// cyan, white, then black (every channel at most 192 before reduction).
extern const BitmapColour BitmapColours[kBitmapColourCount];

// The fill line choices as the dialog lists them ("0.05" ... "0.2" mm).
extern const char* const FillWidthTexts[kFillWidthCount];

// Nominal fill width in mm of a fill index; any index outside 0..4 gives 0.05.
double nominalFillWidth(int32_t fillIndex);

struct BitmapInputSettings {
    // Bit k-1 of row r set: colour r is painted on input layer k (only the
    // low 6 bits count). Defaults: red 1, green 2, ..., cyan 6, white and
    // black none.
    std::array<int32_t, kBitmapColourCount> layerMasks{1, 2, 4, 8, 16, 32, 0, 0};
    int32_t fillIndex = 2;  // 0.1 mm
    int32_t sizeIndex = 0;  // cell size sizeIndex + 1 pixels
    // The picture being listed or loaded; none otherwise.
    const BitmapPicture* currentPicture = nullptr;
};

// The process-wide record.
BitmapInputSettings& bitmapInputSettings();

// Bit r set when some pixel of the picture equals colour row r exactly
// (a transparent pixel, once reduced, equals none).
uint32_t presentColours(const BitmapPicture& picture);

// Bit r set when colour row r goes to at least one input layer.
uint32_t assignedColours(const BitmapInputSettings& settings);

// The size list for a picture of W x H pixels and the fill width written as
// fillText (mm): "%.1f X %.1f" of X = W * f * 0.84, Y = H * f * 0.84, then of
// X/d, Y/d for d = 2..8 while both stay at least 1. Entry n is the size that
// size index n gives.
std::vector<std::string> sizeListTexts(const std::string& fillText, int32_t width, int32_t height);

}  // namespace tarv
