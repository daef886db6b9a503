// Pads of KiCad s-expression footprints: one nameless group per pad with a
// shape per pad layer plus the drill hole.
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/Math.h"
#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"
#include "readers/kicad_sexpr/SexprInternal.h"

namespace tarv {

namespace {

// A quarter turn in radians; buildCircleOrOvalPad adds it to the slot axis angle to get the
// direction across the slot.
constexpr double kHalfPi = 1.5707963267948966;

// The pad layer bits in the order every builder visits them.
struct LayerBit {
    uint32_t bit;
    int32_t layer;
};
// Each builder walks this table and skips bits not set in pad.layers, so a pad's children always
// come in this order, top copper before bottom copper, whatever order the file lists the layers
// in.
constexpr LayerBit kLayerBits[8] = {
    {PadTopCopper, TopCopper}, {PadBottomCopper, BottomCopper}, {PadTopMask, TopMask},
    {PadBottomMask, BottomMask}, {PadTopSilk, TopSilk},         {PadBottomSilk, BottomSilk},
    {PadTopPaste, TopPaste},   {PadBottomPaste, BottomPaste},
};

// Copper layers are dropped when padHasCopper is false, and mask layers get the 0.1 mm enlargement
// in every builder.
bool isCopper(uint32_t bit) { return bit == PadTopCopper || bit == PadBottomCopper; }
bool isMask(uint32_t bit) { return bit == PadTopMask || bit == PadBottomMask; }

// The pin goes on the top copper; the bottom copper carries it only for a
// pad without top copper.
bool carriesPin(uint32_t bit, const PadRecord& pad) {
    // At most one copper shape per pad carries the pin. With F.Cu and B.Cu only the top does; with
    // B.Cu alone the bottom does.
    return bit == PadTopCopper || (bit == PadBottomCopper && !(pad.layers & PadTopCopper));
}

// The real width behind a line definition index; nearestLineDef goes the other way, so
// lineWidth(nearestLineDef(w)) is w rounded to the host's nearest width.
double lineWidth(int index) { return hostConfig().lineDef[index]; }

// Only the word's letters are lowered, so keyword must be lowercase. Lengths must match too:
// "RECT" equals "rect", but "roundrect" does not.
bool wordIs(std::string_view word, const char* keyword) {
    std::size_t n = std::strlen(keyword);
    if (word.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != keyword[i]) return false;
    }
    return true;
}

// The word at text up to the next blank, and the position of that blank;
// false when no blank follows.
bool wordToBlank(const char* text, std::string_view& word, const char*& blank) {
    // The first blank ends the word, so a text that starts with a blank gives an empty word; text
    // must be zero-terminated.
    blank = std::strchr(text, ' ');
    if (!blank) return false;
    word = std::string_view(text, static_cast<std::size_t>(blank - text));
    return true;
}

// sizeIndex is a line definition index, the land's diameter; the pin number and name are copied
// only when pinOf is given.
void appendLand(GroupShape& group, Point at, int32_t sizeIndex, int32_t layer,
                const PadRecord* pinOf = nullptr) {
    auto land = std::make_unique<LandShape>(at, sizeIndex, layer);
    if (pinOf) {
        land->pinNumber = pinOf->pinNumber;
        land->pinName = pinOf->pinName;
    }
    group.appendChild(std::move(land));
}

void appendLine(GroupShape& group, Point from, Point to, int32_t sizeIndex, int32_t layer) {
    group.appendChild(std::make_unique<LineShape>(from, to, sizeIndex, layer));
}

// A custom pad's drawing on one layer; grow widens every stroke (mask).
void appendPrimitive(GroupShape& group, const PadPrimitive& prim, Point centre, double cosA,
                     double sinA, int32_t layer, double grow) {
    // The builders take file coordinates (y down).
    auto place = [&](Point local) {
        // The primitive's local point is turned by the pad angle about the copper centre, then y
        // is negated back to the file's downward axis.
        const Point m = padFrameToModel(centre, cosA, sinA, local);
        return Point{m.x, -m.y};
    };
    auto add = [&group](std::unique_ptr<Shape> shape) {
        if (shape) group.appendChild(std::move(shape));
    };
    // A mask copy's strokes are grow wider, so a zero-width filled drawing still gets a 0.1 mm
    // wide edge on the mask.
    const double width = prim.width + grow;
    const Point a = place(prim.a), b = place(prim.b);
    switch (prim.kind) {
    case PadPrimitive::Segment:
        add(fpLineShape(a.x, a.y, b.x, b.y, width, layer));
        break;
    case PadPrimitive::Arc:
        // Turning keeps the sweep: KiCad pads are never mirrored in their frame.
        add(fpArcShape(a.x, a.y, b.x, b.y, prim.angle, width, layer));
        break;
    case PadPrimitive::Circle:
        if (prim.filled)
            add(fpDiscShape(a.x, a.y, b.x, b.y, width, layer));
        else
            add(fpCircleShape(a.x, a.y, b.x, b.y, width, layer));
        break;
    case PadPrimitive::Rectangle:
    case PadPrimitive::Polygon: {
        std::vector<Point> points;
        // The two opposite corners span the rectangle in the pad frame before turning. For a=(0,0)
        // and b=(2,1) this gives (0,0),(2,0),(2,1),(0,1), so a rotated pad gives a rotated
        // rectangle.
        if (prim.kind == PadPrimitive::Rectangle)
            points = {a, place({prim.b.x, prim.a.y}), b, place({prim.a.x, prim.b.y})};
        else
            for (const Point& p : prim.points) points.push_back(place(p));
        // A filled shape becomes one area with width as its edge stroke; an outline's strokes are
        // appended straight to group by fpOutlineShapes.
        if (prim.filled)
            add(fpFilledArea(points.data(), points.size(), layer, width));
        else
            fpOutlineShapes(points.data(), points.size(), width, layer, group);
        break;
    }
    }
}

// The drawings of a custom pad from the text behind "(primitives" up to the
// list's closing parenthesis; each is a list such as
// (gr_line (start 0 0)(end 1 0)(width 0.2)).
void readPadPrimitives(const char* list, std::vector<PadPrimitive>& out) {
    const char* p = list;
    // The scan stops at the ')' that closes the primitives list itself. Each drawing's parentheses
    // are skipped as a whole, so that ')' is only reached between drawings.
    while (*p != '\0' && *p != ')') {
        if (*p != '(') {
            ++p;
            continue;
        }
        const char* start = p;
        int depth = 0;
        // Depth counting finds the ')' that matches the drawing's '(', past any nested lists such
        // as (start 0 0).
        for (; *p != '\0'; ++p) {
            if (*p == '(') ++depth;
            if (*p == ')' && --depth == 0) break;
        }
        // Without a matching ')' the rest of the text cannot be split into drawings, so reading
        // stops and the drawings kept so far stay.
        if (*p == '\0') return;  // an unfinished drawing
        // end marks the drawing's closing parenthesis and bounds the key scan below; p already
        // stands past it, so a skipped drawing needs no further step.
        const char* end = p++;
        PadPrimitive prim;
        const char* head = start + 1;
        // The keyword must be followed by a blank or '(' so a longer word with the same start is
        // not taken; unknown drawings fall through to continue.
        if (startsWithNoCase(head, "gr_line ") || startsWithNoCase(head, "gr_line("))
            prim.kind = PadPrimitive::Segment;
        else if (startsWithNoCase(head, "gr_arc ") || startsWithNoCase(head, "gr_arc("))
            prim.kind = PadPrimitive::Arc;
        else if (startsWithNoCase(head, "gr_circle ") || startsWithNoCase(head, "gr_circle("))
            prim.kind = PadPrimitive::Circle;
        else if (startsWithNoCase(head, "gr_rect ") || startsWithNoCase(head, "gr_rect("))
            prim.kind = PadPrimitive::Rectangle;
        else if (startsWithNoCase(head, "gr_poly ") || startsWithNoCase(head, "gr_poly("))
            prim.kind = PadPrimitive::Polygon;
        else
            continue;
        bool fillGiven = false, arcHasAngle = false, tooMany = false;
        // Every '(' inside the drawing is taken as a key, nested ones included, and each key is
        // matched by its prefix only.
        for (const char* k = std::strchr(head, '('); k && k < end; k = std::strchr(k + 1, '(')) {
            const char* key = k + 1;
            if (startsWithNoCase(key, "start ") || startsWithNoCase(key, "center ")) {
                // start and center both fill a; the numbers begin after the key's first blank.
                readNumbers(std::strchr(key, ' ') + 1, &prim.a.x, &prim.a.y, nullptr);
            } else if (startsWithNoCase(key, "end ")) {
                readNumbers(key + 4, &prim.b.x, &prim.b.y, nullptr);
            } else if (startsWithNoCase(key, "width ")) {
                readRealField(key + 6, prim.width);
            } else if (startsWithNoCase(key, "angle ")) {
                // The kMissing start value tells a readable sweep from an unreadable one, which
                // leaves arcHasAngle false and drops the arc.
                double angle = kMissing;
                readRealField(key + 6, angle);
                arcHasAngle = angle != kMissing;
                if (arcHasAngle) prim.angle = angle;
            } else if (startsWithNoCase(key, "fill ")) {
                fillGiven = true;
                // "none" and "no" mean an outline; any other fill word makes the drawing filled.
                prim.filled = !(startsWithNoCase(key + 5, "none") || startsWithNoCase(key + 5, "no)"));
            } else if (startsWithNoCase(key, "xy ")) {
                Point q{kMissing, kMissing};
                readNumbers(key + 3, &q.x, &q.y, nullptr);
                // A point beyond kPolyPointLimit drops the whole drawing. Exactly the limit is
                // kept, and the next xy sets tooMany for good.
                tooMany = tooMany || prim.points.size() == kPolyPointLimit;
                if (!tooMany) prim.points.push_back(q);
            }
        }
        // An arc without its sweep, or a polygon beyond the fill's points,
        // is no drawing.
        if ((prim.kind == PadPrimitive::Arc && !arcHasAngle) || tooMany) continue;
        // Without a fill key the kind and width decide, as primitiveFilledByDefault spells out.
        if (!fillGiven) prim.filled = primitiveFilledByDefault(prim.kind, prim.width);
        // A refused memory charge ends the whole list, not just this drawing.
        if (!keepPadPrimitive(out, std::move(prim))) return;
    }
}

}  // namespace

