/*
 * Answers questions about a part's primitives for the preview's tools: which layers it uses,
 * whether top and bottom copper pads share a centre, which points to snap to, and which pad lies
 * under a point. Each query walks the part afresh through eachPrimitive and keeps no state between
 * calls. Positions are compared within kSamePlace, so centres that differ only by rounding count
 * as one place.
 */
#include "preview/PartFacts.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "preview/PreviewInternal.h"

namespace tarv {

using namespace preview_detail;

namespace {

// Centres closer than this (millimetres) are one place.
constexpr double kSamePlace = 1e-4;

// walkShapes calls the visitor on entering and on leaving each shape, so only entries are passed
// on, and each primitive is visited once. Only drawable shapes whose kind lies from Land to Rect
// are passed on.
template <typename Visit>
void eachPrimitive(const GroupShape& part, Visit&& visit) {
    walkShapes(part, [&](const Shape& s, bool leaving) {
        if (!leaving && s.kind >= Land && s.kind <= Rect && drawable(s)) visit(static_cast<const PrimitiveShape&>(s));
    });
}

// A line's centre is the middle of its two ends. For every other kind, including an arc, it is the
// shape's own x and y, so an arc's centre is its circle's centre rather than a point on its sweep.
Point centreOf(const PrimitiveShape& p) {
    if (p.kind == Line) {
        const auto& l = static_cast<const LineShape&>(p);
        return {(l.x + l.x2) / 2, (l.y + l.y2) / 2};
    }
    return {p.x, p.y};
}

bool samePlace(Point a, Point b) { return std::fabs(a.x - b.x) < kSamePlace && std::fabs(a.y - b.y) < kSamePlace; }

// Projects p onto the segment and clamps the projection to the ends. A zero-length segment gives u
// = 0, which is the distance to a. Example: a = (0,0), b = (2,0), p = (3,1) gives u = 1.5, clamped
// to 1, so the distance is hypot(1,1) ≈ 1.414.
double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    u = std::clamp(u, 0.0, 1.0);
    return std::hypot(p.x - (a.x + u * dx), p.y - (a.y + u * dy));
}

bool covers(const PrimitiveShape& s, Point p) {
    switch (s.kind) {
    case Land: {
        const double h = apertureSize(s) / 2;
        if (s.isSquare()) return std::fabs(p.x - s.x) <= h && std::fabs(p.y - s.y) <= h;
        return std::hypot(p.x - s.x, p.y - s.y) <= h;
    }
    case Line: {
        const auto& l = static_cast<const LineShape&>(s);
        const double h = apertureSize(s) / 2;
        if (s.isSquare()) {
            // The hull of the two end squares holds every point within h
            // of the segment in the maximum norm; close enough for a pad.
            return segmentDistance(p, {l.x, l.y}, {l.x2, l.y2}) <= h * std::sqrt(2.0);
        }
        return segmentDistance(p, {l.x, l.y}, {l.x2, l.y2}) <= h;
    }
    // Rotates the offset by minus the angle into the rectangle's own axes, then compares it with
    // the half sides. At angle 0 this is just |dx| ≤ width/2 and |dy| ≤ height/2.
    case Rect: {
        const auto& r = static_cast<const RectShape&>(s);
        const double c = std::cos(r.angle), sn = std::sin(r.angle);
        const double dx = p.x - r.x, dy = p.y - r.y;
        return std::fabs(dx * c + dy * sn) <= r.width / 2 && std::fabs(-dx * sn + dy * c) <= r.height / 2;
    }
    case Arc: {
        const auto& a = static_cast<const ArcShape&>(s);
        const double h = hostConfig().lineDef[clampIndex(a.sizeIndex)] / 2;
        return std::fabs(std::hypot(p.x - a.x, p.y - a.y) - a.radius) <= h;
    }
    default:
        return false;
    }
}

}  // namespace

std::vector<int32_t> partLayers(const GroupShape& part) {
    std::set<int32_t> layers;
    eachPrimitive(part, [&](const PrimitiveShape& p) {
        if (p.layer >= 0 && p.layer <= 255) layers.insert(p.layer);
    });
    return {layers.begin(), layers.end()};
}

