#pragma once
// Pieces of the KiCad s-expression reader shared by its item handlers and
// the tests. The reader is shallow: it cuts a module into parenthesised
// items and every handler picks its values out of the item text by keyword.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/LineReader.h"
#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "model/Shape.h"
#include "readers/PaintedArea.h"

namespace tarv {

// Characters an item may hold; the buffer has one more for the zero.
constexpr std::size_t kSexprItemChars = 65536;

// ---- reading the file ---------------------------------------------------------

// What the module being read tells its item handlers. A board writes pad
// and text angles in the board's frame, so the module's own rotation is
// taken off them; and a board may rename its outer copper layers in its
// layer table, after which pads and graphics name them so.
struct SexprModuleContext {
    double angle = 0;  // degrees
    std::string topCopperName;     // the board's name of layer 0, empty when none
    std::string bottomCopperName;  // the board's name of layer 31
};
// The context of the module this thread reads; all defaults outside a load.
SexprModuleContext& sexprModuleContext();

// 0 when the module's header line was found (the file is then positioned at
// the start of the next line), -1 at end of file. occurrence earlier header
// lines of that name are passed over. With context, the copper names of a
// board's layer table met on the way are stored there.
int findModuleLine(LineReader& file, const std::string& name,
                   SexprModuleContext* context = nullptr, uint32_t occurrence = 0);
// 0 with the first usable module name in buffer; 1 (buffer untouched) when
// the file holds none.
int firstModuleName(LineReader& file, std::string& buffer);
// Script-written libraries put "(module" alone on its line and the name on
// the next: true for such a line (leading and trailing white space allowed).
bool isBareModuleLine(std::string_view line);
// The header line such a pair stands for: "(module " + the next line without
// its leading white space and line end, + " ".
std::string joinedModuleLine(std::string_view nextLine);
// The next item "(...)", ")" alone, or the empty text at end of file. The
// text lives in one buffer per thread that the next call overwrites. line
// (may be null) receives the 1-based line of the item's "(".
char* nextSexprItem(LineReader& file, uint64_t* line = nullptr);

// ---- small text scanners (every one stops at the terminating zero) -------

// Stores 1 to 3 numbers of a blank-separated list; returns how many places
// of the list were read (c may be null). A value that does not convert to a
// finite number leaves its target unchanged.
int readNumbers(const char* text, double* a, double* b, double* c);
// Start of the next number of a blank-separated list, or null.
const char* nextNumberStart(const char* text);
// The character ending a module name, or null for an empty text.
const char* moduleNameEnd(const char* text);
const char* skipSpaces(const char* text);
// Host layer of a KiCad layer name at the start of text (quoted or not,
// or a name of the board's layer table), or -1.
int kicadLayer(const char* text);

// text advanced by up to n characters, never past the terminating zero.
char* advanceWithin(char* text, std::size_t n);

// ---- item handlers ------------------------------------------------------------

std::unique_ptr<GroupShape> readFpText(char* item);
std::unique_ptr<GroupShape> readPad(char* item);
std::unique_ptr<LineShape> readFpLine(char* item);
std::unique_ptr<ArcShape> readFpArc(char* item);
std::unique_ptr<PrimitiveShape> readFpCircle(char* item);
std::unique_ptr<GroupShape> readFpPoly(char* item);

// The shapes of the graphics and text items from their values, in file
// coordinates (y down, millimetres, degrees): the handlers above and the
// KiCad 6-9 reader build through these, so both map alike. Each gives null
// where the handler would reject the item.
std::unique_ptr<LineShape> fpLineShape(double x1, double y1, double x2, double y2, double width,
                                       int layer);
// Centre, start point and swept angle (positive turns clockwise on screen).
std::unique_ptr<ArcShape> fpArcShape(double cx, double cy, double sx, double sy, double angle,
                                     double width, int layer);
// Centre and a point on the circle.
std::unique_ptr<PrimitiveShape> fpCircleShape(double cx, double cy, double ex, double ey,
                                              double width, int layer);
// A filled area of a custom pad (its points in file coordinates, at most
// kPolyPointLimit) whose edge lies half the width outside the points, as
// KiCad draws it; or null.
std::unique_ptr<GroupShape> fpFilledArea(const Point* points, std::size_t count, int layer,
                                         double width);
// A filled polygon (its points, at most kPolyPointLimit), or null.
std::unique_ptr<GroupShape> fpPolyShape(const Point* points, std::size_t count, int layer,
                                        double width);
// A filled circle: a disc as wide as its outer edge (centre and a point on
// the circle; a missing width counts as 0), or null.
std::unique_ptr<LandShape> fpDiscShape(double cx, double cy, double ex, double ey, double width,
                                       int layer);
// The sides of an unfilled polygon, closed, appended to group as lines.
void fpOutlineShapes(const Point* points, std::size_t count, double width, int layer,
                     GroupShape& group);
// The size KiCad gives a footprint text whose font names none (60 mil).
constexpr double kKicadDefaultTextSize = 1.524;
// A text centred at (x, y), height and pitch as KiCad's font size gives them.
std::unique_ptr<GroupShape> fpTextShape(const char* text, double x, double y, double angle,
                                        int layer, double height, double pitch,
                                        double strokeWidth);

struct SexprItemEntry {
    const char* keyword;
    std::size_t length;
    std::unique_ptr<Shape> (*handler)(char* item);
    const char* name;  // what a report calls such an item
};
extern const SexprItemEntry SexprItemTable[6];

// ---- pads ---------------------------------------------------------------------

enum PadForm : uint32_t {
    FormOval = 0x01,
    FormOvalDrill = 0x02,
    FormDrillOffset = 0x04,
    FormCircle = 0x10,
    FormRect = 0x20,
    FormDrill = 0x40,
};

enum PadLayer : uint32_t {
    PadTopCopper = 0x01,
    PadBottomCopper = 0x02,
    PadTopMask = 0x04,
    PadBottomMask = 0x08,
    PadTopSilk = 0x10,
    PadBottomSilk = 0x20,
    PadTopPaste = 0x40,
    PadBottomPaste = 0x80,
};

constexpr std::size_t kPadNameChars = 15;

// One drawing of a custom pad's shape, in the pad's own frame (mm, y down,
// unturned), as the file gives it.
struct PadPrimitive {
    enum Kind { Segment, Arc, Circle, Rectangle, Polygon };
    Kind kind = Segment;
    // Segment and rectangle: start and end; arc: centre and start point;
    // circle: centre and a point on the circle.
    Point a{kMissing, kMissing}, b{kMissing, kMissing};
    double angle = 0;  // arc: swept degrees, positive clockwise as seen
    double width = 0;
    bool filled = false;
    std::vector<Point> points;  // polygon
};
// Whether a circle, rectangle or polygon without a fill item is filled: as
// KiCad reads files that had none, a polygon always, a circle or rectangle
// when its width is 0.
bool primitiveFilledByDefault(PadPrimitive::Kind kind, double width);
// Appends a drawing read from the file to a pad's list; its memory counts
// against the part's budget. False, and nothing appended, once the part is
// over its bound (reading the list stops there).
bool keepPadPrimitive(std::vector<PadPrimitive>& list, PadPrimitive&& prim);

struct PadRecord {
    uint32_t form = 0;
    uint32_t layers = 0;
    double x = 1e100, y = 1e100;
    double angle = 0;
    double sizeX = 1e100, sizeY = 1e100;
    double cosAngle = 0, sinAngle = 0;
    int32_t pinNumber = 0;
    OptText pinName;
    double drillX = 0, drillY = 0;
    // The copper's shift from the hole, in the pad's frame as the file writes
    // it (y down); every builder applies it, the hole stays at (x, y).
    double offsetX = 0, offsetY = 0;
    // An np_thru_hole pad: no copper when its size does not exceed its drill.
    bool unplated = false;
    // A trapezoid pad and its deltas ("rect_delta", the file's frame).
    bool trapezoid = false;
    double deltaX = 0, deltaY = 0;
    // A custom pad's drawings, besides its anchor.
    std::vector<PadPrimitive> primitives;
};

// The PadForm of a through-hole pad's shape word. Rounded and chamfered
// rectangles are drawn as their rectangle, a trapezoid as the rectangle
// within it plus its outline, a custom pad as its anchor shape plus its
// drawings (anchor: the word behind "(anchor ", empty when absent: a circle).
uint32_t padShapeForm(std::string_view shape, std::string_view anchor);
// The PadForm of an SMD pad: FormCircle for a round one (also a custom pad
// with a round anchor), else 0 (a rectangle).
uint32_t smdPadForm(std::string_view shape, std::string_view anchor);
// Both sides given: a pad whose size is missing gives no shape at all.
bool padSizeKnown(const PadRecord& pad);
// False for an unplated pad whose size does not exceed its drill.
bool padHasCopper(const PadRecord& pad);
// The centre of the pad's copper, mask and paste: the position (y already
// negated) plus the drill offset turned by the pad angle.
Point padCopperCentre(const PadRecord& pad);

uint32_t padLayerSet(const char* text);
// The shapes of a pad whose record is read (angle already in the module's
// frame), appended to group: an SMD pad, checked for place and size, or a
// through-hole, unplated or connector pad (form and drill set), checked for
// place. False when the pad is rejected.
bool buildSmdPad(GroupShape& group, PadRecord& pad);
bool buildDrilledPad(GroupShape& group, PadRecord& pad);
// Rectangles of a rectangular pad (and of every SMD pad but a round one,
// pad.form FormCircle, which becomes lands). A trapezoid with a delta gets
// the largest centred rectangle within it, carrying the pin, and then its
// filled outline on each of its layers.
void buildRectPad(GroupShape& group, PadRecord& pad, bool withDrill);
void buildCircleOrOvalPad(GroupShape& group, PadRecord& pad);
void buildCirclePad(GroupShape& group, const PadRecord& pad);
void buildOvalPad(GroupShape& group, const PadRecord& pad);
// A custom pad's drawings on each of its layers (the masks' 0.1 mm wider),
// placed by the pad's copper centre and angle; after a builder (y negated).
void appendPadPrimitives(GroupShape& group, const PadRecord& pad);
// The narrowest line of the host, for slot outlines, from the tables in use
// (another tarv.ini may have been chosen since the last pad).
int hairlineIndex();

}  // namespace tarv