// The line definition nearest 0.001 mm, the thinnest stroke the slot outline gets.
int hairlineIndex() { return nearestLineDef(0.001); }

uint32_t padLayerSet(const char* text) {
    struct Candidate {
        const char* name;
        uint32_t bits;
    };
    static const Candidate wild[] = {{"*.Cu", 0x03}, {"*.Mask", 0x0C}, {"*.Paste", 0xC0},
                                     {"*.SilkS", 0x30}};
    static const Candidate front[] = {{"F&B.Cu", 0x03}, {"F.Cu", 0x01}, {"F.Mask", 0x04},
                                      {"F.Paste", 0x40}, {"F.SilkS", 0x10}};
    static const Candidate back[] = {{"B.Cu", 0x02}, {"B.Mask", 0x08}, {"B.Paste", 0x80},
                                     {"B.SilkS", 0x20}};
    const SexprModuleContext& context = sexprModuleContext();
    uint32_t set = 0;
    const char* word = text;
    // Words are separated by single blanks; the last word ends at ')'. A last word with neither a
    // blank nor a ')' after it is not read.
    for (;;) {
        const char* end = std::strchr(word, ' ');
        const bool lastWord = (end == nullptr);
        if (lastWord) {
            end = std::strchr(word, ')');
            if (!end) break;
        }
        // KiCad 6 and later quote every layer name; KiCad 5 may.
        const char* name = word[0] == '"' ? word + 1 : word;
        std::string_view whole(name, static_cast<std::size_t>(end > name ? end - name : 0));
        while (!whole.empty() && (whole.back() == ')' || whole.back() == '"'))
            whole.remove_suffix(1);
        // The board's own copper names from the module context come first, so a renamed copper
        // layer still maps to top or bottom copper.
        if (!context.topCopperName.empty() && whole == context.topCopperName) {
            set |= PadTopCopper;
        } else if (!context.bottomCopperName.empty() && whole == context.bottomCopperName) {
            set |= PadBottomCopper;
        } else {
            const Candidate* candidates = nullptr;
            // All groups but the front one hold four names. The front group checks F&B.Cu before
            // F.Cu, because matching is by prefix and the first hit wins.
            std::size_t count = 4;
            // The first character picks the group, in either case for F and B; a word starting
            // with any other character adds no bit.
            if (name[0] == '*') {
                candidates = wild;
            } else if (name[0] == 'F' || name[0] == 'f') {
                candidates = front;
                count = 5;
            } else if (name[0] == 'B' || name[0] == 'b') {
                candidates = back;
            }
            for (std::size_t i = 0; candidates && i < count; ++i) {
                if (startsWithNoCase(name, candidates[i].name)) {
                    set |= candidates[i].bits;
                    break;
                }
            }
        }
        if (lastWord) break;
        word = end + 1;
    }
    return set;
}

