// Linux streams carry bytes as they are.
#include "cli/Console.h"

namespace tarv {

void prepareConsole() {}

}  // namespace tarv
