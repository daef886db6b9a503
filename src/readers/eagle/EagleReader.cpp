/*
 * Reads the package elements of Eagle XML libraries and boards, line by line, into the host's
 * shape model. listEaglePackages makes one pass over the file and records, for each package line,
 * its name and the byte offset where that line starts. loadEaglePart seeks to that offset, or
 * searches the whole file, then hands the same LineReader and buffer to readEaglePackage.
 * readEaglePackage sends each element line to a reader that builds lines, arcs, lands, rectangles,
 * pads or polygon outlines, and counts every dropped element as foreign or malformed. Axis-aligned
 * rectangles are collected as they are read; once the package ends, joinRectangles merges the thin
 * ones with the rectangles they touch into painted areas. The attribute scanners share one cursor,
 * so attributes must appear in the order the code asks for them.
 */
#include "readers/eagle/EagleReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Math.h"
#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"
#include "readers/Library.h"
#include "readers/PaintedArea.h"
#include "readers/eagle/EagleReaderInternal.h"

// A line scanner for the package elements of Eagle XML files. Elements are
// recognised only by the text at column 0 and their attributes are read in
// the fixed order Eagle writes them; everything else is ignored.

namespace tarv {
namespace eagle {

namespace {

// Host layer by Eagle layer number; -1: not imported.
constexpr int32_t EagleLayerMap[128] = {
    -1, 1,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 0..15
    2,  -1, -1, -1, -1, 3,  4,  -1, -1, -1, -1, -1, -1, 5,  6,  40,  // 16..31
    41, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 32..47
    -1, -1, -1, 32, 35, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 48..63
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 64..79
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 80..95
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 96..111
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  // 112..127
};

// Blank means a space or one of the control characters from tab to carriage return. The
// terminating NUL is not blank, so skipBlanks stops there.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// The key with its equals sign, then the opening quote.
bool matchKey(const char*& p, const char* key) {
    // The key includes its equals sign. For p at x="1.5" and key "x=", n is 2 and p[2] is the
    // quote, so p moves on 3 characters to the start of 1.5. On a mismatch p is left unchanged.
    std::size_t n = std::strlen(key);
    if (std::strncmp(p, key, n) != 0 || p[n] != '"') return false;
    p += n + 1;
    return true;
}

// A finite real in decimal notation (sign, fraction, exponent).
bool readReal(const char* p, double& value, const char** end) {
    // Only a digit or a point is accepted after an optional sign, and a leading 0x is refused, so
    // words and hexadecimal forms never reach parseFinite. parseFinite then reads again from p
    // itself, blanks and sign included.
    const char* q = skipBlanks(p);
    if (*q == '+' || *q == '-') ++q;
    if (!((*q >= '0' && *q <= '9') || *q == '.')) return false;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return false;
    return parseFinite(p, value, end);
}

// Coordinates are in mm, so this rounds to the thousandth: 1.23456 becomes 1.235.
double roundToMicron(double v) { return std::round(v * 1000.0) / 1000.0; }

// The angle after the first "rot=" with R anywhere in text; 0 without one.
double searchRotation(const char* text) {
    // The pattern is searched in the whole remaining text, not at an attribute position, and it is
    // 6 characters long, so r + 6 is the first character of the number. A value whose first letter
    // after the quote is not R does not match and gives 0.
    const char* r = std::strstr(text, "rot=\"R");
    double angle;
    if (r && readReal(r + 6, angle, nullptr)) return angle;
    return 0;
}

// The unit vector at angle degrees, exact at the multiples of 90.
Point unitDirection(double degrees) {
    // Comparing for exact equality with the four quarter turns gives exact zero components. cos of
    // 90 degrees computed in floating point is about 6e-17, not 0, and along depends on real
    // zeros. padRotation returns these values exactly when the file says R90 and so on.
    if (degrees == 0) return {1, 0};
    if (degrees == 90) return {0, 1};
    if (degrees == 180) return {-1, 0};
    if (degrees == 270) return {0, -1};
    const double a = degrees * kPi / 180;
    return {math::cos(a), math::sin(a)};
}

// c moved t along dir; a coordinate that dir does not move stays as it is.
Point along(Point c, Point dir, double t) {
    // A zero component leaves that coordinate bit for bit unchanged, so for an axial pad the
    // stroke stays exactly horizontal or vertical.
    return {dir.x == 0 ? c.x : c.x + t * dir.x, dir.y == 0 ? c.y : c.y + t * dir.y};
}

std::unique_ptr<LandShape> land(double x, double y, double size, int32_t layer) {
    return std::make_unique<LandShape>(Point{x, y}, nearestLineDef(size), layer, 0);
}

std::unique_ptr<LandShape> pinLand(double x, double y, int32_t sizeIndex, int32_t layer,
                                   int32_t pinNumber, const OptText& pinName) {
    // A numeric pin has no name; it gets an empty view and only the number is set.
    auto l = std::make_unique<LandShape>(Point{x, y}, sizeIndex, layer, 0);
    l->setPin(pinNumber, pinName ? std::string_view(*pinName) : std::string_view());
    return l;
}

// The element readers give null for an element they drop and then set
// foreign when the reason is its layer (one the host has no counterpart
// for), not its text.
std::unique_ptr<Shape> readWire(const char* p, bool& foreign) {
    // The six attributes must come in this order, each one straight after the last, because every
    // scan moves p on. A missing or reordered attribute returns null with foreign still false, so
    // the caller counts the wire as malformed.
    double x1, y1, x2, y2, width;
    int32_t layerNumber;
    if (!scanNumberAttr(p, "x1=", x1) || !scanNumberAttr(p, "y1=", y1) ||
        !scanNumberAttr(p, "x2=", x2) || !scanNumberAttr(p, "y2=", y2) ||
        !scanNumberAttr(p, "width=", width) || !scanIntegerAttr(p, "layer=", layerNumber))
        return nullptr;
    int32_t layer = eagleLayer(layerNumber);
    foreign = layer < 0;
    if (foreign) return nullptr;
    double curve;
    // curve is found only when it is the very next attribute after layer. Its value in degrees is
    // turned into radians for makeCurvedWire.
    if (scanNumberAttr(p, "curve=", curve))
        return makeCurvedWire(layer, nearestLineDef(width), x1, y1, x2, y2, curve * kPi / 180);
    return std::make_unique<LineShape>(Point{x1, y1}, Point{x2, y2}, nearestLineDef(width),
                                       layer, 0);
}

std::unique_ptr<Shape> readSmd(const char* p, bool& foreign, bool* adjusted) {
    int32_t pinNumber;
    OptText pinName;
    double x, y, dx, dy;
    int32_t layerNumber;
    if (!scanPadName(p, pinNumber, pinName) || !scanNumberAttr(p, "x=", x) ||
        !scanNumberAttr(p, "y=", y) || !scanNumberAttr(p, "dx=", dx) ||
        !scanNumberAttr(p, "dy=", dy) || !scanIntegerAttr(p, "layer=", layerNumber))
        return nullptr;
    int32_t layer = eagleLayer(layerNumber);
    // Here foreign means anything but the two copper layers, so an smd on another mapped layer is
    // dropped as foreign too.
    foreign = layer != TopCopper && layer != BottomCopper;
    if (foreign) return nullptr;
    // A rectangle turned by 180 degrees looks the same, so the angle is reduced modulo 180: R270
    // becomes 90. std::fmod keeps the sign of its argument.
    double rotation = std::fmod(searchRotation(p), 180);
    return makeSmd(layer, x, y, dx, dy, rotation, pinNumber, pinName, padMaskFlags(p), adjusted);
}

// No layer is read, because a through-hole pad is always drawn on both copper layers.
std::unique_ptr<Shape> readPad(const char* p) {
    int32_t pinNumber;
    OptText pinName;
    double x, y, drill;
    if (!scanPadName(p, pinNumber, pinName) || !scanNumberAttr(p, "x=", x) ||
        !scanNumberAttr(p, "y=", y) || !scanNumberAttr(p, "drill=", drill))
        return nullptr;
    int flags = padMaskFlags(p);
    double diameter = 0;
    if (const char* d = std::strstr(p, "diameter=")) {
        // The value starts one character behind the equals sign (its quote);
        // a value that does not read as a number makes no pad.
        if (d[9] == 0 || !readReal(d + 10, diameter, nullptr)) return nullptr;
    }
    // Long and offset pads return before the automatic diameter is applied, so a diameter of 0
    // reaches makeLongPad and is resolved there. An offset pad reaches out on one side only, so
    // its angle is reduced modulo 360; a long pad is symmetric, so modulo 180 is enough.
    const bool offset = std::strstr(p, "shape=\"offset\"") != nullptr;
    if (offset || std::strstr(p, "shape=\"long\""))
        return makeLongPad(x, y, drill, pinNumber, padRotation(p, offset ? 360 : 180), pinName,
                           flags, diameter, offset);
    // No diameter, or 0: Eagle's automatic one.
    if (diameter == 0) diameter = autoPadDiameter(drill);
    // This refuses diameters under about 0.005 mm and negative ones. Because the test is negated,
    // it also refuses NaN.
    if (!(diameter > 0.0049999)) return nullptr;
    // Square and octagon pads take their angle modulo 360. makeSquarePad then picks its own path
    // for multiples of 90.
    if (std::strstr(p, "shape=\"square\""))
        return makeSquarePad(diameter, x, y, drill, pinNumber, pinName, flags,
                             padRotation(p, 360));
    if (std::strstr(p, "shape=\"octagon\""))
        return makeOctagonPad(diameter, x, y, drill, pinNumber, pinName, flags,
                              padRotation(p, 360));
    return makeRoundPad(diameter, x, y, drill, pinNumber, pinName, flags);
}

// False when the element is unreadable or on a layer that is not imported
// (foreign then set).
bool readRectangle(const char* p, EagleRectangle& out, bool& foreign) {
    // Returns false with foreign left false when an attribute does not read or a coordinate
    // overflows; the caller then counts the rectangle as malformed.
    double x1, y1, x2, y2;
    int32_t layerNumber;
    if (!scanNumberAttr(p, "x1=", x1) || !scanNumberAttr(p, "y1=", y1) ||
        !scanNumberAttr(p, "x2=", x2) || !scanNumberAttr(p, "y2=", y2) ||
        !scanIntegerAttr(p, "layer=", layerNumber))
        return false;
    out.layer = eagleLayer(layerNumber);
    foreign = out.layer < 0;
    if (foreign) return false;
    double rotation = 0;
    // rot is read only when it comes straight after layer, and it is reduced modulo 180 so that
    // R270 counts as 90.
    if (scanRotationAttr(p, rotation)) rotation = std::fmod(rotation, 180);
    out.rotation = rotation;
    // allFinite catches sums that overflow. For x1 = -1e308 and x2 = 1e308, right - left is
    // infinite.
    const double left = std::fmin(x1, x2), right = std::fmax(x1, x2);
    const double bottom = std::fmin(y1, y2), top = std::fmax(y1, y2);
    const double w = right - left, h = top - bottom;
    const double mx = (left + right) / 2, my = (bottom + top) / 2;
    if (!allFinite(w, h, mx, my)) return false;  // overflow
    // This 0.05 mm bound matches the one makeRectangle uses, and both coordinate checks are the
    // same. So a rectangle is thin exactly when out.shape comes back null.
    out.thin = w < 0.05 || h < 0.05;
    // Turned by a quarter, its sides swap about the middle.
    out.axial = rotation == 0 || rotation == 90;
    if (rotation == 90)
        out.box = {mx - h / 2, my - w / 2, mx + h / 2, my + w / 2};
    else
        out.box = {left, bottom, right, top};
    // The shape may be null for a thin rectangle while the function still returns true, so the box
    // is still available for joining.
    out.shape = makeRectangle(out.layer, x1, y1, x2, y2, rotation);
    return true;
}

std::unique_ptr<Shape> readCircle(const char* p, bool& foreign) {
    double x, y, radius, width;
    int32_t layerNumber;
    if (!scanNumberAttr(p, "x=", x) || !scanNumberAttr(p, "y=", y) ||
        !scanNumberAttr(p, "radius=", radius) || !scanNumberAttr(p, "width=", width) ||
        !scanIntegerAttr(p, "layer=", layerNumber))
        return nullptr;
    int32_t layer = eagleLayer(layerNumber);
    foreign = layer < 0;
    if (foreign) return nullptr;
    // Every circle becomes a filled disc, whatever its line width.
    if (!(radius > 0.009 && radius < 12.5)) return nullptr;
    return land(x, y, 2 * radius, layer);
}

// A hole is drawn as a land on the Holes layer plus mask lands on both sides that are 0.2 mm
// wider, 0.1 mm per side, in an unnamed group.
std::unique_ptr<Shape> readHole(const char* p) {
    double x, y, drill;
    if (!scanNumberAttr(p, "x=", x) || !scanNumberAttr(p, "y=", y) ||
        !scanNumberAttr(p, "drill=", drill))
        return nullptr;
    auto group = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    group->appendChild(land(x, y, drill, Holes));
    group->appendChild(land(x, y, drill + 0.2, BottomMask));
    group->appendChild(land(x, y, drill + 0.2, TopMask));
    return group;
}

// The vertex lines are read into buf over the element's own line, so the caller must take that
// line's number before calling. Widths above 25 mm drop the polygon; widths under 0.1 mm are
// raised to 0.1.
std::unique_ptr<Shape> readPolygonElement(const char* p, LineReader& file, char* buf, bool& foreign) {
    double width;
    int32_t layerNumber;
    if (!scanNumberAttr(p, "width=", width) || !scanIntegerAttr(p, "layer=", layerNumber))
        return nullptr;
    int32_t layer = eagleLayer(layerNumber);
    foreign = layer < 0;
    if (layer < 0 || width > 25) return nullptr;
    if (width < 0.1) width = 0.1;
    return readPolygon(layer, nearestLineDef(width), file, buf);
}

// A vertex line: the tag, then x and y in that order.
bool readVertex(const char* line, Point& at) {
    // The tag is 8 characters long. Only x and y are read, in that order; whatever follows y is
    // not looked at, so each side is straight.
    if (!startsWith(line, "<vertex ")) return false;
    const char* p = line + 8;
    return scanNumberAttr(p, "x=", at.x) && scanNumberAttr(p, "y=", at.y);
}

}  // namespace

// Negative numbers and numbers above 127, including clamped huge ones, map to -1, the value for a
// layer that is not imported.
int32_t eagleLayer(int32_t eagleNumber) {
    if (eagleNumber < 0 || eagleNumber > 127) return -1;
    return EagleLayerMap[eagleNumber];
}

// pos moves past the closing quote only on success, so the next scan starts at the next attribute.
// On failure pos stays where it was, which lets a caller try an optional attribute. A value such
// as 1.5mm is refused because the quote must follow the number directly.
bool scanNumberAttr(const char*& pos, const char* key, double& value) {
    const char* p = skipBlanks(pos);
    if (!matchKey(p, key)) return false;
    double v;
    const char* end;
    if (!readReal(p, v, &end) || *end != '"') return false;
    value = v;
    pos = end + 1;
    return true;
}

bool scanIntegerAttr(const char*& pos, const char* key, int32_t& value) {
    const char* p = skipBlanks(pos);
    if (!matchKey(p, key)) return false;
    int32_t v;
    const char* end;
    // Out-of-range values are clamped, so they land on no mapped layer.
    if (!scanDecimal(p, v, &end) || *end != '"') return false;
    value = v;
    pos = end + 1;
    return true;
}

// The value must start with R straight after its quote: rot="R45" gives 45, while a value with
// another first letter returns false and leaves pos unchanged.
bool scanRotationAttr(const char*& pos, double& degrees) {
    const char* p = skipBlanks(pos);
    if (!matchKey(p, "rot=") || *p != 'R') return false;
    double v;
    const char* end;
    if (!readReal(p + 1, v, &end) || *end != '"') return false;
    degrees = v;
    pos = end + 1;
    return true;
}

bool scanPadName(const char*& pos, int32_t& pinNumber, OptText& pinName) {
    const char* p = skipBlanks(pos);
    if (!matchKey(p, "name=")) return false;
    // The first character always belongs to the value, even a quote.
    if (*p == 0) return false;
    const char* close = std::strchr(p + 1, '"');
    if (!close) return false;
    std::string value = decodeXmlEntities(std::string_view(p, static_cast<std::size_t>(close - p)));
    // A name made only of digits becomes a pin number without a name: "12" gives 12, "007" gives
    // 7. Any other name, such as "A1", gives pin number 0 and keeps the decoded text as the name.
    bool digits = true;
    for (char c : value) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        const char* end;
        int32_t n = 0;
        scanDecimal(value.c_str(), n, &end);  // clamped: a huge number is no fault
        pinNumber = n;
        pinName.reset();
    } else {
        pinNumber = 0;
        pinName = std::move(value);
    }
    pos = close + 1;
    return true;
}

// Unlike the scan functions, this searches the whole rest of the line, so the order of attributes
// does not matter. Stop and cream are on unless their value begins with "no"; a roundness of 100
// or more marks the pad as fully round.
int padMaskFlags(const char* rest) {
    int flags = kWantStop | kWantCream;
    double roundness = 0;
    const char* r = std::strstr(rest, "roundness=\"");
    if (r && readReal(r + 11, roundness, nullptr) && roundness >= 100) flags |= kFullyRound;
    const char* stop = std::strstr(rest, "stop=\"");
    if (stop && std::strncmp(stop + 6, "no", 2) == 0) flags &= ~kWantStop;
    const char* cream = std::strstr(rest, "cream=\"");
    if (cream && std::strncmp(cream + 7, "no", 2) == 0) flags &= ~kWantCream;
    return flags;
}

// The result lies in [0, modulus). Only the text "rot=" followed by a quote and R matches;
// anything else gives 0.
double padRotation(const char* text, int modulus) {
    const char* r = std::strstr(text, "rot=\"R");
    if (!r || modulus <= 0) return 0;
    const char* p = skipBlanks(r + 6);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    // The integer digits are reduced as they come, so any length is exact.
    int32_t rem = 0;
    // For R725 with modulus 360, rem goes 7, 72, then 725 % 360 = 5, so the result is 5. The
    // integer can be of any length without overflowing.
    for (; *p >= '0' && *p <= '9'; ++p) rem = (rem * 10 + (*p - '0')) % modulus;
    double degrees = rem;
    if (*p == '.') {
        double scale = 0.1;
        // At most twelve fraction digits count; digits beyond that are ignored.
        for (++p; *p >= '0' && *p <= '9' && scale > 1e-12; ++p, scale /= 10)
            degrees += (*p - '0') * scale;
    }
    // A negative angle becomes its complement: R-90 with modulus 360 gives 270.
    if (negative && degrees != 0) degrees = modulus - degrees;
    // A tiny negative angle can make modulus - degrees round to modulus itself; this line maps
    // that case to 0.
    return degrees >= modulus ? degrees - modulus : degrees;
}

// The fill stroke width depends on the smaller side s. Below 0.2 mm it is a third of s (0.15 gives
// 0.05). Up to 3 mm it is 0.1. Above that it is a thirtieth of s (6 gives 0.2).
int rectFillLineDef(double s) {
    if (s < 0.2) return nearestLineDef(s / 3);
    if (s < 3) return nearestLineDef(0.1);
    return nearestLineDef(s / 30);
}

std::unique_ptr<ArcShape> makeCurvedWire(int32_t layer, int32_t widthIndex, double x1, double y1,
                                         double x2, double y2, double curve) {
    // The arc always runs counter-clockwise from the first point to the second. A negative curve
    // swaps the end points and flips the sign, so θ is never negative.
    double theta = curve;
    if (theta < 0) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        theta = -theta;
    }
    double dx = x2 - x1, dy = y2 - y1;
    double chord = std::sqrt(dx * dx + dy * dy);
    double cx, cy, radius;
    // For θ a multiple of π the centre is taken as the midpoint of the chord. At 0 and at 2π,
    // sin(θ/2) would be 0 in the divisor below.
    if (std::fabs(std::fmod(theta, kPi)) < 1e-12) {
        cx = (x1 + x2) / 2;
        cy = (y1 + y2) / 2;
        radius = chord / 2;
    } else {
        // Worked example: from (0,0) to (2,0) with θ = π/2, the chord is 2 and the radius is 2 /
        // (2 sin 45°), about 1.414. beta is π/4, so the centre is (1,1). The arc runs from -135°
        // to -45°, through the point below the chord.
        radius = chord / (2 * math::sin(theta / 2));
        double beta = math::atan2(dy, dx) + kPi / 2 - theta / 2;
        cx = x1 + radius * math::cos(beta);
        cy = y1 + radius * math::sin(beta);
    }
    double start = math::atan2(y1 - cy, x1 - cx);
    // The start angle is taken from the centre before rounding; the centre is then snapped to the
    // micron grid, while the radius is left as computed.
    cx = roundToMicron(cx);
    cy = roundToMicron(cy);
    // Extreme coordinates or curves can overflow; such a wire is not drawn.
    if (!allFinite(cx, cy, radius) || !std::isfinite(start + theta)) return nullptr;
    return std::make_unique<ArcShape>(Point{cx, cy}, widthIndex, layer, radius,
                                      start * 180 / kPi, (start + theta) * 180 / kPi);
}

