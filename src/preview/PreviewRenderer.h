#pragma once
// Draws a part into the preview: scaled to fit, centred, y up, every shape
// as thin outlines in its layer's palette colour on black.
#include "model/Shape.h"
#include "preview/PreviewCanvas.h"

namespace tarv {

// Clears the canvas, draws the part scaled to fit and presents it.
void drawPreview(PreviewCanvas& canvas, const GroupShape& part);

}  // namespace tarv
