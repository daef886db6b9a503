// Writes a JPEG whose colours stay pure through any decoder: 64 x 32 pixels
// in eight 16 x 16 squares of red, green, blue, yellow (top row), magenta,
// cyan, white and black (bottom row), baseline, quality 100, no chroma
// subsampling. Every 8 x 8 block is one colour, so it holds its mean alone
// and decodes to within a step of it: after the picture reduction at 192
// the Windows Imaging Component and libjpeg give the same pixels.
//   make_test_jpeg OUT.jpg
#include <cstdio>
#include <vector>

#include <jpeglib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_jpeg OUT.jpg\n");
        return 2;
    }
    constexpr int kWidth = 64, kHeight = 32, kSquare = 16;
    static const unsigned char kColours[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                                 {255, 0, 255}, {0, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    std::vector<unsigned char> pixels(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* c = kColours[(y / kSquare) * (kWidth / kSquare) + x / kSquare];
            for (int i = 0; i < 3; ++i) pixels[(y * kWidth + x) * 3 + i] = c[i];
        }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[info.next_scanline * kWidth * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
