#pragma once
// The drawing surface of the preview. The viewer and the command line
// realise it on a QImage; tests record the operations. Every operation is
// one that GDI offers as well, so a Win32 view realises the same surface
// (named beside each).
#include <string>

#include "config/HostConfig.h"

namespace tarv {

// A vertex of a filled polygon, in pixels (y down).
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint& o) const { return x == o.x && y == o.y; }
};

// How fillPolygon paints.
enum class FillMode {
    Merge,  // the selected colour, merged by OR (GDI: the pen's brush, R2_MERGEPEN)
    Erase,  // black, replacing what is there (GDI: R2_BLACK)
};

class PreviewCanvas {
public:
    virtual ~PreviewCanvas() = default;
    // Client size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Fills the whole surface with black (GDI: FillRect, BLACK_BRUSH).
    virtual void clear() = 0;
    // Following lines, circles and Merge fills use Palette[paletteIndex],
    // 1 pixel wide (GDI: SelectObject of that index's pen and brush).
    virtual void selectColour(int paletteIndex) = 0;
    virtual void moveTo(int x, int y) = 0;  // GDI: MoveToEx
    // A 1-pixel line from the current point, merged by OR; (x, y) becomes
    // the current point (GDI: LineTo).
    virtual void lineTo(int x, int y) = 0;
    // One pixel that replaces what is there (GDI: SetPixel).
    virtual void setPixel(int x, int y, Rgb colour) = 0;
    // A 1-pixel circle outline, merged by OR (GDI: AngleArc).
    virtual void fullCircle(int cx, int cy, int r) = 0;
    // Fills the inside of the closed polygon of count points (count < 3:
    // nothing) as mode says, by the even-odd rule (a ring is one polygon of
    // its two circles). Which pixels on the edge count as inside is the
    // canvas's own rule: the renderer draws the outline over every Merge
    // fill. The outline itself is not drawn (GDI: Polygon in the ALTERNATE
    // fill mode with the null pen).
    virtual void fillPolygon(const PixelPoint* points, int count, FillMode mode) = 0;
    // Writes text (UTF-8) centred on (x, y), its characters pixelHeight
    // high, in colour over what is there; between the glyphs nothing
    // changes (GDI: CreateFont, SetBkMode TRANSPARENT, SetTextColor,
    // TextOut at the centre less half the extent). A canvas without fonts
    // writes nothing.
    virtual void drawText(int x, int y, int pixelHeight, const std::string& text, Rgb colour) = 0;
    // The width in pixels that drawText gives text at pixelHeight (its ink,
    // as it is centred), or -1 when the canvas cannot tell; callers then
    // estimate it (GDI: GetTextExtentPoint32).
    virtual int textWidth(int pixelHeight, const std::string& text) const {
        (void)pixelHeight;
        (void)text;
        return -1;
    }
    // Shows the surface (GDI: BitBlt, SRCCOPY).
    virtual void present() = 0;
};

}  // namespace tarv
