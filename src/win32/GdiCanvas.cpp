/*
 * Implements PreviewCanvas on a GDI memory device context that holds a 32-bit, top-down DIB
 * section. The constructor makes one pen and one brush per palette entry from createLayerPens and
 * sets the R2_MERGEPEN mix. prepare creates or replaces the bitmap; until it does, clear,
 * fillPolygon, drawText and copyTo do nothing and textWidth returns -1. fillPolygon and drawText
 * switch pen, brush, mix or font only for their own call and restore them, so later lines keep the
 * OR mix. present copies the surface to the target window named in prepare, and pixels exposes it
 * for reading.
 */
#include "win32/GdiCanvas.h"

#include <vector>

#include "preview/PreviewRenderer.h"
#include "win32/WinText.h"

namespace tarv::win32 {

// The context is compatible with the screen. Width 0 makes each pen one pixel wide at any scale.
// The first pen selection returns the context's original pen, kept for the destructor. The hollow
// brush keeps any closed shape drawn with the default brush an outline.
GdiCanvas::GdiCanvas() {
    dc_ = CreateCompatibleDC(nullptr);
    const LayerPens& colours = createLayerPens();
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = colours.colour[i];
        pens_[i] = CreatePen(PS_SOLID, 0, RGB(c.r, c.g, c.b));
        brushes_[i] = CreateSolidBrush(RGB(c.r, c.g, c.b));
    }
    previousPen_ = SelectObject(dc_, pens_[0]);
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    SetROP2(dc_, R2_MERGEPEN);
}

// The original pen and bitmap are selected back first, because GDI does not delete objects still
// selected into a context.
GdiCanvas::~GdiCanvas() {
    SelectObject(dc_, previousPen_);
    if (bitmap_) {
        SelectObject(dc_, previousBitmap_);
        DeleteObject(bitmap_);
    }
    for (HPEN pen : pens_) DeleteObject(pen);
    for (HBRUSH brush : brushes_) DeleteObject(brush);
    DeleteDC(dc_);
}

// Negative sizes become 0. A surface of the same size is kept with its pixels, though the target
// is still replaced. A zero width or height leaves no bitmap and a 0 x 0 size.
void GdiCanvas::prepare(int w, int h, HWND target) {
    target_ = target;
    w = w > 0 ? w : 0;
    h = h > 0 ? h : 0;
    if (bitmap_ && w == w_ && h == h_) return;
    if (bitmap_) {
        SelectObject(dc_, previousBitmap_);
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
        bits_ = nullptr;
    }
    w_ = w;
    h_ = h;
    if (w == 0 || h == 0) return;
    // 32 bits, top row first, so the pixels can be read as they are shown.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down. With 32 bits, each row is exactly w words, so
    // pixel (x, y) is bits_[y * w + x].
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) {
        // On failure width() and height() report 0, matching the missing surface.
        w_ = h_ = 0;
        return;
    }
    bits_ = static_cast<uint32_t*>(bits);
    previousBitmap_ = SelectObject(dc_, bitmap_);
}

