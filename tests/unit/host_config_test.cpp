/*
 * Tests for the host configuration, which is one shared object reached through hostConfig():
 * loadHostConfig resets it to defaults, skips the file's first line, and then fills tables from
 * sections matched case-insensitively by header prefix. Each setter line is checked for range and
 * exact format, and rejected lines leave the defaults. nearestLineDef and padFillLineDef read the
 * width table as loaded. stripLineEnd and SeedGenerator are tested on their own.
 */
#include <gtest/gtest.h>

#include "base/SeedGenerator.h"
#include "config/HostConfig.h"
#include "TestUtil.h"

using namespace tarv;

namespace {

class HostConfigTest : public ::testing::Test {
protected:
    // The configuration is global, so it is reset on both sides of each test; otherwise one test's
    // loaded values would leak into the next.
    void SetUp() override { hostConfig().reset(); }
    void TearDown() override { hostConfig().reset(); }
    // Loads a configuration file holding text.
    void load(const std::string& text) { loadHostConfig(dir.write("tarv.ini", text)); }
    tarvtest::TempDir dir;
};

// The defaults are compared exactly because the table is built by the same repeated additions,
// which round in the same way; a closed form could differ in the last bit.
TEST_F(HostConfigTest, DefaultsAreBuiltByRepeatedAddition) {
    const HostConfig& c = hostConfig();
    double w = 0.1;
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(c.lineDef[k], w) << k;
        EXPECT_EQ(c.flshDef[k], w) << k;
        w += (w < 1.0) ? 0.05 : 0.1;
    }
    // 0.1 plus 17 steps of 0.05 gives 0.95, and index 18 reaches 1.0. The other 237 steps of 0.1
    // give 24.7 at index 255.
    EXPECT_NEAR(c.lineDef[17], 0.95, 1e-9);
    EXPECT_NEAR(c.lineDef[18], 1.0, 1e-9);
    EXPECT_NEAR(c.lineDef[255], 24.7, 1e-9);
    const int swapped[][2] = {{1, 2}, {3, 4}, {5, 6}, {24, 25}, {32, 33}, {34, 35}, {36, 37}, {40, 41}};
    for (const auto& p : swapped) {
        EXPECT_EQ(c.swapLayer[p[0]], p[1]);
        EXPECT_EQ(c.swapLayer[p[1]], p[0]);
    }
    EXPECT_EQ(c.swapLayer[7], 7);
    EXPECT_EQ(c.swapLayer[255], 255);
    EXPECT_TRUE(c.libraryFiles.empty());
    EXPECT_EQ(c.layerColor[3], 0);
    EXPECT_FALSE(c.layerName[3]);
}

TEST_F(HostConfigTest, FirstLineIsIgnoredEvenWhenItIsAHeader) {
    load("[LineDef]\n0:0.2\n");
    EXPECT_EQ(hostConfig().lineDef[0], 0.1);
}

TEST_F(HostConfigTest, SectionHeadersMatchByPrefixIgnoringCase) {
    // "[LineDef] remark" still opens the section, but "[LineDefs]" does not, so "3:0.5" lands in
    // no section. "[FlshDef]" then writes only flshDef.
    load("title\n[linedef]\n1:0.3\n[LineDef] remark\n2:0.4\n[LineDefs]\n3:0.5\n[FlshDef]\n4:2.5\n");
    const HostConfig& c = hostConfig();
    EXPECT_EQ(c.lineDef[1], 0.3);
    EXPECT_EQ(c.lineDef[2], 0.4);
    EXPECT_NEAR(c.lineDef[3], 0.25, 1e-12);  // [LineDefs] is no section: default stays
    EXPECT_EQ(c.flshDef[4], 2.5);
    EXPECT_NEAR(c.lineDef[4], 0.3, 1e-12);
}

TEST_F(HostConfigTest, WidthLinesOutOfRangeAreRejected) {
    // 0.0005 and 100 are outside the accepted widths and 99.9 is inside. Indices 256 and -1 are
    // refused, and the empty line is skipped.
    load("t\n[LineDef]\n5:0.0005\n6:100\n7:99.9\n256:1\n-1:1\n8:nan\n9:inf\n10:1e999\n11:x\n12 :1\n\n13: 2.5\n");
    const HostConfig& c = hostConfig();
    EXPECT_NEAR(c.lineDef[5], 0.35, 1e-12);
    EXPECT_NEAR(c.lineDef[6], 0.4, 1e-12);
    EXPECT_EQ(c.lineDef[7], 99.9);
    EXPECT_NEAR(c.lineDef[8], 0.5, 1e-12);   // NaN is no value
    EXPECT_NEAR(c.lineDef[9], 0.55, 1e-12);  // nor is infinity
    EXPECT_NEAR(c.lineDef[10], 0.6, 1e-12);  // nor an overflow
    EXPECT_NEAR(c.lineDef[11], 0.65, 1e-12);
    EXPECT_NEAR(c.lineDef[12], 0.7, 1e-12);  // "%d:" wants the colon right behind the number
    EXPECT_EQ(c.lineDef[13], 2.5);           // %lg skips blanks before the value
}