// An unknown shape gives 0, which buildDrilledPad treats as a pad that draws nothing. A custom pad
// takes its anchor's shape: rect gives a rectangle, anything else a circle.
uint32_t padShapeForm(std::string_view shape, std::string_view anchor) {
    if (wordIs(shape, "circle")) return FormCircle;
    if (wordIs(shape, "oval")) return FormOval;
    if (wordIs(shape, "rect") || wordIs(shape, "roundrect") || wordIs(shape, "trapezoid"))
        return FormRect;
    if (wordIs(shape, "custom")) return wordIs(anchor, "rect") ? FormRect : FormCircle;
    return 0;
}

// Only round forms are set here; 0 makes buildRectPad draw the pad as a rectangle.
uint32_t smdPadForm(std::string_view shape, std::string_view anchor) {
    if (wordIs(shape, "circle")) return FormCircle;
    if (wordIs(shape, "custom") && !wordIs(anchor, "rect")) return FormCircle;
    return 0;
}

// Polygons are always filled, circles and rectangles only at zero width, and lines and arcs never.
bool primitiveFilledByDefault(PadPrimitive::Kind kind, double width) {
    if (kind == PadPrimitive::Polygon) return true;
    return (kind == PadPrimitive::Circle || kind == PadPrimitive::Rectangle) && width == 0;
}

