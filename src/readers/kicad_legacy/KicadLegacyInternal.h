#pragma once
// The pieces of the KiCad legacy reader, open to the unit tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/LineReader.h"
#include "base/Numbers.h"
#include "model/Shape.h"
#include "readers/font/StrokeFont.h"

namespace tarv {

// Lines are read as pieces of at most 255 characters.
constexpr std::size_t kLegacyLineBuffer = 256;
// File units are deci-mils unless a "Units" line says otherwise.
constexpr double kDeciMilScale = 25.4 / 10000;

// Host layer of a KiCad legacy layer number, or -1 when not imported.
int32_t kicadLegacyLayer(int32_t kicadLayer);

// Removes one leading and then one trailing double quote.
void stripQuotes(std::string& text);
// True when every character is a decimal digit (also for an empty text).
bool isAllDigits(const std::string& text);

enum class LegacyPadStatus { Unset, Failed, Front, Back, Plain };

// The pad between "$PAD" and "$EndPAD". Lengths are mm, y already negated.
struct LegacyPadRecord {
    double x = kMissing;
    double y = kMissing;
    LegacyPadStatus status = LegacyPadStatus::Unset;
    int32_t pinNumber = 0;
    // The trapezoid's deltas, mm: deltaX as the file writes it, deltaY negated.
    double deltaX = kMissing;
    double deltaY = kMissing;
    double sizeX = kMissing;
    double sizeY = kMissing;
    double drill = kMissing;
    // The copper's shift from the hole ("Dr" line), mm, as the file writes it (y down).
    double offsetX = 0;
    double offsetY = 0;
    // The host layers of the "At" line's layer mask; empty without a mask,
    // when the layer set of the status holds.
    bool hasLayerMask = false;
    std::vector<int32_t> copperLayers, maskLayers, pasteLayers;
    double angle = 0;  // degrees
    std::string shape;  // held whole, however long the word is
    std::string name;   // empty when the name is all digits
};

// Copper, mask and paste layer of a pad's layer set (paste 0: none).
struct LegacyPadLayers {
    int32_t copper;
    int32_t mask;
    int32_t paste;
};
// Only meaningful for the three layer-set states.
LegacyPadLayers legacyPadLayers(LegacyPadStatus status);
// Fills the pad's copper, mask and paste layers from an "At" layer mask
// (bit 0 bottom copper, 15 top copper, 18/19 paste, 22/23 mask, bottom/top).
void setLegacyPadLayerMask(LegacyPadRecord& pad, uint32_t mask);
// The centre of the pad's copper: its position plus the drill offset
// turned by the pad angle.
Point legacyCopperCentre(const LegacyPadRecord& pad);

void legacyCirclePad(GroupShape& group, const LegacyPadRecord& pad);
void legacyRectPad(GroupShape& group, const LegacyPadRecord& pad);
void legacyOvalPad(GroupShape& group, const LegacyPadRecord& pad);
// A trapezoid pad ("T") as KiCad draws it: the largest rectangle centred in
// it, carrying the pin, drawn as a rectangular pad, then the filled
// trapezoid on each of its layers (the masks 0.05 mm larger all round).
// Without deltas it is its rectangle.
void legacyTrapezoidPad(GroupShape& group, const LegacyPadRecord& pad);

// What became of the last line handed to readLegacyLine when it gave no
// shape: nothing to tell (no item, or an item still open), or an item
// dropped because the host cannot take it, or because it is faulty.
enum class LegacyDrop { None, Foreign, Malformed };

// Reader state of one load: unit scale, pad record and the inside-a-pad flag.
struct LegacyReaderState {
    double scale = kDeciMilScale;
    bool insidePad = false;
    // The module's rotation on a board ("Po" line), degrees: pad and text
    // angles are written in the board's frame.
    double moduleAngle = 0;
    LegacyPadRecord pad;
    LegacyDrop dropped = LegacyDrop::None;
};

// The module name of a "$MODULE " line (the prefix in any case), zero
// terminated, as the loader compares it: up to the first zero byte, line
// end removed. False for any other line.
bool legacyModuleName(const char* line, std::string& name);

// Reads up to and including the "$MODULE " line of partName, taking the
// unit scale from "Units" lines on the way; occurrence earlier lines of
// that name are passed over. False when the module is absent.
bool findLegacyModule(LineReader& file, const std::string& partName, LegacyReaderState& state,
                      uint32_t occurrence = 0);

// One line of a module body (zero-terminated); a shape or null.
std::unique_ptr<Shape> readLegacyLine(const char* line, LegacyReaderState& state);

// A text line decoded: where and what textToStrokes is handed.
struct LegacyText {
    double x = 0;
    double y = 0;
    std::string text;
    TextStyle style;
};
// False when the line has too few fields, its layer is not imported (then
// foreign, when given, is set) or a value is out of range.
bool readLegacyText(const char* line, double scale, LegacyText& out, double moduleAngle = 0,
                    bool* foreign = nullptr);

}  // namespace tarv
