// Lines, arcs, circles and filled polygons of KiCad s-expression footprints.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"
#include "readers/kicad_sexpr/SexprInternal.h"

namespace tarv {

namespace {

// Values of the keyword items of a line, arc or circle.
struct GraphicValues {
    double x1 = kMissing, y1 = kMissing, x2 = kMissing, y2 = kMissing;
    double width = kMissing;
    double angle = kMissing;
    bool angleFound = false;
    int layer = -1;
};

// Visits the "(" at start and every later one, reading the keywords the
// graphics items know. firstKey names the item's first point.
void scanGraphic(const char* start, const char* firstKey, GraphicValues& v) {
    const std::size_t firstLength = std::strlen(firstKey);
    for (const char* k = std::strchr(start, '('); k; k = std::strchr(k + 1, '(')) {
        const char* key = k + 1;
        if (startsWithNoCase(key, firstKey)) {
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
    return std::fabs(v.x1) < 500 && std::fabs(v.y1) < 500 && std::fabs(v.x2) < 500 &&
           std::fabs(v.y2) < 500;
}

// The point buffer of the polygons; the fill reuses it for its crossings.
double pointBuffer[kCrossingCapacity];

}  // namespace

std::unique_ptr<LineShape> fpLineShape(double x1, double y1, double x2, double y2, double width,
                                       int layer) {
    GraphicValues v;
    v.x1 = x1, v.y1 = y1, v.x2 = x2, v.y2 = y2, v.width = width, v.layer = layer;
    if (!coordinatesInRange(v) || !(v.width > 0.001 && v.width < 300) || v.layer < 0)
        return nullptr;
    return std::make_unique<LineShape>(Point{v.x1, -v.y1}, Point{v.x2, -v.y2},
                                       nearestLineDef(v.width), v.layer);
}

std::unique_ptr<LineShape> readFpLine(char* item) {
    GraphicValues v;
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
    const double r = std::hypot(s.x - c.x, s.y - c.y);
    const double theta = std::atan2(s.y - c.y, s.x - c.x) * 180 / kPi;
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
    v.x1 = cx, v.y1 = -cy, v.x2 = ex, v.y2 = -ey, v.width = width, v.layer = layer;
    if (!coordinatesInRange(v) || !(v.width > 0.001 && v.width < 100) || v.layer < 0)
        return nullptr;
    const Point c{v.x1, v.y1};
    const double r = std::hypot(v.x2 - v.x1, v.y2 - v.y1);
    // A stroke as wide as the circle closes its hole: a filled disc.
    if (2 * r - 0.001 <= v.width)
        return std::make_unique<LandShape>(c, nearestLineDef(2 * r + v.width), v.layer);
    return std::make_unique<ArcShape>(c, nearestLineDef(v.width), v.layer, r, 0, 360);
}

std::unique_ptr<PrimitiveShape> readFpCircle(char* item) {
    GraphicValues v;
    v.layer = 0;  // a circle without a layer item stays on host layer 0
    scanGraphic(advanceWithin(item, 11), "center ", v);
    return fpCircleShape(v.x1, v.y1, v.x2, v.y2, v.width, v.layer);
}

std::size_t sortCrossings(double* buffer, std::size_t n) {
    if (n <= 1) return n;
    if (n > 64) {
        // Ascending in O(n log n). The values are finite, so only the order
        // of +0 and -0 among themselves can differ from the selection sort.
        std::sort(buffer, buffer + n);
        return n;
    }
    // A scan line of a real outline has few crossings: the selection sort,
    // whose order of equal values the strokes have always had.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t smallest = i;
        for (std::size_t j = i + 1; j < n; ++j)
            if (buffer[j] < buffer[smallest]) smallest = j;
        if (buffer[smallest] < buffer[i]) std::swap(buffer[smallest], buffer[i]);
    }
    return n;
}

std::size_t scanLineCrossings(double y, const GroupShape& outline, double* buffer,
                              std::size_t capacity) {
    std::size_t n = 0;
    for (const auto& child : outline.children) {
        if (child->kind != Line) continue;
        if (n == capacity) break;
        const auto& line = static_cast<const LineShape&>(*child);
        const double x1 = line.x, y1 = line.y, x2 = line.x2, y2 = line.y2;
        if ((y1 - y) * (y2 - y) > 0) continue;
        if (std::fabs(x2 - x1) < 1e-12) {
            buffer[n++] = x1;
        } else if (std::fabs(y2 - y1) > 1e-12) {
            const double m = (y2 - y1) / (x2 - x1);
            const double x = (y - (y1 - m * x1)) / m;
            if ((x1 - x) * (x2 - x) <= 0) buffer[n++] = x;
        }
    }
    return n;
}

std::unique_ptr<GroupShape> fillPolygon(const GroupShape& outline, int32_t sizeIndex, int32_t layer,
                                        double yMin, double yMax, double* buffer,
                                        std::size_t capacity) {
    const double w = hostConfig().lineDef[sizeIndex < 0 ? 0 : (sizeIndex > 255 ? 255 : sizeIndex)];
    const double step = w > 0.005 ? 0.9 * w : w;
    auto lines = std::make_unique<GroupShape>(std::string(" LINES"), std::nullopt);
    if (!(step > 0)) return nullptr;
    // The work is known before the first scan line: scan lines times outline
    // strokes. A fill beyond the bounds is given up before it starts.
    // Scan lines lie at yMin + k step, k >= 1, below yMax - w / 2.
    const double scanLines = std::max(0.0, std::ceil((yMax - w / 2 - yMin) / step) - 1);
    const double work = scanLines * static_cast<double>(outline.children.size());
    if (!(work <= static_cast<double>(kHatchWorkLimit))) {
        chargeHatch(kHatchWorkLimit + 1, 0);  // marks the part as over its bound
        return nullptr;
    }
    if (!chargeHatch(static_cast<uint64_t>(work), 0)) return nullptr;
    std::size_t strokes = 0;
    for (double y = yMin + step; yMax - w / 2 > y;) {
        const std::size_t n = sortCrossings(buffer, scanLineCrossings(y, outline, buffer, capacity));
        if (n > 0 && n % 2 == 0) {
            for (std::size_t k = 0; k + 1 < n; k += 2) {
                if (std::fabs(buffer[k] - buffer[k + 1]) > step) {
                    if (++strokes > kHatchStrokeLimit) {
                        chargeHatch(0, strokes);
                        return nullptr;
                    }
                    lines->appendChild(std::make_unique<LineShape>(
                        Point{buffer[k], y}, Point{buffer[k + 1], y}, sizeIndex, layer));
                }
            }
        }
        const double next = y + step;
        if (!(next > y)) break;  // too far out for the step to move on
        y = next;
    }
    if (!chargeHatch(0, strokes) || lines->empty()) return nullptr;
    return lines;
}

std::unique_ptr<GroupShape> readFpPoly(char* item) {
    char* p = advanceWithin(item, 9);
    if (!startsWithNoCase(p, "(pts ")) return nullptr;
    p += 5;
    std::size_t count = 0;
    double yMin = 1e100, yMax = -1e100;
    for (;;) {
        if (startsWithNoCase(p, "(xy ")) {
            if (count == kPolyPointLimit) return nullptr;
            const char* xText = p + 4;
            const char* end = xText;
            const double x = cStrtod(xText, &end);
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
        if (*p == ')') break;
        if (*p == '\0') return nullptr;
    }
    const char* layerItem = p + 1;
    if (!startsWithNoCase(layerItem, "(layer ")) return nullptr;
    const int layer = kicadLayer(layerItem + 7);
    if (layer < 0 || count < 3) return nullptr;
    const char* widthItem = std::strchr(layerItem + 7, '(');
    if (!widthItem || !startsWithNoCase(widthItem, "(width ")) return nullptr;
    double width = kMissing;
    readRealField(widthItem + 7, width);
    return paintedPolygon(pointBuffer, count, yMin, yMax, layer, width);
}

std::unique_ptr<GroupShape> fpPolyShape(const Point* points, std::size_t count, int layer,
                                        double width) {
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

std::unique_ptr<GroupShape> paintedPolygon(const double* xy, std::size_t count, double yMin,
                                           double yMax, int layer, double width) {
    const int32_t idx = nearestLineDef(width);
    auto outline = std::make_unique<GroupShape>(std::string(" LOOP"), std::nullopt);
    auto point = [xy](std::size_t i) { return Point{xy[2 * i], xy[2 * i + 1]}; };
    for (std::size_t i = 1; i < count; ++i)
        outline->appendChild(std::make_unique<LineShape>(point(i - 1), point(i), idx, layer));
    const Point first = point(0), last = point(count - 1);
    if (std::fabs(last.x - first.x) >= 1e-9 || std::fabs(last.y - first.y) >= 1e-9)
        outline->appendChild(std::make_unique<LineShape>(last, first, idx, layer));

    auto hatch = fillPolygon(*outline, idx, layer, yMin, yMax, pointBuffer, kCrossingCapacity);
    if (!hatch) return nullptr;
    auto painted = std::make_unique<GroupShape>(std::string(" PAINTED"), std::nullopt);
    painted->appendChild(std::move(outline));
    painted->appendChild(std::move(hatch));
    return painted;
}

}  // namespace tarv