bool keepPadPrimitive(std::vector<PadPrimitive>& list, PadPrimitive&& prim) {
    // The record and its polygon points are charged against the part's memory budget first; on
    // refusal the list is left unchanged.
    if (!chargePartMemory(sizeof prim + prim.points.size() * sizeof(Point))) return false;
    list.push_back(std::move(prim));
    return true;
}

bool padSizeKnown(const PadRecord& pad) {
    // A size of magnitude 1e99 or more, or NaN, counts as unknown, and the builders then draw
    // nothing for the pad.
    return std::fabs(pad.sizeX) < 1e99 && std::fabs(pad.sizeY) < 1e99;
}

bool padHasCopper(const PadRecord& pad) {
    // An unplated hole whose drill is at least the pad size on both axes leaves no ring. For an
    // np_thru_hole with size 3x3 and drill 3 there is no copper; with drill 2.5 there is. Plated
    // pads always have copper.
    return !(pad.unplated && pad.sizeX <= pad.drillX && pad.sizeY <= pad.drillY);
}

// The caller must have negated pad.y already; the offset's y is negated the same way, then turned
// by the pad angle. At angle 90 an offset (1,0) moves the centre by (0,1).
Point padCopperCentre(const PadRecord& pad) {
    if (pad.offsetX == 0 && pad.offsetY == 0) return {pad.x, pad.y};
    // The offset lies in the pad's frame with KiCad's y pointing down.
    const double a = pad.angle * kPi / 180;
    const double ox = pad.offsetX, oy = -pad.offsetY;
    return {pad.x + ox * math::cos(a) - oy * math::sin(a), pad.y + ox * math::sin(a) + oy * math::cos(a)};
}

