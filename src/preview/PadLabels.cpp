#include "preview/PadLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "base/DisplayText.h"
#include "preview/PreviewInternal.h"

namespace tarv {

using namespace preview_detail;

namespace {

// Average advance of a character as a share of its height, for digits and
// capitals of an ordinary sans-serif face, with room to spare.
constexpr double kAdvancePerHeight = 0.62;
// Share of the pad's extent the label may take.
constexpr double kFill = 0.8;

std::string labelText(const PrimitiveShape& p) {
    if (p.pinName && !p.pinName->empty()) {
        std::string bytes = p.pinName->substr(0, kPadLabelMaxBytes);
        return displayText(bytes);
    }
    if (p.pinNumber != 0) return std::to_string(p.pinNumber);
    return std::string();
}

// The pad's centre (part millimetres) and its extent across and up
// (millimetres) as a label written level sees it.
bool padBox(const PrimitiveShape& p, Point& centre, double& across, double& up) {
    switch (p.kind) {
    case Land: {
        const double d = apertureSize(p);
        centre = {p.x, p.y};
        // A round land holds a square of 0.7 of its diameter.
        across = up = p.isSquare() ? d : d * 0.7;
        return true;
    }
    case Rect: {
        const auto& r = static_cast<const RectShape&>(p);
        centre = {r.x, r.y};
        const double rem = std::fmod(r.angle, kPi);
        if (std::fabs(rem) < 1e-5 || std::fabs(rem - kPi) < 1e-5) {
            across = r.width;
            up = r.height;
        } else if (std::fabs(rem - kPi / 2) < 1e-5) {
            across = r.height;
            up = r.width;
        } else {
            across = up = r.height;
        }
        return true;
    }
    case Line: {
        const auto& l = static_cast<const LineShape&>(p);
        const double w = apertureSize(l);
        const double dx = std::fabs(l.x2 - l.x), dy = std::fabs(l.y2 - l.y);
        centre = {(l.x + l.x2) / 2, (l.y + l.y2) / 2};
        // A level or upright stroke is its box; a slanted one only holds
        // what fits across its width.
        if (dy < 1e-6) {
            across = dx + w;
            up = w;
        } else if (dx < 1e-6) {
            across = w;
            up = dy + w;
        } else {
            across = up = w * 0.7;
        }
        return true;
    }
    case Arc: {
        const auto& a = static_cast<const ArcShape&>(p);
        const double mid = (a.startAngle + a.endAngle) / 2;
        centre = {a.x + a.radius * std::cos(mid), a.y + a.radius * std::sin(mid)};
        across = up = hostConfig().lineDef[clampIndex(a.sizeIndex)];
        return true;
    }
    default:
        return false;
    }
}

// True for a colour in which black text reads better than white.
bool isLight(const Rgb& c) { return 299 * c.r + 587 * c.g + 114 * c.b > 128 * 1000; }

}  // namespace

namespace {

std::size_t characters(const std::string& text) {
    // A UTF-8 continuation byte adds no character.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::count_if(
                                        text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; })));
}

struct Box {
    int left, top, right, bottom;
    bool overlaps(const Box& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

Box boxOf(const PadLabel& l) {
    Box b;
    padLabelBox(l, b.left, b.top, b.right, b.bottom);
    return b;
}

// Finds a size and place for label where it covers none of kept: smaller
// first, then small just below or above the labels in its way, nearest
// first. False: nowhere.
bool placeClear(PadLabel& label, const std::vector<Box>& kept) {
    auto clear = [&](const PadLabel& l) {
        const Box b = boxOf(l);
        for (const Box& k : kept)
            if (b.overlaps(k)) return false;
        return true;
    };
    const int full = label.height, y = label.y;
    for (int h = full; h >= kPadLabelMinPixels; h = std::min(h - 1, h * 4 / 5)) {
        label.height = h;
        if (clear(label)) return true;
    }
    label.height = std::max(kPadLabelMinPixels, std::min(full, kPadLabelMinPixels + 3));
    const Box here = boxOf(label);
    std::vector<int> places;
    for (const Box& k : kept) {
        if (!(here.left < k.right && k.left < here.right)) continue;
        places.push_back(k.bottom + label.height / 2 + 1);              // just below
        places.push_back(k.top - (label.height - label.height / 2) - 1);  // just above
    }
    std::sort(places.begin(), places.end(), [&](int a, int b) { return std::abs(a - y) < std::abs(b - y); });
    if (places.size() > 16) places.resize(16);
    for (int place : places) {
        label.y = place;
        if (clear(label)) return true;
    }
    label.y = y;
    label.height = full;
    return false;
}

}  // namespace

void padLabelBox(const PadLabel& label, int& left, int& top, int& right, int& bottom) {
    const int w = static_cast<int>(std::ceil(kAdvancePerHeight * label.height * characters(label.text)));
    left = label.x - w / 2;
    right = left + w;
    top = label.y - label.height / 2;
    bottom = top + label.height;
}

std::vector<PadLabel> padLabels(const PreviewTransform& t, const GroupShape& part,
                                const std::bitset<256>& hidden) {
    std::vector<PadLabel> labels;
    if (!(t.scale > 0)) return labels;
    std::set<std::tuple<int, int, std::string>> written;
    std::vector<Box> kept;
    Mapper m{t};
    walkShapes(part, [&](const Shape& s, bool leaving) {
        if (leaving || s.kind < Land || s.kind > Rect || !drawable(s)) return;
        const auto& p = static_cast<const PrimitiveShape&>(s);
        if (!p.pinName && p.pinNumber == 0) return;
        if (!shownLayer(hidden, p.layer)) return;
        Point centre;
        double across = 0, up = 0;
        if (!padBox(p, centre, across, up)) return;
        const double ux = m.ux(centre.x), uy = m.uy(centre.y);
        if (!allFinite(ux, uy, across, up)) return;
        // Off the surface (with a margin of one pixel): not written.
        if (ux < -1 || uy < -1 || ux > t.width + 1 || uy > t.height + 1) return;
        std::string text = labelText(p);
        if (text.empty()) return;
        // Characters, not bytes: a UTF-8 continuation byte adds none.
        const double chars = static_cast<double>(characters(text));
        const double byWidth = kFill * across * t.scale / (kAdvancePerHeight * chars);
        const double byHeight = kFill * up * t.scale;
        const double height = std::min({byWidth, byHeight, double(kPadLabelMaxPixels)});
        if (!(height >= kPadLabelMinPixels)) return;
        PadLabel label;
        label.x = roundPixel(ux);
        label.y = t.height - roundPixel(uy);
        label.height = static_cast<int>(height);
        label.text = std::move(text);
        label.layer = p.layer;
        if (!written.emplace(label.x, label.y, label.text).second) return;
        if (!placeClear(label, kept)) return;
        kept.push_back(boxOf(label));
        labels.push_back(std::move(label));
    });
    return labels;
}

void drawPadLabels(const PreviewTransform& t, PreviewCanvas& canvas, const GroupShape& part,
                   bool filledPads, const std::bitset<256>& hidden, bool allLayers) {
    const Rgb white = Palette[0], black{0, 0, 0};
    for (const PadLabel& label : padLabels(t, part, hidden)) {
        const bool filled =
            allLayers || (filledPads && (label.layer == TopCopper || label.layer == BottomCopper));
        const bool dark = filled && isLight(Palette[colourOfLayer(label.layer)]);
        canvas.drawText(label.x, label.y, label.height, label.text, dark ? black : white);
    }
}

}  // namespace tarv