std::unique_ptr<Shape> makeSmd(int32_t layer, double x, double y, double dx, double dy,
                               double rotation, int32_t pinNumber, const OptText& pinName,
                               int flags, bool* adjusted) {
    // A side that is zero, negative or NaN gives no pad.
    if (!(dx > 0 && dy > 0)) return nullptr;
    bool top = layer == TopCopper;
    if (dx < 0.05 || dy < 0.05) {
        // Smaller than the host draws (an antenna's feed point): its
        // smallest land, so that the pin is still there to connect.
        if (adjusted) *adjusted = true;
        const int32_t smallest = nearestLineDef(0);
        auto pin = pinLand(x, y, smallest, layer, pinNumber, pinName);
        if (!(flags & (kWantStop | kWantCream))) return pin;
        auto group = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
        group->appendChild(std::move(pin));
        // The mask and paste lands are the smallest stroke plus 0.1 mm wide.
        const double masked = hostConfig().lineDef[smallest] + 0.1;
        if (flags & kWantStop) group->appendChild(land(x, y, masked, top ? TopMask : BottomMask));
        if (flags & kWantCream) group->appendChild(land(x, y, masked, top ? TopPaste : BottomPaste));
        return group;
    }
    int32_t maskLayer = top ? TopMask : BottomMask;
    int32_t pasteLayer = top ? TopPaste : BottomPaste;
    bool stop = flags & kWantStop, cream = flags & kWantCream;

    std::unique_ptr<Shape> copper;
    std::unique_ptr<Shape> mask, paste;
    // A pad marked fully round with equal sides becomes a round land; 1e-12 allows for sides that
    // differ only by rounding. Mask and paste are 0.1 mm wider, 0.05 mm on each side.
    if ((flags & kFullyRound) && std::fabs(dx - dy) < 1e-12) {
        copper = pinLand(x, y, nearestLineDef(dx), layer, pinNumber, pinName);
        if (stop) mask = land(x, y, dx + 0.1, maskLayer);
        if (cream) paste = land(x, y, dx + 0.1, pasteLayer);
    } else {
        // The fill stroke comes from the smaller side, as in rectFillLineDef; mask and paste share
        // it.
        int f = rectFillLineDef(dx < dy ? dx : dy);
        copper = std::make_unique<RectShape>(Point{x, y}, f, layer, dx, dy, rotation, pinNumber,
                                             pinName);
        if (stop)
            mask = std::make_unique<RectShape>(Point{x, y}, f, maskLayer, dx + 0.1, dy + 0.1,
                                               rotation);
        if (cream)
            paste = std::make_unique<RectShape>(Point{x, y}, f, pasteLayer, dx + 0.1, dy + 0.1,
                                                rotation);
    }
    // When neither mask nor paste is wanted, the copper comes back on its own, not in a group.
    // Otherwise the copper is the group's first child.
    if (!stop && !cream) return copper;
    auto group = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    group->appendChild(std::move(copper));
    if (mask) group->appendChild(std::move(mask));
    if (paste) group->appendChild(std::move(paste));
    return group;
}