void buildRectPad(GroupShape& group, PadRecord& pad, bool withDrill) {
    // y is flipped here once; appendPadPrimitives and the hole land in buildDrilledPad, which run
    // after this, rely on the flipped value.
    pad.y = -pad.y;
    if (!padSizeKnown(pad)) return;
    // The round SMD pad is handed on after the flip, since buildCirclePad does not flip y itself.
    if ((pad.form & FormCircle) && !withDrill) {
        // A round SMD pad is a disc.
        buildCirclePad(group, pad);
        return;
    }
    const Point at = padCopperCentre(pad);
    const bool copper = padHasCopper(pad);
    // A trapezoid's pin goes on the largest rectangle within it.
    double w = pad.sizeX, h = pad.sizeY;
    Point corners[4];
    // For a trapezoid placeKicadTrapezoid fills the four corners and shrinks w and h to the inner
    // rectangle that the pin and land use.
    const bool trapezoid = pad.trapezoid && placeKicadTrapezoid(pad.sizeX, pad.sizeY, pad.deltaX,
                                                                pad.deltaY, at, pad.angle,
                                                                corners, w, h);
    const int32_t fill = padFillLineDef(w, h);
    // The mask is 0.1 mm larger overall, 0.05 mm per side, matching the outline growth below.
    const int32_t maskFill = padFillLineDef(w + 0.1, h + 0.1);
    // A drilled rectangular pad's land takes the shorter side, so it stays inside the rectangle.
    const int32_t land = withDrill ? nearestLineDef(std::fmin(w, h)) : 0;
    for (const LayerBit& lb : kLayerBits) {
        if (!(pad.layers & lb.bit)) continue;
        if (isCopper(lb.bit)) {
            if (!copper) continue;
            const bool pin = carriesPin(lb.bit, pad);
            group.appendChild(std::make_unique<RectShape>(at, fill, lb.layer, w, h, pad.angle,
                                                          pin ? pad.pinNumber : 0,
                                                          pin ? pad.pinName : std::nullopt));
            if (withDrill) appendLand(group, at, land, lb.layer);
        } else if (isMask(lb.bit)) {
            group.appendChild(
                std::make_unique<RectShape>(at, maskFill, lb.layer, w + 0.1, h + 0.1, pad.angle));
        } else {
            group.appendChild(std::make_unique<RectShape>(at, fill, lb.layer, w, h, pad.angle));
        }
    }
    // Only a trapezoid gets the second pass; its rectangles from the first pass lie inside the
    // outline.
    if (!trapezoid) return;
    // Then the trapezoid itself on every layer, the masks 0.05 mm larger all round.
    for (const LayerBit& lb : kLayerBits) {
        if (!(pad.layers & lb.bit) || (isCopper(lb.bit) && !copper)) continue;
        auto outline = paintedConvexOutline(corners, 4, lb.layer, isMask(lb.bit) ? maskFill : fill,
                                            isMask(lb.bit) ? 0.05 : 0);
        if (outline) group.appendChild(std::move(outline));
    }
}

// Every primitive is drawn on every pad layer around the copper centre, so the drill offset moves
// them too; mask strokes are 0.1 mm wider.
void appendPadPrimitives(GroupShape& group, const PadRecord& pad) {
    if (pad.primitives.empty() || !padSizeKnown(pad)) return;
    const Point centre = padCopperCentre(pad);
    const double a = pad.angle * kPi / 180;
    const double cosA = math::cos(a), sinA = math::sin(a);
    const bool copper = padHasCopper(pad);
    for (const LayerBit& lb : kLayerBits) {
        if (!(pad.layers & lb.bit) || (isCopper(lb.bit) && !copper)) continue;
        for (const PadPrimitive& prim : pad.primitives) {
            // The budget is checked before each drawing and stops all later ones, layers included.
            if (!partWithinBudget()) return;  // the part is given up anyway
            appendPrimitive(group, prim, centre, cosA, sinA, lb.layer, isMask(lb.bit) ? 0.1 : 0);
        }
    }
}

// The diameter is sizeX alone, sizeY is not read; mask lands are 0.1 mm larger.
void buildCirclePad(GroupShape& group, const PadRecord& pad) {
    const Point at = padCopperCentre(pad);
    const bool copper = padHasCopper(pad);
    const int32_t d = nearestLineDef(pad.sizeX);
    const int32_t maskD = nearestLineDef(pad.sizeX + 0.1);
    for (const LayerBit& lb : kLayerBits) {
        if (!(pad.layers & lb.bit)) continue;
        if (isCopper(lb.bit) && !copper) continue;
        appendLand(group, at, isMask(lb.bit) ? maskD : d, lb.layer,
                   carriesPin(lb.bit, pad) ? &pad : nullptr);
    }
}

