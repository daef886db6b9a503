#include "readers/kicad_legacy/KicadLegacyReader.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "base/Math.h"
#include "base/TextUtil.h"
#include "config/HostConfig.h"
#include "readers/PaintedArea.h"
#include "readers/Library.h"
#include "readers/kicad_legacy/KicadLegacyInternal.h"

namespace tarv {

namespace {

const int32_t KicadLegacyLayerMap[32] = {
    BottomCopper, -1, -1, -1, -1, -1, -1, -1,  // 0..7
    -1, -1, -1, -1, -1, -1, -1, TopCopper,     // 8..15
    24, -1, BottomPaste, TopPaste,             // 16..19
    BottomSilk, TopSilk, BottomMask, TopMask,  // 20..23
    -1, -1, -1, -1, 25, -1, -1, -1,            // 24..31
};

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text from the given index on, or the end of the line when it is
// shorter, so that no read goes past the terminating zero.
const char* from(const char* line, std::size_t index) {
    std::size_t n = std::strlen(line);
    return line + (index <= n ? index : n);
}

// Reads a value list the way "%lf %d %s ..." does: fields in order, stopping
// at the first one that does not convert. A non-finite number does not count
// as read.
class FieldScanner {
public:
    explicit FieldScanner(const char* text) : p_(text) {}

    int count() const { return count_; }

    FieldScanner& number(double& v) {
        if (stopped_) return *this;
        const char* end;
        double d;
        if (!parseFinite(p_, d, &end)) return stop();
        v = d;
        p_ = end;
        ++count_;
        return *this;
    }

    FieldScanner& integer(int32_t& v) {
        if (stopped_) return *this;
        const char* end;
        int32_t i;
        if (!scanDecimal(p_, i, &end)) return stop();
        v = i;
        p_ = end;
        ++count_;
        return *this;
    }

