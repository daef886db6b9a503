#pragma once
// The drawing surface of the preview. The viewer and the command line
// realise it on a QImage; tests record the operations.
#include "config/HostConfig.h"

namespace tarv {

class PreviewCanvas {
public:
    virtual ~PreviewCanvas() = default;
    // Client size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Fills the whole surface with black.
    virtual void clear() = 0;
    // Following lines and circles use Palette[paletteIndex], 1 pixel wide.
    virtual void selectColour(int paletteIndex) = 0;
    virtual void moveTo(int x, int y) = 0;
    // A 1-pixel line from the current point, merged by OR; (x, y) becomes
    // the current point.
    virtual void lineTo(int x, int y) = 0;
    // One pixel that replaces what is there.
    virtual void setPixel(int x, int y, Rgb colour) = 0;
    // A 1-pixel circle outline, merged by OR.
    virtual void fullCircle(int cx, int cy, int r) = 0;
    // Shows the surface.
    virtual void present() = 0;
};

}  // namespace tarv
