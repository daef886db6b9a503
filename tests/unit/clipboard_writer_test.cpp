/*
 * Checks the bytes clipboardBlock writes for a part tree, reading fields back with little-endian
 * helpers at offsets added up from record sizes. A block is the top group's record, followed by a
 * 6-byte zero terminator and 8 zero bytes, so its size is the top length plus 14. That record
 * holds a length word covering the whole record, a type word, name and comment fields, a text
 * record or 6-byte placeholder, the child records and a 6-byte closing record. A text field is a
 * 16-bit word counting itself, the bytes and a zero byte, rounded up to 4; an absent text is the
 * word 2 alone. Mirroring negates x, changes angles and maps layers through the host
 * configuration's swap table.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"

using namespace tarv;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads a little-endian 32-bit value; the top byte is shifted as unsigned so that a set high bit
// cannot overflow int.
int32_t i32(const Bytes& b, size_t at) {
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}
// Reads a signed little-endian 16-bit word.
int16_t i16(const Bytes& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }
// Rebuilds the 8 little-endian bytes into one integer and copies its bits into a double, which
// assumes IEEE 754 binary64, as the 0xF8, 0x3F and 0xC0 bytes of the R1 block also do.
double f64(const Bytes& b, size_t at) {
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[at + i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

class ClipboardWriterTest : public ::testing::Test {
protected:
    // Clears the swap table, so mirrored layers follow the unconfigured mapping unless a test sets
    // one.
    void SetUp() override { hostConfig().reset(); }
};

// A one-land part named R1 with no comment, used for the full reference block.
std::unique_ptr<GroupShape> r1Part() {
    auto part = std::make_unique<GroupShape>(std::string("R1"), std::nullopt);
    part->appendChild(std::make_unique<LandShape>(Point{1.5, -2.0}, 3, 1));
    return part;
}

TEST_F(ClipboardWriterTest, R1PartIsA74ByteBlock) {
    auto part = r1Part();
    // recordSize counts the top record only: 6 header + 8 name + 2 comment + 6 placeholder + 32
    // land + 6 closing = 60. The block adds 14 bytes to that.
    EXPECT_EQ(recordSize(*part), 60);
    const Bytes expected = {
        0x3C, 0, 0, 0, 5, 0,                       // group: length 60, type 5
        8, 0, 'R', '1', 0, 0, 0, 0,                // name field, w = 8
        2, 0,                                      // no comment
        6, 0, 0, 0, 0, 0,                          // no text record: placeholder
        32, 0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 0, 0, // land: length, type, size 3, layer 1, pin 0
        0, 0, 0, 0, 0, 0, 0xF8, 0x3F,              // x = 1.5
        0, 0, 0, 0, 0, 0, 0, 0xC0,                 // y = -2
        2, 0,                                      // no pin name
        6, 0, 0, 0, 0, 0,                          // closing record
        0, 0, 0, 0, 0, 0,                          // terminator
        0, 0, 0, 0, 0, 0, 0, 0,                    // the 8 bytes after it
    };
    EXPECT_EQ(clipboardBlock(*part, false), expected);

    // Mirroring changes two bytes: the land's layer word, 8 bytes into the land at 22, and the
    // sign byte of x, the last byte of the double at 22 + 14.
    Bytes mirrored = expected;
    mirrored[22 + 8] = 2;        // layer 1 becomes 2
    mirrored[22 + 14 + 7] = 0xBF;  // x = -1.5
    EXPECT_EQ(clipboardBlock(*part, true), mirrored);
}

TEST_F(ClipboardWriterTest, PinNameFields) {
    // The field word and the record length round differently. The field is n + 3 rounded up to 4,
    // while the record is 32 plus n + 1 rounded up to 4, so "ABCDEF" gives a field of 12 and a
    // record of 40.
    struct Case {
        const char* name;
        int32_t recordLength;
        int16_t fieldLength;
    } cases[] = {{"A", 36, 4}, {"AB", 36, 8}, {"ABC", 36, 8}, {"ABCD", 40, 8}, {"ABCDEF", 40, 12}};
    for (const Case& c : cases) {
        GroupShape part(std::nullopt, std::nullopt);
        auto land = std::make_unique<LandShape>(Point{0, 0}, 0, 1);
        // 40000 does not fit in 16 bits, so the writer keeps 40000 - 65536 = -25536 and
        // sign-extends it into the 32-bit pin field.
        land->setPin(40000, c.name);
        part.appendChild(std::move(land));
        Bytes b = clipboardBlock(part, false);
        const size_t r = 6 + 2 + 2 + 6;  // after the group header, two absent texts, placeholder
        EXPECT_EQ(i32(b, r), c.recordLength) << c.name;
        EXPECT_EQ(i32(b, r + 10), -25536) << "the pin number keeps its low 16 bits";
        EXPECT_EQ(i16(b, r + 30), c.fieldLength) << c.name;
        size_t n = std::strlen(c.name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[r + 32]), n), c.name);
        EXPECT_EQ(b[r + 32 + n], 0);
        // The top length is the 6-byte header, 2 each for the absent name and comment, the 6-byte
        // placeholder, the land and the 6-byte closing record.
        EXPECT_EQ(i32(b, 0), 6 + 2 + 2 + 6 + c.recordLength + 6);
        EXPECT_EQ(b.size(), static_cast<size_t>(i32(b, 0)) + 14);
    }
}

// Writes one record of each kind and checks it field by field, plain and mirrored; p walks through
// the records by their lengths.
TEST_F(ClipboardWriterTest, EveryPrimitiveKindPlainAndMirrored) {
    // An empty but present comment takes a field of 4: the word, no bytes and the zero byte, 3
    // bytes rounded up.
    GroupShape part(std::nullopt, std::string(""));
    part.appendChild(std::make_unique<LandShape>(Point{1, 2}, 4, 3, 1));
    part.appendChild(std::make_unique<LineShape>(Point{1, 2}, Point{-3, 4}, 5, 1, 1));
    // This line is round where the previous one is square, and has layer 40 and pin 2 named P, so
    // its record is 52 bytes instead of 48.
    auto line = std::make_unique<LineShape>(Point{1, 2}, Point{-3, 4}, 5, 40, 0);
    line->setPin(2, "P");
    part.appendChild(std::move(line));
    // The angles are given in degrees; 0 and 90 are written as 0 and kPi / 2.
    part.appendChild(std::make_unique<ArcShape>(Point{0.5, 0.25}, 2, 24, 1, 0, 90));
    part.appendChild(std::make_unique<RectShape>(Point{-1, -2}, 6, 7, 3, 1, 0, 9, std::string("Q")));

    for (bool flip : {false, true}) {
        Bytes b = clipboardBlock(part, flip);
        double sx = flip ? -1 : 1;
        size_t p = 6 + 2 + 4 + 6;  // empty present comment: w = 4
        EXPECT_EQ(i16(b, 8), 4) << "comment field of an empty text";
        EXPECT_EQ(b[10], 0);
        // square land
        EXPECT_EQ(i32(b, p), 32);
        // The square land has type 129, while the round land in the R1 block has type 1.
        EXPECT_EQ(i16(b, p + 4), 129);
        EXPECT_EQ(i16(b, p + 6), 4);
        EXPECT_EQ(i16(b, p + 8), flip ? 4 : 3);
        EXPECT_EQ(f64(b, p + 14), 1 * sx);
        EXPECT_EQ(f64(b, p + 22), 2);
        p += 32;
        // square line
        EXPECT_EQ(i32(b, p), 48);
        EXPECT_EQ(i16(b, p + 4), 130);
        EXPECT_EQ(i16(b, p + 8), flip ? 2 : 1);
        EXPECT_EQ(f64(b, p + 14), 1 * sx);
        EXPECT_EQ(f64(b, p + 30), -3 * sx);
        EXPECT_EQ(f64(b, p + 38), 4);
        EXPECT_EQ(i16(b, p + 46), 2);
        p += 48;
        // round line with a pin name
        EXPECT_EQ(i32(b, p), 52);
        EXPECT_EQ(i16(b, p + 4), 2);
        EXPECT_EQ(i16(b, p + 8), flip ? 41 : 40);
        EXPECT_EQ(i32(b, p + 10), 2);
        EXPECT_EQ(i16(b, p + 46), 4);
        EXPECT_EQ(b[p + 48], 'P');
        p += 52;
        // arc
        EXPECT_EQ(i32(b, p), 56);
        EXPECT_EQ(i16(b, p + 4), 3);
        EXPECT_EQ(i16(b, p + 8), flip ? 25 : 24);
        EXPECT_EQ(f64(b, p + 14), 0.5 * sx);
        EXPECT_EQ(f64(b, p + 30), 1);
        // Mirroring maps an angle a to kPi - a in the same slot: a start of 0 becomes kPi, and an
        // end of kPi / 2 stays kPi / 2.
        EXPECT_EQ(f64(b, p + 38), flip ? kPi : 0);
        EXPECT_EQ(f64(b, p + 46), flip ? kPi - kPi / 2 : kPi / 2);
        p += 56;
        // rect with a pin name
        EXPECT_EQ(i32(b, p), 60);
        EXPECT_EQ(i16(b, p + 4), 4);
        EXPECT_EQ(i16(b, p + 6), 6);
        // Layer 7 reads 7 in both passes under the reset configuration.
        EXPECT_EQ(i16(b, p + 8), 7);
        EXPECT_EQ(i32(b, p + 10), 9);
        EXPECT_EQ(f64(b, p + 14), -1 * sx);
        EXPECT_EQ(f64(b, p + 30), 3);
        EXPECT_EQ(f64(b, p + 38), 1);
        EXPECT_EQ(f64(b, p + 46), flip ? kPi : 0);
        EXPECT_EQ(i16(b, p + 54), 4);
        EXPECT_EQ(b[p + 56], 'Q');
        p += 60;
        // The closing record is a length of 6 and type 0. The top length ends right after it, and
        // 14 terminator bytes follow.
        EXPECT_EQ(i32(b, p), 6);
        EXPECT_EQ(i16(b, p + 4), 0);
        EXPECT_EQ(static_cast<size_t>(i32(b, 0)), p + 6);
        EXPECT_EQ(b.size(), p + 6 + 14);
    }
}

// A text group carries a 46-byte text record in place of the placeholder, and an empty nested
// group writes nothing.
TEST_F(ClipboardWriterTest, TextGroupsNestedAndEmptyGroups) {
    GroupShape part(std::string("U1"), std::string("ic"));
    auto text = std::make_unique<GroupShape>(std::string(" TEXT"), std::string("AB"));
    text->setTextRecord({1, 2}, 1.5, 1.2, kPi / 2);
    text->appendChild(std::make_unique<LineShape>(Point{0, 0}, Point{1, 0}, 0, 3));
    part.appendChild(std::move(text));
    part.appendChild(std::make_unique<GroupShape>(std::nullopt, std::nullopt));  // empty: nothing
    part.appendChild(std::make_unique<LandShape>(Point{0, 0}, 0, 1));

    // 6 header + 8 for " TEXT" (2 + 5 + 1) + 8 for "AB" (5 rounded up) + 46 text record + 48 line
    // + 6 closing = 122.
    const int32_t textGroup = 6 + 8 + 8 + 46 + 48 + 6;  // " TEXT" and "AB": w = 8 each
    EXPECT_EQ(recordSize(*part.children[0]), textGroup);
    EXPECT_EQ(recordSize(*part.children[1]), 0);
    for (bool flip : {false, true}) {
        Bytes b = clipboardBlock(part, flip);
        // The top group has no text record, so its 6-byte placeholder follows "U1" and "ic", 8
        // bytes each.
        const size_t t = 6 + 8 + 8 + 6;  // "U1" w = 8, "ic" w = 8
        EXPECT_EQ(i32(b, 0), static_cast<int32_t>(t + textGroup + 32 + 6));
        EXPECT_EQ(i32(b, t), textGroup);
        EXPECT_EQ(i16(b, t + 4), 5);
        EXPECT_EQ(i16(b, t + 6), 8);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[t + 8])), " TEXT");
        EXPECT_EQ(i16(b, t + 14), 8);
        EXPECT_EQ(b[t + 16], 'A');
        const size_t rec = t + 22;  // the text record follows the comment field
        EXPECT_EQ(i32(b, rec), 46);
        EXPECT_EQ(i16(b, rec + 4), 6);
        // Mirroring negates the text's x, its angle and the value at rec + 38, but keeps y and the
        // value at rec + 30.
        EXPECT_EQ(f64(b, rec + 6), flip ? -1 : 1);
        EXPECT_EQ(f64(b, rec + 14), 2);
        EXPECT_EQ(f64(b, rec + 22), flip ? -kPi / 2 : kPi / 2);
        EXPECT_EQ(f64(b, rec + 30), 1.5);
        EXPECT_EQ(f64(b, rec + 38), flip ? -1.2 : 1.2);
        EXPECT_EQ(i32(b, rec + 46), 48) << "the first stroke follows the text record";
        // The line's layer 3 maps to 4 under the reset configuration.
        EXPECT_EQ(i16(b, rec + 46 + 8), flip ? 4 : 3);
        const size_t land = t + textGroup;  // the empty group left no bytes
        EXPECT_EQ(i32(b, land), 32);
        EXPECT_EQ(i16(b, land + 4), 1);
    }
}

// A group with no children has record size 0, so the block is only the 6-byte terminator and the 8
// bytes after it, all zero.
TEST_F(ClipboardWriterTest, EmptyPartIsOnlyTheTerminator) {
    GroupShape empty(std::string("E"), std::nullopt);
    EXPECT_EQ(recordSize(empty), 0);
    EXPECT_EQ(clipboardBlock(empty, false), Bytes(14, 0));
}

TEST_F(ClipboardWriterTest, SwapLayerMapFromTheConfiguration) {
    // Sets the shared table directly; SetUp's reset keeps the change from reaching later tests.
    hostConfig().swapLayer[1] = 7;
    GroupShape part(std::nullopt, std::nullopt);
    part.appendChild(std::make_unique<LineShape>(Point{1, 0}, Point{2, 0}, 0, 1));
    Bytes b = clipboardBlock(part, true);
    // The line starts at 16 (6 header, 2 for each absent text, 6 placeholder), and its layer word
    // at +8 reads the configured 7.
    EXPECT_EQ(i16(b, 16 + 8), 7);
}

}  // namespace

namespace {

// A 40000-character comment is cut to a field of 32764, the largest multiple of 4 that fits in
// int16: 2 + 32758 bytes + the zero byte = 32761, rounded up.
TEST_F(ClipboardWriterTest, OverlongTextsAreCutToFitTheLengthWord) {
    // Only a damaged file gives such a text; the int16 length word must stay valid.
    GroupShape part(std::nullopt, std::string(40000, 'c'));
    part.appendChild(std::make_unique<LandShape>(Point{0, 0}, 0, 1));
    Bytes b = clipboardBlock(part, false);
    EXPECT_EQ(i16(b, 8), 32764);
    EXPECT_EQ(b[10 + 32757], 'c');
    EXPECT_EQ(b[10 + 32758], 0);
    EXPECT_EQ(i32(b, 0), 6 + 2 + 32764 + 6 + 32 + 6);
    // The land starts after the 6-byte header, the 2-byte absent name, the 32764-byte comment
    // field and the 6-byte placeholder.
    EXPECT_EQ(i32(b, 8 + 32764 + 6), 32) << "the land follows the cut field";
}

}  // namespace
