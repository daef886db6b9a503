#pragma once
// The entry of the module tarvrender.so, which draws the preview with Qt.
#include "model/Shape.h"
#include "preview/PreviewCanvas.h"

namespace tarv {
using DrawPreviewFn = void (*)(PreviewCanvas&, const GroupShape&);
}

// Draws the part with draw (the program's drawPreview) on a w x h QImage
// and saves it as PNG at path; 0 on success, -1 when it cannot be written.
extern "C" int tarvRenderPng(const tarv::GroupShape* part, int w, int h, const char* path,
                             tarv::DrawPreviewFn draw);
using TarvRenderPngFn = decltype(&tarvRenderPng);
