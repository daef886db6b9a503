#pragma once
// Turning a picture into a part: the areas painted in one of the seven pure
// colours, or in black, become horizontal fill strokes on the input layers
// the settings assign to that colour. The picture is cut into square cells of
// sizeIndex + 1 pixels; every row of cells gives one stroke per run of filled
// cells, the rows one fill pitch (0.84 of the stroke width) apart, the
// picture's bottom-left corner at (0, 0).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/LineReader.h"
#include "bitmap/BitmapPicture.h"
#include "bitmap/BitmapSettings.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"

namespace tarv {

// Files longer than this are not read as pictures (a 64-megapixel BMP of 32
// bits per pixel is 256 MiB).
constexpr std::size_t kMaxPictureFileBytes = std::size_t(320) << 20;

// Reads the open stream from its start, byte for byte, decodes it and reduces
// it to pure colours; none when it cannot be read or decoded. diag (may be
// null) says why: PictureUnreadable, TooLarge, or OutOfMemory when memory
// ran out on the way (which never leaves as an exception).
std::optional<BitmapPicture> loadPicture(LineReader& stream, ReadDiagnostics* diag = nullptr);
// The same from bytes in memory.
std::optional<BitmapPicture> loadPicture(const uint8_t* data, std::size_t size,
                                         uint64_t maxPixels = kMaxPicturePixels,
                                         ReadDiagnostics* diag = nullptr);

// What runs the settings dialog while a picture is listed. It receives the
// loaded picture (the settings' current picture meanwhile) and the listed name.
using BitmapSettingsRunner = std::function<void(const BitmapPicture&, const std::string&)>;

// Listing a picture file: returns the entry (the path's file name) for the
// part list. With a runner (the viewer's settings dialog) the picture is
// loaded from the stream and, when that succeeds, the runner edits the
// settings before the picture is freed; without one nothing is decoded.
std::string listPicture(LineReader& stream, const std::string& path,
                        const BitmapSettingsRunner& runner = nullptr);

// Loads the picture again from the stream (switched to raw bytes) and
// converts it with the process-wide settings; none when it cannot be
// decoded or nothing is painted, and diag (may be null) says why.
std::unique_ptr<GroupShape> loadPicturePart(LineReader& stream, const std::string& listedName,
                                            ReadDiagnostics* diag = nullptr);

// Converts the settings' current picture with the process-wide settings.
std::unique_ptr<GroupShape> convertPicture(const std::string& listedName);
// More strokes than this make no part: a crafted picture of 64 megapixels
// in a fine checkerboard would otherwise ask for hundreds of millions of
// shapes (tens of gigabytes). A 2,000 x 2,000 logo needs about 150,000.
constexpr std::size_t kMaxPictureStrokes = 4000000;

// Converts the picture with the given settings: a part named listedName
// holding a " PAINTED" group of one " LINES" group per input layer that got
// strokes (layer order), then the origin mark. None when no layer got any,
// or when the strokes would pass maxStrokes; diag (may be null) then says
// why: NoLayerAssigned (no colour of the picture goes to a layer),
// EmptyPart (no cell is filled enough at this size), TooLarge, or
// OutOfMemory (which never leaves as an exception). A load past the bound
// of its PartBudget leaves the reason to the budget.
std::unique_ptr<GroupShape> convertPicture(const BitmapPicture& picture,
                                           const BitmapInputSettings& settings,
                                           const std::string& listedName,
                                           std::size_t maxStrokes = kMaxPictureStrokes,
                                           ReadDiagnostics* diag = nullptr);

// The strokes of input layer (1..6) over pixels (rows of W pixels bottom
// first, as in BitmapPicture) cut into cells of c pixels, appended as a
// " LINES" group to painted when there are any (none past kMaxPictureStrokes).
void paintLayer(GroupShape& painted, int layer, int fillLine, int32_t height, int32_t width,
                const uint8_t* pixels, int cellSize, const BitmapInputSettings& settings);

}  // namespace tarv
