// dump, clip and render --all: every row of a library written as the
// single-part command writes it, under safe and unique file names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "base/DisplayText.h"
#include "cli/ContactSheet.h"
#include "cli/OutputNames.h"
#include "cli/ShapeDump.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "TestUtil.h"

using namespace tarv;
using nlohmann::json;

namespace {

const std::string kBin = std::string(TARV_BIN_DIR) + "/";
const std::string kIni = kBin + "tarv.ini";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// tarvlib with the sample host folder's tarv.ini and font; stdout in out.
int tarvlib(const std::string& args, std::string& out) {
    return tarvtest::runCapture("'" TARV_TARVLIB "' --ini '" + kIni + "' --font '" + kBin + "tarvfont.dat' " +
                                    args + " 2>/dev/null",
                                out);
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(OutputNames, StemsAreSafe) {
    const struct {
        std::string text;
        bool utf8;
        std::string stem;
    } cases[] = {
        {"../x", true, "___x"},                    // no separator, no leading dot
        {"..\\..\\boot.ini", true, "___.._boot.ini"},  // dots inside a name are harmless
        {"", true, "_"},
        {".", true, "_"},
        {"..", true, "__"},
        {".hidden", true, "_hidden"},
        {"R7  R_0603", true, "R7_R_0603"},         // a board row: a run of blanks is one '_'
        {"a:b*c?d\"e<f>g|h/i", true, "a_b_c_d_e_f_g_h_i"},
        {"tab\tx\x01\x7fy", true, "tab_x_y"},
        {"SOIC-8_3.9x4.9mm_P1.27mm", true, "SOIC-8_3.9x4.9mm_P1.27mm"},
        {"(C)[1],+=@~", true, "(C)[1],+=@~"},
        {"CON", true, "_CON"},                     // Windows device names
        {"nul.txt", true, "_nul.txt"},
        {"Com7", true, "_Com7"},
        {"LPT1.x.y", true, "_LPT1.x.y"},
        {"CONSOLE", true, "CONSOLE"},
        {"COM10", true, "COM10"},
        {"\xE9\x83\xA8\xE5\x93\x81", true, "\xE9\x83\xA8\xE5\x93\x81"},  // 部品 stays on Linux
        {"\xE9\x83\xA8\xE5\x93\x81", false, "_"},                        // and not on Windows
        {"a\xE2\x80\xAE" "b", true, "a_b"},        // a right-to-left override shows nothing
        {"a\xC2\x85" "b", true, "a_b"},            // a C1 control
        // Characters that show nothing or look like a blank, by their Unicode properties:
        {"a\xC2\xA0" "b", true, "a_b"},            // U+00A0 no-break space (Zs)
        {"a\xD8\x9C" "b", true, "a_b"},            // U+061C Arabic letter mark (Cf)
        {"a\xE1\xA0\x8E" "b", true, "a_b"},        // U+180E Mongolian vowel separator
        {"a\xF3\xA0\x80\x81" "b", true, "a_b"},    // U+E0001 language tag
        {"a\xF3\xA0\x81\xBF" "b", true, "a_b"},    // U+E007F cancel tag
        {"a\xEF\xB8\x8F" "b", true, "a_b"},        // U+FE0F variation selector
        {"a\xCD\x8F" "b", true, "a_b"},            // U+034F combining grapheme joiner
        {"a\xE3\x85\xA4" "b", true, "a_b"},        // U+3164 Hangul filler
        {"a\xE1\x85\x9F" "b", true, "a_b"},        // U+115F Hangul choseong filler
        {"a\xE3\x80\x80" "b", true, "a_b"},        // U+3000 ideographic space
        {"a\xE1\x9A\x80" "b", true, "a_b"},        // U+1680 Ogham space mark
        {"\xC3\xA9\xE2\x84\xA6\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x84\xA6\xF0\x9F\x98\x80"},  // é Ω 😀 show
        {"\xFF\xFE" "x", true, "_x"},              // bytes that are no UTF-8
        {std::string(300, 'x'), true, std::string(100, 'x')},
        {std::string(99, 'x') + "\xE9\x83\xA8", true, std::string(99, 'x')},  // never half a character
    };
    for (const auto& c : cases) EXPECT_EQ(safeFileStem(c.text, c.utf8), c.stem) << c.text;
}

TEST(OutputNames, NamesAreUniqueIgnoringCase) {
    OutputNames names(true);
    EXPECT_EQ(names.next("Same", ".bin"), "Same.bin");
    EXPECT_EQ(names.next("same", ".bin"), "same~2.bin");
    EXPECT_EQ(names.next("SAME", ".bin"), "SAME~3.bin");
    EXPECT_EQ(names.next("same~2", ".bin"), "same~2~2.bin");  // a real name equal to a made one
    EXPECT_EQ(names.next("../x", ".bin"), "___x.bin");
    EXPECT_EQ(names.next("..\\x", ".bin"), "___x~2.bin");
    EXPECT_EQ(names.next("", ".bin"), "_.bin");
    EXPECT_EQ(names.next("_", ".bin"), "_~2.bin");
    EXPECT_EQ(names.next(std::string(300, 'y'), ".bin"), std::string(100, 'y') + ".bin");
    EXPECT_EQ(names.next(std::string(301, 'Y'), ".bin"), std::string(100, 'Y') + "~2.bin");
    EXPECT_EQ(names.next("Same", ".png"), "Same.png");  // another suffix is another name
}

TEST(OutputNames, ManyRepeatsOfOneNameCountOn) {
    OutputNames names(true);
    std::string last;
    for (int i = 0; i < 40000; ++i) last = names.next(i % 2 ? "Same" : "SAME", ".bin");
    EXPECT_EQ(last, "Same~40000.bin");
    EXPECT_EQ(names.next("same~40001", ".bin"), "same~40001.bin");  // taken before its number comes
    EXPECT_EQ(names.next("same", ".bin"), "same~40002.bin");
}

TEST(ContactSheet, EscapesNamesAndLinks) {
    EXPECT_EQ(htmlEscape("<b>\"R&D\" 'x'</b>"), "&lt;b&gt;&quot;R&amp;D&quot; &#39;x&#39;&lt;/b&gt;");
    EXPECT_EQ(urlEscape("a b#c%d?e.png"), "./a%20b%23c%25d%3Fe.png");
    EXPECT_EQ(urlEscape("\xE9\x83\xA8.png"), "./%E9%83%A8.png");
}

// A library of hostile names, written into a folder that does not exist
// yet and that holds, once made, a file of another program and a link.
TEST(CliAll, HostileNamesStayInTheFolder) {
    tarvtest::TempDir dir;
    auto group = [](const std::string& name, double x) {
        return "GROUP:" + name + "\nLAND:X=" + std::to_string(x) + ",Y=0,AP=3,LE=1\nENDGR:\n";
    };
    const std::string long127(127, 'L');
    const std::string lib = dir.write(
        "h.lib", "[Libraries]\n" + group("../x", 1) + group("..", 2) + group("a/b", 3) + group("Same", 4) +
                     group("same", 5) + group("CON", 6) + group(long127, 7) + group("dup", 8) + group("dup", 9) +
                     group(".profile", 10) + group("<i>&amp;", 11));
    const std::string folder = dir.path("out/new");
    std::string out;
    ASSERT_EQ(tarvlib("clip " + lib + " --all -o " + folder, out), 0);
    const std::set<std::string> expected = {
        "___x.bin", "__.bin", "a_b.bin", "Same.bin", "same~2.bin", "_CON.bin",
        std::string(100, 'L') + ".bin", "dup.bin", "dup~2.bin", "_profile.bin", "_i_amp_.bin"};
    EXPECT_EQ(filesIn(folder), expected);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"h.lib", "out"})) << "nothing outside the folder";
    EXPECT_EQ(filesIn(dir.path("out")), std::set<std::string>{"new"});

    // Each file is the block of its row (the list is sorted: ".." first).
    std::string list;
    ASSERT_EQ(tarvlib("list " + lib, list), 0);
    EXPECT_EQ(list, "..\n../x\n.profile\n<i>&amp;\na/b\nCON\ndup\ndup\n" + long127 + "\nSame\nsame\n");
    const char* files[] = {"__.bin", "___x.bin", "_profile.bin", "_i_amp_.bin", "a_b.bin", "_CON.bin",
                           "dup.bin", "dup~2.bin", nullptr, "Same.bin", "same~2.bin"};
    for (int row = 0; row < 11; ++row) {
        if (!files[row]) continue;
        std::string single;
        ASSERT_EQ(tarvlib("clip " + lib + " --index " + std::to_string(row), single), 0);
        EXPECT_EQ(readAll(folder + "/" + files[row]), single) << files[row];
    }

    // Run again: our names are replaced, a link among them is replaced
    // rather than written through, another program's file stays.
    const std::string outside = dir.write("outside.txt", "keep me");
    ASSERT_EQ(unlink((folder + "/Same.bin").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (folder + "/Same.bin").c_str()), 0);
    dir.write("out/new/notes.txt", "mine");
    ASSERT_EQ(tarvlib("clip " + lib + " --all --mirror -o " + folder + "/", out), 0);
    EXPECT_EQ(readAll(outside), "keep me");
    struct stat st;
    ASSERT_EQ(lstat((folder + "/Same.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readAll(folder + "/notes.txt"), "mine");
    std::set<std::string> again = expected;
    again.insert("notes.txt");
    EXPECT_EQ(filesIn(folder), again) << "no temporary file left";
    std::string mirrored;
    ASSERT_EQ(tarvlib("clip " + lib + " --index 9 --mirror", mirrored), 0);
    EXPECT_EQ(readAll(folder + "/Same.bin"), mirrored);
}

// A part that gives none is told, the others are written, the status is 1;
// the contact sheet escapes names and says which failed.
TEST(CliAll, FailuresGoOnAndTheSheetEscapes) {
    tarvtest::TempDir dir;
    const std::string lib = dir.write(
        "f.lib", "[Libraries]\nGROUP:<b>\"A&B\"\nLAND:X=1,Y=0,AP=3,LE=1\nENDGR:\nGROUP:empty\nENDGR:\n"
                 "GROUP:z\nLINE:XS=0,YS=0,XE=2,YE=1,AP=1,LE=3\nENDGR:\n");
    std::string err;
    const int status = tarvtest::runCapture("'" TARV_TARVLIB "' --ini '" + kIni + "' render " + lib +
                                                " --all -o " + dir.path("sheet") + " 2>&1 >/dev/null",
                                            err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "tarvlib: " + lib + ": part \"empty\": empty part\ntarvlib: " + lib +
                       ": 1 of 3 parts gave none\n");
    EXPECT_EQ(filesIn(dir.path("sheet")),
              (std::set<std::string>{"_b_A_B_.png", "z.png", "index.html"}));
    const std::string html = readAll(dir.path("sheet/index.html"));
    EXPECT_NE(html.find("<figure><a href=\"./_b_A_B_.png\"><img src=\"./_b_A_B_.png\" width=\"318\" "
                        "height=\"318\" alt=\"&lt;b&gt;&quot;A&amp;B&quot;\" loading=\"lazy\"></a>\n"
                        "<figcaption>&lt;b&gt;&quot;A&amp;B&quot;<br><span class=\"size\">"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<figcaption>empty<br><span class=\"failed\">empty part</span>"), std::string::npos);
    EXPECT_NE(html.find("f.lib: NativeLibrary, 3 parts"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos) << "no name reaches the page unescaped";

    std::string out;
    EXPECT_EQ(tarvlib("dump " + lib + " --all --json", out), 1);
    const json all = json::parse(out);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], json::parse(R"({"index":1,"name":"empty","error":"empty part"})"));
    EXPECT_EQ(all[0]["name"], "<b>\"A&B\"");
    // Usage: --all takes no NAME nor --index; clip and render need a folder.
    EXPECT_EQ(tarvlib("clip " + lib + " --all", out), 2);
    EXPECT_EQ(tarvlib("render " + lib + " --all", out), 2);
    EXPECT_EQ(tarvlib("dump " + lib + " z --all", out), 2);
    EXPECT_EQ(tarvlib("dump " + lib + " --all --index 0", out), 2);
    // A folder that cannot be made.
    EXPECT_EQ(tarvlib("clip " + lib + " --all -o " + lib + "/sub", out), 3);
}

// Names that are no UTF-8 still give JSON that parses.
TEST(CliAll, JsonOfBytesThatAreNoText) {
    tarvtest::TempDir dir;
    const std::string lib =
        dir.write("j.lib", "[Libraries]\nGROUP:\x95\x94\x95\x69,\x81\n\x01\nLAND:X=0,Y=0,AP=3,LE=1,NO=1,PN=\xff\x80\nENDGR:\n");
    std::string out;
    ASSERT_EQ(tarvlib("dump " + lib + " --all --json", out), 0);
    const json all = json::parse(out);  // throws on bytes that are no UTF-8
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]["name"].get<std::string>().substr(0, 6), "\xE9\x83\xA8\xE5\x93\x81");
}

