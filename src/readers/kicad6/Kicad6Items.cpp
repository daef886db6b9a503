// The items of one KiCad 6-9 footprint turned into shapes. Values are read
// from the tree and handed to the same shape builders the KiCad 5 reader
// uses, so that a footprint comes out alike whichever version wrote it.
#include <cmath>
#include <cstring>

#include "base/Math.h"
#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "readers/kicad6/Kicad6Internal.h"
#include "readers/kicad_sexpr/SexprInternal.h"

namespace tarv::kicad6 {

namespace {

// Largest deviation of a polygon's arc segment from the arc, in mm, and the
// largest angle one segment may span.
constexpr double kArcTolerance = 0.005;
constexpr double kArcStepLimit = 10 * kPi / 180;

// KiCad works on a 1 nm grid; a centre computed from three points is put
// back on it, where a KiCad 5 file of the same arc has it.
double onGrid(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

double normalisedTurn(double a) {
    a = std::fmod(a, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    return a;
}

struct Reading {
    const Placement& placement;

    // Host layer of the item's "(layer NAME)", or -1.
    int layerOf(SNode item) const {
        std::string name(resolve(item.find("layer").at(1).text()));
        return kicadLayer(name.c_str());
    }
    std::string_view resolve(std::string_view name) const {
        return placement.layers ? placement.layers->resolve(name) : name;
    }
};

bool point(SNode item, std::string_view keyword, Point& p) {
    SNode n = item.find(keyword);
    return n.number(1, p.x) && n.number(2, p.y);
}

// The stroke width: "(stroke (width W))" or the older "(width W)".
double widthOf(SNode item) {
    double w = kMissing;
    if (!item.find("stroke").find("width").number(1, w)) item.find("width").number(1, w);
    return w;
}

// Whether a closed shape is filled; unset is filled for polygons (as in
// KiCad 5, whose polygons are always filled) and empty otherwise.
bool filled(SNode item, bool byDefault) {
    SNode fill = item.find("fill");
    if (!fill) return byDefault;
    const std::string_view v = fill.at(1).text();
    return !(v == "none" || v == "no" || v.empty());
}

void append(GroupShape& part, std::unique_ptr<Shape> shape) {
    if (shape) part.appendChild(std::move(shape));
}

void readLine(GroupShape& part, SNode item, const Reading& r) {
    Point s{kMissing, kMissing}, e{kMissing, kMissing};
    point(item, "start", s);
    point(item, "end", e);
    append(part, fpLineShape(s.x, s.y, e.x, e.y, widthOf(item), r.layerOf(item)));
}

void readPolygon(GroupShape& part, const std::vector<Point>& pts, double width, int layer,
                 bool fill) {
    if (fill)
        append(part, fpPolyShape(pts.data(), pts.size(), layer, width));
    else  // an outline alone is what a KiCad 5 file draws with lines
        fpOutlineShapes(pts.data(), pts.size(), width, layer, part);
}

void readRect(GroupShape& part, SNode item, const Reading& r) {
    Point s{kMissing, kMissing}, e{kMissing, kMissing};
    point(item, "start", s);
    point(item, "end", e);
    const std::vector<Point> corners{s, {e.x, s.y}, e, {s.x, e.y}};
    readPolygon(part, corners, widthOf(item), r.layerOf(item), filled(item, false));
}

void readCircle(GroupShape& part, SNode item, const Reading& r) {
    Point c{kMissing, kMissing}, e{kMissing, kMissing};
    point(item, "center", c);
    point(item, "end", e);
    const double width = widthOf(item);
    const int layer = item.find("layer") ? r.layerOf(item) : 0;
    if (!filled(item, false)) {
        append(part, fpCircleShape(c.x, c.y, e.x, e.y, width, layer));
        return;
    }
    append(part, fpDiscShape(c.x, c.y, e.x, e.y, width, layer));
}

void readArc(GroupShape& part, SNode item, const Reading& r) {
    const double width = widthOf(item);
    const int layer = r.layerOf(item);
    Point s{kMissing, kMissing}, m{kMissing, kMissing}, e{kMissing, kMissing};
    // both points are read even when the first is missing
    const bool hasStart = point(item, "start", s);
    const bool hasEnd = point(item, "end", e);
    const bool whole = hasStart && hasEnd;
    if (!point(item, "mid", m)) {
        // The KiCad 5 form: centre, start point and angle.
        double angle = 0;
        if (item.find("angle").number(1, angle))
            append(part, fpArcShape(s.x, s.y, e.x, e.y, angle, width, layer));
        return;
    }
    if (!whole) return;
    Point c;
    double sweep = 0;
    if (!arcThroughPoints(s, m, e, c, sweep)) {
        // Three points on a line: the arc is its chord.
        append(part, fpLineShape(s.x, s.y, e.x, e.y, width, layer));
        return;
    }
    append(part, fpArcShape(c.x, c.y, s.x, s.y, sweep, width, layer));
}

// Points of an arc segment of a polygon outline from s to e, s excluded.
void arcPoints(Point s, Point m, Point e, std::vector<Point>& out) {
    Point c;
    double sweep = 0;
    if (!arcThroughPoints(s, m, e, c, sweep)) {
        out.push_back(e);
        return;
    }
    const double radius = math::hypot(s.x - c.x, s.y - c.y);
    const double turn = std::fabs(sweep) * kPi / 180;
    double step = kArcStepLimit;
    if (radius > kArcTolerance) step = std::fmin(step, 2 * math::acos(1 - kArcTolerance / radius));
    const double wanted = std::ceil(turn / step - 1e-9);
    const int n = wanted < 1 ? 1 : (wanted > 360 ? 360 : static_cast<int>(wanted));
    const double a0 = math::atan2(s.y - c.y, s.x - c.x);
    const double da = sweep * kPi / 180 / n;
    for (int k = 1; k < n; ++k) {
        const double a = a0 + da * k;
        out.push_back({c.x + radius * math::cos(a), c.y + radius * math::sin(a)});
    }
    out.push_back(e);
}

// The points of a "(pts" list, its arc segments as short lines; false when
// a point is unreadable or there are more than the fill can take.
bool polygonPoints(SNode pts, std::vector<Point>& points) {
    if (!pts) return false;
    for (SNode p = pts.at(1); p; p = p.next()) {
        if (points.size() > kPolyPointLimit) return false;
        if (p.head() == "xy") {
            Point q;
            if (!(p.number(1, q.x) && p.number(2, q.y))) return false;
            points.push_back(q);
        } else if (p.head() == "arc") {
            Point s, m, e;
            if (!(point(p, "start", s) && point(p, "mid", m) && point(p, "end", e))) return false;
            const Point last = points.empty() ? Point{} : points.back();
            if (points.empty() || last.x != s.x || last.y != s.y) points.push_back(s);
            arcPoints(s, m, e, points);
        }
    }
    return points.size() <= kPolyPointLimit;
}

void readPoly(GroupShape& part, SNode item, const Reading& r) {
    std::vector<Point> points;
    if (!polygonPoints(item.find("pts"), points)) return;
    const double width = widthOf(item);
    if (width == kMissing) return;  // as a KiCad 5 polygon without a width
    readPolygon(part, points, width, r.layerOf(item), filled(item, true));
}

// fp_text (the text is the third element) and the Reference and Value
// properties of KiCad 8 on, which take its place.
void readText(GroupShape& part, SNode item, const Reading& r) {
    const std::string text(item.at(2).text());
    Point at;
    SNode atItem = item.find("at");
    if (!(atItem.number(1, at.x) && atItem.number(2, at.y))) return;
    double angle = 0;
    atItem.number(3, angle);
    angle -= r.placement.rotation;
    const int layer = r.layerOf(item);
    if (layer < 0) return;
    // Field placeholders such as %R or ${REFERENCE} on the fabrication layers.
    if ((layer == TopFab || layer == BottomFab) &&
        (text.compare(0, 1, "%") == 0 || text.compare(0, 2, "${") == 0))
        return;
    SNode font = item.find("effects").find("font");
    double height = kMissing, pitch = kMissing;
    SNode size = font.find("size");
    if (!size) {
        // A font without a size has KiCad's default one.
        height = pitch = kKicadDefaultTextSize;
    } else if (!(size.number(1, height) && size.number(2, pitch))) {
        return;
    }
    double thickness = kMissing;
    // KiCad's own pen for a text that names none: an eighth of its size.
    if (!font.find("thickness").number(1, thickness)) thickness = std::fmin(height, pitch) / 8;
    append(part, fpTextShape(text.c_str(), at.x, at.y, angle, layer, height, pitch, thickness));
}

bool isWord(std::string_view word, const char* lower) {
    return word.size() == std::strlen(lower) && equalNoCase(word, lower);
}

// The drawings of a custom pad's "(primitives" list, in the pad's frame.
void readPadPrimitives(SNode list, std::vector<PadPrimitive>& out) {
    for (SNode item = list.at(1); item; item = item.next()) {
        if (!item.isList()) continue;
        const std::string_view head = item.head();
        PadPrimitive prim;
        if (head == "gr_line") {
            prim.kind = PadPrimitive::Segment;
            point(item, "start", prim.a);
            point(item, "end", prim.b);
        } else if (head == "gr_arc") {
            prim.kind = PadPrimitive::Arc;
            Point s{kMissing, kMissing}, m, e{kMissing, kMissing};
            // both points are read even when the first is missing
            const bool hasStart = point(item, "start", s);
            const bool hasEnd = point(item, "end", e);
            const bool whole = hasStart && hasEnd;
            if (!point(item, "mid", m)) {
                // The KiCad 5 form: centre, start point and angle.
                prim.a = s;
                prim.b = e;
                if (!item.find("angle").number(1, prim.angle)) continue;
            } else if (!whole) {
                continue;
            } else if (!arcThroughPoints(s, m, e, prim.a, prim.angle)) {
                // Three points on a line: the arc is its chord.
                prim.kind = PadPrimitive::Segment;
                prim.a = s;
                prim.b = e;
            } else {
                prim.b = s;
            }
        } else if (head == "gr_circle") {
            prim.kind = PadPrimitive::Circle;
            point(item, "center", prim.a);
            point(item, "end", prim.b);
        } else if (head == "gr_rect") {
            prim.kind = PadPrimitive::Rectangle;
            point(item, "start", prim.a);
            point(item, "end", prim.b);
        } else if (head == "gr_poly") {
            prim.kind = PadPrimitive::Polygon;
            if (!polygonPoints(item.find("pts"), prim.points)) continue;
        } else {
            continue;
        }
        const double width = widthOf(item);
        prim.width = width == kMissing ? 0 : width;
        prim.filled = item.find("fill") ? filled(item, false)
                                        : primitiveFilledByDefault(prim.kind, prim.width);
        if (!keepPadPrimitive(out, std::move(prim))) return;
    }
}

void readPad(GroupShape& part, SNode item, const Reading& r) {
    PadRecord pad;
    const std::string name(item.at(1).text());
    bool digits = true;
    for (char ch : name) digits = digits && ch >= '0' && ch <= '9';
    if (digits)
        pad.pinNumber = name.empty() ? 0 : cAtol(name.c_str());
    else
        pad.pinName = name.substr(0, kPadNameChars);
    const std::string_view type = item.at(2).text();
    const std::string_view shape = item.at(3).text();

    SNode at = item.find("at");
    at.number(1, pad.x);
    at.number(2, pad.y);
    at.number(3, pad.angle);
    pad.angle -= r.placement.rotation;
    SNode size = item.find("size");
    size.number(1, pad.sizeX);
    size.number(2, pad.sizeY);
    for (SNode l = item.find("layers").at(1); l; l = l.next()) {
        const std::string word = std::string(r.resolve(l.text())) + ")";
        pad.layers |= padLayerSet(word.c_str());
    }

    pad.trapezoid = isWord(shape, "trapezoid");
    if (pad.trapezoid) {
        SNode delta = item.find("rect_delta");
        delta.number(1, pad.deltaX);
        delta.number(2, pad.deltaY);
    }
    if (isWord(shape, "custom")) readPadPrimitives(item.find("primitives"), pad.primitives);
    const std::string_view anchor = item.find("options").find("anchor").at(1).text();

    auto group = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    if (isWord(type, "smd")) {
        // Only a round SMD pad differs from a rectangle.
        pad.form = smdPadForm(shape, anchor);
        // KiCad moves an SMD pad's copper by its drill's offset too.
        for (SNode d = item.find("drill").at(1); d; d = d.next()) {
            if (d.isList() && d.head() == "offset") {
                d.number(1, pad.offsetX);
                d.number(2, pad.offsetY);
            }
        }
        if (!std::isfinite(pad.offsetX) || !std::isfinite(pad.offsetY)) return;
        if (!buildSmdPad(*group, pad)) return;
    } else if (isWord(type, "thru_hole") || isWord(type, "np_thru_hole") ||
               isWord(type, "connect")) {
        pad.drillX = pad.drillY = kMissingDrill;
        pad.unplated = isWord(type, "np_thru_hole");
        pad.form = padShapeForm(shape, anchor);
        SNode drill = item.find("drill");
        if (drill) {
            pad.form |= FormDrill;
            SNode value = drill.at(1);
            if (isWord(value.text(), "oval")) {
                pad.form |= FormOvalDrill;
                drill.number(2, pad.drillX);
                drill.number(3, pad.drillY);
            } else {
                // A drill without a number is 0, as the C conversion gives it.
                pad.drillX = 0;
                drill.number(1, pad.drillX);
                pad.drillY = pad.drillX;
            }
            SNode offset = value;
            while (offset && !offset.isList()) offset = offset.next();
            if (offset.head() == "offset") {
                pad.form |= FormDrillOffset;
                offset.number(1, pad.offsetX);
                offset.number(2, pad.offsetY);
            }
        }
        if (!buildDrilledPad(*group, pad)) return;
    }
    if (!group->empty()) part.appendChild(std::move(group));
}

}  // namespace

bool arcThroughPoints(Point s, Point m, Point e, Point& centre, double& sweep) {
    if (!allFinite(s.x, s.y, m.x, m.y, e.x, e.y)) return false;
    if (s.x == e.x && s.y == e.y) {
        if (s.x == m.x && s.y == m.y) return false;
        centre = {onGrid((s.x + m.x) / 2), onGrid((s.y + m.y) / 2)};
        sweep = 360;
        return true;
    }
    // The circumcentre, worked out relative to s for precision.
    const double bx = m.x - s.x, by = m.y - s.y, cx = e.x - s.x, cy = e.y - s.y;
    const double d = 2 * (bx * cy - by * cx);
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    if (std::fabs(d) <= 1e-12 * (b2 + c2)) return false;
    const double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    centre = {onGrid(s.x + ux), onGrid(s.y + uy)};
    if (!allFinite(centre.x, centre.y)) return false;
    const double as = math::atan2(s.y - centre.y, s.x - centre.x);
    const double toEnd = normalisedTurn(math::atan2(e.y - centre.y, e.x - centre.x) - as);
    const double toMid = normalisedTurn(math::atan2(m.y - centre.y, m.x - centre.x) - as);
    const double turn = toMid < toEnd ? toEnd : toEnd - 2 * kPi;
    // Degrees, rid of the last bits of rounding noise.
    sweep = std::round(turn * 180 / kPi * 1e9) / 1e9 + 0.0;
    return true;
}

namespace {

// Whether an item that gave nothing is one the host cannot take: on a layer
// it has no counterpart for (a pad on none of its layers), or a field
// placeholder text on a fabrication layer. Otherwise it is a faulty one.
bool foreignItem(SNode item, std::string_view head, const Reading& r) {
    if (head == "pad") {
        uint32_t layers = 0;
        for (SNode l = item.find("layers").at(1); l; l = l.next())
            layers |= padLayerSet((std::string(r.resolve(l.text())) + ")").c_str());
        return layers == 0;
    }
    if (head == "fp_circle" && !item.find("layer")) return false;  // kept on layer 0
    const int layer = r.layerOf(item);
    if (layer < 0) return true;
    if ((head == "fp_text" || head == "property") && (layer == TopFab || layer == BottomFab)) {
        const std::string_view text = item.at(2).text();
        return text.compare(0, 1, "%") == 0 || text.compare(0, 2, "${") == 0;
    }
    return false;
}

// What a report calls an item of the given head.
const char* itemName(std::string_view head) {
    static const char* const kNames[] = {"pad", "fp_line item", "fp_text item", "property text",
                                         "fp_circle item", "fp_arc item", "fp_poly item",
                                         "fp_rect item"};
    for (const char* n : kNames)
        if (std::string_view(n).substr(0, std::string_view(n).find(' ')) == head) return n;
    return "item";
}

}  // namespace

std::unique_ptr<GroupShape> convertFootprint(SNode footprint, const std::string& name,
                                             const Placement& placement, ItemTally* tally) {
    auto part = std::make_unique<GroupShape>(name, std::nullopt);
    const Reading r{placement};
    for (SNode item = footprint.at(1); item; item = item.next()) {
        if (!item.isList()) continue;
        const std::string_view head = item.head();
        const std::size_t before = part->children.size();
        bool isItem = true;
        if (head == "fp_line")
            readLine(*part, item, r);
        else if (head == "pad")
            readPad(*part, item, r);
        else if (head == "fp_text")
            readText(*part, item, r);
        else if (head == "property") {
            const std::string_view field = item.at(1).text();
            isItem = field == "Reference" || field == "Value";
            if (isItem) readText(*part, item, r);
        } else if (head == "fp_circle")
            readCircle(*part, item, r);
        else if (head == "fp_arc")
            readArc(*part, item, r);
        else if (head == "fp_poly")
            readPoly(*part, item, r);
        else if (head == "fp_rect")
            readRect(*part, item, r);
        else
            isItem = false;
        if (!tally || !isItem || part->children.size() > before) continue;
        if (foreignItem(item, head, r))
            tally->foreign(itemName(head));
        else
            tally->malformed(itemName(head), 0);  // the tree keeps no line numbers
    }
    if (part->empty()) return nullptr;
    part->appendChild(makeOriginMark());
    return part;
}

}  // namespace tarv::kicad6
