/*
 * Draws a part's preview. drawPreview clears the canvas, settles one part-to-pixel mapping, then
 * lays down an optional dot grid, the picture in one of four styles and optional pad labels, and
 * presents the result. Every primitive outline goes through drawPrimitive, which rejects kinds
 * outside Land..Rect and values that are not finite, selects the layer's colour and hands the
 * shape to a per-kind routine. Each routine maps part millimetres with Mapper and flips y against
 * the surface height. The PreviewTransform carries the selected colour as well as the mapping, and
 * setting currentColour to -1 makes the next selectLayerColour select again.
 */
#include "preview/PreviewRenderer.h"

#include <cmath>
#include <limits>

#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "preview/PadLabels.h"
#include "preview/PreviewInternal.h"
#include "preview/PreviewView.h"

namespace tarv {

using namespace preview_detail;

namespace {

// Sets one pixel in the layer's colour taken straight from the palette, not through the selected
// colour; a NaN coordinate sets nothing.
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
    // A land under 1.5 pixels across is drawn as one pixel; for example, d = 0.05 at scale 20
    // gives 1.0.
    if (s * d < 1.5) {
        setLayerPixel(t, canvas, layer, ux, uy);
    } else if (square) {
        double h = s * d / 2;
        PixelPath o(canvas, t.height);
        o.moveTo(ux + h, uy - h);
        o.lineTo(ux + h, uy + h);
        o.lineTo(ux - h, uy + h);
        o.lineTo(ux - h, uy - h);
        // The fifth point returns to the first and closes the square.
        o.lineTo(ux + h, uy - h);
    } else {
        drawArcPolyline(canvas, t.height, ux, uy, s * d / 2, 0, kTwoPi);
    }
}

void drawLine(const PreviewTransform& t, PreviewCanvas& canvas, const LineShape& l) {
    bool square = l.isSquare() != 0;
    double half = apertureSize(l) / 2;
    double s = t.scale;
    Mapper m{t};
    PixelPath o(canvas, t.height);
    // A stroke under 1.5 pixels wide is drawn as a line between the two centres.
    if (s * half < 0.75) {
        o.moveTo(m.ux(l.x), m.uy(l.y));
        o.lineTo(m.ux(l.x2), m.uy(l.y2));
        return;
    }
    if (square) {
        double px[7], py[7];
        squareStrokeHull(l.x, l.y, l.x2, l.y2, half, px, py);
        o.moveTo(m.ux(px[0]), m.uy(py[0]));
        // The hull's seventh point repeats the first, which closes the outline.
        for (int i = 1; i < 7; ++i) o.lineTo(m.ux(px[i]), m.uy(py[i]));
        return;
    }
    double dx = l.x2 - l.x, dy = l.y2 - l.y;
    double length = std::hypot(dx, dy);
    // A stroke with no length is drawn as a disc of the full width.
    if (length < 0.001) {
        drawLand(t, canvas, l.layer, false, half * 2, l.x, l.y);
        return;
    }
    // (nx, ny) is the normal of length half, pointing left of the stroke's direction; the two
    // sides are the centre line shifted each way by it.
    double nx = -dy * half / length, ny = dx * half / length;
    o.moveTo(m.ux(l.x + nx), m.uy(l.y + ny));
    o.lineTo(m.ux(l.x2 + nx), m.uy(l.y2 + ny));
    o.moveTo(m.ux(l.x - nx), m.uy(l.y - ny));
    o.lineTo(m.ux(l.x2 - nx), m.uy(l.y2 - ny));
    double phi = std::atan2(dy, dx);
    // Each cap is the half circle facing away from the other end. For a stroke along +x (phi = 0),
    // the first end's cap runs from pi/2 to 3 pi/2 and the second end's from -pi/2 to pi/2.
    drawArcPolyline(canvas, t.height, m.ux(l.x), m.uy(l.y), s * half, phi + kPi / 2,
                    phi + 3 * kPi / 2);
    drawArcPolyline(canvas, t.height, m.ux(l.x2), m.uy(l.y2), s * half, phi - kPi / 2,
                    phi + kPi / 2);
}

void drawArc(const PreviewTransform& t, PreviewCanvas& canvas, const ArcShape& a) {
    // The width comes from the line table whatever the aperture's shape.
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
    // When h exceeds r the inner radius is negative, and for a full sweep drawArcPolyline then
    // draws the circle of |r|.
    drawArcPolyline(canvas, H, ux, uy, s * (r - h), S, E);
    // The start cap is the half turn before S around the start point, and the end cap the half
    // turn after E around the end point, so each one bulges outwards from the sweep.
    drawArcPolyline(canvas, H, ux + s * r * std::cos(S), uy + s * r * std::sin(S), s * h, S - kPi, S);
    drawArcPolyline(canvas, H, ux + s * r * std::cos(E), uy + s * r * std::sin(E), s * h, E, E + kPi);
}

void drawRect(const PreviewTransform& t, PreviewCanvas& canvas, const RectShape& r) {
    double s = t.scale;
    double w = r.width, h = r.height, th = r.angle;
    Mapper m{t};
    PixelPath o(canvas, t.height);
    // A rectangle narrower than 1.5 pixels is drawn as one pixel; one that is only lower than 1.5
    // pixels becomes a line along its width at its angle.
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
    double cx[4], cy[4];
    rectCorners(r, cx, cy);
    o.moveTo(m.ux(cx[0]), m.uy(cy[0]));
    for (int i = 1; i < 4; ++i) o.lineTo(m.ux(cx[i]), m.uy(cy[i]));
    o.lineTo(m.ux(cx[0]), m.uy(cy[0]));
}

// Dots at every multiple of step (millimetres) from the part's origin, in a
// dim grey under everything drawn after them.
void drawGrid(const PreviewTransform& t, PreviewCanvas& canvas, double step) {
    // Dots closer than 2 pixels apart are not drawn; the negated tests also refuse a NaN step or
    // scale.
    if (!(step > 0) || !(step * t.scale >= 2)) return;
    const Rgb dot{70, 70, 70};
    // Because y is flipped, pixel (0, height) is the bottom left in part coordinates and (width,
    // 0) the top right.
    const Point low = previewPartPoint(t, 0, t.height), high = previewPartPoint(t, t.width, 0);
    if (!allFinite(low.x, low.y, high.x, high.y)) return;
    const double i0 = std::ceil(low.x / step), i1 = std::floor(high.x / step);
    const double j0 = std::ceil(low.y / step), j1 = std::floor(high.y / step);
    // Bounded by the surface: the step is at least two pixels.
    if (i1 - i0 > t.width || j1 - j0 > t.height) return;
    Mapper m{t};
    for (double i = i0; i <= i1; ++i) {
        const int px = roundPixel(m.ux(i * step));
        for (double j = j0; j <= j1; ++j) canvas.setPixel(px, t.height - roundPixel(m.uy(j * step)), dot);
    }
}

// The mapping a drawing uses: the given view on this surface, or the fit.
bool drawingTransform(PreviewTransform& t, const PreviewCanvas& canvas, const GroupShape& part,
                      const PreviewTransform* view) {
    Point min, max;
    part.bounds(min, max);
    // The fit is computed even when a view is given, so a part that the fit refuses (empty or not
    // finite) is never drawn, whatever the view.
    if (!fitPreviewTransform(t, canvas.width(), canvas.height(), min, max)) return false;
    if (!view) return true;
    if (!(view->scale > 0) || !allFinite(view->scale, view->ox, view->oy)) return false;
    t = *view;
    // The view's colour cache says nothing about this canvas, so the next layer colour is selected
    // afresh.
    t.currentColour = -1;
    // A view kept for a surface of another size is adapted to this one.
    if (t.width != canvas.width() || t.height != canvas.height())
        resizePreview(t, canvas.width(), canvas.height());
    return true;
}

}  // namespace