// Every row of every sample and corpus library: --all against the single
// command. The blocks (plain and mirrored) and the dump of every row are
// held against the load of the row in this process, which is the single
// command's own path; a spread of rows of each library (first, last, every
// tenth) against the single commands themselves, PNG pictures included.
class CliAllLibraries : public ::testing::TestWithParam<std::string> {};

TEST_P(CliAllLibraries, EveryRowAsTheSingleCommandGivesIt) {
    const std::string file = GetParam();
    if (access(file.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << file;
    tarvtest::TempDir dir;
    std::string out;
    const int plainStatus = tarvlib("clip " + quoted(file) + " --all -o " + dir.path("plain"), out);
    const int mirrorStatus = tarvlib("clip " + quoted(file) + " --all --mirror -o " + dir.path("mirror"), out);
    std::string dumped;
    const int dumpStatus = tarvlib("dump " + quoted(file) + " --all --json", dumped);
    const json all = json::parse(dumped);

    hostConfig().reset();
    loadHostConfig(kIni);
    setStrokeFontPath(kBin + "tarvfont.dat");
    PartList list;
    const ListedLibrary library = listParts(file, "", list);
    ASSERT_NE(library.kind, NoLibrary);
    ASSERT_FALSE(list.empty());
    ASSERT_EQ(all.size(), list.size());
    OutputNames names(true);
    std::vector<std::string> fileOf(list.size());
    bool anyFailed = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string row = partRowText(library.kind, list, i);
        SCOPED_TRACE(row);
        EXPECT_EQ(all[i]["index"], i);
        EXPECT_EQ(all[i]["name"], displayText(partDisplayName(library.kind, list[i])));
        if (!list.label(i).empty()) {
            EXPECT_EQ(all[i]["label"], std::string(list.label(i)));
        }
        std::unique_ptr<GroupShape> part = loadListedPart(library, list, i);
        fileOf[i] = names.next(displayText(row), ".bin");
        if (!part) {
            anyFailed = true;
            EXPECT_TRUE(all[i].contains("error"));
            EXPECT_EQ(access((dir.path("plain/") + fileOf[i]).c_str(), F_OK), -1);
            continue;
        }
        const std::vector<uint8_t> plain = clipboardBlock(*part, false), mirrored = clipboardBlock(*part, true);
        EXPECT_EQ(readAll(dir.path("plain/") + fileOf[i]), std::string(plain.begin(), plain.end()));
        EXPECT_EQ(readAll(dir.path("mirror/") + fileOf[i]), std::string(mirrored.begin(), mirrored.end()));
        EXPECT_EQ(all[i]["part"], json::parse(dumpJson(*part)));
    }
    const int want = anyFailed ? 1 : 0;
    EXPECT_EQ(plainStatus, want);
    EXPECT_EQ(mirrorStatus, want);
    EXPECT_EQ(dumpStatus, want);

    const int renderStatus = tarvlib("render " + quoted(file) + " --all -o " + dir.path("png"), out);
    EXPECT_EQ(renderStatus, want);
    EXPECT_EQ(filesIn(dir.path("png")).count("index.html"), 1u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!(i == 0 || i + 1 == list.size() || i % 10 == 5)) continue;
        const std::string index = " --index " + std::to_string(i);
        SCOPED_TRACE(partRowText(library.kind, list, i));
        std::string single;
        const int status = tarvlib("clip " + quoted(file) + index, single);
        if (all[i].contains("error")) {
            EXPECT_EQ(status, 1);
            continue;
        }
        EXPECT_EQ(readAll(dir.path("plain/") + fileOf[i]), single);
        tarvlib("clip " + quoted(file) + index + " --mirror", single);
        EXPECT_EQ(readAll(dir.path("mirror/") + fileOf[i]), single);
        tarvlib("dump " + quoted(file) + index + " --json", single);
        EXPECT_EQ(all[i]["part"], json::parse(single));
        const std::string png = fileOf[i].substr(0, fileOf[i].size() - 4) + ".png";
        ASSERT_EQ(tarvlib("render " + quoted(file) + index + " -o " + dir.path("one.png"), single), 0);
        EXPECT_EQ(readAll(dir.path("png/") + png), readAll(dir.path("one.png")));
    }
}

