#pragma once
// The building blocks of the Eagle package reader, visible to the unit tests.
// Positions are pointers into a zero-terminated line buffer; no scan reads
// past its terminating zero.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/LineReader.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/PaintedArea.h"

namespace tarv {
namespace eagle {

// Lines are read in pieces of at most 511 characters.
constexpr std::size_t kLineBuffer = 512;

// Host layer of an Eagle layer number; -1 when the layer is not imported.
int32_t eagleLayer(int32_t eagleNumber);

// Pad mask flags. kFullyRound: a roundness of 100 %, which makes a square
// SMD pad a disc (a smaller roundness only rounds the rectangle's corners,
// which is drawn as the rectangle).
constexpr int kWantStop = 1;
constexpr int kWantCream = 2;
constexpr int kFullyRound = 4;

// key is written with its equals sign ("x="); the file must have a double
// quote right behind it. Skips white space first; on success pos ends
// behind the closing quote of the value. A value that is not a finite
// decimal number fails.
bool scanNumberAttr(const char*& pos, const char* key, double& value);
bool scanIntegerAttr(const char*& pos, const char* key, int32_t& value);
// A rotation "rot=" with the letter R, read in order like the attributes.
bool scanRotationAttr(const char*& pos, double& degrees);

// The name attribute of a pad, its XML entities decoded: an all-digit value
// gives a pin number and no name, anything else pin number 0 and the name.
bool scanPadName(const char*& pos, int32_t& pinNumber, OptText& pinName);

// Flags from the rest of an element line (stop, cream, roundness).
int padMaskFlags(const char* rest);

// The first rotation "rot=\"R..." of text reduced into [0, modulus)
// degrees, exactly for any number of integer digits; 0 without one.
double padRotation(const char* text, int modulus);

// LineDefTable index of the strokes that fill a rectangle whose smaller side is s.
int rectFillLineDef(double s);

// Arc through the two end points; curve in radians, positive counter-clockwise
// from the first point. None when the geometry overflows.
std::unique_ptr<ArcShape> makeCurvedWire(int32_t layer, int32_t widthIndex, double x1, double y1,
                                         double x2, double y2, double curve);

// An SMD pad; one with a side below 0.05 mm is the host's smallest land
// (with its masks), and *adjusted (may be null) is set.
std::unique_ptr<Shape> makeSmd(int32_t layer, double x, double y, double dx, double dy,
                               double rotation, int32_t pinNumber, const OptText& pinName,
                               int flags, bool* adjusted = nullptr);
// The pad diameter Eagle gives a pad without one (or with 0): the drill
// plus a restring of a quarter of the drill on each side, 0.254 to 0.508 mm.
double autoPadDiameter(double drill);
// The same land on both copper sides, as Eagle has it by default.
std::unique_ptr<GroupShape> makeRoundPad(double diameter, double x, double y, double drill,
                                         int32_t pinNumber, const OptText& pinName, int flags);
// A long pad is as wide as its diameter (0: the automatic one) and twice as
// long, on both copper sides, turned by angle (degrees). Centred on the
// drill; an offset pad reaches out from the drill to one side instead (to
// +x at angle 0), the drill in the middle of its round end.
std::unique_ptr<GroupShape> makeLongPad(double x, double y, double drill, int32_t pinNumber,
                                        double angle, const OptText& pinName, int flags,
                                        double diameter = 0, bool offset = false);
// A square pad of side diameter turned by angle (degrees): square lands in
// its " PAD" group when it stands square to the axes; otherwise turned
// rectangles on the coppers and masks before the round pad's " PAD" group.
std::unique_ptr<GroupShape> makeSquarePad(double diameter, double x, double y, double drill,
                                          int32_t pinNumber, const OptText& pinName, int flags,
                                          double angle);
// An octagonal pad, diameter across the flats (flat to the axes at angle 0):
// the filled octagon on both coppers and the masks, then the round pad's
// " PAD" group, whose lands fit inside it.
std::unique_ptr<GroupShape> makeOctagonPad(double diameter, double x, double y, double drill,
                                           int32_t pinNumber, const OptText& pinName, int flags,
                                           double angle);
std::unique_ptr<RectShape> makeRectangle(int32_t layer, double x1, double y1, double x2,
                                         double y2, double rotation);

// A <rectangle> element as read: its shape (null when a side is below
// 0.05 mm, too thin to draw alone) and, when it is turned by 0 or 90
// degrees (axial), its extent along the axes.
struct EagleRectangle {
    int32_t layer = -1;
    double rotation = 0;
    bool thin = false;
    bool axial = false;
    AxisBox box{};
    std::unique_ptr<RectShape> shape;
};

// An axial rectangle of a package and the child index it was read at.
struct PlacedRectangle {
    EagleRectangle rect;
    std::size_t position;
    bool drawn;  // its shape is that child
};
// On every layer that has a thin rectangle, replaces the layer's axial
// rectangles with the filled area of their union, put where the first of
// them was, and tells tally how many were joined (or dropped, when nothing
// of the area is as wide as the host's strokes).
void joinRectangles(GroupShape& group, std::vector<PlacedRectangle>& rects, ItemTally* tally);

// Reads the vertex lines that follow a polygon line into buf (kLineBuffer bytes).
std::unique_ptr<GroupShape> readPolygon(int32_t layer, int32_t widthIndex, LineReader& file,
                                        char* buf);

// Reads the element lines of one package; 0 when it holds a shape (the
// origin mark then ends it), 1 when it is empty. tally (may be null) counts
// the elements dropped: texts, frames and dimensions, elements on layers
// that are not imported, and unreadable ones.
int readEaglePackage(GroupShape& group, LineReader& file, char* buf, ItemTally* tally = nullptr);

}  // namespace eagle
}  // namespace tarv
