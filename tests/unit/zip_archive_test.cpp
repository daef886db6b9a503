#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "online/ZipArchive.h"
#include "readers/Library.h"
#include "TestUtil.h"
#include "ZipBuilder.h"

using namespace tarv;
using tarvtest::ZipBuilder;

namespace {

const char* kModule =
    "(module R_0603 (layer F.Cu) (tedit 5A)\n"
    "  (fp_line (start -1 -0.5) (end 1 -0.5) (layer F.SilkS) (width 0.12))\n"
    "  (pad 1 smd rect (at -0.8 0) (size 0.8 0.9) (layers F.Cu F.Paste F.Mask))\n"
    ")\n";

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { hostConfig().reset(); }
    std::string write(const std::string& bytes, const std::string& name = "a.zip") {
        return dir.write(name, bytes);
    }
    std::vector<std::string> list(const std::string& bytes) {
        PartList parts;
        EXPECT_EQ(listArchiveParts(write(bytes), parts), 0);
        return parts.toStrings();
    }
    int validate(const std::string& bytes) {
        std::FILE* f = std::fopen(write(bytes, "v.zip").c_str(), "rb");
        int r = validateArchive(f);
        std::fclose(f);
        return r;
    }
    tarvtest::TempDir dir;
};

using Names = std::vector<std::string>;

TEST_F(ZipArchiveTest, FolderEntriesArePassedOverAndPartsAreBaseNamesWithoutTheEnding) {
    ZipBuilder z;
    z.folder("lib.pretty-master/").add("lib.pretty-master/R_0603.kicad_mod", kModule);
    EXPECT_EQ(list(z.bytes()), Names{"R_0603"});
    std::FILE* f = std::fopen(dir.path("a.zip").c_str(), "rb");
    EXPECT_EQ(findArchiveStart(f), 0);
    EXPECT_EQ(validateArchive(f), 0);
    std::fclose(f);
}

TEST_F(ZipArchiveTest, OnlyTheExactEndingIsAFootprint) {
    ZipBuilder z;
    z.add("x/A.KICAD_MOD", kModule)
        .add("x/.kicad_mod", kModule)
        .add("x/B.kicad_mod.bak", kModule)
        .add("C.kicad_mod", kModule, 0)
        .add("x/empty.kicad_mod", "", 0);  // compressed size 0: passed over
    EXPECT_EQ(list(z.bytes()), (Names{"", "C"}));
}

TEST_F(ZipArchiveTest, NamesOfMoreThan255BytesAreSkippedAndTheWalkGoesOn) {
    ZipBuilder z;
    z.add(std::string(290, 'd') + "/Long.kicad_mod", kModule)
        .add(std::string(240, 'd') + "/Fits.kicad_mod", kModule);
    EXPECT_EQ(list(z.bytes()), Names{"Fits"});
    std::string data;
    EXPECT_EQ(extractArchiveEntry(dir.path("a.zip"), "Long.kicad_mod", data), kExtractNotFound);
}

TEST_F(ZipArchiveTest, BytesBetweenEntriesAreResynchronisedOver) {
    ZipBuilder z;
    z.add("A.kicad_mod", kModule).junk(std::string(16, 'x')).add("B.kicad_mod", kModule);
    EXPECT_EQ(list(z.bytes()), (Names{"A", "B"}));
    EXPECT_EQ(validate(z.bytes()), 0);
    // More than 127 bytes without "PK" end the walk.
    ZipBuilder far;
    far.add("A.kicad_mod", kModule).junk(std::string(130, 'x')).add("B.kicad_mod", kModule);
    EXPECT_EQ(list(far.bytes()), Names{"A"});
}

TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesExtractByteForByte) {
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "(fp_line (start 0 " + std::to_string(i) + "))\n";
    ZipBuilder z;
    z.add("s/Stored.kicad_mod", kModule, 0).add("d/Deflated.kicad_mod", big, 8);
    std::string path = write(z.bytes());
    std::string data;
    EXPECT_EQ(extractArchiveEntry(path, "Stored.kicad_mod", data), kExtractOk);
    EXPECT_EQ(data, kModule);
    EXPECT_EQ(extractArchiveEntry(path, "Deflated.kicad_mod", data), kExtractOk);
    EXPECT_EQ(data, big);
    EXPECT_EQ(extractArchiveEntry(path, "deflated.kicad_mod", data), kExtractNotFound);
}

