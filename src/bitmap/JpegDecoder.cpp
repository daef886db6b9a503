// JPEG through libjpeg-turbo (Debian's libjpeg62-turbo-dev): baseline and
// progressive, grey, colour and Adobe CMYK. Every error of the library ends
// the decoding with none.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "bitmap/PictureDecoder.h"

namespace tarv {

namespace {

struct ErrorExit {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}
void onMessage(j_common_ptr, int) {}  // warnings are not printed

// A file of thousands of tiny progressive scans would take minutes.
constexpr int kMaxScans = 1000;
void onProgress(j_common_ptr info) {
    if (info->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(info);
        if (d->input_scan_number > kMaxScans) onError(info);
    }
}

// Decodes into pic; false on any error. Kept free of C++ objects with
// destructors, since an error leaves through longjmp.
bool decodeInto(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                std::optional<BitmapPicture>* slot) {
    jpeg_decompress_struct info;
    ErrorExit error;
    jpeg_progress_mgr progress;
    JSAMPLE* volatile row = nullptr;  // freed again after a longjmp
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = onError;
    error.mgr.emit_message = onMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(static_cast<JSAMPLE*>(row));
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = onProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) onError(reinterpret_cast<j_common_ptr>(&info));
    if (info.image_width == 0 || info.image_height == 0 ||
        uint64_t(info.image_width) * info.image_height > maxPixels || info.image_width > 0x7FFFFFFF ||
        info.image_height > 0x7FFFFFFF)
        onError(reinterpret_cast<j_common_ptr>(&info));
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    const int channels = info.output_components;
    if ((channels != 3 && channels != 4) || uint64_t(w) * uint64_t(h) > maxPixels)
        onError(reinterpret_cast<j_common_ptr>(&info));
    *slot = makeBitmapPicture(w, h, maxPixels);
    if (!*slot) onError(reinterpret_cast<j_common_ptr>(&info));
    BitmapPicture* pic = &**slot;
    row = static_cast<JSAMPLE*>(std::malloc(std::size_t(w) * channels));
    if (!row) onError(reinterpret_cast<j_common_ptr>(&info));
    while (info.output_scanline < info.output_height) {
        const int32_t y = h - 1 - static_cast<int32_t>(info.output_scanline);  // rows come top first
        JSAMPROW rows[1] = {static_cast<JSAMPLE*>(row)};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) onError(reinterpret_cast<j_common_ptr>(&info));
        for (int x = 0; x < w; ++x) {
            const JSAMPLE* p = static_cast<JSAMPLE*>(row) + std::size_t(x) * channels;
            if (cmyk) {
                // Adobe writes CMYK inverted: the values are already 255 - ink.
                auto ch = [&](int c) { return static_cast<uint8_t>((p[c] * p[3] + 127) / 255); };
                pic->set(x, y, ch(0), ch(1), ch(2));
            } else {
                pic->set(x, y, p[0], p[1], p[2]);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(static_cast<JSAMPLE*>(row));
    return true;
}

}  // namespace

std::optional<BitmapPicture> decodeJpeg(const uint8_t* data, std::size_t size, uint64_t maxPixels) {
    std::optional<BitmapPicture> picture;
    if (!decodeInto(data, size, maxPixels, &picture)) return std::nullopt;
    return picture;
}

}  // namespace tarv