namespace preview_detail {

void rectCorners(const RectShape& r, double cx[4], double cy[4]) {
    // Axis-aligned boxes are computed without trigonometry so their sides
    // stay exact.
    static const int us[4] = {1, 1, -1, -1};
    static const int vs[4] = {-1, 1, 1, -1};
    const double w = r.width, h = r.height, th = r.angle;
    // rem is the angle left over after whole quarter turns, and near 0 it means the box is
    // axis-aligned. Take th = pi/2: quarters is 1, so the sides swap and the corner (1, -1) lands
    // at (h/2, w/2), the same point the rotation below gives.
    double rem = std::fmod(th, kPi / 2);
    bool axisAligned = std::fabs(th) < 0.00001 || std::fabs(rem) < 0.00001;
    if (axisAligned) {
        // An odd number of quarter turns swaps the sides; an even number
        // (a half turn) leaves the box as it is.
        double quarters = std::nearbyint((th - rem) / (kPi / 2));
        // fabs makes a negative odd number of quarter turns swap too, so -1 swaps as +1 does.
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
            // Rotates (u w/2, v h/2) by th about the centre.
            cx[i] = r.x + w / 2 * us[i] * c + h / 2 * vs[i] * -sn;
            cy[i] = r.y + w / 2 * us[i] * sn + h / 2 * vs[i] * c;
        }
    }
}

