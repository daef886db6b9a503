// Builds the stroke font tarvfont.dat from a Hershey font in .jhf format.
//
//   mkfont INPUT.jhf OUTPUT.dat
//
// The glyphs of the .jhf file are taken as the printable ASCII characters
// 0x20, 0x21, ... in order, and each is stored under the full-width code of
// code page 932 that the text converter turns that character into.
//
// Output layout: a 128-byte header (identification text), the glyph index at
// offset 128 (60 rows x 188 columns x 3 bytes, little-endian absolute
// offsets, 0 = no glyph), then the glyph records: a count byte n <= 255 and
// n stroke codes on a 32 x 32 grid with y pointing up; bit 7 of a code's
// first byte draws from the previous point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "readers/font/StrokeFontTables.h"

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr int kRows = 60;
constexpr int kColumns = 188;
constexpr int kMaxCodes = 255;

struct HersheyPoint {
    bool penUp;  // the " R" marker: the next point starts a new stroke
    int x, y;    // Hershey units, y down, x = 0 at the glyph's centre line
};

// One glyph of a .jhf file: a 5-column number, a 3-column count of
// coordinate pairs (the first pair being the left and right margins), then
// the pairs as letters offset from 'R'. Long glyphs may continue on the
// following lines.
bool readGlyph(std::istream& in, std::vector<HersheyPoint>& points) {
    std::string text;
    std::string line;
    while (text.empty()) {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text = line;
    }
    if (text.size() < 8) return false;
    int pairs = 0;
    try {
        pairs = std::stoi(text.substr(5, 3));
    } catch (...) {
        return false;
    }
    if (pairs < 1) return false;
    const std::size_t need = 8 + 2 * static_cast<std::size_t>(pairs);
    while (text.size() < need && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line;
    }
    if (text.size() < need) return false;
    points.clear();
    bool penUp = true;
    for (int i = 1; i < pairs; ++i) {  // pair 0 holds the margins
        const char cx = text[8 + 2 * i];
        const char cy = text[9 + 2 * i];
        if (cx == ' ' && cy == 'R') {
            penUp = true;
            continue;
        }
        points.push_back({penUp, cx - 'R', cy - 'R'});
        penUp = false;
    }
    return true;
}

// Hershey's simplex letters span y = -16 (top of brackets) to +16 (bottom of
// descenders), the baseline at +9 and capitals from -12. That whole band
// maps onto the 32-unit grid at one scale for every glyph, x centred, so the
// proportions and the baseline are the same for all characters.
constexpr double kScale = 31.0 / 32.0;

int clampGrid(long v) { return v < 0 ? 0 : v > 31 ? 31 : static_cast<int>(v); }
int gridX(int hx) { return clampGrid(std::lround(15.5 + hx * kScale)); }
int gridY(int hy) { return clampGrid(std::lround((16 - hy) * kScale)); }

// Encodes the strokes of one glyph; stops cleanly before the record would
// claim more than 255 codes.
std::vector<uint8_t> encodeGlyph(const std::vector<HersheyPoint>& points) {
    std::vector<uint8_t> codes;
    int count = 0;
    int gx = 0;  // where the reader's grid point stands
    int gy = 0;
    bool havePending = false;  // a stroke start not yet written
    int pendingX = 0;
    int pendingY = 0;

    auto emit = [&](int x, int y, bool pen) {
        const uint8_t penBit = pen ? 0x80 : 0;
        if (x != gx && y != gy) {
            codes.push_back(static_cast<uint8_t>(penBit | 0x60 | x));
            codes.push_back(static_cast<uint8_t>(y));
        } else if (x != gx) {
            codes.push_back(static_cast<uint8_t>(penBit | 0x20 | x));
        } else {
            codes.push_back(static_cast<uint8_t>(penBit | 0x40 | y));
        }
        gx = x;
        gy = y;
        ++count;
    };

    for (const HersheyPoint& p : points) {
        const int x = gridX(p.x);
        const int y = gridY(p.y);
        if (p.penUp) {
            havePending = true;
            pendingX = x;
            pendingY = y;
            continue;
        }
        // The start of a stroke is written only once something is drawn from it.
        const bool needMove = havePending && (pendingX != gx || pendingY != gy);
        const int fromX = havePending ? pendingX : gx;
        const int fromY = havePending ? pendingY : gy;
        if (x == fromX && y == fromY) continue;  // too short for the grid
        if (count + (needMove ? 2 : 1) > kMaxCodes) break;
        if (needMove) emit(pendingX, pendingY, false);
        havePending = false;
        emit(x, y, true);
    }
    std::vector<uint8_t> record{static_cast<uint8_t>(count)};
    record.insert(record.end(), codes.begin(), codes.end());
    return record;
}

// Index row and column of a double-byte code given first byte first.
bool indexPosition(uint8_t first, uint8_t second, int& row, int& column) {
    if (first >= 0x81 && first <= 0x9F) {
        row = first - 0x81;
    } else if (first >= 0xE1 && first <= 0xFC) {
        row = first - 0xC1;
    } else {
        return false;
    }
    if (second < 0x40 || second == 0x7F || second > 0xFC) return false;
    column = second <= 0x7E ? second - 0x40 : second - 0x41;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkfont INPUT.jhf OUTPUT.dat\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkfont: cannot open %s\n", argv[1]);
        return 1;
    }

    std::vector<uint8_t> out(kHeaderSize + 3 * kRows * kColumns, 0);
    const std::string header =
        "TarvLibView stroke font tarvfont.dat\r\n"
        "Glyphs: the Hershey Fonts (futural), by Dr. A. V. Hershey; see tarvfont.dat.NOTICE\r\n";
    static_assert(sizeof(tarv::WideAsciiTable) / 2 == 95, "one entry per printable ASCII byte");
    if (header.size() >= kHeaderSize) return 1;
    std::copy(header.begin(), header.end(), out.begin());

    std::vector<HersheyPoint> points;
    int glyphs = 0;
    for (int ascii = 0x20; ascii <= 0x7E; ++ascii) {
        if (!readGlyph(in, points)) {
            std::fprintf(stderr, "mkfont: %s: glyph for 0x%02X missing or malformed\n", argv[1], ascii);
            return 1;
        }
        const std::vector<uint8_t> record = encodeGlyph(points);
        if (record[0] == 0) continue;  // the blank: no record, the reader just advances
        const uint8_t* wide = tarv::WideAsciiTable[ascii - 0x20];
        int row = 0;
        int column = 0;
        if (!indexPosition(wide[0], wide[1], row, column)) return 1;
        const std::size_t offset = out.size();
        if (offset + record.size() >= (1u << 24)) {
            std::fprintf(stderr, "mkfont: font too large\n");
            return 1;
        }
        const std::size_t entry = kHeaderSize + 3 * (static_cast<std::size_t>(row) * kColumns + column);
        out[entry] = offset & 0xFF;
        out[entry + 1] = (offset >> 8) & 0xFF;
        out[entry + 2] = (offset >> 16) & 0xFF;
        out.insert(out.end(), record.begin(), record.end());
        ++glyphs;
    }

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "mkfont: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    std::printf("mkfont: %d glyphs, %zu bytes\n", glyphs, out.size());
    return 0;
}
