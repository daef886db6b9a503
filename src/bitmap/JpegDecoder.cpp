// JPEG through libjpeg-turbo (Debian's libjpeg62-turbo-dev): baseline and
// progressive, grey, colour and Adobe CMYK. Every error of the library ends
// the decoding with none.
//
// A progressive file can repeat refinement scans: each one is cheap to
// write (a few bytes of end-of-band runs) but makes the library walk every
// block of its components again, so a 1 MB file of 8192 x 8192 pixels and
// a few hundred scans took most of a minute. The progress monitor therefore
// adds up the work of the scans as they start (blocks of the scan's
// components times the coefficients of its band) and gives up once the
// total passes the budget. Decoding at a reduced scale would not help: it
// shrinks only the inverse transform, while every scan is still entropy-
// decoded in full.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "bitmap/PictureDecoder.h"

namespace tarv {

namespace {

struct ErrorExit {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    // Why the decoding was given up, for the diagnostics.
    ReadProblem problem;
    char detail[JMSG_LENGTH_MAX];
    // The scans seen so far and their work against the budget.
    int scan;
    uint64_t work;
    uint64_t budget;
};

ErrorExit& errorOf(j_common_ptr info) { return *reinterpret_cast<ErrorExit*>(info->err); }

[[noreturn]] void giveUp(j_common_ptr info, ReadProblem problem) {
    errorOf(info).problem = problem;
    std::longjmp(errorOf(info).jump, 1);
}

// libjpeg's own errors: memory running out, or a damaged file.
[[noreturn]] void onError(j_common_ptr info) {
    ErrorExit& e = errorOf(info);
    info->err->format_message(info, e.detail);
    giveUp(info, e.mgr.msg_code == JERR_OUT_OF_MEMORY ? ReadProblem::OutOfMemory
                                                      : ReadProblem::PictureUnreadable);
}
void onMessage(j_common_ptr, int) {}  // warnings are not printed

// Called before each row of a scan is read: a scan that has just started
// adds its work.
void onProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    ErrorExit& e = errorOf(info);
    if (d->input_scan_number == e.scan) return;
    e.scan = d->input_scan_number;
    if (e.scan > kMaxJpegScans) {
        std::snprintf(e.detail, sizeof e.detail, "more than %d scans", kMaxJpegScans);
        giveUp(info, ReadProblem::TooLarge);
    }
    uint64_t blocks = 0;
    for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        blocks += uint64_t(d->cur_comp_info[i]->width_in_blocks) * d->cur_comp_info[i]->height_in_blocks;
    e.work += blocks * uint64_t(std::max(1, d->Se - d->Ss + 1));
    if (e.work > e.budget) {
        std::snprintf(e.detail, sizeof e.detail,
                      "its %d scans take more decoding work than a picture may (%llu coefficient visits)",
                      e.scan, static_cast<unsigned long long>(e.budget));
        giveUp(info, ReadProblem::TooLarge);
    }
}

// Decodes into slot; false on any error, with error.problem and detail
// saying why. Kept free of C++ objects with destructors, since an error
// leaves through longjmp.
bool decodeInto(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                std::optional<BitmapPicture>* slot, ErrorExit& error) {
    jpeg_decompress_struct info;
    jpeg_progress_mgr progress;
    JSAMPLE* volatile row = nullptr;  // freed again after a longjmp
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = onError;
    error.mgr.emit_message = onMessage;
    error.problem = ReadProblem::None;
    error.detail[0] = '\0';
    error.scan = 0;
    error.work = 0;
    error.budget = kJpegWorkPerPixel * maxPixels;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(static_cast<JSAMPLE*>(row));
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = onProgress;
    info.progress = &progress;
    auto common = reinterpret_cast<j_common_ptr>(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) giveUp(common, ReadProblem::PictureUnreadable);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > 0x7FFFFFFF ||
        info.image_height > 0x7FFFFFFF)
        giveUp(common, ReadProblem::PictureUnreadable);
    if (uint64_t(info.image_width) * info.image_height > maxPixels) {
        std::snprintf(error.detail, sizeof error.detail, "the picture is %u x %u pixels, more than %llu in all",
                      info.image_width, info.image_height, static_cast<unsigned long long>(maxPixels));
        giveUp(common, ReadProblem::TooLarge);
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    const int channels = info.output_components;
    if ((channels != 3 && channels != 4) || uint64_t(w) * uint64_t(h) > maxPixels)
        giveUp(common, ReadProblem::PictureUnreadable);
    // Our blocks throw when they cannot be had; the library's state must be
    // freed first, so the failure leaves the way the library's errors do.
    bool noMemory = false;
    try {
        *slot = makeBitmapPicture(w, h, maxPixels);
    } catch (const std::bad_alloc&) {
        noMemory = true;
    }
    if (noMemory) giveUp(common, ReadProblem::OutOfMemory);
    if (!*slot) giveUp(common, ReadProblem::PictureUnreadable);
    BitmapPicture* pic = &**slot;
    row = static_cast<JSAMPLE*>(std::malloc(std::size_t(w) * channels));
    if (!row) giveUp(common, ReadProblem::OutOfMemory);
    while (info.output_scanline < info.output_height) {
        const int32_t y = h - 1 - static_cast<int32_t>(info.output_scanline);  // rows come top first
        JSAMPROW rows[1] = {static_cast<JSAMPLE*>(row)};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) giveUp(common, ReadProblem::PictureUnreadable);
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

std::optional<BitmapPicture> decodeJpeg(const uint8_t* data, std::size_t size, uint64_t maxPixels,
                                        ReadDiagnostics* diag) {
    std::optional<BitmapPicture> picture;
    ErrorExit error;
    if (decodeInto(data, size, maxPixels, &picture, error)) return picture;
    if (diag) diag->fail(error.problem, error.detail);
    return std::nullopt;
}

}  // namespace tarv
