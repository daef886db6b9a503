#pragma once
// The host editor's definition tables read from its configuration file
// tarv.ini: aperture widths, layer names and colours, favourite libraries and
// the layer pairs exchanged when a part is mirrored. One process-wide
// configuration that every reader sees after the latest loadHostConfig.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv {

struct Rgb {
    uint8_t r, g, b;
};

// 16 fixed colours; a layer's colour is Palette[LayerColorTable[layer]].
extern const Rgb Palette[16];

struct HostConfig {
    double lineDef[256];                          // LineDefTable, mm
    double flshDef[256];                          // FlshDefTable, mm
    std::optional<std::string> layerName[256];    // LayerNameTable
    int32_t layerColor[256];                      // LayerColorTable, 0..15
    std::vector<std::string> libraryFiles;        // LibraryFileList, at most 256
    uint8_t swapLayer[256];                       // SwapLayerMap

    // Every table at its built-in default.
    void reset();
};

constexpr int kMaxLibraryFiles = 256;
// A configuration is read up to this many bytes; the rest of a larger file
// (only a wrong or damaged file is one) is ignored.
constexpr std::size_t kMaxConfigBytes = std::size_t(1) << 20;

// The process-wide tables.
HostConfig& hostConfig();

// Resets every table to its default, then reads the file at path (its
// first kMaxConfigBytes); a file that cannot be opened, or is no regular
// file, leaves the defaults.
void loadHostConfig(const std::string& path);

// Index of the LineDefTable entry closest to width (ties: lowest index).
int nearestLineDef(double width);
// The same in FlshDefTable, the sides of square lands.
int nearestFlshDef(double side);
// LineDefTable index of the line used to fill a rectangular pad a x b.
int padFillLineDef(double a, double b);
// Removes every trailing CR and LF in place.
void stripLineEnd(std::string& text);
void stripLineEnd(char* text);
// The same on a view: the text without its trailing CR and LF characters.
std::string_view withoutLineEnd(std::string_view text);

}  // namespace tarv
