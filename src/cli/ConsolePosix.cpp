// Linux streams carry bytes as they are.
#include "cli/Console.h"

#include <unistd.h>

namespace tarv {

void prepareConsole() {}

bool stderrIsTerminal() { return ::isatty(2) == 1; }

bool fileNamesTakeUtf8() { return true; }

}  // namespace tarv
