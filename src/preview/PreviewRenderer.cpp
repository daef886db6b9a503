#include "preview/PreviewRenderer.h"

namespace tarv {

// The renderer comes with the viewer; until then the preview stays black.
void drawPreview(PreviewCanvas& canvas, const GroupShape&) {
    canvas.clear();
    canvas.present();
}

}  // namespace tarv