TEST_F(ZipArchiveTest, TheFirstOfTwoEntriesWithOneBaseNameIsExtracted) {
    ZipBuilder z;
    z.add("one/R.kicad_mod", "first").add("two/R.kicad_mod", "second");
    std::string data;
    EXPECT_EQ(extractArchiveEntry(write(z.bytes()), "R.kicad_mod", data), kExtractOk);
    EXPECT_EQ(data, "first");
}

TEST_F(ZipArchiveTest, ABadCrcLoadsNoPartAndIsReported) {
    ZipBuilder z;
    z.add("R_0603.kicad_mod", kModule, 8, 1).add("Good.kicad_mod", kModule, 0);
    std::string path = write(z.bytes());
    std::string data;
    EXPECT_EQ(extractArchiveEntry(path, "R_0603.kicad_mod", data), kExtractCrcError);
    EXPECT_TRUE(data.empty());
    bool crcError = false;
    EXPECT_EQ(readArchiveFootprint(path, "R_0603", &crcError), nullptr);
    EXPECT_TRUE(crcError);
    auto good = readArchiveFootprint(path, "Good", &crcError);
    ASSERT_NE(good, nullptr);
    EXPECT_FALSE(crcError);
}

TEST_F(ZipArchiveTest, AnEntryInflatingToMoreThan64MiBIsRefused) {
    ZipBuilder z;
    z.add("Huge.kicad_mod", std::string(kMaxExtractedBytes + 1, ' '));
    std::string data;
    EXPECT_EQ(extractArchiveEntry(write(z.bytes()), "Huge.kicad_mod", data), kExtractTooLarge);
    EXPECT_TRUE(data.empty());
}

TEST_F(ZipArchiveTest, ValidationCodes) {
    ZipBuilder z;
    z.folder("f/").add("f/A.kicad_mod", kModule).add("f/B.kicad_mod", kModule);
    std::string whole = z.bytes();
    std::string entries = z.entriesOnly();
    struct Case {
        std::string bytes;
        int code;
    } cases[] = {
        {whole, 0},
        {ZipBuilder().folder("a/").folder("a/b/").bytes(), 0},  // only folders: complete
        {"<html><body>404: Not Found</body></html>\n", -1},
        {std::string(126, 'x') + "P", -2},
        {std::string(200, 'x') + "PK\x03\x04", -5},            // no "PK" in reach: header test
        {"{\"message\":\"Not Found\",\"documentation_url\":\"" + std::string(200, 'u') + "\"}", -5},
        {entries.substr(0, 20), -3},                           // a header cut short
        {entries.substr(0, entries.size() - 10), -4},          // cut inside the data
        {entries, -4},                                         // no central directory
    };
    for (const Case& c : cases) EXPECT_EQ(validate(c.bytes), c.code) << c.bytes.substr(0, 40);
}

TEST_F(ZipArchiveTest, AnErrorPageIsNoArchive) {
    std::string path = write("<html><body>404: Not Found</body></html>\n");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(findArchiveStart(f), -1);
    std::fclose(f);
    PartList parts;
    EXPECT_EQ(listArchiveParts(path, parts), -18);
    EXPECT_EQ(listArchiveParts(dir.path("missing.zip"), parts), -18);
    std::string data;
    EXPECT_EQ(extractArchiveEntry(path, "R.kicad_mod", data), kExtractNoArchive);
}

TEST_F(ZipArchiveTest, TheArchiveStartMayLieWithinTheFirst28Bytes) {
    ZipBuilder z;
    z.add("A.kicad_mod", kModule);
    std::FILE* f = std::fopen(write(std::string(27, 'x') + z.bytes()).c_str(), "rb");
    EXPECT_EQ(findArchiveStart(f), 27);
    std::fclose(f);
    f = std::fopen(write(std::string(28, 'x') + z.bytes(), "b.zip").c_str(), "rb");
    EXPECT_EQ(findArchiveStart(f), -1);
    std::fclose(f);
}