// Sorts the top-copper centres by x so that each bottom pad only checks the entries within
// kSamePlace of its x; samePlace then checks y. Once found is set, every later visit returns at
// once.
bool hasThroughHolePads(const GroupShape& part) {
    std::vector<Point> top;
    bool found = false;
    eachPrimitive(part, [&](const PrimitiveShape& p) {
        if ((p.kind == Land || p.kind == Rect) && p.layer == TopCopper) top.push_back({p.x, p.y});
    });
    if (top.empty()) return false;
    std::sort(top.begin(), top.end(), [](Point a, Point b) { return a.x < b.x; });
    eachPrimitive(part, [&](const PrimitiveShape& p) {
        if (found || !(p.kind == Land || p.kind == Rect) || p.layer != BottomCopper) return;
        auto it = std::lower_bound(top.begin(), top.end(), p.x - kSamePlace,
                                   [](Point a, double x) { return a.x < x; });
        for (; it != top.end() && it->x <= p.x + kSamePlace; ++it)
            if (samePlace(*it, {p.x, p.y})) found = true;
    });
    return found;
}

std::vector<Point> snapPoints(const GroupShape& part, std::size_t limit) {
    std::vector<Point> points;
    // Drops non-finite points and every point after limit, so a limit of 0 gives an empty list.
    auto add = [&](Point p) {
        if (points.size() < limit && allFinite(p.x, p.y)) points.push_back(p);
    };
    eachPrimitive(part, [&](const PrimitiveShape& p) {
        switch (p.kind) {
        case Line: {
            const auto& l = static_cast<const LineShape&>(p);
            add({l.x, l.y});
            add({l.x2, l.y2});
            add(centreOf(p));
            break;
        }
        case Arc: {
            const auto& a = static_cast<const ArcShape&>(p);
            add({a.x, a.y});
            add({a.x + a.radius * std::cos(a.startAngle), a.y + a.radius * std::sin(a.startAngle)});
            add({a.x + a.radius * std::cos(a.endAngle), a.y + a.radius * std::sin(a.endAngle)});
            break;
        }
        default:
            add({p.x, p.y});
            break;
        }
    });
    return points;
}

// reach is the first bound, so a point farther than reach is never chosen and p comes back
// unchanged. Because the test is <=, a later point at the same distance replaces an earlier one.
Point snapTo(const std::vector<Point>& points, Point p, double reach) {
    Point best = p;
    double bestDistance = reach;
    for (const Point& q : points) {
        const double d = std::hypot(q.x - p.x, q.y - p.y);
        if (d <= bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    return best;
}

bool padAt(const GroupShape& part, Point p, PadFacts& facts) {
    const PrimitiveShape* hit = nullptr;
    eachPrimitive(part, [&](const PrimitiveShape& s) {
        // hit is overwritten on each match, so the last covering pad in child order wins.
        // Primitives on Holes are never taken as the pad.
        if ((s.pinNumber != 0 || (s.pinName && !s.pinName->empty())) && s.layer != Holes && covers(s, p)) hit = &s;
    });
    if (!hit) return false;
    facts = PadFacts();
    facts.pinNumber = hit->pinNumber;
    if (hit->pinName) facts.pinName = *hit->pinName;
    facts.centre = centreOf(*hit);
    switch (hit->kind) {
    case Land:
        facts.shape = hit->isSquare() ? "square" : "round";
        facts.width = facts.height = apertureSize(*hit);
        break;
    case Line: {
        const auto& l = static_cast<const LineShape&>(*hit);
        const double w = apertureSize(l), length = std::hypot(l.x2 - l.x, l.y2 - l.y);
        facts.shape = hit->isSquare() ? "rectangle" : "oval";
        // Along the stroke and across it.
        const bool level = std::fabs(l.y2 - l.y) <= std::fabs(l.x2 - l.x);
        facts.width = level ? length + w : w;
        facts.height = level ? w : length + w;
        break;
    }
    case Rect: {
        const auto& r = static_cast<const RectShape&>(*hit);
        facts.shape = "rectangle";
        facts.width = r.width;
        facts.height = r.height;
        facts.angle = r.angle * 180 / kPi;
        break;
    }
    case Arc:
        facts.shape = "arc";
        facts.width = facts.height = hostConfig().lineDef[clampIndex(hit->sizeIndex)];
        break;
    default:
        break;
    }
    // The layers come from every primitive centred on the pad, not only from pads. drill is the
    // largest Holes land at that centre and stays 0 when there is none.
    std::set<int32_t> layers;
    eachPrimitive(part, [&](const PrimitiveShape& s) {
        if (!samePlace(centreOf(s), facts.centre)) return;
        if (s.layer >= 0 && s.layer <= 255) layers.insert(s.layer);
        if (s.kind == Land && s.layer == Holes) facts.drill = std::max(facts.drill, apertureSize(s));
    });
    facts.layers.assign(layers.begin(), layers.end());
    return true;
}

}  // namespace tarv