    // A hexadecimal number.
    FieldScanner& hex(uint32_t* value = nullptr) {
        if (stopped_) return *this;
        skipBlanks();
        const char* q = p_;
        if (*q == '+' || *q == '-') ++q;
        if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && std::isxdigit(static_cast<unsigned char>(q[2])))
            q += 2;
        if (!std::isxdigit(static_cast<unsigned char>(*q))) return stop();
        uint32_t v = 0;
        for (; std::isxdigit(static_cast<unsigned char>(*q)); ++q) {
            const int c = std::tolower(static_cast<unsigned char>(*q));
            v = (v << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (value) *value = v;
        p_ = q;
        ++count_;
        return *this;
    }

    // A word of non-blank characters; at most maxLength of them, the rest
    // of a longer word being left for the next field.
    FieldScanner& word(std::string& w, std::size_t maxLength = std::string::npos) {
        if (stopped_) return *this;
        skipBlanks();
        if (*p_ == 0) return stop();
        const char* start = p_;
        while (*p_ && !isBlank(*p_) && static_cast<std::size_t>(p_ - start) < maxLength) ++p_;
        w.assign(start, p_);
        ++count_;
        return *this;
    }

    // One character after any blanks.
    FieldScanner& character(char& c) {
        if (stopped_) return *this;
        skipBlanks();
        if (*p_ == 0) return stop();
        c = *p_++;
        ++count_;
        return *this;
    }

private:
    FieldScanner& stop() {
        stopped_ = true;
        return *this;
    }
    void skipBlanks() {
        while (isBlank(*p_)) ++p_;
    }

    const char* p_;
    int count_ = 0;
    bool stopped_ = false;
};

// "DS", "DC" and "DA": a line or an arc; null when malformed or on a layer
// that is not imported (then foreign is set).
std::unique_ptr<Shape> readDrawing(const char* line, double k, bool& foreign) {
    const char* rest = from(line, 3);
    if (line[1] == 'A') {
        double cx, cy, x0, y0, angle, width;
        int32_t kicadLayer;
        if (FieldScanner(rest).number(cx).number(cy).number(x0).number(y0).number(angle)
                .number(width).integer(kicadLayer).count() < 7)
            return nullptr;
        int32_t layer = kicadLegacyLayer(kicadLayer);
        foreign = layer < 0;
        if (foreign) return nullptr;
        double a = angle / 10;
        double phi = math::atan2(-y0 + cy, x0 - cx) * 180 / kPi;
        double radius = std::sqrt((x0 - cx) * (x0 - cx) + (y0 - cy) * (y0 - cy)) * k;
        Point centre{cx * k, -cy * k};
        // Values that overflow on scaling would put an infinite shape in the part.
        if (!allFinite(centre.x, centre.y, radius, width * k, phi - a)) return nullptr;
        return std::make_unique<ArcShape>(centre, nearestLineDef(width * k), layer, radius,
                                          phi - a, phi);
    }
    double x1, y1, x2, y2, width;
    int32_t kicadLayer;
    if (FieldScanner(rest).number(x1).number(y1).number(x2).number(y2).number(width)
            .integer(kicadLayer).count() < 6)
        return nullptr;
    int32_t layer = kicadLegacyLayer(kicadLayer);
    foreign = layer < 0;
    if (foreign) return nullptr;
    if (line[1] == 'S') {
        Point a{x1 * k, -y1 * k}, b{x2 * k, -y2 * k};
        if (!allFinite(a.x, a.y, b.x, b.y, width * k)) return nullptr;
        return std::make_unique<LineShape>(a, b, nearestLineDef(width * k), layer);
    }
    Point centre{x1 * k, -y1 * k};
    double radius = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) * k;
    if (!allFinite(centre.x, centre.y, radius, width * k)) return nullptr;
    return std::make_unique<ArcShape>(centre, nearestLineDef(width * k), layer, radius, 0, 360);
}

// The "Sh", "Dr", "At" and "Po" lines of a pad; other lines are ignored.
void readPadLine(const char* line, LegacyReaderState& state) {
    LegacyPadRecord& pad = state.pad;
    const double k = state.scale;
    const char* rest = from(line, 3);
    char c0 = line[0];
    char c1 = c0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(line[1]))) : 0;
    if ((c0 == 'S' || c0 == 's') && c1 == 'H') {
        std::string name;
        double sizeX = pad.sizeX, sizeY = pad.sizeY, deltaX = pad.deltaX, deltaY = pad.deltaY;
        double angle = pad.angle;
        int n = FieldScanner(rest).word(name).word(pad.shape).number(sizeX).number(sizeY)
                    .number(deltaX).number(deltaY).number(angle).count();
        if (n < 7) pad.status = LegacyPadStatus::Failed;
        pad.sizeX = sizeX * k;
        pad.sizeY = sizeY * k;
        pad.deltaX = deltaX * k;
        pad.deltaY = -deltaY * k;
        pad.angle = angle / 10;
        // On a board the angle is written in the board's frame.
        if (state.moduleAngle != 0) pad.angle -= state.moduleAngle;
        stripQuotes(name);
        if (isAllDigits(name)) {
            pad.pinNumber = cAtol(name.c_str());
            pad.name.clear();
        } else {
            pad.name = name;
        }
    } else if (c0 == 'D' && c1 == 'R') {
        // The offsets are lengths like the drill (decimals in mm files).
        double drill = pad.drill, offsetX = 0, offsetY = 0;
        if (FieldScanner(rest).number(drill).number(offsetX).number(offsetY).count() < 3)
            pad.status = LegacyPadStatus::Failed;
        pad.drill = drill * k;
        pad.offsetX = offsetX * k;
        pad.offsetY = offsetY * k;
        if (!std::isfinite(pad.offsetX) || !std::isfinite(pad.offsetY))
            pad.status = LegacyPadStatus::Failed;
    } else if (c0 == 'A' && c1 == 'T') {
        std::string kind, side;
        uint32_t mask = 0;
        // A line without even the kind says nothing about the pad's side.
        const int n = FieldScanner(rest).word(kind).word(side).hex(&mask).count();
        if (n < 1) {
            pad.status = LegacyPadStatus::Failed;
            return;
        }
        // KiCad writes the second word as N whatever the pad: the sides are
        // in the layer mask, when the line has one.
        if (n >= 3) setLegacyPadLayerMask(pad, mask);
        if (startsWithNoCase(kind.c_str(), "SMD") || startsWithNoCase(kind.c_str(), "STD"))
            pad.status = (side[0] == 'N' || side[0] == 'n') ? LegacyPadStatus::Front
                                                              : LegacyPadStatus::Back;
        else
            pad.status = LegacyPadStatus::Plain;
    } else if (c0 == 'P' && c1 == 'O') {
        double x = pad.x, y = pad.y;
        if (FieldScanner(rest).number(x).number(y).count() < 2)
            pad.status = LegacyPadStatus::Failed;
        pad.x = x * k;
        pad.y = -y * k;
    }
}

