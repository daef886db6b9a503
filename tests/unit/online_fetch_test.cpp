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

using namespace tarv;

namespace {

using Names = std::vector<std::string>;

const std::string kCorpusZip = std::string(TARV_CORPUS_DIR) + "/zip/Resistors_ThroughHole.pretty.zip";

const char* kRepos =
    "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n<<CUT>>\r\n"
    "[{\"id\":1,\"na<<CUT>>me\":\"Resistors_Through<<CUT>>Hole.pretty\",\"full_name\":\"K/R\"},"
    "{\"id\":2,\"name\":\"A.pretty\",\"x\":1},{\"id\":3,\"name\":\"AB.pretty\",\"x\":1},"
    "{\"id\":4,\"name\":\"../../x.pretty\",\"x\":1},{\"id\":5,\"name\":\"kicad-library\",\"x\":1}]";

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
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "the local HTTPS server did not start";
        server.clearRequests();
        server.files().write("repos.response", kRepos);
        if (exists(kCorpusZip)) {
            server.files().write("Resistors_ThroughHole.pretty.zip", readFile(kCorpusZip));
            server.files().write("Truncated.source", readFile(kCorpusZip));
        }
        context.settings = settingsFor(server);
        context.cache = LibraryCache(cacheDir.path("ModCash"));
        context.control.cancel = &cancel;
    }
    static OnlineSettings settingsFor(const tarvtest::LocalHttpsServer& s) {
        OnlineSettings o;
        o.apiHost = o.archiveHost = "localhost";
        o.port = s.port();
        o.caFile = s.caFile();
        o.timeoutMs = 1000;
        return o;
    }
    std::string cached(const std::string& name) { return context.cache.archivePath(name); }

    static tarvtest::LocalHttpsServer* shared;
    const tarvtest::LocalHttpsServer& server = *shared;
    tarvtest::TempDir cacheDir;
    OnlineContext context;
    std::atomic<bool> cancel{false};
};

tarvtest::LocalHttpsServer* OnlineFetchTest::shared = nullptr;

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

TEST_F(OnlineFetchTest, AnEmptyFreshIndexShowsAnEmptyListWithoutFetching) {
    ASSERT_TRUE(context.cache.ensureFolder());
    std::ofstream(context.cache.indexPath()).close();
    LibraryList list;
    Names shown{"x"};
    EXPECT_EQ(loadLibraryList(context, list, shown), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OnlineFetchTest, AListWithoutLibrariesIsReported) {
    server.files().write("repos.response", "HTTP/1.0 200 OK\r\n\r\n[{\"name\":\"kicad-library\",\"x\":1}]");
    LibraryList list;
    Names shown;
    EXPECT_EQ(loadLibraryList(context, list, shown), -12);
    EXPECT_FALSE(exists(context.cache.indexPath()));
}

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

TEST_F(OnlineFetchTest, AStalledStreamTimesOutAndACancelEndsAtOnce) {
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Stall.pretty", context.control), -15);
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());

    // With a long time-out only the cancel can end the request before the
    // server gives up and closes (which would store what it sent).
    context.settings.timeoutMs = 60000;
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    PartList parts;
    std::string archive;
    EXPECT_EQ(openOnlineLibrary(context, "Stall", parts, archive), kOnlineCancelled);
    canceller.join();
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());
    EXPECT_EQ(server.requests().size(), 2u);  // no further attempt after the cancel
}

TEST_F(OnlineFetchTest, AResponseOverTheLimitIsRefusedAndOneAtTheLimitIsStored) {
    ASSERT_TRUE(context.cache.ensureFolder());
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Huge.pretty", context.control), -12);
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "Exact.pretty", context.control), 0);
    struct stat st;
    ASSERT_EQ(::stat(cached("Exact.pretty").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 16776704 - 50);  // the body: the limit less the 50-byte header
}

TEST_F(OnlineFetchTest, AnUnverifiedServerIsRefusedBeforeAnyRequest) {
    tarvtest::LocalHttpsServer selfSigned("self");
    ASSERT_TRUE(selfSigned.running());
    selfSigned.files().write("repos.response", kRepos);
    OnlineSettings s = settingsFor(selfSigned);
    s.caFile = server.caFile();
    RepositoryScanner scanner;
    EXPECT_EQ(fetchRepositoryList(s, scanner, context.control), -9);
    EXPECT_EQ(downloadLibraryArchive(s, context.cache, "AB.pretty", context.control), -9);
    // The right certificate for another host name.
    s = settingsFor(server);
    s.apiHost = "127.0.0.1";
    EXPECT_EQ(fetchRepositoryList(s, scanner, context.control), -9);
    EXPECT_TRUE(selfSigned.requests().empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(filesIn(context.cache.folder()).empty());
    // Without the test authority the system store knows nothing of it either.
    s = settingsFor(server);
    s.caFile.clear();
    EXPECT_EQ(fetchRepositoryList(s, scanner, context.control), -9);
}

TEST_F(OnlineFetchTest, NamesThatAreNotPlainLibraryNamesMakeNoRequest) {
    ASSERT_TRUE(context.cache.ensureFolder());
    EXPECT_EQ(downloadLibraryArchive(context.settings, context.cache, "../../x.pretty", context.control), -13);
    PartList parts;
    std::string archive;
    EXPECT_EQ(openOnlineLibrary(context, "a/../../b", parts, archive), -17);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