// The ring is a quarter of the drill, kept between 0.254 and 0.508 mm, and the diameter is drill
// plus two rings. Drill 0.8 gives 1.308; drill 1.2 gives 1.8; drill 3 gives 4.016.
double autoPadDiameter(double drill) {
    return drill + 2 * std::fmin(std::fmax(0.25 * drill, 0.254), 0.508);
}

std::unique_ptr<GroupShape> makeRoundPad(double diameter, double x, double y, double drill,
                                         int32_t pinNumber, const OptText& pinName, int flags) {
    // The pin is carried by the bottom copper land at the drill centre. The bottom mask is always
    // added; the top mask only when stop is set. Cream is not used for a through-hole pad.
    auto pad = std::make_unique<GroupShape>(std::string(" PAD"), std::nullopt);
    pad->appendChild(pinLand(x, y, nearestLineDef(diameter), BottomCopper, pinNumber, pinName));
    pad->appendChild(land(x, y, diameter, TopCopper));
    pad->appendChild(land(x, y, diameter + 0.2, BottomMask));
    if (flags & kWantStop) pad->appendChild(land(x, y, diameter + 0.2, TopMask));
    pad->appendChild(land(x, y, drill, Holes));
    return pad;
}

std::unique_ptr<GroupShape> makeLongPad(double x, double y, double drill, int32_t pinNumber,
                                        double angle, const OptText& pinName, int flags,
                                        double diameter, bool offset) {
    // W is the width of the pad. A long pad's strokes reach W/2 each way from the drill, and their
    // round ends add another W/2, so the pad is 2W long.
    const double W = diameter > 0 ? diameter : autoPadDiameter(drill);
    if (!std::isfinite(W)) return nullptr;  // an absurd drill would put infinities in the strokes
    int32_t w1 = nearestLineDef(W), w2 = nearestLineDef(W + 0.2);
    double h = W / 2;
    bool stop = flags & kWantStop;
    auto outer = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    const Point c{x, y};
    const Point dir = unitDirection(angle);
    auto stroke = [&outer](Point from, Point to, int32_t size, int32_t layer) {
        outer->appendChild(std::make_unique<LineShape>(from, to, size, layer, 0));
    };
    if (offset) {
        // From the drill to the centre of the far round end, one pad width on.
        const Point e = along(c, dir, W);
        stroke(c, e, w1, BottomCopper);
        stroke(c, e, w1, TopCopper);
        if (stop) {
            stroke(c, e, w2, BottomMask);
            stroke(c, e, w2, TopMask);
        }
    } else {
        // The copper is drawn as two strokes from the centre outwards; the mask is drawn as one
        // stroke from end to end, W + 0.2 wide.
        const Point a = along(c, dir, h), b = along(c, dir, -h);
        stroke(c, a, w1, BottomCopper);
        stroke(c, b, w1, BottomCopper);
        stroke(c, a, w1, TopCopper);
        stroke(c, b, w1, TopCopper);
        if (stop) {
            stroke(a, b, w2, BottomMask);
            stroke(a, b, w2, TopMask);
        }
    }

    // The outer group holds the strokes, with the " PAD" group appended last. That group carries
    // the pin, the lands over the drill and the hole.
    auto pad = std::make_unique<GroupShape>(std::string(" PAD"), std::nullopt);
    pad->appendChild(pinLand(x, y, w1, BottomCopper, pinNumber, pinName));
    pad->appendChild(std::make_unique<LandShape>(c, w2, BottomMask, 0));
    pad->appendChild(std::make_unique<LandShape>(c, w1, TopCopper, 0));
    if (stop) pad->appendChild(std::make_unique<LandShape>(c, w2, TopMask, 0));
    pad->appendChild(land(x, y, drill, Holes));
    outer->appendChild(std::move(pad));
    return outer;
}

