/*
 * Tests the zip archive reader end to end: each test builds an archive in memory with ZipBuilder,
 * writes it into a per-test temporary folder, and then lists, validates, walks or extracts it
 * through the reader's functions. Listing gives part names, which are base names without the
 * .kicad_mod ending, or folder paths where a name repeats. Extraction reports status codes such as
 * kExtractOk, kExtractNotFound and kExtractDamaged, and a loaded footprint is checked by comparing
 * its clipboardBlock text with the same footprint read from a plain file or folder. Corpus tests
 * skip when the corpus is absent; one also needs zip and python3 on the shell path.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/zip/ZipArchive.h"
#include "readers/Library.h"
#include "TestUtil.h"
#include "ZipBuilder.h"

using namespace tarv;
using tarvtest::ZipBuilder;
using tarvtest::ZipEntryOptions;

namespace {

// A small footprint in the older module form, with one silkscreen line and one pad. Most tests use
// it as entry contents wherever a footprint has to parse and load.
const char* kModule =
    "(module R_0603 (layer F.Cu) (tedit 5A)\n"
    "  (fp_line (start -1 -0.5) (end 1 -0.5) (layer F.SilkS) (width 0.12))\n"
    "  (pad 1 smd rect (at -0.8 0) (size 0.8 0.9) (layers F.Cu F.Paste F.Mask))\n"
    ")\n";

// Every test gets its own TempDir, so archive files written under fixed names never collide
// between tests.
class ZipArchiveTest : public ::testing::Test {
protected:
    // Resets the host configuration before each test, so settings changed by one test do not carry
    // into the next.
    void SetUp() override { hostConfig().reset(); }
    // Returns the written file's path. The default name is shared, so each call replaces the
    // previous a.zip; tests that reopen dir.path("a.zip") see the archive from the most recent
    // write.
    std::string write(const std::string& bytes, const std::string& name = "a.zip") {
        return dir.write(name, bytes);
    }
    // Listing failures are recorded with EXPECT rather than ASSERT. The test goes on and compares
    // whatever names were gathered, possibly none.
    std::vector<std::string> list(const std::string& bytes) {
        PartList parts;
        EXPECT_EQ(listArchiveParts(write(bytes), parts), 0);
        return parts.toStrings();
    }
    // Writes to v.zip so validation never replaces a.zip, which a test may still be reading. It
    // passes an open FILE*; 0 means a complete archive, and negative codes name the faults shown
    // in ValidationCodes.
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
    // With nothing before the first local header, the archive starts at offset 0.
    EXPECT_EQ(findArchiveStart(f), 0);
    EXPECT_EQ(validateArchive(f), 0);
    std::fclose(f);
}

TEST_F(ZipArchiveTest, OnlyTheExactEndingAndAPrintableNonEmptyNameIsAFootprint) {
    ZipBuilder z;
    z.add("x/A.KICAD_MOD", kModule)
        .add("x/.kicad_mod", kModule)       // an empty part name
        .add("x/B.kicad_mod.bak", kModule)
        .add("C.kicad_mod", kModule, 0)
        .add("x/Line\nFeed.kicad_mod", kModule)
        .add("x/Carriage\r.kicad_mod", kModule)
        .add("x/Tab\t.kicad_mod", kModule)
        .add("x\x7f/Del.kicad_mod", kModule)
        .add("x/empty.kicad_mod", "", 0);  // compressed size 0: passed over
    // Only C passes every filter. A has an upper-case ending, ".kicad_mod" has no name, .bak ends
    // differently, line feed, carriage return, tab and DEL are control characters, and the empty
    // entry has compressed size 0.
    EXPECT_EQ(list(z.bytes()), (Names{"C"}));
    // entriesOnly omits the central directory, so the local-header walk must apply the same
    // filters and reach the same single name.
    EXPECT_EQ(list(z.entriesOnly()), (Names{"C"}));  // the same through the local headers
}

TEST_F(ZipArchiveTest, NamesOfMoreThan255BytesAreSkippedAndTheWalkGoesOn) {
    ZipBuilder z;
    // The whole name is counted. 240 'd's plus "/Fits.kicad_mod" (15 bytes) is exactly 255 and is
    // kept; 290 plus 15 is 305 and is skipped.
    z.add(std::string(290, 'd') + "/Long.kicad_mod", kModule)
        .add(std::string(240, 'd') + "/Fits.kicad_mod", kModule);
    EXPECT_EQ(list(z.bytes()), Names{"Fits"});
    std::string data;
    // A skipped entry cannot be reached by extraction either, even under its exact file name.
    EXPECT_EQ(extractArchiveEntry(dir.path("a.zip"), "Long.kicad_mod", data), kExtractNotFound);
}

TEST_F(ZipArchiveTest, BytesBetweenEntriesAreResynchronisedOverWithoutADirectory) {
    ZipBuilder z;
    // Sixteen junk bytes sit between the two entries. The local-header walk must search past them
    // for the next "PK" signature.
    z.add("A.kicad_mod", kModule).junk(std::string(16, 'x')).add("B.kicad_mod", kModule);
    EXPECT_EQ(list(z.bytes()), (Names{"A", "B"}));
    EXPECT_EQ(list(z.entriesOnly()), (Names{"A", "B"}));
    // Junk between entries does not make validation fail when the directory is whole.
    EXPECT_EQ(validate(z.bytes()), 0);
    // More than 127 bytes without "PK" end the walk; the directory knows better.
    ZipBuilder far;
    far.add("A.kicad_mod", kModule).junk(std::string(130, 'x')).add("B.kicad_mod", kModule);
    // The 130-byte gap is wider than the walk's 127-byte search, so only A is found without a
    // directory.
    EXPECT_EQ(list(far.entriesOnly()), Names{"A"});
    EXPECT_EQ(list(far.bytes()), (Names{"A", "B"}));
}

TEST_F(ZipArchiveTest, StoredAndDeflatedEntriesExtractByteForByte) {
    std::string big;
    // Roughly 3000 numbered lines make a large deflated entry whose content is easy to compare.
    for (int i = 0; i < 3000; ++i) big += "(fp_line (start 0 " + std::to_string(i) + "))\n";
    ZipBuilder z;
    z.add("s/Stored.kicad_mod", kModule, 0).add("d/Deflated.kicad_mod", big, 8);
    std::string path = write(z.bytes());
    std::string data;
    EXPECT_EQ(extractArchiveEntry(path, "Stored.kicad_mod", data), kExtractOk);
    EXPECT_EQ(data, kModule);
    EXPECT_EQ(extractArchiveEntry(path, "Deflated.kicad_mod", data), kExtractOk);
    EXPECT_EQ(data, big);
    // Names are matched case-sensitively: a lower-case "d" finds nothing.
    EXPECT_EQ(extractArchiveEntry(path, "deflated.kicad_mod", data), kExtractNotFound);
    // All input taken while the output was full: inflate still owes bytes of
    // what it read, and the entry is whole (such lengths once read as damaged).
    for (std::size_t n : {16387u, 16388u, 16389u}) {
        // Tried at three lengths just above 16384 bytes.
        const std::string run(n, 'a');
        ZipBuilder one;
        one.add("Run.kicad_mod", run, 8);
        const std::string runPath = write(one.bytes());
        EXPECT_EQ(extractArchiveEntry(runPath, "Run.kicad_mod", data), kExtractOk) << n;
        // EXPECT_TRUE is used so that a failure reports only the sizes, not two strings of over 16
        // KiB.
        EXPECT_TRUE(data == run) << n << " bytes, " << data.size() << " extracted";
    }
}

TEST_F(ZipArchiveTest, TheSameFileNameInTwoFoldersIsListedByPathAndBothLoad) {
    ZipBuilder z;
    z.add("one/R.kicad_mod", "first").add("two/R.kicad_mod", "second").add("R.kicad_mod", "top")
        .add("one/S.kicad_mod", "single");
    std::string path = write(z.bytes());
    // R sits in three places, so each copy is listed by its path, with the top-level one as a bare
    // "R". S is unique and keeps its base name although it lies in a folder.
    EXPECT_EQ(list(z.bytes()), (Names{"one/R", "two/R", "R", "S"}));
    std::string data;
    for (const auto& [entry, bytes] : {std::pair<std::string, std::string>{"one/R", "first"},
                                       {"two/R", "second"}, {"R", "top"}, {"S", "single"}}) {
        EXPECT_EQ(extractArchiveEntry(path, entry + ".kicad_mod", data), kExtractOk) << entry;
        EXPECT_EQ(data, bytes) << entry;
    }
    // A path only finds the entry of that path.
    EXPECT_EQ(extractArchiveEntry(path, "R/S.kicad_mod", data), kExtractNotFound);
    // Listed by path, a KiCad 5 file without a module name is read under its file name.
    std::string two = write(ZipBuilder().add("a/R_0603.kicad_mod", kModule).add("b/R_0603.kicad_mod", kModule).bytes(),
                            "two.zip");
    // Both copies share one module name, so each is listed by its path. Every listed name must
    // still load.
    PartList parts;
    ASSERT_EQ(listArchiveParts(two, parts), 0);
    for (std::size_t i = 0; i < parts.size(); ++i)
        EXPECT_NE(readArchiveFootprint(two, std::string(parts[i]), nullptr), nullptr) << parts[i];
}

TEST_F(ZipArchiveTest, ABadCrcLoadsNoPartAndIsReported) {
    ZipBuilder z;
    // The fourth argument gives this deflated entry a CRC that does not match its data, while Good
    // is stored with a correct one.
    z.add("R_0603.kicad_mod", kModule, 8, 1).add("Good.kicad_mod", kModule, 0);
    std::string path = write(z.bytes());
    std::string data;
    EXPECT_EQ(extractArchiveEntry(path, "R_0603.kicad_mod", data), kExtractCrcError);
    // On a CRC mismatch the output is left empty, not filled with the unchecked bytes.
    EXPECT_TRUE(data.empty());
    ReadDiagnostics diag;
    EXPECT_EQ(readArchiveFootprint(path, "R_0603", &diag), nullptr);
    // The loader turns the extraction status into ReadProblem::CrcError in the caller's
    // diagnostics.
    EXPECT_EQ(diag.problem, ReadProblem::CrcError);
    ReadDiagnostics fine;
    auto good = readArchiveFootprint(path, "Good", &fine);
    ASSERT_NE(good, nullptr);
    // A bad entry affects only itself: the stored entry beside it loads with no failure recorded.
    EXPECT_FALSE(fine.failed());
}

TEST_F(ZipArchiveTest, AnEntryInflatingToMoreThan64MiBIsRefused) {
    ZipBuilder z;
    // The content is one byte over kMaxExtractedBytes. It is refused and data stays empty instead
    // of holding a truncated copy.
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
    std::string noHeader = whole;
    // The folder entry takes 32 bytes, a 30-byte local header plus the two-byte name "f/". Offset
    // 32 is therefore the 'P' of the first footprint's signature.
    noHeader[32] = 'X';  // "PK" of the second entry (the first is the 32-byte folder "f/")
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
        {noHeader, -6},  // the directory names an entry whose local header is not there
    };
    // On failure, the first 40 bytes show which case it was.
    for (const Case& c : cases) EXPECT_EQ(validate(c.bytes), c.code) << c.bytes.substr(0, 40);
}

TEST_F(ZipArchiveTest, AnErrorPageIsNoArchive) {
    std::string path = write("<html><body>404: Not Found</body></html>\n");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(findArchiveStart(f), -1);
    std::fclose(f);
    PartList parts;
    // A file that is not an archive and a file that does not exist both give -18; listing does not
    // tell them apart.
    EXPECT_EQ(listArchiveParts(path, parts), -18);
    EXPECT_EQ(listArchiveParts(dir.path("missing.zip"), parts), -18);
    std::string data;
    // Extraction reports the non-archive as kExtractNoArchive, not as a missing entry.
    EXPECT_EQ(extractArchiveEntry(path, "R.kicad_mod", data), kExtractNoArchive);
}

TEST_F(ZipArchiveTest, TheArchiveStartMayLieWithinTheFirst28Bytes) {
    ZipBuilder z;
    z.add("A.kicad_mod", kModule);
    std::FILE* f = std::fopen(write(std::string(27, 'x') + z.bytes()).c_str(), "rb");
    // A 27-byte prefix is still within reach of the start search.
    EXPECT_EQ(findArchiveStart(f), 27);
    std::fclose(f);
    f = std::fopen(write(std::string(28, 'x') + z.bytes(), "b.zip").c_str(), "rb");
    // A 28-byte prefix is not, so the file is taken for no archive at all.
    EXPECT_EQ(findArchiveStart(f), -1);
    std::fclose(f);
}

TEST_F(ZipArchiveTest, ALocalZipAndAPrettyFolderOpenAsLibraries) {
    ZipBuilder z;
    z.add("lib/R_0603.kicad_mod", kModule);
    std::string zip = write(z.bytes(), "lib.zip");
    PartList parts;
    // listParts recognises the zip and reports it as KicadZipLibrary, and loadPart then uses that
    // kind and path.
    ListedLibrary listed = listParts(zip, "", parts);
    EXPECT_EQ(parts.toStrings(), Names{"R_0603"});
    EXPECT_EQ(listed.kind, KicadZipLibrary);
    EXPECT_NE(loadPart(listed.kind, listed.path, "R_0603"), nullptr);

    std::string folder = dir.path("My.pretty");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    dir.write("My.pretty/R_0603.kicad_mod", kModule);
    dir.write("My.pretty/notes.txt", "x");
    dir.write("My.pretty/.kicad_mod", kModule);             // no part name
    dir.write("My.pretty/Two\nLines.kicad_mod", kModule);  // would break the list line
    // A folder whose name ends in .kicad_mod is not a part. Neither are notes.txt, an empty name,
    // or a name containing a line feed.
    ASSERT_EQ(::mkdir(dir.path("My.pretty/sub.kicad_mod").c_str(), 0755), 0);
    PartList inFolder;
    listed = listParts(folder + "/", "", inFolder);
    EXPECT_EQ(inFolder.toStrings(), Names{"R_0603"});
    EXPECT_EQ(listed.kind, KicadPrettyFolder);
    EXPECT_NE(loadPart(listed.kind, listed.path, "R_0603"), nullptr);
    // A name that climbs out with ".." is refused, even when it leads back to a real file in the
    // same folder.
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
    // Copy output from the archive must match the copy output of the directly loaded file, so the
    // archive path adds no differences.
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
    // This corpus snapshot holds 104 footprints. Any other count means the listing dropped or
    // added entries.
    ASSERT_EQ(parts.size(), 104u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string name(parts[i]);
        ReadDiagnostics diag;
        auto fromZip = readArchiveFootprint(zip, name, &diag);
        EXPECT_FALSE(diag.failed()) << name;
        auto fromFile = loadPart(KicadSexprLibrary, folder + name + ".kicad_mod", name);
        ASSERT_NE(fromZip, nullptr) << name;
        ASSERT_NE(fromFile, nullptr) << name;
        EXPECT_EQ(clipboardBlock(*fromZip, false), clipboardBlock(*fromFile, false)) << name;
        // Both clipboardBlock modes are compared, since either could differ on its own.
        EXPECT_EQ(clipboardBlock(*fromZip, true), clipboardBlock(*fromFile, true)) << name;
    }
    std::FILE* f = std::fopen(zip.c_str(), "rb");
    EXPECT_EQ(validateArchive(f), 0);
    std::fclose(f);
}


// Entries as zip tools write them besides the plain form: each archive
// holds a folder and two footprints and must list and load both, through
// its central directory and, where the form allows it, through the local
// headers alone (an archive cut off before its directory).
TEST_F(ZipArchiveTest, TheFormsZipToolsWriteListAndLoad) {
    std::string big;
    // Around 2000 lines make B much larger than A, so each form is tried with a small entry and a
    // large one.
    for (int i = 0; i < 2000; ++i) big += "(fp_line (start 0 " + std::to_string(i) + ") (end 1 0))\n";
    struct Form {
        const char* what;
        ZipEntryOptions options;
        // Set false for stored data behind a data descriptor: its local header gives no size and
        // stored data has no end mark. Also false for the 102-byte prefix, which lies beyond the
        // 28-byte reach of the start search.
        bool walkable;  // the local headers alone find every entry
        std::function<void(ZipBuilder&)> archive;
    };
    auto withDescriptor = [](int method, bool signature, bool zip64) {
        ZipEntryOptions o;
        o.method = method;
        o.descriptor = true;
        o.descriptorSignature = signature;
        o.zip64 = zip64;
        return o;
    };
    ZipEntryOptions zip64;
    zip64.zip64 = true;
    // No change to the archive beyond its entries.
    auto none = [](ZipBuilder&) {};
    const Form forms[] = {
        {"data descriptor", withDescriptor(8, true, false), true, none},
        {"data descriptor without its signature", withDescriptor(8, false, false), true, none},
        {"stored with a data descriptor", withDescriptor(0, true, false), false, none},
        {"zip64 entries", zip64, true, none},
        {"zip64 entries with a data descriptor", withDescriptor(8, true, true), true, none},
        {"zip64 end record", ZipEntryOptions(), true, [](ZipBuilder& z) { z.zip64Directory(); }},
        {"a program before the archive", ZipEntryOptions(), false,
         [](ZipBuilder& z) { z.prefix("MZ" + std::string(100, '\0')); }},
        {"a comment holding an end signature", ZipEntryOptions(), true,
         [](ZipBuilder& z) { z.comment(std::string("see PK\x05\x06") + std::string(30, 'c')); }},
    };
    for (const Form& f : forms) {
        ZipBuilder z;
        z.folder("lib/").add("lib/A.kicad_mod", kModule, f.options).add("lib/B.kicad_mod", big, f.options);
        // Applied after the entries are added, so prefixes, comments or zip64 end records wrap the
        // finished entry list.
        f.archive(z);
        std::vector<std::string> archives{write(z.bytes())};
        // A directory-less copy is tested only where the local headers alone can carry the walk.
        if (f.walkable) archives.push_back(write(z.entriesOnly(), "walk.zip"));
        for (const std::string& path : archives) {
            PartList parts;
            ASSERT_EQ(listArchiveParts(path, parts), 0) << f.what;
            EXPECT_EQ(parts.toStrings(), (Names{"A", "B"})) << f.what << " " << path;
            std::string data;
            EXPECT_EQ(extractArchiveEntry(path, "A.kicad_mod", data), kExtractOk) << f.what << " " << path;
            EXPECT_EQ(data, kModule) << f.what;
            EXPECT_EQ(extractArchiveEntry(path, "B.kicad_mod", data), kExtractOk) << f.what << " " << path;
            EXPECT_EQ(data, big) << f.what;
        }
        // Every form must also pass validation, including those the walk cannot handle.
        EXPECT_EQ(validate(z.bytes()), 0) << f.what;
    }
}

TEST_F(ZipArchiveTest, AnotherCompressionMethodIsRefusedForItsEntryOnly) {
    ZipBuilder z;
    // Methods 12 and 99 cannot be extracted, but the entries are still listed. Refusal happens
    // only when one is extracted.
    z.add("Bzip2.kicad_mod", kModule, 12).add("Odd.kicad_mod", kModule, 99).add("Good.kicad_mod", kModule);
    std::string path = write(z.bytes());
    EXPECT_EQ(list(z.bytes()), (Names{"Bzip2", "Odd", "Good"}));
    std::string data, detail;
    EXPECT_EQ(extractArchiveEntry(path, "Odd.kicad_mod", data, &detail), kExtractUnsupported);
    // The detail string names the refused method number.
    EXPECT_EQ(detail, "compression method 99");
    EXPECT_TRUE(data.empty());
    ReadDiagnostics diag;
    EXPECT_EQ(readArchiveFootprint(path, "Bzip2", &diag), nullptr);
    EXPECT_EQ(diag.problem, ReadProblem::Unsupported);
    // describeReadProblem puts the same detail after "not supported: ".
    EXPECT_EQ(describeReadProblem(diag), "not supported: compression method 12");
    EXPECT_NE(readArchiveFootprint(path, "Good", nullptr), nullptr);
}

TEST_F(ZipArchiveTest, AnEntryWhoseLocalSizesDisagreeLosesOnlyItself) {
    ZipEntryOptions shortSizes;
    // The local header's sizes are set 7 below the central directory's, for entry B only.
    shortSizes.localSizeDelta = -7;
    ZipBuilder z;
    z.add("A.kicad_mod", kModule).add("B.kicad_mod", kModule, shortSizes).add("C.kicad_mod", kModule);
    std::string path = write(z.bytes());
    EXPECT_EQ(list(z.bytes()), (Names{"A", "B", "C"}));
    std::string data;
    EXPECT_EQ(extractArchiveEntry(path, "B.kicad_mod", data), kExtractDamaged);
    ReadDiagnostics diag;
    EXPECT_EQ(readArchiveFootprint(path, "B", &diag), nullptr);
    EXPECT_EQ(diag.problem, ReadProblem::Damaged);
    // The neighbours before and after B still load, so one inconsistent entry does not stop the
    // rest.
    for (const char* name : {"A", "C"}) EXPECT_NE(readArchiveFootprint(path, name, nullptr), nullptr) << name;
}

// The central directory and the walk over the local headers find the same
// entries (names, flags, methods, CRC-32s, sizes and offsets), and the walk
// ends at the directory.
void expectWalksAgree(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::vector<ZipEntry> central, walked;
    EXPECT_TRUE(readCentralDirectory(f, central)) << path;
    long start = findArchiveStart(f);
    // The archives checked here have no prefix, so the walk starts at offset 0.
    ASSERT_EQ(start, 0) << path;
    // The callback collects each entry and returns false. The walk must end by reaching the
    // central directory, not at a gap or a bad header.
    EXPECT_EQ(walkLocalHeaders(f, 0, [&](const ZipEntry& e) {
                  walked.push_back(e);
                  return false;
              }),
              ZipWalkEnd::CentralDirectory)
        << path;
    std::fclose(f);
    ASSERT_EQ(central.size(), walked.size()) << path;
    for (std::size_t i = 0; i < central.size(); ++i) {
        const ZipEntry &c = central[i], &w = walked[i];
        EXPECT_EQ(c.name, w.name) << path << " " << i;
        // The six numeric fields are compared as one vector, so a failure shows them all side by
        // side.
        EXPECT_EQ(std::vector<uint64_t>({c.flags, c.method, c.crc, c.compressedSize, c.size, c.headerOffset}),
                  std::vector<uint64_t>({w.flags, w.method, w.crc, w.compressedSize, w.size, w.headerOffset}))
            << path << " " << c.name;
    }
}

TEST_F(ZipArchiveTest, TheDirectoryAndTheLocalHeadersAgreeOnTheCorpusArchive) {
    std::string zip = std::string(TARV_CORPUS_DIR) + "/zip/Resistors_ThroughHole.pretty.zip";
    if (!std::ifstream(zip)) GTEST_SKIP() << "no corpus";
    expectWalksAgree(zip);
}

// A library folder zipped by Info-ZIP's zip (plainly, with zip64 forced,
// and streamed through a pipe, which writes data descriptors) and by
// Python's zipfile with zip64 forced: every one lists the folder's parts and
// copies each of them byte for byte as the folder does.
TEST_F(ZipArchiveTest, ArchivesWrittenByZipToolsCopyLikeTheFolder) {
    const std::string folder = std::string(TARV_CORPUS_DIR) + "/kicad_mod/Resistors_ThroughHole.pretty";
    if (!std::ifstream(folder + "/R_Array_SIP9.kicad_mod")) GTEST_SKIP() << "no corpus";
    std::string out;
    // Asserts instead of skipping: command -v fails if either zip or python3 is absent.
    ASSERT_EQ(tarvtest::runCapture("command -v zip python3", out), 0) << "zip and python3 are needed";
    const std::string d = dir.path();
    // Copies the folder, then zips it four ways. A plain archive, one with zip64 forced, and one
    // written to standard output through cat, so zip cannot seek back. The fourth is written by
    // Python's zipfile with zip64 forced per member.
    const std::string script =
        "cd '" + d + "' && cp -r '" + folder + "' x.pretty && zip -qrX plain.zip x.pretty && "
        "zip -qrX -fz zip64.zip x.pretty && zip -qrX - x.pretty | cat > stream.zip && "
        "python3 -c \"import os, zipfile\n"
        "with zipfile.ZipFile('python64.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for n in sorted(os.listdir('x.pretty')):\n"
        "        with open('x.pretty/' + n, 'rb') as s, z.open('x.pretty/' + n, 'w', force_zip64=True) as t:\n"
        "            t.write(s.read())\n\"";
    ASSERT_EQ(tarvtest::runCapture(script, out), 0) << out;
    PartList inFolder;
    // The folder listing is the reference: it must be a pretty folder with 104 parts, and every
    // archive must list the same names.
    ASSERT_EQ(listParts(folder, "", inFolder).kind, KicadPrettyFolder);
    ASSERT_EQ(inFolder.size(), 104u);
    for (const char* name : {"plain.zip", "zip64.zip", "stream.zip", "python64.zip"}) {
        const std::string zip = dir.path(name);
        expectWalksAgree(zip);
        PartList parts;
        ListedLibrary listed = listParts(zip, "", parts);
        EXPECT_EQ(listed.kind, KicadZipLibrary) << name;
        ASSERT_EQ(parts.toStrings(), inFolder.toStrings()) << name;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string part(parts[i]);
            auto fromZip = loadPart(listed.kind, zip, part);
            auto fromFolder = loadPart(KicadPrettyFolder, folder, part);
            ASSERT_NE(fromZip, nullptr) << name << " " << part;
            ASSERT_NE(fromFolder, nullptr) << part;
            EXPECT_EQ(clipboardBlock(*fromZip, false), clipboardBlock(*fromFolder, false)) << name << " " << part;
        }
    }
}

TEST_F(ZipArchiveTest, ARowCarriesItsDirectoryRecordAndLoadsThroughIt) {
    ZipBuilder z;
    z.add("lib/R_0603.kicad_mod", kModule).add("a/Twice.kicad_mod", kModule).add("b/Twice.kicad_mod", kModule, 0);
    // "(module " is 8 bytes, so replacing 6 bytes at offset 8 turns the module name R_0603 into
    // Other_.
    z.add("Other.kicad_mod", std::string(kModule).replace(8, 6, "Other_"));
    const std::string bytes = z.bytes();
    const std::string path = write(bytes);
    PartList parts;
    ListedLibrary listed = listParts(path, "", parts);
    // The rows come in a different order from the entries in the archive, so rows are addressed by
    // index, never by archive position.
    ASSERT_EQ(parts.toStrings(), (Names{"a/Twice", "b/Twice", "Other", "R_0603"}));
    PartStart prefix;
    // The list's context holds the byte count before the archive, which is 0 here.
    ASSERT_TRUE(parts.context(prefix));
    EXPECT_EQ(prefix.offset, 0u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        PartStart at;
        ASSERT_TRUE(parts.start(i, at)) << parts[i];
        EXPECT_EQ(at.state, kZipRecordState);
        // The start is the entry's own central record, which names it.
        EXPECT_EQ(bytes.compare(at.offset, 4, "PK\x01\x02"), 0) << parts[i];
        // The entry name follows the record's 46-byte fixed part, so the row's own name must
        // appear after that point.
        EXPECT_NE(bytes.find(std::string(parts[i]) + ".kicad_mod", at.offset + 46), std::string::npos);
        // Loading through the row's stored record must give the same footprint as a lookup by
        // name.
        auto viaRow = loadListedPart(listed, parts, i);
        auto byName = loadPart(listed.kind, path, std::string(parts[i]));
        ASSERT_NE(viaRow, nullptr) << parts[i];
        ASSERT_NE(byName, nullptr) << parts[i];
        EXPECT_EQ(clipboardBlock(*viaRow, false), clipboardBlock(*byName, false)) << parts[i];
    }
    // A record that names another entry than the row is not taken for it.
    std::string data;
    PartStart other;
    ASSERT_TRUE(parts.start(2, other));
    const ZipRecordStart wrong{other.offset, 0};
    // Row 2's record names a different entry. Asking it for R_0603 gives kExtractNotFound instead
    // of extracting the other entry.
    EXPECT_EQ(extractArchiveEntry(path, "R_0603.kicad_mod", data, nullptr, &wrong), kExtractNotFound);
    const ZipRecordStart nowhere{7, 0};
    // Offset 7 is not a central record, so the request is refused rather than read as one.
    EXPECT_EQ(extractArchiveEntry(path, "R_0603.kicad_mod", data, nullptr, &nowhere), kExtractNotFound);

    // A program before the archive: the list's context counts its bytes,
    // which the directory's offsets leave out.
    ZipBuilder prefixed;
    prefixed.prefix(std::string(40, 'x')).add("lib/R_0603.kicad_mod", kModule);
    const std::string withPrefix = write(prefixed.bytes(), "prefixed.zip");
    PartList rows;
    ASSERT_EQ(listArchiveParts(withPrefix, rows), 0);
    ASSERT_TRUE(rows.context(prefix));
    // The 40 prefix bytes are counted in the context because the directory's offsets start after
    // them.
    EXPECT_EQ(prefix.offset, 40u);
    PartStart at;
    ASSERT_TRUE(rows.start(0, at));
    // The record offset and the prefix length go together, so the local header is found at the
    // directory offset plus 40.
    const ZipRecordStart record{at.offset, prefix.offset};
    EXPECT_EQ(extractArchiveEntry(withPrefix, "R_0603.kicad_mod", data, nullptr, &record), kExtractOk);
    EXPECT_EQ(data, kModule);
}

TEST_F(ZipArchiveTest, EntriesSharingDataAreNeitherListedNorExtracted) {
    // Thousands of directory records on one entry that inflates to megabytes
    // would cost its inflation for every row.
    ZipBuilder z;
    z.add("Good.kicad_mod", kModule);
    // 4 << 20 is 4 MiB of spaces. Each of the 2000 aliases below points another directory record
    // at this one entry's data.
    z.add("Bomb.kicad_mod", std::string(4 << 20, ' '));
    for (int i = 0; i < 2000; ++i) z.alias("Copy" + std::to_string(i) + ".kicad_mod");
    const std::string path = write(z.bytes());
    // Bomb is dropped along with its aliases because its data is shared; only Good remains.
    EXPECT_EQ(list(z.bytes()), Names{"Good"});
    std::string data, why;
    EXPECT_EQ(extractArchiveEntry(path, "Copy7.kicad_mod", data, &why), kExtractDamaged);
    EXPECT_EQ(why, "the entry's data overlap another entry's");
    EXPECT_EQ(extractArchiveEntry(path, "Bomb.kicad_mod", data), kExtractDamaged);
    EXPECT_EQ(extractArchiveEntry(path, "Good.kicad_mod", data), kExtractOk);
    // Shared data fails validation with -6, the same code as a missing local header.
    EXPECT_EQ(validate(z.bytes()), -6);  // never cached as a download

    // A record pointing into the middle of another entry's data.
    std::string bytes = ZipBuilder().add("A.kicad_mod", std::string(1000, 'a'), 0).add("B.kicad_mod", kModule).bytes();
    const std::size_t record = bytes.find(std::string("PK\x01\x02", 4), bytes.find("B.kicad_mod") + 1);
    ASSERT_NE(record, std::string::npos);
    // The local-header offset sits at bytes 42 to 45 of a central record. A's data starts at 30 +
    // 11 = 41 and runs for 1000 stored bytes, so offset 100 lands inside it.
    bytes[record + 42] = 100;  // B's local header "at" byte 100, inside A's stored data
    bytes[record + 43] = bytes[record + 44] = bytes[record + 45] = 0;
    // Both A and B are left out, since their data now overlap.
    EXPECT_EQ(list(bytes), Names{});
    EXPECT_EQ(validate(bytes), -6);
}

TEST_F(ZipArchiveTest, ALocalHeaderThatDisagreesWithTheDirectoryIsRefused) {
    struct Case {
        const char* what;
        ZipEntryOptions options;
    };
    std::vector<Case> cases(4);
    cases[0].what = "another name";
    // Each case changes one thing in the local header only, leaving the central directory as it
    // was.
    cases[0].options.localName = "Evil.kicad_mod";
    cases[1].what = "a name of another length";
    // A shorter name than the directory's, so the local header's name length also differs.
    cases[1].options.localName = "R.kicad_mod";
    cases[2].what = "method 99 in the local header only";
    cases[2].options.localMethod = 99;
    cases[3].what = "stored in the local header, deflated in the directory";
    cases[3].options.localMethod = 0;
    for (const Case& c : cases) {
        const std::string bytes = ZipBuilder().add("R_0603.kicad_mod", kModule, c.options).bytes();
        std::string data, why;
        EXPECT_EQ(extractArchiveEntry(write(bytes), "R_0603.kicad_mod", data, &why), kExtractDamaged) << c.what;
        // Every mismatch gives the same detail, whichever field disagrees.
        EXPECT_EQ(why, "the entry's local header is missing or disagrees with the central directory") << c.what;
        EXPECT_EQ(validate(bytes), -6) << c.what;
    }
}

TEST(Crc32, MatchesTheZipCheckValue) {
    // crc32Update carries a running value. Starting it at all ones and complementing the result
    // gives the standard CRC-32, whose check value for "123456789" is 0xCBF43926.
    EXPECT_EQ(~crc32Update("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
}

}  // namespace
