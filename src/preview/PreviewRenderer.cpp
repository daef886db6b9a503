#include "preview/PreviewRenderer.h"

#include <cmath>
#include <limits>

#include "base/Numbers.h"
#include "config/HostConfig.h"

namespace tarv {

namespace {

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
int roundPixel(double v) {
    double t = std::trunc(v + 0.5);
    if (t > kPixelLimit) t = kPixelLimit;
    if (t < -kPixelLimit) t = -kPixelLimit;
    return static_cast<int>(t);
}

// Emits unflipped pixel points rounded and flipped; a point that is not a
// number breaks the outline instead of reaching the canvas.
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

int clampIndex(int32_t i) { return i < 0 ? 0 : (i > 255 ? 255 : i); }

// Palette index of a layer; a layer outside the table is drawn like one
// without a colour.
int colourOfLayer(int32_t layer) {
    if (layer < 0 || layer > 255) return 0;
    int32_t c = hostConfig().layerColor[layer];
    return (c >= 0 && c < 16) ? c : 0;
}

// The part-to-pixel mapping before the flip.
struct Mapper {
    const PreviewTransform& t;
    double ux(double x) const { return t.scale * (x + t.ox); }
    double uy(double y) const { return t.scale * (y + t.oy); }
};

void selectLayerColour(PreviewTransform& t, PreviewCanvas& canvas, int32_t layer) {
    int c = colourOfLayer(layer);
    if (c != t.currentColour) {
        canvas.selectColour(c);
        t.currentColour = c;
    }
}

void setLayerPixel(const PreviewTransform& t, PreviewCanvas& canvas, int32_t layer, double ux,
                   double uy) {
    if (std::isnan(ux) || std::isnan(uy)) return;
    canvas.setPixel(roundPixel(ux), t.height - roundPixel(uy), Palette[colourOfLayer(layer)]);
}

// A land of diameter (or side) d at part point (x, y).
void drawLand(const PreviewTransform& t, PreviewCanvas& canvas, int32_t layer, bool square,
              double d, double x, double y) {
    Mapper m{t};
    double ux = m.ux(x), uy = m.uy(y);
    double s = t.scale;
    if (s * d < 1.5) {
        setLayerPixel(t, canvas, layer, ux, uy);
    } else if (square) {
        double h = s * d / 2;
        PixelPath o(canvas, t.height);
        o.moveTo(ux + h, uy - h);
        o.lineTo(ux + h, uy + h);
        o.lineTo(ux - h, uy + h);
        o.lineTo(ux - h, uy - h);
        o.lineTo(ux + h, uy - h);
    } else {
        drawArcPolyline(canvas, t.height, ux, uy, s * d / 2, 0, kTwoPi);
    }
}

void drawLine(const PreviewTransform& t, PreviewCanvas& canvas, const LineShape& l) {
    const HostConfig& cfg = hostConfig();
    int idx = clampIndex(l.sizeIndex);
    bool square = l.isSquare() != 0;
    double half = (square ? cfg.flshDef[idx] : cfg.lineDef[idx]) / 2;
    double s = t.scale;
    Mapper m{t};
    PixelPath o(canvas, t.height);
    if (s * half < 0.75) {
        o.moveTo(m.ux(l.x), m.uy(l.y));
        o.lineTo(m.ux(l.x2), m.uy(l.y2));
        return;
    }
    if (square) {
        // The hull of the two end squares; L is the lower end.
        bool firstIsLower = l.y < l.y2;
        double lx = firstIsLower ? l.x : l.x2, ly = firstIsLower ? l.y : l.y2;
        double hx = firstIsLower ? l.x2 : l.x, hy = firstIsLower ? l.y2 : l.y;
        const double c = half;
        o.moveTo(m.ux(lx - c), m.uy(ly - c));
        o.lineTo(m.ux(lx + c), m.uy(ly - c));
        if (lx < hx) {
            o.lineTo(m.ux(hx + c), m.uy(hy - c));
            o.lineTo(m.ux(hx + c), m.uy(hy + c));
            o.lineTo(m.ux(hx - c), m.uy(hy + c));
            o.lineTo(m.ux(lx - c), m.uy(ly + c));
        } else {
            o.lineTo(m.ux(lx + c), m.uy(ly + c));
            o.lineTo(m.ux(hx + c), m.uy(hy + c));
            o.lineTo(m.ux(hx - c), m.uy(hy + c));
            o.lineTo(m.ux(hx - c), m.uy(hy - c));
        }
        o.lineTo(m.ux(lx - c), m.uy(ly - c));
        return;
    }
    double dx = l.x2 - l.x, dy = l.y2 - l.y;
    double length = std::hypot(dx, dy);
    if (length < 0.001) {
        drawLand(t, canvas, l.layer, false, half * 2, l.x, l.y);
        return;
    }
    double nx = -dy * half / length, ny = dx * half / length;
    o.moveTo(m.ux(l.x + nx), m.uy(l.y + ny));
    o.lineTo(m.ux(l.x2 + nx), m.uy(l.y2 + ny));
    o.moveTo(m.ux(l.x - nx), m.uy(l.y - ny));
    o.lineTo(m.ux(l.x2 - nx), m.uy(l.y2 - ny));
    double phi = std::atan2(dy, dx);
    drawArcPolyline(canvas, t.height, m.ux(l.x), m.uy(l.y), s * half, phi + kPi / 2,
                    phi + 3 * kPi / 2);
    drawArcPolyline(canvas, t.height, m.ux(l.x2), m.uy(l.y2), s * half, phi - kPi / 2,
                    phi + kPi / 2);
}

void drawArc(const PreviewTransform& t, PreviewCanvas& canvas, const ArcShape& a) {
    double h = hostConfig().lineDef[clampIndex(a.sizeIndex)] / 2;
    double s = t.scale;
    Mapper m{t};
    double ux = m.ux(a.x), uy = m.uy(a.y);
    double r = a.radius, S = a.startAngle, E = a.endAngle;
    int H = t.height;
    if (s * h < 0.75) {
        drawArcPolyline(canvas, H, ux, uy, s * r, S, E);
        return;
    }
    drawArcPolyline(canvas, H, ux, uy, s * (r + h), S, E);
    drawArcPolyline(canvas, H, ux, uy, s * (r - h), S, E);
    drawArcPolyline(canvas, H, ux + s * r * std::cos(S), uy + s * r * std::sin(S), s * h, S - kPi, S);
    drawArcPolyline(canvas, H, ux + s * r * std::cos(E), uy + s * r * std::sin(E), s * h, E, E + kPi);
}

void drawRect(const PreviewTransform& t, PreviewCanvas& canvas, const RectShape& r) {
    double s = t.scale;
    double w = r.width, h = r.height, th = r.angle;
    Mapper m{t};
    PixelPath o(canvas, t.height);
    if (s * w < 1.5) {
        setLayerPixel(t, canvas, r.layer, m.ux(r.x), m.uy(r.y));
        return;
    }
    if (s * h < 1.5) {
        double ex = w / 2 * std::cos(th), ey = w / 2 * std::sin(th);
        o.moveTo(m.ux(r.x - ex), m.uy(r.y - ey));
        o.lineTo(m.ux(r.x + ex), m.uy(r.y + ey));
        return;
    }
    // Corners (u, v) in the order (+1, -1), (+1, +1), (-1, +1), (-1, -1);
    // axis-aligned boxes are computed without trigonometry so their sides
    // stay exact.
    double cx[4], cy[4];
    static const int us[4] = {1, 1, -1, -1};
    static const int vs[4] = {-1, 1, 1, -1};
    double rem = std::fmod(th, kPi / 2);
    bool axisAligned = std::fabs(th) < 0.00001 || std::fabs(rem) < 0.00001;
    if (axisAligned) {
        // An odd number of quarter turns swaps the sides; an even number
        // (a half turn) leaves the box as it is.
        double quarters = std::nearbyint((th - rem) / (kPi / 2));
        bool swapped = std::fmod(std::fabs(quarters), 2) == 1;
        double ax = swapped ? h / 2 : w / 2, ay = swapped ? w / 2 : h / 2;
        for (int i = 0; i < 4; ++i) {
            // Under a quarter turn the corner (u, v) lies at (-v, u).
            double px = swapped ? -vs[i] * ax : us[i] * ax;
            double py = swapped ? us[i] * ay : vs[i] * ay;
            cx[i] = r.x + px;
            cy[i] = r.y + py;
        }
    } else {
        double c = std::cos(th), sn = std::sin(th);
        for (int i = 0; i < 4; ++i) {
            cx[i] = r.x + w / 2 * us[i] * c + h / 2 * vs[i] * -sn;
            cy[i] = r.y + w / 2 * us[i] * sn + h / 2 * vs[i] * c;
        }
    }
    o.moveTo(m.ux(cx[0]), m.uy(cy[0]));
    for (int i = 1; i < 4; ++i) o.lineTo(m.ux(cx[i]), m.uy(cy[i]));
    o.lineTo(m.ux(cx[0]), m.uy(cy[0]));
}

// True when every number the shape is drawn from is finite.
bool drawable(const Shape& shape) {
    const auto& p = static_cast<const PrimitiveShape&>(shape);
    if (!allFinite(p.x, p.y)) return false;
    switch (shape.kind) {
    case Line: {
        const auto& l = static_cast<const LineShape&>(shape);
        return allFinite(l.x2, l.y2);
    }
    case Arc: {
        const auto& a = static_cast<const ArcShape&>(shape);
        return allFinite(a.radius, a.startAngle, a.endAngle);
    }
    case Rect: {
        const auto& r = static_cast<const RectShape&>(shape);
        return allFinite(r.width, r.height, r.angle);
    }
    default:
        return true;
    }
}

void drawPrimitive(PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape) {
    if (shape.kind < Land || shape.kind > Rect || !drawable(shape)) return;
    const auto& p = static_cast<const PrimitiveShape&>(shape);
    selectLayerColour(t, canvas, p.layer);
    switch (shape.kind) {
    case Land: {
        const HostConfig& cfg = hostConfig();
        int idx = clampIndex(p.sizeIndex);
        bool square = p.isSquare() != 0;
        drawLand(t, canvas, p.layer, square, square ? cfg.flshDef[idx] : cfg.lineDef[idx], p.x, p.y);
        break;
    }
    case Line:
        drawLine(t, canvas, static_cast<const LineShape&>(shape));
        break;
    case Arc:
        drawArc(t, canvas, static_cast<const ArcShape&>(shape));
        break;
    case Rect:
        drawRect(t, canvas, static_cast<const RectShape&>(shape));
        break;
    default:
        break;
    }
}

}  // namespace

const LayerPens& createLayerPens() {
    static const LayerPens pens = [] {
        LayerPens p{};
        for (int i = 0; i < 16; ++i) p.colour[i] = Palette[i];
        return p;
    }();
    return pens;
}

bool fitPreviewTransform(PreviewTransform& t, int w, int h, Point min, Point max) {
    if (w <= 0 || h <= 0) return false;
    if (!allFinite(min.x, min.y, max.x, max.y)) return false;
    double dx = max.x - min.x, dy = max.y - min.y;
    if (!(dx >= 0 && dy >= 0)) return false;  // an empty part
    // A box without width or height gives an infinite ratio: the other one,
    // or the cap, decides.
    const double inf = std::numeric_limits<double>::infinity();
    double rx = dx > 0 ? w / dx : inf;
    double ry = dy > 0 ? h / dy : inf;
    double s = 0.95 * (rx < ry ? rx : ry);
    if (s > 30) s = 30;
    if (!(s > 0) || !std::isfinite(s)) return false;
    double ox = (static_cast<double>(w / 2) - s * (min.x + max.x) / 2) / s;
    double oy = (static_cast<double>(h / 2) - s * (min.y + max.y) / 2) / s;
    if (!allFinite(ox, oy)) return false;
    t.width = w;
    t.height = h;
    t.scale = s;
    t.ox = ox;
    t.oy = oy;
    t.currentColour = -1;
    return true;
}

void drawPreview(PreviewCanvas& canvas, const GroupShape& part) {
    canvas.clear();
    Point min, max;
    part.bounds(min, max);
    PreviewTransform t;
    if (fitPreviewTransform(t, canvas.width(), canvas.height(), min, max))
        drawShapeOutline(t, canvas, part);
    canvas.present();
}

void drawShapeOutline(PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape) {
    // Groups are walked, not recursed into: a damaged file can nest
    // thousands deep. Text groups are drawn through their strokes.
    walkShapes(shape, [&](const Shape& s, bool leaving) {
        if (!leaving && s.kind != Group) drawPrimitive(t, canvas, s);
    });
}

void drawArcPolyline(PreviewCanvas& canvas, int h, double cx, double cy, double r, double a0,
                     double a1) {
    if (!allFinite(cx, cy, r, a0, a1)) return;
    if (std::fabs(a0) > kAngleLimit || std::fabs(a1) > kAngleLimit || std::fabs(r) > kRadiusLimit)
        return;
    if (a1 - a0 >= kFullTurn) {
        // A negative radius (the inner edge of an arc wider than its
        // radius) traces the circle of |r|, as the chords below do.
        canvas.fullCircle(roundPixel(cx), h - roundPixel(cy), roundPixel(std::fabs(r)));
        return;
    }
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
    PixelPath o(canvas, h);
    o.moveTo(cx + r * std::cos(a0), cy + r * std::sin(a0));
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
        o.lineTo(cx + r * ex, cy + r * ey);
    }
}

}  // namespace tarv
