/*
 * Builds whole picture files in memory, byte by byte, from an Image of RGBA pixels held top row
 * first, and returns each file as a std::string. put16 and put32 write the little-endian fields of
 * BMP and GIF, and put32be the big-endian fields of PNG. The BMP writer derives its palette from
 * the picture's distinct colours. The PNG writer relies on zlib for deflate and CRC, and the
 * libjpeg writer compresses into a memory buffer and can repeat its final scan. Nothing here
 * touches the file system.
 */
#pragma once
// Writers of small picture files with known pixels, for the tests and the
// benchmark: BMP in its header versions, depths and compressions, GIF (one
// or more frames), PNG with alpha, flat-colour JPEG (baseline or
// progressive, DC only), and JPEG as libjpeg writes it, with repeated
// refinement scans as a crafted file has them.
#include <zlib.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvtest {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    // Orders by r, then g, then b, then a, so Rgba can key the std::map that writeBmp uses for
    // palette lookup.
    bool operator<(const Rgba& o) const {
        return (r << 24 | g << 16 | b << 8 | a) < (o.r << 24 | o.g << 16 | o.b << 8 | o.a);
    }
};

// Pixels top row first, as one looks at the picture.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgba> px;
    // px holds width*height pixels, all set to fill; at() does no bounds check. For example, on a
    // 3x2 image at(1, 1) is px[4].
    Image(int w, int h, Rgba fill = {0, 0, 0, 255}) : width(w), height(h), px(std::size_t(w) * h, fill) {}
    Rgba& at(int x, int yFromTop) { return px[std::size_t(yFromTop) * width + x]; }
    const Rgba& at(int x, int yFromTop) const { return px[std::size_t(yFromTop) * width + x]; }
};

// Low byte first: put16(s, 0x1234) appends 34 then 12; bits above 16 are dropped.
inline void put16(std::string& s, uint32_t v) {
    s += char(v & 255);
    s += char((v >> 8) & 255);
}
// Two put16 calls, low half first, give four little-endian bytes.
inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// High byte first: 13 becomes 00 00 00 0D.
inline void put32be(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char((v >> (8 * i)) & 255);
}

// ---- BMP ----------------------------------------------------------------
struct BmpOptions {
    int headerSize = 40;     // 12, 16, 40, 52, 56, 108 or 124
    int bpp = 24;            // 1, 2, 4, 8, 16, 24, 32
    int compression = 0;     // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown = false;
    // Used as the pixel masks when compression is 3. They are written into headers of 52 bytes or
    // more, or after a 40-byte header with bit fields.
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for bit fields
    // When false, the palette is padded to 1 << bpp entries and the colours-used field is 0.
    bool shortPalette = false;      // biClrUsed = the colours used
};

