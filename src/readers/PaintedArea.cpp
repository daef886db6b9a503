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

// Crossings of the scan line being filled (one per thread).
thread_local double crossingBuffer[kCrossingCapacity];

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// The outline strokes of sizeIndex from point to point, closed, and their hatch.
std::unique_ptr<GroupShape> paintedWithIndex(const double* xy, std::size_t count, double yMin,
                                             double yMax, int layer, int32_t idx,
                                             bool outlineAlone = false) {
    auto outline = std::make_unique<GroupShape>(std::string(" LOOP"), std::nullopt);
    auto point = [xy](std::size_t i) { return Point{xy[2 * i], xy[2 * i + 1]}; };
    for (std::size_t i = 1; i < count; ++i)
        outline->appendChild(std::make_unique<LineShape>(point(i - 1), point(i), idx, layer));
    const Point first = point(0), last = point(count - 1);
    if (std::fabs(last.x - first.x) >= 1e-9 || std::fabs(last.y - first.y) >= 1e-9)
        outline->appendChild(std::make_unique<LineShape>(last, first, idx, layer));

    auto hatch = fillPolygon(*outline, idx, layer, yMin, yMax, crossingBuffer, kCrossingCapacity);
    // An area too small for a hatch stroke is its outline, where that is wanted.
    if (!hatch && !(outlineAlone && partWithinBudget())) return nullptr;
    auto painted = std::make_unique<GroupShape>(std::string(" PAINTED"), std::nullopt);
    painted->appendChild(std::move(outline));
    if (hatch) painted->appendChild(std::move(hatch));
    return painted;
}

std::unique_ptr<GroupShape> paintedConvex(const Point* corners, std::size_t count, int32_t layer,
                                          int32_t sizeIndex, double grow, bool outlineAlone) {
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
    return paintedWithIndex(xy, outline.size(), yMin, yMax, layer, sizeIndex, outlineAlone);
}

}  // namespace

std::unique_ptr<GroupShape> paintedPolygon(const double* xy, std::size_t count, double yMin,
                                           double yMax, int layer, double width) {
    return paintedWithIndex(xy, count, yMin, yMax, layer, nearestLineDef(width));
}

std::unique_ptr<GroupShape> paintedConvexOutline(const Point* corners, std::size_t count,
                                                 int32_t layer, int32_t sizeIndex, double grow) {
    return paintedConvex(corners, count, layer, sizeIndex, grow, false);
}

std::unique_ptr<GroupShape> paintedPolygonGrown(const Point* points, std::size_t count,
                                                int32_t layer, int32_t sizeIndex, double grow) {
    if (count < 3 || count > kPolyPointLimit || !std::isfinite(grow)) return nullptr;
    for (std::size_t i = 0; i < count; ++i)
        if (!(std::fabs(points[i].x) <= 1000 && std::fabs(points[i].y) <= 1000)) return nullptr;
    // A convex outline loses the sides that vanish on the way in.
    bool convex = count <= kConvexCornerLimit;
    int turn = 0;
    for (std::size_t i = 0; i < count && convex; ++i) {
        const Point a = points[i], b = points[(i + 1) % count], c = points[(i + 2) % count];
        const double z = cross({b.x - a.x, b.y - a.y}, {c.x - b.x, c.y - b.y});
        const int sign = z > 1e-12 ? 1 : (z < -1e-12 ? -1 : 0);
        if (sign != 0 && turn != 0 && sign != turn) convex = false;
        if (sign != 0) turn = sign;
    }
    if (convex) return paintedConvex(points, count, layer, sizeIndex, grow, true);
    const double w = hostConfig().lineDef[sizeIndex < 0 ? 0 : (sizeIndex > 255 ? 255 : sizeIndex)];
    std::vector<Point> outline(points, points + count);
    if (!offsetPolygon(outline, grow - w / 2)) return nullptr;
    std::vector<double> xy;
    double yMin = 1e100, yMax = -1e100;
    for (const Point& p : outline) {
        xy.push_back(p.x);
        xy.push_back(p.y);
        yMin = std::fmin(yMin, p.y);
        yMax = std::fmax(yMax, p.y);
    }
    return paintedWithIndex(xy.data(), outline.size(), yMin, yMax, layer, sizeIndex, true);
}

