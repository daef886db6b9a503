#pragma once
// A decoded picture as the settings dialog and the conversion see it: a
// bottom-up 24-bit device-independent bitmap in memory. The block starts
// with a 40-byte BITMAPINFOHEADER (size 40, width W, height H, 1 plane, 24
// bits, no compression) and 4 zero bytes; then H rows, the bottom row of the
// picture first, each W pixels of blue, green, red padded with zeros to a
// multiple of 4 bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarv {

// Pictures larger than this are refused before anything is allocated.
constexpr uint64_t kMaxPicturePixels = uint64_t(64) << 20;  // 64 megapixels

constexpr std::size_t kPictureHeaderBytes = 44;

struct BitmapPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;  // header block and rows, as above

    // Bytes per row: 3 * W rounded up to a multiple of 4.
    static std::size_t rowStride(int32_t width) { return (3 * std::size_t(width) + 3) & ~std::size_t(3); }
    std::size_t stride() const { return rowStride(width); }
    // The first byte of the bottom row.
    const uint8_t* pixels() const { return bits.data() + kPictureHeaderBytes; }
    uint8_t* pixels() { return bits.data() + kPictureHeaderBytes; }
    // Pixel x of row y (counted from the bottom) as red + 256 green + 65536 blue.
    uint32_t value(int32_t x, int32_t y) const {
        const uint8_t* p = pixels() + std::size_t(y) * stride() + 3 * std::size_t(x);
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    void set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = pixels() + std::size_t(y) * stride() + 3 * std::size_t(x);
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
};

// A black W x H picture with its header written; none when a side is not
// positive or the picture has more than maxPixels pixels.
std::optional<BitmapPicture> makeBitmapPicture(int32_t width, int32_t height,
                                               uint64_t maxPixels = kMaxPicturePixels);

// Every colour byte of every pixel becomes 0 when it is at most 192 and 255
// otherwise; the row padding stays as it is.
void reduceColours(BitmapPicture& picture);

}  // namespace tarv
