#include "cli/RenderPng.h"

#include <dlfcn.h>

#include "base/Paths.h"
#include "cli/render/RenderModule.h"
#include "preview/PreviewRenderer.h"

namespace tarv {

const char kRenderUnavailable[] = "";

bool renderAvailable() { return true; }

namespace {

// The renderer's entry, or null with why not. Only the program's own
// module, never one found through a search path.
TarvRenderPngFn loadRenderer(std::string& why) {
    const std::string module = moduleFolder() + "tarvrender.so";
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        why = "cannot load the renderer " + module + (reason ? std::string(": ") + reason : "");
        return nullptr;
    }
    auto render = reinterpret_cast<TarvRenderPngFn>(dlsym(handle, "tarvRenderPng"));
    if (!render) {
        why = "the renderer " + module + " has no entry tarvRenderPng";
        dlclose(handle);
    }
    return render;
}

}  // namespace

bool renderPartPng(const GroupShape& part, int w, int h, std::string& png, std::string& error, bool fit) {
    // Looked up once: render --all draws every part of a library.
    static std::string why;
    static const TarvRenderPngFn render = loadRenderer(why);
    if (!render) {
        error = why;
        return false;
    }
    png.clear();
    auto keep = [](void* context, const char* bytes, std::size_t count) {
        static_cast<std::string*>(context)->append(bytes, count);
    };
    // The module draws with this program's renderer and host tables.
    // Qt keeps global state; the module stays loaded until the process ends.
    if (render(&part, w, h, keep, &png, fit ? &drawPreviewFilling : static_cast<DrawPreviewFn>(&drawPreview)) == 0)
        return true;
    error = "cannot encode the picture as PNG";
    return false;
}

}  // namespace tarv
