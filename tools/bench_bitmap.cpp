// Picture conversion against picture decoding, in one run: a generated
// 2,000 x 2,000 picture of all seven colours (and black), written as BMP
// and PNG, is decoded, then converted with the seven colours on all six
// layers at cell sizes 1 and 4. Prints the times, their ratios to the
// decoding, the strokes made and the peak memory after each step.
// Also writes, once, an 8192 x 8192 progressive JPEG as libjpeg writes it
// and the same with 300 repeated refinement scans, for scripts/bench to
// time tarvlib on.
// usage: bench_bitmap DIR   (writes DIR/bench.bmp, DIR/bench.png,
//                            DIR/progressive.jpg, DIR/progressive-300-scans.jpg)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "../tests/unit/PictureFixtures.h"
#include "bitmap/BitmapConversion.h"
#include "model/Shape.h"

using namespace tarv;

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::size_t countStrokes(const GroupShape& part) {
    std::size_t n = 0;
    walkShapes(part, [&](const Shape& s, bool) { n += s.kind == Line; });
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bitmap DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int side = 2000;
    const tarvtest::Rgba colours[8] = {{0, 0, 0},       {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                       {255, 255, 0},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::string files[2] = {dir + "/bench.bmp", dir + "/bench.png"};
    if (!std::ifstream(files[0]) || !std::ifstream(files[1])) {
        // Blocks of 37 x 53 pixels crossed by rings: runs of many lengths.
        tarvtest::Image img(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                long dx = x - side / 2, dy = y - side / 2;
                int ring = static_cast<int>((dx * dx + dy * dy) / 40000);
                img.at(x, y) = colours[(x / 37 + y / 53 + ring) % 8];
            }
        std::ofstream(files[0], std::ios::binary) << tarvtest::writeBmp(img, {});
        std::ofstream(files[1], std::ios::binary) << tarvtest::writePng(img);
    }
    const std::string jpegs[2] = {dir + "/progressive.jpg", dir + "/progressive-300-scans.jpg"};
    if (!std::ifstream(jpegs[0]) || !std::ifstream(jpegs[1])) {
        // Sixteen flat squares: the refinement scans are a few bytes each.
        const int big = 8192;
        tarvtest::Image img(big, big);
        for (int y = 0; y < big; ++y)
            for (int x = 0; x < big; ++x) img.at(x, y) = colours[(x / 2048 + y / 2048) % 8];
        std::ofstream(jpegs[0], std::ios::binary) << tarvtest::writeJpeg(img, true);
        std::ofstream(jpegs[1], std::ios::binary) << tarvtest::writeJpeg(img, true, 300);
    }
    BitmapInputSettings settings;
    settings.layerMasks.fill(0x3F);
    settings.layerMasks[kBlackRow] = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        auto t0 = std::chrono::steady_clock::now();
        auto pic = loadPicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        double decode = msSince(t0);
        if (!pic) {
            std::fprintf(stderr, "bench_bitmap: %s did not decode\n", file.c_str());
            return 1;
        }
        std::printf("%s (%zu KiB)\n", file.substr(file.rfind('/') + 1).c_str(), bytes.size() / 1024);
        std::printf("  %-40s %9.1f ms              peak %7ld KiB\n", "decode and reduce (baseline)", decode,
                    peakKb());
        for (int size : {0, 3}) {
            settings.sizeIndex = size;
            t0 = std::chrono::steady_clock::now();
            auto part = convertPicture(*pic, settings, "bench");
            double ms = msSince(t0);
            std::size_t strokes = part ? countStrokes(*part) : 0;
            char what[64];
            std::snprintf(what, sizeof what, "convert, cell size %d, 7 colours x 6 layers", size + 1);
            std::printf("  %-40s %9.1f ms %6.2fx decode  peak %7ld KiB  %zu strokes\n", what, ms, ms / decode,
                        peakKb(), strokes);
        }
    }
    return 0;
}
