// Writes the program's Windows icon (16, 32 and 48 pixels, 32-bit with
// alpha) as an .ico file: the shapes of packaging/tarvlibview.svg (a board
// square, the package's silk outline with its pin-1 notch, two rows of four
// copper pads, the pin-1 dot) on their 16 x 16 grid, each pixel sampled
// 8 x 8 times for smooth edges. Run on the build machine:
//   mkicon OUT.ico
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kBoard{0x1b, 0x5e, 0x20}, kSilk{0xf5, 0xf5, 0xf5}, kCopper{0xe0, 0xa8, 0x30};

// Whether grid point (x, y) lies in each shape; later shapes cover earlier ones.
bool inBoard(double x, double y) {
    if (x < 0 || y < 0 || x > 16 || y > 16) return false;
    const double cx = std::clamp(x, 2.0, 14.0), cy = std::clamp(y, 2.0, 14.0);  // rounded corners, radius 2
    return std::hypot(x - cx, y - cy) <= 2.0;
}

bool inSilk(double x, double y, double half) {
    // The body's outline: within half a stroke of the rectangle's edge.
    const double l = 4.5, t = 2.5, r = 11.5, b = 13.5;
    const bool nearX = std::fabs(x - l) <= half || std::fabs(x - r) <= half;
    const bool nearY = std::fabs(y - t) <= half || std::fabs(y - b) <= half;
    const bool withinX = x >= l - half && x <= r + half, withinY = y >= t - half && y <= b + half;
    if ((nearX && withinY) || (nearY && withinX)) return true;
    // The notch: the lower half of a circle of radius 1 about (8, 2.5).
    return y >= 2.5 && std::fabs(std::hypot(x - 8, y - 2.5) - 1.0) <= half;
}

bool inPad(double x, double y) {
    for (int i = 0; i < 4; ++i) {
        const double top = 3.5 + 2.5 * i;
        if (y >= top && y <= top + 1.5 && ((x >= 1.5 && x <= 5.5) || (x >= 10.5 && x <= 14.5))) return true;
    }
    return false;
}

bool inPinOne(double x, double y) { return std::hypot(x - 6.5, y - 4.5) <= 0.7; }

// size x size pixels, top row first, as blue, green, red, alpha.
std::vector<uint8_t> draw(int size) {
    const double u = size / 16.0;
    const double half = std::max(1.0 / u, 0.8) / 2;  // the stroke is at least a pixel wide
    constexpr int kSamples = 8;
    std::vector<uint8_t> out(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) / u, y = (py + (sy + 0.5) / kSamples) / u;
                    const Rgb* c = nullptr;
                    if (inBoard(x, y)) c = &kBoard;
                    if (c && inSilk(x, y, half)) c = &kSilk;
                    if (c && inPad(x, y)) c = &kCopper;
                    if (c && inPinOne(x, y)) c = &kSilk;
                    if (!c) continue;
                    r += c->r, g += c->g, b += c->b, a += 1;
                }
            uint8_t* p = &out[(static_cast<std::size_t>(py) * size + px) * 4];
            // Colours as they are where covered (not premultiplied), the coverage as alpha.
            p[0] = static_cast<uint8_t>(a ? b / a : 0);
            p[1] = static_cast<uint8_t>(a ? g / a : 0);
            p[2] = static_cast<uint8_t>(a ? r / a : 0);
            p[3] = static_cast<uint8_t>(std::lround(255.0 * a / (kSamples * kSamples)));
        }
    return out;
}

void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkicon OUT.ico\n");
        return 2;
    }
    const int sizes[] = {16, 32, 48};
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes) {
        const std::vector<uint8_t> pixels = draw(size);
        std::vector<uint8_t> image;
        // BITMAPINFOHEADER: the height counts the colour rows and the mask's.
        put32(image, 40);
        put32(image, static_cast<uint32_t>(size));
        put32(image, static_cast<uint32_t>(size * 2));
        put16(image, 1);
        put16(image, 32);
        for (int i = 0; i < 6; ++i) put32(image, 0);
        for (int y = size - 1; y >= 0; --y)  // bottom row first
            image.insert(image.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y) * size * 4,
                         pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * size * 4);
        const int maskRow = ((size + 31) / 32) * 4;  // the alpha says it all: an empty mask
        image.insert(image.end(), static_cast<std::size_t>(maskRow) * size, 0);
        images.push_back(std::move(image));
    }
    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 1);  // an icon
    put16(file, static_cast<unsigned>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<uint8_t>(sizes[i]));
        file.push_back(static_cast<uint8_t>(sizes[i]));
        file.push_back(0);  // no palette
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, static_cast<uint32_t>(images[i].size()));
        put32(file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !ok) {
        std::fprintf(stderr, "mkicon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