void GdiCanvas::clear() {
    if (!bitmap_) return;
    RECT all{0, 0, w_, h_};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void GdiCanvas::selectColour(int paletteIndex) {
    // An index outside 0 to 15 falls back to 0, e.g. 16 selects pen 0. colour_ also picks the
    // brush that fillPolygon uses.
    colour_ = (paletteIndex >= 0 && paletteIndex < 16) ? paletteIndex : 0;
    SelectObject(dc_, pens_[colour_]);
}

void GdiCanvas::moveTo(int x, int y) { MoveToEx(dc_, x, y, nullptr); }

void GdiCanvas::lineTo(int x, int y) { LineTo(dc_, x, y); }

void GdiCanvas::setPixel(int x, int y, Rgb colour) { SetPixel(dc_, x, y, RGB(colour.r, colour.g, colour.b)); }

void GdiCanvas::fullCircle(int cx, int cy, int r) {
    if (r < 0) return;
    // AngleArc draws from the current point to the arc's start first; start there.
    MoveToEx(dc_, cx + r, cy, nullptr);
    AngleArc(dc_, cx, cy, static_cast<DWORD>(r), 0.0f, 360.0f);
}

// ALTERNATE fills by the even-odd rule. Erase paints black with R2_BLACK; other modes OR the
// palette brush in with R2_MERGEPEN. The previous mix, brush and pen are restored afterwards.
void GdiCanvas::fillPolygon(const PixelPoint* points, int count, FillMode mode) {
    if (!bitmap_ || !points || count < 3) return;
    std::vector<POINT> corners(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) corners[static_cast<std::size_t>(i)] = POINT{points[i].x, points[i].y};
    // The outline is the renderer's to draw: the null pen leaves it out.
    HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
    HGDIOBJ brush = SelectObject(dc_, mode == FillMode::Erase ? GetStockObject(BLACK_BRUSH) : brushes_[colour_]);
    const int rop = SetROP2(dc_, mode == FillMode::Erase ? R2_BLACK : R2_MERGEPEN);
    SetPolyFillMode(dc_, ALTERNATE);
    Polygon(dc_, corners.data(), count);
    SetROP2(dc_, rop);
    SelectObject(dc_, brush);
    SelectObject(dc_, pen);
}

// Text is centred on (x, y): text measuring 40 by 12 pixels at (100, 50) starts at (80, 44). The
// negative height asks for a character height of pixelHeight pixels. The font is made and deleted
// on every call.
void GdiCanvas::drawText(int x, int y, int pixelHeight, const std::string& text, Rgb colour) {
    if (!bitmap_ || text.empty() || pixelHeight <= 0) return;
    const std::wstring wide = widen(text);
    HFONT font = CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Arial");
    if (!font) return;
    HGDIOBJ previous = SelectObject(dc_, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(colour.r, colour.g, colour.b));
    // Text replaces the pixels under its glyphs, whatever the line mix.
    const int rop = SetROP2(dc_, R2_COPYPEN);
    TextOutW(dc_, x - extent.cx / 2, y - extent.cy / 2, wide.c_str(), static_cast<int>(wide.size()));
    SetROP2(dc_, rop);
    SelectObject(dc_, previous);
    DeleteObject(font);
}

// Uses the same font as drawText, so the measured width matches the drawn text. Returns -1 when
// there is no surface, the text is empty, the height is not positive, or font creation or
// measuring fails.
int GdiCanvas::textWidth(int pixelHeight, const std::string& text) const {
    if (!bitmap_ || text.empty() || pixelHeight <= 0) return -1;
    const std::wstring wide = widen(text);
    HFONT font = CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"Arial");
    if (!font) return -1;
    HGDIOBJ previous = SelectObject(dc_, font);
    SIZE extent{};
    const bool ok = GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &extent) != FALSE;
    SelectObject(dc_, previous);
    DeleteObject(font);
    return ok ? static_cast<int>(extent.cx) : -1;
}

// The window's device context is released right after the copy.
void GdiCanvas::present() {
    if (!target_) return;
    if (HDC dc = GetDC(target_)) {
        copyTo(dc);
        ReleaseDC(target_, dc);
    }
}

void GdiCanvas::copyTo(HDC dc) const {
    if (bitmap_) BitBlt(dc, 0, 0, w_, h_, dc_, 0, 0, SRCCOPY);
}

// Keeps this canvas's own target. An existing surface of the same size is reused and then
// overwritten.
void GdiCanvas::copyFrom(const GdiCanvas& other) {
    prepare(other.w_, other.h_, target_);
    if (bitmap_ && other.bitmap_) BitBlt(dc_, 0, 0, w_, h_, other.dc_, 0, 0, SRCCOPY);
}

}  // namespace tarv::win32
