/*
 * Turns a part's shape tree into text: an indented listing for reading, or one JSON object. Both
 * walk the tree with walkShapes, whose visitor runs once per shape on the way in and again, with
 * leaving set, as a group closes. dumpText keeps the nesting as an indent depth; dumpJson keeps it
 * as a stack of first-child flags. JSON numbers go through num (17 digits) and listing numbers
 * through shortNum (six). Text fields are display-decoded, then escaped by jsonString or wrapped
 * by quoted.
 */
#include "cli/ShapeDump.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/DisplayText.h"

namespace tarv {

namespace {

// Seventeen significant digits let any double read back as the same value; 0.1, for instance,
// comes out as 0.10000000000000001.
std::string num(double v) {
    // JSON has no infinity nor NaN; the model lets none in, but a dump must parse.
    if (!std::isfinite(v)) return "null";
    // to_chars gives printf's "%.17g" digits without its locale and
    // multi-precision path: a whole library's dump spent a third of its time there.
    char buf[40];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

// Shorter numbers for the readable listing.
std::string shortNum(double v) {
    // Six significant digits in general form: 0.1 stays 0.1, and 1234567 becomes 1.23457e+06. It
    // has no finite check, unlike num.
    char buf[40];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string jsonString(const std::string& bytes) {
    std::string s = displayText(bytes);
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

namespace {

// An absent text becomes null, so a missing name stays distinct from an empty one.
std::string jsonText(const OptText& t) { return t ? jsonString(*t) : "null"; }

std::string quoted(const OptText& t) {
    // The listing marks an absent text with a bare dash, which a present text never produces
    // because it is quoted.
    if (!t) return "-";
    return "\"" + displayLine(*t) + "\"";
}

// The pin fields are listed only when set, and a pin number of 0 counts as none.
std::string primitiveTail(const PrimitiveShape& p) {
    std::string s = " size=" + std::to_string(p.sizeIndex) + " layer=" + std::to_string(p.layer);
    if (p.square) s += " square";
    if (p.pinNumber) s += " pin=" + std::to_string(p.pinNumber);
    if (p.pinName) s += " pinName=" + quoted(p.pinName);
    return s;
}

}  // namespace

// Prints the part's bounds first, then one line per shape, indented two spaces per enclosing
// group. A group's line shows its child count in parentheses and, when present, its text record.
std::string dumpText(const GroupShape& part) {
    std::string out;
    Point mn, mx;
    part.bounds(mn, mx);
    out += "bounds " + shortNum(mn.x) + " " + shortNum(mn.y) + " " + shortNum(mx.x) + " " +
           shortNum(mx.y) + "\n";
    int depth = 0;
    walkShapes(part, [&](const Shape& s, bool leaving) {
        if (leaving) {
            --depth;
            return;
        }
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        switch (s.kind) {
        case Land: {
            const auto& l = static_cast<const LandShape&>(s);
            line += "land " + shortNum(l.x) + "," + shortNum(l.y) + primitiveTail(l);
            break;
        }
        case Line: {
            const auto& l = static_cast<const LineShape&>(s);
            line += "line " + shortNum(l.x) + "," + shortNum(l.y) + " -> " + shortNum(l.x2) + "," +
                    shortNum(l.y2) + primitiveTail(l);
            break;
        }
        case Arc: {
            const auto& a = static_cast<const ArcShape&>(s);
            line += "arc " + shortNum(a.x) + "," + shortNum(a.y) + " r=" + shortNum(a.radius) +
                    " from=" + shortNum(a.startAngle) + " to=" + shortNum(a.endAngle) + primitiveTail(a);
            break;
        }
        case Rect: {
            const auto& r = static_cast<const RectShape&>(s);
            line += "rect " + shortNum(r.x) + "," + shortNum(r.y) + " " + shortNum(r.width) + "x" +
                    shortNum(r.height) + " angle=" + shortNum(r.angle) + primitiveTail(r);
            break;
        }
        case Group: {
            const auto& g = static_cast<const GroupShape&>(s);
            line += "group " + quoted(g.name) + " comment=" + quoted(g.comment) + " (" +
                    std::to_string(g.children.size()) + ")";
            if (g.text) {
                const GroupTextRecord& t = *g.text;
                line += " text at " + shortNum(t.x) + "," + shortNum(t.y) + " pitch=" +
                        shortNum(t.pitch) + " height=" + shortNum(t.height) + " angle=" +
                        shortNum(t.angle);
            }
            // Raised after the group's own line is built, so only its children get the deeper
            // indent; the matching leaving call lowers it again.
            ++depth;
            break;
        }
        default:
            // An unknown kind still gets a line, showing its number, so the listing keeps one line
            // per shape.
            line += "shape of kind " + std::to_string(s.kind);
        }
        out += line + "\n";
    });
    return out;
}

// Builds the JSON in one pass. Each group opens an object whose children array stays open until
// the walk leaves the group, which writes the closing ]}. A group with two lands reads
// {"kind":"group",…,"children":[{…},{…}]}.
std::string dumpJson(const GroupShape& part) {
    std::string out;
    Point mn, mx;
    part.bounds(mn, mx);
    // Every group's first child needs no comma; track it per open group.
    std::vector<bool> first;
    walkShapes(part, [&](const Shape& s, bool leaving) {
        if (leaving) {
            out += "]}";
            first.pop_back();
            return;
        }
        // Inside an open group, every shape but the first is preceded by a comma. The root is
        // visited while the stack is empty, so it takes none.
        if (!first.empty()) {
            if (!first.back()) out += ",";
            first.back() = false;
        }
        auto prim = [&](const PrimitiveShape& p) {
            return ",\"sizeIndex\":" + std::to_string(p.sizeIndex) + ",\"layer\":" +
                   std::to_string(p.layer);
        };
        auto pin = [&](const PrimitiveShape& p) {
            return ",\"pinNumber\":" + std::to_string(p.pinNumber) + ",\"pinName\":" + jsonText(p.pinName);
        };
        switch (s.kind) {
        case Land: {
            const auto& l = static_cast<const LandShape&>(s);
            // square is written with std::to_string, so it appears as the number 0 or 1, not as a
            // JSON boolean.
            out += "{\"kind\":\"land\",\"x\":" + num(l.x) + ",\"y\":" + num(l.y) + prim(l) +
                   ",\"square\":" + std::to_string(l.square) + pin(l) + "}";
            break;
        }
        case Line: {
            const auto& l = static_cast<const LineShape&>(s);
            out += "{\"kind\":\"line\",\"x\":" + num(l.x) + ",\"y\":" + num(l.y) + ",\"x2\":" +
                   num(l.x2) + ",\"y2\":" + num(l.y2) + prim(l) + ",\"square\":" +
                   std::to_string(l.square) + pin(l) + "}";
            break;
        }
        case Arc: {
            const auto& a = static_cast<const ArcShape&>(s);
            out += "{\"kind\":\"arc\",\"x\":" + num(a.x) + ",\"y\":" + num(a.y) + ",\"radius\":" +
                   num(a.radius) + ",\"startAngle\":" + num(a.startAngle) + ",\"endAngle\":" +
                   num(a.endAngle) + prim(a) + pin(a) + "}";
            break;
        }
        case Rect: {
            const auto& r = static_cast<const RectShape&>(s);
            out += "{\"kind\":\"rect\",\"x\":" + num(r.x) + ",\"y\":" + num(r.y) + ",\"width\":" +
                   num(r.width) + ",\"height\":" + num(r.height) + ",\"angle\":" + num(r.angle) +
                   prim(r) + pin(r) + "}";
            break;
        }
        case Group: {
            const auto& g = static_cast<const GroupShape&>(s);
            out += "{\"kind\":\"group\",";
            // The stack is empty only for the root, so the bounds appear once, on the outermost
            // object.
            if (first.empty())
                out += "\"bounds\":[" + num(mn.x) + "," + num(mn.y) + "," + num(mx.x) + "," +
                       num(mx.y) + "],";
            out += "\"name\":" + jsonText(g.name) + ",\"comment\":" + jsonText(g.comment) + ",\"text\":";
            if (g.text) {
                const GroupTextRecord& t = *g.text;
                out += "{\"x\":" + num(t.x) + ",\"y\":" + num(t.y) + ",\"pitch\":" + num(t.pitch) +
                       ",\"height\":" + num(t.height) + ",\"angle\":" + num(t.angle) + "}";
            } else {
                out += "null";
            }
            out += ",\"children\":[";
            first.push_back(true);
            break;
        }
        default:
            // An unknown kind is written as null, which keeps the children array valid JSON.
            out += "null";
        }
    });
    return out + "\n";
}

}  // namespace tarv
