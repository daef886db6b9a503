/*
 * Draws a part into a Qt image and passes its PNG bytes to the caller's sink. The entry has C
 * linkage and default visibility so the program can find it by name, and the drawing routine comes
 * from the program.
 */
#include "cli/render/RenderModule.h"

#include <QBuffer>
#include <QByteArray>

#include "platform/QImageCanvas.h"

extern "C" __attribute__((visibility("default"))) int tarvRenderPng(const tarv::GroupShape* part,
                                                                    int w, int h, tarv::PngSinkFn sink,
                                                                    void* context,
                                                                    tarv::DrawPreviewFn draw) {
    // A QImage needs no QGuiApplication, so this runs without a display.
    tarv::QImageCanvas canvas(w, h);
    draw(canvas, *part);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !canvas.image().save(&buffer, "PNG")) return -1;
    sink(context, png.constData(), static_cast<std::size_t>(png.size()));
    return 0;
}
