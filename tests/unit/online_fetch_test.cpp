// The online libraries against the local HTTPS test server on 127.0.0.1.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "LocalHttpsServer.h"
#include "online/HttpsFetch.h"
#include "online/OnlineLibrary.h"
#include "TestUtil.h"
#include "ZipBuilder.h"

using namespace tarv;

namespace {

using Names = std::vector<std::string>;

// The corpus archive. Tests that need real footprints skip when it is missing.
const std::string kCorpusZip = std::string(TARV_CORPUS_DIR) + "/zip/Resistors_ThroughHole.pretty.zip";

// The default list answer, written to repos.response before each test. The <<CUT>> markers sit
// inside the header, a key and a name, so the reader must join what arrives in pieces. Of its five
// names, only AB and Resistors_ThroughHole are shown, as the first test checks.
const char* kRepos =
    "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n<<CUT>>\r\n"
    "[{\"id\":1,\"na<<CUT>>me\":\"Resistors_Through<<CUT>>Hole.pretty\",\"full_name\":\"K/R\"},"
    "{\"id\":2,\"name\":\"A.pretty\",\"x\":1},{\"id\":3,\"name\":\"AB.pretty\",\"x\":1},"
    "{\"id\":4,\"name\":\"../../x.pretty\",\"x\":1},{\"id\":5,\"name\":\"kicad-library\",\"x\":1}]";

// One repository object as the service's REST documentation prints it:
// pretty-printed, a key per line, nested objects with names of their own.
std::string repository(const std::string& name, int id, bool nameLast = false) {
    // The nested owner and licence objects carry name keys ending in .pretty. With nameLast, the
    // top-level name comes after them, so only a reader that tracks nesting picks the right one.
    std::string nameLine = "    \"name\": \"" + name + "\"";
    std::string text = "  {\n    \"id\": " + std::to_string(id) + ",\n    \"node_id\": \"MDEw\",\n";
    if (!nameLast) text += nameLine + ",\n";
    text += "    \"full_name\": \"KiCad/" + name + "\",\n"
            "    \"owner\": {\n      \"login\": \"KiCad\",\n      \"name\": \"Owner.pretty\"\n    },\n"
            "    \"private\": false,\n    \"topics\": [\n      \"kicad\"\n    ],\n"
            "    \"license\": {\n      \"key\": \"cc-by-sa-4.0\",\n      \"name\": \"License.pretty\",\n"
            "      \"spdx_id\": \"CC-BY-SA-4.0\"\n    }";
    text += nameLast ? ",\n" + nameLine + "\n  }" : "\n  }";
    return text;
}

// A page of the list: the objects, and a Link field when one is given.
std::string listPage(const std::vector<std::string>& objects, const std::string& link = "") {
    std::string text = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n";
    if (!link.empty()) text += "Link: " + link + "\r\n";
    text += "X-RateLimit-Remaining: 59\r\n\r\n[\n";
    for (std::size_t i = 0; i < objects.size(); ++i) text += (i ? ",\n" : "") + objects[i];
    return text + "\n]\n";
}

// pageTarget is the path the server matches answers against; pageRequest is the request line the
// server records, which uses HTTP/1.0.
std::string pageTarget(int page) { return "/orgs/KiCad/repos?per_page=100&page=" + std::to_string(page); }
std::string pageRequest(int page) { return "GET " + pageTarget(page) + " HTTP/1.0"; }

// A Link value as the service writes it (its URLs are never followed).
std::string linkTo(int page, const char* rel) {
    return "<https://api.github.com/organizations/3374914/repos?per_page=100&page=" + std::to_string(page) +
           ">; rel=\"" + rel + "\"";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The names of the files in a folder.
Names filesIn(const std::string& folder) {
    Names out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class OnlineFetchTest : public ::testing::Test {
protected:
    // One server for the whole suite: starting Python costs more than a test.
    static void SetUpTestSuite() { shared = new tarvtest::LocalHttpsServer(); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // Each test gets a fresh TempDir cache and a context pointed at the shared server. The
    // server's recorded requests and custom answers are cleared, and repos.response is rewritten
    // because some tests replace it.
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "the local HTTPS server did not start";
        server.clearRequests();
        server.clearAnswers();
        server.files().write("repos.response", kRepos);
        if (exists(kCorpusZip)) {
            server.files().write("Resistors_ThroughHole.pretty.zip", readFile(kCorpusZip));
            server.files().write("Truncated.source", readFile(kCorpusZip));
        }
        context.settings = settingsFor(server);
        context.cache = LibraryCache(cacheDir.path("ModCash"));
        // The control's cancel pointer refers to the fixture's atomic, which a test thread can set
        // to end a running request.
        context.control.cancel = &cancel;
    }
    static OnlineSettings settingsFor(const tarvtest::LocalHttpsServer& s) {
        OnlineSettings o;
        o.apiHost = o.archiveHost = "localhost";
        o.port = s.port();
        o.caFile = s.caFile();
        o.timeoutMs = 2000;  // what a stall costs; a busy machine still answers within it
        return o;
    }
    // The path of a library's archive in the cache, for example cached("Kept.pretty").
    std::string cached(const std::string& name) { return context.cache.archivePath(name); }
    // With an older index (a stale one), the same failure shows that index.
    void expectAnOlderIndexShown() {
        std::ofstream(context.cache.indexPath()) << "Old_Library.pretty\n";
        // markIndexStale makes the index count as old, so loadLibraryList asks the server again.
        // It meets the failure the test arranged and falls back on the index, returning 0.
        ASSERT_TRUE(context.cache.markIndexStale());
        LibraryList list;
        Names shown;
        ASSERT_EQ(loadLibraryList(context, list, shown), 0);
        EXPECT_EQ(shown, Names{"Old_Library"});
    }

    // shared is built once in SetUpTestSuite. gtest constructs each test object after that, so
    // server binds to a live instance.
    static tarvtest::LocalHttpsServer* shared;
    const tarvtest::LocalHttpsServer& server = *shared;
    tarvtest::TempDir cacheDir;
    OnlineContext context;
    std::atomic<bool> cancel{false};
};

tarvtest::LocalHttpsServer* OnlineFetchTest::shared = nullptr;

// The first load fetches page 1 once and writes the index. Response order was
// Resistors_ThroughHole, A, AB, so the kept names appear newest first: AB then
// Resistors_ThroughHole.
TEST_F(OnlineFetchTest, TheListIsFetchedOnceThenTakenFromTheFreshIndex) {
    LibraryList list;
    Names shown;
    ASSERT_EQ(loadLibraryList(context, list, shown), 0);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (Names{"AB", "Resistors_ThroughHole"}));
    EXPECT_EQ(server.requests(), Names{"GET /orgs/KiCad/repos?per_page=100&page=1 HTTP/1.0"});
    EXPECT_EQ(readFile(context.cache.indexPath()), "AB.pretty\nResistors_ThroughHole.pretty\n");

    // The list in memory, then a fresh index in a new process: no request.
    ASSERT_EQ(loadLibraryList(context, list, shown), 0);
    LibraryList restarted;
    ASSERT_EQ(loadLibraryList(context, restarted, shown), 0);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(server.requests().size(), 1u);

    // A week later both the list time and the index are stale: fetched again.
    uint64_t later = fileTimeNow() + (uint64_t(1410) << 32);
    context.now = [later] { return later; };
    ASSERT_EQ(loadLibraryList(context, restarted, shown), 0);
    EXPECT_EQ(server.requests().size(), 2u);
}

// An existing but empty index counts as fresh. Its empty list replaces the "x" in shown, and the
// server is never asked.
TEST_F(OnlineFetchTest, AnEmptyFreshIndexShowsAnEmptyListWithoutFetching) {
    ASSERT_TRUE(context.cache.ensureFolder());
    std::ofstream(context.cache.indexPath()).close();
    LibraryList list;
    Names shown{"x"};
    EXPECT_EQ(loadLibraryList(context, list, shown), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(server.requests().empty());
}

// Each body names no library, is not a JSON array, is a lone object, or is cut off after its first
// object. Every one ends in kNoLibraryFound with an empty list and no index file.
TEST_F(OnlineFetchTest, AListWithoutLibrariesOrNoListAtAllIsReported) {
    for (const char* body : {"[{\"name\":\"kicad-library\",\"x\":1}]", "[]",
                             "<html>Service unavailable</html>", "{\"name\":\"AB.pretty\"}",
                             "[{\"name\":\"AB.pretty\"},"}) {
        server.files().write("repos.response", std::string("HTTP/1.0 200 OK\r\n\r\n") + body);
        LibraryList list;
        Names shown;
        EXPECT_EQ(loadLibraryList(context, list, shown), kNoLibraryFound) << body;
        EXPECT_TRUE(shown.empty()) << body;
        EXPECT_FALSE(exists(context.cache.indexPath())) << body;
    }
}

// Port 1 refuses the connection, and with no index the fetch code -7 comes back unchanged. Once an
// index exists and the clock is moved ahead so it is stale, the same failure falls back on it and
// returns 0.
TEST_F(OnlineFetchTest, WithoutAServerAStaleIndexIsUsedAndWithoutOneTheFetchCodeComesBack) {
    context.settings.port = 1;  // nothing listens there
    LibraryList list;
    Names shown;
    EXPECT_EQ(loadLibraryList(context, list, shown), -7);
    ASSERT_TRUE(context.cache.ensureFolder());
    std::ofstream(context.cache.indexPath()) << "Old_Library.pretty\n";
    uint64_t later = fileTimeNow() + (uint64_t(2000) << 32);
    context.now = [later] { return later; };
    LibraryList again;
    EXPECT_EQ(loadLibraryList(context, again, shown), 0);
    EXPECT_EQ(shown, Names{"Old_Library"});
}

TEST_F(OnlineFetchTest, ThePrettyPrintedListIsReadPageByPageWhileTheServiceNamesANextPage) {
    server.answer(pageTarget(1),
                  listPage({repository("Resistors_SMD.pretty", 1), repository("kicad-footprints", 2),
                            repository("Diode_SMD.pretty", 3, true), repository("Escaped\\u005fName.pretty", 4)},
                           linkTo(2, "next") + ", " + linkTo(3, "last")));
    server.answer(pageTarget(2), listPage({repository("Zeta_THT.pretty", 101), repository("Resistors_SMD.pretty", 1)},
                                          linkTo(1, "first") + ", " + linkTo(1, "prev")));
    LibraryList list;
    Names shown;
    OnlineReport report;
    ASSERT_EQ(loadLibraryList(context, list, shown, &report), 0);
    EXPECT_FALSE(report.incomplete);
    std::sort(shown.begin(), shown.end());
    // The nested "name"s of the owner and the licence are no repositories.
    EXPECT_EQ(shown, (Names{"Diode_SMD", "Escaped_Name", "Resistors_SMD", "Zeta_THT"}));
    EXPECT_EQ(server.requests(), (Names{pageRequest(1), pageRequest(2)}));
    EXPECT_EQ(readFile(context.cache.indexPath()),
              "Zeta_THT.pretty\nEscaped_Name.pretty\nDiode_SMD.pretty\nResistors_SMD.pretty\n");
    // A restart lists the union from the index without a request.
    LibraryList restarted;
    ASSERT_EQ(loadLibraryList(context, restarted, shown, &report), 0);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_EQ(server.requests().size(), 2u);
}

// A page of exactly 100 objects counts as full, so page 2 is requested even without a Link field,
// and its single object ends paging at 101 names. In the second half repos.response always names a
// next page, and the reader stops after page 20.
TEST_F(OnlineFetchTest, WithoutALinkFieldAFullPageAsksForTheNextAndTwentyPagesAreTheMost) {
    std::vector<std::string> full;
    for (int i = 0; i < 100; ++i) full.push_back(repository("Lib" + std::to_string(i) + ".pretty", i));
    server.answer(pageTarget(1), listPage(full));
    server.answer(pageTarget(2), listPage({repository("Last_One.pretty", 100)}));
    LibraryList list;
    Names shown;
    ASSERT_EQ(loadLibraryList(context, list, shown), 0);
    EXPECT_EQ(shown.size(), 101u);
    EXPECT_EQ(server.requests(), (Names{pageRequest(1), pageRequest(2)}));

    // A service that always names a next page is asked 20 times.
    server.clearRequests();
    server.clearAnswers();
    server.files().write("repos.response", listPage({repository("Again.pretty", 1)}, linkTo(2, "next")));
    // clearAll removes the fresh index from the first half, so the second load must fetch.
    context.cache.clearAll();
    LibraryList again;
    ASSERT_EQ(loadLibraryList(context, again, shown), 0);
    EXPECT_EQ(shown, Names{"Again"});
    EXPECT_EQ(server.requests().size(), 20u);
    EXPECT_EQ(server.requests().back(), pageRequest(20));
}

// Page 2 answers 502, yet the load returns 0 with page 1's name. The report marks the list
// incomplete and carries the refusal. The index is written with a time that already counts as
// stale, so each later load, in memory or restarted, fetches both pages again: 2, then 4, then 6
// requests.
TEST_F(OnlineFetchTest, ALaterPageFailingKeepsTheEarlierNamesAndTheIndexIsWrittenStale) {
    server.answer(pageTarget(1), listPage({repository("First_Page.pretty", 1)}, linkTo(2, "next")));
    server.answer(pageTarget(2), "HTTP/1.1 502 Bad Gateway\r\nContent-Type: application/json\r\n\r\n"
                                 "{\n  \"message\": \"Server Error\"\n}\n");
    LibraryList list;
    Names shown;
    OnlineReport report;
    ASSERT_EQ(loadLibraryList(context, list, shown, &report), 0);
    EXPECT_EQ(shown, Names{"First_Page"});
    EXPECT_TRUE(report.incomplete);
    EXPECT_EQ(report.fetch.code, kFetchRefused);
    EXPECT_EQ(report.fetch.httpStatus, 502);
    EXPECT_EQ(readFile(context.cache.indexPath()), "First_Page.pretty\n");
    uint64_t written = 0;
    ASSERT_TRUE(fileTimeOf(context.cache.indexPath(), written));
    EXPECT_TRUE(isStale(fileTimeNow(), written));
    // The next opening asks again, in this process and in the next.
    ASSERT_EQ(loadLibraryList(context, list, shown, &report), 0);
    EXPECT_EQ(server.requests().size(), 4u);
    LibraryList restarted;
    ASSERT_EQ(loadLibraryList(context, restarted, shown, &report), 0);
    EXPECT_EQ(server.requests().size(), 6u);
}

// The 403 body is a JSON array naming Trap.pretty, yet nothing is shown: the refusal decides and
// the body is not read as a list. rateLimited is set for this answer with X-RateLimit-Remaining:
// 0, and not for the 404 below.
TEST_F(OnlineFetchTest, ARefusedRequestIsAFailureWithItsStatusAndIsNeverCached) {
    // The service's documented rate-limit answer, JSON body and all.
    server.answer(pageTarget(1),
                  "HTTP/1.1 403 Forbidden\r\nContent-Type: application/json; charset=utf-8\r\n"
                  "X-RateLimit-Limit: 60\r\nX-RateLimit-Remaining: 0\r\nX-RateLimit-Reset: 1700000000\r\n\r\n"
                  "[{\"name\": \"Trap.pretty\", \"message\": \"API rate limit exceeded\"}]");
    LibraryList list;
    Names shown;
    OnlineReport report;
    EXPECT_EQ(loadLibraryList(context, list, shown, &report), kFetchRefused);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(report.fetch.httpStatus, 403);
    EXPECT_TRUE(report.fetch.rateLimited);
    EXPECT_EQ(describeFetchFailure(report.fetch), "the service refused the request (HTTP 403, rate limit)");
    EXPECT_FALSE(exists(context.cache.indexPath()));
    EXPECT_EQ(server.requests().size(), 1u);
    expectAnOlderIndexShown();

    // The same for an archive: a 404 page is refused, not stored.
    FetchReport fetch;
    // No answer is set for this archive, so the server replies 404 and nothing lands in the cache.
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Missing.pretty", context.control, &fetch),
              kFetchRefused);
    EXPECT_EQ(fetch.httpStatus, 404);
    EXPECT_FALSE(fetch.rateLimited);
    EXPECT_EQ(describeFetchFailure(fetch), "the service refused the request (HTTP 404)");
    EXPECT_FALSE(exists(cached("Missing.pretty")));
}

// The 302 names the configured host in capitals with the server's port and is followed, so host
// matching ignores case: two requests, 104 parts. The list's relative Location is resolved against
// the API host.
TEST_F(OnlineFetchTest, RedirectsToTheConfiguredHostsAreFollowedAndOthersRefused) {
    if (!exists(kCorpusZip)) GTEST_SKIP() << "no corpus";
    const std::string branch = "/KiCad/Moved.pretty/zip/refs/heads/master";
    server.answer("/KiCad/Moved.pretty/zip/master",
                  "HTTP/1.1 302 Found\r\nLocation: https://LOCALHOST:<<PORT>>" + branch + "\r\n\r\n");
    server.answer(branch, "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n\r\n" + readFile(kCorpusZip));
    PartList parts;
    std::string archive;
    ASSERT_EQ(openOnlineLibrary(context, "Moved", parts, archive), 0);
    EXPECT_EQ(parts.size(), 104u);
    EXPECT_EQ(server.requests(),
              (Names{"GET /KiCad/Moved.pretty/zip/master HTTP/1.0", "GET " + branch + " HTTP/1.0"}));

    // The list follows a moved organisation the same way, within the API host.
    server.answer(pageTarget(1), "HTTP/1.1 301 Moved Permanently\r\nLocation: /organizations/3374914/repos\r\n\r\n");
    server.answer("/organizations/3374914/repos", listPage({repository("Moved_List.pretty", 1)}));
    LibraryList list;
    Names shown;
    ASSERT_EQ(loadLibraryList(context, list, shown), 0);
    EXPECT_EQ(shown, Names{"Moved_List"});

    struct Case {
        std::string location;
        bool tooMany;
    } refused[] = {
        {"https://elsewhere.example/KiCad/x.zip", false},
        {"http://localhost:<<PORT>>" + branch, false},              // not https
        {"https://localhost:1" + branch, false},                    // another port
        {"https://user@localhost:<<PORT>>" + branch, false},
        {"https://localhost:<<PORT>>/KiCad/a b HTTP/1.0", false},  // would change the request line
        {"//elsewhere.example/x", false},
        {"/KiCad/Loop.pretty/zip/master", true},                    // to itself, over and over
    };
    // Each refused Location ends in kFetchRedirectRefused after one request. The exception is the
    // redirect to itself, which is followed until the limit: six requests with tooManyRedirects
    // set.
    for (const Case& c : refused) {
        server.clearRequests();
        server.answer("/KiCad/Loop.pretty/zip/master",
                      "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + c.location + "\r\n\r\n");
        FetchReport report;
        EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Loop.pretty", context.control, &report),
                  kFetchRedirectRefused)
            << c.location;
        EXPECT_EQ(report.tooManyRedirects, c.tooMany) << c.location;
        EXPECT_EQ(server.requests().size(), c.tooMany ? 6u : 1u) << c.location;
    }
}

// One object arrives, then the server stalls. The half-read list is dropped entirely, no index is
// written, and kFetchTimedOut comes back.
TEST_F(OnlineFetchTest, AListStallingHalfWayIsAFailureThatFallsBackOnAStaleIndex) {
    server.answer(pageTarget(1), "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
                                 "[\n  {\n    \"name\": \"Half_Way.pretty\"\n  },\n<<STALL>>");
    LibraryList list;
    Names shown;
    OnlineReport report;
    EXPECT_EQ(loadLibraryList(context, list, shown, &report), kFetchTimedOut);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(report.fetch.timedOut);
    EXPECT_FALSE(exists(context.cache.indexPath()));
    expectAnOlderIndexShown();
}

TEST_F(OnlineFetchTest, ATrickleEndsAtTheDeadlineAndAnEndlessListAtTheLimit) {
    // One byte every 0.4 s never trips the time-out without progress.
    context.settings.timeoutMs = 3000;
    // timeoutMs bounds a wait with no bytes and deadlineMs the whole request. Bytes keep arriving,
    // so only the 1500 ms deadline ends the list and the archive.
    context.settings.deadlineMs = 1500;
    server.answer(pageTarget(1), "HTTP/1.0 200 OK\r\n\r\n<<TRICKLE>>[{\"name\": \"Trickle_List.pretty\"}]");
    server.answer("/KiCad/Trickle.pretty/zip/master",
                  "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n\r\n<<TRICKLE>>" + std::string(200, 'x'));
    LibraryList list;
    Names shown;
    OnlineReport report;
    EXPECT_EQ(loadLibraryList(context, list, shown, &report), kFetchTimedOut);
    PartList parts;
    std::string archive;
    // openOnlineLibrary reports -17 for the failed archive, while report.fetch keeps the
    // underlying kFetchTimedOut.
    EXPECT_EQ(openOnlineLibrary(context, "Trickle", parts, archive, &report), -17);
    EXPECT_EQ(report.fetch.code, kFetchTimedOut);
    EXPECT_EQ(server.requests().size(), 2u);  // one each: a time-out is not tried again

    // Default settings again, so the deadline cannot end the endless list before the size limit
    // does.
    context.settings = settingsFor(server);
    server.answer(pageTarget(1), "HTTP/1.0 200 OK\r\n\r\n[<<ENDLESS>>{\"name\": \"Endless.pretty\"},\n");
    EXPECT_EQ(loadLibraryList(context, list, shown, &report), kFetchTooLarge);
    EXPECT_TRUE(shown.empty());
}

// A copy of the corpus is placed in the cache, and the clock moves ahead so it is stale. Each
// refresh fails, first a 404 and then an HTML page instead of a zip, with three requests each. The
// old archive still opens unchanged and is the only file left.
TEST_F(OnlineFetchTest, AFailedRefreshLeavesTheCachedArchiveAndItIsUsed) {
    if (!exists(kCorpusZip)) GTEST_SKIP() << "no corpus";
    ASSERT_TRUE(context.cache.ensureFolder());
    const std::string path = cached("Kept.pretty");
    std::ofstream(path, std::ios::binary) << readFile(kCorpusZip);
    // A week and a half old.
    uint64_t later = fileTimeNow() + (uint64_t(2000) << 32);
    context.now = [later] { return later; };
    for (const char* answer : {"HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\n404: Not Found",
                               "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>Maintenance</html>"}) {
        server.clearRequests();
        server.answer("/KiCad/Kept.pretty/zip/master", answer);
        PartList parts;
        std::string archive;
        ASSERT_EQ(openOnlineLibrary(context, "Kept", parts, archive), 0) << answer;
        EXPECT_EQ(server.requests().size(), 3u) << answer;
        EXPECT_EQ(parts.size(), 104u) << answer;
        EXPECT_EQ(readFile(path), readFile(kCorpusZip)) << answer;
        EXPECT_EQ(filesIn(context.cache.folder()), Names{"Kept.pretty.zip"}) << answer;
    }
}

TEST_F(OnlineFetchTest, ProgressCarriesTheAnnouncedTotal) {
    std::string big;
    for (int i = 0; i < 4000; ++i) big += "(fp_text user " + std::to_string(i * 7919) + ")\n";
    // The footprint text is many kilobytes, so the body is far larger than the 1000 bytes before
    // the cut, and at least two progress calls follow.
    const std::string body = tarvtest::ZipBuilder().add("P/P.kicad_mod", big, 0).bytes();
    for (bool announced : {true, false}) {
        server.answer("/KiCad/Progress.pretty/zip/master",
                      "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n" +
                          (announced ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : std::string()) +
                          "\r\n" + body.substr(0, 1000) + "<<CUT>>" + body.substr(1000));
        std::vector<std::pair<uint64_t, uint64_t>> calls;
        context.control.progress = [&calls](uint64_t received, uint64_t total) { calls.emplace_back(received, total); };
        // Removes the archive from the previous round, so each round downloads again.
        context.cache.clearLibrary("Progress.pretty");
        PartList parts;
        std::string archive;
        ASSERT_EQ(openOnlineLibrary(context, "Progress", parts, archive), 0);
        ASSERT_GE(calls.size(), 2u);
        // With Content-Length the total equals the body size; without it the total stays 0. Either
        // way the last call reports every byte received.
        EXPECT_EQ(calls.back(), std::make_pair(uint64_t(body.size()), announced ? uint64_t(body.size()) : 0))
            << announced;
        EXPECT_LT(calls.front().first, body.size());
    }
}

// The first open downloads the archive and stores it at its cache path, byte for byte the corpus.
// A second open uses it without a request, and clearLibrary forces one more download.
TEST_F(OnlineFetchTest, ALibraryIsDownloadedOnceAndListsItsFootprints) {
    if (!exists(kCorpusZip)) GTEST_SKIP() << "no corpus";
    PartList parts;
    std::string archive;
    ASSERT_EQ(openOnlineLibrary(context, "Resistors_ThroughHole", parts, archive), 0);
    EXPECT_EQ(archive, cached("Resistors_ThroughHole.pretty"));
    EXPECT_EQ(parts.size(), 104u);
    EXPECT_EQ(readFile(archive), readFile(kCorpusZip));
    EXPECT_EQ(server.requests(), Names{"GET /KiCad/Resistors_ThroughHole.pretty/zip/master HTTP/1.0"});
    EXPECT_EQ(filesIn(context.cache.folder()), Names{"Resistors_ThroughHole.pretty.zip"});

    PartList again;
    ASSERT_EQ(openOnlineLibrary(context, "Resistors_ThroughHole", again, archive), 0);
    EXPECT_EQ(server.requests().size(), 1u);  // fresh in the cache
    context.cache.clearLibrary("Resistors_ThroughHole.pretty");
    ASSERT_EQ(openOnlineLibrary(context, "Resistors_ThroughHole", again, archive), 0);
    EXPECT_EQ(server.requests().size(), 2u);
}

// Missing gets a 404 and Truncated is expected to arrive cut off. Each is tried three times, open
// returns -17, and the cache folder stays empty, so no partial file survives.
TEST_F(OnlineFetchTest, ErrorPagesAndCutOffArchivesAreTriedThreeTimesAndLeaveNothing) {
    for (const char* name : {"Missing", "Truncated"}) {
        if (std::string(name) == "Truncated" && !exists(kCorpusZip)) continue;
        int before = static_cast<int>(server.requests().size());
        PartList parts;
        std::string archive;
        EXPECT_EQ(openOnlineLibrary(context, name, parts, archive), -17) << name;
        EXPECT_EQ(static_cast<int>(server.requests().size()) - before, 3) << name;
        EXPECT_TRUE(filesIn(context.cache.folder()).empty()) << name;
    }
}

// With the 2000 ms time-out the stalled archive ends in kFetchTimedOut after one request, both
// from download and through open. Then timeoutMs rises to 60000 and another thread sets cancel
// after 300 ms, so open returns kOnlineCancelled with one request and nothing stored.
TEST_F(OnlineFetchTest, AStalledStreamTimesOutWithoutRetriesAndACancelEndsAtOnce) {
    FetchReport report;
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Stall.pretty", context.control, &report),
              kFetchTimedOut);
    EXPECT_TRUE(report.timedOut);
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());
    // A stall is not tried again: one request, not three.
    server.clearRequests();
    PartList none;
    std::string path;
    OnlineReport opened;
    EXPECT_EQ(openOnlineLibrary(context, "Stall", none, path, &opened), -17);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(opened.fetch.code, kFetchTimedOut);
    server.clearRequests();

