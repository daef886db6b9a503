#include "bitmap/BitmapConversion.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/Paths.h"
#include "bitmap/PictureDecoder.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"

namespace tarv {

namespace {

// Sets the settings' current picture for one scope.
class CurrentPicture {
public:
    explicit CurrentPicture(const BitmapPicture& picture) { bitmapInputSettings().currentPicture = &picture; }
    ~CurrentPicture() { bitmapInputSettings().currentPicture = nullptr; }
    CurrentPicture(const CurrentPicture&) = delete;
    CurrentPicture& operator=(const CurrentPicture&) = delete;
};

// Memory ran out: the attempt ends with none, and says so.
void outOfMemory(ReadDiagnostics* diag) {
    if (diag) diag->fail(ReadProblem::OutOfMemory);
}

// The stroke width and pitch of one conversion.
struct Fill {
    int line;      // LineDefTable index
    double width;  // mm
    double pitch;  // 0.84 of the width
};

Fill fillOf(const BitmapInputSettings& settings) {
    Fill f;
    f.line = nearestLineDef(nominalFillWidth(settings.fillIndex));
    f.width = hostConfig().lineDef[f.line];
    f.pitch = 0.84 * f.width;
    return f;
}

// Channel bytes of the eight colours: 0 or 255 give a bit of a 3-bit colour
// code (red 1, green 2, blue 4; black 0); any other byte, as the background
// of transparent pixels has, makes the code 8 or more, which matches no
// colour.
struct ColourCodes {
    uint8_t red[256], green[256], blue[256];
    ColourCodes() {
        for (int v = 0; v < 256; ++v) red[v] = green[v] = blue[v] = 8;
        red[0] = green[0] = blue[0] = 0;
        red[255] = 1;
        green[255] = 2;
        blue[255] = 4;
    }
};
const ColourCodes kCodes;

// The strokes of every input layer in layers (bit L-1 for layer L), built in
// one pass over the pixels. A layer's strokes, and their order, are those a
// pass of its own would give: each cell row is scanned for every layer, and
// the rows step by the same repeated addition of the pitch.
// False, with nothing appended, when the strokes would pass maxStrokes.
bool paintLayers(GroupShape& painted, uint32_t layers, const Fill& fill, int32_t height,
                 int32_t width, const uint8_t* pixels, int c, const BitmapInputSettings& settings,
                 std::size_t maxStrokes) {
    c = std::clamp(c, 1, kMaxSizeIndex + 1);
    // Layer bits of each colour code.
    uint8_t bitsOf[16] = {};
    for (int k = 0; k < kBitmapColourCount; ++k) {
        const BitmapColour& col = BitmapColours[k];
        int code = kCodes.red[col.r] | kCodes.green[col.g] | kCodes.blue[col.b];
        bitsOf[code] |= static_cast<uint8_t>(settings.layerMasks[k] & layers & 0x3F);
    }
    layers &= bitsOf[0] | bitsOf[1] | bitsOf[2] | bitsOf[3] | bitsOf[4] | bitsOf[5] | bitsOf[6] | bitsOf[7];
    if (!layers || width < c || height < c) return true;

    const std::size_t stride = BitmapPicture::rowStride(width);
    const int32_t cols = width / c, rows = height / c;
    checkPictureAllocation(std::size_t(cols) * (kBitmapLayerCount + 1));
    const int half = c * c / 2;
    const int threshold = half > 0 ? half - 1 : 0;
    std::vector<uint8_t> counts(c > 1 ? std::size_t(cols) * kBitmapLayerCount : 0);
    // Layer bits of the filled cells of one row, and a last empty cell that
    // closes the runs still open at the row's end.
    std::vector<uint8_t> filled(std::size_t(cols) + 1, 0);
    std::unique_ptr<GroupShape> lines[kBitmapLayerCount];
    for (int l = 0; l < kBitmapLayerCount; ++l)
        if (layers & (1u << l)) lines[l] = std::make_unique<GroupShape>(std::string(" LINES"), std::nullopt);
    auto bitsAt = [&](const uint8_t* p) {
        return bitsOf[kCodes.blue[p[0]] | kCodes.green[p[1]] | kCodes.red[p[2]]];
    };

    std::size_t strokes = 0;
    double y = fill.width / 2;
    for (int32_t r = 0; r < rows; ++r) {
        if (c == 1) {
            // One pixel per cell: a matching pixel fills it.
            const uint8_t* p = pixels + std::size_t(r) * stride;
            for (int32_t i = 0; i < cols; ++i, p += 3) filled[i] = bitsAt(p);
        } else {
            std::fill(counts.begin(), counts.end(), 0);
            for (int py = r * c; py < (r + 1) * c; ++py) {
                const uint8_t* p = pixels + std::size_t(py) * stride;
                uint8_t* count = counts.data();
                for (int32_t i = 0; i < cols; ++i, count += kBitmapLayerCount) {
                    for (int k = 0; k < c; ++k, p += 3) {
                        for (unsigned bits = bitsAt(p); bits; bits &= bits - 1) ++count[__builtin_ctz(bits)];
                    }
                }
            }
            const uint8_t* count = counts.data();
            for (int32_t i = 0; i < cols; ++i, count += kBitmapLayerCount) {
                uint8_t bits = 0;
                for (int l = 0; l < kBitmapLayerCount; ++l)
                    if (count[l] > threshold) bits |= static_cast<uint8_t>(1u << l);
                filled[i] = bits & static_cast<uint8_t>(layers);
            }
        }
        // Runs: a layer's bit turning on opens its run, turning off closes
        // it at the cell before; each layer's strokes come left to right.
        int32_t open[kBitmapLayerCount] = {};
        unsigned prev = 0;
        for (int32_t i = 0; i <= cols; ++i) {
            unsigned now = filled[i];
            for (unsigned change = now ^ prev; change; change &= change - 1) {
                int l = __builtin_ctz(change);
                if (now & (1u << l)) {
                    open[l] = i;
                    continue;
                }
                if (++strokes > maxStrokes) return false;
                const int32_t h = open[l], e = i - 1;
                double x = fill.width / 2 + h * fill.pitch;
                double x2 = e > h ? e * fill.pitch : x + 0.001;  // a single cell is a dot
                lines[l]->appendChild(std::make_unique<LineShape>(Point{x, y}, Point{x2, y}, fill.line, l + 1, 0));
            }
            prev = now;
        }
        y = y + fill.pitch;
        // A load past its part budget is given up: no need to go on.
        if (!partWithinBudget()) return false;
    }
    for (auto& group : lines)
        if (group && !group->empty()) painted.appendChild(std::move(group));
    return true;
}

}  // namespace

std::optional<BitmapPicture> loadPicture(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                         ReadDiagnostics* diag) {
    // The standard library reports memory running out by throwing; the
    // viewer and tarvlib hear of it as a reason like any other.
    try {
        std::optional<BitmapPicture> picture = decodePicture(data, size, maxPixels, diag);
        if (picture) reduceColours(*picture);
        return picture;
    } catch (const std::bad_alloc&) {
        outOfMemory(diag);
        return std::nullopt;
    }
}

std::optional<BitmapPicture> loadPicture(LineReader& stream, ReadDiagnostics* diag) {
    stream.setMode(LineReader::Mode::Raw);
    if (!stream.rewind()) {
        if (diag) diag->fail(ReadProblem::PictureUnreadable, "the file cannot be read");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    auto tooLong = [diag] {
        if (diag) diag->fail(ReadProblem::TooLarge, "the file is longer than " +
                                                        std::to_string(kMaxPictureFileBytes >> 20) + " MiB");
        return std::nullopt;
    };
    try {
        for (;;) {
            std::size_t at = bytes.size();
            if (at > kMaxPictureFileBytes) return tooLong();
            checkPictureAllocation(at + kChunk);
            bytes.resize(at + kChunk);
            std::size_t got = stream.readBytes(bytes.data() + at, kChunk);
            bytes.resize(at + got);
            if (got < kChunk) break;
        }
    } catch (const std::bad_alloc&) {
        outOfMemory(diag);
        return std::nullopt;
    }
    if (bytes.size() > kMaxPictureFileBytes) return tooLong();
    return loadPicture(bytes.data(), bytes.size(), kMaxPicturePixels, diag);
}

std::string listPicture(LineReader& stream, const std::string& path, const BitmapSettingsRunner& runner) {
    std::string name = fileNameOf(path);
    if (!runner) return name;
    std::optional<BitmapPicture> picture = loadPicture(stream);
    if (picture) {
        CurrentPicture current(*picture);
        runner(*picture, name);
    }
    return name;
}

std::unique_ptr<GroupShape> loadPicturePart(LineReader& stream, const std::string& listedName,
                                            ReadDiagnostics* diag) {
    std::optional<BitmapPicture> picture = loadPicture(stream, diag);
    if (!picture) return nullptr;
    CurrentPicture current(*picture);
    return convertPicture(*picture, bitmapInputSettings(), listedName, kMaxPictureStrokes, diag);
}

std::unique_ptr<GroupShape> convertPicture(const std::string& listedName) {
    const BitmapInputSettings& settings = bitmapInputSettings();
    if (!settings.currentPicture) return nullptr;
    return convertPicture(*settings.currentPicture, settings, listedName);
}

std::unique_ptr<GroupShape> convertPicture(const BitmapPicture& picture,
                                           const BitmapInputSettings& settings,
                                           const std::string& listedName, std::size_t maxStrokes,
                                           ReadDiagnostics* diag) {
    if (picture.width <= 0 || picture.height <= 0) return nullptr;
    try {
        Fill fill = fillOf(settings);
        auto painted = std::make_unique<GroupShape>(std::string(" PAINTED"), std::nullopt);
        if (!paintLayers(*painted, 0x3F, fill, picture.height, picture.width, picture.pixels(),
                         std::clamp(settings.sizeIndex, 0, kMaxSizeIndex) + 1, settings, maxStrokes)) {
            if (diag && partWithinBudget())
                diag->fail(ReadProblem::TooLarge, "more than " + std::to_string(maxStrokes) + " strokes");
            return nullptr;
        }
        if (painted->empty()) {
            // Why nothing was painted: no colour of the picture has a layer,
            // or none fills half a cell at this size.
            if (diag && !(presentColours(picture) & assignedColours(settings)))
                diag->fail(ReadProblem::NoLayerAssigned);
            else if (diag)
                diag->fail(ReadProblem::EmptyPart, "no cell is filled at this size");
            return nullptr;
        }
        auto part = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
        part->setName(listedName);
        part->appendChild(std::move(painted));
        part->appendChild(makeOriginMark());
        return part;
    } catch (const std::bad_alloc&) {
        outOfMemory(diag);
        return nullptr;
    }
}

void paintLayer(GroupShape& painted, int layer, int fillLine, int32_t height, int32_t width,
                const uint8_t* pixels, int cellSize, const BitmapInputSettings& settings) {
    if (layer < 1 || layer > kBitmapLayerCount) return;
    Fill fill;
    fill.line = fillLine;
    fill.width = hostConfig().lineDef[fillLine & 0xFF];
    fill.pitch = 0.84 * fill.width;
    paintLayers(painted, 1u << (layer - 1), fill, height, width, pixels, cellSize, settings,
                kMaxPictureStrokes);
}

}  // namespace tarv
