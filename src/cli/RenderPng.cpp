#include "cli/RenderPng.h"

#include <dlfcn.h>

#include "base/Paths.h"
#include "cli/render/RenderModule.h"
#include "preview/PreviewRenderer.h"

namespace tarv {

bool renderPartPng(const GroupShape& part, int w, int h, const std::string& path,
                   std::string& error) {
    // Only the program's own module, never one found through a search path.
    std::string module = moduleFolder() + "tarvrender.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "cannot load the renderer " + module + (why ? std::string(": ") + why : "");
        return false;
    }
    auto render = reinterpret_cast<TarvRenderPngFn>(dlsym(handle, "tarvRenderPng"));
    if (!render) {
        error = "the renderer " + module + " has no entry tarvRenderPng";
        dlclose(handle);
        return false;
    }
    // The module draws with this program's renderer and host tables.
    bool ok = render(&part, w, h, path.c_str(), &drawPreview) == 0;
    if (!ok) error = "cannot write " + path;
    // Qt keeps global state; the module stays loaded until the process ends.
    return ok;
}

}  // namespace tarv