const std::string kCorpus = std::string(TARV_CORPUS_DIR) + "/";

INSTANTIATE_TEST_SUITE_P(
    Libraries, CliAllLibraries,
    ::testing::Values(kBin + "sample.lib", kBin + "sample.lbr", kBin + "sample.mod", kBin + "sample.kicad_mod",
                      kCorpus + "kicad_mod/Resistors_ThroughHole.pretty", kCorpus + "kicad_mod/Diode_SMD.pretty",
                      kCorpus + "zip/Resistors_ThroughHole.pretty.zip", kCorpus + "kicad_pcb/LNA915.kicad_pcb",
                      kCorpus + "eagle/SparkFun-LED.lbr", kCorpus + "legacy/rf.mod", kCorpus + "legacy/ui_shield.brd",
                      kCorpus + "kicad6plus/SW_Gateron_LowProfile_THT.kicad_mod",
                      kCorpus + "kicad6plus/SW_Kailh_Choc_V1V2_HotSwap_Hybrid.kicad_mod",
                      kCorpus + "pictures/irkit_logo.bmp", kCorpus + "pictures/adafruit_jpg_test.jpg",
                      kCorpus + "pictures/image-gif_interlaced.gif"),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = info.param.substr(info.param.find_last_of('/') + 1);
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