    // With a long time-out only the cancel can end the request before the
    // server gives up and closes (which would store what it sent).
    context.settings.timeoutMs = 60000;
    // The thread only writes the atomic. join waits for it before the folder is checked.
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    PartList parts;
    std::string archive;
    EXPECT_EQ(openOnlineLibrary(context, "Stall", parts, archive), kOnlineCancelled);
    canceller.join();
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());
    EXPECT_EQ(server.requests().size(), 1u);  // no further attempt after the cancel
}

TEST_F(OnlineFetchTest, AResponseOverTheLimitIsRefusedAndOneAtTheLimitIsStored) {
    // 16 MiB take a while on a busy machine; only a stall should time out.
    context.settings.timeoutMs = 20000;
    // The folder exists beforehand, so filesIn sees it empty after the -12 refusal rather than
    // missing.
    ASSERT_TRUE(context.cache.ensureFolder());
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Huge.pretty", context.control), -12);
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Exact.pretty", context.control), 0);
    struct stat st;
    ASSERT_EQ(::stat(cached("Exact.pretty").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 16776704 - 50);  // the body: the limit less the 50-byte header
}

// Five codes are checked word for word. The loop then checks every code from -2 to -15 for text
// that does not contain its own number in brackets.
TEST(OnlineFetchFailure, EveryFailureIsSaidInWordsWithoutItsCode) {
    const std::pair<int, const char*> cases[] = {
        {-3, "cannot connect to the network: the server's name is not found (is the computer offline?)"},
        {-7, "cannot connect to the network: the server does not answer (is the computer offline, or a firewall "
             "in the way?)"},
        {-9, "cannot connect to the network: the secure connection to the server failed"},
        {-13, "the library could not be written to the cache folder"},
        {-15, "the connection broke during the transfer"},
    };
    for (const auto& [code, text] : cases) {
        FetchReport report;
        report.code = code;
        EXPECT_EQ(describeFetchFailure(report), text) << code;
    }
    for (int code = -2; code >= -15; --code) {
        FetchReport report;
        report.code = code;
        // For code -7 this looks for "(-7" and expects none.
        EXPECT_EQ(describeFetchFailure(report).find('('  + std::to_string(code)), std::string::npos) << code;
    }
}

TEST_F(OnlineFetchTest, AnUnverifiedServerIsRefusedBeforeAnyRequest) {
    tarvtest::LocalHttpsServer selfSigned("self");
    ASSERT_TRUE(selfSigned.running());
    selfSigned.files().write("repos.response", kRepos);
    OnlineSettings s = settingsFor(selfSigned);
    s.caFile = server.caFile();
    RepositoryPage page;
    bool more = false;
    FetchReport report;
    EXPECT_EQ(fetchRepositoryPage(s, 1, page, more, context.control, &report), -9);
    EXPECT_EQ(report.certificateError, "self-signed certificate");
    EXPECT_EQ(downloadLibraryArchive(s, context.cache, "AB.pretty", context.control, &report), -9);
    EXPECT_EQ(describeFetchFailure(report),
              "the server's certificate could not be verified: self-signed certificate (a CA bundle can be "
              "set as CaFile in the [Online] section of the settings file)");
    // The right certificate for another host name.
    s = settingsFor(server);
    s.apiHost = "127.0.0.1";
    EXPECT_EQ(fetchRepositoryPage(s, 1, page, more, context.control, &report), -9);
    EXPECT_EQ(report.certificateError, "IP address mismatch");
    EXPECT_TRUE(selfSigned.requests().empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());
    // Without the test authority the system store knows nothing of it either.
    s = settingsFor(server);
    s.caFile.clear();
    EXPECT_EQ(fetchRepositoryPage(s, 1, page, more, context.control, &report), -9);
    EXPECT_EQ(report.certificateError, "unable to get local issuer certificate");
    // A refused handshake that is no certificate's fault says nothing of one.
    s = settingsFor(server);
    s.port = 1;
    EXPECT_EQ(fetchRepositoryPage(s, 1, page, more, context.control, &report), -7);
    EXPECT_TRUE(report.certificateError.empty());
}

TEST_F(OnlineFetchTest, AChunkedArchiveIsRefusedNotCachedWithItsFraming) {
    // The 22-byte empty archive is announced as chunk size 16 in hex. It must be refused with
    // kFetchEncoded rather than stored with the chunk lines inside.
    const std::string zip = "PK\x05\x06" + std::string(18, '\0');  // an empty archive
    char size[16];
    std::snprintf(size, sizeof size, "%zx", zip.size());
    server.answer("/KiCad/Chunked.pretty/zip/master", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                          std::string(size) + "\r\n" + zip + "\r\n0\r\n\r\n");
    FetchReport fetch;
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Chunked.pretty", context.control, &fetch),
              kFetchEncoded);
    EXPECT_EQ(describeFetchFailure(fetch), "the answer came in a transfer coding (chunked), which is not read");
    EXPECT_FALSE(exists(cached("Chunked.pretty")));
}

