#include "cli/render/RenderModule.h"

#include <QString>

#include "platform/QImageCanvas.h"

extern "C" __attribute__((visibility("default"))) int tarvRenderPng(const tarv::GroupShape* part,
                                                                    int w, int h, const char* path,
                                                                    tarv::DrawPreviewFn draw) {
    // A QImage needs no QGuiApplication, so this runs without a display.
    tarv::QImageCanvas canvas(w, h);
    draw(canvas, *part);
    return canvas.image().save(QString::fromLocal8Bit(path), "PNG") ? 0 : -1;
}
