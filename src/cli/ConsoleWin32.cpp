// Windows streams: binary, so `clip` writes the block byte for byte and
// `list` ends lines with LF as on Linux.
#include "cli/Console.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "base/WideText.h"

// The runtime would expand '*' and '?' in arguments as file patterns;
// part names may hold them.
extern "C" {
int _dowildcard = 0;
}

namespace tarv {

void prepareConsole() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> commandArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.push_back(utf8FromWide(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return args;
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool fileNamesTakeUtf8() { return true; }  // files are made through the W functions

}  // namespace tarv