bool padStatusIsSet(LegacyPadStatus s) {
    return s == LegacyPadStatus::Front || s == LegacyPadStatus::Back || s == LegacyPadStatus::Plain;
}

// The pad's group at "$EndPAD", or null when the pad is incomplete or out
// of range. The comparisons are false for infinite values as well. foreign
// is set when a whole pad gives nothing: a shape letter not known or no
// layer the host has.
std::unique_ptr<Shape> buildPad(const LegacyPadRecord& pad, bool& foreign) {
    foreign = false;
    if (!padStatusIsSet(pad.status)) return nullptr;
    if (!(std::fabs(pad.x) < 500 && std::fabs(pad.y) < 500 && std::fabs(pad.deltaX) < 500 &&
          std::fabs(pad.deltaY) < 500 && std::fabs(pad.sizeX) < 300 &&
          std::fabs(pad.sizeY) < 300 && pad.drill < 100))
        return nullptr;
    foreign = true;
    auto group = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    char shape = pad.shape.empty()
                     ? 0
                     : static_cast<char>(std::toupper(static_cast<unsigned char>(pad.shape[0])));
    if (shape == 'C') {
        legacyCirclePad(*group, pad);
        group->setName(" PAD");
    } else if (shape == 'R') {
        legacyRectPad(*group, pad);
    } else if (shape == 'T') {
        legacyTrapezoidPad(*group, pad);
    } else if (shape == 'O') {
        if (std::fabs(pad.sizeX - pad.sizeY) < 0.001) {
            legacyCirclePad(*group, pad);
            group->setName(" PAD");
        } else {
            legacyOvalPad(*group, pad);
        }
    }
    if (group->empty()) return nullptr;
    foreign = false;
    return group;
}

}  // namespace

int32_t kicadLegacyLayer(int32_t kicadLayer) {
    if (kicadLayer < 0 || kicadLayer > 31) return -1;
    return KicadLegacyLayerMap[kicadLayer];
}

void stripQuotes(std::string& text) {
    if (!text.empty() && text.front() == '"') text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
}

bool isAllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void setLegacyPadLayerMask(LegacyPadRecord& pad, uint32_t mask) {
    pad.hasLayerMask = true;
    pad.copperLayers.clear();
    pad.maskLayers.clear();
    pad.pasteLayers.clear();
    if (mask & (1u << 15)) pad.copperLayers.push_back(TopCopper);
    if (mask & (1u << 0)) pad.copperLayers.push_back(BottomCopper);
    if (mask & (1u << 23)) pad.maskLayers.push_back(TopMask);
    if (mask & (1u << 22)) pad.maskLayers.push_back(BottomMask);
    if (mask & (1u << 19)) pad.pasteLayers.push_back(TopPaste);
    if (mask & (1u << 18)) pad.pasteLayers.push_back(BottomPaste);
}

Point legacyCopperCentre(const LegacyPadRecord& pad) {
    if (pad.offsetX == 0 && pad.offsetY == 0) return {pad.x, pad.y};
    // The offset lies in the pad's frame with KiCad's y pointing down.
    const double a = pad.angle * kPi / 180;
    const double ox = pad.offsetX, oy = -pad.offsetY;
    return {pad.x + ox * math::cos(a) - oy * math::sin(a), pad.y + ox * math::sin(a) + oy * math::cos(a)};
}

LegacyPadLayers legacyPadLayers(LegacyPadStatus status) {
    switch (status) {
    case LegacyPadStatus::Front: return {TopCopper, TopMask, TopPaste};
    case LegacyPadStatus::Back: return {BottomCopper, BottomMask, BottomPaste};
    default: return {TopCopper, TopMask, 0};
    }
}

namespace {

// The copper, mask and paste layers of a pad, each in top-then-bottom order.
struct PadLayerLists {
    std::vector<int32_t> copper, mask, paste;
};

PadLayerLists padLayerLists(const LegacyPadRecord& pad) {
    if (pad.hasLayerMask) return {pad.copperLayers, pad.maskLayers, pad.pasteLayers};
    LegacyPadLayers layers = legacyPadLayers(pad.status);
    PadLayerLists lists{{layers.copper}, {layers.mask}, {}};
    if (layers.paste) lists.paste.push_back(layers.paste);
    return lists;
}

}  // namespace