std::unique_ptr<GroupShape> makeSquarePad(double diameter, double x, double y, double drill,
                                          int32_t pinNumber, const OptText& pinName, int flags,
                                          double angle) {
    const bool stop = flags & kWantStop;
    const Point c{x, y};
    // padRotation gives exact multiples of 90 for R0, R90, R180 and R270. Those take the
    // square-land path; any other angle takes the turned rectangles below.
    if (std::fmod(angle, 90) == 0) {
        auto square = [&c](double side, int32_t layer) {
            return std::make_unique<LandShape>(c, nearestFlshDef(side), layer, 1);
        };
        auto pad = std::make_unique<GroupShape>(std::string(" PAD"), std::nullopt);
        auto copper = square(diameter, BottomCopper);
        copper->setPin(pinNumber, pinName ? std::string_view(*pinName) : std::string_view());
        pad->appendChild(std::move(copper));
        pad->appendChild(square(diameter, TopCopper));
        pad->appendChild(square(diameter + 0.2, BottomMask));
        if (stop) pad->appendChild(square(diameter + 0.2, TopMask));
        pad->appendChild(land(x, y, drill, Holes));
        return pad;
    }
    // A square land cannot turn: the rectangles draw it, the round pad carries the pin.
    auto outer = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    const int f = rectFillLineDef(diameter);
    auto rect = [&](double side, int32_t layer) {
        outer->appendChild(std::make_unique<RectShape>(c, f, layer, side, side, angle));
    };
    rect(diameter, BottomCopper);
    rect(diameter, TopCopper);
    rect(diameter + 0.2, BottomMask);
    if (stop) rect(diameter + 0.2, TopMask);
    // The round pad has the same diameter, so its disc is inscribed in the square. It carries the
    // pin and the drill and adds round lands inside the drawn square.
    outer->appendChild(makeRoundPad(diameter, x, y, drill, pinNumber, pinName, flags));
    return outer;
}

