#pragma once
// Pieces the preview's drawing files share: rounding part coordinates to
// pixels, emitting points to the canvas, the chords of arcs, the corners of
// rectangles and square strokes. For src/preview and its tests only.
#include <bitset>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "model/Shape.h"
#include "preview/PreviewCanvas.h"
#include "preview/PreviewRenderer.h"

namespace tarv {
namespace preview_detail {

constexpr double kTwoPi = 2 * kPi;
// A sweep at least this long (2 pi - 1e-6) is drawn as one full circle.
constexpr double kFullTurn = 6.283184307179586;
// Pixel coordinates are kept within this range before they become ints, so
// that far-away points (a damaged part) cannot overflow; the canvas clips.
constexpr double kPixelLimit = 1e7;
// Angles and radii beyond these cannot come from a sound part; such an arc
// is not drawn, which also bounds the normalising loops.
constexpr double kAngleLimit = 1e5;
constexpr double kRadiusLimit = kPixelLimit;

// trunc(v + 0.5), kept within the safe range. v must not be NaN.
inline int roundPixel(double v) {
    double t = std::trunc(v + 0.5);
    if (t > kPixelLimit) t = kPixelLimit;
    if (t < -kPixelLimit) t = -kPixelLimit;
    return static_cast<int>(t);
}

// Emits unflipped pixel points rounded and flipped as lines; a point that
// is not a number breaks the outline instead of reaching the canvas.
class PixelPath {
public:
    PixelPath(PreviewCanvas& canvas, int h) : canvas_(canvas), h_(h) {}

