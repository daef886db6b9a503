/*
 * Holds the colour table, the fill-width choices and the process-wide settings record. From a
 * picture and the settings it derives which colour rows appear and which are assigned a layer, and
 * it builds the texts of the size list.
 */
#include "bitmap/BitmapSettings.h"

#include <cstdio>
#include <cstdlib>

namespace tarv {

const BitmapColour BitmapColours[kBitmapColourCount] = {
    {255, 0, 0, "red"},      {0, 255, 0, "green"},   {0, 0, 255, "blue"},
    {255, 255, 0, "yellow"}, {255, 0, 255, "magenta"}, {0, 255, 255, "cyan"},
    {255, 255, 255, "white"}, {0, 0, 0, "black"},
};

const char* const FillWidthTexts[kFillWidthCount] = {"0.05", "0.08", "0.1", "0.15", "0.2"};

double nominalFillWidth(int32_t fillIndex) {
    static const double widths[kFillWidthCount] = {0.05, 0.08, 0.1, 0.15, 0.2};
    return fillIndex >= 0 && fillIndex < kFillWidthCount ? widths[fillIndex] : 0.05;
}

BitmapInputSettings& bitmapInputSettings() {
    static BitmapInputSettings settings;
    return settings;
}

uint32_t presentColours(const BitmapPicture& picture) {
    const uint32_t all = (1u << kBitmapColourCount) - 1;
    uint32_t found = 0;
    // Scanning stops after the row in which all eight bits have been found.
    for (int32_t y = 0; y < picture.height && found != all; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            uint32_t v = picture.value(x, y);
            for (int r = 0; r < kBitmapColourCount; ++r)
                if (v == BitmapColours[r].value()) found |= 1u << r;
        }
    }
    return found;
}

uint32_t assignedColours(const BitmapInputSettings& settings) {
    uint32_t rows = 0;
    for (int r = 0; r < kBitmapColourCount; ++r)
        if (settings.layerMasks[r] & ((1 << kBitmapLayerCount) - 1)) rows |= 1u << r;
    return rows;
}

std::vector<std::string> sizeListTexts(const std::string& fillText, int32_t width, int32_t height) {
    // Unparsable text gives 0, so both sides are 0 and the list holds only its first entry.
    double f = std::strtod(fillText.c_str(), nullptr);
    // A width of 1000 with f 0.1 gives 84.0.
    double x = width * f * 0.84;
    double y = height * f * 0.84;
    std::vector<std::string> out;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.1f X %.1f", x, y);
    out.emplace_back(buf);
    for (int d = 2; d <= 8; ++d) {
        // The list ends at the first divisor that takes either side below 1; 84 / 8 = 10.5 is
        // still listed.
        if (!(x / d >= 1 && y / d >= 1)) break;
        std::snprintf(buf, sizeof buf, "%.1f X %.1f", x / d, y / d);
        out.emplace_back(buf);
    }
    return out;
}

}  // namespace tarv