std::unique_ptr<GroupShape> makeOctagonPad(double diameter, double x, double y, double drill,
                                           int32_t pinNumber, const OptText& pinName, int flags,
                                           double angle) {
    // The corners lie between the flats, 22.5 degrees off the axes at angle 0.
    Point corners[8];
    // diameter / 2 is the distance from the centre to each flat; dividing by cos 22.5° gives the
    // distance to each corner. A diameter of 2 gives about 1.082.
    const double radius = diameter / 2 / math::cos(kPi / 8);
    for (int k = 0; k < 8; ++k) {
        const double a = (angle + 22.5 + 45 * k) * kPi / 180;
        corners[k] = {x + radius * math::cos(a), y + radius * math::sin(a)};
    }
    auto outer = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    const int f = rectFillLineDef(diameter);
    auto octagon = [&](int32_t layer, double grow) {
        // paintedConvexOutline may return null, for example when no hatch stroke fits; that layer
        // is then simply left out.
        if (auto painted = paintedConvexOutline(corners, 8, layer, f, grow))
            outer->appendChild(std::move(painted));
    };
    octagon(BottomCopper, 0);
    octagon(TopCopper, 0);
    // A grow of 0.1 per side makes the mask 0.2 mm wider across, like the other pads' masks.
    octagon(BottomMask, 0.1);
    if (flags & kWantStop) octagon(TopMask, 0.1);
    outer->appendChild(makeRoundPad(diameter, x, y, drill, pinNumber, pinName, flags));
    return outer;
}