void legacyCirclePad(GroupShape& group, const LegacyPadRecord& pad) {
    const PadLayerLists layers = padLayerLists(pad);
    const Point hole{pad.x, pad.y};
    const Point at = legacyCopperCentre(pad);
    bool pin = true;  // on the first copper layer only
    for (int32_t layer : layers.copper) {
        auto copper = std::make_unique<LandShape>(at, nearestLineDef(pad.sizeX), layer);
        if (pin) copper->setPin(pad.pinNumber, pad.name);
        pin = false;
        group.appendChild(std::move(copper));
    }
    for (int32_t layer : layers.mask)
        group.appendChild(std::make_unique<LandShape>(at, nearestLineDef(pad.sizeX + 0.1), layer));
    for (int32_t layer : layers.paste)
        group.appendChild(std::make_unique<LandShape>(at, nearestLineDef(pad.sizeX), layer));
    if (pad.drill > 0.05)
        group.appendChild(std::make_unique<LandShape>(hole, nearestLineDef(pad.drill), Holes));
}

void legacyRectPad(GroupShape& group, const LegacyPadRecord& pad) {
    const PadLayerLists layers = padLayerLists(pad);
    const Point hole{pad.x, pad.y};
    const Point at = legacyCopperCentre(pad);
    int32_t fill = padFillLineDef(pad.sizeX, pad.sizeY);
    OptText pinName;
    if (!pad.name.empty()) pinName = pad.name;
    bool pin = true;
    for (int32_t layer : layers.copper) {
        group.appendChild(std::make_unique<RectShape>(at, fill, layer, pad.sizeX, pad.sizeY,
                                                      pad.angle, pin ? pad.pinNumber : 0,
                                                      pin ? pinName : std::nullopt));
        pin = false;
    }
    for (int32_t layer : layers.mask)
        group.appendChild(std::make_unique<RectShape>(at, fill, layer, pad.sizeX + 0.1,
                                                      pad.sizeY + 0.1, pad.angle));
    for (int32_t layer : layers.paste)
        group.appendChild(
            std::make_unique<RectShape>(at, fill, layer, pad.sizeX, pad.sizeY, pad.angle));
    if (pad.drill > 0.01) {
        double smaller = pad.sizeX < pad.sizeY ? pad.sizeX : pad.sizeY;
        for (int32_t layer : layers.copper)
            group.appendChild(std::make_unique<LandShape>(at, nearestLineDef(smaller), layer));
        group.appendChild(std::make_unique<LandShape>(hole, nearestLineDef(pad.drill), Holes));
    }
}

void legacyOvalPad(GroupShape& group, const LegacyPadRecord& pad) {
    const PadLayerLists layers = padLayerLists(pad);
    double s = pad.sizeX < pad.sizeY ? pad.sizeX : pad.sizeY;
    double l = pad.sizeX < pad.sizeY ? pad.sizeY : pad.sizeX;
    double half = (l - s) / 2;
    double theta = pad.angle * kPi / 180;
    if (!(pad.sizeX > pad.sizeY)) theta += kPi / 2;
    const Point hole{pad.x, pad.y};
    const Point centre = legacyCopperCentre(pad);
    Point p2{centre.x + half * math::cos(theta), centre.y + half * math::sin(theta)};
    Point p1{centre.x - half * math::cos(theta), centre.y - half * math::sin(theta)};
    int32_t w = nearestLineDef(s);
    int32_t m = nearestLineDef(s + 0.1);
    for (int32_t layer : layers.copper) {
        group.appendChild(std::make_unique<LineShape>(centre, p2, w, layer));
        group.appendChild(std::make_unique<LineShape>(centre, p1, w, layer));
    }
    for (int32_t layer : layers.mask)
        group.appendChild(std::make_unique<LineShape>(p2, p1, m, layer));
    for (int32_t layer : layers.paste)
        group.appendChild(std::make_unique<LineShape>(p2, p1, w, layer));

    auto lands = std::make_unique<GroupShape>(std::string(" PAD"), std::nullopt);
    bool pin = true;
    for (int32_t layer : layers.copper) {
        auto copper = std::make_unique<LandShape>(centre, w, layer);
        if (pin) copper->setPin(pad.pinNumber, pad.name);
        pin = false;
        lands->appendChild(std::move(copper));
    }
    for (int32_t layer : layers.mask)
        lands->appendChild(std::make_unique<LandShape>(centre, m, layer));
    if (pad.drill > 0.05)
        lands->appendChild(std::make_unique<LandShape>(hole, nearestLineDef(pad.drill), Holes));
    if (!lands->empty()) group.appendChild(std::move(lands));
}