TEST_F(OnlineFetchTest, AHeaderPastItsBoundIsNoAnswer) {
    std::string fields;
    while (fields.size() <= kMaxHeaderBytes) fields += "X-Filler: 1\r\n";
    server.files().write("repos.response", "HTTP/1.0 200 OK\r\n" + fields + "\r\n[]");
    RepositoryPage page;
    bool more = false;
    EXPECT_EQ(fetchRepositoryPage(context.settings, 1, page, more, context.control), kFetchNoHeaderEnd);
}

TEST_F(OnlineFetchTest, ACaFileThatIsANamedPipeIsRefusedAtOnce) {
    // Opening a named pipe for reading waits for a writer, before any deadline.
    const std::string fifo = context.cache.folder() + "ca.pipe";
    ASSERT_TRUE(context.cache.ensureFolder());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    OnlineSettings s = settingsFor(server);
    s.caFile = fifo;
    RepositoryPage page;
    bool more = false;
    // The pipe is refused with -4 without a wait, and no request is made.
    EXPECT_EQ(fetchRepositoryPage(s, 1, page, more, context.control), -4);
    EXPECT_TRUE(server.requests().empty());
}

// Names with path parts are refused before any request: -13 from download and -17 from open, with
// the server's request list left empty.
TEST_F(OnlineFetchTest, NamesThatAreNotPlainLibraryNamesMakeNoRequest) {
    ASSERT_TRUE(context.cache.ensureFolder());
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "../../x.pretty", context.control), -13);
    PartList parts;
    std::string archive;
    EXPECT_EQ(openOnlineLibrary(context, "a/../../b", parts, archive), -17);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
