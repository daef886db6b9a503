// `render` in the Windows build: the picture is drawn by the Qt module on
// Linux, and a drawing that is not the same picture to the pixel would not
// be the preview's; so the command says it is not available here.
#include "cli/RenderPng.h"

namespace tarv {

const char kRenderUnavailable[] = "render is not available in the Windows build; use tarvlib render on Linux";

bool renderAvailable() { return false; }

bool renderPartPng(const GroupShape&, int, int, std::string&, std::string& error, bool) {
    error = kRenderUnavailable;
    return false;
}

}  // namespace tarv
