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
