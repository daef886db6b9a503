// Lines, arcs, circles and filled polygons of KiCad s-expression footprints.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/Math.h"
#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "readers/kicad_sexpr/SexprInternal.h"

namespace tarv {

namespace {

// Values of the keyword items of a line, arc or circle.
struct GraphicValues {
    // kMissing marks a value the item did not give.
    double x1 = kMissing, y1 = kMissing, x2 = kMissing, y2 = kMissing;
    double width = kMissing;
    double angle = kMissing;
    // Set only when an angle item converted, so readFpArc can tell a read angle from the default.
    bool angleFound = false;
    // -1 stays when no layer item is met, and the shape builders reject a negative layer.
    int layer = -1;
};

// Visits the "(" at start and every later one, reading the keywords the
// graphics items know. firstKey names the item's first point.
void scanGraphic(const char* start, const char* firstKey, GraphicValues& v) {
    const std::size_t firstLength = std::strlen(firstKey);
    // Every "(" is visited, nested ones too, so keywords are found at any depth; a keyword met
    // twice keeps its later value.
    for (const char* k = std::strchr(start, '('); k; k = std::strchr(k + 1, '(')) {
        const char* key = k + 1;
        if (startsWithNoCase(key, firstKey)) {
            // firstKey carries its trailing space, so its length skips past it to the numbers.
            readNumbers(key + firstLength, &v.x1, &v.y1, nullptr);
        } else if (startsWithNoCase(key, "end ")) {
            readNumbers(key + 4, &v.x2, &v.y2, nullptr);
        } else if (startsWithNoCase(key, "layer ")) {
            v.layer = kicadLayer(key + 6);
        } else if (startsWithNoCase(key, "width ")) {
            readRealField(key + 6, v.width);
        } else if (startsWithNoCase(key, "angle ")) {
            double a = kMissing;
            readRealField(key + 6, a);
            if (a != kMissing) {
                v.angle = a;
                v.angleFound = true;
            }
        }
    }
}

bool coordinatesInRange(const GraphicValues& v) {
    // All four coordinates must lie within 500 mm of the origin; a NaN fails every comparison.
    return std::fabs(v.x1) < 500 && std::fabs(v.y1) < 500 && std::fabs(v.x2) < 500 &&
           std::fabs(v.y2) < 500;
}

// The point buffer of the polygons (x and y of each point); one per
// thread, so that parts load on several at once.
thread_local double pointBuffer[2 * kPolyPointLimit];

}  // namespace

std::unique_ptr<LineShape> fpLineShape(double x1, double y1, double x2, double y2, double width,
                                       int layer) {
    GraphicValues v;
    // The values go through GraphicValues so the range check is shared with the other builders.
    v.x1 = x1, v.y1 = y1, v.x2 = x2, v.y2 = y2, v.width = width, v.layer = layer;
    // The width must lie strictly between 0.001 and 300; a missing or NaN width is rejected.
    if (!coordinatesInRange(v) || !(v.width > 0.001 && v.width < 300) || v.layer < 0)
        return nullptr;
    // y is negated to turn the file's downward y around.
    return std::make_unique<LineShape>(Point{v.x1, -v.y1}, Point{v.x2, -v.y2},
                                       nearestLineDef(v.width), v.layer);
}

std::unique_ptr<LineShape> readFpLine(char* item) {
    GraphicValues v;
    // advanceWithin skips the item's keyword and blank ("(fp_line " is 9 characters).
    scanGraphic(advanceWithin(item, 9), "start ", v);
    return fpLineShape(v.x1, v.y1, v.x2, v.y2, v.width, v.layer);
}

std::unique_ptr<ArcShape> fpArcShape(double cx, double cy, double sx, double sy, double angle,
                                     double width, int layer) {
    GraphicValues v;
    v.x1 = cx, v.y1 = cy, v.x2 = sx, v.y2 = sy, v.width = width, v.layer = layer;
    if (!coordinatesInRange(v) || !(v.width > 0.001 && v.width < 300) || v.layer < 0)
        return nullptr;
    const Point c{v.x1, -v.y1};
    const Point s{v.x2, -v.y2};
    // The radius and start angle come from centre to start. Centre (0,0), start (1,0) and angle 90
    // give r 1, theta 0 and end -90.
    const double r = math::hypot(s.x - c.x, s.y - c.y);
    const double theta = math::atan2(s.y - c.y, s.x - c.x) * 180 / kPi;
    return std::make_unique<ArcShape>(c, nearestLineDef(v.width), v.layer, r, theta,
                                      theta - angle);
}

std::unique_ptr<ArcShape> readFpArc(char* item) {
    GraphicValues v;
    scanGraphic(advanceWithin(item, 8), "start ", v);
    // Without a swept angle there is no arc to draw.
    if (!v.angleFound) return nullptr;
    return fpArcShape(v.x1, v.y1, v.x2, v.y2, v.angle, v.width, v.layer);
}

std::unique_ptr<PrimitiveShape> fpCircleShape(double cx, double cy, double ex, double ey,
                                              double width, int layer) {
    GraphicValues v;
    // The y values are negated before the check; the check does not depend on sign, so the result
    // is the same.
    v.x1 = cx, v.y1 = -cy, v.x2 = ex, v.y2 = -ey, v.width = width, v.layer = layer;
    // Circles allow a width up to 100, not the 300 of lines and arcs.
    if (!coordinatesInRange(v) || !(v.width > 0.001 && v.width < 100) || v.layer < 0)
        return nullptr;
    const Point c{v.x1, v.y1};
    const double r = math::hypot(v.x2 - v.x1, v.y2 - v.y1);
    // A stroke as wide as the circle closes its hole: a filled disc.
    if (2 * r - 0.001 <= v.width)
        return std::make_unique<LandShape>(c, nearestLineDef(2 * r + v.width), v.layer);
    return std::make_unique<ArcShape>(c, nearestLineDef(v.width), v.layer, r, 0, 360);
}

std::unique_ptr<LandShape> fpDiscShape(double cx, double cy, double ex, double ey, double width,
                                       int layer) {
    // A NaN coordinate fails the range test below, so no disc is built.
    const double w = width == kMissing ? 0 : width;
    if (!(std::fabs(cx) < 500 && std::fabs(cy) < 500 && std::fabs(ex) < 500 &&
          std::fabs(ey) < 500 && w >= 0 && w < 100 && layer >= 0))
        return nullptr;
    const double radius = math::hypot(ex - cx, ey - cy);
    return std::make_unique<LandShape>(Point{cx, -cy}, nearestLineDef(2 * radius + w), layer);
}

void fpOutlineShapes(const Point* points, std::size_t count, double width, int layer,
                     GroupShape& group) {
    // Fewer than two points give no side. A side that fpLineShape rejects is dropped alone, and
    // the rest are kept.
    if (count < 2) return;
    auto add = [&group](std::unique_ptr<LineShape> line) {
        if (line) group.appendChild(std::move(line));
    };
    for (std::size_t i = 1; i < count; ++i)
        add(fpLineShape(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, width, layer));
    const Point a = points[count - 1], b = points[0];
    // The closing side is added only when the last point differs from the first, so an already
    // closed list gets no zero-length side.
    if (std::fabs(a.x - b.x) >= 1e-9 || std::fabs(a.y - b.y) >= 1e-9)
        add(fpLineShape(a.x, a.y, b.x, b.y, width, layer));
}

std::unique_ptr<PrimitiveShape> readFpCircle(char* item) {
    GraphicValues v;
    v.layer = 0;  // a circle without a layer item stays on host layer 0
    scanGraphic(advanceWithin(item, 11), "center ", v);
    return fpCircleShape(v.x1, v.y1, v.x2, v.y2, v.width, v.layer);
}

std::unique_ptr<GroupShape> readFpPoly(char* item) {
    char* p = advanceWithin(item, 9);
    // The point list must follow the keyword directly.
    if (!startsWithNoCase(p, "(pts ")) return nullptr;
    p += 5;
    std::size_t count = 0;
    double yMin = 1e100, yMax = -1e100;
    // Each pass reads one "(xy x y)" if p is at one, then steps one character. A ")" after a step
    // closes the point list, and a zero anywhere rejects the item.
    for (;;) {
        if (startsWithNoCase(p, "(xy ")) {
            // A polygon with more points than the buffer holds is rejected whole, not cut short.
            if (count == kPolyPointLimit) return nullptr;
            const char* xText = p + 4;
            const char* end = xText;
            const double x = cStrtod(xText, &end);
            // x must be followed by exactly one blank and y by ")"; anything else rejects the
            // polygon.
            if (*end != ' ') return nullptr;
            const char* yText = end + 1;
            const double yRead = cStrtod(yText, &end);
            if (*end != ')') return nullptr;
            // Points far outside any footprint would make the hatch endless.
            if (!(std::fabs(x) < 500 && std::fabs(yRead) < 500)) return nullptr;
            const double y = -yRead;
            pointBuffer[2 * count] = x;
            pointBuffer[2 * count + 1] = y;
            ++count;
            if (y < yMin) yMin = y;
            if (y > yMax) yMax = y;
            p = const_cast<char*>(end);
        }
        if (*p == '\0') return nullptr;
        ++p;
        // Reached right after an xy's ")", so a second ")" ends the point list.
        if (*p == ')') break;
        if (*p == '\0') return nullptr;
    }
    // The layer item must start right after the point list's closing ")".
    const char* layerItem = p + 1;
    if (!startsWithNoCase(layerItem, "(layer ")) return nullptr;
    const int layer = kicadLayer(layerItem + 7);
    // A polygon needs at least three points; this is checked only once the layer is read.
    if (layer < 0 || count < 3) return nullptr;
    // The width item is taken as the next "(" after the layer name; a missing or different item
    // rejects the polygon.
    const char* widthItem = std::strchr(layerItem + 7, '(');
    if (!widthItem || !startsWithNoCase(widthItem, "(width ")) return nullptr;
    double width = kMissing;
    readRealField(widthItem + 7, width);
    // The points and their y span come from the thread's buffer, which the next polygon on this
    // thread overwrites.
    return paintedPolygon(pointBuffer, count, yMin, yMax, layer, width);
}

std::unique_ptr<GroupShape> fpPolyShape(const Point* points, std::size_t count, int layer,
                                        double width) {
    // The same checks as readFpPoly, applied to given points, sharing the same per-thread buffer.
    if (count < 3 || count > kPolyPointLimit || layer < 0) return nullptr;
    double yMin = 1e100, yMax = -1e100;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = points[i].x, yRead = points[i].y;
        if (!(std::fabs(x) < 500 && std::fabs(yRead) < 500)) return nullptr;
        const double y = -yRead;
        pointBuffer[2 * i] = x;
        pointBuffer[2 * i + 1] = y;
        if (y < yMin) yMin = y;
        if (y > yMax) yMax = y;
    }
    return paintedPolygon(pointBuffer, count, yMin, yMax, layer, width);
}

std::unique_ptr<GroupShape> fpFilledArea(const Point* points, std::size_t count, int layer,
                                         double width) {
    if (count < 3 || count > kPolyPointLimit || layer < 0) return nullptr;
    // index is the host line nearest the width; hostConfig().lineDef[index] is that line's width.
    const int32_t index = nearestLineDef(width);
    // Strokes as wide as the width itself run along the edge as they are.
    if (!(width >= 0 && width < 100) || std::fabs(hostConfig().lineDef[index] - width) < 1e-9)
        return fpPolyShape(points, count, layer, width);
    // The points are flipped to y up for the grown area, in the same frame fpPolyShape builds.
    std::vector<Point> model;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(std::fabs(points[i].x) < 500 && std::fabs(points[i].y) < 500)) return nullptr;
        model.push_back({points[i].x, -points[i].y});
    }
    // The area's edge is grown by half the width, so it lies where KiCad's stroke edge does.
    if (auto area = paintedPolygonGrown(model.data(), count, layer, index, width / 2)) return area;
    // Narrower somewhere than the strokes: drawn along the edge after all.
    return fpPolyShape(points, count, layer, width);
}

}  // namespace tarv
