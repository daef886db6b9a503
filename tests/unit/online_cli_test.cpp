// tarvlib on KiCad zip archives, .pretty folders and the online libraries
// (against the local HTTPS test server).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "LocalHttpsServer.h"
#include "TestUtil.h"

namespace {

// TARV_CORPUS_DIR and TARV_TARVLIB are preprocessor strings: the corpus folder and the tarvlib
// program run by these tests.
const std::string kCorpus = TARV_CORPUS_DIR;
const std::string kZip = kCorpus + "/zip/Resistors_ThroughHole.pretty.zip";
const std::string kFolder = kCorpus + "/kicad_mod/Resistors_ThroughHole.pretty";

// Runs the command line through the shell with stderr discarded, so out holds stdout only. The
// result is the exit status runCapture reports.
int tarvlib(const std::string& args, std::string& out) {
    return tarvtest::runCapture(std::string(TARV_TARVLIB) + " " + args + " 2>/dev/null", out);
}

// The exit status with stderr (and stdout) in out.
int tarvlibWithErrors(const std::string& args, std::string& out) {
    return tarvtest::runCapture(std::string(TARV_TARVLIB) + " " + args + " 2>&1", out);
}

// True when stat succeeds on the path. The tests use it to skip when the corpus is absent.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// kind names the detected library form. The zip and the folder (given with a trailing slash) must
// list the same 104 lines. clip of one part with --mirror must print the same from the zip, the
// folder and the single .kicad_mod file, and an unknown part exits with 1.
TEST(OnlineCli, AZipArchiveAndAPrettyFolderListAndCopyAlike) {
    if (!exists(kZip)) GTEST_SKIP() << "no corpus";
    std::string zipList, folderList, out;
    EXPECT_EQ(tarvlib("kind " + kZip, out), 0);
    EXPECT_EQ(out, "KicadZipLibrary\n");
    EXPECT_EQ(tarvlib("kind " + kFolder, out), 0);
    EXPECT_EQ(out, "KicadPrettyFolder\n");
    EXPECT_EQ(tarvlib("list " + kZip, zipList), 0);
    EXPECT_EQ(tarvlib("list " + kFolder + "/", folderList), 0);
    EXPECT_EQ(zipList, folderList);
    EXPECT_EQ(std::count(zipList.begin(), zipList.end(), '\n'), 104);
    std::string a, b, c;
    EXPECT_EQ(tarvlib("clip " + kZip + " R_Array_SIP9 --mirror", a), 0);
    EXPECT_EQ(tarvlib("clip " + kFolder + " R_Array_SIP9 --mirror", b), 0);
    EXPECT_EQ(tarvlib("clip " + kFolder + "/R_Array_SIP9.kicad_mod R_Array_SIP9 --mirror", c), 0);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(tarvlib("dump " + kZip + " --index 0 --json", out), 0);
    // rfind at position 0 checks that the JSON dump starts with a group object that carries its
    // bounds.
    EXPECT_EQ(out.rfind("{\"kind\":\"group\",\"bounds\":", 0), 0u) << out.substr(0, 40);
    EXPECT_EQ(tarvlib("clip " + kZip + " No_Such_Part", out), 1);
}

// The server answers the repository list from repos.response and serves the corpus zip as an
// archive, and the settings file points both hosts at it. Two list and two get calls make only 2
// requests, so the second of each is served from the cache folder. A missing library exits with 4,
// and fetch exits with 2.
TEST(OnlineCli, ListAndGetThroughTheCache) {
    if (!exists(kZip)) GTEST_SKIP() << "no corpus";
    tarvtest::LocalHttpsServer server;
    ASSERT_TRUE(server.running());
    server.files().write("repos.response",
                         "HTTP/1.0 200 OK\r\n\r\n[{\"name\":\"Resistors_ThroughHole.pretty\",\"x\":1},"
                         "{\"name\":\"AB.pretty\",\"x\":2}]");
    std::ifstream in(kZip, std::ios::binary);
    server.files().write("Resistors_ThroughHole.pretty.zip",
                         std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    tarvtest::TempDir dir;
    std::string ini = dir.write("TarvLibView.ini", "[Online]\nApiHost=localhost\nArchiveHost=localhost\nPort=" +
                                                       std::to_string(server.port()) + "\nCaFile=" +
                                                       server.caFile() + "\n");
    std::string opts = "online --cache '" + dir.path("cache") + "' --settings '" + ini + "' ";
    std::string out;
    EXPECT_EQ(tarvlib(opts + "list", out), 0);
    EXPECT_EQ(out, "AB\nResistors_ThroughHole\n");
    EXPECT_EQ(tarvlib(opts + "list", out), 0);  // from the fresh index
    EXPECT_EQ(tarvlib(opts + "get Resistors_ThroughHole", out), 0);
    // Each name plus its newline is 14 characters, so the first 28 characters are exactly the
    // first two part names.
    EXPECT_EQ(out.substr(0, 28), "R_Array_SIP10\nR_Array_SIP11\n");
    EXPECT_EQ(tarvlib(opts + "get Resistors_ThroughHole", out), 0);
    EXPECT_EQ(server.requests().size(), 2u);
    std::string fromCache, fromCorpus;
    EXPECT_EQ(tarvlib("clip " + dir.path("cache/Resistors_ThroughHole.pretty.zip") + " --index 3", fromCache), 0);
    EXPECT_EQ(tarvlib("clip " + kZip + " --index 3", fromCorpus), 0);
    // The archive stored in the cache must clip index 3 exactly as the corpus zip does, so the
    // download kept the bytes unchanged.
    EXPECT_EQ(fromCache, fromCorpus);
    EXPECT_EQ(tarvlib(opts + "get Missing", out), 4);
    EXPECT_EQ(tarvlib(opts + "fetch", out), 2);
}

// What `online list` prints and how it ends, the service answering as it
// may: two pretty-printed pages, a refusal, a stall, a later page failing,
// and an endless list that meets a memory limit.
TEST(OnlineCli, TheListCommandSaysWhatTheServiceDid) {
    tarvtest::LocalHttpsServer server;
    ASSERT_TRUE(server.running());
    // pretty1 has a Link field naming a next page, so page 2 is requested. pretty1's nested
    // licence name must not appear in the output.
    const std::string page1 = "/orgs/KiCad/repos?per_page=100&page=1", page2 = "/orgs/KiCad/repos?per_page=100&page=2";
    const std::string pretty1 =
        "HTTP/1.1 200 OK\r\nLink: <https://api.github.com/x?page=2>; rel=\"next\"\r\n\r\n"
        "[\n  {\n    \"id\": 1,\n    \"name\": \"Page_One.pretty\",\n    \"license\": {\n"
        "      \"name\": \"Nested.pretty\"\n    }\n  }\n]\n";
    const std::string pretty2 = "HTTP/1.1 200 OK\r\n\r\n[\n  {\n    \"name\": \"Page_Two.pretty\"\n  }\n]\n";
    struct Case {
        const char* what;
        std::string first, second;
        int status;
        std::string out;  // stdout and stderr
    } cases[] = {
        {"two pages", pretty1, pretty2, 0, "Page_Two\nPage_One\n"},  // the list's order: newest first
        {"a refusal", "HTTP/1.1 403 Forbidden\r\nX-RateLimit-Remaining: 0\r\n\r\n{}", "", 4,
         "tarvlib: the repository list could not be had: the service refused the request (HTTP 403, rate limit)\n"},
        {"a stall", "HTTP/1.0 200 OK\r\n\r\n[{\"name\": \"AB.pretty\"},<<STALL>>", "", 4,
         "tarvlib: the repository list could not be had: the server stopped answering (time-out)\n"},
        {"a later page failing", pretty1, "HTTP/1.1 503 Service Unavailable\r\n\r\n", 0,
         "Page_One\ntarvlib: the list may be incomplete: a later page failed (the service refused the request "
         "(HTTP 503))\n"},
    };
    // Each case sets both page answers and gets a new cache folder, so no index from an earlier
    // case can answer it. Timeout=2 keeps the stall case short.
    for (const Case& c : cases) {
        server.answer(page1, c.first);
        server.answer(page2, c.second);
        tarvtest::TempDir dir;
        std::string ini = dir.write("TarvLibView.ini", "[Online]\nApiHost=localhost\nPort=" +
                                                           std::to_string(server.port()) + "\nCaFile=" +
                                                           server.caFile() + "\nTimeout=2\n");
        std::string out;
        EXPECT_EQ(tarvlibWithErrors("online --cache '" + dir.path("cache") + "' --settings '" + ini + "' list", out),
                  c.status)
            << c.what;
        // The incomplete-list case still exits with 0: the names read so far are printed, followed
        // by a warning with the later page's refusal.
        EXPECT_EQ(out, c.out) << c.what;
    }
}

// Outside an address-sanitizer build the test skips. Under it, ASAN_OPTIONS makes allocations over
// 4 MiB return null, and the program must turn that into exit 1 with a message.
TEST(OnlineCli, RunningOutOfMemoryEndsWithOneAndAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator refuses blocks over 4 MiB instead of aborting.
    const std::string limit = "ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=4 ";
#else
    const std::string limit;
    GTEST_SKIP() << "the allocation limit is set through the sanitizer build's allocator";
#endif
    tarvtest::LocalHttpsServer server;
    ASSERT_TRUE(server.running());
    // <<ENDLESS>> makes the list body endless, so reading it grows memory until an allocation
    // fails.
    server.answer("/orgs/KiCad/repos?per_page=100&page=1", "HTTP/1.0 200 OK\r\n\r\n[<<ENDLESS>>{\"name\": \"E.pretty\"},");
    tarvtest::TempDir dir;
    std::string ini = dir.write("TarvLibView.ini", "[Online]\nApiHost=localhost\nPort=" + std::to_string(server.port()) +
                                                       "\nCaFile=" + server.caFile() + "\n");
    std::string out;
    EXPECT_EQ(tarvtest::runCapture(limit + TARV_TARVLIB + " online --cache '" + dir.path("cache") + "' --settings '" +
                                       ini + "' list 2>&1",
                                   out),
              1);
    EXPECT_NE(out.find("tarvlib: out of memory\n"), std::string::npos) << out;
}

}  // namespace
