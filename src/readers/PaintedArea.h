#pragma once
// Filled areas the host model has no primitive for. A filled outline is a
// " PAINTED" group: its outline (" LOOP", strokes from corner to corner) and
// a hatch of horizontal strokes of the same width inside it (" LINES"). The
// KiCad polygons are drawn so, and so are the pad outlines that are neither
// round nor rectangular: KiCad trapezoids and Eagle octagons. The helpers
// for those pads (outline offset, the rectangle inside an outline that
// carries the pin, KiCad's trapezoid corners) live here as well.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/Shape.h"

namespace tarv {

// Points one polygon may have; a fill needs room for one crossing per side.
constexpr std::size_t kPolyPointLimit = 3000;
constexpr std::size_t kCrossingCapacity = 2 * kPolyPointLimit;
// Corners a convex pad outline may have.
constexpr std::size_t kConvexCornerLimit = 16;

// A filled polygon from points in model coordinates (y up), xy as pairs, at
// most kPolyPointLimit of them; yMin and yMax are their extreme y. The
// strokes are nearestLineDef(width) wide and run along the points, so the
// area reaches half a stroke beyond them. Null when no hatch stroke fits
// (the polygon is then dropped whole).
std::unique_ptr<GroupShape> paintedPolygon(const double* xy, std::size_t count, double yMin,
                                           double yMax, int layer, double width);

// A filled convex outline (model coordinates, 3 to kConvexCornerLimit
// corners, either turn) whose painted edge lies grow mm outside the corners
// (inside for a negative grow): the strokes of LineDefTable index sizeIndex
// run along the outline moved by grow less half their width, so the corners
// come out rounded by that half width. Null when the corners are not finite
// or lie beyond 1000 mm, when nothing of the outline is left, or when no
// hatch stroke fits.
std::unique_ptr<GroupShape> paintedConvexOutline(const Point* corners, std::size_t count,
                                                 int32_t layer, int32_t sizeIndex, double grow);

// A filled polygon (model coordinates, 3 to kPolyPointLimit points, either
// turn, convex or not) whose painted edge lies grow mm outside its points:
// the strokes of LineDefTable index sizeIndex run along the outline moved
// by grow less half their width, so its convex corners come out rounded by
// that half width. Null when the outline cannot be moved so (a part of it
// narrower than the move, a point where it turns back on itself), when the
// points are not finite or lie beyond 1000 mm, or when no hatch stroke fits.
std::unique_ptr<GroupShape> paintedPolygonGrown(const Point* points, std::size_t count,
                                                int32_t layer, int32_t sizeIndex, double grow);

// Moves every side of a simple polygon outwards by d mm (inwards when d is
// negative), each corner to where its moved sides meet; the points come back
// counter-clockwise. False when a side would turn round or vanish on the
// way, a corner turns back on itself, or the polygon has no area.
bool offsetPolygon(std::vector<Point>& points, double d);

// Moves every side of a convex outline outwards by d mm (inwards when d is
// negative), dropping the sides that vanish on the way in; the corners come
// back counter-clockwise. False (corners unspecified) when fewer than three
// sides are left or the outline has no area.
bool offsetConvexOutline(std::vector<Point>& corners, double d);

// The sides w and h of the largest rectangle centred on the origin, its
// sides parallel to the axes, that lies within a convex outline around the
// origin. 0 and 0 when the origin is not inside the outline.
void centredInnerRectangle(const Point* corners, std::size_t count, double& w, double& h);

// The four corners of a KiCad trapezoid pad of sides sizeX x sizeY and
// deltas deltaX, deltaY (mm) in the pad's own frame with y down, as KiCad
// draws it: deltaX lengthens the left side and shortens the right one,
// deltaY widens the lower side and narrows the upper one, each half delta
// kept short of closing its side. Order: lower left, upper left, upper
// right, lower right.
void kicadTrapezoidCorners(double sizeX, double sizeY, double deltaX, double deltaY,
                           Point corners[4]);

// A KiCad trapezoid pad placed on the part: its corners in model
// coordinates (turned by angle degrees about centre, which is in model
// coordinates) and the sides of the largest rectangle centred in it along
// the pad's axes. False when both deltas are 0 (the pad is its rectangle)
// or a value is not finite.
bool placeKicadTrapezoid(double sizeX, double sizeY, double deltaX, double deltaY, Point centre,
                         double angle, Point corners[4], double& innerW, double& innerH);

// A point of a KiCad pad's frame (y down, as the file writes it) placed on
// the part: turned by the pad's angle (cosA, sinA: counter-clockwise as
// seen) about the pad's centre, which is in model coordinates (y up).
Point padFrameToModel(Point centre, double cosA, double sinA, Point local);

// A rectangle with sides along the axes, model coordinates.
struct AxisBox {
    double left, bottom, right, top;
};

// Boxes one joined area may have, and cells of the grid their edges make.
constexpr std::size_t kJoinedBoxLimit = 100000;
constexpr std::size_t kJoinedCellLimit = 4000000;

// The union of boxes (rectangles that touch or overlap, such as the strips
// of a logo) as one filled area: strokes of LineDefTable index sizeIndex
// whose painted edge lies on the union's edge (convex corners rounded by
// half a stroke), an outline around and a hatch inside each run of it.
// What is narrower than a stroke is left out. Boxes that are empty, not
// finite or beyond 1000 mm are passed over. Null when nothing is left or a
// bound of the part's budget is passed (the budget then says so).
std::unique_ptr<GroupShape> paintedBoxUnion(const AxisBox* boxes, std::size_t count,
                                            int32_t layer, int32_t sizeIndex);

// ---- the hatch ------------------------------------------------------------------

// The " LINES" hatch of an outline group of LineShapes, or null when no
// stroke fits. buffer holds capacity doubles.
std::unique_ptr<GroupShape> fillPolygon(const GroupShape& outline, int32_t sizeIndex, int32_t layer,
                                        double yMin, double yMax, double* buffer,
                                        std::size_t capacity);
// x positions where the outline crosses the line at y; never more than
// capacity are written.
std::size_t scanLineCrossings(double y, const GroupShape& outline, double* buffer,
                              std::size_t capacity);
std::size_t sortCrossings(double* buffer, std::size_t n);

}  // namespace tarv