void squareStrokeHull(double x1, double y1, double x2, double y2, double c, double px[7],
                      double py[7]) {
    // The hull of the two end squares; L is the lower end (the second one
    // when both are level), U the other.
    bool firstIsLower = y1 < y2;
    double lx = firstIsLower ? x1 : x2, ly = firstIsLower ? y1 : y2;
    double hx = firstIsLower ? x2 : x1, hy = firstIsLower ? y2 : y1;
    auto at = [&](int i, double x, double y) {
        px[i] = x;
        py[i] = y;
    };
    at(0, lx - c, ly - c);
    at(1, lx + c, ly - c);
    // With U to the right of L, the hull climbs the right sides of both squares; otherwise (U left
    // of or straight above L), it climbs L's right side first. Take (0,0) to (10,0) with c = 1:
    // the ends are level, so L = (10,0), and the else branch gives (9,-1), (11,-1), (11,1), (1,1),
    // (-1,1), (-1,-1).
    if (lx < hx) {
        at(2, hx + c, hy - c);
        at(3, hx + c, hy + c);
        at(4, hx - c, hy + c);
        at(5, lx - c, ly + c);
    } else {
        at(2, lx + c, ly + c);
        at(3, hx + c, hy + c);
        at(4, hx - c, hy + c);
        at(5, hx - c, hy - c);
    }
    at(6, lx - c, ly - c);
}

bool drawable(const Shape& shape) {
    // Reads x and y as a primitive's before looking at the kind, so only kinds Land..Rect may be
    // passed; drawPrimitive's kind test before the call ensures that.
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
        // A land has no values beyond its centre.
        return true;
    }
}

void selectLayerColour(PreviewTransform& t, PreviewCanvas& canvas, int32_t layer) {
    int c = colourOfLayer(layer);
    // Selects only when the colour changes, so a run of one layer selects once.
    if (c != t.currentColour) {
        canvas.selectColour(c);
        t.currentColour = c;
    }
}

