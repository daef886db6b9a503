#pragma once
// Facts about a part that the preview's tools show: the layers it uses,
// the points a measurement snaps to, and the pad under a point with what
// makes it (shape, size, drill, layers).
#include <cstdint>
#include <string>
#include <vector>

#include "model/Shape.h"

namespace tarv {

// The layers (0..255) the part's primitives are on, ascending.
std::vector<int32_t> partLayers(const GroupShape& part);

// True when some land or rectangle on TopCopper has one on BottomCopper at
// the same centre: a through-hole pad, drawn in the two colours merged.
bool hasThroughHolePads(const GroupShape& part);

// The points a measurement snaps to: the centres of lands and rectangles,
// the ends and middles of lines, the ends and centres of arcs. At most
// limit points, in child order.
std::vector<Point> snapPoints(const GroupShape& part, std::size_t limit = 100000);

// The snap point nearest to p within reach (millimetres), or p itself.
Point snapTo(const std::vector<Point>& points, Point p, double reach);

// One pad as the preview describes it.
struct PadFacts {
    int32_t pinNumber = 0;
    std::string pinName;    // raw bytes, empty when none
    std::string shape;      // "round", "square", "rectangle", "oval", "arc"
    double width = 0, height = 0;  // millimetres, as placed (a turned pad: its own sides)
    double angle = 0;       // degrees, a rectangle's turn
    double drill = 0;       // millimetres, 0 when none
    Point centre;
    std::vector<int32_t> layers;  // every layer with a primitive centred on the pad, ascending
};

// The pad (a primitive with a pin number or name) covering the part point
// p, taking the one drawn last where pads overlap; false when none.
bool padAt(const GroupShape& part, Point p, PadFacts& facts);

}  // namespace tarv
