/*
 * Runs the tarvlib program as a child process against small library files written into a temporary
 * folder, and checks its stdout, stderr and exit status. Each test starts from a reset host
 * configuration and an ini whose SwapLayer section maps layer 1 to 7, next to a native library of
 * three parts, one of them empty. The tests pin four exit statuses: 0 for success, 1 when a part
 * cannot be found or loaded, 2 for a usage error, and 3 when the file or the ini cannot be read.
 * Some tests also build the expected clipboard bytes in-process and compare them byte for byte
 * with what the program writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "readers/native/NativeReader.h"
#include "TestUtil.h"

using namespace tarv;

namespace {

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the shared host configuration so that a swap map loaded in-process by one test,
        // as ClipMatchesTheBlockByteForByte does, does not reach the next.
        hostConfig().reset();
        // Layer1:7 maps layer 1 to 7, and mirrored output must use that mapping.
        ini = dir.write("tarv.ini", "t\n[SwapLayer]\nLayer1:7\n");
        // The file holds b2,second first, but the program lists A1 first, and --index counts in
        // the listed order: 0 is A1, 1 is b2,second and 2 is empty. The nested group's name keeps
        // its leading space, and "empty" has no shapes, so loading it fails.
        lib = dir.write("a.lib",
                        "[Libraries]\nGROUP:b2,second\nLAND:X=1,Y=2,AP=3,LE=1,NO=1,PN=A\nENDGR:\n"
                        "GROUP:A1\nLINE:XS=0,YS=0,XE=1,YE=1,AP=1,LE=3\nGROUP: TEXT,T,X=0,Y=0,HI=1,PIT=1\n"
                        "LINE:XS=0,YS=0,XE=0,YE=1,AP=0,LE=3\nENDGR:\nENDGR:\nGROUP:empty\nENDGR:\n");
    }
    int run(const std::string& args, std::string& out) {
        // The ini path is single-quoted for the shell and stderr is discarded, so out holds only
        // stdout and the return value is the exit status.
        return tarvtest::runCapture(std::string(TARV_TARVLIB) + " --ini '" + ini + "' " + args + " 2>/dev/null", out);
    }
    tarvtest::TempDir dir;
    std::string ini, lib;
};

TEST_F(CliTest, KindAndList) {
    std::string out;
    EXPECT_EQ(run("kind " + lib, out), 0);
    EXPECT_EQ(out, "NativeLibrary\n");
    EXPECT_EQ(run("list " + lib, out), 0);
    EXPECT_EQ(out, "A1\nb2,second\nempty\n");
    // A bare name is looked for in the host folder (the folder of tarv.ini).
    EXPECT_EQ(run("list a.lib", out), 0);
    EXPECT_EQ(out, "A1\nb2,second\nempty\n");
    std::string text = dir.write("t.txt", "hello\n");
    // A file that is not a library still gets its kind printed, NoLibrary, but the program exits
    // with 3.
    EXPECT_EQ(run("kind " + text, out), 3);
    EXPECT_EQ(out, "NoLibrary\n");
    EXPECT_EQ(run("list " + text, out), 3);
    EXPECT_EQ(run("list " + dir.path("missing.lib"), out), 3);
    // The name is stored as CP932 bytes, so list gives different bytes with and without --utf8.
    std::string sjis = dir.write("j.lib", "[Libraries]\nGROUP:\x95\x94\x95\x69\nENDGR:\n");
    EXPECT_EQ(run("list " + sjis, out), 0);
    EXPECT_EQ(out, "\x95\x94\x95\x69\n") << "raw bytes by default";
    EXPECT_EQ(run("list --utf8 " + sjis, out), 0);
    EXPECT_EQ(out, "\xE9\x83\xA8\xE5\x93\x81\n") << "decoded as CP932 for display";
    // An Eagle name is listed as written and shown with its entities decoded;
    // the name as written loads the package.
    std::string eagle = dir.write("e.lbr", "<?xml version=\"1.0\"?>\n<eagle version=\"9\">\n<packages>\n"
                                           "<package name=\"1&quot;PTH\">\n"
                                           "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\"/>\n"
                                           "</package>\n</packages>\n</eagle>\n");
    EXPECT_EQ(run("list " + eagle, out), 0);
    EXPECT_EQ(out, "1&quot;PTH\n");
    EXPECT_EQ(run("list --utf8 " + eagle, out), 0);
    EXPECT_EQ(out, "1\"PTH\n");
    // The package is asked for by its raw, entity-encoded name; the JSON name field holds the
    // decoded quote, escaped as \".
    EXPECT_EQ(run("dump " + eagle + " '1&quot;PTH' --json", out), 0);
    EXPECT_NE(out.find("\"name\":\"1\\\"PTH\""), std::string::npos) << out;
}

// The name holds a line feed, a carriage return and U+0085 (&#133;), wrapped around text shaped
// like a second "part" line of dump output.
TEST_F(CliTest, ControlCharactersFromEntitiesNeverBreakALine) {
    // "&#10;" decodes to a line feed; each line-oriented output shows it as
    // U+FFFD, JSON escapes it.
    const std::string package = "<package name=\"A&#10;part 99 &quot;FORGED&quot;&#13;&#133;\">\n"
                                "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\"/>\n</package>\n";
    const std::string eagle = dir.write("forge.lbr", "<?xml version=\"1.0\"?>\n<eagle version=\"9\">\n<packages>\n" +
                                                         package + "</packages>\n</eagle>\n");
    // Each of the three control characters becomes the three UTF-8 bytes of U+FFFD, while the
    // quote entities decode normally.
    const std::string shown = "A\xEF\xBF\xBDpart 99 \"FORGED\"\xEF\xBF\xBD\xEF\xBF\xBD";
    std::string out;
    EXPECT_EQ(run("list --utf8 " + eagle, out), 0);
    EXPECT_EQ(out, shown + "\n");
    EXPECT_EQ(run("dump " + eagle + " --all", out), 0);
    // The output starts with the part line, and no later line starts with "part ", so the forged
    // text stays inside the quoted name of part 0.
    EXPECT_EQ(out.rfind("part ", 0), 0u);
    EXPECT_EQ(out.find("\npart "), std::string::npos) << out;
    EXPECT_EQ(out.find("part 0 \"" + shown + "\"\n"), 0u) << out;
    EXPECT_EQ(run("dump " + eagle + " --index 0 --json", out), 0);
    // JSON escapes the line feed and the carriage return as \n and \r, but writes U+0085 as its
    // two UTF-8 bytes C2 85.
    EXPECT_NE(out.find("\"name\":\"A\\npart 99 \\\"FORGED\\\"\\r\xC2\x85\""), std::string::npos) << out;
}

// Builds the block in-process and compares it with the program's stdout and with the file written
// by -o, both plain and mirrored.
TEST_F(CliTest, ClipMatchesTheBlockByteForByte) {
    // Loading the same ini makes the in-process mirror use the same 1 -> 7 swap as the program.
    loadHostConfig(ini);
    auto part = loadNativePart(lib, "b2,second");
    ASSERT_TRUE(part);
    std::string out;
    for (bool mirror : {false, true}) {
        std::vector<uint8_t> block = clipboardBlock(*part, mirror);
        EXPECT_EQ(run("clip " + lib + " 'b2,second'" + (mirror ? " --mirror" : ""), out), 0);
        EXPECT_EQ(out, std::string(block.begin(), block.end()));
        std::string file = dir.path(mirror ? "m.bin" : "p.bin");
        // --index 1 picks the same part as "b2,second" because A1 holds index 0 in the listed
        // order.
        EXPECT_EQ(run("clip " + lib + " --index 1 -o " + file + (mirror ? " --mirror" : ""), out), 0);
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first argument stop this from parsing as a function
        // declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, std::string(block.begin(), block.end()));
    }
    // The configuration's swap pair 1 <-> 7 was used for the mirror.
    std::vector<uint8_t> mirrored = clipboardBlock(*part, true);
    // The block has a 6-byte group header, an 8-byte field for "b2", a 12-byte field for "second"
    // and a 6-byte placeholder, so the land starts at 32. Its layer word sits 8 bytes into the
    // land, and layer 1 reads 7 there.
    EXPECT_EQ(mirrored[6 + 8 + 12 + 6 + 8], 7);  // after "b2" (w 8) and "second" (w 12)
}

TEST_F(CliTest, ANameTypedAsUtf8FindsThePartALibraryNamesInCp932) {
    // 部品 in CP932 in the file; typed as UTF-8 (a UTF-8 terminal, the Windows command line).
    const std::string sjis = dir.write("j.lib", "[Libraries]\nGROUP:\x95\x94\x95\x69\nLAND:X=1,Y=2,AP=3,LE=1\nENDGR:\n");
    std::string raw, typed, none;
    // The part is found both by the file's CP932 bytes and by their UTF-8 form, and both give
    // identical clipboard bytes.
    EXPECT_EQ(run("clip " + sjis + " '\x95\x94\x95\x69'", raw), 0);
    EXPECT_EQ(run("clip " + sjis + " '\xE9\x83\xA8\xE5\x93\x81'", typed), 0);
    EXPECT_FALSE(raw.empty());
    EXPECT_EQ(typed, raw);
    // This is only the UTF-8 form of the first character; it matches no part, so the status is 1.
    EXPECT_EQ(run("clip " + sjis + " '\xE9\x83\xA8'", none), 1) << "a name of neither form is still no part";
}

// --all -o writes one file per listed row into the folder, and each file is byte-identical to a
// single clip of that row.
TEST_F(CliTest, ClipAllWritesEveryRowAsTheSingleClipDoes) {
    std::string out;
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (bool mirror : {false, true}) {
        // The folder is made; row 2 ("empty") gives no part: no file, and the status says so.
        const std::string folder = dir.path(mirror ? "all-m" : "all-p");
        EXPECT_EQ(run("clip " + lib + " --all -o " + folder + (mirror ? " --mirror" : ""), out), 1);
        const char* names[] = {"A1.bin", "b2,second.bin"};
        // Rows 0 and 1 are A1 and b2,second in the listed order. The part name, comma included,
        // becomes the file name with .bin added.
        for (int row : {0, 1}) {
            std::string single;
            EXPECT_EQ(run("clip " + lib + " --index " + std::to_string(row) + (mirror ? " --mirror" : ""), single), 0);
            EXPECT_EQ(read(folder + "/" + names[row]), single) << row;
        }
        EXPECT_FALSE(std::ifstream(folder + "/empty.bin").good());
    }
    // --all needs -o and cannot be combined with --index; both misuses are usage errors with
    // status 2.
    EXPECT_EQ(run("clip " + lib + " --all", out), 2) << "needs -o";
    EXPECT_EQ(run("clip " + lib + " --all --index 0 -o " + dir.path(""), out), 2);
}

// This is the exact JSON. Only the top group carries bounds, which reach 0.075 past the line's end
// points on each side, and the string pins those doubles digit for digit. AP becomes sizeIndex and
// LE becomes layer, while an absent comment, text record or pin name prints null.
TEST_F(CliTest, DumpJson) {
    std::string out;
    EXPECT_EQ(run("dump " + lib + " A1 --json", out), 0);
    EXPECT_EQ(out,
              "{\"kind\":\"group\",\"bounds\":[-0.075000000000000011,-0.075000000000000011,1.075,1.075],"
              "\"name\":\"A1\",\"comment\":null,\"text\":null,\"children\":["
              "{\"kind\":\"line\",\"x\":0,\"y\":0,\"x2\":1,\"y2\":1,\"sizeIndex\":1,\"layer\":3,\"square\":0,"
              "\"pinNumber\":0,\"pinName\":null},"
              "{\"kind\":\"group\",\"name\":\" TEXT\",\"comment\":\"T\",\"text\":{\"x\":0,\"y\":0,\"pitch\":1,"
              "\"height\":1,\"angle\":0},\"children\":[{\"kind\":\"line\",\"x\":0,\"y\":0,\"x2\":0,\"y2\":1,"
              "\"sizeIndex\":0,\"layer\":3,\"square\":0,\"pinNumber\":0,\"pinName\":null}]}]}\n");
    EXPECT_EQ(run("dump " + lib + " 'b2,second'", out), 0);
    // The plain dump shows a land as its point, size index, layer, pin number and pin name, taken
    // from X/Y, AP=3, LE=1, NO=1 and PN=A.
    EXPECT_NE(out.find("land 1,2 size=3 layer=1 pin=1 pinName=\"A\""), std::string::npos) << out;
}

TEST_F(CliTest, ErrorsAndUsage) {
    std::string out;
    // Status 1 comes from an unknown part name, a part with no shapes, and an index past the three
    // listed rows.
    EXPECT_EQ(run("dump " + lib + " nothing", out), 1);
    EXPECT_EQ(run("dump " + lib + " empty", out), 1) << "a part without shapes is no part";
    EXPECT_EQ(run("clip " + lib + " --index 3", out), 1);
    // Status 2 comes from clip with neither a name nor --index, a non-numeric index, an unknown
    // command, no command at all, and list without a file.
    EXPECT_EQ(run("clip " + lib, out), 2);
    EXPECT_EQ(run("clip " + lib + " --index x", out), 2);
    EXPECT_EQ(run("frobnicate", out), 2);
    EXPECT_EQ(run("", out), 2);
    EXPECT_EQ(run("list", out), 2);
    std::string err;
    // The order of the redirects matters. 2>&1 first points stderr at the captured pipe, then
    // >/dev/null drops stdout, so err holds only the stderr line.
    tarvtest::runCapture(std::string(TARV_TARVLIB) + " --ini '" + ini + "' dump " + lib + " nothing 2>&1 >/dev/null", err);
    EXPECT_EQ(err, "tarvlib: " + lib + ": part \"nothing\": no such part\n");
    // An ini that cannot be opened gives status 3, even when the library itself is readable.
    EXPECT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " --ini /nonexistent/tarv.ini list " + lib + " 2>/dev/null", out), 3);
}

// --help stays short and names the commands and options of the manual page,
// no more and no fewer.
TEST_F(CliTest, HelpNamesWhatTheManualPageNames) {
    // Help exits with 0 and points to the manual page.
    std::string help;
    EXPECT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " --help", help), 0);
    EXPECT_NE(help.find("man tarvlib"), std::string::npos) << help;
    std::ifstream in(std::string(TARV_SOURCE_DIR) + "/docs/tarvlib.1");
    ASSERT_TRUE(in);
    std::stringstream roff;
    roff << in.rdbuf();
    // roff writes a hyphen as \-; replacing it with - lets one option pattern match both texts.
    const std::string man = std::regex_replace(roff.str(), std::regex(R"(\\-)"), "-");

    // An option counts only at the start of the text or after a space, [, ( or |, so hyphens
    // inside words are not taken. Capture group 2 is the option itself.
    const std::regex option(R"((^|[ \[(|])(-o|-j|--[a-z0-9]+)\b)");
    auto options = [&](const std::string& text) {
        std::set<std::string> found;
        for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i) found.insert((*i)[2]);
        return found;
    };
    auto commands = [](const std::string& text, const std::regex& line) {
        std::set<std::string> found;
        for (std::sregex_iterator i(text.begin(), text.end(), line), end; i != end; ++i) found.insert((*i)[1]);
        return found;
    };
    // With the default ECMAScript grammar, ^ matches only at the start of the whole text, so
    // (?:^|\n) is needed to find each line. Help lines start with two spaces and a command; the
    // man page names each command on a .B tarvlib line.
    const std::set<std::string> helpCommands = commands(help, std::regex(R"((?:^|\n)  ([a-z]+) )"));
    EXPECT_EQ(helpCommands, commands(man, std::regex(R"((?:^|\n)\.B tarvlib ([a-z]+))")));
    EXPECT_EQ(helpCommands, (std::set<std::string>{"clip", "dump", "kind", "list", "online", "render", "sizes"}));
    EXPECT_EQ(options(help), options(man));
    // The fixed counts catch help and man page agreeing only because both dropped the same entry.
    EXPECT_EQ(options(help).size(), 16u) << help;
}

// Each failure is one stderr line: the file as given, the part where there
// is one, and the reader's reason; the exit status is the fixed one.
TEST_F(CliTest, TheStderrLineSaysWhy) {
    const std::string text = dir.write("t.txt", "hello\n");
    const std::string zero = dir.write("zero.lib", "");
    const std::string none = dir.write("none.lib", "[Libraries]\n");
    const std::string bad = dir.write("bad.lib", "[Libraries]\nGROUP:B\nLAND:X=1,Y=2,AP=3\nENDGR:\n");
    // Module R1 has silkscreen text and a line. Module R2 has only a reference text on Dwgs.User,
    // which the expected message calls an fp_text item the host editor cannot take.
    const std::string board = dir.write("b.kicad_pcb",
        "(kicad_pcb (version 20171130)\n"
        "  (module L:R_0603 (layer F.Cu)\n    (fp_text reference R1 (at 0 0) (layer F.SilkS)\n"
        "      (effects (font (size 1 1) (thickness 0.15))))\n"
        "    (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.12))\n  )\n"
        "  (module L:R_0603 (layer B.Cu)\n    (fp_text reference R2 (at 0 0) (layer Dwgs.User)\n"
        "      (effects (font (size 1 1) (thickness 0.15))))\n  )\n)\n");
    // The footprint has one unusable reference text and one silkscreen line, so it loads with one
    // item skipped.
    const std::string skips = dir.write("skips.kicad_mod",
        "(module S (layer F.Cu)\n  (fp_text reference REF (at 0 0) (layer Dwgs.User)\n"
        "    (effects (font (size 1 1) (thickness 0.15))))\n"
        "  (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.12))\n)\n");
    // Each case gives the arguments, the expected status and the stderr text that follows
    // "tarvlib: ". A library with no part and a footprint with a skipped item still exit with 0
    // but write a line. The index case has no file prefix.
    const struct {
        std::string args;
        int status;
        std::string err;
    } cases[] = {
        {"list " + dir.path("missing.lib"), 3, dir.path("missing.lib") + ": cannot open: No such file or directory"},
        {"list " + text, 3, text + ": not a library"},
        {"kind " + zero, 3, zero + ": the file is empty"},
        {"list " + dir.path(), 3, dir.path() + ": cannot open: it is a folder (only KiCad .pretty folders are libraries)"},
        {"list " + none, 0, none + ": the library holds no part"},
        {"dump " + lib + " empty", 1, lib + ": part \"empty\": empty part"},
        {"clip " + bad + " B", 1, bad + ": part \"B\": line 3: damaged part: unreadable LAND: record (1 item skipped: 1 unreadable LAND: record)"},
        {"dump " + board + " --index 1", 1,
         board + ": part \"R2  R_0603\": the part holds nothing the host editor can take (1 item skipped: 1 fp_text item the host editor cannot take)"},
        {"clip " + lib + " --index 7", 1, "no part with index 7 (the list has 3)"},
        // A part that loads says what it passed over and succeeds.
        {"clip " + skips + " S", 0, skips + ": part \"S\": 1 item skipped: 1 fp_text item the host editor cannot take"},
    };
    for (const auto& c : cases) {
        std::string err;
        // Captures stderr only, with the same redirect order as in ErrorsAndUsage.
        const int status = tarvtest::runCapture(std::string(TARV_TARVLIB) + " --ini '" + ini + "' " + c.args +
                                                    " 2>&1 >/dev/null", err);
        EXPECT_EQ(status, c.status) << c.args;
        EXPECT_EQ(err, "tarvlib: " + c.err + "\n") << c.args;
    }
    // A board lists its rows with their references for display, its names raw.
    std::string out;
    // With --utf8, each board row shows the reference, two spaces and the footprint name without
    // its L: prefix. Without --utf8 only that name is shown, so both rows read R_0603.
    EXPECT_EQ(run("list --utf8 " + board, out), 0);
    EXPECT_EQ(out, "R1  R_0603\nR2  R_0603\n");
    EXPECT_EQ(run("list " + board, out), 0);
    EXPECT_EQ(out, "R_0603\nR_0603\n");
}

// Only the statuses are checked, not what was read. Any status other than the ones a good or bad
// library gives fails the test.
TEST_F(CliTest, BadFilesNeverCrash) {
    std::string garbage;
    // 7919 is odd, so (i * 7919) & 0xFF runs through all 256 byte values in every 256 consecutive
    // values of i.
    for (int i = 0; i < 20000; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    std::string out;
    std::string bin = dir.write("g.lib", "[Libraries]\n" + garbage);
    int status = run("list " + bin, out);
    EXPECT_TRUE(status == 0 || status == 3);
    // Whether index 0 exists depends on what the reader made of the bytes, so status 1 is accepted
    // as well as 0.
    status = run("dump " + bin + " --index 0", out);
    EXPECT_TRUE(status == 0 || status == 1) << status;
}

}  // namespace