// The bytes of a BMP file holding the picture.
inline std::string writeBmp(const Image& img, const BmpOptions& o) {
    // For 8 bpp or less, the palette lists each distinct colour in first-seen order with alpha
    // forced to 255. A pixel's index is its colour's position in that list.
    std::vector<Rgba> palette;
    std::map<Rgba, int> index;
    const bool paletted = o.bpp <= 8;
    if (paletted) {
        for (const Rgba& c : img.px) {
            Rgba k{c.r, c.g, c.b, 255};
            if (!index.count(k)) {
                index[k] = static_cast<int>(palette.size());
                palette.push_back(k);
            }
        }
    }
    // Looks colours up with alpha forced to 255, the same key the palette was built with.
    auto indexOf = [&](const Rgba& c) { return index.at(Rgba{c.r, c.g, c.b, 255}); };
    // BMP stores the bottom row first unless top-down. With height 4, file row 0 is picture row 3.
    auto fileRow = [&](int n) { return o.topDown ? n : img.height - 1 - n; };  // file row n -> top row
    std::string bits;
    // RLE rows are (count, value) pairs with count capped at 255 by its byte. For RLE4 the index
    // fills both nibbles, so every pixel of the run gets it. Each row ends with 00 00 and the
    // bitmap with 00 01.
    if (o.compression == 1 || o.compression == 2) {
        for (int n = 0; n < img.height; ++n) {
            int y = fileRow(n);
            int x = 0;
            while (x < img.width) {
                int v = indexOf(img.at(x, y)), run = 1;
                while (x + run < img.width && run < 255 && indexOf(img.at(x + run, y)) == v) ++run;
                bits += char(run);
                bits += char(o.compression == 2 ? (v << 4 | v) : v);
                x += run;
            }
            bits += std::string("\0\0", 2);
        }
        bits += std::string("\0\1", 2);
    } else {
        // Rows are padded to whole 4-byte words: width 5 at 24 bpp gives (120 + 31) / 32 * 4 = 16
        // bytes, 15 of pixels and 1 of padding.
        const std::size_t stride = ((std::size_t(img.width) * o.bpp + 31) / 32) * 4;
        for (int n = 0; n < img.height; ++n) {
            int y = fileRow(n);
            std::string row(stride, '\0');
            for (int x = 0; x < img.width; ++x) {
                const Rgba& c = img.at(x, y);
                if (paletted) {
                    std::size_t bit = std::size_t(x) * o.bpp;
                    // Indexes are packed from the high bits down. At 4 bpp, x = 0 shifts by 4 into
                    // the high nibble and x = 1 shifts by 0 into the low nibble of the same byte.
                    row[bit / 8] = char(uint8_t(row[bit / 8]) | indexOf(c) << (8 - o.bpp - bit % 8));
                } else if (o.bpp == 24) {
                    // 24-bit pixels are stored as blue, green, red.
                    row[3 * x] = char(c.b);
                    row[3 * x + 1] = char(c.g);
                    row[3 * x + 2] = char(c.r);
                } else {
                    uint32_t m[3] = {o.masks[0], o.masks[1], o.masks[2]};
                    // Without bit fields, 16 bpp uses 5-5-5 masks and 32 bpp uses 8-8-8 in the low
                    // three bytes.
                    if (o.compression != 3) {
                        if (o.bpp == 16) m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
                        else m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
                    }
                    uint8_t ch[3] = {c.r, c.g, c.b};
                    uint32_t v = o.bpp == 32 && o.compression != 3 ? 0x5A000000u : 0;  // alpha is ignored
                    // For each mask, finds its lowest set bit and its width, then keeps the
                    // channel's top width bits. Mask 0x03E0 gives shift 5 and width 5, so green
                    // 200 becomes (200 >> 3) << 5 = 0x320.
                    for (int k = 0; k < 3; ++k) {
                        int shift = 0, width = 0;
                        while (!((m[k] >> shift) & 1)) ++shift;
                        while (shift + width < 32 && ((m[k] >> (shift + width)) & 1)) ++width;
                        v |= (uint32_t(ch[k]) >> (8 - width)) << shift;
                    }
                    // Writes the bpp / 8 low bytes of v, least significant first.
                    for (int b = 0; b < o.bpp / 8; ++b) row[x * o.bpp / 8 + b] = char(v >> (8 * b));
                }
            }
            bits += row;
        }
    }
    std::string header;
    // A negative height marks top-down in the longer headers. The 12-byte header writes
    // img.height, which is never negative.
    const int h = o.topDown ? -img.height : img.height;
    if (o.headerSize == 12) {
        put32(header, 12);
        put16(header, img.width);
        put16(header, img.height);
        put16(header, 1);
        put16(header, o.bpp);
    } else {
        put32(header, o.headerSize);
        put32(header, img.width);
        put32(header, static_cast<uint32_t>(h));
        put16(header, 1);
        put16(header, o.bpp);
        // From 40 bytes on: compression, the pixel data size, the resolution, the colour count
        // (only with shortPalette) and 0 important colours.
        if (o.headerSize >= 40) {
            put32(header, o.compression);
            put32(header, bits.size());
            put32(header, 2835);
            put32(header, 2835);
            put32(header, o.shortPalette ? palette.size() : 0);
            put32(header, 0);
        }
        // 52 adds the three masks and 56 a fourth zero word. resize then pads with zeros up to 108
        // or 124, or cuts a 16-byte header just after the bit count.
        if (o.headerSize >= 52) for (int k = 0; k < 3; ++k) put32(header, o.masks[k]);
        if (o.headerSize >= 56) put32(header, 0);
        header.resize(o.headerSize, '\0');
        // A 40-byte header with bit fields puts the masks straight after it. They count in
        // header.size(), so the data offset below includes them.
        if (o.headerSize == 40 && o.compression == 3)
            for (int k = 0; k < 3; ++k) put32(header, o.masks[k]);
    }
    std::string pal;
    if (paletted) {
        // A full palette pads missing entries with Rgba{}, which is written as black.
        std::size_t count = o.shortPalette ? palette.size() : std::size_t(1) << o.bpp;
        for (std::size_t i = 0; i < count; ++i) {
            Rgba c = i < palette.size() ? palette[i] : Rgba{};
            pal += char(c.b);
            pal += char(c.g);
            pal += char(c.r);
            // The 12-byte header takes 3-byte palette entries; the others add a zero fourth byte.
            if (o.headerSize != 12) pal += '\0';
        }
    }
    // The 14-byte file header holds the total size and the offset of the pixel data. For 2x2 at 24
    // bpp with 40 bytes, that is 14 + 40 + 16 = 70 and 54.
    std::string file = "BM";
    put32(file, 14 + header.size() + pal.size() + bits.size());
    put32(file, 0);
    put32(file, 14 + header.size() + pal.size());
    return file + header + pal + bits;
}

