#pragma once
// The preview surface with GDI: one-pixel solid pens (one per palette
// entry, made once) drawing into a DIB section through a memory device
// context with the R2_MERGEPEN mix, so lines and circles combine with what
// is there by OR; a set pixel replaces it. present() copies the surface to
// a window's device context.
#include <windows.h>

#include <string>

#include "preview/PreviewCanvas.h"

namespace tarv::win32 {

class GdiCanvas : public PreviewCanvas {
public:
    GdiCanvas();
    ~GdiCanvas() override;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    // Makes the surface w x h pixels (kept when the size is the same) and
    // names the window present() shows it in (none: present does nothing).
    void prepare(int w, int h, HWND target);

    int width() const override { return w_; }
    int height() const override { return h_; }
    void clear() override;
    void selectColour(int paletteIndex) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void setPixel(int x, int y, Rgb colour) override;
    void fullCircle(int cx, int cy, int r) override;
    void fillPolygon(const PixelPoint* points, int count, FillMode mode) override;
    void drawText(int x, int y, int pixelHeight, const std::string& text, Rgb colour) override;
    int textWidth(int pixelHeight, const std::string& text) const override;
    void present() override;

    // Copies the surface to dc at (0, 0).
    void copyTo(HDC dc) const;
    // Takes other's picture: its size (as prepare) and its pixels.
    void copyFrom(const GdiCanvas& other);
    // The surface's pixels, top row first, 0x00RRGGBB each (none before prepare).
    const uint32_t* pixels() const { return bits_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    HPEN pens_[16] = {};
    HBRUSH brushes_[16] = {};
    int colour_ = 0;
    HGDIOBJ previousPen_ = nullptr;
    uint32_t* bits_ = nullptr;
    int w_ = 0, h_ = 0;
    HWND target_ = nullptr;
};

}  // namespace tarv::win32
