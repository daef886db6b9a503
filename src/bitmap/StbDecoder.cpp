// GIF and PNG through stb_image (Debian's libstb-dev), compiled here with
// only those two decoders and no file access.
#include <climits>
#include <cstring>
#include <memory>

#include <zlib.h>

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

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The bytes a PNG's image data inflate to by its header: each row of each
// pass (seven when interlaced) with its filter byte. 0 for an unknown colour type.
uint64_t pngRawBytes(uint32_t w, uint32_t h, unsigned bitDepth, unsigned colourType, bool interlaced) {
    const unsigned channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1
                              : colourType == 4 ? 2 : colourType == 6 ? 4 : 0;
    if (channels == 0) return 0;
    const uint64_t bits = uint64_t(channels) * bitDepth;
    auto pass = [&](uint64_t pw, uint64_t ph) { return pw == 0 || ph == 0 ? 0 : ph * ((pw * bits + 7) / 8 + 1); };
    if (!interlaced) return pass(w, h);
    // Adam7: the passes' first column and row and their steps.
    static const unsigned x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const unsigned dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int p = 0; p < 7; ++p)
        total += pass(w > x0[p] ? (w - x0[p] + dx[p] - 1) / dx[p] : 0, h > y0[p] ? (h - y0[p] + dy[p] - 1) / dy[p] : 0);
    return total;
}

// False for a PNG whose image data inflate to more than its header allows:
// the decoder would inflate all of it (gigabytes from a few megabytes)
// before it looks at the size. Inflated here first, into nothing, and
// stopped at the first byte too many. Anything that is not a PNG passes.
// A little more than the rows is let pass: an encoder that pads its stream
// harms nobody, only gigabytes do.
constexpr uint64_t kInflateSlack = 65536;

bool pngInflatesWithinItsSize(const uint8_t* data, std::size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 33 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return true;
    const uint64_t allowed = pngRawBytes(be32(data + 16), be32(data + 20), data[24], data[25], data[28] != 0);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK) return false;
    uint8_t sink[16384];
    uint64_t produced = 0;
    bool ok = true, ended = false;
    for (std::size_t at = 8; ok && !ended && at + 12 <= size;) {
        const uint32_t length = be32(data + at);
        if (length > size - at - 12) break;  // cut short: the decoder says what it makes of it
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) {
            z.next_in = const_cast<Bytef*>(data + at + 8);
            z.avail_in = length;
            while (z.avail_in > 0 && ok) {
                z.next_out = sink;
                z.avail_out = sizeof sink;
                const int r = inflate(&z, Z_NO_FLUSH);
                produced += sizeof sink - z.avail_out;
                if (produced > allowed + kInflateSlack) ok = false;
                if (r == Z_STREAM_END) {
                    ended = true;
                    break;
                }
                if (r != Z_OK) break;  // damaged: the decoder refuses it
            }
        } else if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
            break;
        }
        at += std::size_t(length) + 12;
    }
    inflateEnd(&z);
    return ok;
}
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
    if (!pngInflatesWithinItsSize(data, size)) {
        if (diag) diag->fail(ReadProblem::PictureUnreadable, "the picture's data inflate to more than its size");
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