std::unique_ptr<RectShape> makeRectangle(int32_t layer, double x1, double y1, double x2,
                                         double y2, double rotation) {
    // Returns null on overflow or when a side is under 0.05 mm. readRectangle's thin test uses the
    // same bound.
    double left = std::fmin(x1, x2), right = std::fmax(x1, x2);
    double bottom = std::fmin(y1, y2), top = std::fmax(y1, y2);
    double w = right - left, h = top - bottom;
    Point centre{(left + right) / 2, (bottom + top) / 2};
    if (!allFinite(w, h, centre.x) || !std::isfinite(centre.y)) return nullptr;  // overflow
    if (w < 0.05 || h < 0.05) return nullptr;
    return std::make_unique<RectShape>(centre, rectFillLineDef(w < h ? w : h), layer, w, h,
                                       rotation);
}

std::unique_ptr<GroupShape> readPolygon(int32_t layer, int32_t widthIndex, LineReader& file,
                                        char* buf) {
    Point first;
    // The line straight after the polygon element must be a vertex. If a later line fails, the
    // lines still left are met by readEaglePackage, which passes over what it does not recognise.
    if (file.readPiece(buf, kLineBuffer) < 0 || !readVertex(buf, first)) return nullptr;
    auto group = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    Point previous = first;
    while (file.readPiece(buf, kLineBuffer) >= 0) {
        if (startsWith(buf, "</polygon>")) {
            // One vertex followed by the closing tag leaves the group empty and gives null. Two
            // vertices give two sides, there and back.
            if (group->empty()) return nullptr;
            group->appendChild(std::make_unique<LineShape>(previous, first, widthIndex, layer, 0));
            return group;
        }
        Point next;
        if (!readVertex(buf, next)) return nullptr;
        group->appendChild(std::make_unique<LineShape>(previous, next, widthIndex, layer, 0));
        previous = next;
    }
    // The file ended before the closing tag, so there is no polygon.
    return nullptr;
}