// ---- GIF ----------------------------------------------------------------
struct GifFrame {
    int left = 0, top = 0;
    Image image;
    // -1 means no transparent colour; any other value is written as the frame's transparent index.
    int transparentIndex = -1;
};

// A GIF with a global palette of up to 4 colours; the LZW codes stay 3 bits
// wide because a clear code follows every second pixel.
inline std::string writeGif(int width, int height, const std::vector<Rgba>& palette,
                            const std::vector<GifFrame>& frames) {
    std::string s = "GIF89a";
    put16(s, width);
    put16(s, height);
    s += char(0xF1);  // global palette of 4 entries
    s += '\0';
    s += '\0';
    // Exactly four palette entries are written, with missing ones black, matching the size in the
    // packed byte.
    for (int i = 0; i < 4; ++i) {
        Rgba c = i < int(palette.size()) ? palette[i] : Rgba{};
        s += char(c.r);
        s += char(c.g);
        s += char(c.b);
    }
    for (const GifFrame& f : frames) {
        // Each frame starts with a graphic control extension whose flag byte sets transparency
        // only when transparentIndex is 0 or more.
        s += "\x21\xF9\x04";
        s += char(f.transparentIndex >= 0 ? 0x01 : 0x00);
        put16(s, 10);
        s += char(f.transparentIndex >= 0 ? f.transparentIndex : 0);
        s += '\0';
        // Image descriptor: position, size and no local palette.
        s += ',';
        put16(s, f.left);
        put16(s, f.top);
        put16(s, f.image.width);
        put16(s, f.image.height);
        s += '\0';
        // Minimum code size 2 makes clear 4 and end 5. After a clear, the first pixel adds no
        // table entry and the second adds entry 6, which stays below 8, where decoders would widen
        // codes to 4 bits.
        s += char(2);  // minimum code size
        std::string data;
        uint32_t acc = 0;
        int nbits = 0;
        // Packs each 3-bit code into the byte stream from the low bits up, emitting whole bytes as
        // they fill.
        auto code = [&](uint32_t c) {
            acc |= c << nbits;
            nbits += 3;
            while (nbits >= 8) {
                data += char(acc & 255);
                acc >>= 8;
                nbits -= 8;
            }
        };
        for (std::size_t i = 0; i < f.image.px.size(); ++i) {
            if (i % 2 == 0) code(4);
            // The pixel's index is the last palette entry with the same RGB, or 0 when none
            // matches; alpha plays no part.
            int idx = 0;
            for (int k = 0; k < int(palette.size()); ++k)
                if (palette[k].r == f.image.px[i].r && palette[k].g == f.image.px[i].g &&
                    palette[k].b == f.image.px[i].b)
                    idx = k;
            code(uint32_t(idx));
        }
        // Writes the end code, then any partial last byte.
        code(5);
        if (nbits) data += char(acc & 255);
        // Splits the code stream into sub-blocks of at most 255 bytes, each led by its length. The
        // zero byte after them ends the frame, and ';' ends the file.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            std::string block = data.substr(at, 255);
            s += char(block.size());
            s += block;
        }
        s += '\0';
    }
    s += ';';
    return s;
}

