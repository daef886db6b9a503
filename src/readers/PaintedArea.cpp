// Filled areas: the hatch that fills an outline, and the outlines of pads
// that are neither round nor rectangular.
#include "readers/PaintedArea.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Math.h"
#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"

namespace tarv {

namespace {

// Crossings of the scan line being filled.
double crossingBuffer[kCrossingCapacity];

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// The outline strokes of sizeIndex from point to point, closed, and their hatch.
std::unique_ptr<GroupShape> paintedWithIndex(const double* xy, std::size_t count, double yMin,
                                             double yMax, int layer, int32_t idx) {
    auto outline = std::make_unique<GroupShape>(std::string(" LOOP"), std::nullopt);
    auto point = [xy](std::size_t i) { return Point{xy[2 * i], xy[2 * i + 1]}; };
    for (std::size_t i = 1; i < count; ++i)
        outline->appendChild(std::make_unique<LineShape>(point(i - 1), point(i), idx, layer));
    const Point first = point(0), last = point(count - 1);
    if (std::fabs(last.x - first.x) >= 1e-9 || std::fabs(last.y - first.y) >= 1e-9)
        outline->appendChild(std::make_unique<LineShape>(last, first, idx, layer));

    auto hatch = fillPolygon(*outline, idx, layer, yMin, yMax, crossingBuffer, kCrossingCapacity);
    if (!hatch) return nullptr;
    auto painted = std::make_unique<GroupShape>(std::string(" PAINTED"), std::nullopt);
    painted->appendChild(std::move(outline));
    painted->appendChild(std::move(hatch));
    return painted;
}

}  // namespace

std::unique_ptr<GroupShape> paintedPolygon(const double* xy, std::size_t count, double yMin,
                                           double yMax, int layer, double width) {
    return paintedWithIndex(xy, count, yMin, yMax, layer, nearestLineDef(width));
}

std::unique_ptr<GroupShape> paintedConvexOutline(const Point* corners, std::size_t count,
                                                 int32_t layer, int32_t sizeIndex, double grow) {
    if (count < 3 || count > kConvexCornerLimit || !std::isfinite(grow)) return nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (!(std::fabs(corners[i].x) <= 1000 && std::fabs(corners[i].y) <= 1000)) return nullptr;
    const double w = hostConfig().lineDef[sizeIndex < 0 ? 0 : (sizeIndex > 255 ? 255 : sizeIndex)];
    std::vector<Point> outline(corners, corners + count);
    // The strokes reach half their width beyond the line they run along.
    if (!offsetConvexOutline(outline, grow - w / 2)) return nullptr;
    double xy[2 * kConvexCornerLimit];
    double yMin = 1e100, yMax = -1e100;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        xy[2 * i] = outline[i].x;
        xy[2 * i + 1] = outline[i].y;
        yMin = std::fmin(yMin, outline[i].y);
        yMax = std::fmax(yMax, outline[i].y);
    }
    return paintedWithIndex(xy, outline.size(), yMin, yMax, layer, sizeIndex);
}

bool offsetConvexOutline(std::vector<Point>& corners, double d) {
    const std::size_t n = corners.size();
    if (n < 3 || n > kConvexCornerLimit || !std::isfinite(d)) return false;
    double twiceArea = 0;
    for (std::size_t i = 0; i < n; ++i) twiceArea += cross(corners[i], corners[(i + 1) % n]);
    if (!(std::fabs(twiceArea) > 1e-18)) return false;
    if (twiceArea < 0) std::reverse(corners.begin(), corners.end());

    // Each side as a point on it and its direction, moved out along its
    // normal (to the right of a counter-clockwise side).
    struct Side {
        Point at, dir;
    };
    std::vector<Side> sides;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = corners[i], b = corners[(i + 1) % n];
        const double length = math::hypot(b.x - a.x, b.y - a.y);
        if (!(length > 1e-12)) continue;
        const Point dir{(b.x - a.x) / length, (b.y - a.y) / length};
        sides.push_back({{a.x + d * dir.y, a.y - d * dir.x}, dir});
    }
    // A side whose part of the new outline turns round has vanished: it is
    // dropped and the corners are found again.
    std::vector<Point> out;
    while (sides.size() >= 3) {
        const std::size_t m = sides.size();
        out.assign(m, Point{});
        std::size_t vanished = m;
        for (std::size_t i = 0; i < m && vanished == m; ++i) {
            const Side& p = sides[(i + m - 1) % m];
            const Side& q = sides[i];
            const double denom = cross(p.dir, q.dir);
            if (std::fabs(denom) < 1e-12) {
                vanished = i;  // in line with the side before it
                break;
            }
            const double t = cross({q.at.x - p.at.x, q.at.y - p.at.y}, q.dir) / denom;
            out[i] = {p.at.x + t * p.dir.x, p.at.y + t * p.dir.y};
        }
        for (std::size_t i = 0; i < m && vanished == m; ++i) {
            const Point a = out[i], b = out[(i + 1) % m];
            if (!((b.x - a.x) * sides[i].dir.x + (b.y - a.y) * sides[i].dir.y > 0)) vanished = i;
        }
        if (vanished == m) {
            corners = out;
            return true;
        }
        sides.erase(sides.begin() + static_cast<std::ptrdiff_t>(vanished));
    }
    return false;
}