bool offsetPolygon(std::vector<Point>& points, double d) {
    if (!std::isfinite(d)) return false;
    // Repeated points (and the closing one) make no side.
    std::vector<Point> p;
    for (const Point& q : points)
        if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-9) p.push_back(q);
    while (p.size() > 1 && std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) <= 1e-9)
        p.pop_back();
    const std::size_t n = p.size();
    if (n < 3) return false;
    double twiceArea = 0;
    for (std::size_t i = 0; i < n; ++i) twiceArea += cross(p[i], p[(i + 1) % n]);
    if (!(std::fabs(twiceArea) > 1e-18)) return false;
    if (twiceArea < 0) std::reverse(p.begin(), p.end());
    // The outward normal of each side (to the right of a counter-clockwise side).
    std::vector<Point> normal(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = p[i], b = p[(i + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        normal[i] = {(b.y - a.y) / length, -(b.x - a.x) / length};
    }
    std::vector<Point> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point n1 = normal[(i + n - 1) % n], n2 = normal[i];
        const double c = 1 + n1.x * n2.x + n1.y * n2.y;
        if (c < 1e-6) return false;  // the outline turns back on itself here
        out[i] = {p[i].x + d * (n1.x + n2.x) / c, p[i].y + d * (n1.y + n2.y) / c};
    }
    // A side that turned round or vanished: the polygon is narrower there
    // than the move.
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = p[i], b = p[(i + 1) % n], na = out[i], nb = out[(i + 1) % n];
        if (!((nb.x - na.x) * (b.x - a.x) + (nb.y - na.y) * (b.y - a.y) > 0)) return false;
    }
    points = std::move(out);
    return true;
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

namespace {

// Sorted distinct values.
void sortUnique(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

std::size_t indexOf(const std::vector<double>& v, double value) {
    return static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), value) - v.begin());
}

}  // namespace

