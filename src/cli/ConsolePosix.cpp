// Linux streams carry bytes as they are.
#include "cli/Console.h"

#include <unistd.h>

namespace tarv {

void prepareConsole() {}

std::vector<std::string> commandArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool stderrIsTerminal() { return ::isatty(2) == 1; }

bool fileNamesTakeUtf8() { return true; }

}  // namespace tarv
