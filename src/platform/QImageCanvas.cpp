/*
 * Draws into an RGB32 QImage by writing its pixel buffer directly through bits_ and stride_. These
 * must be read again whenever QImage may detach or reallocate, as after painting text or replacing
 * the image. Lines and circles OR the current pen into the existing pixels, and polygons are
 * filled by even-odd scan lines, either ORed or erased to black. The 16 pens are the layer colours
 * from createLayerPens, packed as opaque 0xAARRGGBB.
 */
#include "platform/QImageCanvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "preview/PreviewRenderer.h"

namespace tarv {

QImageCanvas::QImageCanvas(int w, int h)
    : image_(w > 0 ? w : 0, h > 0 ? h : 0, QImage::Format_RGB32) {
    const LayerPens& colours = createLayerPens();
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = colours.colour[i];
        // For example r 255, g 128, b 0 gives 0xFFFF8000.
        pens_[i] = 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    }
    colour_ = pens_[0];
    w_ = image_.width();
    h_ = image_.height();
    if (!image_.isNull()) {
        bits_ = image_.bits();
        stride_ = image_.bytesPerLine();
    }
    clear();
}

// Delegates to the empty canvas for the pens and the colour, then replaces the image.
QImageCanvas::QImageCanvas(const QImage& picture) : QImageCanvas(0, 0) {
    image_ = picture.convertToFormat(QImage::Format_RGB32);
    w_ = image_.width();
    h_ = image_.height();
    bits_ = image_.isNull() ? nullptr : image_.bits();  // detaches: the copy is this canvas's own
    stride_ = image_.isNull() ? 0 : image_.bytesPerLine();
}

void QImageCanvas::clear() {
    if (!image_.isNull()) image_.fill(0xFF000000u);
}

void QImageCanvas::selectColour(int paletteIndex) {
    // An index out of 0..15 falls back to pen 0.
    colour_ = pens_[(paletteIndex >= 0 && paletteIndex < 16) ? paletteIndex : 0];
}

void QImageCanvas::moveTo(int x, int y) {
    curX_ = x;
    curY_ = y;
}

template <bool Checked>
void QImageCanvas::segment(long long x0, long long y0, long long x1, long long y1, bool withEnd) {
    const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = (dx > dy ? dx : -dy) / 2;
    for (long long i = dx > dy ? dx : dy; i > 0; --i) {
        if (Checked)
            merge(static_cast<int>(x0), static_cast<int>(y0));
        else
            reinterpret_cast<uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(y0) * stride_)[x0] |= colour_;
        const long long e = err;
        if (e > -dx) {
            err -= dy;
            x0 += sx;
        }
        if (e < dy) {
            err += dx;
            y0 += sy;
        }
    }
    if (withEnd) merge(static_cast<int>(x0), static_cast<int>(y0));
}

void QImageCanvas::lineTo(int x, int y) {
    long long x0 = curX_, y0 = curY_, x1 = x, y1 = y;
    curX_ = x;
    curY_ = y;
    if (!bits_) return;
    if (x0 >= 0 && x0 < w_ && y0 >= 0 && y0 < h_ && x1 >= 0 && x1 < w_ && y1 >= 0 && y1 < h_) {
        // The end pixel is left out here; a following lineTo starts on it and draws it.
        segment<false>(x0, y0, x1, y1, false);  // both ends inside, the usual case
        return;
    }
    // Wholly on one outer side: nothing to draw.
    if ((x0 < 0 && x1 < 0) || (x0 >= w_ && x1 >= w_) || (y0 < 0 && y1 < 0) || (y0 >= h_ && y1 >= h_))
        return;
    // Inside this margin, which is 616 for a 100 by 50 image, a line is short enough to step pixel
    // by pixel with bounds checks.
    const long long margin = 4LL * (w_ + h_) + 16;
    if (std::llabs(x0) < margin && std::llabs(y0) < margin && std::llabs(x1) < margin &&
        std::llabs(y1) < margin) {
        segment<true>(x0, y0, x1, y1, false);
        return;
    }
    // A line reaching far outside: clip it to a frame around the image first,
    // so its length in steps stays that of the image.
    double t0 = 0, t1 = 1;
    const double fx0 = double(x0), fy0 = double(y0), ddx = double(x1 - x0), ddy = double(y1 - y0);
    const double lo = -2, hix = double(w_) + 1, hiy = double(h_) + 1;
    const double p[4] = {-ddx, ddx, -ddy, ddy};
    const double q[4] = {fx0 - lo, hix - fx0, fy0 - lo, hiy - fy0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: outside it means nothing to draw, inside means no limit from it.
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) {
            // Sides the line enters through raise t0, and sides it leaves through lower t1.
            if (t > t0) t0 = t;
        } else if (t < t1) {
            t1 = t;
        }
    }
    // The line misses the frame.
    if (t0 > t1) return;
    long long cx0 = std::llround(fx0 + t0 * ddx), cy0 = std::llround(fy0 + t0 * ddy);
    long long cx1 = std::llround(fx0 + t1 * ddx), cy1 = std::llround(fy0 + t1 * ddy);
    // When t1 < 1 the real end was cut away and the line goes on past the frame, so its last
    // clipped point is drawn; at t1 = 1 the end stays excluded as in the unclipped case.
    segment<true>(cx0, cy0, cx1, cy1, t1 < 1);
}

