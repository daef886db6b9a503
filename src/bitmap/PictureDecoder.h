#pragma once
// Decoding picture files held in memory into a BitmapPicture, without any
// toolkit: BMP (every depth and header version, bit fields, RLE4 and RLE8,
// top-down rows) with our own reader; JPEG (baseline and progressive, grey,
// colour, CMYK) with libjpeg-turbo; GIF (first frame) and PNG with
// stb_image. The format is known from the file's
// first bytes, not from its name. Transparent pixels become black, so they
// are never painted.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bitmap/BitmapPicture.h"

namespace tarv {

// The pixels as the file holds them (not yet reduced to pure colours).
// Icons, other formats, damaged files and pictures of more than maxPixels
// pixels give none; the size is checked before the pixels are allocated.
std::optional<BitmapPicture> decodePicture(const uint8_t* data, std::size_t size,
                                           uint64_t maxPixels = kMaxPicturePixels);

// The BMP reader alone (data starts with "BM").
std::optional<BitmapPicture> decodeBmp(const uint8_t* data, std::size_t size, uint64_t maxPixels);
// libjpeg-turbo alone.
std::optional<BitmapPicture> decodeJpeg(const uint8_t* data, std::size_t size, uint64_t maxPixels);
// stb_image alone, for GIF and PNG.
std::optional<BitmapPicture> decodeWithStb(const uint8_t* data, std::size_t size, uint64_t maxPixels);

}  // namespace tarv
