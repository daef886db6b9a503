// Our own BMP reader: OS/2 1.x core headers, OS/2 2.x headers, the Windows
// info header and its versions 2 to 5; 1, 2, 4, 8, 16, 24 and 32 bits per
// pixel; bit fields; RLE8 and RLE4; bottom-up and top-down rows. Alpha is
// ignored, as Windows ignores it when it hands out the pixels.
#include <algorithm>
#include <cstring>

#include "bitmap/PictureDecoder.h"

namespace tarv {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint32_t u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
};

// One channel of a bit-field pixel, scaled to 0..255 by repeating its bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    void setMask(uint32_t m) {
        mask = m;
        shift = 0;
        bits = 0;
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint8_t get(uint32_t px) const {
        if (!bits) return 0;
        uint32_t v = (px & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        uint32_t out = 0;
        int have = 0;
        while (have < 8) {
            out = (out << bits) | v;
            have += bits;
        }
        return static_cast<uint8_t>(out >> (have - 8));
    }
};

struct BmpInfo {
    int32_t width = 0;
    int32_t height = 0;  // positive
    bool topDown = false;
    uint32_t bpp = 0;
    uint32_t compression = kRgb;
    Channel red, green, blue;
    std::vector<Rgb8> palette;
};

// Reads the palette of count entries of entrySize bytes from data[at, end).
// Entries the file does not hold stay black.
void readPalette(BmpInfo& info, const uint8_t* data, std::size_t at, std::size_t end,
                 std::size_t count, std::size_t entrySize) {
    info.palette.assign(count, Rgb8{});
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t p = at + i * entrySize;
        if (p + 3 > end) break;
        info.palette[i] = Rgb8{data[p + 2], data[p + 1], data[p]};
    }
}

bool isPaletted(uint32_t bpp) { return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8; }

// The row of the picture that file row n lands on.
int32_t targetRow(const BmpInfo& info, int32_t n) { return info.topDown ? info.height - 1 - n : n; }

void putIndex(BitmapPicture& pic, const BmpInfo& info, int32_t x, int32_t y, uint32_t index) {
    // An index beyond the palette shows black.
    if (index >= info.palette.size()) return;
    const Rgb8& c = info.palette[index];
    pic.set(x, y, c.r, c.g, c.b);
}

// Uncompressed rows; false when the file stops before the last row begins.
bool readRows(BitmapPicture& pic, const BmpInfo& info, const uint8_t* data, std::size_t size,
              std::size_t offset) {
    const std::size_t stride = ((std::size_t(info.width) * info.bpp + 31) / 32) * 4;
    const std::size_t avail = offset < size ? size - offset : 0;
    // Some writers leave out the padding of the last row; a shorter file is damaged.
    if (avail < stride * std::size_t(info.height - 1) + (std::size_t(info.width) * info.bpp + 7) / 8)
        return false;
    const uint8_t* base = data + offset;
    for (int32_t n = 0; n < info.height; ++n) {
        const uint8_t* row = base + std::size_t(n) * stride;
        const int32_t y = targetRow(info, n);
        for (int32_t x = 0; x < info.width; ++x) {
            switch (info.bpp) {
            case 1: case 2: case 4: case 8: {
                std::size_t bit = std::size_t(x) * info.bpp;
                uint32_t byte = row[bit / 8];
                uint32_t index = (byte >> (8 - info.bpp - bit % 8)) & ((1u << info.bpp) - 1);
                putIndex(pic, info, x, y, index);
                break;
            }
            case 24: {
                const uint8_t* p = row + 3 * std::size_t(x);
                pic.set(x, y, p[2], p[1], p[0]);
                break;
            }
            case 16: {
                uint32_t px = u16(row + 2 * std::size_t(x));
                pic.set(x, y, info.red.get(px), info.green.get(px), info.blue.get(px));
                break;
            }
            case 32: {
                uint32_t px = u32(row + 4 * std::size_t(x));
                pic.set(x, y, info.red.get(px), info.green.get(px), info.blue.get(px));
                break;
            }
            }
        }
    }
    return true;
}

// RLE8 and RLE4 runs. Pixels the runs skip stay black; a stream that stops
// early keeps what it has drawn.
void readRle(BitmapPicture& pic, const BmpInfo& info, const uint8_t* data, std::size_t size,
             std::size_t offset) {
    const bool four = info.compression == kRle4;
    std::size_t p = offset;
    int32_t x = 0, n = 0;  // n: file row from the bottom
    auto put = [&](uint32_t index) {
        if (x < info.width && n < info.height) putIndex(pic, info, x, targetRow(info, n), index);
        ++x;
    };
    while (p + 2 <= size && n < info.height) {
        uint32_t count = data[p], value = data[p + 1];
        p += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count && x < info.width; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++n;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and up
            if (p + 2 > size) break;
            x = std::min<int32_t>(x + data[p], info.width);
            n += data[p + 1];
            p += 2;
        } else {  // a literal run, padded to a whole 16-bit word
            std::size_t bytes = four ? (value + 1) / 2 : value;
            if (p + bytes > size) break;
            for (uint32_t i = 0; i < value && x < info.width; ++i)
                put(four ? ((i & 1) ? data[p + i / 2] & 15 : data[p + i / 2] >> 4) : data[p + i]);
            p += bytes + (bytes & 1);
        }
    }
}

}  // namespace