void QImageCanvas::setPixel(int x, int y, Rgb colour) {
    // The unsigned casts reject negative coordinates in the same comparison. Unlike lines, the
    // pixel is overwritten, not ORed.
    if (!bits_ || static_cast<unsigned>(x) >= static_cast<unsigned>(w_) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(h_))
        return;
    reinterpret_cast<uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_)[x] =
        0xFF000000u | (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b;
}

void QImageCanvas::fullCircle(int cx, int cy, int r) {
    if (!bits_ || r < 0) return;
    long long lx = cx, ly = cy, lr = r;
    // The circle's bounding square lies wholly off the image.
    if (lx + lr < 0 || lx - lr >= w_ || ly + lr < 0 || ly - lr >= h_) return;
    // Midpoint circle: eight symmetric points per step, merged by OR.
    long long x = lr, y = 0, err = 1 - lr;
    while (x >= y) {
        const long long px[8] = {lx + x, lx - x, lx + x, lx - x, lx + y, lx - y, lx + y, lx - y};
        const long long py[8] = {ly + y, ly + y, ly - y, ly - y, ly + x, ly + x, ly - x, ly - x};
        for (int i = 0; i < 8; ++i)
            if (px[i] >= 0 && px[i] < w_ && py[i] >= 0 && py[i] < h_)
                merge(static_cast<int>(px[i]), static_cast<int>(py[i]));
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

void QImageCanvas::fillPolygon(const PixelPoint* points, int count, FillMode mode) {
    if (!bits_ || !points || count < 3) return;
    // Edges that cross scan lines, by their top line; level edges cross none.
    edges_.clear();
    for (int i = 0; i < count; ++i) {
        PixelPoint a = points[i], b = points[(i + 1) % count];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        // The slope is the change in x per scan line.
        const double slope = double(b.x - a.x) / double(b.y - a.y);
        // x is kept as its value at line 0, so each line's crossing is
        // computed afresh and cannot drift.
        edges_.push_back({double(a.x) - double(a.y) * slope, slope, a.y, b.y});
    }
    if (edges_.empty()) return;
    // Sorted by top line so they can be activated in order as y grows.
    std::sort(edges_.begin(), edges_.end(), [](const Edge& l, const Edge& r) { return l.yStart < r.yStart; });
    long long bottom = 0;
    for (const Edge& e : edges_) bottom = std::max(bottom, e.yEnd - 1);
    const long long first = std::max<long long>(edges_.front().yStart, 0);
    const long long last = std::min<long long>(bottom, h_ - 1);
    // Erase paints the opaque black used by clear; filling ORs the pen into the row.
    const uint32_t paint = mode == FillMode::Erase ? 0xFF000000u : colour_;
    std::size_t next = 0;
    active_.clear();
    for (long long y = first; y <= last; ++y) {
        // An edge covers the lines from its top up to, not including, its bottom.
        while (next < edges_.size() && edges_[next].yStart <= y) active_.push_back(&edges_[next++]);
        active_.erase(std::remove_if(active_.begin(), active_.end(), [y](const Edge* e) { return e->yEnd <= y; }),
                      active_.end());
        crossings_.clear();
        for (const Edge* e : active_) crossings_.push_back(e->x0 + double(y) * e->slope);
        std::sort(crossings_.begin(), crossings_.end());
        uint32_t* row = reinterpret_cast<uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_);
        for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
            // Only pixels from the first whole x at or after the left crossing up to the last
            // before the right one are painted, clamped to the image's columns.
            const double from = std::max(std::ceil(crossings_[k]), 0.0);
            const double to = std::min(std::floor(crossings_[k + 1]), double(w_ - 1));
            for (long long x = static_cast<long long>(from); x <= static_cast<long long>(to); ++x) {
                if (mode == FillMode::Erase)
                    row[x] = paint;
                else
                    row[x] |= paint;
            }
        }
    }
}

void QImageCanvas::drawText(int x, int y, int pixelHeight, const std::string& text, Rgb colour) {
    // Fonts need the GUI application; a headless caller gets no text.
    if (!bits_ || text.empty() || pixelHeight < 1 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QFont font = QGuiApplication::font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    {
        // The painter lives in its own block so it has ended before bits_ is read again.
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(QColor(colour.r, colour.g, colour.b));
        // The ink, not the line box, is centred: digits sit in the middle.
        const QRect ink = QFontMetrics(font).tightBoundingRect(shown);
        // drawText places the baseline at the point and ink.top is negative above it; subtracting
        // ink.left and ink.top puts the ink's corner on the point, and half the ink size centres
        // it on (x, y).
        painter.drawText(QPointF(x - ink.left() - ink.width() / 2.0, y - ink.top() - ink.height() / 2.0),
                         shown);
    }
    // Painting may have given the image a buffer of its own.
    bits_ = image_.bits();
    stride_ = image_.bytesPerLine();
}

int QImageCanvas::textWidth(int pixelHeight, const std::string& text) const {
    // -1 when the width cannot be measured: no text, no height or no GUI application.
    if (text.empty() || pixelHeight < 1 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return -1;
    QFont font = QGuiApplication::font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    // The tight ink width, the same box drawText centres.
    return QFontMetrics(font)
        .tightBoundingRect(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
        .width();
}

void QImageCanvas::present() {
    // present does nothing when no onPresent_ callback is set.
    if (onPresent_) onPresent_();
}

}  // namespace tarv
