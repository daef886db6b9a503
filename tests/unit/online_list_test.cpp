// The repository-list scanner, library names, the freshness rule and the
// index file: everything of the online libraries that needs no server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "online/FileTime.h"
#include "online/HttpsFetch.h"
#include "online/LibraryCache.h"
#include "online/LibraryName.h"
#include "online/RepositoryScanner.h"
#include "TestUtil.h"

using namespace tarv;

namespace {

using Names = std::vector<std::string>;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

const std::string kResponse =
    "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n"
    "[{\"id\":1,\"name\":\"Resistors_ThroughHole.pretty\",\"full_name\":\"KiCad/R\"},"
    "{\"id\":2,\"name\":\"A.pretty\",\"x\":1},"
    "{\"id\":3,\"name\":\"AB.pretty\",\"x\":1},"
    "{\"id\":4,\"name\":\"../../x.pretty\",\"x\":1},"
    "{\"id\":5,\"name\":\"kicad-footprints\",\"x\":1},"
    "{\"id\":6,\"name\":\"Tail.pretty\"}]";

Names scan(const std::string& bytes, std::size_t cut1, std::size_t cut2) {
    RepositoryScanner s;
    s.reset();
    s.scanChunk(bytes.data(), cut1);
    s.scanChunk(bytes.data() + cut1, cut2 - cut1);
    s.scanChunk(bytes.data() + cut2, bytes.size() - cut2);
    return s.names();
}

TEST(RepositoryScanner, NamesSurviveEveryChunkBoundary) {
    // 8 characters in all are too few; the hostile name is skipped; a value
    // not followed by a comma is never closed.
    const Names expected{"Resistors_ThroughHole.pretty", "AB.pretty"};
    for (std::size_t a = 0; a <= kResponse.size(); a += 1)
        for (std::size_t b = a; b <= kResponse.size(); b += 37)
            ASSERT_EQ(scan(kResponse, a, b), expected) << a << " " << b;
}

TEST(RepositoryScanner, TheHeaderEndsAtTwoLineFeeds) {
    // A pattern inside the header is not looked at; LF LF ends a header too.
    RepositoryScanner s;
    s.reset();
    std::string r = "HTTP/1.0 200\nX: \"name\":\"Hdr.pretty\",\n\n{\"name\":\"Body.pretty\",";
    s.scanChunk(r.data(), r.size());
    EXPECT_EQ(s.names(), Names{"Body.pretty"});
    // Values are cut to 127 characters, so a longer name loses its ending.
    s.reset();
    std::string longName = "\r\n\r\n\"name\":\"" + std::string(130, 'a') + ".pretty\",";
    s.scanChunk(longName.data(), longName.size());
    EXPECT_TRUE(s.names().empty());
}

TEST(LibraryName, OnlyPlainNamesEndingInPretty) {
    for (const char* good : {"Resistors_THT.pretty", "AB.pretty", "a-b.c_d.pretty"})
        EXPECT_TRUE(isSafeLibraryName(good)) << good;
    for (const std::string& bad : Names{"../../x.pretty", "a/b.pretty", "a\\b.pretty", ".hidden.pretty",
                            "x..pretty", "A b.pretty", "a.pretty\r\n", "AB.PRETTY", ".pretty",
                            "", std::string("a\0b.pretty", 10), std::string(121, 'a') + ".pretty"})
        EXPECT_FALSE(isSafeLibraryName(bad)) << bad;
}

TEST(FileTime, StaleBeyond1408HighUnitsAndInTheFuture) {
    const uint64_t unit = uint64_t(1) << 32;
    const uint64_t t = 0x01DA000012345678ull;
    EXPECT_FALSE(isStale(t, t));
    EXPECT_FALSE(isStale(t + 1408 * unit, t));
    EXPECT_TRUE(isStale(t + 1409 * unit, t));
    // Only the high halves count: 1409 units less one tick is still 1408.
    EXPECT_FALSE(isStale((t | 0xFFFFFFFFull) + 1408 * unit, t & ~0xFFFFFFFFull));
    EXPECT_TRUE(isStale(t, t + unit));  // the future wraps
    // 1601-01-01 and the Unix epoch.
    EXPECT_EQ(fileTimeFromUnix(0, 0), 116444736000000000ull);
    EXPECT_EQ(fileTimeFromUnix(1, 250), 116444736010000002ull);
}

TEST(LibraryCache, TheIndexAgesByItsFileTime) {
    tarvtest::TempDir dir;
    LibraryCache cache(dir.path("ModCash"));
    ASSERT_TRUE(cache.ensureFolder());
    LibraryList list;
    EXPECT_EQ(cache.readIndex(list, true, fileTimeNow()), -2);
    list.names = {"AB.pretty", "Resistors_THT.pretty"};
    ASSERT_EQ(cache.writeIndex(list), 0);
    std::ifstream in(cache.indexPath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "AB.pretty\nResistors_THT.pretty\n");

    uint64_t written = 0;
    ASSERT_TRUE(fileTimeOf(cache.indexPath(), written));
    const uint64_t unit = uint64_t(1) << 32;
    LibraryList back;
    EXPECT_EQ(cache.readIndex(back, true, written + 1408 * unit), 0);
    EXPECT_EQ(back.names, (std::deque<std::string>{"Resistors_THT.pretty", "AB.pretty"}));
    EXPECT_EQ(cache.readIndex(back, true, written + 1409 * unit), -3);
    EXPECT_EQ(cache.readIndex(back, true, written - unit), -3);
    LibraryList ignored;
    EXPECT_EQ(cache.readIndex(ignored, false, written + 5000 * unit), 0);
    EXPECT_EQ(ignored.names.size(), 2u);
}

TEST(LibraryCache, HandEditedIndexLinesAreCheckedAndCrLfIsRemoved) {
    tarvtest::TempDir dir;
    LibraryCache cache(dir.path());
    dir.write("ModIds.idx", "Good.pretty\r\n../../x.pretty\nx.pretty/../../y\n\n" +
                                std::string(300, 'L') + ".pretty\nLast.pretty");
    LibraryList list;
    EXPECT_EQ(cache.readIndex(list, false, 0), 0);
    EXPECT_EQ(list.names, (std::deque<std::string>{"Last.pretty", "Good.pretty"}));
}

TEST(LibraryCache, BesideTheProgramWhenWritableElseInTheUsersCache) {
    tarvtest::TempDir dir;
    EXPECT_EQ(cacheFolderFor(dir.path()), dir.path() + "ModCash/");
    const char* old = std::getenv("XDG_CACHE_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(cacheFolderFor(dir.path("missing/")), "/x/cache/TarvLibView/ModCash/");
    if (old) ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
}

TEST(LibraryCache, ClearingOneLibraryOrEverything) {
    tarvtest::TempDir dir;
    LibraryCache cache(dir.path());
    dir.write("A1.pretty.zip", "a");
    dir.write("B1.pretty.zip", "b");
    dir.write("ModIds.idx", "A1.pretty\n");
    dir.write("tmpparts.mod", "t");
    ASSERT_EQ(::mkdir(dir.path("keep").c_str(), 0755), 0);
    EXPECT_FALSE(cache.freshArchive("A1.pretty", fileTimeNow()).empty());
    cache.clearLibrary("A1.pretty");
    EXPECT_TRUE(cache.freshArchive("A1.pretty", fileTimeNow()).empty());
    cache.clearLibrary("../B1.pretty");  // not a library name: nothing happens
    EXPECT_TRUE(exists(dir.path("B1.pretty.zip")));
    cache.clearAll();
    for (const char* gone : {"B1.pretty.zip", "ModIds.idx", "tmpparts.mod"})
        EXPECT_FALSE(exists(dir.path(gone))) << gone;
    EXPECT_TRUE(exists(dir.path("keep")));
}

TEST(HttpsRequest, RequestTextsAndTheHeaderEnd) {
    EXPECT_EQ(repositoryListRequest("api.example"),
              "GET /orgs/KiCad/repos?per_page=100&page=1 HTTP/1.0\r\nHost: api.example\r\n"
              "Accept: application/json; charset=utf-8\r\nUser-Agent: https://www.kicad.org/\r\n"
              "Connection: Close\r\n\r\n");
    EXPECT_EQ(libraryArchiveRequest("codeload.example", "AB.pretty"),
              "GET /KiCad/AB.pretty/zip/master HTTP/1.0\r\nHost: codeload.example\r\n"
              "Accept: application/zip\r\nUser-Agent: https://www.kicad.org/\r\n"
              "Connection: Close\r\n\r\n");
    struct Case {
        std::string bytes;
        std::size_t body;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nA: b\r\n\r\nPK", 25},
        {"HTTP/1.0 200 OK\n\nPK", 17},
        {"H\n\r\r\n", 5},
        {"HTTP/1.0 200 OK\r\nA: b\r\n", std::string::npos},
        {"H\nx\nBODY", std::string::npos},
    };
    for (const Case& c : cases) EXPECT_EQ(responseBodyStart(c.bytes.data(), c.bytes.size()), c.body);
}

}  // namespace
