// GIF and PNG through stb_image (Debian's libstb-dev), compiled here with
// only those two decoders and no file access.
#include <climits>

#include "bitmap/PictureDecoder.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_GIF
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace tarv {

std::optional<BitmapPicture> decodeWithStb(const uint8_t* data, std::size_t size, uint64_t maxPixels) {
    if (size > std::size_t(INT_MAX)) return std::nullopt;
    const int len = static_cast<int>(size);
    int w = 0, h = 0, comp = 0;
    // The header alone first, so that a huge claimed size allocates nothing.
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return std::nullopt;
    if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > maxPixels) return std::nullopt;
    std::optional<BitmapPicture> pic = makeBitmapPicture(w, h, maxPixels);
    if (!pic) return std::nullopt;
    int dw = 0, dh = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, len, &dw, &dh, &comp, 4);
    if (!rgba) return std::nullopt;
    if (dw != w || dh != h) {
        stbi_image_free(rgba);
        return std::nullopt;
    }
    // stb gives rows top first; ours are bottom first. Alpha is laid over
    // black, so transparent areas are never painted.
    for (int row = 0; row < h; ++row) {
        const stbi_uc* src = rgba + std::size_t(row) * std::size_t(w) * 4;
        int32_t y = h - 1 - row;
        for (int x = 0; x < w; ++x, src += 4) {
            unsigned a = src[3];
            auto over = [a](unsigned c) { return static_cast<uint8_t>((c * a + 127) / 255); };
            pic->set(x, y, over(src[0]), over(src[1]), over(src[2]));
        }
    }
    stbi_image_free(rgba);
    return pic;
}

}  // namespace tarv