void legacyTrapezoidPad(GroupShape& group, const LegacyPadRecord& pad) {
    // KiCad's deltas lie in the pad's frame with y down, as the file has them.
    const double deltaX = pad.deltaX, deltaY = -pad.deltaY;
    LegacyPadRecord inner = pad;
    Point corners[4];
    if (!placeKicadTrapezoid(pad.sizeX, pad.sizeY, deltaX, deltaY, legacyCopperCentre(pad),
                             pad.angle, corners, inner.sizeX, inner.sizeY)) {
        legacyRectPad(group, pad);
        return;
    }
    legacyRectPad(group, inner);
    const PadLayerLists layers = padLayerLists(pad);
    const int32_t fill = padFillLineDef(inner.sizeX, inner.sizeY);
    auto paint = [&](const std::vector<int32_t>& list, double grow) {
        for (int32_t layer : list)
            if (auto outline = paintedConvexOutline(corners, 4, layer, fill, grow))
                group.appendChild(std::move(outline));
    };
    paint(layers.copper, 0);
    paint(layers.mask, 0.05);
    paint(layers.paste, 0);
}

bool legacyModuleName(const char* line, std::string& name) {
    if (!startsWithNoCase(line, "$MODULE ")) return false;
    // A C string: up to its first zero byte, then without its line end.
    name.assign(line + 8);
    stripLineEnd(name);
    return true;
}

namespace {

// The units a "Units" line sets, as a row's start state keeps them.
enum LegacyUnit : uint16_t { DeciMils = 0, Millimetres = 1, Inches = 2 };

double unitScale(uint16_t unit) {
    return unit == Millimetres ? 1.0 : unit == Inches ? 25.4 : kDeciMilScale;
}

// True for a "Units" line (any case); unit is then the one it names, or
// stays as it was when it names none.
bool readUnitsLine(const char* line, uint16_t& unit) {
    if (!startsWithNoCase(line, "Units")) return false;
    const char* word = from(line, 6);
    if (startsWithNoCase(word, "mm"))
        unit = Millimetres;
    else if (startsWithNoCase(word, "in"))
        unit = Inches;
    else if (startsWithNoCase(word, "deci-mils"))
        unit = DeciMils;
    return true;
}

}  // namespace

bool findLegacyModule(LineReader& file, const std::string& partName, LegacyReaderState& state,
                      uint32_t occurrence) {
    char line[kLegacyLineBuffer];
    std::string name;
    uint16_t unit = DeciMils;
    while (file.readPiece(line, sizeof line) >= 0) {
        if (readUnitsLine(line, unit)) {
            state.scale = unitScale(unit);
        } else if (legacyModuleName(line, name) && name == partName) {
            // A board places a module as often as it is used; earlier ones are passed.
            if (occurrence == 0) return true;
            --occurrence;
        }
    }
    return false;
}

bool readLegacyText(const char* line, double scale, LegacyText& out, double moduleAngle,
                    bool* foreign) {
    if (foreign) *foreign = false;
    int32_t kind, kicadLayer;
    double x, y, s1, s2, angle, thickness;
    std::string mirror, visibility, text;
    char flag;
    int n = FieldScanner(from(line, 1))
                .integer(kind).number(x).number(y).number(s1).number(s2).number(angle)
                .number(thickness).word(mirror, 7).word(visibility, 7).integer(kicadLayer)
                .character(flag).word(text, 127).count();
    if (n < 12) return false;
    int32_t layer = kicadLegacyLayer(kicadLayer);
    if (layer < 0) {
        if (foreign) *foreign = true;
        return false;
    }
    const double k = scale;
    out.x = x * k;
    out.y = -y * k;
    out.style = TextStyle();
    // On a board the angle is written in the board's frame.
    out.style.angle = angle / 10;
    if (moduleAngle != 0) out.style.angle -= moduleAngle;
    // KiCad writes the height first, then the width.
    out.style.height = s1 * k;
    out.style.pitch = s2 * k;
    // An overflow on scaling would carry infinity into the strokes.
    if (!allFinite(out.x, out.y, out.style.height, out.style.pitch, thickness * k)) return false;
    out.style.widthIndex = nearestLineDef(thickness * k);
    out.style.layer = layer;
    out.style.mirrored = (layer == BottomCopper || layer == BottomSilk || layer == BottomMask) ? 1 : 0;
    stripLineEnd(text);
    stripQuotes(text);
    out.text = text;
    // The position is the text's centre; the strokes start at its first
    // character, shifted as the s-expression reader does.
    const double length = static_cast<double>(out.text.size());
    const double theta = out.style.angle * kPi / 180;
    out.x -= math::cos(theta) * out.style.pitch * length / 2;
    out.y -= math::sin(theta) * out.style.height * length / 2;
    return true;
}

