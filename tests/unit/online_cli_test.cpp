// tarvlib on KiCad zip archives, .pretty folders and the online libraries
// (against the local HTTPS test server).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "LocalHttpsServer.h"
#include "TestUtil.h"

namespace {

const std::string kCorpus = TARV_CORPUS_DIR;
const std::string kZip = kCorpus + "/zip/Resistors_ThroughHole.pretty.zip";
const std::string kFolder = kCorpus + "/kicad_mod/Resistors_ThroughHole.pretty";

int tarvlib(const std::string& args, std::string& out) {
    return tarvtest::runCapture(std::string(TARV_TARVLIB) + " " + args + " 2>/dev/null", out);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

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
    EXPECT_EQ(out.rfind("{\"kind\":\"group\",\"bounds\":", 0), 0u) << out.substr(0, 40);
    EXPECT_EQ(tarvlib("clip " + kZip + " No_Such_Part", out), 1);
}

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
    EXPECT_EQ(out.substr(0, 28), "R_Array_SIP10\nR_Array_SIP11\n");
    EXPECT_EQ(tarvlib(opts + "get Resistors_ThroughHole", out), 0);
    EXPECT_EQ(server.requests().size(), 2u);
    std::string fromCache, fromCorpus;
    EXPECT_EQ(tarvlib("clip " + dir.path("cache/Resistors_ThroughHole.pretty.zip") + " --index 3", fromCache), 0);
    EXPECT_EQ(tarvlib("clip " + kZip + " --index 3", fromCorpus), 0);
    EXPECT_EQ(fromCache, fromCorpus);
    EXPECT_EQ(tarvlib(opts + "get Missing", out), 4);
    EXPECT_EQ(tarvlib(opts + "fetch", out), 2);
}

}  // namespace
