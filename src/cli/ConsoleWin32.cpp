// Windows streams: binary, so `clip` writes the block byte for byte and
// `list` ends lines with LF as on Linux.
#include "cli/Console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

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

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool fileNamesTakeUtf8() { return false; }

}  // namespace tarv
