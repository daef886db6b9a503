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
#include "cli/RenderPng.h"
#include "config/HostConfig.h"
#include "config/Settings.h"
#include "readers/Library.h"

using namespace tarv;

namespace {

// Short on purpose: the manual page (docs/tarvlib.1, "man tarvlib") says
// the rest and names the same commands and options.
const char* kUsage =
    "usage: tarvlib [--ini TARV_INI] [--font TARVFONT_DAT] COMMAND ...\n"
    "       tarvlib --help\n"
    "  kind   FILE                                the library's kind\n"
    "  list   FILE [--utf8]                       its parts, one per line, in list order\n"
    "  dump   FILE (NAME | --index N | --all [-j N]) [--json]\n"
    "                                             the part's shape tree\n"
    "  clip   FILE (NAME | --index N) [--mirror] [-o OUT]\n"
    "                                             the clipboard block, byte for byte\n"
    "  clip   FILE --all [-j N] [--mirror] -o FOLDER\n"
    "                                             every part's block as FOLDER/NAME.bin\n";
// Left out where the build cannot draw (renderAvailable).
const char* kUsageRender =
    "  render FILE (NAME | --index N) -o OUT.png [--size WxH] [--fit]\n"
    "                                             the preview as a picture (default 318x318;\n"
    "                                             --fit: the part fills it)\n"
    "  render FILE --all [-j N] -o FOLDER [--size WxH] [--fit]\n"
    "                                             every part's picture, and FOLDER/index.html\n";
// The %s is not a printf conversion. printUsage replaces it by hand with the commands that accept
// the options in kUsageEnd.
const char* kUsageRest =
    "  --all loads the parts on N threads (default: all cores); the output is the same.\n"
    "  sizes  PICTURE [--fill N]                  the sizes the picture can be made at\n"
    "  online [--cache DIR] [--settings INI] list\n"
    "                                             KiCad's online libraries, one per line\n"
    "  online [--cache DIR] [--settings INI] get NAME\n"
    "                                             caches that library's archive, prints its parts\n"
    "On a picture, list, dump%s take\n";
const char* kUsageEnd =
    "  --layers R,G,B,Y,M,C,W[,K]  --fill 0..4  --size 0..7\n"
    "FILE is a library file, a KiCad zip archive or a .pretty folder.\n"
    "See man tarvlib for the details and the exit statuses.\n";

// Both the render lines and the command list follow renderAvailable. With render the sentence
// reads "On a picture, list, dump, clip and render take"; without it, "list, dump and clip take".
void printUsage(std::FILE* to) {
    std::fputs(kUsage, to);
    if (renderAvailable()) std::fputs(kUsageRender, to);
    const std::string rest = kUsageRest;
    const std::size_t at = rest.find("%s");
    const char* commands = renderAvailable() ? ", clip and render" : " and clip";
    std::fputs((rest.substr(0, at) + commands + rest.substr(at + 2)).c_str(), to);
    std::fputs(kUsageEnd, to);
}

// Status 2 marks a usage error. message may be null to print only the usage, and the usage always
// goes to standard error.
int usage(const char* message) {
    if (message) std::fprintf(stderr, "tarvlib: %s\n", message);
    printUsage(stderr);
    return 2;
}

// Prints one tarvlib: line to standard error and returns status, so a caller can write return
// fail(…) directly.
int fail(int status, const std::string& message) {
    std::fprintf(stderr, "tarvlib: %s\n", message.c_str());
    return status;
}

// Reads the global options, which must come before the command. It then hands the remaining
// arguments and the options to runCommand and returns that status.
int run(int argc, char** argv) {
    std::vector<std::string> args = commandArguments(argc, argv);
    std::string ini, font;
    bool iniGiven = false;
    std::size_t i = 0;
    // Only arguments that begin with -- and are longer than two characters count as options, so
    // the first other argument, the command, ends the loop. --ini or --font as the last argument
    // has no value and is reported as an unknown option.
    while (i < args.size() && args[i].size() > 2 && args[i].compare(0, 2, "--") == 0) {
        if (args[i] == "--ini" && i + 1 < args.size()) {
            ini = args[i + 1];
            iniGiven = true;
            i += 2;
        } else if (args[i] == "--font" && i + 1 < args.size()) {
            font = args[i + 1];
            i += 2;
        } else if (args[i] == "--help") {
            printUsage(stdout);
            return 0;
        } else {
            return usage(("unknown option " + args[i]).c_str());
        }
    }
    // With only options given, as in tarvlib --font f.dat, no command remains and the usage is
    // shown.
    if (i >= args.size()) return usage("no command given");
    std::string command = args[i++];
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

    // A configuration named with --ini must open, or the run stops with status 3 before any
    // command runs. The font path is passed on unchecked.
    if (iniGiven && !fileOpens(ini)) return fail(3, "cannot open host configuration " + ini);
    CliOptions options;
    options.fontPath = font;
    options.hostConfig = ini;
    return runCommand(command, rest, options);
}

}  // namespace

int main(int argc, char** argv) {
    // Called first, before run can print anything.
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
