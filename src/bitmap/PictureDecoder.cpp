#include "bitmap/PictureDecoder.h"

#include <cstring>

namespace tarv {

std::optional<BitmapPicture> decodePicture(const uint8_t* data, std::size_t size, uint64_t maxPixels) {
    if (!data || size < 4) return std::nullopt;
    if (data[0] == 'B' && data[1] == 'M') return decodeBmp(data, size, maxPixels);
    bool gif = std::memcmp(data, "GIF8", 4) == 0;
    bool jpeg = data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
    // Anything else, icons included, is not a picture we turn into a part.
    if (jpeg) return decodeJpeg(data, size, maxPixels);
    if (gif || png) return decodeWithStb(data, size, maxPixels);
    return std::nullopt;
}

}  // namespace tarv
