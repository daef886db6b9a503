/*
 * Runs the built tarvlib program as a child process with DISPLAY, WAYLAND_DISPLAY and
 * QT_QPA_PLATFORM removed, has it render the one-part library below to PNG files, and checks its
 * exit status and the PNG header. readFile and bigEndian read back the width and height that the
 * IHDR chunk stores just after the signature. The cases tie each status to a cause: 0 for success,
 * 1 for an unknown part, 2 for bad arguments, 3 when the library cannot be read or the picture
 * cannot be written.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace {

// A native library with one small part: two pads and a line.
const char* kLibrary =
    "[Libraries]\n"
    "GROUP:R1\n"
    "LAND:X=-1,Y=0,AP=10,LE=1\n"
    "LAND:X=1,Y=0,SQ=10,LE=1\n"
    "LINE:XS=-1,YS=0.8,XE=1,YE=0.8,AP=2,LE=3\n"
    "ENDGR:\n";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes at `at` as one big-endian number; the caller must make sure at + 3 is inside b.
// For example, 00 00 01 3E gives 318.
uint32_t bigEndian(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Runs tarvlib without any display; returns its exit status.
int tarvlib(const std::string& args) {
    // The captured output goes unused; stderr is dropped in the command itself.
    std::string out;
    return tarvtest::runCapture(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" TARV_TARVLIB "' " + args + " 2>/dev/null",
        out);
}

TEST(RenderCli, WritesAPngOfTheRequestedSize) {
    tarvtest::TempDir dir;
    std::string lib = dir.write("r.lib", kLibrary);
    struct Case {
        std::string size;
        uint32_t w, h;
    } cases[] = {{"", 318, 318}, {" --size 64x48", 64, 48}, {" --size 1x1", 1, 1}};
    for (const Case& c : cases) {
        std::string png = dir.path("out.png");
        // Removing the file first keeps a picture left over from the case before from passing this
        // one.
        std::remove(png.c_str());
        ASSERT_EQ(tarvlib("render '" + lib + "' R1 -o '" + png + "'" + c.size), 0) << c.size;
        std::vector<uint8_t> b = readFile(png);
        // 33 bytes is the 8-byte signature plus the whole IHDR chunk: 4 bytes of length, 4 of
        // type, 13 of data and 4 of CRC.
        ASSERT_GE(b.size(), 33u) << c.size;
        const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(std::equal(signature, signature + 8, b.begin()));
        // The chunk type follows the 4-byte length at offset 8, so width sits at 16 and height at
        // 20.
        EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
        EXPECT_EQ(bigEndian(b, 16), c.w) << c.size;
        EXPECT_EQ(bigEndian(b, 20), c.h) << c.size;
    }
    // --index picks the same part.
    std::string png = dir.path("byindex.png");
    // Index 0 is R1, the only part, so its width of 20 shows which part was drawn.
    ASSERT_EQ(tarvlib("render '" + lib + "' --index 0 -o '" + png + "' --size 20x10"), 0);
    EXPECT_EQ(bigEndian(readFile(png), 16), 20u);
}

TEST(RenderCli, AFullDiskIsAnErrorNeverATruncatedPicture) {
    // A file-size limit stands in for a full disk: writes past it fail
    // (with the signal it raises ignored, as a shell may leave it).
    tarvtest::TempDir dir;
    const std::string lib = dir.write("r.lib", kLibrary);
    // exec replaces the shell with tarvlib, so the status returned is tarvlib's own; ignoring XFSZ
    // makes writes past the limit fail instead of killing the process.
    auto limited = [&](const std::string& args) {
        std::string out;
        return tarvtest::runCapture("sh -c \"trap '' XFSZ; ulimit -f 1; exec env -u DISPLAY -u WAYLAND_DISPLAY "
                                    "-u QT_QPA_PLATFORM '" TARV_TARVLIB "' " + args + "\" 2>/dev/null", out);
    };
    // Far larger than the limit, and whole without it.
    const std::string args = "'" + lib + "' R1 --size 900x900";
    ASSERT_EQ(tarvlib("render " + args + " -o '" + dir.path("whole.png") + "'"), 0);
    // A whole picture above 1024 bytes is sure to run past the limit.
    ASSERT_GT(readFile(dir.path("whole.png")).size(), 1024u);
    EXPECT_EQ(limited("render " + args + " -o '" + dir.path("one.png") + "'"), 3);
    // --all writes one file per part into the directory given to -o, named after the part.
    EXPECT_EQ(limited("render '" + lib + "' --all --size 900x900 -o '" + dir.path("all") + "'"), 3);
    // No picture of a part took its place, whole or not.
    EXPECT_FALSE(std::ifstream(dir.path("all/R1.png")).good());
}

TEST(RenderCli, ReportsErrorsByStatus) {
    tarvtest::TempDir dir;
    std::string lib = "'" + dir.write("r.lib", kLibrary) + "'";
    std::string png = "'" + dir.path("e.png") + "'";
    // Each case gives its command and status: 2 for a missing -o or a size that is zero, has no
    // height, is too wide or is negative; 1 for an unknown part; 3 for an output directory or
    // library that does not exist.
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"render " + lib + " R1", 2},                                // no -o
        {"render " + lib + " R1 -o " + png + " --size 0x5", 2},
        {"render " + lib + " R1 -o " + png + " --size 10", 2},
        {"render " + lib + " R1 -o " + png + " --size 9000x10", 2},
        {"render " + lib + " R1 -o " + png + " --size 10x-5", 2},
        {"render " + lib + " NOPE -o " + png, 1},
        {"render " + lib + " R1 -o '" + dir.path("no/such/dir.png") + "'", 3},
        {"render '" + dir.path("missing.lib") + "' R1 -o " + png, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(tarvlib(c.args), c.status) << c.args;
    // None of the failing commands may leave e.png behind.
    EXPECT_FALSE(std::ifstream(dir.path("e.png")).good());
}

}  // namespace