void buildOvalPad(GroupShape& group, const PadRecord& pad) {
    // An oval is a stroke with round ends whose width is the short side.
    const int32_t idx = nearestLineDef(std::fmin(pad.sizeX, pad.sizeY));
    const double longSide = std::fmax(pad.sizeX, pad.sizeY);
    const double half = (longSide - lineWidth(idx)) / 2;
    // u and v pick the pad's long axis, x or y, before turning by cosAngle and sinAngle, which
    // buildDrilledPad sets for oval forms.
    const double u = pad.sizeX >= pad.sizeY ? 1 : 0;
    const double v = pad.sizeX >= pad.sizeY ? 0 : 1;
    const double dx = (pad.cosAngle * u - pad.sinAngle * v) * half;
    const double dy = (pad.sinAngle * u + pad.cosAngle * v) * half;
    const Point c = padCopperCentre(pad);
    const Point p1{c.x + dx, c.y + dy};
    const Point p2{c.x - dx, c.y - dy};
    const bool copper = padHasCopper(pad);
    const int32_t maskIdx = nearestLineDef(lineWidth(idx) + 0.1);
    for (const LayerBit& lb : kLayerBits) {
        if (!(pad.layers & lb.bit)) continue;
        if (isCopper(lb.bit)) {
            if (!copper) continue;
            // Copper gets a land at the centre carrying the pin plus two half-strokes out to the
            // ends; the other layers get one stroke end to end.
            appendLand(group, c, idx, lb.layer, carriesPin(lb.bit, pad) ? &pad : nullptr);
            appendLine(group, c, p1, idx, lb.layer);
            appendLine(group, c, p2, idx, lb.layer);
        } else {
            appendLine(group, p1, p2, isMask(lb.bit) ? maskIdx : idx, lb.layer);
        }
    }
}

void buildCircleOrOvalPad(GroupShape& group, PadRecord& pad) {
    const int32_t hairline = hairlineIndex();
    pad.y = -pad.y;
    if (!padSizeKnown(pad)) return;
    // An oval with sides equal within 1e-6 is drawn as a circle.
    if ((pad.form & FormOval) && std::fabs(pad.sizeX - pad.sizeY) > 1e-6)
        buildOvalPad(group, pad);
    else
        buildCirclePad(group, pad);

    // A round hole, or an oval drill with equal sides, is a single land on the hole layer sized by
    // drillX.
    if (!((pad.form & FormOvalDrill) && std::fabs(pad.drillX - pad.drillY) > 1e-6)) {
        appendLand(group, {pad.x, pad.y}, nearestLineDef(pad.drillX), Holes);
        return;
    }
    // A slot: hole lands along its axis and its outline on the board outline layer.
    const double u = pad.drillX >= pad.drillY ? 1 : 0;
    const double v = pad.drillX >= pad.drillY ? 0 : 1;
    const int32_t idx = nearestLineDef(std::fmin(pad.drillX, pad.drillY));
    // The end lands sit half the side difference from the centre, so their round edges reach the
    // slot ends. A 3x1 drill gives ends at ±1 with 1 mm lands, spanning 3 mm.
    const double half = std::fabs(pad.drillX - pad.drillY) / 2;
    const double dx = (pad.cosAngle * u - pad.sinAngle * v) * half;
    const double dy = (pad.sinAngle * u + pad.cosAngle * v) * half;
    const Point p1{pad.x + dx, pad.y + dy};
    const Point p2{pad.x - dx, pad.y - dy};
    appendLand(group, {pad.x, pad.y}, idx, Holes);
    appendLand(group, p1, idx, Holes);
    appendLand(group, p2, idx, Holes);
    // The two straight edges lie one land radius either side of the axis, perpendicular to it.
    const double r = lineWidth(idx) / 2;
    const double phi = math::atan2(dy, dx);
    const double px = math::cos(phi + kHalfPi) * r;
    const double py = math::sin(phi + kHalfPi) * r;
    appendLine(group, {p1.x + px, p1.y + py}, {p2.x + px, p2.y + py}, hairline, Outline);
    appendLine(group, {p1.x - px, p1.y - py}, {p2.x - px, p2.y - py}, hairline, Outline);
    // The cap at p1, which lies in the axis direction, sweeps a-90 to a+90 degrees; the cap at p2
    // sweeps the opposite half.
    const double a = phi * 180 / kPi;
    group.appendChild(std::make_unique<ArcShape>(p1, hairline, Outline, r, a - 90, a + 90));
    group.appendChild(std::make_unique<ArcShape>(p2, hairline, Outline, r, a + 90, a + 270));
}

