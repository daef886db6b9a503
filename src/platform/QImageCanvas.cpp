#include "platform/QImageCanvas.h"

#include "preview/PreviewRenderer.h"

namespace tarv {

QImageCanvas::QImageCanvas(int w, int h)
    : image_(w > 0 ? w : 0, h > 0 ? h : 0, QImage::Format_RGB32) {
    const LayerPens& colours = createLayerPens();
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = colours.colour[i];
        // Width 0 is Qt's cosmetic one-pixel pen, whatever the transform.
        pens_[i] = QPen(QColor(c.r, c.g, c.b), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pens_[i].setCosmetic(true);
    }
    clear();
}

QImageCanvas::~QImageCanvas() { endPainting(); }

QPainter& QImageCanvas::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        // No antialiasing, so a pixel is either untouched or merged with
        // the whole pen colour; OR merge like the host's preview.
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        painter_->setBrush(Qt::NoBrush);
        painter_->setPen(pens_[pen_]);
    }
    return *painter_;
}

void QImageCanvas::endPainting() const { painter_.reset(); }

const QImage& QImageCanvas::image() const {
    endPainting();
    return image_;
}

void QImageCanvas::clear() {
    endPainting();
    if (!image_.isNull()) image_.fill(QColor(0, 0, 0));
}

void QImageCanvas::selectColour(int paletteIndex) {
    pen_ = (paletteIndex >= 0 && paletteIndex < 16) ? paletteIndex : 0;
    if (painter_) painter_->setPen(pens_[pen_]);
}

void QImageCanvas::moveTo(int x, int y) {
    curX_ = x;
    curY_ = y;
}

void QImageCanvas::lineTo(int x, int y) {
    if (!image_.isNull()) painter().drawLine(curX_, curY_, x, y);
    curX_ = x;
    curY_ = y;
}

void QImageCanvas::setPixel(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    if (!painter_) {
        image_.setPixel(x, y, qRgb(colour.r, colour.g, colour.b));
        return;
    }
    // While a drawing is under way the pixel goes through the painter, which
    // owns the image's pixels; Source replaces instead of merging.
    QPainter& p = *painter_;
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setPen(QPen(QColor(colour.r, colour.g, colour.b), 0));
    p.drawPoint(x, y);
    p.setPen(pens_[pen_]);
    p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
}

void QImageCanvas::fullCircle(int cx, int cy, int r) {
    if (image_.isNull() || r < 0) return;
    painter().drawEllipse(QPoint(cx, cy), r, r);
}

void QImageCanvas::present() {
    endPainting();
    if (onPresent_) onPresent_();
}

}  // namespace tarv
