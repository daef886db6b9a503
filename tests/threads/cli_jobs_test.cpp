// tarvlib's --all on several threads: every output of every sample and
// corpus library the same, byte for byte, at -j 1 and -j 4.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>

#include "Libraries.h"
#include "TestUtil.h"

namespace {

const std::string kBin = std::string(TARV_BIN_DIR) + "/";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> folderBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") files[name] = readAll(folder + "/" + name);
        }
        closedir(d);
    }
    return files;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// tarvlib with the sample host folder; stdout and stderr apart.
Outcome tarvlib(const std::string& args, const tarvtest::TempDir& dir) {
    Outcome run;
    const std::string errFile = dir.path("stderr.txt");
    run.status = tarvtest::runCapture("'" TARV_TARVLIB "' --ini '" + kBin + "tarv.ini' --font '" + kBin +
                                          "tarvfont.dat' " + args + " 2>'" + errFile + "'",
                                      run.out);
    run.err = readAll(errFile);
    return run;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Each form of --all at -j 1 and -j 4: the same status, stdout, stderr and files.
void expectSameOnOneAndFour(const std::string& file) {
    tarvtest::TempDir dir;
    const struct {
        const char* what;
        std::string args;  // the folder form ends with -o
        bool folder;
    } forms[] = {
        {"dump", "dump " + quoted(file) + " --all", false},
        {"dump --json", "dump " + quoted(file) + " --all --json", false},
        {"clip", "clip " + quoted(file) + " --all -o", true},
        {"clip --mirror", "clip " + quoted(file) + " --all --mirror -o", true},
        {"render", "render " + quoted(file) + " --all --size 120x90 -o", true},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        Outcome runs[2];
        std::map<std::string, std::string> files[2];
        const char* jobs[2] = {"1", "4"};
        for (int k = 0; k < 2; ++k) {
            const std::string folder = dir.path(std::string("out") + jobs[k]);
            runs[k] = tarvlib(form.args + (form.folder ? " " + folder : "") + " -j " + jobs[k], dir);
            if (form.folder) files[k] = folderBytes(folder);
        }
        EXPECT_TRUE(runs[0].status == 0 || runs[0].status == 1) << runs[0].err;
        EXPECT_EQ(runs[1].status, runs[0].status);
        EXPECT_EQ(runs[1].out, runs[0].out);
        EXPECT_EQ(runs[1].err, runs[0].err);
        if (form.folder)
            EXPECT_TRUE(files[1] == files[0]) << files[1].size() << " files against " << files[0].size();
    }
}

class CliJobs : public ::testing::TestWithParam<std::string> {};

TEST_P(CliJobs, OneAndFourThreadsWriteTheSameBytes) {
    const std::string file = GetParam();
    if (access(file.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << file;
    expectSameOnOneAndFour(file);
}

INSTANTIATE_TEST_SUITE_P(Libraries, CliJobs, ::testing::ValuesIn(tarvtest::sampleAndCorpusLibraries()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return tarvtest::testNameOf(info.param);
                         });

// Many rows, some of which give none and some of which share a file name: the
// failure lines, the numbered names and the contact sheet keep list order.
TEST(CliJobsRows, FailuresAndNamesKeepListOrder) {
    tarvtest::TempDir dir;
    std::string lib = "[Libraries]\n";
    for (int i = 0; i < 300; ++i) {
        // Names apart that give one file name: ~2 in list order.
        const std::string name = std::string(i % 2 ? "P/" : "P:") + std::to_string(i / 2);
        if (i % 7 == 3) lib += "GROUP:" + name + "\nENDGR:\n";  // an empty part gives none
        else
            lib += "GROUP:" + name + "\nLAND:X=" + std::to_string(i % 13) + ",Y=0,AP=3,LE=1\nLINE:XS=0,YS=0,XE=" +
                   std::to_string(1 + i % 5) + ",YE=1,AP=1,LE=3\nENDGR:\n";
    }
    const std::string file = dir.write("many.lib", lib);
    expectSameOnOneAndFour(file);

    const Outcome run = tarvlib("clip " + file + " --all -j 3 -o " + dir.path("c"), dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(run.err.rfind("tarvlib:")), "tarvlib: " + file + ": 43 of 300 parts gave none\n");
}

TEST(CliJobsRows, JobsAreForAllWithOneTo256Threads) {
    tarvtest::TempDir dir;
    const std::string lib = kBin + "sample.lib";
    EXPECT_EQ(tarvlib("dump " + lib + " --all -j 0", dir).status, 2);
    EXPECT_EQ(tarvlib("dump " + lib + " --all -j 257", dir).status, 2);
    EXPECT_EQ(tarvlib("dump " + lib + " --all -j x", dir).status, 2);
    EXPECT_EQ(tarvlib("dump " + lib + " --all -j", dir).status, 2);
    EXPECT_EQ(tarvlib("dump " + lib + " --index 0 -j 2", dir).status, 2);
    const Outcome one = tarvlib("dump " + lib + " --all -j 1", dir);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(tarvlib("dump " + lib + " --all -j 256", dir).out, one.out);
    EXPECT_EQ(tarvlib("dump " + lib + " --all", dir).out, one.out);  // all cores
}

}  // namespace
