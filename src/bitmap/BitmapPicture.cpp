/*
 * Builds and edits the in-memory 24-bit bitmap. makeBitmapPicture checks the pixel count,
 * zero-fills the block and writes the header fields little-endian. setTransparent creates the
 * one-bit mask on first use. reduceColours thresholds each colour byte. Every large block is first
 * passed to checkPictureAllocation, which consults one process-wide check that a test may replace.
 */
#include "bitmap/BitmapPicture.h"

#include <cstring>
#include <new>

namespace tarv {

namespace {
// Writes v least significant byte first, as the header fields require.
void putU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putU16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// A function-local static, so the check exists before its first use from any caller.
PictureAllocationCheck& allocationCheck() {
    static PictureAllocationCheck check;
    return check;
}
}  // namespace

void setPictureAllocationCheck(PictureAllocationCheck check) { allocationCheck() = std::move(check); }

void checkPictureAllocation(std::size_t bytes) {
    const PictureAllocationCheck& check = allocationCheck();
    if (check && !check(bytes)) throw std::bad_alloc();
}

void BitmapPicture::setTransparent(int32_t x, int32_t y) {
    if (transparent.empty()) {
        // One bit per pixel, rounded up to whole bytes: 3 x 3 = 9 pixels take 2 bytes.
        std::size_t bytes = (std::size_t(width) * std::size_t(height) + 7) / 8;
        checkPictureAllocation(bytes);
        transparent.assign(bytes, 0);
    }
    std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
    // Pixel index 10 is bit 2 of byte 1.
    transparent[i / 8] = static_cast<uint8_t>(transparent[i / 8] | 1u << (i % 8));
}

std::optional<BitmapPicture> makeBitmapPicture(int32_t width, int32_t height, uint64_t maxPixels) {
    if (width <= 0 || height <= 0) return std::nullopt;
    // The product is taken in 64 bits so that two large sides cannot wrap around.
    if (uint64_t(width) * uint64_t(height) > maxPixels) return std::nullopt;
    BitmapPicture pic;
    pic.width = width;
    pic.height = height;
    // Width 5 gives a stride of 16; height 2 then needs 44 + 32 = 76 bytes.
    const std::size_t bytes = kPictureHeaderBytes + std::size_t(height) * BitmapPicture::rowStride(width);
    checkPictureAllocation(bytes);
    pic.bits.assign(bytes, 0);
    uint8_t* h = pic.bits.data();
    // Header size, sides, planes and bit depth; the remaining zero bytes mean no compression.
    putU32(h, 40);
    putU32(h + 4, static_cast<uint32_t>(width));
    putU32(h + 8, static_cast<uint32_t>(height));
    putU16(h + 12, 1);
    putU16(h + 14, 24);
    return pic;
}

void reduceColours(BitmapPicture& picture) {
    const std::size_t used = 3 * std::size_t(picture.width);
    // The low byte 0x80 written to all three channels gives 0x808080.
    const uint8_t background = kBackgroundValue & 0xFF;
    for (int32_t y = 0; y < picture.height; ++y) {
        uint8_t* row = picture.pixels() + std::size_t(y) * picture.stride();
        // 192 becomes 0 and 193 becomes 255; bytes past used are row padding and are left alone.
        for (std::size_t i = 0; i < used; ++i) row[i] = row[i] > 192 ? 255 : 0;
        if (picture.transparent.empty()) continue;
        for (int32_t x = 0; x < picture.width; ++x)
            if (picture.isTransparent(x, y)) std::memset(row + 3 * std::size_t(x), background, 3);
    }
}

}  // namespace tarv