TEST_F(HostConfigTest, LayerDefinitions) {
    // The index reads 0x10 as 16 and 010 as 8, and keys match in any case, with unknown keys
    // ignored. Colour 16 is refused for layer 3, "COLOR" without "=" sets nothing, and "NAME="
    // gives an empty name that is still present.
    load("t\n[LayerDef]\n0x10:COLOR=3\n3:COLOR=16\n3 :COLOR=1\n4:name=Top Silk,color=5,other=1\n"
         "010:COLOR=2\n256:COLOR=1\n5:COLOR\n6:NAME=\n");
    const HostConfig& c = hostConfig();
    EXPECT_EQ(c.layerColor[16], 3);
    EXPECT_EQ(c.layerColor[3], 0);
    EXPECT_EQ(c.layerColor[4], 5);
    ASSERT_TRUE(c.layerName[4]);
    EXPECT_EQ(*c.layerName[4], "Top Silk");
    EXPECT_EQ(c.layerColor[8], 2);  // a leading zero reads octal
    ASSERT_TRUE(c.layerName[6]);
    EXPECT_EQ(*c.layerName[6], "");
}

TEST_F(HostConfigTest, SwapLayerLines) {
    // Layer1:7 pairs 1 with 7, but layer 2 keeps pointing at 1. A layer paired with itself, a
    // blank before the number and target 300 all leave the table as it was.
    load("t\n[SwapLayer]\nLayer1:7\nLayer5:5\nlayer 3:9\nLAYER10:11\nLayer12:300\n");
    const HostConfig& c = hostConfig();
    EXPECT_EQ(c.swapLayer[1], 7);
    EXPECT_EQ(c.swapLayer[7], 1);
    EXPECT_EQ(c.swapLayer[2], 1);  // the old pair's other layer still points at 1
    EXPECT_EQ(c.swapLayer[5], 6);
    EXPECT_EQ(c.swapLayer[3], 4);  // no number right behind the word
    EXPECT_EQ(c.swapLayer[10], 11);
    EXPECT_EQ(c.swapLayer[11], 10);
    EXPECT_EQ(c.swapLayer[12], 12);
}

TEST_F(HostConfigTest, LibraryFilesKeepFileOrderUpTo256) {
    // first.lib, second.lib and f0 to f253 fill the 256 places, and the trailing CR is stripped.
    std::string text = "t\n[LibraryFiles]\nFileName:first.lib\r\nfilename:second.lib\nOther:x\n";
    for (int i = 0; i < 300; ++i) text += "FileName:f" + std::to_string(i) + "\n";
    load(text);
    const HostConfig& c = hostConfig();
    ASSERT_EQ(c.libraryFiles.size(), 256u);
    EXPECT_EQ(c.libraryFiles[0], "first.lib");
    EXPECT_EQ(c.libraryFiles[1], "second.lib");
    EXPECT_EQ(c.libraryFiles[255], "f253");
}

TEST_F(HostConfigTest, ReloadStartsFromDefaultsAndMissingFileKeepsThem) {
    load("t\n[LineDef]\n0:0.2\n[LibraryFiles]\nFileName:a.lib\n");
    EXPECT_EQ(hostConfig().lineDef[0], 0.2);
    loadHostConfig(dir.path("missing.ini"));
    EXPECT_EQ(hostConfig().lineDef[0], 0.1);
    EXPECT_TRUE(hostConfig().libraryFiles.empty());
}

TEST_F(HostConfigTest, LinesBeyondTheBufferAreReadAsFurtherLines) {
    // A 1023-character piece, then the rest of the line is a line of its own.
    std::string longLine(1023, ' ');
    load("t\n[LineDef]\n" + longLine + "1:0.3\n");
    EXPECT_EQ(hostConfig().lineDef[1], 0.3);
}

// With lineDef[7] set to 0.2, both index 2 and index 7 hold 0.2, and the lower index wins. 0.26 is
// nearest 0.25 at index 3.
TEST_F(HostConfigTest, NearestLineDefTiesGoToTheLowestIndex) {
    load("t\n[LineDef]\n7:0.2\n");
    EXPECT_EQ(nearestLineDef(0.2), 2);
    EXPECT_EQ(nearestLineDef(0.0), 0);
    EXPECT_EQ(nearestLineDef(1000), 255);
    EXPECT_EQ(nearestLineDef(0.26), 3);
}

TEST_F(HostConfigTest, PadFillLineDef) {
    struct Case {
        double a, b, width;
    } cases[] = {{0.05, 2.0, 0.05}, {0.5, 2.0, 0.1}, {3.0, 4.0, 0.3}, {20, 30, 1.0}, {2, 2, 0.2}};
    for (const Case& c : cases) EXPECT_EQ(padFillLineDef(c.a, c.b), nearestLineDef(c.width)) << c.a;
    // Width 0.3 is lineDef[4] and width 1.0 is lineDef[18].
    EXPECT_EQ(padFillLineDef(3.0, 4.0), 4);
    EXPECT_EQ(padFillLineDef(20, 30), 18);
}

TEST(StripLineEnd, RemovesEveryTrailingCrAndLf) {
    std::string s = "abc\r\n\r\r\n";
    stripLineEnd(s);
    EXPECT_EQ(s, "abc");
    char buf[] = "x\ny\r\n";
    stripLineEnd(buf);
    EXPECT_STREQ(buf, "x\ny");
    std::string only = "\r\n";
    stripLineEnd(only);
    EXPECT_EQ(only, "");
}

// A fresh generator returns the ticks unchanged. State 1 reversed is 0x80000000, and 0x80000001
// reverses to itself, so only bit 1 of the ticks alters it. The result becomes the new state.
TEST(SeedGenerator, ReversesBitsAndMixesTheTicks) {
    SeedGenerator seed;
    EXPECT_EQ(seed.next(12345u), 12345u);
    seed.setState(1);
    EXPECT_EQ(seed.next(0u), 0x80000000u);
    seed.setState(0x80000001u);
    EXPECT_EQ(seed.next(0x2u), 0x80000003u);
    EXPECT_EQ(seed.state(), 0x80000003u);
}

}  // namespace
