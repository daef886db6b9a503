#pragma once
// The in-memory shape tree of one footprint. Lengths are millimetres, y
// points up, angles inside the model are radians. Lines, arcs and lands hold
// an aperture index into the host's width tables, never a width.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv {

enum ShapeType : int32_t { Land = 1, Line = 2, Arc = 3, Rect = 4, Group = 5 };

// Fixed host layer numbers given by the readers of foreign formats.
enum HostLayer : int32_t {
    TopCopper = 1,
    BottomCopper = 2,
    TopSilk = 3,
    BottomSilk = 4,
    TopMask = 5,
    BottomMask = 6,
    Outline = 7,
    Holes = 8,
    Origin = 9,
    TopFab = 32,
    BottomFab = 33,
    TopPaste = 40,
    BottomPaste = 41,
};

constexpr double kPi = 3.141592653589793;

struct Point {
    double x = 0;
    double y = 0;
};

// Optional text: absent (nullopt) and empty are different values.
using OptText = std::optional<std::string>;

class Shape {
public:
    explicit Shape(int32_t k) : kind(k) {}
    virtual ~Shape() = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    virtual void translate(double dx, double dy) = 0;
    void translate(const Point& d) { translate(d.x, d.y); }
    virtual void bounds(Point& min, Point& max) const = 0;

    int32_t kind;
};

class PrimitiveShape : public Shape {
public:
    PrimitiveShape(int32_t k, Point at, int32_t sizeIndex, int32_t layer, int32_t square);

    using Shape::translate;
    void translate(double dx, double dy) override;
    int32_t isSquare() const { return square; }
    // Pin number and a copy of the name; a null or empty name gives none.
    void setPin(int32_t number, std::string_view name);
    void setPin(int32_t number, const char* name);

    int32_t sizeIndex;
    int32_t layer;
    int32_t square;
    double x, y;
    int32_t pinNumber = 0;
    OptText pinName;
};

class LandShape : public PrimitiveShape {
public:
    LandShape(Point centre, int32_t sizeIndex, int32_t layer, int32_t square = 0);
    void bounds(Point& min, Point& max) const override;
};

class LineShape : public PrimitiveShape {
public:
    LineShape(Point start, Point end, int32_t sizeIndex, int32_t layer, int32_t square = 0);
    using Shape::translate;
    void translate(double dx, double dy) override;
    void bounds(Point& min, Point& max) const override;

    double x2, y2;
};

// Brings a counter-clockwise sweep from s to e (radians, s <= e) into the
// model's range: 0 <= e - s <= 2 pi, e <= 2 pi, s > -2 pi, as the ArcShape
// constructor does. Values that are not finite are left as they are.
void normaliseArcSweep(double& s, double& e);

class ArcShape : public PrimitiveShape {
public:
    // Angles a and b in degrees; the arc runs counter-clockwise from the
    // smaller to the larger, normalised into 0 .. 2 pi.
    ArcShape(Point centre, int32_t sizeIndex, int32_t layer, double radius, double a, double b);
    void bounds(Point& min, Point& max) const override;

    double radius;
    double startAngle;
    double endAngle;
};

class RectShape : public PrimitiveShape {
public:
    // Sides w and h, rotation in degrees; the long side becomes width.
    RectShape(Point centre, int32_t sizeIndex, int32_t layer, double w, double h, double rotation);
    // Named variant: a present pin name is copied even when empty.
    RectShape(Point centre, int32_t sizeIndex, int32_t layer, double w, double h, double rotation,
              int32_t pinNumber, OptText pinName);
    void bounds(Point& min, Point& max) const override;

    double width;
    double height;
    double angle;
};

struct GroupTextRecord {
    double x, y;
    double pitch;   // negative when mirrored
    double height;
    double angle;   // radians
};

class GroupShape : public Shape {
public:
    GroupShape(OptText name, OptText comment);
    ~GroupShape() override;

    using Shape::translate;
    void translate(double dx, double dy) override;
    void bounds(Point& min, Point& max) const override;

    // A copy, or none when the text is empty.
    void setName(std::string_view text);
    void setComment(std::string_view text);
    void setTextRecord(Point origin, double height, double pitch, double angle);
    void appendChild(std::unique_ptr<Shape> shape);
    bool empty() const { return children.empty(); }

    std::vector<std::unique_ptr<Shape>> children;  // append order
    OptText name;
    OptText comment;
    std::unique_ptr<GroupTextRecord> text;
};

// The origin mark that ends every part read from a foreign format.
std::unique_ptr<LandShape> makeOriginMark();

}  // namespace tarv

namespace tarv {

// Walks a tree in child order without recursion (trees read from a damaged
// file can be nested thousands deep). visit(shape, false) is called for
// every shape; for a group visit(group, true) follows after its children.
template <typename Visit>
void walkShapes(const Shape& root, Visit&& visit) {
    struct Frame {
        const GroupShape* group;
        std::size_t next;
    };
    visit(root, false);
    if (root.kind != Group) return;
    std::vector<Frame> stack{{static_cast<const GroupShape*>(&root), 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.group->children.size()) {
            const GroupShape* done = top.group;
            stack.pop_back();
            visit(*done, true);
            continue;
        }
        const Shape& child = *top.group->children[top.next++];
        visit(child, false);
        if (child.kind == Group) stack.push_back({static_cast<const GroupShape*>(&child), 0});
    }
}

}  // namespace tarv
