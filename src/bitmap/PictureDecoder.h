#pragma once
// Decoding picture files held in memory into a BitmapPicture, without any
// toolkit: BMP (every depth and header version, bit fields, RLE4 and RLE8,
// top-down rows) with our own reader; JPEG (baseline and progressive, grey,
// colour, CMYK) with libjpeg-turbo; GIF (first frame) and PNG with
// stb_image. The format is known from the file's first bytes, not from its
// name. A GIF or PNG pixel whose alpha is at most 192 (the level at which
// a colour channel counts as none) is marked transparent, and the colour of
// the others is taken as it is.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bitmap/BitmapPicture.h"
#include "model/ReadDiagnostics.h"

namespace tarv {

// Decoding work a progressive JPEG may take, per pixel of the picture cap:
// every scan costs the blocks of its components times the coefficients of
// its band. An ordinary progressive picture needs 4 to 7 per pixel of its
// own; 16 per pixel of the 64-megapixel cap is about 1.1 billion.
constexpr uint64_t kJpegWorkPerPixel = 16;
// More scans than this are refused whatever their work.
constexpr int kMaxJpegScans = 1000;

// The pixels as the file holds them (not yet reduced to pure colours).
// Icons, other formats, damaged files, pictures of more than maxPixels
// pixels and JPEG files whose scans take more than kJpegWorkPerPixel *
// maxPixels of work give none; the size is checked before the pixels are
// allocated. diag (may be null) says why: PictureUnreadable, TooLarge, or
// OutOfMemory when libjpeg or stb_image ran out. A failed allocation of our
// own blocks throws std::bad_alloc.
std::optional<BitmapPicture> decodePicture(const uint8_t* data, std::size_t size,
                                           uint64_t maxPixels = kMaxPicturePixels,
                                           ReadDiagnostics* diag = nullptr);

// The BMP reader alone (data starts with "BM").
std::optional<BitmapPicture> decodeBmp(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                       ReadDiagnostics* diag = nullptr);
// libjpeg-turbo alone.
std::optional<BitmapPicture> decodeJpeg(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                        ReadDiagnostics* diag = nullptr);
// stb_image alone, for GIF and PNG.
std::optional<BitmapPicture> decodeWithStb(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                           ReadDiagnostics* diag = nullptr);

// Records in diag (may be null) that a W x H picture passes maxPixels.
void refuseSize(ReadDiagnostics* diag, uint64_t width, uint64_t height, uint64_t maxPixels);

}  // namespace tarv
