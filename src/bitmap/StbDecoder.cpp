// GIF and PNG through stb_image (Debian's libstb-dev), compiled here with
// only those two decoders and no file access.
#include <climits>
#include <cstring>
#include <memory>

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

namespace {
struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
}  // namespace

std::optional<BitmapPicture> decodeWithStb(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                           ReadDiagnostics* diag) {
    if (size > std::size_t(INT_MAX)) return std::nullopt;
    const int len = static_cast<int>(size);
    int w = 0, h = 0, comp = 0;
    // The header alone first, so that a huge claimed size allocates nothing.
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return std::nullopt;
    if (w <= 0 || h <= 0) return std::nullopt;
    if (uint64_t(w) * uint64_t(h) > maxPixels) {
        refuseSize(diag, uint64_t(w), uint64_t(h), maxPixels);
        return std::nullopt;
    }
    std::optional<BitmapPicture> pic = makeBitmapPicture(w, h, maxPixels);
    if (!pic) return std::nullopt;
    int dw = 0, dh = 0;
    std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, len, &dw, &dh, &comp, 4));
    if (!rgba) {
        const char* why = stbi_failure_reason();
        if (diag && why && std::strcmp(why, "outofmem") == 0) diag->fail(ReadProblem::OutOfMemory);
        return std::nullopt;
    }
    if (dw != w || dh != h) return std::nullopt;
    // stb gives rows top first; ours are bottom first. A pixel at most 192
    // opaque is background (a GIF's transparent index, the clear parts of
    // a PNG); the others keep their colour as the file gives it.
    for (int row = 0; row < h; ++row) {
        const stbi_uc* src = rgba.get() + std::size_t(row) * std::size_t(w) * 4;
        int32_t y = h - 1 - row;
        for (int x = 0; x < w; ++x, src += 4) {
            if (src[3] <= 192) pic->setTransparent(x, y);
            else pic->set(x, y, src[0], src[1], src[2]);
        }
    }
    return pic;
}

}  // namespace tarv
