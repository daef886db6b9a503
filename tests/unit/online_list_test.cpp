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
#include "online/RepositoryList.h"
#include "TestUtil.h"

using namespace tarv;

namespace {

using Names = std::vector<std::string>;

// Uses stat, which follows symbolic links, so a link counts as present only while its target
// exists; this is enough for the checks below, which only ask whether a plain name is still there.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// One scanner case: what labels the failure message, isList is the expected return of
// readRepositoryPage, names are the accepted library names in order, and entries counts every
// element of the top-level array, accepted or not.
struct ListCase {
    const char* what;
    std::string body;
    bool isList;
    Names names;
    std::size_t entries;
};

TEST(RepositoryPage, TheArraysObjectsOwnNamesWhateverTheLayout) {
    const std::string pretty =
        "[\n  {\n    \"id\": 1,\n    \"name\": \"Resistors_THT.pretty\",\n    \"license\": {\n"
        "      \"key\": \"other\",\n      \"name\": \"Nested.pretty\"\n    }\n  },\n"
        "  {\n    \"license\": null,\n    \"full_name\": \"KiCad/Last_Key.pretty\",\n"
        "    \"name\": \"Last_Key.pretty\"\n  }\n]\n";
    const ListCase cases[] = {
        {"the service's pretty-printed form", pretty, true, {"Resistors_THT.pretty", "Last_Key.pretty"}, 2},
        {"compact", "[{\"name\":\"AB.pretty\",\"x\":1},{\"x\":2,\"name\":\"CD.pretty\"}]", true,
         {"AB.pretty", "CD.pretty"}, 2},
        {"blanks and tabs everywhere", " \r\n[ {\t\"name\"\t:\r\n \"AB.pretty\" } ]\n ", true, {"AB.pretty"}, 1},
        {"escapes are decoded", "[{\"name\":\"A\\u005fB.pretty\"},{\"name\":\"C\\\"D.pretty\"},{\"name\":\"E\\/F.pretty\"}]",
         true, {"A_B.pretty"}, 3},
        {"nested names are not repositories",
         "[{\"owner\":{\"name\":\"Owner.pretty\"},\"license\":{\"name\":\"Lic.pretty\"},\"topics\":[{\"name\":\"T.pretty\"}]}]",
         true, {}, 1},
        {"a name that is no string", "[{\"name\":{\"name\":\"X1.pretty\"}},{\"name\":12},{\"name\":null}]", true, {}, 3},
        {"the last of two names counts", "[{\"name\":\"First.pretty\",\"name\":\"Second.pretty\"}]", true,
         {"Second.pretty"}, 1},
        {"elements that are no objects", "[\"AB.pretty\", 1, null, [\"name\", \"CD.pretty\"], {\"name\":\"EF.pretty\"}]",
         true, {"EF.pretty"}, 5},
        {"8 characters are too few, 9 enough, unsafe names never",
         "[{\"name\":\"A.pretty\"},{\"name\":\"AB.pretty\"},{\"name\":\"../../x.pretty\"},{\"name\":\"a b.pretty\"},"
         "{\"name\":\"kicad-footprints\"},{\"name\":\"Line\\nFeed.pretty\"}]",
         true, {"AB.pretty"}, 6},
        {"an empty array", "[]", true, {}, 0},
        {"an object is no list", "{\"name\":\"AB.pretty\"}", false, {}, 0},
        {"an error message is no list", "{\"message\":\"Not Found\",\"documentation_url\":\"https://x\"}", false, {}, 0},
        {"an HTML page is no list", "<html><body>AB.pretty</body></html>", false, {}, 0},
        {"cut off: nothing of it", "[{\"name\":\"AB.pretty\"},{\"name\":\"CD.pr", false, {}, 0},
        {"garbage after the array", "[{\"name\":\"AB.pretty\"}] [{\"name\":\"CD.pretty\"}]", false, {}, 0},
        {"the scanner's old pattern in a string", "[{\"description\":\"\\\"name\\\":\\\"Fake.pretty\\\",\"}]", true,
         {}, 1},
        {"empty", "", false, {}, 0},
    };
    // The page is freshly made each round, so these cases do not show whether readRepositoryPage
    // clears earlier results; the nesting check below does.
    for (const ListCase& c : cases) {
        RepositoryPage page;
        EXPECT_EQ(readRepositoryPage(c.body, page), c.isList) << c.what;
        EXPECT_EQ(page.names, c.names) << c.what;
        EXPECT_EQ(page.entries, c.entries) << c.what;
    }
}

TEST(RepositoryPage, ASixteenMegabyteListAndDeepNestingAreReadInBoundedMemory) {
    // About 16 MiB of repositories, the largest answer a request takes.
    std::string body = "[";
    // Each entry is about 941 bytes plus the digits of its number: 13 before the number, 7 for
    // ".pretty", 19 before the description, 900 'd's and the closing 2.
    const std::string tail = "\", \"description\": \"" + std::string(900, 'd') + "\"}";
    std::size_t count = 0;
    // Stopping 2000 bytes short of 16 MiB leaves room for one more entry and the closing bracket,
    // so the finished body stays just under 16 MiB.
    while (body.size() < (std::size_t(16) << 20) - 2000) {
        body += (count ? ",{\"name\": \"Lib" : "{\"name\": \"Lib") + std::to_string(count) + ".pretty" + tail;
        ++count;
    }
    body += "]";
    RepositoryPage page;
    ASSERT_TRUE(readRepositoryPage(body, page));
    EXPECT_EQ(page.entries, count);
    // Every entry is counted; the names stop at the list's bound.
    ASSERT_GT(count, kMaxListNames);
    EXPECT_EQ(page.names.size(), kMaxListNames);
    EXPECT_EQ(page.names.back(), "Lib" + std::to_string(kMaxListNames - 1) + ".pretty");
    // Nesting a million arrays deep neither overflows the stack nor lists anything.
    std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    EXPECT_TRUE(readRepositoryPage(deep, page));
    EXPECT_TRUE(page.names.empty());
}

TEST(HttpHeader, StatusFieldsLinksAndRateLimits) {
    HttpHeader h;
    // Field names are matched without regard to case: "link" and "Link" are both gathered by
    // joined. A 403 counts as rate limited only together with X-RateLimit-Remaining: 0.
    ASSERT_TRUE(parseHttpHeader("HTTP/1.1 403 Forbidden\r\nContent-Length: 12\r\nX-RateLimit-Remaining: 0\r\n"
                                "link: <https://a/x?page=2>; rel=\"next\"\r\nLink: <https://a/x?page=9>; rel=\"last\"\r\n",
                                h));
    EXPECT_EQ(h.status, 403);
    uint64_t length = 0;
    EXPECT_TRUE(contentLengthOf(h, length));
    EXPECT_EQ(length, 12u);
    EXPECT_TRUE(isRateLimited(h));
    EXPECT_TRUE(linksToNextPage(h.joined("link")));
    // Rejected because it does not start with an HTTP status line; the next input is rejected
    // because its status has only two digits.
    EXPECT_FALSE(parseHttpHeader("<html>", h));
    EXPECT_FALSE(parseHttpHeader("HTTP/1.1 20 OK\r\n", h));
    // A bare LF as line end and a missing reason phrase are accepted.
    ASSERT_TRUE(parseHttpHeader("HTTP/1.0 200\n\n", h));
    EXPECT_EQ(h.status, 200);
    EXPECT_FALSE(contentLengthOf(h, length));
    ASSERT_TRUE(parseHttpHeader("HTTP/1.1 403 Forbidden\r\nX-RateLimit-Remaining: 12\r\n", h));
    EXPECT_FALSE(isRateLimited(h));  // forbidden for another reason
    struct Link {
        const char* value;
        bool next;
    } links[] = {
        {"<https://api.github.com/x?page=2>; rel=\"next\", <https://api.github.com/x?page=5>; rel=\"last\"", true},
        {"<https://a/x?page=1>; rel=\"first\", <https://a/x?page=1>; rel=\"prev\"", false},
        {"<https://a/x?a=1,rel=\"next\">; rel=\"last\"", false},  // a comma and "next" inside the URL
        {"<https://a/x>; title=\"next\"; rel=prev", false},
        {"<https://a/x>;rel=next", true},
        {"<https://a/x>; REL=\"prev NEXT\"", true},
        {"", false},
    };
    // Only a rel parameter decides: "next" inside the URL or in another parameter does not count,
    // while rel may be unquoted, upper case, or one of several space-separated values.
    for (const Link& l : links) EXPECT_EQ(linksToNextPage(l.value), l.next) << l.value;
}

TEST(HttpHeader, RedirectsLeadOnlyToTheConfiguredHostsOverHttps) {
    // Only these two hosts may be redirected to; the current host, passed separately to
    // resolveRedirect, is used for a redirect that gives only a path.
    OnlineSettings s;
    s.apiHost = "api.github.com";
    s.archiveHost = "codeload.github.com";
    struct Case {
        const char* location;
        bool followed;
        const char* host;
        const char* target;
    } cases[] = {
        {"https://codeload.github.com/KiCad/A.pretty/zip/refs/heads/master", true, "codeload.github.com",
         "/KiCad/A.pretty/zip/refs/heads/master"},
        {"https://API.GitHub.com:443/organizations/1/repos?page=1#top", true, "api.github.com",
         "/organizations/1/repos?page=1"},
        {"  /KiCad/B.pretty/zip/main ", true, "api.github.com", "/KiCad/B.pretty/zip/main"},
        {"https://codeload.github.com", true, "codeload.github.com", "/"},
        {"http://codeload.github.com/KiCad/A.pretty/zip/master", false, "", ""},
        {"https://codeload.github.com:8443/x", false, "", ""},
        {"https://evil.example/x", false, "", ""},
        {"https://codeload.github.com.evil.example/x", false, "", ""},
        {"https://user:pw@codeload.github.com/x", false, "", ""},
        {"//codeload.github.com/x", false, "", ""},
        {"https://codeload.github.com/a b", false, "", ""},
        {"https://codeload.github.com/a\r\nHost: evil", false, "", ""},
        {"https://codeload.github.com/\xe2\x80\x8b", false, "", ""},
        {"ftp://codeload.github.com/x", false, "", ""},
        {"KiCad/relative", false, "", ""},
    };
    // Accepted locations have their host lowercased, an explicit port 443 dropped, the fragment
    // cut off, surrounding blanks trimmed and an empty path turned into "/". Plain http, another
    // port, another or lookalike host, user info, a scheme-relative or relative path, and blanks,
    // line breaks or non-ASCII bytes in the URL are all refused.
    for (const Case& c : cases) {
        RequestTarget t;
        EXPECT_EQ(resolveRedirect(c.location, "api.github.com", s, t), c.followed) << c.location;
        // A refused redirect leaves no defined target, so it is not compared.
        if (!c.followed) continue;
        EXPECT_EQ(t.host, c.host) << c.location;
        EXPECT_EQ(t.target, c.target) << c.location;
    }
}

TEST(LibraryName, OnlyPlainNamesEndingInPretty) {
    // Letters, digits, '-', '_' and single inner dots are allowed, and COM10 is not one of the
    // reserved device names.
    for (const char* good : {"Resistors_THT.pretty", "AB.pretty", "a-b.c_d.pretty", "Connector.pretty",
                             "COM10.pretty"})
        EXPECT_TRUE(isSafeLibraryName(good)) << good;
    // Rejected are path separators, a leading or doubled dot, blanks, control and NUL bytes, an
    // upper-case suffix, a name of 128 characters, and reserved device names in any case, even
    // with a further dotted part as in aux.x.
    for (const std::string& bad : Names{"../../x.pretty", "a/b.pretty", "a\\b.pretty", ".hidden.pretty",
                            "x..pretty", "A b.pretty", "a.pretty\r\n", "AB.PRETTY", ".pretty",
                            "", std::string("a\0b.pretty", 10), std::string(121, 'a') + ".pretty",
                            "CON.pretty", "nul.pretty", "COM1.pretty", "Lpt9.pretty", "aux.x.pretty"})
        EXPECT_FALSE(isSafeLibraryName(bad)) << bad;
}

TEST(FileTime, StaleBeyond1408HighUnitsAndInTheFuture) {
    // One unit is the high 32-bit half of a file time; isStale takes the current time first and
    // the file's time second.
    const uint64_t unit = uint64_t(1) << 32;
    const uint64_t t = 0x01DA000012345678ull;
    EXPECT_FALSE(isStale(t, t));
    EXPECT_FALSE(isStale(t + 1408 * unit, t));
    EXPECT_TRUE(isStale(t + 1409 * unit, t));
    // Only the high halves count: 1409 units less one tick is still 1408.
    EXPECT_FALSE(isStale((t | 0xFFFFFFFFull) + 1408 * unit, t & ~0xFFFFFFFFull));
    // A file time after the current time makes the unsigned difference wrap to a huge value, so it
    // counts as stale.
    EXPECT_TRUE(isStale(t, t + unit));  // the future wraps
    // 1601-01-01 and the Unix epoch.
    EXPECT_EQ(fileTimeFromUnix(0, 0), 116444736000000000ull);
    // One second adds 10000000 ticks and 250 ns adds 2, so a tick is 100 ns and fractions are
    // rounded down from 2.5.
    EXPECT_EQ(fileTimeFromUnix(1, 250), 116444736010000002ull);
}

TEST(LibraryCache, TheIndexAgesByItsFileTime) {
    tarvtest::TempDir dir;
    LibraryCache cache(dir.path("ModCash"));
    ASSERT_TRUE(cache.ensureFolder());
    LibraryList list;
    // -2 reports that no index file exists yet.
    EXPECT_EQ(cache.readIndex(list, true, fileTimeNow()), -2);
    list.names = {"AB.pretty", "Resistors_THT.pretty"};
    ASSERT_EQ(cache.writeIndex(list), 0);
    std::ifstream in(cache.indexPath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The index is plain text, one name per line with a final newline, in list order.
    EXPECT_EQ(text, "AB.pretty\nResistors_THT.pretty\n");

    uint64_t written = 0;
    ASSERT_TRUE(fileTimeOf(cache.indexPath(), written));
    const uint64_t unit = uint64_t(1) << 32;
    LibraryList back;
    EXPECT_EQ(cache.readIndex(back, true, written + 1408 * unit), 0);
    // Names come back in reverse file order, each line pushed to the front of the deque.
    EXPECT_EQ(back.names, (std::deque<std::string>{"Resistors_THT.pretty", "AB.pretty"}));
    // -3 reports a stale index, whether it is too old or dated in the future.
    EXPECT_EQ(cache.readIndex(back, true, written + 1409 * unit), -3);
    EXPECT_EQ(cache.readIndex(back, true, written - unit), -3);
    LibraryList ignored;
    // With the age check off, even an index 5000 units old is read.
    EXPECT_EQ(cache.readIndex(ignored, false, written + 5000 * unit), 0);
    EXPECT_EQ(ignored.names.size(), 2u);
}

TEST(LibraryCache, HandEditedIndexLinesAreCheckedAndCrLfIsRemoved) {
    tarvtest::TempDir dir;
    LibraryCache cache(dir.path());
    // Lines are checked by the library name rule after a trailing CR is removed; unsafe, empty and
    // 307-character lines are dropped, and a last line without a newline is still read.
    dir.write("ModIds.idx", "Good.pretty\r\n../../x.pretty\nx.pretty/../../y\n\n" +
                                std::string(300, 'L') + ".pretty\nLast.pretty");
    LibraryList list;
    EXPECT_EQ(cache.readIndex(list, false, 0), 0);
    EXPECT_EQ(list.names, (std::deque<std::string>{"Last.pretty", "Good.pretty"}));
}

TEST(RepositoryList, AListOrAnIndexOfMoreNamesThanAnyServiceHasIsCut) {
    std::string json = "[";
    std::string index;
    for (std::size_t i = 0; i < kMaxListNames + 100; ++i) {
        const std::string name = "Lib" + std::to_string(i) + ".pretty";
        json += (i ? ",{\"name\":\"" : "{\"name\":\"") + name + "\"}";
        index += name + "\n";
    }
    json += "]";
    RepositoryPage page;
    ASSERT_TRUE(readRepositoryPage(json, page));
    EXPECT_EQ(page.names.size(), kMaxListNames);
    EXPECT_EQ(page.names.back(), "Lib" + std::to_string(kMaxListNames - 1) + ".pretty");
    tarvtest::TempDir dir;
    LibraryCache cache(dir.path());
    // A line of megabytes is passed over without being held.
    dir.write("ModIds.idx", std::string(8 << 20, 'x') + "\n" + index);
    LibraryList list;
    EXPECT_EQ(cache.readIndex(list, false, 0), 0);
    ASSERT_EQ(list.names.size(), kMaxListNames);
    // Reading stops after kMaxListNames names, so the last one kept is Lib(kMaxListNames-1), and
    // the reversal puts it at the front.
    EXPECT_EQ(list.names.front(), "Lib" + std::to_string(kMaxListNames - 1) + ".pretty");
}

TEST(LibraryCache, BesideTheProgramWhenWritableElseInTheUsersCache) {
    tarvtest::TempDir dir;
    // A writable folder gets ModCash/ appended directly.
    EXPECT_EQ(cacheFolderFor(dir.path()), dir.path() + "ModCash/");
    const char* old = std::getenv("XDG_CACHE_HOME");
    // XDG_CACHE_HOME is saved and restored at the end so that later tests see the environment
    // unchanged.
    std::string saved = old ? old : "";
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(cacheFolderFor(dir.path("missing/")), "/x/cache/TarvLibView/ModCash/");
    // A system folder is never the cache's, even for root, whom access() lets write anywhere.
    for (const char* system : {"/usr/bin/", "/usr/local/bin/", "/opt/", "/etc/", "/"})
        EXPECT_EQ(cacheFolderFor(system), "/x/cache/TarvLibView/ModCash/") << system;
    if (::geteuid() == 0) {
        // Root does not fill a folder of another user's (a program run with sudo).
        tarvtest::TempDir users;
        // Hands the folder to another user, so root must not treat it as its own.
        ASSERT_EQ(::chown(users.path().c_str(), 65534, 65534), 0);
        EXPECT_EQ(cacheFolderFor(users.path()), "/x/cache/TarvLibView/ModCash/");
    }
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
    // An archive is found only while its zip file exists; freshArchive returns an empty path once
    // it is gone.
    EXPECT_FALSE(cache.freshArchive("A1.pretty", fileTimeNow()).empty());
    cache.clearLibrary("A1.pretty");
    EXPECT_TRUE(cache.freshArchive("A1.pretty", fileTimeNow()).empty());
    // Because "../B1.pretty" fails the name check, clearLibrary never turns it into a path outside
    // the cache.
    cache.clearLibrary("../B1.pretty");  // not a library name: nothing happens
    EXPECT_TRUE(exists(dir.path("B1.pretty.zip")));
    dir.write(".C1.pretty.zip.part-a1B2c3", "a download cut short");
    dir.write("thesis.odt", "mine");
    dir.write("notes.zip", "mine");
    dir.write("Photo.pretty", "mine");
    tarvtest::TempDir elsewhere;
    elsewhere.write("D1.pretty.zip", "the user's own");
    ASSERT_EQ(::symlink(elsewhere.path("D1.pretty.zip").c_str(), dir.path("D1.pretty.zip").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.path("E1.pretty.zip").c_str(), 0755), 0);
    // Removes the index, *.pretty.zip files and hidden .part download leftovers, but never a link,
    // even one named like an archive, nor a folder with such a name.
    cache.clearAll();
    for (const char* gone : {"B1.pretty.zip", "ModIds.idx", ".C1.pretty.zip.part-a1B2c3"})
        EXPECT_FALSE(exists(dir.path(gone))) << gone;
    // Only the program's own files go: never a file of another name, a folder, or a link.
    for (const char* kept : {"keep", "tmpparts.mod", "thesis.odt", "notes.zip", "Photo.pretty", "D1.pretty.zip",
                             "E1.pretty.zip"})
        EXPECT_TRUE(exists(dir.path(kept))) << kept;
    // The link's target outside the cache must survive as well as the link itself.
    EXPECT_TRUE(exists(elsewhere.path("D1.pretty.zip")));
}

TEST(LibraryCache, ClearingThroughALinkedCacheFolderTakesOnlyTheProgramsFiles) {
    tarvtest::TempDir mine, cacheDir;
    mine.write("thesis.odt", "mine");
    mine.write("photo.jpg", "mine");
    mine.write("A1.pretty.zip", "an archive");
    const std::string link = cacheDir.path("ModCash");
    ASSERT_EQ(::symlink(mine.path().c_str(), link.c_str()), 0);
    // The cache folder is itself a link, yet only the archive in the linked folder is removed; the
    // temporary LibraryCache ends with this statement.
    LibraryCache(link).clearAll();
    EXPECT_TRUE(exists(mine.path("thesis.odt")));
    EXPECT_TRUE(exists(mine.path("photo.jpg")));
    EXPECT_FALSE(exists(mine.path("A1.pretty.zip")));
}

TEST(HttpsRequest, RequestTextsAndTheHeaderEnd) {
    EXPECT_EQ(repositoryListRequest("api.example"),
              "GET /orgs/KiCad/repos?per_page=100&page=1 HTTP/1.0\r\nHost: api.example\r\n"
              "Accept: application/json; charset=utf-8\r\nUser-Agent: https://www.kicad.org/\r\n"
              "Connection: Close\r\n\r\n");
    // 53 is the length of the first request line with page 12, so only the page number is checked
    // there.
    EXPECT_EQ(repositoryListRequest("api.example", 12).substr(0, 53),
              "GET /orgs/KiCad/repos?per_page=100&page=12 HTTP/1.0\r\n");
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
    // The body starts just after the first empty line, ended by CRLF or by a bare LF: 17 + 6 + 2
    // gives 25 for the first case. Without an empty line the result is npos.
    for (const Case& c : cases) EXPECT_EQ(responseBodyStart(c.bytes.data(), c.bytes.size()), c.body);
}

}  // namespace
