/*
 * Keeps the host editor's tables in one configuration, made on first use, and fills them from its
 * configuration file. loadHostConfig always calls reset first, then hands each line to the reader
 * for the current section, so nothing from an earlier load survives. The nearest lookups and
 * padFillLineDef map a width to a table index.
 */
#include "config/HostConfig.h"

#include <cmath>
#include <cstring>

#include "base/LineReader.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "base/TextUtil.h"

namespace tarv {

const Rgb Palette[16] = {
    {255, 255, 255}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
    {255, 255, 0},   {255, 0, 255}, {0, 255, 255}, {192, 0, 0},
    {0, 192, 0},     {0, 0, 192},   {192, 192, 0}, {192, 0, 192},
    {0, 192, 192},   {128, 128, 0}, {128, 0, 128}, {0, 128, 128},
};

void HostConfig::reset() {
    // Repeated addition in doubles, so the values are those the host computes.
    double w = 0.1;
    for (int k = 0; k < 256; ++k) {
        lineDef[k] = w;
        flshDef[k] = w;
        // Widths grow by 0.05 until they reach 1.0, then by 0.1, starting at roughly 0.1, 0.15,
        // 0.2.
        w += (w < 1.0) ? 0.05 : 0.1;
    }
    for (int i = 0; i < 256; ++i) {
        layerName[i].reset();
        layerColor[i] = 0;
        swapLayer[i] = static_cast<uint8_t>(i);
    }
    libraryFiles.clear();
    // Every layer first maps to itself; each pair below is then swapped both ways, e.g. 1 to 2 and
    // 2 to 1.
    static const int pairs[8][2] = {{1, 2},   {3, 4},   {5, 6},   {24, 25},
                                    {32, 33}, {34, 35}, {36, 37}, {40, 41}};
    for (const auto& p : pairs) {
        swapLayer[p[0]] = static_cast<uint8_t>(p[1]);
        swapLayer[p[1]] = static_cast<uint8_t>(p[0]);
    }
}

HostConfig& hostConfig() {
    // Built on first use with reset already applied, so the tables hold their defaults even if no
    // file is ever loaded.
    static HostConfig config = [] {
        HostConfig c;
        c.reset();
        return c;
    }();
    return config;
}

namespace {

enum class Section { None, LineDef, FlshDef, LayerDef, LibraryFiles, SwapLayer };

// "%d:%lg": an index, a colon, a value.
void readWidthLine(const char* line, double* table) {
    // "12: 0.25" sets entry 12 to 0.25, and whitespace after the colon is skipped. An index
    // outside 0..255, or a value outside 0.001 up to 100, leaves the table unchanged.
    int32_t index;
    const char* p;
    if (!scanDecimal(line, index, &p) || *p != ':') return;
    ++p;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    double value;
    if (!parseFinite(p, value)) return;
    if (index < 0 || index > 255) return;
    if (!(value >= 0.001 && value < 100)) return;
    table[index] = value;
}

// "3:NAME=Top,COLOR=1" names layer 3 Top and gives it palette colour 1. Items split at commas, and
// keys match ignoring case. An item without '=', an unknown key or a colour outside 0..15 is
// skipped. The name keeps everything after '=', spaces included.
void readLayerLine(const char* line, HostConfig& cfg) {
    const char* p;
    int32_t layer = cStrtolBase0(line, &p);
    if (p == line || layer < 0 || layer > 255 || *p != ':') return;
    std::string rest(p + 1);
    stripLineEnd(rest);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t comma = rest.find(',', start);
        std::size_t stop = comma == std::string::npos ? rest.size() : comma;
        std::string item = rest.substr(start, stop - start);
        std::size_t eq = item.find('=');
        if (eq != std::string::npos) {
            std::string key = item.substr(0, eq);
            std::string value = item.substr(eq + 1);
            if (equalNoCase(key, "NAME")) {
                cfg.layerName[layer] = value;
            } else if (equalNoCase(key, "COLOR")) {
                int32_t color = cAtol(value.c_str());
                if (color >= 0 && color <= 15) cfg.layerColor[layer] = color;
            }
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// "Layer3:4" swaps layers 3 and 4 both ways. Old partners are not cleared: after Layer1:3 over the
// default pair 1 and 2, layer 2 still maps to 1.
void readSwapLine(const char* line, HostConfig& cfg) {
    if (!startsWithNoCase(line, "Layer")) return;
    const char* p = line + 5;
    if (*p < '0' || *p > '9') return;  // the number stands right behind the word
    int32_t n, m;
    if (!scanDecimal(p, n, &p) || *p != ':') return;
    ++p;
    if (*p < '0' || *p > '9') return;
    if (!scanDecimal(p, m, &p)) return;
    if (n == m || n < 0 || n > 255 || m < 0 || m > 255) return;
    cfg.swapLayer[n] = static_cast<uint8_t>(m);
    cfg.swapLayer[m] = static_cast<uint8_t>(n);
}

}  // namespace

void loadHostConfig(const std::string& path) {
    HostConfig& cfg = hostConfig();
    cfg.reset();
    LineReader in;
    // A missing or empty path leaves only the defaults set by reset.
    if (path.empty() || !in.open(path, LineReader::Mode::Text)) return;
    char line[1024];
    long got = in.readPiece(line, sizeof line);
    if (got < 0) return;  // the title line
    // The title line counts toward kMaxConfigBytes like any other line.
    std::size_t consumed = static_cast<std::size_t>(got);
    Section section = Section::None;
    static const struct {
        const char* header;
        Section section;
    } headers[] = {{"[LineDef]", Section::LineDef},
                   {"[FlshDef]", Section::FlshDef},
                   {"[LayerDef]", Section::LayerDef},
                   {"[LibraryFiles]", Section::LibraryFiles},
                   {"[SwapLayer]", Section::SwapLayer}};
    while ((got = in.readPiece(line, sizeof line)) >= 0) {
        consumed += static_cast<std::size_t>(got);
        if (consumed > kMaxConfigBytes) break;
        // A line starting with '[' chooses the section by case-insensitive prefix. An unknown
        // header selects None, so its lines are read and ignored.
        if (line[0] == '[') {
            section = Section::None;
            for (const auto& h : headers) {
                if (startsWithNoCase(line, h.header)) {
                    section = h.section;
                    break;
                }
            }
            continue;
        }
        if (line[0] == '\n' || line[0] == '\r') continue;
        switch (section) {
        case Section::None:
            break;
        case Section::LineDef:
            readWidthLine(line, cfg.lineDef);
            break;
        case Section::FlshDef:
            readWidthLine(line, cfg.flshDef);
            break;
        case Section::LayerDef:
            readLayerLine(line, cfg);
            break;
        case Section::LibraryFiles:
            // Only FileName: lines count, up to kMaxLibraryFiles of them. 9 is the length of
            // FileName:, so entry is the rest of the line.
            if (static_cast<int>(cfg.libraryFiles.size()) < kMaxLibraryFiles &&
                startsWithNoCase(line, "FileName:")) {
                std::string entry(line + 9);
                stripLineEnd(entry);
                // A path from the host editor, in its code page: as paths are held here.
                cfg.libraryFiles.push_back(pathFromHostText(entry));
            }
            break;
        case Section::SwapLayer:
            readSwapLine(line, cfg);
            break;
        }
    }
}

namespace {

// Scans all 256 entries; the strict comparison keeps the lowest index on ties. With the defaults,
// 0.12 is 0.02 from entry 0 (0.1) and about 0.03 from entry 1, so the result is 0.
int nearestEntry(const double* table, double value) {
    double best = std::fabs(value - table[0]);
    int result = 0;
    for (int i = 1; i < 256; ++i) {
        double d = std::fabs(value - table[i]);
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

}  // namespace

int nearestLineDef(double width) { return nearestEntry(hostConfig().lineDef, width); }

int nearestFlshDef(double side) { return nearestEntry(hostConfig().flshDef, side); }

// Takes a tenth of the smaller side, kept between 0.1 and 1.0, except that a side under 0.1 is
// used as it is. A 2 x 3 pad gives 0.2, 0.5 x 4 gives 0.1, 0.05 x 1 gives 0.05 and 20 x 30 gives
// 1.0.
int padFillLineDef(double a, double b) {
    double s = a < b ? a : b;
    double t = s / 10;
    double width;
    if (t < 0.1)
        width = s >= 0.1 ? 0.1 : s;
    else if (t > 1.0)
        width = 1.0;
    else
        width = t;
    return nearestLineDef(width);
}

void stripLineEnd(std::string& text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

std::string_view withoutLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

void stripLineEnd(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = 0;
}

}  // namespace tarv
