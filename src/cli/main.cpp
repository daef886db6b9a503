// tarvlib: the command-line front end over the viewer's core.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/DisplayText.h"
#include "base/LineReader.h"
#include "base/Paths.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "config/HostConfig.h"
#include "config/Settings.h"
#include "readers/Library.h"

using namespace tarv;

namespace {

const char* kUsage =
    "usage: tarvlib [--ini TARV_INI] [--font TARVFONT_DAT] COMMAND ...\n"
    "  kind  FILE                                 print the library kind\n"
    "  list  FILE [--utf8]                        the part list, one entry per line\n"
    "  dump  FILE (NAME | --index N) [--json]     the part's shape tree\n"
    "  clip  FILE (NAME | --index N) [--mirror] [-o OUT]\n"
    "                                             the clipboard block, byte for byte\n"
    "  render FILE (NAME | --index N) -o OUT.png [--size WxH]\n"
    "                                             the preview as a picture (default 318x318)\n"
    "  dump  FILE --all [--json]                  every part in list order (--json: one array)\n"
    "  clip  FILE --all [--mirror] -o FOLDER      every part's block as FOLDER/NAME.bin\n"
    "  render FILE --all -o FOLDER [--size WxH]   every part as FOLDER/NAME.png, and\n"
    "                                             FOLDER/index.html showing them all\n"
    "  sizes PICTURE [--fill N]                   the sizes the picture can be made, one per line\n"
    "  online [--cache DIR] [--settings INI] list  the online KiCad libraries, one per line\n"
    "  online [--cache DIR] [--settings INI] get NAME\n"
    "                                             caches that library's archive, prints its parts\n"
    "On a picture file (.bmp .gif .jpg .jpeg .png) list, dump, clip and render take\n"
    "  --layers R,G,B,Y,M,C,W[,K]\n"
    "                          the input layers of each colour as a 6-bit mask, K black\n"
    "                          (bit 0 = layer 1; default 1,2,4,8,16,32,0,0)\n"
    "  --fill 0..4             fill line 0.05, 0.08, 0.1, 0.15, 0.2 mm (default 2)\n"
    "  --size 0..7             reduce by size + 1 (default 0; render: WxH stays the image size)\n"
    "FILE is a library file, a KiCad zip archive or a .pretty folder. A bare\n"
    "file name that is not in the current folder is looked for in the host\n"
    "folder (the folder of tarv.ini). With --all, NAME is the part's row made a\n"
    "safe file name (unique ignoring case); a part that gives none is told on\n"
    "stderr, the others are written, and the exit status is 1.\n";

int usage(const char* message) {
    if (message) std::fprintf(stderr, "tarvlib: %s\n", message);
    std::fputs(kUsage, stderr);
    return 2;
}

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "tarvlib: %s\n", message.c_str());
    return status;
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string ini, font;
    bool iniGiven = false;
    std::size_t i = 0;
    while (i < args.size() && args[i].size() > 2 && args[i].compare(0, 2, "--") == 0) {
        if (args[i] == "--ini" && i + 1 < args.size()) {
            ini = args[i + 1];
            iniGiven = true;
            i += 2;
        } else if (args[i] == "--font" && i + 1 < args.size()) {
            font = args[i + 1];
            i += 2;
        } else if (args[i] == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return usage(("unknown option " + args[i]).c_str());
        }
    }
    if (i >= args.size()) return usage("no command given");
    std::string command = args[i++];
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

    if (iniGiven && !fileOpens(ini)) return fail(3, "cannot open host configuration " + ini);
    CliOptions options;
    options.fontPath = font;
    options.hostConfig = ini;
    return runCommand(command, rest, options);
}

}  // namespace

int main(int argc, char** argv) {
    prepareConsole();
    // The one place memory running out ends up: a command that cannot get
    // the memory it needs stops with a message, never with an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("tarvlib: out of memory\n", stderr);
        return 1;
    }
}