std::optional<BitmapPicture> decodeBmp(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                       ReadDiagnostics* diag) {
    if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    const std::size_t bitsOffset = u32(data + 10);
    const std::size_t headerSize = u32(data + 14);
    if (headerSize < 12 || headerSize > size - 14) return std::nullopt;
    const uint8_t* h = data + 14;
    BmpInfo info;
    std::size_t paletteAt = 14 + headerSize;
    std::size_t entrySize = 4;
    uint32_t colorsUsed = 0;
    uint32_t planes;
    if (headerSize == 12) {  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
        info.width = static_cast<int32_t>(u16(h + 4));
        info.height = static_cast<int32_t>(u16(h + 6));
        planes = u16(h + 8);
        info.bpp = u16(h + 10);
        entrySize = 3;
    } else {
        if (headerSize < 16) return std::nullopt;
        info.width = static_cast<int32_t>(u32(h + 4));
        int32_t height = static_cast<int32_t>(u32(h + 8));
        planes = u16(h + 12);
        info.bpp = u16(h + 14);
        if (headerSize >= 20) info.compression = u32(h + 16);
        if (headerSize >= 36) colorsUsed = u32(h + 32);
        if (height == INT32_MIN) return std::nullopt;
        info.topDown = height < 0;
        info.height = height < 0 ? -height : height;
        const bool os2v2 = headerSize != 40 && headerSize != 52 && headerSize != 56 &&
                           headerSize != 108 && headerSize != 124;
        // OS/2 2.x uses 3 for Huffman coding and 4 for RLE24; neither is read.
        if (os2v2 && info.compression > kRle4) return std::nullopt;
        if (info.compression == kBitFields || info.compression == kAlphaBitFields) {
            const std::size_t masks = info.compression == kAlphaBitFields ? 16 : 12;
            const uint8_t* m;
            if (headerSize >= 52) {
                m = h + 40;
            } else {  // the masks follow the 40-byte header
                if (14 + headerSize + masks > size) return std::nullopt;
                m = h + headerSize;
                paletteAt += masks;
            }
            info.red.setMask(u32(m));
            info.green.setMask(u32(m + 4));
            info.blue.setMask(u32(m + 8));
        }
    }
    if (planes != 1 || info.width <= 0 || info.height <= 0) return std::nullopt;
    switch (info.compression) {
    case kRgb:
        if (!isPaletted(info.bpp) && info.bpp != 16 && info.bpp != 24 && info.bpp != 32)
            return std::nullopt;
        if (info.bpp == 16) {
            info.red.setMask(0x7C00);
            info.green.setMask(0x03E0);
            info.blue.setMask(0x001F);
        } else if (info.bpp == 32) {
            info.red.setMask(0x00FF0000);
            info.green.setMask(0x0000FF00);
            info.blue.setMask(0x000000FF);
        }
        break;
    case kRle8:
        if (info.bpp != 8 || info.topDown) return std::nullopt;
        break;
    case kRle4:
        if (info.bpp != 4 || info.topDown) return std::nullopt;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (info.bpp != 16 && info.bpp != 32) return std::nullopt;
        break;
    default:  // embedded JPEG or PNG, or unknown
        return std::nullopt;
    }
    if (uint64_t(info.width) * uint64_t(info.height) > maxPixels) {
        refuseSize(diag, uint64_t(info.width), uint64_t(info.height), maxPixels);
        return std::nullopt;
    }

    // The pixels start at the offset the file header gives; a writer that
    // left it 0 or pointed it outside the file put them after the palette.
    std::size_t paletteCount = 0;
    if (isPaletted(info.bpp)) {
        std::size_t full = std::size_t(1) << info.bpp;
        paletteCount = colorsUsed && colorsUsed < full ? colorsUsed : full;
    }
    std::size_t pixelsAt = bitsOffset;
    if (pixelsAt < paletteAt || pixelsAt >= size) pixelsAt = paletteAt + paletteCount * entrySize;
    if (pixelsAt >= size) return std::nullopt;
    if (paletteCount) readPalette(info, data, paletteAt, std::min(size, std::max(pixelsAt, paletteAt)),
                                  paletteCount, entrySize);

    std::optional<BitmapPicture> pic = makeBitmapPicture(info.width, info.height, maxPixels);
    if (!pic) return std::nullopt;
    if (info.compression == kRle8 || info.compression == kRle4) {
        readRle(*pic, info, data, size, pixelsAt);
    } else if (!readRows(*pic, info, data, size, pixelsAt)) {
        return std::nullopt;
    }
    return pic;
}

}  // namespace tarv