std::unique_ptr<Shape> readLegacyLine(const char* line, LegacyReaderState& state) {
    state.dropped = LegacyDrop::None;
    if (state.insidePad) {
        if (startsWithNoCase(line, "$EndPAD")) {
            state.insidePad = false;
            bool foreign = false;
            std::unique_ptr<Shape> pad = buildPad(state.pad, foreign);
            if (!pad) state.dropped = foreign ? LegacyDrop::Foreign : LegacyDrop::Malformed;
            return pad;
        }
        if (state.pad.status != LegacyPadStatus::Failed) readPadLine(line, state);
        return nullptr;
    }
    if (startsWithNoCase(line, "$PAD")) {
        state.pad = LegacyPadRecord();
        state.insidePad = true;
        return nullptr;
    }
    if (line[0] == 'D' && (line[1] == 'S' || line[1] == 'C' || line[1] == 'A')) {
        bool foreign = false;
        std::unique_ptr<Shape> drawing = readDrawing(line, state.scale, foreign);
        if (!drawing) state.dropped = foreign ? LegacyDrop::Foreign : LegacyDrop::Malformed;
        return drawing;
    }
    // Polygons are not imported.
    if (line[0] == 'D' && line[1] == 'P' && isBlank(line[2])) {
        state.dropped = LegacyDrop::Foreign;
        return nullptr;
    }
    if (line[0] == 'P' && line[1] == 'o' && isBlank(line[2])) {
        // The module's placement "Po x y orientation ...": tenths of a degree.
        double x, y, angle;
        if (FieldScanner(from(line, 3)).number(x).number(y).number(angle).count() == 3 &&
            std::fabs(angle) <= 36000)
            state.moduleAngle = angle / 10;
        return nullptr;
    }
    if (line[0] == 'T' || line[0] == 't') {
        LegacyText t;
        bool foreign = false;
        if (!readLegacyText(line, state.scale, t, state.moduleAngle, &foreign)) {
            state.dropped = foreign ? LegacyDrop::Foreign : LegacyDrop::Malformed;
            return nullptr;
        }
        std::unique_ptr<GroupShape> text = textToStrokes(t.x, t.y, t.text.c_str(), t.style);
        // An empty text (a board's unnamed reference) draws nothing.
        if (!text) state.dropped = LegacyDrop::Foreign;
        return text;
    }
    return nullptr;
}

namespace {

// The module line at at, with the units in force there; false when it is
// not the module line of partName.
bool arriveAtModule(LineReader& file, const std::string& partName, const PartStart& at,
                    LegacyReaderState& state) {
    char line[kLegacyLineBuffer];
    std::string name;
    state.scale = unitScale(at.state);
    return file.seek(static_cast<long>(at.offset)) && file.readPiece(line, sizeof line) >= 0 &&
           legacyModuleName(line, name) && name == partName;
}

}  // namespace