std::unique_ptr<GroupShape> paintedBoxUnion(const AxisBox* boxes, std::size_t count,
                                            int32_t layer, int32_t sizeIndex) {
    if (count == 0) return nullptr;
    if (count > kJoinedBoxLimit) {
        chargeHatch(kHatchWorkLimit + 1, 0);  // marks the part as over its bound
        return nullptr;
    }
    const double w = hostConfig().lineDef[sizeIndex < 0 ? 0 : (sizeIndex > 255 ? 255 : sizeIndex)];
    // Stroke centres keep this far from the edge; a hair less than half a
    // stroke, so that a run exactly a stroke wide is still drawn.
    const double r = w / 2 - 1e-6;
    if (!(r > 0)) return nullptr;

    // The grid of the boxes' edges; a cell is inside the union or not.
    std::vector<AxisBox> kept;
    std::vector<double> xs, ys;
    for (std::size_t k = 0; k < count; ++k) {
        const AxisBox& b = boxes[k];
        if (!(b.left < b.right && b.bottom < b.top && std::fabs(b.left) <= 1000 &&
              std::fabs(b.right) <= 1000 && std::fabs(b.bottom) <= 1000 && std::fabs(b.top) <= 1000))
            continue;
        kept.push_back(b);
        xs.push_back(b.left);
        xs.push_back(b.right);
        ys.push_back(b.bottom);
        ys.push_back(b.top);
    }
    sortUnique(xs);
    sortUnique(ys);
    if (kept.empty()) return nullptr;
    const std::size_t nx = xs.size() - 1, ny = ys.size() - 1;
    // The finer grid of the stroke centres' limits has about four times the cells.
    if (nx * ny > kJoinedCellLimit / 4) {
        chargeHatch(kHatchWorkLimit + 1, 0);
        return nullptr;
    }
    if (!chargePartMemory((nx + 1) * (ny + 1) * (2 * sizeof(int32_t) + 4)) ||
        !chargeHatch(static_cast<uint64_t>(4 * nx * ny + kept.size()), 0))
        return nullptr;

    // Covered cells by a difference array, then the count of uncovered cells
    // below and left of each grid point, so any run of cells is asked in O(1).
    std::vector<int32_t> diff((nx + 1) * (ny + 1), 0);
    auto at = [nx](std::size_t i, std::size_t j) { return j * (nx + 1) + i; };
    for (const AxisBox& b : kept) {
        const std::size_t i0 = indexOf(xs, b.left), i1 = indexOf(xs, b.right);
        const std::size_t j0 = indexOf(ys, b.bottom), j1 = indexOf(ys, b.top);
        ++diff[at(i0, j0)];
        --diff[at(i1, j0)];
        --diff[at(i0, j1)];
        ++diff[at(i1, j1)];
    }
    for (std::size_t j = 0; j <= ny; ++j)
        for (std::size_t i = 0; i <= nx; ++i) {
            if (i > 0) diff[at(i, j)] += diff[at(i - 1, j)];
            if (j > 0) diff[at(i, j)] += diff[at(i, j - 1)];
            if (i > 0 && j > 0) diff[at(i, j)] -= diff[at(i - 1, j - 1)];
        }
    // holes(i, j): uncovered cells among those left of xs[i] and below ys[j].
    std::vector<int32_t> holes((nx + 1) * (ny + 1), 0);
    for (std::size_t j = 1; j <= ny; ++j)
        for (std::size_t i = 1; i <= nx; ++i)
            holes[at(i, j)] = (diff[at(i - 1, j - 1)] > 0 ? 0 : 1) + holes[at(i - 1, j)] +
                              holes[at(i, j - 1)] - holes[at(i - 1, j - 1)];

    // Where a stroke centre may go: every point whose square of half side r
    // lies within the union. Its edges are the grid's edges moved by r.
    auto limits = [r](const std::vector<double>& v) {
        std::vector<double> out;
        for (double e : v) {
            if (e + r < v.back() - r) out.push_back(e + r);
            if (e - r > v.front() + r) out.push_back(e - r);
        }
        out.push_back(v.front() + r);
        out.push_back(v.back() - r);
        sortUnique(out);
        return out;
    };
    // All of it narrower than a stroke: nothing to draw.
    if (!(xs.back() - xs.front() >= 2 * r && ys.back() - ys.front() >= 2 * r)) return nullptr;
    const std::vector<double> cx = limits(xs), cy = limits(ys);
    if (cx.size() < 2 || cy.size() < 2) return nullptr;
    // The grid cells a square of half side r around the middle of each
    // finer cell meets: [first, last) along each axis.
    struct Span {
        std::size_t first, last;
    };
    auto spans = [r](const std::vector<double>& fine, const std::vector<double>& grid) {
        std::vector<Span> out;
        for (std::size_t k = 0; k + 1 < fine.size(); ++k) {
            const double mid = (fine[k] + fine[k + 1]) / 2;
            const std::size_t first =
                static_cast<std::size_t>(std::upper_bound(grid.begin(), grid.end(), mid - r) - grid.begin());
            // Rounding may put an end a hair beyond the grid's last line.
            const std::size_t cells = grid.size() - 1;
            out.push_back({std::min(first == 0 ? 0 : first - 1, cells),
                           std::min(indexOf(grid, mid + r), cells)});
        }
        return out;
    };
    const std::vector<Span> sx = spans(cx, xs), sy = spans(cy, ys);
    auto inside = [&](std::size_t a, std::size_t b) {
        const Span& u = sx[a];
        const Span& v = sy[b];
        if (u.last <= u.first || v.last <= v.first) return false;
        const int32_t n = holes[at(u.last, v.last)] - holes[at(u.first, v.last)] -
                          holes[at(u.last, v.first)] + holes[at(u.first, v.first)];
        return n == 0;
    };

    // Runs of centre cells row by row; rows with the same runs make one block.
    const double step = w > 0.005 ? 0.9 * w : w;
    auto outline = std::make_unique<GroupShape>(std::string(" LOOP"), std::nullopt);
    auto lines = std::make_unique<GroupShape>(std::string(" LINES"), std::nullopt);
    std::size_t strokes = 0;
    bool over = false;
    auto stroke = [&](GroupShape& g, Point a, Point b) {
        if (++strokes > kHatchStrokeLimit) {
            over = true;
            return;
        }
        g.appendChild(std::make_unique<LineShape>(a, b, sizeIndex, layer));
    };
    auto block = [&](double x0, double x1, double y0, double y1) {
        const Point p00{x0, y0}, p10{x1, y0}, p11{x1, y1}, p01{x0, y1};
        if (y1 - y0 < 1e-9) {
            stroke(*outline, p00, p10);
            return;
        }
        if (x1 - x0 < 1e-9) {
            stroke(*outline, p00, p01);
            return;
        }
        stroke(*outline, p00, p10);
        stroke(*outline, p10, p11);
        stroke(*outline, p11, p01);
        stroke(*outline, p01, p00);
        // The last hatch stroke keeps a quarter step from the top side.
        for (double y = y0 + step; y1 - y > step / 4 && !over; y += step)
            stroke(*lines, {x0, y}, {x1, y});
    };
    using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
    Runs open, row;
    std::size_t openFrom = 0;
    auto flush = [&](std::size_t toRow) {
        for (const auto& run : open) block(cx[run.first], cx[run.second], cy[openFrom], cy[toRow]);
    };
    for (std::size_t b = 0; b + 1 < cy.size() && !over; ++b) {
        row.clear();
        for (std::size_t a = 0; a + 1 < cx.size(); ++a) {
            if (!inside(a, b)) continue;
            if (!row.empty() && row.back().second == a)
                row.back().second = a + 1;
            else
                row.push_back({a, a + 1});
        }
        if (row != open) {
            flush(b);
            open = row;
            openFrom = b;
        }
    }
    flush(cy.size() - 1);
    if (over || !chargeHatch(0, strokes)) {
        chargeHatch(0, kHatchStrokeLimit + 1);
        return nullptr;
    }
    if (outline->empty()) return nullptr;
    auto painted = std::make_unique<GroupShape>(std::string(" PAINTED"), std::nullopt);
    painted->appendChild(std::move(outline));
    if (!lines->empty()) painted->appendChild(std::move(lines));
    return painted;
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
