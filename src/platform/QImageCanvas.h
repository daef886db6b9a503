#pragma once
// The preview surface on a QImage: what the viewer shows in its preview
// control and what `tarvlib render` saves. Lines and circles are 1-pixel
// cosmetic pens merged by OR with what is already there; a set pixel
// replaces it.
#include <QImage>
#include <QPainter>
#include <QPen>
#include <functional>
#include <memory>

#include "preview/PreviewCanvas.h"

namespace tarv {

class QImageCanvas : public PreviewCanvas {
public:
    // A black w x h image (negative sizes count as 0).
    QImageCanvas(int w, int h);
    ~QImageCanvas() override;
    QImageCanvas(const QImageCanvas&) = delete;
    QImageCanvas& operator=(const QImageCanvas&) = delete;

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void clear() override;
    void selectColour(int paletteIndex) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void setPixel(int x, int y, Rgb colour) override;
    void fullCircle(int cx, int cy, int r) override;
    // Calls the present callback, if any (the viewer repaints its control).
    void present() override;

    // The picture with every operation so far applied.
    const QImage& image() const;
    void setPresentCallback(std::function<void()> callback) { onPresent_ = std::move(callback); }

private:
    // One painter for a whole drawing instead of one per line; ended by
    // present() and whenever the image is read.
    QPainter& painter();
    void endPainting() const;

    QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    QPen pens_[16];
    int pen_ = 0;
    int curX_ = 0, curY_ = 0;
    std::function<void()> onPresent_;
};

}  // namespace tarv
