/*
 * Implements the shape model declared in Shape.h. Lands, lines, arcs and rects keep a position and
 * an aperture index, and they look up the real width in the host configuration's 256-entry tables
 * only when they compute bounds. The arc and rect constructors bring their angles into the model's
 * range, so that bounds can test a few fixed angles. Groups own their children: translate and
 * bounds go through walkShapes, and the destructor takes the tree apart with its own stack, so
 * deep nesting never causes deep recursion. Each shape appended to a group is charged against the
 * part's memory budget first.
 */
#include "model/Shape.h"

#include <cmath>
#include <cstring>

#include "base/Math.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"

namespace tarv {

namespace {
constexpr double kTwoPi = 2 * kPi;
// Beyond this magnitude (radians) angles are first reduced with fmod, so
// that the normalising loops run a bounded number of times.
constexpr double kAngleLimit = 1e4;

// Keeps any index inside 0..255, so a damaged aperture index still reads an entry of the 256-entry
// width tables.
int32_t clampIndex(int32_t i) { return i < 0 ? 0 : (i > 255 ? 255 : i); }
double lineWidth(int32_t i) { return hostConfig().lineDef[clampIndex(i)]; }
double flashSize(int32_t i) { return hostConfig().flshDef[clampIndex(i)]; }
}  // namespace

PrimitiveShape::PrimitiveShape(int32_t k, Point at, int32_t sizeIndex_, int32_t layer_,
                               int32_t square_)
    : Shape(k), sizeIndex(sizeIndex_), layer(layer_), square(square_), x(at.x), y(at.y) {}

void PrimitiveShape::translate(double dx, double dy) {
    x += dx;
    y += dy;
}

void PrimitiveShape::setPin(int32_t number, std::string_view name) {
    pinNumber = number;
    if (name.empty())
        pinName.reset();
    else
        pinName = std::string(name);
}

void PrimitiveShape::setPin(int32_t number, const char* name) {
    setPin(number, name ? std::string_view(name) : std::string_view());
}

LandShape::LandShape(Point centre, int32_t sizeIndex_, int32_t layer_, int32_t square_)
    : PrimitiveShape(Land, centre, sizeIndex_, layer_, square_) {}

// A square land takes its side from the flash table and a round one from the line table; the box
// is centred on (x, y), so s = 1.0 at (2, 3) gives min (1.5, 2.5) and max (2.5, 3.5).
void LandShape::bounds(Point& min, Point& max) const {
    double s = isSquare() ? flashSize(sizeIndex) : lineWidth(sizeIndex);
    min = {x - s / 2, y - s / 2};
    max = {x + s / 2, y + s / 2};
}

LineShape::LineShape(Point start, Point end, int32_t sizeIndex_, int32_t layer_, int32_t square_)
    : PrimitiveShape(Line, start, sizeIndex_, layer_, square_), x2(end.x), y2(end.y) {}

void LineShape::translate(double dx, double dy) {
    x += dx;
    y += dy;
    x2 += dx;
    y2 += dy;
}

// The endpoints' box is widened by half the aperture on every side, so the stroke's ends are
// included.
void LineShape::bounds(Point& min, Point& max) const {
    double s = isSquare() ? flashSize(sizeIndex) : lineWidth(sizeIndex);
    min = {std::fmin(x, x2) - s / 2, std::fmin(y, y2) - s / 2};
    max = {std::fmax(x, x2) + s / 2, std::fmax(y, y2) + s / 2};
}

// Traced for s = 7, e = 8: neither reduction applies and the first two loops do nothing; the last
// loop subtracts 2 pi once, giving s ≈ 0.717, e ≈ 1.717. For s = -1, e = 1 the second loop moves
// both up by 2 pi and the third moves them back, so s stays -1.
void normaliseArcSweep(double& s, double& e) {
    if (!std::isfinite(s) || !std::isfinite(e)) return;
    // An exact multiple of 2 pi leaves a remainder of zero, which is kept as a full circle, not an
    // empty sweep.
    if (e - s > kAngleLimit) {
        double span = std::fmod(e - s, kTwoPi);
        e = s + (span == 0 ? kTwoPi : span);
    }
    // Only the start is reduced; e is rebuilt from the old span, so the length of the sweep is
    // kept.
    if (std::fabs(s) > kAngleLimit) {
        double ns = std::fmod(s, kTwoPi);
        e = ns + (e - s);
        s = ns;
    }
    // Guards on top of the reductions: each loop ends for any input.
    int guard = 0;
    while (e - s > kTwoPi && ++guard < 100000) e -= kTwoPi;
    guard = 0;
    while (s < 0 && ++guard < 100000) {
        s += kTwoPi;
        e += kTwoPi;
    }
    guard = 0;
    while (e > kTwoPi && ++guard < 100000) {
        s -= kTwoPi;
        e -= kTwoPi;
    }
}

ArcShape::ArcShape(Point centre, int32_t sizeIndex_, int32_t layer_, double radius_, double a,
                   double b)
    : PrimitiveShape(Arc, centre, sizeIndex_, layer_, 0), radius(radius_) {
    // Both angles are turned into radians, and the smaller one becomes the start. So a = 90, b = 0
    // gives a sweep from 0 to pi/2, never the long way round from 90 degrees.
    double ra = a * kPi / 180;
    double rb = b * kPi / 180;
    double s = ra <= rb ? ra : rb;
    double e = ra <= rb ? rb : ra;
    if (!std::isfinite(s) || !std::isfinite(e)) {
        // No sweep can be told from such angles: keep a full circle.
        s = 0;
        e = kTwoPi;
    }
    normaliseArcSweep(s, e);
    startAngle = s;
    endAngle = e;
    // A radius below 0.025 is raised to 0.025, so the aperture search below always has a positive
    // target to aim at.
    if (radius < 0.025) radius = 0.025;
    const double* table = hostConfig().lineDef;
    // When the stroke's half width exceeds the radius, a narrower aperture is chosen. Each pass
    // asks nearestLineDef for a width of 2r minus an offset that grows by 0.01, until half the
    // chosen width fits inside the radius. For r = 0.025 the first target is 0.04.
    if (lineWidth(sizeIndex) / 2 > radius) {
        double narrowest = table[0];
        // The narrowest entry of all 256 is the point at which the search stops.
        for (int i = 1; i < 256; ++i) narrowest = std::fmin(narrowest, table[i]);
        double offset = 0;
        for (;;) {
            offset += 0.01;
            double target = 2 * radius - offset;
            int idx = nearestLineDef(target);
            sizeIndex = idx;
            if (table[idx] / 2 <= radius) break;
            // Below the narrowest entry the answer cannot change any more:
            // keep that narrowest entry.
            if (target < narrowest || !std::isfinite(target)) break;
        }
    }
}

// Each side uses the full radius when the sweep passes the angle at which the circle reaches that
// side: pi for min x, 0 or 2 pi for max x, pi/2 for max y and 3 pi/2 for min y. Otherwise it uses
// the endpoints. The negative twins cover starts below zero. Example: S = 0, E = pi/2, r = 1, h =
// 0.1 at the origin gives min (-0.1, -0.1) and max (1.1, 1.1).
void ArcShape::bounds(Point& min, Point& max) const {
    double h = lineWidth(sizeIndex) / 2;
    double r = radius;
    double sx = r * math::cos(startAngle), ex = r * math::cos(endAngle);
    double sy = r * math::sin(startAngle), ey = r * math::sin(endAngle);
    double S = startAngle, E = endAngle;
    min.x = ((S <= kPi && E >= kPi) || (S <= -kPi && E >= -kPi)) ? x - r - h
                                                                  : x + std::fmin(sx, ex) - h;
    min.y = ((S <= -kPi / 2 && E >= -kPi / 2) || (S <= 3 * kPi / 2 && E >= 3 * kPi / 2))
                ? y - r - h
                : y + std::fmin(sy, ey) - h;
    max.x = ((S <= 0 && E >= 0) || E >= kTwoPi) ? x + r + h : x + std::fmax(sx, ex) + h;
    max.y = ((S <= kPi / 2 && E >= kPi / 2) || (S <= -3 * kPi / 2 && E >= -3 * kPi / 2))
                ? y + r + h
                : y + std::fmax(sy, ey) + h;
}

namespace {
// Returns an angle in [0, pi), because a rectangle turned by pi covers the same area. A value that
// is not finite gives 0. Example: -90 degrees gives -pi/2, which the first loop lifts to pi/2.
double normaliseRectAngle(double rotationDegrees) {
    double a = rotationDegrees * 0.017453292519943295;
    if (!std::isfinite(a)) return 0;
    if (std::fabs(a) > kAngleLimit) a = std::fmod(a, kPi);
    int guard = 0;
    while (a < 0 && ++guard < 100000) a += kPi;
    guard = 0;
    while (a >= kPi && ++guard < 100000) a -= kPi;
    return a;
}
}  // namespace

RectShape::RectShape(Point centre, int32_t sizeIndex_, int32_t layer_, double w, double h,
                     double rotation)
    : PrimitiveShape(Rect, centre, sizeIndex_, layer_, 0) {
    // The long side always becomes width. Swapping the sides adds 90 degrees, so w = 1, h = 3 at
    // rotation 0 becomes width 3, height 1 at angle pi/2: the same area.
    if (w < h) {
        width = h;
        height = w;
        rotation += 90;
    } else {
        width = w;
        height = h;
    }
    angle = normaliseRectAngle(rotation);
}

RectShape::RectShape(Point centre, int32_t sizeIndex_, int32_t layer_, double w, double h,
                     double rotation, int32_t pinNumber_, OptText pinName_)
    : RectShape(centre, sizeIndex_, layer_, w, h, rotation) {
    pinNumber = pinNumber_;
    pinName = std::move(pinName_);
}

void RectShape::bounds(Point& min, Point& max) const {
    // Angles within 1e-10 of 0 or pi/2 take an exact axis-aligned box; any other angle rotates the
    // four corners.
    if (std::fabs(angle) < 1e-10) {
        min = {x - width / 2, y - height / 2};
        max = {x + width / 2, y + height / 2};
    } else if (std::fabs(angle - kPi / 2) < 1e-10) {
        min = {x - height / 2, y - width / 2};
        max = {x + height / 2, y + width / 2};
    } else {
        double c = math::cos(angle), s = math::sin(angle);
        // These starting values are far outside any coordinate, so the first corner replaces them.
        min = {1e200, 1e200};
        max = {-1e200, -1e200};
        for (int i = 0; i < 4; ++i) {
            // Bit 0 of i chooses the sign of the half width and bit 1 the sign of the half height,
            // so i from 0 to 3 visits each corner once.
            double u = (i & 1) ? width / 2 : -width / 2;
            double v = (i & 2) ? height / 2 : -height / 2;
            double px = x + u * c - v * s, py = y + u * s + v * c;
            min.x = std::fmin(min.x, px);
            min.y = std::fmin(min.y, py);
            max.x = std::fmax(max.x, px);
            max.y = std::fmax(max.y, py);
        }
    }
}

GroupShape::GroupShape(OptText name_, OptText comment_)
    : Shape(Group), name(std::move(name_)), comment(std::move(comment_)) {}

// Each group's children are moved onto the pending stack before the group itself is destroyed.
// Every unique_ptr therefore dies with an empty child vector, and no destructor calls another one
// level deeper.
GroupShape::~GroupShape() {
    // Deep trees (a native part without its closing lines nests every later
    // part) are torn down without recursion.
    std::vector<std::unique_ptr<Shape>> pending;
    for (auto& c : children) pending.push_back(std::move(c));
    children.clear();
    while (!pending.empty()) {
        std::unique_ptr<Shape> s = std::move(pending.back());
        pending.pop_back();
        if (s && s->kind == Group) {
            auto* g = static_cast<GroupShape*>(s.get());
            for (auto& c : g->children) pending.push_back(std::move(c));
            g->children.clear();
        }
    }
}

void GroupShape::translate(double dx, double dy) {
    // Groups have no position of their own, so only the primitives move. The const_cast is needed
    // because walkShapes hands out const references, while this method starts from a non-const
    // tree.
    walkShapes(*this, [&](const Shape& s, bool leaving) {
        if (!leaving && s.kind != Group) const_cast<Shape&>(s).translate(dx, dy);
    });
}

void GroupShape::bounds(Point& min, Point& max) const {
    // The union of the primitives' boxes equals the nested unions; walked
    // without recursion.
    min = {1e200, 1e200};
    // A group with no primitives keeps min above max, which are these starting values.
    max = {-1e200, -1e200};
    walkShapes(*this, [&](const Shape& s, bool leaving) {
        if (leaving || s.kind == Group) return;
        Point cmin, cmax;
        s.bounds(cmin, cmax);
        if (cmin.x < min.x) min.x = cmin.x;
        if (cmin.y < min.y) min.y = cmin.y;
        if (cmax.x > max.x) max.x = cmax.x;
        if (cmax.y > max.y) max.y = cmax.y;
    });
}

void GroupShape::setName(std::string_view t) {
    if (t.empty())
        name.reset();
    else
        name = std::string(t);
}

void GroupShape::setComment(std::string_view t) {
    if (t.empty())
        comment.reset();
    else
        comment = std::string(t);
}

void GroupShape::setTextRecord(Point origin, double height, double pitch, double angle) {
    text = std::make_unique<GroupTextRecord>(GroupTextRecord{origin.x, origin.y, pitch, height, angle});
}

namespace {
// The heap a shape takes by itself (its children are charged as they join
// it): the object, its texts, and its slot in the parent's child vector,
// counted twice for the vector's growth.
std::size_t textMemory(const OptText& t) { return t ? t->capacity() + 1 : 0; }

// The base is two unique_ptr slots plus 16. A group adds its two texts and its text record and
// returns at once. A primitive adds its pin name. A kind not listed is charged only the base.
std::size_t shapeMemory(const Shape& s) {
    std::size_t n = 2 * sizeof(std::unique_ptr<Shape>) + 16;
    switch (s.kind) {
    case Land: n += sizeof(LandShape); break;
    case Line: n += sizeof(LineShape); break;
    case Arc: n += sizeof(ArcShape); break;
    case Rect: n += sizeof(RectShape); break;
    case Group: {
        const auto& g = static_cast<const GroupShape&>(s);
        return n + sizeof(GroupShape) + textMemory(g.name) + textMemory(g.comment) +
               (g.text ? sizeof(GroupTextRecord) : 0);
    }
    default: return n;
    }
    return n + textMemory(static_cast<const PrimitiveShape&>(s).pinName);
}
}  // namespace

// A null shape is ignored. A shape is kept only when chargePartMemory accepts its cost.
void GroupShape::appendChild(std::unique_ptr<Shape> shape) {
    // Past the part's memory bound the shape is dropped; the load that is
    // charged gives up the whole part.
    if (shape && chargePartMemory(shapeMemory(*shape))) children.push_back(std::move(shape));
}

std::unique_ptr<LandShape> makeOriginMark() {
    return std::make_unique<LandShape>(Point{0, 0}, 8, Origin, 0);
}

}  // namespace tarv