std::unique_ptr<GroupShape> loadKicadLegacyPart(LineReader& file, const std::string& partName,
                                                uint32_t occurrence, ReadDiagnostics* diag,
                                                const PartStart* at) {
    LegacyReaderState state;
    if (at ? !arriveAtModule(file, partName, *at, state)
           : !findLegacyModule(file, partName, state, occurrence)) {
        if (diag) diag->fail(ReadProblem::NoSuchPart);
        return nullptr;
    }
    auto part = std::make_unique<GroupShape>(partName, std::nullopt);
    state.insidePad = false;
    ItemTally tally;
    // The line a pad began on, for the report of a pad that is dropped.
    uint64_t padLine = 0;
    char line[kLegacyLineBuffer];
    long n;
    while ((n = file.readPiece(line, sizeof line)) >= 0) {
        if (startsWithNoCase(line, "$EndMODULE")) break;
        const bool padStarts = !state.insidePad && startsWithNoCase(line, "$PAD");
        if (auto shape = readLegacyLine(line, state)) part->appendChild(std::move(shape));
        if (padStarts && diag) padLine = file.lineOfPiece(std::string_view(line, std::size_t(n)));
        if (state.dropped != LegacyDrop::None) {
            const bool pad = startsWithNoCase(line, "$EndPAD");
            const char* what = pad ? "pad" : line[0] == 'D' ? "drawing line" : "text line";
            if (state.dropped == LegacyDrop::Foreign)
                tally.foreign(what);
            else
                tally.malformed(what, pad ? padLine : file.lineOfPiece(std::string_view(line, std::size_t(n))));
        }
    }
    // A module that ends inside a pad drops that pad.
    tally.settle(diag, part->empty());
    if (part->empty()) return nullptr;
    part->appendChild(makeOriginMark());
    return part;
}

namespace {

// The text of a "T0" line for a list row: what stands between its quotes,
// or its last word when it has none.
std::string referenceText(const char* line) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
    const std::size_t open = rest.find('"');
    if (open != std::string_view::npos) {
        rest.remove_prefix(open + 1);
        return std::string(rest.substr(0, rest.find('"')));
    }
    while (!rest.empty() && isBlank(rest.back())) rest.remove_suffix(1);
    std::size_t start = rest.size();
    while (start > 0 && !isBlank(rest[start - 1])) --start;
    return std::string(rest.substr(start));
}

}  // namespace

void listKicadLegacyModules(LineReader& file, PartList& out) {
    // A board says so in its first line, before its first module.
    bool board = false, modulesMet = false;
    // Boards only: modules met so far by name, counted as the loader finds
    // them (the prefix in any case), so that each row loads its own.
    PlacementCounter placements;
    std::string name, found, label;
    uint32_t occurrence = 0;
    bool open = false;       // a board module whose row is still to be added
    bool labelled = false;   // its "T0" line was met
    PartStart start;         // where the open module starts, with the units in force
    uint16_t unit = DeciMils;
    auto addOpen = [&] {
        if (open) {
            out.markBoard();  // only a board's modules are held open
            out.add(name, label, occurrence, &start);
        }
        open = false;
    };
    char line[kLegacyLineBuffer];
    std::string_view piece;
    // Only lines that begin with one of these bytes matter here: the rest,
    // most of every module, are passed over at the speed of a scan for line
    // feeds.
    static const FirstBytes kListedLines("$UuTPp");
    while (file.skipPiecesExcept(kListedLines, sizeof line)) {
        const uint64_t at = file.tell();
        if (!file.nextPiece(piece, sizeof line)) break;
        const char c = piece[0];
        // Of the "$" lines only "$MODULE" and "$EndMODULE" (any case), not the many "$PAD".
        if (c == '$' && !(piece.size() > 4 && (lowerAscii(piece[1]) == 'm' ||
                                                (lowerAscii(piece[1]) == 'e' && lowerAscii(piece[4]) == 'm'))))
            continue;
        std::memcpy(line, piece.data(), piece.size());  // as a C string, as the loader reads it
        line[piece.size()] = 0;
        if (readUnitsLine(line, unit)) continue;
        if (legacyModuleName(line, found)) {
            addOpen();
            modulesMet = true;
            // Listed only with the prefix in capitals, as KiCad writes it.
            const bool listed = startsWith(line, "$MODULE ");
            if (!board) {
                const PartStart here{at, unit};
                if (listed)
                    out.add(found, {}, 0, &here);
                else  // the lookup finds it all the same
                    out.shadow(found, false);
                continue;
            }
            const uint32_t k = placements.next(found);
            if (!listed) continue;
            name = found;
            label.clear();
            occurrence = k;
            start = PartStart{at, unit};
            open = true;
            labelled = false;
        } else if (open && !labelled && line[0] == 'T' && line[1] == '0' && isBlank(line[2])) {
            label = referenceText(line);
            labelled = true;
        } else if (open && startsWithNoCase(line, "$EndMODULE")) {
            addOpen();
        } else if (!modulesMet && startsWithNoCase(line, "PCBNEW-BOARD ")) {
            board = true;
        }
    }
    addOpen();
}

}  // namespace tarv