// ---- PNG (RGBA, 8 bits) -------------------------------------------------
// extraRawBytes: zero bytes appended to the rows before compressing, as in
// a crafted file whose data inflate to far more than its size.
inline std::string writePng(const Image& img, std::size_t extraRawBytes = 0) {
    // A chunk's length covers its body only, while the CRC covers type and body together.
    auto chunk = [](std::string& out, const char* type, const std::string& body) {
        put32be(out, body.size());
        std::string tb = std::string(type, 4) + body;
        out += tb;
        put32be(out, crc32(0, reinterpret_cast<const Bytef*>(tb.data()), tb.size()));
    };
    std::string raw;
    for (int y = 0; y < img.height; ++y) {
        // Each row starts with filter byte 0, so the pixels that follow are stored unfiltered.
        raw += '\0';
        for (int x = 0; x < img.width; ++x) {
            const Rgba& c = img.at(x, y);
            raw += char(c.r);
            raw += char(c.g);
            raw += char(c.b);
            raw += char(c.a);
        }
    }
    // The extra zeros come after the last row and compress to very little, so the IDAT stays small
    // while inflating to many more bytes.
    raw.append(extraRawBytes, '\0');
    uLongf len = compressBound(raw.size());
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef*>(&z[0]), &len, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    z.resize(len);
    std::string ihdr;
    put32be(ihdr, img.width);
    put32be(ihdr, img.height);
    // Bit depth 8 and colour type 6, truecolour with alpha. Compression, filter and interlace are
    // 0.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    std::string s = "\x89PNG\r\n\x1a\n";
    chunk(s, "IHDR", ihdr);
    chunk(s, "IDAT", z);
    chunk(s, "IEND", "");
    return s;
}

