#pragma once
// The preview surface on a QImage: what the viewer shows in its preview
// control and what `tarvlib render` saves. Lines and circles are one pixel
// wide and merged by OR with what is already there; a set pixel replaces
// it. The pixels are written directly into the image: a preview of a few
// hundred shapes then costs far less than reading the part.
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "preview/PreviewCanvas.h"

namespace tarv {

class QImageCanvas : public PreviewCanvas {
public:
    // A black w x h image (negative sizes count as 0).
    QImageCanvas(int w, int h);
    // A canvas holding a copy of picture (drawn over, never cleared first):
    // what the preview shows over its kept picture is drawn on this.
    explicit QImageCanvas(const QImage& picture);
    QImageCanvas(const QImageCanvas&) = delete;
    QImageCanvas& operator=(const QImageCanvas&) = delete;

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void clear() override;
    void selectColour(int paletteIndex) override;
    void moveTo(int x, int y) override;
    // Like a GDI line: every pixel from the current point up to, but not
    // including, (x, y).
    void lineTo(int x, int y) override;
    void setPixel(int x, int y, Rgb colour) override;
    void fullCircle(int cx, int cy, int r) override;
    // Even-odd scan lines through the pixel centres: a pixel whose centre
    // lies inside, or on a left or right edge, is painted.
    void fillPolygon(const PixelPoint* points, int count, FillMode mode) override;
    // Antialiased in the application's sans-serif face; nothing without a
    // QGuiApplication (tarvlib render has none, and never writes text).
    void drawText(int x, int y, int pixelHeight, const std::string& text, Rgb colour) override;
    // The ink's width in the face drawText uses; -1 without a QGuiApplication.
    int textWidth(int pixelHeight, const std::string& text) const override;
    // Calls the present callback, if any (the viewer repaints its control).
    void present() override;

    // The picture with every operation so far applied.
    const QImage& image() const { return image_; }
    void setPresentCallback(std::function<void()> callback) { onPresent_ = std::move(callback); }

private:
    void merge(int x, int y) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(w_) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(h_))
            reinterpret_cast<uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_)[x] |= colour_;
    }
    // Bresenham from (x0, y0), without the end pixel unless withEnd.
    // Unchecked only when both ends are known to lie inside the image.
    template <bool Checked>
    void segment(long long x0, long long y0, long long x1, long long y1, bool withEnd);

    QImage image_;
    uchar* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int w_ = 0, h_ = 0;
    uint32_t pens_[16] = {};
    // Scratch of fillPolygon, kept between calls: one drawing fills many pads.
    struct Edge {
        double x0, slope;       // x = x0 + y * slope on scan line y
        long long yStart, yEnd;  // the lines yStart up to, not including, yEnd
    };
    std::vector<Edge> edges_;
    std::vector<const Edge*> active_;
    std::vector<double> crossings_;
    uint32_t colour_ = 0;
    int curX_ = 0, curY_ = 0;
    std::function<void()> onPresent_;
};

}  // namespace tarv
