#pragma once
// Pad numbers in the preview: where the pin name or number of each pad is
// written and how large, worked out from the part and the mapping alone,
// so that every view writes the same labels.
#include <bitset>
#include <string>
#include <vector>

#include "model/Shape.h"
#include "preview/PreviewCanvas.h"
#include "preview/PreviewRenderer.h"

namespace tarv {

// Labels smaller than this many pixels are left out: they cannot be read.
constexpr int kPadLabelMinPixels = 7;
// Nor are labels drawn larger than this.
constexpr int kPadLabelMaxPixels = 64;
// Characters of a pin name that are written; the rest is left off.
constexpr std::size_t kPadLabelMaxBytes = 24;

struct PadLabel {
    int x = 0, y = 0;   // the pad's centre, pixels (y down)
    int height = 0;     // character height, pixels
    std::string text;   // UTF-8
    int32_t layer = 0;  // the pad's layer
};

// One label for every primitive that carries a pin (a pin name, else a pin
// number other than 0): the name shown decoded (as part names are), at the
// pad's centre (a land's or rectangle's centre, a line's middle, an arc's
// middle), as high as lets it fit across the pad. A pad whose label would
// be smaller than kPadLabelMinPixels, or whose centre is off the surface, has
// none; the same text at the same pixel is written once. Labels never cover
// one another: one that would overlap a label before it (stacked pads) is
// shrunk, else moved just below or above its place, else left out. Pads on
// hidden layers have none. Child order.
std::vector<PadLabel> padLabels(const PreviewTransform& t, const GroupShape& part,
                                const std::bitset<256>& hidden = {});

// The box a label's text takes (pixels, y down): left, top, right, bottom.
void padLabelBox(const PadLabel& label, int& left, int& top, int& right, int& bottom);

// Writes the labels of padLabels on the canvas: in black on a pad filled in
// a light colour (filled: copper is filled; allLayers: every layer is), in
// white otherwise.
void drawPadLabels(const PreviewTransform& t, PreviewCanvas& canvas, const GroupShape& part,
                   bool filled, const std::bitset<256>& hidden = {}, bool allLayers = false);

}  // namespace tarv