// ---- JPEG: one flat colour, DC coefficients only -------------------------
inline std::string writeFlatJpeg(int width, int height, Rgba colour, bool progressive) {
    // The two-byte big-endian length counts itself plus the body.
    auto marker = [](std::string& s, uint8_t m, const std::string& body) {
        s += char(0xFF);
        s += char(m);
        s += char((body.size() + 2) >> 8);
        s += char((body.size() + 2) & 255);
        s += body;
    };
    std::string s = "\xFF\xD8";
    // Quantisation table 0 is all ones, so each coded coefficient is its dequantised value.
    marker(s, 0xDB, std::string(1, '\0') + std::string(64, '\1'));
    // Frame header: precision 8, height and width big-endian, then three components, each with
    // sampling 1x1 and table 0.
    std::string sof = std::string("\x08", 1);
    sof += char(height >> 8);
    sof += char(height & 255);
    sof += char(width >> 8);
    sof += char(width & 255);
    sof += char(3);
    for (int c = 1; c <= 3; ++c) sof += std::string{char(c), char(0x11), char(0)};
    marker(s, progressive ? 0xC2 : 0xC0, sof);
    // DC: categories 0..11 each a 4-bit code; AC: one 1-bit code, end of block.
    std::string dc(1, '\0');
    // Twelve codes of length 4 are assigned in order, so category c gets code c. This is why
    // bitsOut writes cat directly in 4 bits.
    for (int i = 0; i < 16; ++i) dc += char(i == 3 ? 12 : 0);
    for (int i = 0; i < 12; ++i) dc += char(i);
    marker(s, 0xC4, dc);
    if (!progressive) {
        // AC table 0 has one code, the 1-bit 0, for value 0 (end of block). Baseline writes it
        // once per block and component.
        std::string ac(1, char(0x10));
        for (int i = 0; i < 16; ++i) ac += char(i == 0 ? 1 : 0);
        ac += '\0';
        marker(s, 0xC4, ac);
    }
    std::string sos(1, char(3));
    for (int c = 1; c <= 3; ++c) sos += std::string{char(c), char(0)};
    // The spectral range is 0..63 for baseline and 0..0 for the progressive DC-first scan, so the
    // progressive file holds only DC.
    sos += std::string{char(0), char(progressive ? 0 : 63), char(0)};
    marker(s, 0xDA, sos);
    double r = colour.r, g = colour.g, b = colour.b;
    double ycc[3] = {0.299 * r + 0.587 * g + 0.114 * b, -0.168736 * r - 0.331264 * g + 0.5 * b + 128,
                     0.5 * r - 0.418688 * g - 0.081312 * b + 128};
    int dcv[3];
    // With a level shift of 128 and quantisation 1, the DC value of a flat block is 8 times the
    // shifted sample. White gives Y 255, so (255 - 128) * 8 = 1016, and Cb and Cr 128 give 0.
    for (int k = 0; k < 3; ++k) dcv[k] = static_cast<int>(std::lround((ycc[k] - 128) * 8));
    std::string data;
    uint32_t acc = 0;
    int nbits = 0;
    // Writes bits from the most significant down, and stuffs 00 after each FF byte, as JPEG
    // requires inside scan data.
    auto bitsOut = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = acc << 1 | ((v >> i) & 1);
            if (++nbits == 8) {
                data += char(acc);
                if ((acc & 255) == 255) data += '\0';
                acc = 0;
                nbits = 0;
            }
        }
    };
    int prev[3] = {0, 0, 0};
    // With 1x1 sampling each component has one 8x8 block per MCU: 20x10 pixels give 3 * 2 = 6
    // MCUs.
    int blocks = ((width + 7) / 8) * ((height + 7) / 8);
    for (int m = 0; m < blocks; ++m) {
        for (int k = 0; k < 3; ++k) {
            // DC is coded as the difference from the same component's previous block, so after the
            // first MCU every difference is 0: category 0 with no extra bits.
            int diff = dcv[k] - prev[k];
            prev[k] = dcv[k];
            // The category is the bit length of |diff|: 1016 needs 10. A negative diff is sent as
            // diff + 2^cat - 1, so -3 in category 2 becomes 00.
            int mag = diff < 0 ? -diff : diff, cat = 0;
            while (mag >> cat) ++cat;
            bitsOut(uint32_t(cat), 4);
            if (cat) bitsOut(uint32_t(diff > 0 ? diff : diff + (1 << cat) - 1), cat);
            if (!progressive) bitsOut(0, 1);
        }
    }
    while (nbits) bitsOut(1, 1);
    // The loop just before pads the last byte with 1 bits, and the end-of-image marker follows.
    s += data;
    s += "\xFF\xD9";
    return s;
}

// ---- JPEG through libjpeg ------------------------------------------------
// The picture as libjpeg compresses it (quality 90, colour at 4:2:0),
// baseline or with libjpeg's progressive scan script (ten scans). With
// extraScans the file's last scan, a refinement of every luminance AC
// coefficient, is repeated that many more times before the end: a crafted
// file, which decoders read pass after pass.
inline std::string writeJpeg(const Image& img, bool progressive, int extraScans = 0) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size as it writes. Both are read after finish, and buffer
    // is released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(img.width);
    info.image_height = static_cast<JDIMENSION>(img.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(img.width) * 3);
    // next_scanline counts rows from the top, matching Image's row order, and one row is fed per
    // call.
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < img.width; ++x) {
            const Rgba& c = img.at(x, static_cast<int>(info.next_scanline));
            row[3 * std::size_t(x)] = c.r;
            row[3 * std::size_t(x) + 1] = c.g;
            row[3 * std::size_t(x) + 2] = c.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string s(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    // Copies everything from the last scan header up to the end marker and inserts it before that
    // marker extraScans times. With 2, the file ends with three copies of the scan.
    if (extraScans > 0) {
        // Entropy-coded data never holds FF DA (an FF there is followed by 00),
        // so the last FF DA starts the last scan, which runs to the end marker.
        std::size_t last = s.rfind("\xFF\xDA");
        std::size_t end = s.size() - 2;
        std::string scan = s.substr(last, end - last);
        std::string more;
        for (int i = 0; i < extraScans; ++i) more += scan;
        s.insert(end, more);
    }
    return s;
}

}  // namespace tarvtest
