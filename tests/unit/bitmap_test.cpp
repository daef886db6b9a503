/*
 * Tests the picture import end to end: building and reducing 24-bit bottom-up pictures, turning
 * them into a part of stroke groups, decoding BMP, GIF, JPEG and PNG bytes under pixel caps and
 * memory checks, and driving the listing, loading and command-line paths. Tests describe pictures
 * as Image values with rows top first. pictureOf and expectPixels flip them into the picture's
 * bottom-up rows, so a stroke's y grows from the image's last row upward. Conversion checks go
 * through strokesOf, which checks each group's attributes and returns its strokes in order, and
 * referenceStrokes restates the cell-and-run rule for comparison. The fixture resets the shared
 * host configuration and input settings around each test, because several tests change them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "bitmap/BitmapConversion.h"
#include "bitmap/PictureDecoder.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "PictureFixtures.h"
#include "TestUtil.h"

using namespace tarv;
using tarvtest::Image;
using tarvtest::Rgba;

namespace {

// Colours built only from 0 and 255 channels, the values reduction yields. Tests compare picture
// values against them packed with red in the low byte.
const Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0},
    kMagenta{255, 0, 255}, kCyan{0, 255, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// Decodes a byte string under a pixel cap, by default the viewer's kMaxPicturePixels. Tests lower
// the cap to check refusal just over a picture's pixel count.
std::optional<BitmapPicture> decode(const std::string& bytes, uint64_t cap = kMaxPicturePixels) {
    return decodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cap);
}

// The picture as the tests build it: rows given top first.
BitmapPicture pictureOf(const Image& img) {
    // Image row y goes to picture row height-1-y because the picture stores rows bottom up. In a 1
    // x 3 image the top pixel lands in row 2. Tests pass only small non-empty images here.
    BitmapPicture pic = *makeBitmapPicture(img.width, img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Rgba& c = img.at(x, y);
            pic.set(x, img.height - 1 - y, c.r, c.g, c.b);
        }
    return pic;
}

// Every pixel of the decoded picture, compared with the image (top first).
void expectPixels(const BitmapPicture& pic, const Image& img, const std::string& what) {
    ASSERT_EQ(pic.width, img.width) << what;
    ASSERT_EQ(pic.height, img.height) << what;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const Rgba& c = img.at(x, y);
            // Packs the expected colour with red in bits 0..7 and blue in bits 16..23, the layout
            // value() reports. So (255,0,0) is 0xFF and (0,0,255) is 0xFF0000.
            ASSERT_EQ(pic.value(x, img.height - 1 - y), uint32_t(c.r | c.g << 8 | c.b << 16))
                << what << " at " << x << "," << y;
        }
}

// One stroke's end points as read from a LineShape, compared exactly by the tests.
struct Stroke {
    double x1, y1, x2, y2;
};

// The strokes of one " LINES" group, checked for their attributes.
std::vector<Stroke> strokesOf(const Shape& shape, int layer, int sizeIndex) {
    std::vector<Stroke> out;
    // EXPECT rather than ASSERT keeps collecting strokes after a mismatched attribute, so one
    // failure reports every wrong field.
    EXPECT_EQ(shape.kind, Group);
    const auto& g = static_cast<const GroupShape&>(shape);
    EXPECT_EQ(g.name, OptText(" LINES"));
    EXPECT_FALSE(g.comment);
    for (const auto& c : g.children) {
        EXPECT_EQ(c->kind, Line);
        const auto& l = static_cast<const LineShape&>(*c);
        EXPECT_EQ(l.layer, layer);
        EXPECT_EQ(l.sizeIndex, sizeIndex);
        EXPECT_EQ(l.square, 0);
        EXPECT_EQ(l.pinNumber, 0);
        EXPECT_FALSE(l.pinName);
        // Order is kept as the group holds it: rows from the bottom, runs left to right. Callers
        // compare stroke by stroke in that order.
        out.push_back({l.x, l.y, l.x2, l.y2});
    }
    return out;
}

// Fixture shared by every test. hostConfig and bitmapInputSettings are process-wide, so SetUp
// returns both to defaults and TearDown clears the settings again, keeping a changed layer mask or
// a loaded ini from reaching the next test. dir is a fresh temporary folder for written files.
class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        bitmapInputSettings() = BitmapInputSettings{};
    }
    void TearDown() override { bitmapInputSettings() = BitmapInputSettings{}; }
    tarvtest::TempDir dir;
};

TEST_F(BitmapTest, PictureLayoutIsABottomUp24BitDib) {
    auto pic = makeBitmapPicture(5, 2);
    ASSERT_TRUE(pic);
    // Five 3-byte pixels make 15 bytes, padded up to the next multiple of 4, which is 16.
    EXPECT_EQ(pic->stride(), 16u) << "15 bytes padded to 16";
    // There are 44 bytes ahead of the rows, then two rows of 16: 76 in all.
    EXPECT_EQ(pic->bits.size(), 44u + 2 * 16);
    const uint8_t header[16] = {40, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    // The picture's bytes start with these 16 for a 5 x 2 picture.
    EXPECT_EQ(std::memcmp(pic->bits.data(), header, 16), 0);
    // Row 1 starts at 44 + 16, and pixel 1 is 3 bytes in. Pixels are stored blue, green, red, so
    // blue 0x56 sits at +3 and red 0x12 at +5. value() packs them back as 0x563412.
    pic->set(1, 1, 0x12, 0x34, 0x56);
    EXPECT_EQ(pic->bits[44 + 16 + 3], 0x56) << "blue first";
    EXPECT_EQ(pic->bits[44 + 16 + 5], 0x12);
    EXPECT_EQ(pic->value(1, 1), 0x563412u);
    // Zero width is refused, and 16384 x 16384 (268,435,456 pixels) is refused as over the cap.
    EXPECT_FALSE(makeBitmapPicture(0, 3));
    EXPECT_FALSE(makeBitmapPicture(1 << 14, 1 << 14)) << "over the pixel cap";
}

TEST_F(BitmapTest, ReductionAt192) {
    // Each channel above 192 becomes 255 and every other becomes 0. (128,0,0) goes black,
    // (200,10,10) red, (192,193,255) cyan 0xFFFF00 and (250,250,250) white.
    Image img(5, 1);
    img.at(0, 0) = {128, 0, 0};    // dark red: black
    img.at(1, 0) = {200, 10, 10};  // pure red
    img.at(2, 0) = {192, 193, 255};
    img.at(3, 0) = {250, 250, 250};
    BitmapPicture pic = pictureOf(img);
    // Byte 15 is the padding after row 0's 15 pixel bytes. Reduction has to leave it as it is.
    pic.pixels()[15] = 0x77;  // row padding stays
    reduceColours(pic);
    EXPECT_EQ(pic.value(0, 0), 0u);
    EXPECT_EQ(pic.value(1, 0), kRed.r + 0u);
    EXPECT_EQ(pic.value(2, 0), 0xFFFF00u);
    EXPECT_EQ(pic.value(3, 0), 0xFFFFFFu);
    EXPECT_EQ(pic.pixels()[15], 0x77);
    // Bits follow the colour index: red 0, cyan 5, white 6 and the black row. Green, blue, yellow
    // and magenta are absent, so their bits stay clear.
    EXPECT_EQ(presentColours(pic), (1u << 0) | (1u << 5) | (1u << 6) | (1u << kBlackRow));
    // A transparent pixel becomes the background, which is no colour, and
    // stays so when reduced again.
    pic.setTransparent(4, 0);
    // Reducing twice shows the background value is not itself mapped to a colour, so it survives
    // any number of reductions.
    reduceColours(pic);
    reduceColours(pic);
    EXPECT_EQ(pic.value(4, 0), kBackgroundValue);
    EXPECT_EQ(pic.value(3, 0), 0xFFFFFFu);
    EXPECT_TRUE(pic.isTransparent(4, 0));
    EXPECT_FALSE(pic.isTransparent(3, 0));
    EXPECT_EQ(presentColours(pic), (1u << 0) | (1u << 5) | (1u << 6) | (1u << kBlackRow));
    // Two greys on the threshold: 192 in every channel reduces to black and 193 to white.
    Image grey(2, 1, {192, 192, 192});
    grey.at(1, 0) = {193, 193, 193};
    BitmapPicture greyPic = pictureOf(grey);
    reduceColours(greyPic);
    EXPECT_EQ(presentColours(greyPic), (1u << kBlackRow) | (1u << 6)) << "192 is black, 193 white";
}

TEST_F(BitmapTest, SizeList) {
    // Each entry is the picture size times the fill pitch (0.84 times the width), divided by d =
    // 1, 2, 3 and so on. At 0.084, 100 x 50 pixels give 8.4 X 4.2, then 4.2 X 2.1, 2.8 X 1.4 and
    // 2.1 X 1.1. At d = 5 the height, 0.84, is under 1 mm and the list stops.
    EXPECT_EQ(sizeListTexts("0.1", 100, 50),
              (std::vector<std::string>{"8.4 X 4.2", "4.2 X 2.1", "2.8 X 1.4", "2.1 X 1.1"}));
    // Too small for 1 mm even at full size: the first entry stays alone.
    EXPECT_EQ(sizeListTexts("0.05", 10, 30), (std::vector<std::string>{"0.4 X 1.3"}));
    // At 0.2, 1000 x 1000 stays well over 1 mm past d = 8, so the limit of eight entries ends the
    // list.
    EXPECT_EQ(sizeListTexts("0.2", 1000, 1000).size(), 8u) << "at most d = 8";
    // Index 0 gives 0.05 and index 4 gives 0.2. Index 9 gives the same 0.05 as index 0.
    EXPECT_EQ(nominalFillWidth(0), 0.05);
    EXPECT_EQ(nominalFillWidth(4), 0.2);
    EXPECT_EQ(nominalFillWidth(9), 0.05);
}

// The conversion examples with the default width table (index 0 is 0.1 mm).
TEST_F(BitmapTest, ConversionExamples) {
    // The default settings draw with the table width w of 0.1, so strokes sit on a pitch of 0.084.
    // A run from cell i to cell j starts at w/2 + i*pitch and ends at j*pitch, and row r lies at
    // w/2 + r*pitch. A run of one cell ends 0.001 past its start.
    const double w = 0.1, pitch = 0.84 * 0.1;
    struct Case {
        const char* what;
        Image img;
        BitmapInputSettings settings;
        // The expected groups in the order the painted group must hold them, each with its layer
        // number and strokes.
        std::vector<std::pair<int, std::vector<Stroke>>> layers;  // layer, strokes
    };
    std::vector<Case> cases;
    {
        Image img(10, 1);
        for (int x = 2; x <= 5; ++x) img.at(x, 0) = kRed;
        // Pixels 2 to 5 form one run, from 0.05 + 0.168 = 0.218 to 5 * 0.084 = 0.42.
        cases.push_back({"red pixels 2..5", img, {}, {{1, {{w / 2 + 2 * pitch, w / 2, 5 * pitch, w / 2}}}}});
    }
    {
        Image img(1, 1, kRed);
        // A lone pixel gives the short stroke, from 0.05 to 0.051.
        cases.push_back({"single red pixel", img, {}, {{1, {{w / 2, w / 2, w / 2 + 0.001, w / 2}}}}});
    }
    {
        Image img(3, 1);
        // After reduction only the pixel at x 2 is red, giving a single dot at 0.05 + 2 * 0.084.
        img.at(0, 0) = {128, 0, 0};
        img.at(2, 0) = {200, 10, 10};
        cases.push_back({"dark red is black, (200,10,10) red", img, {},
                         {{1, {{w / 2 + 2 * pitch, w / 2, w / 2 + 2 * pitch + 0.001, w / 2}}}}});
    }
    {
        // cell size 2: left cell 2 of 4 red (filled), right cell 1 of 4 (not)
        Image img(4, 2);
        // Image row 1 is picture row 0, the bottom. The left cell holds (0,0) and (1,1), which is
        // 2 of 4, and a cell needs more than 4/2 - 1 = 1 to be filled, so it paints. The right
        // cell holds only (3,1).
        img.at(0, 0) = img.at(1, 1) = kRed;
        img.at(3, 1) = kRed;
        BitmapInputSettings s;
        s.sizeIndex = 1;
        cases.push_back({"cell size 2 threshold", img, s, {{1, {{w / 2, w / 2, w / 2 + 0.001, w / 2}}}}});
    }
    {
        // cell size 3: 4 of 9 filled, 3 of 9 not; two rows of cells
        Image img(6, 6);
        // Cell size 3 needs more than 9/2 - 1 = 3 of 9 pixels. Image rows 3..5 are picture rows
        // 0..2, the bottom row of cells.
        for (int k = 0; k < 4; ++k) img.at(k % 3, 3 + k / 3) = kRed;  // bottom-left cell: 4
        for (int k = 0; k < 3; ++k) img.at(3 + k, 5) = kRed;          // bottom-right cell: 3
        // The top-right cell is full, so the second row of cells paints its second cell, at x and
        // y of w/2 + pitch.
        for (int k = 0; k < 9; ++k) img.at(3 + k % 3, k / 3) = kRed;  // top-right cell: 9
        BitmapInputSettings s;
        s.sizeIndex = 2;
        cases.push_back({"cell size 3 threshold", img, s,
                         {{1,
                           {{w / 2, w / 2, w / 2 + 0.001, w / 2},
                            {w / 2 + pitch, w / 2 + pitch, w / 2 + pitch + 0.001, w / 2 + pitch}}}}});
    }
    {
        // 7 x 5 with cell size 2: 3 x 2 cells; the last column and the top row are ignored
        Image img(7, 5, kRed);
        // With cell size 2 only columns 0..5 and picture rows 0..3 form whole cells. Column 6 and
        // image row 0, which is picture row 4, never enter a cell, so both cell rows are red from
        // cell 0 to cell 2.
        for (int y = 1; y < 5; ++y) img.at(6, y) = kBlack;
        for (int x = 0; x < 7; ++x) img.at(x, 0) = kBlack;
        img.at(6, 0) = kRed;
        BitmapInputSettings s;
        s.sizeIndex = 1;
        cases.push_back({"7 x 5, cell size 2", img, s,
                         {{1,
                           {{w / 2, w / 2, 2 * pitch, w / 2},
                            {w / 2, w / 2 + pitch, 2 * pitch, w / 2 + pitch}}}}});
    }
    {
        // fill index 0 (0.05 mm) uses the nearest table width, 0.1
        Image img(3, 1, kRed);
        BitmapInputSettings s;
        // Index 0 asks for 0.05, and nearestLineDef picks the 0.1 entry, so the strokes match the
        // default width.
        s.fillIndex = 0;
        cases.push_back({"fill 0.05", img, s, {{1, {{w / 2, w / 2, 2 * pitch, w / 2}}}}});
    }
    {
        // green on layers 2 and 5, red on 1: groups in layer order
        Image img(4, 1);
        img.at(0, 0) = kGreen;
        img.at(1, 0) = kGreen;
        img.at(3, 0) = kRed;
        BitmapInputSettings s;
        // Bit k of a mask puts the colour on layer k + 1, so 2 | 16 means layers 2 and 5. Red
        // keeps its default mask, which the expected strokes show as layer 1.
        s.layerMasks[1] = 2 | 16;
        cases.push_back({"a colour on two layers", img, s,
                         {{1, {{w / 2 + 3 * pitch, w / 2, w / 2 + 3 * pitch + 0.001, w / 2}}},
                          {2, {{w / 2, w / 2, pitch, w / 2}}},
                          {5, {{w / 2, w / 2, pitch, w / 2}}}}});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapPicture pic = pictureOf(c.img);
        // Reduced first so that pixels such as (200,10,10) compare equal to a pure colour's value.
        reduceColours(pic);
        auto part = convertPicture(pic, c.settings, "logo.bmp");
        ASSERT_TRUE(part);
        EXPECT_EQ(part->name, OptText("logo.bmp"));
        EXPECT_FALSE(part->comment);
        // A part holds the painted group, followed by the origin mark.
        ASSERT_EQ(part->children.size(), 2u);
        const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
        EXPECT_EQ(painted.name, OptText(" PAINTED"));
        ASSERT_EQ(painted.children.size(), c.layers.size());
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            // Strokes carry line index 0, the table entry of the 0.1 width.
            auto got = strokesOf(*painted.children[i], c.layers[i].first, 0);
            const auto& want = c.layers[i].second;
            ASSERT_EQ(got.size(), want.size()) << "layer " << c.layers[i].first;
            for (std::size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(got[k].x1, want[k].x1) << k;
                EXPECT_EQ(got[k].y1, want[k].y1) << k;
                EXPECT_EQ(got[k].x2, want[k].x2) << k;
                EXPECT_EQ(got[k].y2, want[k].y2) << k;
            }
        }
        // Every part ends with the same mark, whatever its picture.
        const auto& mark = static_cast<const LandShape&>(*part->children[1]);
        EXPECT_EQ(mark.kind, Land);
        EXPECT_EQ(mark.x, 0);
        EXPECT_EQ(mark.y, 0);
        EXPECT_EQ(mark.sizeIndex, 8);
        EXPECT_EQ(mark.layer, Origin);
    }
}

TEST_F(BitmapTest, RowsStepByRepeatedAdditionAndWidthsComeFromTheTable) {
    // A tarv.ini whose 0.15 mm entry is index 3 with a width of 0.2.
    std::string ini = dir.write("tarv.ini", "t\n[LineDef]\n3:0.2\n");
    loadHostConfig(ini);
    Image img(1, 30, kBlue);
    BitmapPicture pic = pictureOf(img);
    BitmapInputSettings s;
    s.fillIndex = 3;
    // The line index that fill 3 resolves to under this ini. The group's strokes must carry it,
    // together with the width the ini gives it.
    int line = nearestLineDef(0.15);
    auto part = convertPicture(pic, s, "b");
    ASSERT_TRUE(part);
    const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
    auto strokes = strokesOf(*painted.children[0], 3, line);
    ASSERT_EQ(strokes.size(), 30u);
    // y is built by adding the pitch once per row, as the conversion does. A product such as w/2 +
    // 29 * pitch may differ in its last bit from thirty additions, and exact equality would catch
    // that.
    double wv = hostConfig().lineDef[line], pitch = 0.84 * wv, y = wv / 2;
    for (const Stroke& st : strokes) {
        EXPECT_EQ(st.y1, y);
        y = y + pitch;
    }
}

// The conversion as the algorithm reads, one layer at a time, written out
// plainly: every cell visits its pixels and tests the colours in row order.
std::vector<std::vector<Stroke>> referenceStrokes(const BitmapPicture& pic, const BitmapInputSettings& s) {
    // Cell size is sizeIndex + 1. The width is the table entry nearest the nominal fill width, the
    // same entry the strokes' line index names.
    const int c = s.sizeIndex + 1;
    const double w = hostConfig().lineDef[nearestLineDef(nominalFillWidth(s.fillIndex))];
    const double pitch = 0.84 * w;
    std::vector<std::vector<Stroke>> out(6);
    for (int L = 1; L <= 6; ++L) {
        const int m = 1 << (L - 1);
        // A cell is filled when more than c*c/2 - 1 of its pixels count, with t = 0 for c = 1.
        // That means 1 of 1, 2 of 4, or 4 of 9.
        int half = c * c / 2, t = half > 0 ? half - 1 : 0;
        double y = w / 2;
        // Only whole cells count. Rows and columns past the last multiple of c are skipped.
        for (int r = 0; (r + 1) * c <= pic.height; ++r) {
            int h = -1;
            // A run ending past its start spans from w/2 + from*pitch to e*pitch. A run of one
            // cell becomes a dot 0.001 long.
            auto emit = [&](int from, int e) {
                if (e > from) out[L - 1].push_back({w / 2 + from * pitch, y, e * pitch, y});
                else out[L - 1].push_back({w / 2 + from * pitch, y, w / 2 + from * pitch + 0.001, y});
            };
            int i = 0;
            for (; (i + 1) * c <= pic.width; ++i) {
                int count = 0;
                for (int py = r * c; py < r * c + c; ++py)
                    for (int px = i * c; px < i * c + c; ++px)
                        for (int k = 0; k < kBitmapColourCount; ++k)
                            if ((s.layerMasks[k] & m) && pic.value(px, py) == BitmapColours[k].value()) {
                                ++count;
                                break;
                            }
                bool filled = count > t;
                // h holds the first cell of the open run, or -1 when no run is open.
                if (filled && h < 0) h = i;
                else if (!filled && h >= 0) {
                    emit(h, i - 1);
                    h = -1;
                }
            }
            // Closes a run that reaches the last whole cell of the row.
            if (h >= 0) emit(h, i - 1);
            // Repeated addition, so the rows match the conversion's y values exactly.
            y = y + pitch;
        }
    }
    return out;
}

TEST_F(BitmapTest, ConversionMatchesTheAlgorithmOnRandomPictures) {
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run sees the same 40 pictures
    // and a failure repeats.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const Rgba palette[9] = {kRed, kGreen, kBlue, kYellow, kMagenta, kCyan, kWhite, kBlack, {255, 128, 0}};
    for (int round = 0; round < 40; ++round) {
        // Pictures are 1..40 pixels wide and 1..25 high.
        Image img(1 + next() % 40, 1 + next() % 25);
        // patches of one colour, so that runs of every length occur
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.at(x, y) = next() % 4 == 0 ? palette[next() % 9] : (x ? img.at(x - 1, y) : kBlack);
        BitmapPicture pic = pictureOf(img);
        BitmapInputSettings s;
        // Masks of 0..63 use all six layer bits. Size index 0..7 gives cells of 1 to 8 pixels, and
        // fill index runs 0..4.
        for (auto& mask : s.layerMasks) mask = static_cast<int32_t>(next() % 64);
        s.sizeIndex = static_cast<int32_t>(next() % 8);
        s.fillIndex = static_cast<int32_t>(next() % 5);
        SCOPED_TRACE("round " + std::to_string(round));
        auto want = referenceStrokes(pic, s);
        auto part = convertPicture(pic, s, "r");
        std::size_t groups = 0;
        for (const auto& layer : want) groups += !layer.empty();
        // When no layer gets a stroke, convertPicture returns no part.
        if (!groups) {
            EXPECT_FALSE(part);
            continue;
        }
        ASSERT_TRUE(part);
        const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
        ASSERT_EQ(painted.children.size(), groups);
        std::size_t g = 0;
        for (int L = 1; L <= 6; ++L) {
            if (want[L - 1].empty()) continue;
            // Groups appear only for layers with strokes, in ascending layer order, so g skips the
            // empty layers.
            auto got = strokesOf(*painted.children[g++], L, nearestLineDef(nominalFillWidth(s.fillIndex)));
            ASSERT_EQ(got.size(), want[L - 1].size()) << "layer " << L;
            for (std::size_t k = 0; k < got.size(); ++k) {
                ASSERT_EQ(got[k].x1, want[L - 1][k].x1);
                ASSERT_EQ(got[k].y1, want[L - 1][k].y1);
                ASSERT_EQ(got[k].x2, want[L - 1][k].x2);
                ASSERT_EQ(got[k].y2, want[L - 1][k].y2);
            }
        }
        // paintLayer alone gives the same group for one layer
        for (int L = 1; L <= 6; ++L) {
            // paintLayer appends a group only when its layer has strokes.
            GroupShape one(std::string(" PAINTED"), std::nullopt);
            paintLayer(one, L, nearestLineDef(nominalFillWidth(s.fillIndex)), pic.height, pic.width,
                       pic.pixels(), s.sizeIndex + 1, s);
            ASSERT_EQ(one.children.size(), want[L - 1].empty() ? 0u : 1u);
        }
    }
}

TEST_F(BitmapTest, APictureNeedingTooManyStrokesGivesNoPart) {
    Image img(10, 10);  // a checkerboard: 50 dots of red, one stroke each
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) img.at(x, y) = (x + y) % 2 ? kRed : kBlack;
    BitmapPicture pic = pictureOf(img);
    // Each red pixel is its own cell and its own dot. 50 strokes pass a limit of 50 and fail at
    // 49.
    EXPECT_TRUE(convertPicture(pic, BitmapInputSettings{}, "c", 50));
    EXPECT_FALSE(convertPicture(pic, BitmapInputSettings{}, "c", 49));
    BitmapInputSettings twoLayers;
    // Mask 3 puts red on layers 1 and 2, doubling the strokes to 100 against the limit.
    twoLayers.layerMasks[0] = 3;
    EXPECT_FALSE(convertPicture(pic, twoLayers, "c", 99)) << "the strokes of every layer count";
    EXPECT_TRUE(convertPicture(pic, twoLayers, "c", 100));
}

TEST_F(BitmapTest, NothingPaintedGivesNoPartAndSaysWhy) {
    Image img(4, 4, kWhite);
    img.at(0, 0) = kRed;
    BitmapPicture pic = pictureOf(img);
    // Converts with the given settings and returns the reason convertPicture records for giving no
    // part.
    auto reason = [&](const BitmapInputSettings& s, std::size_t maxStrokes = kMaxPictureStrokes) {
        ReadDiagnostics diag;
        EXPECT_FALSE(convertPicture(pic, s, "w", maxStrokes, &diag));
        return diag.problem;
    };
    BitmapInputSettings s;
    // Green, blue, yellow, magenta and cyan have layers but no pixels, so no colour that is
    // present has a layer.
    s.layerMasks = {0, 1, 2, 4, 8, 16, 0, 0};  // red, white and black go nowhere
    EXPECT_EQ(reason(s), ReadProblem::NoLayerAssigned);
    s.layerMasks[6] = 64;  // only bits 0..5 count
    EXPECT_EQ(reason(s), ReadProblem::NoLayerAssigned);
    s.sizeIndex = 7;  // cells of 8 pixels do not fit a 4 x 4 picture
    s.layerMasks[6] = 1;
    EXPECT_EQ(reason(s), ReadProblem::EmptyPart);
    s.sizeIndex = 1;  // red fills 1 of 4 pixels in its cell: not enough
    s.layerMasks = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(reason(s), ReadProblem::EmptyPart);
    s.sizeIndex = 0;
    // White goes on layer 2 and red stays on layer 1. Red's one dot plus one white run in each of
    // the four rows make 5 strokes.
    s.layerMasks[6] = 2;
    EXPECT_EQ(reason(s, 3), ReadProblem::TooLarge) << "5 strokes, 3 allowed";
    EXPECT_TRUE(convertPicture(pic, s, "w", 5));
    // paintLayer alone appends nothing for an empty layer
    GroupShape painted(std::string(" PAINTED"), std::nullopt);
    // Under the default masks no colour of this picture reaches layer 2, so nothing is appended.
    paintLayer(painted, 2, 0, pic.height, pic.width, pic.pixels(), 1, BitmapInputSettings{});
    EXPECT_TRUE(painted.empty());
    s.layerMasks = {0, 0, 0, 0, 0, 0, 1, 0};
    // White alone on layer 1 with one-pixel cells gives one run per row: 4 strokes.
    paintLayer(painted, 1, 0, pic.height, pic.width, pic.pixels(), 1, s);
    ASSERT_EQ(painted.children.size(), 1u);
    EXPECT_EQ(strokesOf(*painted.children[0], 1, 0).size(), 4u);
}

// ---- decoding ------------------------------------------------------------

Image sampleImage() {
    // 5 x 3: every colour, black, and one in-between grey, rows of odd length
    Image img(5, 3);
    // A width of 5 leaves partial bytes or padding at every depth the cases use.
    const Rgba row0[5] = {kRed, kGreen, kBlue, kYellow, kMagenta};
    const Rgba row1[5] = {kCyan, kWhite, kBlack, kRed, kRed};
    const Rgba row2[5] = {kBlack, kBlack, kWhite, kGreen, kBlue};
    for (int x = 0; x < 5; ++x) {
        img.at(x, 0) = row0[x];
        img.at(x, 1) = row1[x];
        img.at(x, 2) = row2[x];
    }
    return img;
}

TEST_F(BitmapTest, BmpEveryHeaderDepthAndCompression) {
    Image img = sampleImage();
    struct Case {
        const char* what;
        tarvtest::BmpOptions o;
    };
    // Options for tarvtest::writeBmp: header size, bits per pixel, compression code and row order.
    auto opt = [](int header, int bpp, int comp = 0, bool topDown = false) {
        tarvtest::BmpOptions o;
        o.headerSize = header;
        o.bpp = bpp;
        o.compression = comp;
        o.topDown = topDown;
        return o;
    };
    std::vector<Case> cases = {
        {"core 8", opt(12, 8)},        {"core 4", opt(12, 4)},       {"os2v2 8", opt(16, 8)},
        {"info 24", opt(40, 24)},      {"info 24 top-down", opt(40, 24, 0, true)},
        {"info 32", opt(40, 32)},      {"info 16 555", opt(40, 16)}, {"info 8", opt(40, 8)},
        {"info 4", opt(40, 4)},        {"info 8 top-down", opt(40, 8, 0, true)},
        {"rle8", opt(40, 8, 1)},       {"rle4", opt(40, 4, 2)},      {"v4 24", opt(108, 24)},
        {"v5 8", opt(124, 8)},         {"v2 24", opt(52, 24)},       {"v3 4", opt(56, 4)},
    };
    tarvtest::BmpOptions bf = opt(40, 16, 3);
    // Channel masks for 16-bit 5-6-5 pixels under compression 3.
    bf.masks[0] = 0xF800, bf.masks[1] = 0x07E0, bf.masks[2] = 0x001F;
    cases.push_back({"bit fields 565", bf});
    tarvtest::BmpOptions v5 = opt(124, 32, 3, true);
    v5.masks[0] = 0xFF, v5.masks[1] = 0xFF00, v5.masks[2] = 0xFF0000;
    cases.push_back({"v5 32 bit fields RGBA top-down", v5});
    tarvtest::BmpOptions shortPal = opt(40, 8);
    shortPal.shortPalette = true;
    cases.push_back({"palette of the used colours only", shortPal});
    for (const Case& c : cases) {
        auto pic = decode(tarvtest::writeBmp(img, c.o));
        ASSERT_TRUE(pic) << c.what;
        expectPixels(*pic, img, c.what);
    }
    // Nine pixels wide, so 1- and 2-bit rows end partway through a byte.
    Image two(9, 2, kWhite);
    two.at(3, 0) = kBlack;
    two.at(8, 1) = kBlack;
    for (int bpp : {1, 2}) {
        auto pic = decode(tarvtest::writeBmp(two, opt(40, bpp)));
        ASSERT_TRUE(pic) << bpp;
        expectPixels(*pic, two, std::to_string(bpp) + " bits");
    }
}

TEST_F(BitmapTest, BmpRunLengthDeltaAndLiteralRuns) {
    // 6 x 3, 8 bits: palette 0 black, 1 red, 2 green
    std::string pal = std::string("\0\0\0\0", 4) + std::string("\0\0\xFF\0", 4) + std::string("\0\xFF\0\0", 4);
    // Builds a BMP by hand. A 14-byte file header gives a data offset of 14 + 40 + 12, past the
    // 40-byte info header and the three 4-byte palette entries. Then come the info header for 6 x
    // 3 with the given depth and compression and 3 colours, the palette, and the runs.
    auto file = [&](int compression, int bpp, const std::string& runs) {
        std::string h;
        tarvtest::put32(h, 40);
        tarvtest::put32(h, 6);
        tarvtest::put32(h, 3);
        tarvtest::put16(h, 1);
        tarvtest::put16(h, bpp);
        tarvtest::put32(h, compression);
        tarvtest::put32(h, runs.size());
        tarvtest::put32(h, 0);
        tarvtest::put32(h, 0);
        tarvtest::put32(h, 3);
        tarvtest::put32(h, 0);
        std::string f = "BM";
        tarvtest::put32(f, 14 + 40 + 12 + runs.size());
        tarvtest::put32(f, 0);
        tarvtest::put32(f, 14 + 40 + 12);
        return f + h + pal + runs;
    };
    // bottom row: 2 red, literal green,red,green; end of line;
    // middle row: delta (3 right, 1 up) lands on the top row at x 3: 1 green; end of picture.
    std::string rle8 = std::string("\x02\x01\x00\x03\x02\x01\x02\x00\x00\x00\x00\x02\x03\x01\x01\x02\x00\x01", 18);
    Image want(6, 3);
    // Image rows are top first: row 2 is the bottom row the stream starts on, and row 0 is the top
    // row the delta reaches.
    want.at(0, 2) = want.at(1, 2) = kRed;
    want.at(2, 2) = kGreen;
    want.at(3, 2) = kRed;
    want.at(4, 2) = kGreen;
    want.at(3, 0) = kGreen;
    // Compression 1 with 8 bits. The 4-bit case below uses compression 2.
    auto pic = decode(file(1, 8, rle8));
    ASSERT_TRUE(pic);
    expectPixels(*pic, want, "rle8");
    // The same in 4 bits: run of 2 alternating 1,1; literal of 3 nibbles 2,1,2.
    std::string rle4 = std::string("\x02\x11\x00\x03\x21\x20\x00\x00\x00\x02\x03\x01\x01\x22\x00\x01", 16);
    pic = decode(file(2, 4, rle4));
    ASSERT_TRUE(pic);
    expectPixels(*pic, want, "rle4");
    // A stream cut short keeps what it drew; runs past the row end are clipped.
    pic = decode(file(1, 8, std::string("\x09\x01", 2)));
    // Only the bottom row is expected red; the rest keep the expected image's initial value.
    ASSERT_TRUE(pic);
    Image cut(6, 3);
    for (int x = 0; x < 6; ++x) cut.at(x, 2) = kRed;
    expectPixels(*pic, cut, "rle8 cut");
}

TEST_F(BitmapTest, DamagedOrHostileFilesGiveNone) {
    Image img = sampleImage();
    tarvtest::BmpOptions o;
    std::string good = tarvtest::writeBmp(img, o);
    ASSERT_TRUE(decode(good));
    // Returns the good file with v written as 4 little-endian bytes at offset at.
    auto patched = [&](std::size_t at, uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
        return s;
    };
    // Cutting 20 bytes removes pixel data and fails. A single missing padding byte at the end is
    // tolerated.
    EXPECT_FALSE(decode(good.substr(0, good.size() - 20))) << "rows missing";
    EXPECT_TRUE(decode(good.substr(0, good.size() - 1))) << "only the last row's padding missing";
    EXPECT_FALSE(decode(patched(18, 0))) << "width 0";
    EXPECT_FALSE(decode(patched(18, 0x7FFFFFFF))) << "huge width";
    EXPECT_FALSE(decode(patched(22, 0x80000000))) << "most negative height";
    // A width of 20000 with the sample's 3 rows is 60000 pixels, one over a cap of 59999. The cut
    // to 60 bytes shows the refusal comes before any rows are read.
    EXPECT_FALSE(decode(patched(18, 20000).substr(0, 60), uint64_t(20000) * 3 - 1)) << "over the cap";
    EXPECT_FALSE(decode(patched(14, 2000))) << "header longer than the file";
    EXPECT_FALSE(decode(patched(30, 7))) << "unknown compression";
    std::string planes = good;
    planes[26] = 2;
    EXPECT_FALSE(decode(planes));
    // Every prefix of the file is decoded, and only the absence of a crash is checked.
    for (std::size_t n = 0; n < good.size(); ++n) decode(good.substr(0, n));  // no crash at any length
    // A BMP header claiming 60000 x 60000 in a 60-byte file stays refused.
    EXPECT_FALSE(decode(patched(22, 60000).substr(0, 60)));
    // Icons and other files are not pictures.
    EXPECT_FALSE(decode(std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14) + std::string(100, '\0')));
    EXPECT_FALSE(decode("hello, world"));
    EXPECT_FALSE(decode(""));
    // GIF, JPEG and PNG: truncated, or with a huge claimed size.
    std::string gif = tarvtest::writeGif(2, 2, {kBlack, kRed}, {{0, 0, Image(2, 2, kRed), -1}});
    ASSERT_TRUE(decode(gif));
    std::string hugeGif = gif;
    // Bytes 6..9 hold the screen width and height, so 0xFF in each claims 65535 x 65535.
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = char(0xFF);
    EXPECT_FALSE(decode(hugeGif));
    std::string jpeg = tarvtest::writeFlatJpeg(16, 16, kRed, false);
    ASSERT_TRUE(decode(jpeg));
    // 16 x 16 is 256 pixels, one over a cap of 255.
    EXPECT_FALSE(decode(jpeg, 255)) << "over the cap";
    std::string badTable = jpeg;  // a Huffman table claiming 16 x 255 codes
    std::size_t dht = badTable.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    // After the marker, the 2-byte length and the table byte come the 16 code counts, and each
    // becomes 255.
    for (int i = 0; i < 16; ++i) badTable[dht + 5 + i] = char(0xFF);
    EXPECT_FALSE(decode(badTable));
    std::string png = tarvtest::writePng(Image(3, 3, kRed));
    ASSERT_TRUE(decode(png));
    for (const std::string* s : {&gif, &jpeg, &png})
        for (std::size_t n = 0; n < s->size(); ++n) decode(s->substr(0, n));
}

TEST_F(BitmapTest, APngWhoseDataInflateFarBeyondItsSizeIsRefusedBeforeInflating) {
    // A 1x1 picture whose data inflate to 32 MiB (a file of about 32 KiB).
    const std::string bomb = tarvtest::writePng(Image(1, 1, kRed), std::size_t(32) << 20);
    // Keeps the file small, so the refusal has to come from the header's size against the inflated
    // data, not from the file's length.
    ASSERT_LT(bomb.size(), std::size_t(64) << 10);
    ReadDiagnostics diag;
    EXPECT_FALSE(decodePicture(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size(), kMaxPicturePixels, &diag));
    EXPECT_EQ(diag.problem, ReadProblem::PictureUnreadable);
    EXPECT_EQ(diag.detail, "the picture's data inflate to more than its size");
    // Exactly the rows the header gives, interlaced or not, decode.
    EXPECT_TRUE(decode(tarvtest::writePng(Image(37, 5, kRed))));
}

TEST_F(BitmapTest, GifFirstFrameJpegAndPngWithAlpha) {
    // Animated: the second frame paints everything green; the first frame shows.
    Image first(4, 3, kBlack);
    first.at(1, 1) = kRed;
    // Both frames cover the whole screen with no transparent index (-1). Only the first may reach
    // the picture.
    std::string gif = tarvtest::writeGif(4, 3, {kBlack, kRed, kGreen},
                                         {{0, 0, first, -1}, {0, 0, Image(4, 3, kGreen), -1}});
    auto pic = decode(gif);
    ASSERT_TRUE(pic);
    expectPixels(*pic, first, "gif first frame");

    for (bool progressive : {false, true}) {
        auto bytes = tarvtest::writeFlatJpeg(16, 8, kRed, progressive);
        // loadPicture returns reduced values, so every pixel of the flat red JPEG is exactly 0xFF,
        // progressive or not.
        auto jp = loadPicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(jp) << progressive;
        EXPECT_EQ(jp->width, 16);
        EXPECT_EQ(jp->height, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(jp->value(x, y), 0xFFu) << x << "," << y;
        // Red alone, bit 0.
        EXPECT_EQ(presentColours(*jp), 1u);
    }

}

// Transparent pixels of GIF and PNG files are background: never painted,
// whatever goes to a layer, black and white included.
TEST_F(BitmapTest, TransparentPixelsAreBackground) {
    BitmapInputSettings everything;
    // All six layer bits for every colour, black and white included.
    everything.layerMasks.fill(0x3F);
    // GIF: index 2 (green) is transparent; a frame smaller than the picture
    // leaves the rest transparent too.
    Image t(3, 1, kRed);
    t.at(1, 0) = kGreen;
    t.at(2, 0) = kBlack;
    // A 4-wide screen holds a 3-wide frame at 0,0 with transparent index 2. Pixel 1 (green) and
    // pixel 3, outside the frame, become background.
    std::string gif = tarvtest::writeGif(4, 1, {kBlack, kRed, kGreen}, {{0, 0, t, 2}});
    // PNG: alpha 0, 128 and 192 are background, 193 and 255 are the colour
    // as it stands (not mixed with anything).
    Image a(5, 1, kWhite);
    // Alpha up to 192 is background. From 193 the pixel keeps its colour, which reduction then
    // makes pure, so (200,10,10,193) becomes red.
    a.at(0, 0).a = 0;
    a.at(1, 0) = {0, 0, 0, 128};
    a.at(2, 0).a = 192;
    a.at(3, 0) = {200, 10, 10, 193};
    a.at(4, 0) = {0, 0, 0, 255};
    std::string png = tarvtest::writePng(a);
    struct Case {
        const char* what;
        const std::string& bytes;
        std::vector<uint32_t> values;  // after reduction, left to right
        uint32_t present;
    } cases[] = {
        {"gif", gif, {0xFF, kBackgroundValue, 0, kBackgroundValue}, 1u | 1u << kBlackRow},
        {"png", png, {kBackgroundValue, kBackgroundValue, kBackgroundValue, 0xFF, 0}, 1u | 1u << kBlackRow},
    };
    const double w = 0.1, pitch = 0.84 * w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pic = loadPicture(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        ASSERT_TRUE(pic);
        ASSERT_EQ(pic->width, int(c.values.size()));
        for (int x = 0; x < pic->width; ++x) EXPECT_EQ(pic->value(x, 0), c.values[x]) << x;
        EXPECT_EQ(presentColours(*pic), c.present);
        auto part = convertPicture(*pic, everything, c.what);
        ASSERT_TRUE(part);
        // Every layer gets a stroke per run of opaque pixels; the
        // transparent ones break the runs.
        const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
        ASSERT_EQ(painted.children.size(), 6u);
        std::vector<double> starts;
        for (const Stroke& st : strokesOf(*painted.children[0], 1, 0)) starts.push_back(st.x1);
        std::vector<double> want;
        // A run starts at the first pixel or right after a background pixel. For the GIF that is x
        // 0 and x 2; for the PNG, x 3.
        for (int x = 0; x < pic->width; ++x)
            if (c.values[x] != kBackgroundValue && (x == 0 || c.values[x - 1] == kBackgroundValue))
                want.push_back(w / 2 + x * pitch);
        EXPECT_EQ(starts, want);
    }
}

// The rows of cells a part's " LINES" group covers on one layer, drawn
// back into a mask (cell size 1, default fill line): 1 where a stroke passes.
std::vector<std::vector<int>> rasterOf(const GroupShape& lines, int width, int height) {
    // Inverts the stroke layout: row = round((y - w/2)/pitch) and start = round((x - w/2)/pitch).
    // The end is the start for a dot under 0.01 long, else round(x2/pitch). A stroke from 0.134 to
    // 0.42 marks cells 1 to 5.
    const double w = 0.1, pitch = 0.84 * w;
    std::vector<std::vector<int>> mask(height, std::vector<int>(width, 0));
    for (const auto& c : lines.children) {
        const auto& l = static_cast<const LineShape&>(*c);
        int row = static_cast<int>(std::lround((l.y - w / 2) / pitch));
        int from = static_cast<int>(std::lround((l.x - w / 2) / pitch));
        int to = l.x2 - l.x < 0.01 ? from : static_cast<int>(std::lround(l.x2 / pitch));
        for (int x = from; x <= to; ++x) mask.at(row).at(x) = 1;
    }
    return mask;
}

// Black ink: most logos are black on white, written as 1-bit files. Black
// on the top silkscreen paints the logo itself, stroke by stroke.
TEST_F(BitmapTest, BlackInkPaintsALogoWhereItIsBlack) {
    // A "T" of 7 x 4 pixels, top row first: .#####. / ...#... / ...#... / .......
    Image img(7, 4, kWhite);
    // The bar is image row 0, which is picture row 3, and the stem is picture rows 1 and 2. Image
    // row 3, picture row 0, is all white.
    for (int x = 1; x <= 5; ++x) img.at(x, 0) = kBlack;
    img.at(3, 1) = img.at(3, 2) = kBlack;
    tarvtest::BmpOptions oneBit;
    oneBit.bpp = 1;
    std::string bytes = tarvtest::writeBmp(img, oneBit);
    auto pic = loadPicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(pic);
    // A 1-bit file decodes to white (bit 6) and black only.
    EXPECT_EQ(presentColours(*pic), 1u << 6 | 1u << kBlackRow);
    BitmapInputSettings s;
    ReadDiagnostics diag;
    EXPECT_FALSE(convertPicture(*pic, s, "t.bmp", kMaxPictureStrokes, &diag)) << "black is unassigned by default";
    EXPECT_EQ(diag.problem, ReadProblem::NoLayerAssigned);

    s.layerMasks[kBlackRow] = 4;  // layer 3, the top silkscreen
    auto part = convertPicture(*pic, s, "t.bmp");
    ASSERT_TRUE(part);
    const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
    ASSERT_EQ(painted.children.size(), 1u);
    const double w = 0.1, pitch = 0.84 * w;
    const double y1 = w / 2 + pitch, y2 = y1 + pitch, y3 = y2 + pitch;  // the bottom row is empty
    auto strokes = strokesOf(*painted.children[0], 3, 0);
    // Rows from the bottom: the two stem dots at cell 3, then the bar from cell 1 to cell 5.
    const std::vector<Stroke> want = {{w / 2 + 3 * pitch, y1, w / 2 + 3 * pitch + 0.001, y1},
                                      {w / 2 + 3 * pitch, y2, w / 2 + 3 * pitch + 0.001, y2},
                                      {w / 2 + pitch, y3, 5 * pitch, y3}};
    ASSERT_EQ(strokes.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(strokes[k].x1, want[k].x1) << k;
        EXPECT_EQ(strokes[k].y1, want[k].y1) << k;
        EXPECT_EQ(strokes[k].x2, want[k].x2) << k;
        EXPECT_EQ(strokes[k].y2, want[k].y2) << k;
    }
    // Black and white on two layers: the groups come in layer order, and
    // together they cover every pixel once.
    s.layerMasks[6] = 1;
    part = convertPicture(*pic, s, "t.bmp");
    ASSERT_TRUE(part);
    const auto& both = static_cast<const GroupShape&>(*part->children[0]);
    ASSERT_EQ(both.children.size(), 2u);
    // Layer 1 (white) comes before layer 3 (black).
    auto white = rasterOf(static_cast<const GroupShape&>(*both.children[0]), 7, 4);
    auto black = rasterOf(static_cast<const GroupShape&>(*both.children[1]), 7, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) {
            // Each pixel has to lie in exactly one of the two masks.
            bool isBlack = pic->value(x, y) == 0;
            EXPECT_EQ(black[y][x], isBlack) << x << "," << y;
            EXPECT_EQ(white[y][x], !isBlack) << x << "," << y;
        }
}

TEST_F(BitmapTest, ACorpusLogoBecomesSilkscreenWhereItIsBlack) {
    const std::string file = std::string(TARV_CORPUS_DIR) + "/pictures/irkit_logo.bmp";
    // Skipped when the corpus folder is not present.
    if (!std::ifstream(file)) GTEST_SKIP() << "corpus absent";
    LineReader in;
    ASSERT_TRUE(in.open(file, LineReader::Mode::Raw));
    auto pic = loadPicture(in);
    ASSERT_TRUE(pic);
    EXPECT_EQ(presentColours(*pic), 1u << 6 | 1u << kBlackRow) << "1 bit: black on white";
    // Default settings assign neither black nor white, so there is no part.
    EXPECT_FALSE(convertPicture(*pic, BitmapInputSettings{}, "irkit_logo.bmp")) << "as it was: no part";
    BitmapInputSettings s;
    s.layerMasks[kBlackRow] = 4;
    auto part = convertPicture(*pic, s, "irkit_logo.bmp");
    ASSERT_TRUE(part);
    const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
    ASSERT_EQ(painted.children.size(), 1u);
    auto mask = rasterOf(static_cast<const GroupShape&>(*painted.children[0]), pic->width, pic->height);
    int black = 0;
    for (int y = 0; y < pic->height; ++y)
        for (int x = 0; x < pic->width; ++x) {
            black += pic->value(x, y) == 0;
            ASSERT_EQ(mask[y][x], pic->value(x, y) == 0) << x << "," << y;
        }
    EXPECT_GT(black, 500);
    // tarvlib clip with black as the eighth mask writes the same bytes.
    std::vector<uint8_t> block = clipboardBlock(*part, false);
    std::string out;
    // Runs the command-line tool on the same file, choosing part 0, with the eighth mask putting
    // black on layer 3. stderr is discarded and stdout is compared byte for byte with the
    // in-process block.
    ASSERT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " clip '" + file +
                                       "' --index 0 --layers 1,2,4,8,16,32,0,4 2>/dev/null", out), 0);
    EXPECT_EQ(out, std::string(block.begin(), block.end()));
}

// A progressive JPEG may repeat refinement scans, each a few bytes that
// make the decoder walk every block again. The work of the scans is
// bounded, so a file with many of them ends quickly with a reason.
TEST_F(BitmapTest, ProgressiveJpegScansAreBoundedByTheirWork) {
    Image img(64, 64, kWhite);
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) img.at(x, y) = kRed;
    // Loads under a chosen cap, which also bounds the work of the scans.
    auto load = [](const std::string& bytes, uint64_t cap, ReadDiagnostics* diag = nullptr) {
        return loadPicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cap, diag);
    };
    std::string plain = tarvtest::writeJpeg(img, true);
    auto pic = load(plain, kMaxPicturePixels);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->value(32, 32), 0xFFu);
    EXPECT_EQ(pic->value(4, 60), 0xFFFFFFu);
    // libjpeg's ten scans visit 16,320 coefficients here, each repeated
    // refinement 4,032 more (64 luminance blocks, 63 coefficients each). A
    // cap of 4,096 pixels allows 16 visits a pixel, 65,536: twelve repeats
    // pass, the thirteenth does not.
    const uint64_t tight = 64 * 64;
    // Ten scans cost 16,320 visits. Twelve repeats add 48,384 for 64,704, under 65,536, while
    // thirteen reach 68,736.
    EXPECT_TRUE(load(plain, tight));
    EXPECT_TRUE(load(tarvtest::writeJpeg(img, true, 12), tight));
    std::string thirteen = tarvtest::writeJpeg(img, true, 13);
    ReadDiagnostics diag;
    EXPECT_FALSE(load(thirteen, tight, &diag));
    EXPECT_EQ(diag.problem, ReadProblem::TooLarge);
    // Ten scans plus thirteen repeats make the 23 the detail names.
    EXPECT_NE(diag.detail.find("23 scans"), std::string::npos) << diag.detail;
    EXPECT_TRUE(load(thirteen, kMaxPicturePixels)) << "the viewer's cap allows far more";
    // Scans beyond a thousand are refused whatever their work.
    diag = ReadDiagnostics();
    EXPECT_FALSE(load(tarvtest::writeJpeg(img, true, kMaxJpegScans), kMaxPicturePixels, &diag));
    EXPECT_EQ(diag.problem, ReadProblem::TooLarge);
    EXPECT_EQ(diag.detail, "more than 1000 scans");
}

// Memory running out while a picture is read or converted ends the load
// with OutOfMemory and nothing left behind. Each large block is refused in
// turn through the allocation check, for every decoder.
TEST_F(BitmapTest, AllocationFailuresEndTheLoadWithAReason) {
    Image img(40, 30, kRed);
    // Row 3 is transparent in the PNG. The GIF marks it with black, its transparent index 0, and
    // BMP and JPEG use the opaque copy.
    for (int x = 0; x < 40; ++x) img.at(x, 3).a = 0;
    Image opaque = img;
    for (Rgba& px : opaque.px) px.a = 255;
    Image gifFrame = opaque;  // black is the transparent index
    for (int x = 0; x < 40; ++x) gifFrame.at(x, 3) = kBlack;
    struct Case {
        const char* name;
        std::string bytes;
        int blocks;  // large blocks the load asks for
    } cases[] = {
        {"a.bmp", tarvtest::writeBmp(opaque, {}), 3},  // file, pixels, conversion rows
        {"a.png", tarvtest::writePng(img), 4},         // and the transparency mask
        {"a.gif", tarvtest::writeGif(40, 30, {kBlack, kRed}, {{0, 0, gifFrame, 0}}), 4},
        {"a.jpg", tarvtest::writeJpeg(opaque, true), 3},
    };
    // Every colour on every layer, so conversion runs and asks for its blocks too.
    bitmapInputSettings().layerMasks.fill(0x3F);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        int asked = 0;
        // Refuses the first large request, then the second, and so on. asked counts requests, and
        // the check fails only the one numbered refuse. Once refuse reaches the number of
        // requests, nothing was refused: the part must load and the count must equal blocks.
        for (int refuse = 0;; ++refuse) {
            asked = 0;
            setPictureAllocationCheck([&](std::size_t) { return asked++ != refuse; });
            ReadDiagnostics diag;
            auto part = loadPart(PictureFile, path, c.name, nullptr, nullptr, &diag);
            // Cleared right after each load, so later loads and tests allocate normally.
            setPictureAllocationCheck(nullptr);
            if (refuse >= asked) {
                EXPECT_TRUE(part) << "nothing refused";
                EXPECT_EQ(refuse, c.blocks);
                break;
            }
            EXPECT_FALSE(part) << "block " << refuse;
            EXPECT_EQ(diag.problem, ReadProblem::OutOfMemory) << "block " << refuse;
        }
    }
}

// ---- listing, loading, the command line -----------------------------------

TEST_F(BitmapTest, ListingRunsTheSettingsOnlyForADecodedPicture) {
    Image img(4, 2, kRed);
    img.at(0, 0) = kWhite;
    std::string logo = dir.write("logo.bmp", tarvtest::writeBmp(img, {}));
    std::string icon = dir.write("icon.ico", std::string("\0\0\1\0\1\0", 6) + std::string(60, '\0'));
    std::string photo = dir.write("photo.jpeg", tarvtest::writeFlatJpeg(8, 8, kGreen, false));
    int runs = 0;
    uint32_t present = 0;
    std::string listed;
    // Called with the decoded picture and its name. It records both and puts white on layer 3 in
    // the shared settings, which the later loadPart reads.
    BitmapSettingsRunner runner = [&](const BitmapPicture& pic, const std::string& name) {
        ++runs;
        // While the runner runs, the settings point at the picture being listed.
        EXPECT_EQ(bitmapInputSettings().currentPicture, &pic);
        present = presentColours(pic);
        listed = name;
        bitmapInputSettings().layerMasks[6] = 4;  // the user puts white on layer 3
    };
    auto listWith = [&](const std::string& path) {
        LineReader in;
        EXPECT_TRUE(in.open(path, LineReader::Mode::Raw));
        EXPECT_EQ(detectLibraryKind(in, path), PictureFile);
        return listPicture(in, path, runner);
    };
    EXPECT_EQ(listWith(logo), "logo.bmp");
    EXPECT_EQ(runs, 1);
    // Red is bit 0 and white bit 6.
    EXPECT_EQ(present, 1u | 64u);
    EXPECT_EQ(listed, "logo.bmp");
    EXPECT_EQ(bitmapInputSettings().currentPicture, nullptr) << "freed after the dialog";
    // The dispatch lists the name alone, without decoding.
    EXPECT_EQ(listParts(logo), (std::vector<std::string>{"logo.bmp"}));
    EXPECT_EQ(runs, 1);
    auto part = loadPart(PictureFile, logo, "logo.bmp");
    ASSERT_TRUE(part);
    const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
    // Red on layer 1, and white on layer 3 from the runner's change.
    ASSERT_EQ(painted.children.size(), 2u);
    // Only image pixel (0,0) is white, so it gives a single dot.
    EXPECT_EQ(strokesOf(*painted.children[1], 3, 0).size(), 1u) << "white on layer 3";

    // An icon is listed but gives neither the dialog nor a part.
    EXPECT_EQ(listWith(icon), "icon.ico");
    EXPECT_EQ(listParts(icon), (std::vector<std::string>{"icon.ico"}));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(loadPart(PictureFile, icon, "icon.ico"));

    EXPECT_EQ(listWith(photo), "photo.jpeg");
    EXPECT_EQ(runs, 2);
    // Green alone, bit 1.
    EXPECT_EQ(present, 2u);
    EXPECT_TRUE(loadPart(PictureFile, photo, "photo.jpeg"));
}

TEST_F(BitmapTest, CorpusPicturesDecodeConvertAndCopy) {
    const std::string corpus = std::string(TARV_CORPUS_DIR) + "/pictures/";
    struct Case {
        const char* file;
        int width, height;
        bool paints;  // the photograph holds no colour above 192 in any pure mix
    } cases[] = {{"irkit_logo.bmp", 72, 72, true}, {"adafruit_jpg_test.jpg", 48, 48, false},
                 {"image-gif_interlaced.gif", 540, 330, true}};
    if (!std::ifstream(corpus + cases[0].file)) GTEST_SKIP() << "corpus absent";
    BitmapInputSettings all;  // the seven colours everywhere, black nowhere
    all.layerMasks.fill(0x3F);
    all.layerMasks[kBlackRow] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LineReader in;
        // Opened in Text mode here, Raw in the other tests.
        ASSERT_TRUE(in.open(corpus + c.file, LineReader::Mode::Text));
        auto pic = loadPicture(in);
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic->width, c.width);
        EXPECT_EQ(pic->height, c.height);
        auto part = convertPicture(*pic, all, c.file);
        // A part exists exactly when some colour other than black is present, since black has no
        // layer here.
        EXPECT_EQ((presentColours(*pic) & ~(1u << kBlackRow)) != 0, c.paints);
        ASSERT_EQ(part != nullptr, c.paints);
        if (!part) continue;
        EXPECT_EQ(part->name, OptText(c.file));
        // Both the plain and the mirrored block are produced, each over 100 bytes.
        EXPECT_GT(clipboardBlock(*part, false).size(), 100u);
        EXPECT_GT(clipboardBlock(*part, true).size(), 100u);
    }
}

TEST_F(BitmapTest, CommandLineConvertsWithTheGivenSettings) {
    // The ini goes to every command through --ini, and the in-process configuration loads the same
    // file.
    std::string ini = dir.write("tarv.ini", "t\n[SwapLayer]\nLayer1:7\n");
    loadHostConfig(ini);
    Image img(100, 50, kBlack);
    for (int y = 10; y < 30; ++y)
        for (int x = 5; x < 60; ++x) img.at(x, y) = (x / 7 + y / 5) % 2 ? kRed : kWhite;
    std::string file = dir.write("logo.bmp", tarvtest::writeBmp(img, {}));
    auto run = [&](const std::string& args, std::string& out) {
        return tarvtest::runCapture(std::string(TARV_TARVLIB) + " --ini '" + ini + "' " + args + " 2>/dev/null", out);
    };
    std::string out;
    EXPECT_EQ(run("sizes " + file, out), 0);
    // With the default fill this is the same list as SizeList's 100 x 50 case.
    EXPECT_EQ(out, "8.4 X 4.2\n4.2 X 2.1\n2.8 X 1.4\n2.1 X 1.1\n");
    EXPECT_EQ(run("sizes " + file + " --fill 4", out), 0);
    // Fill 4 is 0.2, so 100 pixels at 0.168 give 16.8.
    EXPECT_EQ(out.substr(0, 22), "16.8 X 8.4\n8.4 X 4.2\n5");
    EXPECT_EQ(run("list " + file + " --layers 1,2,4,8,16,32,4", out), 0);
    EXPECT_EQ(out, "logo.bmp\n");
    // A PNG named with an upper-case extension is still a PictureFile.
    EXPECT_EQ(run("kind " + dir.write("p.PNG", tarvtest::writePng(img)), out), 0);
    EXPECT_EQ(out, "PictureFile\n");

    // The block of the same conversion in this process, plain and mirrored.
    BitmapPicture pic = pictureOf(img);
    // This side converts the Image directly while the command decodes the written BMP. Equal
    // blocks therefore also show the file keeps every pixel.
    reduceColours(pic);
    BitmapInputSettings s;
    // Red on layers 1 and 2 and white on layer 6, with fill 3 and cells of 2 pixels, matching the
    // command's flags.
    s.layerMasks = {3, 0, 0, 0, 0, 0, 32};
    s.fillIndex = 3;
    s.sizeIndex = 1;
    auto part = convertPicture(pic, s, "logo.bmp");
    ASSERT_TRUE(part);
    for (bool mirror : {false, true}) {
        std::vector<uint8_t> block = clipboardBlock(*part, mirror);
        // The part is chosen once by name and once by --index 0, and both must write the same
        // block.
        std::string args = "clip " + file + " logo.bmp --layers 3,0,0,0,0,0,32 --fill 3 --size 1";
        EXPECT_EQ(run(args + (mirror ? " --mirror" : ""), out), 0);
        EXPECT_EQ(out, std::string(block.begin(), block.end())) << "mirror " << mirror;
        EXPECT_EQ(run("clip " + file + " --index 0 --size 1 --fill 3 --layers 3,0,0,0,0,0,32" +
                          (mirror ? " --mirror" : ""), out), 0);
        EXPECT_EQ(out, std::string(block.begin(), block.end()));
    }
    // dump shows the same tree: layers 1, 2 (red) and 6 (white), strokes of index 3's width
    EXPECT_EQ(run("dump " + file + " logo.bmp --json --layers 3,0,0,0,0,0,32 --fill 3 --size 1", out), 0);
    const auto& painted = static_cast<const GroupShape&>(*part->children[0]);
    ASSERT_EQ(painted.children.size(), 3u);
    const auto& first = static_cast<const LineShape&>(*static_cast<const GroupShape&>(*painted.children[0]).children[0]);
    char expect[200];
    // %.17g prints enough digits to fix a double, so the dump must carry the coordinate unrounded.
    std::snprintf(expect, sizeof expect, "{\"kind\":\"line\",\"x\":%.17g,\"y\":%.17g", first.x, first.y);
    EXPECT_NE(out.find(expect), std::string::npos) << expect;
    EXPECT_NE(out.find("\"name\":\" PAINTED\""), std::string::npos);
    EXPECT_EQ(run("render " + file + " --index 0 --size 64x64 -o " + dir.path("r.png"), out), 0)
        << "render keeps --size WxH";

    // An eighth mask paints black; left out (or 0) it changes nothing.
    std::string seven, eight;
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 1,2,4,8,16,32,0", seven), 0);
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 1,2,4,8,16,32,0,0", eight), 0);
    // Seven masks act like eight whose last is 0: black stays unassigned.
    EXPECT_EQ(seven, eight);
    BitmapInputSettings ink;
    ink.layerMasks = {0, 0, 0, 0, 0, 0, 0, 4};
    // Black alone, on layer 3.
    part = convertPicture(pic, ink, "logo.bmp");
    ASSERT_TRUE(part);
    std::vector<uint8_t> inked = clipboardBlock(*part, false);
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 0,0,0,0,0,0,0,4", out), 0);
    EXPECT_EQ(out, std::string(inked.begin(), inked.end()));
    // With nothing assigned to a colour of the picture the reason goes to stderr.
    std::string err;
    // 2>&1 >/dev/null sends stderr to the capture and stdout away. Red, white and black get no
    // layer, and the colours that do are absent, so the exit status is 1.
    EXPECT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " --ini '" + ini + "' clip " + file +
                                       " logo.bmp --layers 0,1,1,1,1,1,0,0 2>&1 >/dev/null", err), 1);
    EXPECT_EQ(err, "tarvlib: " + file + ": part \"logo.bmp\": no colour of the picture is assigned to a layer\n");

    // Errors: bad settings are usage errors; a picture has only its own name.
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 1,2,3", out), 2);
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 1,2,4,8,16,32,64", out), 2);
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 1,2,4,8,16,32,0,0,0", out), 2);
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 1,2,4,8,16,32,0,", out), 2);
    EXPECT_EQ(run("clip " + file + " logo.bmp --fill 5", out), 2);
    EXPECT_EQ(run("clip " + file + " logo.bmp --size 8", out), 2);
    // Exit status 1 when the run fails: a name other than the file's own, or nothing painted.
    EXPECT_EQ(run("clip " + file + " other.bmp", out), 1);
    EXPECT_EQ(run("clip " + file + " logo.bmp --layers 0,0,0,0,0,0,0", out), 1) << "nothing painted";
    // A truncated GIF that cannot be decoded.
    std::string broken = dir.write("broken.gif", "GIF89a\x05");
    EXPECT_EQ(run("sizes " + broken, out), 1);
    EXPECT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " sizes " + broken + " 2>&1", err), 1);
    EXPECT_EQ(err, "tarvlib: " + broken + " could not be decoded: the picture cannot be read: damaged\n");
    // The ini file, which is not a picture, gives status 3.
    EXPECT_EQ(run("sizes " + ini, out), 3);
}

}  // namespace
