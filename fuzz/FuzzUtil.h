#pragma once
// Helpers shared by the fuzzing harnesses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "preview/PreviewCanvas.h"

namespace tarv::fuzz {

// The readers open files by path: each input is written to one scratch file
// per process (in /dev/shm when it exists, so nothing touches a disk).
inline std::string scratchPath(const char* suffix) {
    static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
    return folder + "tarv-fuzz-" + std::to_string(getpid()) + suffix;
}

inline bool writeScratch(const std::string& path, const uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return (std::fclose(f) == 0) && ok;
}

// A canvas that draws nothing but touches every coordinate it is given, so
// the sanitizers see what the renderer computes.
class NullCanvas : public PreviewCanvas {
public:
    int width() const override { return 318; }
    int height() const override { return 318; }
    void clear() override {}
    void selectColour(int paletteIndex) override { sum_ += static_cast<unsigned>(paletteIndex); }
    void moveTo(int x, int y) override { sum_ += static_cast<unsigned>(x ^ y); }
    void lineTo(int x, int y) override { sum_ += static_cast<unsigned>(x ^ y); }
    void setPixel(int x, int y, Rgb c) override { sum_ += static_cast<unsigned>(x ^ y ^ c.r); }
    void fullCircle(int cx, int cy, int r) override { sum_ += static_cast<unsigned>(cx ^ cy ^ r); }
    void fillPolygon(const PixelPoint* points, int count, FillMode mode) override {
        for (int i = 0; i < count; ++i) sum_ += static_cast<unsigned>(points[i].x ^ points[i].y);
        sum_ += static_cast<unsigned>(mode);
    }
    void drawText(int x, int y, int pixelHeight, const std::string& text, Rgb c) override {
        sum_ += static_cast<unsigned>(x ^ y ^ pixelHeight ^ c.g) + static_cast<unsigned>(text.size());
    }
    void present() override {}
    unsigned sum() const { return sum_; }

private:
    unsigned sum_ = 0;
};

}  // namespace tarv::fuzz
