#pragma once
// A decoded picture as the settings dialog and the conversion see it: a
// bottom-up 24-bit device-independent bitmap in memory. The block starts
// with a 40-byte BITMAPINFOHEADER (size 40, width W, height H, 1 plane, 24
// bits, no compression) and 4 zero bytes; then H rows, the bottom row of the
// picture first, each W pixels of blue, green, red padded with zeros to a
// multiple of 4 bytes. Pixels a GIF or PNG file marks transparent are
// noted beside the block and become background when the colours are reduced.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarv {

// Pictures larger than this are refused before anything is allocated.
constexpr uint64_t kMaxPicturePixels = uint64_t(64) << 20;  // 64 megapixels

constexpr std::size_t kPictureHeaderBytes = 44;

// The value a transparent pixel has after reduceColours: mid grey, which no
// reduced pixel can otherwise have and which matches no colour row, so it
// is never painted, whatever the rows' layers.
constexpr uint32_t kBackgroundValue = 0x808080;

struct BitmapPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;  // header block and rows, as above
    // One bit per pixel (index y * W + x, rows from the bottom), set where
    // the file marks the pixel transparent; empty when none is.
    std::vector<uint8_t> transparent;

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
    bool isTransparent(int32_t x, int32_t y) const {
        if (transparent.empty()) return false;
        std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        return (transparent[i / 8] >> (i % 8)) & 1;
    }
    // Marks pixel x of row y transparent; the mask is made on first use
    // (which may throw std::bad_alloc, see checkPictureAllocation).
    void setTransparent(int32_t x, int32_t y);
};

// A black W x H picture with its header written; none when a side is not
// positive or the picture has more than maxPixels pixels. Throws
// std::bad_alloc when the block cannot be had.
std::optional<BitmapPicture> makeBitmapPicture(int32_t width, int32_t height,
                                               uint64_t maxPixels = kMaxPicturePixels);

// Every colour byte of every pixel becomes 0 when it is at most 192 and 255
// otherwise, so each pixel is one of the eight colours of BitmapColours;
// a transparent pixel becomes kBackgroundValue instead. The row padding
// stays as it is; reducing twice changes nothing more.
void reduceColours(BitmapPicture& picture);

// Every large block the picture subsystem allocates (the file's bytes, the
// pixels, the transparency mask, the conversion's row buffers) is announced
// here first with its size in bytes. Normally nothing happens; a check set
// by a test may refuse, and the refusal throws std::bad_alloc as a failed
// allocation would, so that the way memory running out is reported can be
// tried without exhausting the machine. An empty check refuses nothing.
using PictureAllocationCheck = std::function<bool(std::size_t bytes)>;
void setPictureAllocationCheck(PictureAllocationCheck check);
void checkPictureAllocation(std::size_t bytes);

}  // namespace tarv