void centredInnerRectangle(const Point* corners, std::size_t count, double& w, double& h) {
    w = h = 0;
    // Each side bounds the half sides (u, v) of the rectangle: its corner
    // farthest out along the side's normal n must stay within it,
    // |n.x| u + |n.y| v <= n . (a point of the side), written a u + b v <= 1.
    struct Bound {
        double a, b;
    };
    std::vector<Bound> bounds;
    for (std::size_t i = 0; i < count; ++i) {
        const Point p = corners[i], q = corners[(i + 1) % count];
        const double nx = q.y - p.y, ny = p.x - q.x;
        if (nx == 0 && ny == 0) continue;
        const double c = std::fabs(nx * p.x + ny * p.y);
        if (!(c > 1e-15)) return;  // the origin lies on this side's line
        bounds.push_back({std::fabs(nx) / c, std::fabs(ny) / c});
    }
    // The best rectangle touches one side at the middle of its corner's
    // reach, or two sides at once.
    std::vector<Point> candidates;
    for (const Bound& s : bounds)
        if (s.a > 0 && s.b > 0) candidates.push_back({1 / (2 * s.a), 1 / (2 * s.b)});
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        for (std::size_t j = i + 1; j < bounds.size(); ++j) {
            const Bound& s = bounds[i];
            const Bound& t = bounds[j];
            const double det = s.a * t.b - t.a * s.b;
            if (std::fabs(det) < 1e-15) continue;
            candidates.push_back({(t.b - s.b) / det, (s.a - t.a) / det});
        }
    }
    double best = 0;
    for (const Point& c : candidates) {
        if (!(c.x > 0 && c.y > 0 && std::isfinite(c.x * c.y))) continue;
        bool inside = true;
        for (const Bound& s : bounds) inside = inside && s.a * c.x + s.b * c.y <= 1 + 1e-9;
        if (inside && c.x * c.y > best) {
            best = c.x * c.y;
            w = 2 * c.x;
            h = 2 * c.y;
        }
    }
}

void kicadTrapezoidCorners(double sizeX, double sizeY, double deltaX, double deltaY,
                           Point corners[4]) {
    const double hx = sizeX / 2, hy = sizeY / 2;
    // KiCad keeps each half delta one nanometre short of closing its side.
    const double dx = std::clamp(deltaX / 2, -hy + 1e-6, std::max(hy - 1e-6, -hy + 1e-6));
    const double dy = std::clamp(deltaY / 2, -hx + 1e-6, std::max(hx - 1e-6, -hx + 1e-6));
    corners[0] = {-hx - dy, hy + dx};
    corners[1] = {-hx + dy, -hy - dx};
    corners[2] = {hx - dy, -hy + dx};
    corners[3] = {hx + dy, hy - dx};
}

bool placeKicadTrapezoid(double sizeX, double sizeY, double deltaX, double deltaY, Point centre,
                         double angle, Point corners[4], double& innerW, double& innerH) {
    if ((deltaX == 0 && deltaY == 0) || !allFinite(sizeX, sizeY, deltaX, deltaY, angle))
        return false;
    Point local[4];
    kicadTrapezoidCorners(sizeX, sizeY, deltaX, deltaY, local);
    centredInnerRectangle(local, 4, innerW, innerH);
    const double a = angle * kPi / 180;
    const double cosA = math::cos(a), sinA = math::sin(a);
    for (int i = 0; i < 4; ++i) corners[i] = padFrameToModel(centre, cosA, sinA, local[i]);
    return true;
}

Point padFrameToModel(Point centre, double cosA, double sinA, Point local) {
    const double x = local.x, y = -local.y;
    return {centre.x + x * cosA - y * sinA, centre.y + x * sinA + y * cosA};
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

}  // namespace tarv
