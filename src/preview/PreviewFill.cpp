// The preview with copper filled: the area of every copper primitive, in
// the order and with the pixel rounding of the outlines drawn over it.
#include <cmath>

#include "preview/PreviewInternal.h"

namespace tarv {
namespace preview_detail {

namespace {

bool isCopper(int32_t layer) { return layer == TopCopper || layer == BottomCopper; }

// A circle of pixel radius r around the unflipped centre as chords.
void traceCircle(PolygonPath& path, double ux, double uy, double r) {
    if (arcTraceable(ux, uy, r, 0, kTwoPi)) traceArcChords(path, ux, uy, r, 0, kTwoPi);
}

void fillLand(const PreviewTransform& t, PreviewCanvas& canvas, bool square, double d, double x,
              double y, FillMode mode) {
    Mapper m{t};
    const double ux = m.ux(x), uy = m.uy(y), s = t.scale;
    if (s * d < 1.5) return;  // a pixel
    PolygonPath path(t.height);
    if (square) {
        const double h = s * d / 2;
        path.moveTo(ux + h, uy - h);
        path.lineTo(ux + h, uy + h);
        path.lineTo(ux - h, uy + h);
        path.lineTo(ux - h, uy - h);
    } else {
        traceCircle(path, ux, uy, s * d / 2);
    }
    path.fill(canvas, mode);
}

void fillLine(const PreviewTransform& t, PreviewCanvas& canvas, const LineShape& l, FillMode mode) {
    const double half = apertureSize(l) / 2, s = t.scale;
    if (s * half < 0.75) return;  // a single stroke
    Mapper m{t};
    PolygonPath path(t.height);
    if (l.isSquare()) {
        double px[7], py[7];
        squareStrokeHull(l.x, l.y, l.x2, l.y2, half, px, py);
        for (int i = 0; i < 6; ++i) path.lineTo(m.ux(px[i]), m.uy(py[i]));
        path.fill(canvas, mode);
        return;
    }
    const double dx = l.x2 - l.x, dy = l.y2 - l.y;
    if (std::hypot(dx, dy) < 0.001) {
        fillLand(t, canvas, false, half * 2, l.x, l.y, mode);
        return;
    }
    // Counter-clockwise: the cap around the second end from its right side
    // to its left, then the cap around the first end; the closing edges are
    // the stroke's two sides.
    const double phi = std::atan2(dy, dx);
    const double ax = m.ux(l.x), ay = m.uy(l.y), bx = m.ux(l.x2), by = m.uy(l.y2);
    if (!arcTraceable(ax, ay, s * half, phi - kPi / 2, phi + 3 * kPi / 2) ||
        !arcTraceable(bx, by, s * half, phi - kPi / 2, phi + kPi / 2))
        return;
    traceArcChords(path, bx, by, s * half, phi - kPi / 2, phi + kPi / 2);
    traceArcChords(path, ax, ay, s * half, phi + kPi / 2, phi + 3 * kPi / 2);
    path.fill(canvas, mode);
}

void fillArc(const PreviewTransform& t, PreviewCanvas& canvas, const ArcShape& a, FillMode mode) {
    const double h = hostConfig().lineDef[clampIndex(a.sizeIndex)] / 2, s = t.scale;
    if (s * h < 0.75) return;  // a single stroke
    Mapper m{t};
    const double ux = m.ux(a.x), uy = m.uy(a.y), r = a.radius, S = a.startAngle, E = a.endAngle;
    if (!arcTraceable(ux, uy, s * (r + h), S - kPi, E + kPi)) return;
    if (E - S >= kFullTurn) {
        // A ring: the outer circle and the inner one, as one even-odd
        // polygon joined at angle 0.
        PolygonPath ring(t.height);
        traceArcChords(ring, ux, uy, s * (r + h), 0, kTwoPi);
        traceArcChords(ring, ux, uy, s * (r - h), 0, kTwoPi);
        ring.fill(canvas, mode);
        return;
    }
    // The band: outer edge forwards, end cap, inner edge backwards, start cap.
    PolygonPath path(t.height);
    traceArcChords(path, ux, uy, s * (r + h), S, E);
    traceArcChords(path, ux + s * r * std::cos(E), uy + s * r * std::sin(E), s * h, E, E + kPi);
    PolygonPath inner(t.height);
    traceArcChords(inner, ux, uy, s * (r - h), S, E);
    const std::vector<PixelPoint>& back = inner.points();
    std::vector<PixelPoint> points = path.points();
    points.insert(points.end(), back.rbegin(), back.rend());
    PolygonPath cap(t.height);
    traceArcChords(cap, ux + s * r * std::cos(S), uy + s * r * std::sin(S), s * h, S - kPi, S);
    points.insert(points.end(), cap.points().begin(), cap.points().end());
    canvas.fillPolygon(points.data(), static_cast<int>(points.size()), mode);
}

void fillRect(const PreviewTransform& t, PreviewCanvas& canvas, const RectShape& r, FillMode mode) {
    const double s = t.scale;
    if (s * r.width < 1.5 || s * r.height < 1.5) return;  // a pixel or a stroke
    Mapper m{t};
    double cx[4], cy[4];
    rectCorners(r, cx, cy);
    PolygonPath path(t.height);
    for (int i = 0; i < 4; ++i) path.lineTo(m.ux(cx[i]), m.uy(cy[i]));
    path.fill(canvas, mode);
}

}  // namespace

void fillPrimitive(const PreviewTransform& t, PreviewCanvas& canvas, const Shape& shape,
                   FillMode mode) {
    if (shape.kind < Land || shape.kind > Rect || !drawable(shape)) return;
    const auto& p = static_cast<const PrimitiveShape&>(shape);
    switch (shape.kind) {
    case Land:
        fillLand(t, canvas, p.isSquare() != 0, apertureSize(p), p.x, p.y, mode);
        break;
    case Line:
        fillLine(t, canvas, static_cast<const LineShape&>(shape), mode);
        break;
    case Arc:
        fillArc(t, canvas, static_cast<const ArcShape&>(shape), mode);
        break;
    case Rect:
        fillRect(t, canvas, static_cast<const RectShape&>(shape), mode);
        break;
    default:
        break;
    }
}

namespace {

template <typename Draw>
void eachPrimitive(const GroupShape& part, const std::bitset<256>& hidden, Draw&& draw) {
    walkShapes(part, [&](const Shape& s, bool leaving) {
        if (leaving || s.kind < Land || s.kind > Rect) return;
        const auto& p = static_cast<const PrimitiveShape&>(s);
        if (shownLayer(hidden, p.layer)) draw(p);
    });
}

bool isHole(const PrimitiveShape& p) { return p.kind == Land && p.layer == Holes; }

// The picture's three passes: what fills takes, filled in its layer colour
// with its outline; the holes punched; then the outlines outlineAfter takes.
template <class Fills, class OutlineAfter>
void fillPunchOutline(PreviewTransform& t, PreviewCanvas& canvas, const GroupShape& part,
                      const std::bitset<256>& hidden, Fills fills, OutlineAfter outlineAfter) {
    eachPrimitive(part, hidden, [&](const PrimitiveShape& p) {
        if (!fills(p) || !drawable(p)) return;
        selectLayerColour(t, canvas, p.layer);
        fillPrimitive(t, canvas, p, FillMode::Merge);
        drawPrimitive(t, canvas, p);
    });
    eachPrimitive(part, hidden, [&](const PrimitiveShape& p) {
        if (isHole(p)) fillPrimitive(t, canvas, p, FillMode::Erase);
    });
    eachPrimitive(part, hidden, [&](const PrimitiveShape& p) {
        if (outlineAfter(p)) drawPrimitive(t, canvas, p);
    });
}

}  // namespace

void drawFilledPicture(PreviewTransform& t, PreviewCanvas& canvas, const GroupShape& part,
                       const std::bitset<256>& hidden) {
    // Copper filled; the rest outlined over the punched holes.
    fillPunchOutline(t, canvas, part, hidden, [](const PrimitiveShape& p) { return isCopper(p.layer); },
                     [](const PrimitiveShape& p) { return !isCopper(p.layer); });
}

void drawSolidPicture(PreviewTransform& t, PreviewCanvas& canvas, const GroupShape& part,
                      const std::bitset<256>& hidden) {
    // Everything but the holes filled; the holes outlined once punched.
    fillPunchOutline(t, canvas, part, hidden, [](const PrimitiveShape& p) { return !isHole(p); },
                     [](const PrimitiveShape& p) { return isHole(p); });
}

}  // namespace preview_detail
}  // namespace tarv
