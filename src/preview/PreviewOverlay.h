#pragma once
// What the preview shows over the picture of the part: the legend of layer
// colours, a measurement and a tip. It changes with every move of the
// mouse, so views draw it on a copy of the kept picture instead of drawing
// the part again; drawn here through the canvas, every view shows the same.
#include <string>
#include <vector>

#include "preview/PreviewCanvas.h"

namespace tarv {

// The legend's layout, pixels: rows from the top left corner.
constexpr int kLegendMargin = 6;
constexpr int kLegendRowHeight = 16;
constexpr int kLegendTextPixels = 11;
constexpr int kLegendSwatch = 10;

struct LegendRow {
    // The swatch: one palette colour, or two merged by OR as the picture
    // merges them (copper on both sides of a through-hole pad).
    int colours[2] = {0, 0};
    int colourCount = 1;
    std::string text;     // UTF-8
    bool hidden = false;  // the layer is switched off: a hollow swatch, grey text
};

struct PreviewOverlay {
    std::vector<LegendRow> legend;
    // A measurement from one pixel to another, with its text beside the end.
    bool measuring = false;
    PixelPoint from, to;
    std::string measureText;
    // Lines of a tip beside the pixel tipAt (none: no tip).
    std::vector<std::string> tip;
    PixelPoint tipAt;
    bool empty() const { return legend.empty() && !measuring && tip.empty(); }
    bool operator==(const PreviewOverlay& o) const;
    bool operator!=(const PreviewOverlay& o) const { return !(*this == o); }
};

// Draws the overlay on the canvas (over what is there) without clearing or
// presenting it.
void drawPreviewOverlay(PreviewCanvas& canvas, const PreviewOverlay& overlay);

// The legend row under pixel (x, y), or -1.
int legendRowAt(const PreviewOverlay& overlay, int x, int y);

// The legend's width in pixels, from the longest text.
int legendWidth(const PreviewOverlay& overlay);

}  // namespace tarv