std::unique_ptr<GroupShape> readPad(char* item) {
    // item is the whole pad list flattened to one line; the name starts after "(pad ".
    const char* p = skipSpaces(advanceWithin(item, 5));
    std::string_view name, type, shape;
    const char* blank = nullptr;
    // Name, type and shape must each be followed by a blank, or the pad is not read.
    if (!wordToBlank(p, name, blank)) return nullptr;
    PadRecord pad;
    // A quoted name is the same name: "6" is pin 6, "" no name at all.
    if (!name.empty() && name.front() == '"') name.remove_prefix(1);
    if (!name.empty() && name.back() == '"') name.remove_suffix(1);
    bool digits = true;
    for (char ch : name) digits = digits && ch >= '0' && ch <= '9';
    // An all-digit name is a pin number, "12" giving 12 and an empty name 0. Any other name, such
    // as "A1", is kept as text cut to kPadNameChars.
    if (digits)
        pad.pinNumber = name.empty() ? 0 : cAtol(std::string(name).c_str());
    else
        pad.pinName = std::string(name.substr(0, kPadNameChars));
    if (!wordToBlank(blank + 1, type, blank)) return nullptr;
    if (!wordToBlank(blank + 1, shape, blank)) return nullptr;
    const char* rest = blank;
    // On a board the angle is written in the board's frame.
    const double moduleAngle = sexprModuleContext().angle;

    auto group = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    std::string_view anchor;
    // The anchor word ends at ')' or a blank and is only read by the form functions for custom
    // pads.
    if (const char* a = std::strstr(rest, "(anchor ")) {
        a += 8;
        std::size_t n = 0;
        while (a[n] != '\0' && a[n] != ')' && a[n] != ' ') ++n;
        anchor = std::string_view(a, n);
    }
    pad.trapezoid = wordIs(shape, "trapezoid");
    const bool custom = wordIs(shape, "custom");
    // The items every pad type reads; false for another keyword.
    auto readCommon = [&pad, custom](const char* key) {
        if (startsWithNoCase(key, "at "))
            readNumbers(key + 3, &pad.x, &pad.y, &pad.angle);
        else if (startsWithNoCase(key, "size "))
            readNumbers(key + 5, &pad.sizeX, &pad.sizeY, nullptr);
        else if (startsWithNoCase(key, "layers "))
            pad.layers = padLayerSet(key + 7);
        else if (startsWithNoCase(key, "rect_delta "))
            readNumbers(key + 11, &pad.deltaX, &pad.deltaY, nullptr);
        else if (custom && startsWithNoCase(key, "primitives") && pad.primitives.empty())
            readPadPrimitives(key + 10, pad.primitives);
        else
            return false;
        return true;
    };
    if (wordIs(type, "smd")) {
        // Only a round SMD pad differs from a rectangle.
        pad.form = smdPadForm(shape, anchor);
        for (const char* k = std::strchr(rest, '('); k; k = std::strchr(k + 1, '(')) {
            // KiCad moves an SMD pad's copper by its drill's offset too.
            if (!readCommon(k + 1) && startsWithNoCase(k + 1, "offset "))
                readNumbers(k + 8, &pad.offsetX, &pad.offsetY, nullptr);
        }
        // A non-finite offset would carry into padCopperCentre, so the pad is rejected.
        if (!std::isfinite(pad.offsetX) || !std::isfinite(pad.offsetY)) return nullptr;
        if (moduleAngle != 0) pad.angle -= moduleAngle;
        if (!buildSmdPad(*group, pad)) return nullptr;
    } else if (wordIs(type, "thru_hole") || wordIs(type, "np_thru_hole") ||
               wordIs(type, "connect")) {
        // Pads without a drill key keep kMissingDrill and no FormDrill bit.
        pad.drillX = pad.drillY = kMissingDrill;
        pad.unplated = wordIs(type, "np_thru_hole");
        pad.form = padShapeForm(shape, anchor);
        for (const char* k = std::strchr(rest, '('); k; k = std::strchr(k + 1, '(')) {
            const char* key = k + 1;
            // A key readCommon took, or any key other than drill, is passed over.
            if (readCommon(key) || !startsWithNoCase(key, "drill ")) continue;
            pad.form |= FormDrill;
            const char* value = key + 6;
            // An oval drill gives two sizes; a plain drill's single number is used for both axes.
            if (startsWithNoCase(value, "oval ")) {
                pad.form |= FormOvalDrill;
                readNumbers(value + 5, &pad.drillX, &pad.drillY, nullptr);
            } else {
                readRealField(value, pad.drillX);
                pad.drillY = pad.drillX;
            }
            // Only an offset list right after the drill size counts, found at the first '(' after
            // it.
            const char* offset = std::strchr(value, '(');
            if (offset && startsWithNoCase(offset, "(offset ")) {
                pad.form |= FormDrillOffset;
                readNumbers(offset + 8, &pad.offsetX, &pad.offsetY, nullptr);
            }
        }
        if (moduleAngle != 0) pad.angle -= moduleAngle;
        if (!buildDrilledPad(*group, pad)) return nullptr;
    }
    // An unknown pad type, a shape that draws nothing or a pad on none of the host's layers leaves
    // the group empty, so no pad is returned.
    if (group->empty()) return nullptr;
    return group;
}