namespace {

bool touches(const AxisBox& a, const AxisBox& b) {
    // The test uses closed intervals, so boxes that share only an edge or a corner count as
    // touching.
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

}  // namespace

// Works layer by layer, and only on layers with at least one thin rectangle. rects holds only
// axis-aligned rectangles; PlacedRectangle::position is the child index a drawn rectangle has, or
// would have had.
void joinRectangles(GroupShape& group, std::vector<PlacedRectangle>& rects, ItemTally* tally) {
    // Layers with a rectangle too thin to draw alone.
    std::vector<int32_t> layers;
    for (const PlacedRectangle& r : rects)
        if (r.rect.thin && std::find(layers.begin(), layers.end(), r.rect.layer) == layers.end())
            layers.push_back(r.rect.layer);
    if (layers.empty()) return;
    struct Area {
        std::size_t position;  // the child the area goes before
        std::unique_ptr<GroupShape> shape;
    };
    std::vector<Area> areas;
    std::vector<char> drop(group.children.size(), 0);
    for (int32_t layer : layers) {
        // The thin ones, and those drawn alone that touch or overlap one of
        // them (a logo's frame); every other rectangle stays as it is. A
        // crafted file with very many of both joins them all unasked.
        std::vector<const PlacedRectangle*> thin, whole, joining;
        for (const PlacedRectangle& r : rects)
            if (r.rect.layer == layer) (r.rect.thin ? thin : whole).push_back(&r);
        // The product is taken in double so it cannot wrap. 2000 thin and 2000 whole rectangles
        // give 4e6, so each pair is still tested; with one more thin rectangle, every whole
        // rectangle joins untested.
        const bool askEach = static_cast<double>(thin.size()) * static_cast<double>(whole.size()) <= 4e6;
        for (const PlacedRectangle* w : whole) {
            bool join = !askEach;
            for (std::size_t k = 0; k < thin.size() && !join; ++k)
                join = touches(w->rect.box, thin[k]->rect.box);
            if (join) joining.push_back(w);
        }
        joining.insert(joining.end(), thin.begin(), thin.end());
        std::vector<AxisBox> boxes;
        // The area goes before the earliest child among its members. For a thin rectangle that is
        // the index the next appended child got.
        std::size_t position = group.children.size();
        for (const PlacedRectangle* r : joining) {
            boxes.push_back(r->rect.box);
            position = std::min(position, r->position);
        }
        auto area = paintedBoxUnion(boxes.data(), boxes.size(), layer, nearestLineDef(0));
        if (!area) {
            // Nothing of it as wide as the host's strokes: the thin ones are
            // dropped, not damaged; those drawn alone stay.
            if (tally)
                for (std::size_t k = 0; k < thin.size(); ++k) tally->foreign();
            continue;
        }
        for (const PlacedRectangle* r : joining)
            if (r->drawn) drop[r->position] = 1;
        // The count covers every box in the union, thin and whole alike.
        if (tally) tally->joined(static_cast<uint32_t>(boxes.size()));
        areas.push_back({position, std::move(area)});
    }
    std::vector<std::unique_ptr<Shape>> children;
    // The loop runs to size inclusive so that an area whose position equals size lands at the end.
    // With children [A, B], thin rectangles read after B have position 2. Areas that share a
    // position keep the order of layers.
    for (std::size_t i = 0; i <= group.children.size(); ++i) {
        for (Area& a : areas)
            if (a.position == i && a.shape) children.push_back(std::move(a.shape));
        if (i < group.children.size() && !drop[i]) children.push_back(std::move(group.children[i]));
    }
    group.children = std::move(children);
}

// Returns 1 when the package ends up empty, and 0 after appending the origin mark otherwise.
// Reading stops at the closing tag, at the end of the file, or when the part's memory budget
// refuses a rectangle.
int readEaglePackage(GroupShape& group, LineReader& file, char* buf, ItemTally* tally) {
    std::vector<PlacedRectangle> rects;
    long n;
    while ((n = file.readPiece(buf, kLineBuffer)) >= 0) {
        if (startsWith(buf, "</package>")) break;
        std::unique_ptr<Shape> shape;
        bool foreign = false;
        const char* element = nullptr;
        // The line number costs a lookup, so it is found only when a malformed element needs it.
        uint64_t line = 0;  // asked for only where it is needed
        if (startsWith(buf, "<wire ")) {
            shape = readWire(buf + 6, foreign);
            element = "<wire> element";
        } else if (startsWith(buf, "<smd ")) {
            bool adjusted = false;
            shape = readSmd(buf + 5, foreign, &adjusted);
            // An adjusted smd is counted only when a shape was actually made.
            if (adjusted && shape && tally) tally->adjusted();
            element = "<smd> element";
        } else if (startsWith(buf, "<pad ")) {
            shape = readPad(buf + 5);
            element = "<pad> element";
        } else if (startsWith(buf, "<rectangle ")) {
            element = "<rectangle> element";
            EagleRectangle rect;
            // When readRectangle fails, control falls to the shared code below, which counts it as
            // foreign or malformed; a successful rectangle skips that code with continue.
            if (readRectangle(buf + 11, rect, foreign)) {
                // Too thin to draw alone: it may join others into an area.
                const bool drawn = rect.shape != nullptr;
                const std::size_t position = group.children.size();
                if (drawn) {
                    group.appendChild(std::move(rect.shape));
                } else if (!rect.axial && tally) {
                    tally->foreign();  // a turned sliver: nothing to draw
                }
                if (rect.axial) {
                    // When the budget is spent, reading stops, but the rectangles already kept are
                    // still joined below.
                    if (!chargePartMemory(sizeof(PlacedRectangle))) break;
                    rects.push_back(PlacedRectangle{std::move(rect), position, drawn});
                }
                continue;
            }
        } else if (startsWith(buf, "<circle ")) {
            shape = readCircle(buf + 8, foreign);
            element = "<circle> element";
        } else if (startsWith(buf, "<hole ")) {
            shape = readHole(buf + 6);
            element = "<hole> element";
        } else if (startsWith(buf, "<polygon ")) {
            // Its vertex lines follow: the polygon's own line is taken first.
            if (tally) line = file.lineOfPiece(std::string_view(buf, static_cast<std::size_t>(n)));
            shape = readPolygonElement(buf + 9, file, buf, foreign);
            element = "<polygon> element";
        } else if (startsWith(buf, "<text ") || startsWith(buf, "<frame ") ||
                   startsWith(buf, "<dimension ")) {
            // Drawn by Eagle, never by this reader.
            if (tally)
                tally->foreign(buf[1] == 't' ? "<text> element" : buf[1] == 'f' ? "<frame> element"
                                                                                : "<dimension> element");
            continue;
        }
        if (shape) {
            group.appendChild(std::move(shape));
        } else if (element && tally) {
            if (foreign) {
                tally->foreign(element);
            } else {
                // The polygon case already holds its line; the others look it up from the piece
                // still in buf.
                if (line == 0) line = file.lineOfPiece(std::string_view(buf, static_cast<std::size_t>(n)));
                tally->malformed(element, line);
            }
        }
    }
    // This runs even when the loop stopped early on the budget or at the end of the file.
    joinRectangles(group, rects, tally);
    if (group.empty()) return 1;
    group.appendChild(makeOriginMark());
    return 0;
}

}  // namespace eagle