void drawPrimitive(PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape) {
    // The kind test comes first because drawable relies on it.
    if (shape.kind < Land || shape.kind > Rect || !drawable(shape)) return;
    const auto& p = static_cast<const PrimitiveShape&>(shape);
    selectLayerColour(t, canvas, p.layer);
    switch (shape.kind) {
    case Land:
        drawLand(t, canvas, p.layer, p.isSquare() != 0, apertureSize(p), p.x, p.y);
        break;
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

}  // namespace preview_detail

const LayerPens& createLayerPens() {
    // Built once, on the first call, as a function-local static; its 16 pens copy the palette.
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
    // A box that is flat in one direction leaves the other ratio to decide. A single point makes
    // both ratios infinite, and the cap of 30 pixels per millimetre then sets the scale.
    double rx = dx > 0 ? w / dx : inf;
    double ry = dy > 0 ? h / dy : inf;
    // The factor 0.95 leaves a margin. For example, a 400 by 300 surface and a 100 by 50 part at
    // the origin give rx = 4, ry = 6 and s = 3.8.
    double s = 0.95 * (rx < ry ? rx : ry);
    if (s > 30) s = 30;
    if (!(s > 0) || !std::isfinite(s)) return false;
    // ox puts the box's centre at pixel w / 2, halved as an integer. In the example above, ox =
    // (200 - 190) / 3.8, about 2.63, so x = 50 maps to 3.8 * 52.63 = 200.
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
    drawPreview(canvas, part, nullptr, PreviewOptions());
}

void drawPreview(PreviewCanvas& canvas, const GroupShape& part, const PreviewTransform* view,
                 const PreviewOptions& options) {
    // The canvas is cleared and presented even when no mapping is found, so an unusable part shows
    // as a blank surface.
    canvas.clear();
    PreviewTransform t;
    if (drawingTransform(t, canvas, part, view)) {
        if (options.grid) drawGrid(t, canvas, previewGridStep(t.scale, options.mils));
        const std::bitset<256>& hidden = options.hiddenLayers;
        // Solid takes precedence over filled pads, and outlines with no hidden layers take the
        // plain walk.
        if (options.solid)
            drawSolidPicture(t, canvas, part, hidden);
        else if (options.filledPads)
            drawFilledPicture(t, canvas, part, hidden);
        else if (hidden.none())
            drawShapeOutline(t, canvas, part);
        else
            walkShapes(part, [&](const Shape& s, bool leaving) {
                // Every shape that is not a group is read as a primitive for its layer; leaving
                // visits are skipped so each shape is drawn once.
                if (!leaving && s.kind != Group && shownLayer(hidden, static_cast<const PrimitiveShape&>(s).layer))
                    drawPrimitive(t, canvas, s);
            });
        if (options.padNumbers)
            drawPadLabels(t, canvas, part, options.solid || options.filledPads, hidden, options.solid);
    }
    canvas.present();
}

void drawPreviewFilling(PreviewCanvas& canvas, const GroupShape& part) {
    Point min, max;
    part.bounds(min, max);
    PreviewTransform fill;
    // Without a filling mapping, the part is drawn with the fit.
    if (!fillPreviewTransform(fill, canvas.width(), canvas.height(), min, max)) {
        drawPreview(canvas, part);
        return;
    }
    // The filling mapping goes through as a view, so drawingTransform still needs the fit to
    // succeed.
    drawPreview(canvas, part, &fill, PreviewOptions());
}

double previewGridStep(double scale, bool mils, double minPixels) {
    // Returns 0 on a bad scale or minimum, or when no step reaches the minimum; drawGrid draws
    // nothing for 0.
    if (!(scale > 0) || !std::isfinite(scale) || !(minPixels > 0)) return 0;
    const double unit = mils ? 0.0254 : 1.0;
    // Steps run 1, 2, 5 in each decade, and a mil is 0.0254 mm. For example, scale 10 with
    // minPixels 8 passes over 0.5 (5 pixels) and returns 1 mm (10 pixels).
    static const double kSeries[3] = {1, 2, 5};
    // From a thousandth of the unit up to a million units, smallest first.
    for (int decade = -3; decade <= 6; ++decade) {
        for (double m : kSeries) {
            const double step = m * std::pow(10.0, decade) * unit;
            if (step * scale >= minPixels) return step;
        }
    }
    return 0;
}

void drawShapeOutline(PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape) {
    // Groups are walked, not recursed into: a damaged file can nest
    // thousands deep. Text groups are drawn through their strokes.
    walkShapes(shape, [&](const Shape& s, bool leaving) {
        // Skipping leaving visits draws each primitive once.
        if (!leaving && s.kind != Group) drawPrimitive(t, canvas, s);
    });
}

void drawArcPolyline(PreviewCanvas& canvas, int h, double cx, double cy, double r, double a0,
                     double a1) {
    // traceArcChords needs finite values within the limits, and they are checked here first.
    if (!arcTraceable(cx, cy, r, a0, a1)) return;
    if (a1 - a0 >= kFullTurn) {
        // A negative radius (the inner edge of an arc wider than its
        // radius) traces the circle of |r|, as the chords below do.
        canvas.fullCircle(roundPixel(cx), h - roundPixel(cy), roundPixel(std::fabs(r)));
        return;
    }
    PixelPath o(canvas, h);
    traceArcChords(o, cx, cy, r, a0, a1);
}

}  // namespace tarv
