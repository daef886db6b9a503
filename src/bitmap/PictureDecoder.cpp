/*
 * Chooses a decoder from the first bytes of an in-memory file: BMP and JPEG go to their own
 * readers, and GIF and PNG go to stb_image. Any failure is recorded in the optional diagnostics.
 */
#include "bitmap/PictureDecoder.h"

#include <cstring>

namespace tarv {

void refuseSize(ReadDiagnostics* diag, uint64_t width, uint64_t height, uint64_t maxPixels) {
    if (!diag) return;
    diag->fail(ReadProblem::TooLarge, "the picture is " + std::to_string(width) + " x " +
                                          std::to_string(height) + " pixels, more than " +
                                          std::to_string(maxPixels) + " in all");
}

std::optional<BitmapPicture> decodePicture(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                           ReadDiagnostics* diag) {
    std::optional<BitmapPicture> picture;
    // Every signature test needs at least four readable bytes. The PNG test also checks for eight
    // before it compares.
    bool known = data && size >= 4;
    if (known && data[0] == 'B' && data[1] == 'M') {
        picture = decodeBmp(data, size, maxPixels, diag);
    } else if (known && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        picture = decodeJpeg(data, size, maxPixels, diag);
    } else if (known && (std::memcmp(data, "GIF8", 4) == 0 ||
                         (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0))) {
        picture = decodeWithStb(data, size, maxPixels, diag);
    } else {
        // Anything else, icons included, is not a picture we turn into a part.
        if (diag) diag->fail(ReadProblem::PictureUnreadable, "not a BMP, GIF, JPEG or PNG picture");
        return std::nullopt;
    }
    // A decoder that returned nothing is also reported as damaged here, in addition to anything it
    // recorded itself.
    if (!picture && diag) diag->fail(ReadProblem::PictureUnreadable, "damaged");
    return picture;
}

}  // namespace tarv
