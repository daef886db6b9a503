#pragma once
// The entry of the module tarvrender.so, which draws the preview with Qt.
#include <cstddef>

#include "model/Shape.h"
#include "preview/PreviewCanvas.h"

namespace tarv {
using DrawPreviewFn = void (*)(PreviewCanvas&, const GroupShape&);
// Takes the PNG's bytes (context: the caller's own).
using PngSinkFn = void (*)(void* context, const char* bytes, std::size_t count);
}

// Draws the part with draw (the program's drawPreview) on a w x h QImage
// and hands its PNG encoding to sink; 0 on success, -1 when it cannot be
// encoded. Writing the file is the caller's, so that every write is checked.
extern "C" int tarvRenderPng(const tarv::GroupShape* part, int w, int h, tarv::PngSinkFn sink,
                             void* context, tarv::DrawPreviewFn draw);
using TarvRenderPngFn = decltype(&tarvRenderPng);
