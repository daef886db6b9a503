#pragma once
// Draws a part into the preview: scaled to fit, centred, y up, every shape
// as thin outlines in its layer's palette colour on black.
#include <bitset>

#include "model/Shape.h"
#include "preview/PreviewCanvas.h"

namespace tarv {

// The colours of the 16 one-pixel pens, in palette order. Canvases build
// their pens from this table once.
struct LayerPens {
    Rgb colour[16];
};

// Prepares the pen table (on the first call) and returns it.
const LayerPens& createLayerPens();

// The mapping of one drawing from part millimetres (y up) to pixels (y
// down): px = trunc(s (x + ox) + 0.5), py = H - trunc(s (y + oy) + 0.5).
struct PreviewTransform {
    int width = 0;           // W, pixels
    int height = 0;          // H, pixels
    double scale = 0;        // s, pixels per millimetre
    double ox = 0, oy = 0;   // offsets, millimetres
    int currentColour = -1;  // palette index selected last, -1 none yet
};

// Fits the bounds box (min, max) into a W x H surface: the scale is 0.95 of
// the smaller ratio, at most 30, and the box centre lands on pixel
// (W/2, H/2) rounded down. False (and nothing to draw) for an empty or
// inverted box, a surface without pixels, or values that are not finite.
bool fitPreviewTransform(PreviewTransform& t, int w, int h, Point min, Point max);

// Clears the canvas, draws the part scaled to fit and presents it: the
// defined picture, thin outlines only.
void drawPreview(PreviewCanvas& canvas, const GroupShape& part);

// What the preview may show besides the defined outlines; all off by
// default, which draws the defined picture.
struct PreviewOptions {
    // Copper (the layers TopCopper and BottomCopper) drawn filled, as
    // footprint browsers show pads, and drill holes (lands on Holes)
    // punched black; every other layer keeps its outlines.
    bool filledPads = false;
    // The pin name (else the pin number) of every pad written on it.
    bool padNumbers = false;
    // Every stroke, land and text filled in its layer's colour (holes
    // punched black), as PCB editors show a footprint; wins over filledPads.
    bool solid = false;
    // Grid dots under the part at a 1-2-5 step that follows the zoom.
    bool grid = false;
    // The grid's steps in mils rather than millimetres.
    bool mils = false;
    // Layers (0..255) left out of the picture and its labels.
    std::bitset<256> hiddenLayers;
    bool operator==(const PreviewOptions& o) const {
        return filledPads == o.filledPads && padNumbers == o.padNumbers && solid == o.solid &&
               grid == o.grid && mils == o.mils && hiddenLayers == o.hiddenLayers;
    }
    bool operator!=(const PreviewOptions& o) const { return !(*this == o); }
};

// The smallest grid step (millimetres) of the 1-2-5 series in the unit
// (millimetres, or mils with mils) whose dots lie at least minPixels apart
// at scale pixels per millimetre; 0 for a scale that is not usable.
double previewGridStep(double scale, bool mils, double minPixels = 12);

// Clears the canvas, draws the part filling it (the scale is not capped as
// in the defined picture, see fillPreviewTransform) and presents it; the
// default options otherwise.
void drawPreviewFilling(PreviewCanvas& canvas, const GroupShape& part);

// Clears the canvas, draws the part with view (a zoomed or moved mapping;
// null: fitted exactly as drawPreview above) and options, and presents it.
// A view made for another surface size is taken with the same centre. With
// a null view and the default options the picture is drawPreview's, pixel
// for pixel.
void drawPreview(PreviewCanvas& canvas, const GroupShape& part, const PreviewTransform* view,
                 const PreviewOptions& options);

// Draws one shape (a group: all its shapes, in child order) with t.
void drawShapeOutline(PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape);

// Draws a circle or arc of pixel radius r around the unflipped pixel centre
// (cx, cy), counter-clockwise from a0 to a1 (radians, y up), as chords of
// about 1 to 5 pixels; a sweep of a full turn is one circle.
void drawArcPolyline(PreviewCanvas& canvas, int h, double cx, double cy, double r, double a0,
                     double a1);

}  // namespace tarv