TEST_F(ZipArchiveTest, ALocalZipAndAPrettyFolderOpenAsLibraries) {
    ZipBuilder z;
    z.add("lib/R_0603.kicad_mod", kModule);
    std::string zip = write(z.bytes(), "lib.zip");
    PartList parts;
    ListedLibrary listed = listParts(zip, "", parts);
    EXPECT_EQ(parts.toStrings(), Names{"R_0603"});
    EXPECT_EQ(listed.kind, KicadZipLibrary);
    EXPECT_NE(loadPart(listed.kind, listed.path, "R_0603"), nullptr);

    std::string folder = dir.path("My.pretty");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    dir.write("My.pretty/R_0603.kicad_mod", kModule);
    dir.write("My.pretty/notes.txt", "x");
    ASSERT_EQ(::mkdir(dir.path("My.pretty/sub.kicad_mod").c_str(), 0755), 0);
    PartList inFolder;
    listed = listParts(folder + "/", "", inFolder);
    EXPECT_EQ(inFolder.toStrings(), Names{"R_0603"});
    EXPECT_EQ(listed.kind, KicadPrettyFolder);
    EXPECT_NE(loadPart(listed.kind, listed.path, "R_0603"), nullptr);
    EXPECT_EQ(loadPart(KicadPrettyFolder, folder, "../My.pretty/R_0603"), nullptr);
}

TEST_F(ZipArchiveTest, KiCad6FootprintsInAnArchiveOrFolderLoadAsTheFileDoes) {
    const std::string footprint =
        "(footprint \"R_0805\" (version 20211014) (generator pcbnew) (layer \"F.Cu\")\n"
        "  (fp_line (start -1 -0.6) (end 1 -0.6) (layer \"F.SilkS\") (width 0.12))\n"
        "  (pad \"1\" smd rect (at -0.9 0) (size 0.9 1.2) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
        ")\n";
    std::string file = dir.write("R_0805.kicad_mod", footprint);
    auto direct = loadPart(KicadFootprintLibrary, file, "R_0805");
    ASSERT_NE(direct, nullptr);
    std::string zip = write(ZipBuilder().add("x/R_0805.kicad_mod", footprint).bytes(), "k6.zip");
    auto fromZip = readArchiveFootprint(zip, "R_0805", nullptr);
    ASSERT_NE(fromZip, nullptr);
    EXPECT_EQ(clipboardBlock(*fromZip, false), clipboardBlock(*direct, false));
    ASSERT_EQ(::mkdir(dir.path("K6.pretty").c_str(), 0755), 0);
    dir.write("K6.pretty/R_0805.kicad_mod", footprint);
    auto fromFolder = loadPart(KicadPrettyFolder, dir.path("K6.pretty"), "R_0805");
    ASSERT_NE(fromFolder, nullptr);
    EXPECT_EQ(clipboardBlock(*fromFolder, false), clipboardBlock(*direct, false));
}

// Every footprint of the repository snapshot copies exactly as the same
// footprint read from the library folder.
TEST_F(ZipArchiveTest, CorpusArchiveCopiesLikeTheFolder) {
    std::string zip = std::string(TARV_CORPUS_DIR) + "/zip/Resistors_ThroughHole.pretty.zip";
    std::string folder = std::string(TARV_CORPUS_DIR) + "/kicad_mod/Resistors_ThroughHole.pretty/";
    if (!std::ifstream(zip)) GTEST_SKIP() << "no corpus";
    PartList parts;
    ASSERT_EQ(listArchiveParts(zip, parts), 0);
    ASSERT_EQ(parts.size(), 104u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string name(parts[i]);
        bool crcError = true;
        auto fromZip = readArchiveFootprint(zip, name, &crcError);
        EXPECT_FALSE(crcError);
        auto fromFile = loadPart(KicadSexprLibrary, folder + name + ".kicad_mod", name);
        ASSERT_NE(fromZip, nullptr) << name;
        ASSERT_NE(fromFile, nullptr) << name;
        EXPECT_EQ(clipboardBlock(*fromZip, false), clipboardBlock(*fromFile, false)) << name;
        EXPECT_EQ(clipboardBlock(*fromZip, true), clipboardBlock(*fromFile, true)) << name;
    }
    std::FILE* f = std::fopen(zip.c_str(), "rb");
    EXPECT_EQ(validateArchive(f), 0);
    std::fclose(f);
}

TEST(Crc32, MatchesTheZipCheckValue) {
    EXPECT_EQ(~crc32Update("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
}

}  // namespace