    void moveTo(double ux, double uy) {
        have_ = !std::isnan(ux) && !std::isnan(uy);
        if (have_) canvas_.moveTo(roundPixel(ux), h_ - roundPixel(uy));
    }
    void lineTo(double ux, double uy) {
        if (!have_) {
            moveTo(ux, uy);
            return;
        }
        if (std::isnan(ux) || std::isnan(uy)) {
            have_ = false;
            return;
        }
        canvas_.lineTo(roundPixel(ux), h_ - roundPixel(uy));
    }

private:
    PreviewCanvas& canvas_;
    int h_;
    bool have_ = false;
};

// Gathers unflipped pixel points, rounded and flipped, as the vertices of
// one polygon: a move continues the polygon like a line. Points that are
// not numbers are left out.
class PolygonPath {
public:
    explicit PolygonPath(int h) : h_(h) {}
    void moveTo(double ux, double uy) { lineTo(ux, uy); }
    void lineTo(double ux, double uy) {
        if (std::isnan(ux) || std::isnan(uy)) return;
        points_.push_back({roundPixel(ux), h_ - roundPixel(uy)});
    }
    const std::vector<PixelPoint>& points() const { return points_; }
    void fill(PreviewCanvas& canvas, FillMode mode) const {
        canvas.fillPolygon(points_.data(), static_cast<int>(points_.size()), mode);
    }

private:
    int h_;
    std::vector<PixelPoint> points_;
};

inline int clampIndex(int32_t i) { return i < 0 ? 0 : (i > 255 ? 255 : i); }

// Palette index of a layer; a layer outside the table is drawn like one
// without a colour.
inline int colourOfLayer(int32_t layer) {
    if (layer < 0 || layer > 255) return 0;
    int32_t c = hostConfig().layerColor[layer];
    return (c >= 0 && c < 16) ? c : 0;
}

// The aperture size of a land or line: the flash table for a square one,
// the line table otherwise.
inline double apertureSize(const PrimitiveShape& p) {
    const HostConfig& cfg = hostConfig();
    const int idx = clampIndex(p.sizeIndex);
    return p.isSquare() ? cfg.flshDef[idx] : cfg.lineDef[idx];
}

// The part-to-pixel mapping before the flip.
struct Mapper {
    const PreviewTransform& t;
    double ux(double x) const { return t.scale * (x + t.ox); }
    double uy(double y) const { return t.scale * (y + t.oy); }
};

// The chords of an arc of pixel radius r around the unflipped centre
// (cx, cy) from a0 to a1 (radians, counter-clockwise), as a move to the
// start and lines to the chord ends: sink.moveTo(ux, uy), sink.lineTo(ux,
// uy). The caller has checked that the values are finite and within the
// limits. A reversed or empty sweep gives only the move.
template <typename Sink>
void traceArcChords(Sink& sink, double cx, double cy, double r, double a0, double a1) {
    while (a1 > kTwoPi) {
        a1 -= kTwoPi;
        a0 -= kTwoPi;
    }
    while (a0 <= -kTwoPi) {
        a0 += kTwoPi;
        a1 += kTwoPi;
    }
    double k = r > 200 ? r / 40 : r > 50 ? 5 : r > 20 ? 3 : r > 10 ? 2 : 1;
    double step = std::atan2(k, r);
    double segments = std::ceil((a1 - a0) / step);
    sink.moveTo(cx + r * std::cos(a0), cy + r * std::sin(a0));
    // A reversed or empty sweep has no segments; dividing by its count would
    // give an endless walk towards -infinity.
    if (!(segments >= 1)) return;
    double d = (a1 - a0) / segments;
    double a = a0;
    // The chord ends are stepped by rotating the previous one instead of a
    // sine and cosine per point (pads are hundreds of short chords); every
    // 16th point is taken afresh so rounding cannot drift.
    const double cd = std::cos(d), sd = std::sin(d);
    double ex = std::cos(a0), ey = std::sin(a0);
    for (double i = 0; i < segments && a + d <= a1 + 0.99 * d; ++i) {
        a += d;
        if ((static_cast<long long>(i) & 15) == 15) {
            ex = std::cos(a);
            ey = std::sin(a);
        } else {
            const double nx = ex * cd - ey * sd;
            ey = ex * sd + ey * cd;
            ex = nx;
        }
        sink.lineTo(cx + r * ex, cy + r * ey);
    }
}

// True when an arc with these values may be traced.
inline bool arcTraceable(double cx, double cy, double r, double a0, double a1) {
    return allFinite(cx, cy, r, a0, a1) && std::fabs(a0) <= kAngleLimit &&
           std::fabs(a1) <= kAngleLimit && std::fabs(r) <= kRadiusLimit;
}

// The four corners (part millimetres) of a rectangle's outline, in the
// order (+1, -1), (+1, +1), (-1, +1), (-1, -1) of (along, across).
void rectCorners(const RectShape& r, double cx[4], double cy[4]);

// The closed hexagon (part millimetres, 7 points, the last the first) of a
// stroke with a square aperture of half side c from (x1, y1) to (x2, y2).
void squareStrokeHull(double x1, double y1, double x2, double y2, double c, double px[7],
                      double py[7]);

// True when every number the shape is drawn from is finite.
bool drawable(const Shape& shape);

// Selects the layer's colour unless it is selected already.
void selectLayerColour(PreviewTransform& t, PreviewCanvas& canvas, int32_t layer);

// Draws one primitive's defined outline (nothing for other kinds or for
// values that are not finite); selects its colour first.
void drawPrimitive(PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape);

// Fills the area a primitive covers with mode (its colour is selected by
// the caller for Merge): a land's disc or square, a rectangle, a round
// stroke's stadium, a square stroke's hexagon, a wide arc's band. Shapes
// drawn as a pixel or a single stroke have no area and fill nothing.
void fillPrimitive(const PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape,
                   FillMode mode);

// False for a layer the user has hidden; layers outside 0..255 are shown.
inline bool shownLayer(const std::bitset<256>& hidden, int32_t layer) {
    return layer < 0 || layer > 255 || !hidden.test(static_cast<std::size_t>(layer));
}

// The picture with copper filled: every copper primitive filled in its
// colour with its outline over the fill, then every drill hole (a land on
// Holes) punched black, then everything else as outlines, each pass in
// child order. Primitives of hidden layers are left out.
void drawFilledPicture(PreviewTransform& t, PreviewCanvas& canvas, const GroupShape& part,
                       const std::bitset<256>& hidden = {});

// The solid picture: every primitive but the drill holes filled in its
// colour with its outline over the fill, in child order; then the holes
// punched black and their outlines drawn.
void drawSolidPicture(PreviewTransform& t, PreviewCanvas& canvas, const GroupShape& part,
                      const std::bitset<256>& hidden);

}  // namespace preview_detail
}  // namespace tarv
