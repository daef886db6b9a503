#include "model/Mirror.h"

#include <cmath>
#include <vector>

#include "config/HostConfig.h"

namespace tarv {

namespace {

void copyPin(const PrimitiveShape& from, PrimitiveShape& to) {
    to.pinNumber = from.pinNumber;
    to.pinName = from.pinName;
}

// The primitive mirrored; none for a kind outside 1..4.
std::unique_ptr<Shape> mirroredPrimitive(const Shape& shape) {
    const auto& p = static_cast<const PrimitiveShape&>(shape);
    const Point at{mirroredX(p.x), p.y};
    const int32_t layer = mirroredLayer(p.layer);
    std::unique_ptr<PrimitiveShape> out;
    switch (shape.kind) {
    case Land:
        out = std::make_unique<LandShape>(at, p.sizeIndex, layer, p.square);
        break;
    case Line: {
        const auto& l = static_cast<const LineShape&>(shape);
        out = std::make_unique<LineShape>(at, Point{mirroredX(l.x2), l.y2}, l.sizeIndex, layer, l.square);
        break;
    }
    case Arc: {
        const auto& a = static_cast<const ArcShape&>(shape);
        auto arc = std::make_unique<ArcShape>(at, a.sizeIndex, layer, a.radius, 0, 0);
        // The constructor may have changed these for its own arguments; the
        // copy keeps the original's.
        arc->sizeIndex = a.sizeIndex;
        arc->radius = a.radius;
        arc->square = a.square;
        double s = mirroredAngle(a.endAngle), e = mirroredAngle(a.startAngle);
        normaliseArcSweep(s, e);
        arc->startAngle = s;
        arc->endAngle = e;
        out = std::move(arc);
        break;
    }
    case Rect: {
        const auto& r = static_cast<const RectShape&>(shape);
        auto rect = std::make_unique<RectShape>(at, r.sizeIndex, layer, 0, 0, 0);
        rect->width = r.width;
        rect->height = r.height;
        rect->square = r.square;
        // Kept as the writer writes it (pi for a level rectangle, a half
        // turn of the same box), so the copy is what is pasted.
        rect->angle = mirroredAngle(r.angle);
        out = std::move(rect);
        break;
    }
    default:
        return nullptr;
    }
    copyPin(p, *out);
    return out;
}

std::unique_ptr<GroupShape> mirroredGroupShell(const GroupShape& g) {
    auto out = std::make_unique<GroupShape>(g.name, g.comment);
    if (g.text) {
        const GroupTextRecord& t = *g.text;
        out->setTextRecord({mirroredX(t.x), t.y}, t.height, mirroredTextPitch(t.pitch),
                           mirroredTextAngle(t.angle));
    }
    return out;
}

}  // namespace

int32_t mirroredLayer(int32_t layer) {
    if (layer < 0 || layer > 255) return layer;
    return hostConfig().swapLayer[layer];
}

std::unique_ptr<GroupShape> mirroredPart(const GroupShape& part) {
    auto root = mirroredGroupShell(part);
    // The copy of the group being filled at each depth of the walk; the
    // part itself is the root, opened before the walk.
    std::vector<GroupShape*> open{root.get()};
    walkShapes(part, [&](const Shape& s, bool leaving) {
        if (&s == &part || open.empty()) return;
        GroupShape& into = *open.back();
        if (s.kind == Group) {
            if (leaving) {
                open.pop_back();
                return;
            }
            auto group = mirroredGroupShell(static_cast<const GroupShape&>(s));
            open.push_back(group.get());
            // Straight into the list: a copy is no read and charges no part
            // budget, so nothing may drop the group held open here.
            into.children.push_back(std::move(group));
            return;
        }
        if (leaving) return;
        if (auto p = mirroredPrimitive(s)) into.children.push_back(std::move(p));
    });
    return root;
}

}  // namespace tarv