bool buildSmdPad(GroupShape& group, PadRecord& pad) {
    // A custom pad's copper is its primitives; its anchor may be a mere
    // point (KiCad writes 0.001 mm), drawn as the host's smallest land to
    // carry the pin.
    if (!pad.primitives.empty() && pad.sizeX > 0 && pad.sizeY > 0 &&
        (pad.sizeX < 0.01 || pad.sizeY < 0.01)) {
        pad.sizeX = pad.sizeY = hostConfig().lineDef[nearestLineDef(0)];
        pad.form = FormCircle;
    }
    // Positions beyond ±500 or sizes outside 0.01 to 400 reject the pad.
    if (!(std::fabs(pad.x) <= 500 && std::fabs(pad.y) <= 500 && pad.sizeX >= 0.01 &&
          pad.sizeX <= 400 && pad.sizeY >= 0.01 && pad.sizeY <= 400))
        return false;
    // The rectangle comes first: it flips y, which the primitives then use.
    buildRectPad(group, pad, false);
    appendPadPrimitives(group, pad);
    return true;
}

bool buildDrilledPad(GroupShape& group, PadRecord& pad) {
    if (!(std::fabs(pad.x) <= 500 && std::fabs(pad.y) <= 500)) return false;
    // An offset that is no number would carry infinity into the copper.
    if (!std::isfinite(pad.offsetX) || !std::isfinite(pad.offsetY)) return false;
    // The hole land needs a known size, since buildRectPad returns early without one, and uses the
    // y that buildRectPad has flipped.
    if (pad.form & FormRect) {
        const bool drilled = (pad.form & FormDrill) != 0;
        buildRectPad(group, pad, drilled);
        if (drilled && padSizeKnown(pad))
            appendLand(group, {pad.x, pad.y}, nearestLineDef(pad.drillX), Holes);
    } else if (pad.form & (FormCircle | FormOval)) {
        // The angle's cosine and sine are only needed for an oval pad or slot, whose axes are
        // turned by them.
        if (pad.form & (FormOval | FormOvalDrill | FormDrillOffset)) {
            const double a = pad.angle * kPi / 180;
            pad.cosAngle = math::cos(a);
            pad.sinAngle = math::sin(a);
        }
        buildCircleOrOvalPad(group, pad);
    } else {
        // readPad turns the empty group into no pad.
        return true;  // a shape that gives nothing
    }
    // Drawn after the builder so they use the flipped y.
    appendPadPrimitives(group, pad);
    return true;
}

}  // namespace tarv