// Decodes the five named entities and decimal or hexadecimal character references into UTF-8.
// Anything not recognised is copied as it stands.
std::string decodeXmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t semi = text[i] == '&' ? text.find(';', i + 1) : std::string_view::npos;
        // Without a semicolon within 12 characters of the ampersand, the ampersand is copied as
        // plain text and decoding resumes with the next character.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        if (name == "quot") out += '"';
        else if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "apos") out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hexForm = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hexForm ? 2 : 1);
            unsigned long code = 0;
            bool valid = !digits.empty();
            for (char c : digits) {
                int v = -1;
                if (c >= '0' && c <= '9') v = c - '0';
                else if (hexForm && c >= 'a' && c <= 'f') v = c - 'a' + 10;
                else if (hexForm && c >= 'A' && c <= 'F') v = c - 'A' + 10;
                if (v < 0) { valid = false; break; }
                code = code * (hexForm ? 16 : 10) + static_cast<unsigned long>(v);
                // The limit is checked after each digit, so a long run of digits stops early
                // instead of overflowing.
                if (code > 0x10FFFF) { valid = false; break; }
            }
            // Zero, surrogate codes and invalid references copy only the ampersand; the rest of
            // the reference is then copied as text.
            if (!valid || code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
                out += text[i++];
                continue;
            }
            // Eagle files are UTF-8.
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                // Example: &#233; is 0xE9, which is written as the two bytes 0xC3 and 0xA9.
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else {
            out += text[i++];
            continue;
        }
        i = semi + 1;
    }
    return out;
}

namespace {

constexpr std::string_view kPackageTag = "<package name=\"";

}  // namespace

// With at, the package must be the first piece read after the seek. Without it, the whole file is
// searched and the first occurrence matches are skipped. The name is compared against the raw line
// text and decoded only for the group's name.
std::unique_ptr<GroupShape> loadEaglePart(LineReader& file, const std::string& partName,
                                          uint32_t occurrence, ReadDiagnostics* diag, const PartStart* at) {
    char buf[eagle::kLineBuffer];
    long n;
    // A failed seek is reported as NoSuchPart, the same as a missing package.
    if (at && !file.seek(static_cast<long>(at->offset))) {
        if (diag) diag->fail(ReadProblem::NoSuchPart);
        return nullptr;
    }
    while ((n = file.readPiece(buf, sizeof buf)) >= 0) {
        // A board holds one packages section per library it embeds: the
        // search goes on to the end of the file.
        std::string_view line(buf, static_cast<std::size_t>(n));
        std::string_view rest = line.substr(0, kPackageTag.size()) == kPackageTag
                                    ? line.substr(kPackageTag.size()) : std::string_view();
        // The size test makes rest[partName.size()] a valid index. The quote there stops "R1" from
        // matching a package named "R10".
        const bool named = rest.size() > partName.size() && rest.substr(0, partName.size()) == partName &&
                           rest[partName.size()] == '"';
        if (at && !named) break;  // the listed package is not where it was
        if (!named) continue;
        // A board may embed packages of the same name from several libraries.
        if (!at && occurrence > 0) {
            --occurrence;
            continue;
        }
        auto group = std::make_unique<GroupShape>(decodeXmlEntities(partName), std::nullopt);
        ItemTally tally;
        // readEaglePackage reads on from the same file and buffer, from the line after the package
        // tag.
        const bool empty = eagle::readEaglePackage(*group, file, buf, &tally) != 0;
        tally.settle(diag, empty);
        if (empty) return nullptr;
        return group;
    }
    // The end of the file was reached without finding the package.
    if (diag) diag->fail(ReadProblem::NoSuchPart);
    return nullptr;
}

// In a board, each name gets a placement number from PlacementCounter; in a library it is 0. The
// board flag counts only when a board line comes before the first package.
void listEaglePackages(LineReader& in, PartList& out, ReadDiagnostics* diag) {
    std::string_view line;
    // A board says so before its first package; a library's packages are
    // not counted (its names are unique, and a repeated one loads its first).
    bool board = false, packagesMet = false;
    PlacementCounter placements;
    // The pieces of the loader: a long line is cut at the same places, so
    // that every piece listed as a package is found again when it loads.
    for (uint64_t at = in.tell(); in.nextPiece(line, eagle::kLineBuffer); at = in.tell()) {
        if (!startsWith(line, kPackageTag)) {
            if (!packagesMet && (startsWith(line, "<board>") || startsWith(line, "<board ")))
                board = true;
            continue;
        }
        packagesMet = true;
        std::string_view rest = line.substr(kPackageTag.size());
        std::size_t quote = rest.find('"');
        // A package line with no closing quote within its piece is counted as skipped and not
        // listed.
        if (quote == std::string_view::npos) {
            if (diag) {
                ++diag->skipped;
                diag->noteSkipped("<package> name", true, 1);
            }
            continue;
        }
        const std::string_view name = rest.substr(0, quote);
        // The Eagle reader needs no state carried from earlier text, so the state is 0.
        const PartStart start{at, 0};
        if (board) out.markBoard();
        out.add(name, std::string_view(), board ? placements.next(name) : 0, &start);
    }
}

}  // namespace tarv
