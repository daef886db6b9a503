#include "win32/HostWindows.h"

#include <cstring>

namespace tarv::win32 {

namespace {

// Owner chains are short; the bound only stops a cycle from holding the walk.
constexpr int kMaxOwnerSteps = 64;

HWND topOwner(HWND w) {
    for (int step = 0; step < kMaxOwnerSteps; ++step) {
        HWND owner = GetWindow(w, GW_OWNER);
        if (!owner) break;
        w = owner;
    }
    return w;
}

struct Search {
    const char* wanted;
    HWND found;
};

BOOL CALLBACK visit(HWND w, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    HWND owner = topOwner(w);
    char text[32] = {};
    // 32 bytes: a longer name is cut and can never be equal.
    GetClassNameA(owner, text, sizeof text);
    if (std::strcmp(text, search->wanted) != 0) return TRUE;
    search->found = owner;
    return FALSE;  // the first match ends the enumeration
}

}  // namespace

HWND findTopOwnerWithClass(const char* className) {
    Search search{className, nullptr};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void bringToFront(HWND window) {
    OpenIcon(window);
    SetForegroundWindow(window);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool handOffToHostWindow() {
    HWND host = findTopOwnerWithClass(kHostWindowClass);
    if (!host) return false;
    bringToFront(host);
    Sleep(10);
    PostMessageA(host, WM_COMMAND, kPasteCommand, 0);
    return true;
}

}  // namespace tarv::win32
