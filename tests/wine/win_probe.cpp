// A probe for the tests under Wine: asks Win32 what an X11 tool cannot see.
//   tarvwinprobe rect TITLE ID     screen rectangle "X Y W H" of the control
//                                  ID in the top-level window titled TITLE
//   tarvwinprobe foreground        the title of the foreground window
//   tarvwinprobe count TITLE       how many visible top-level windows have that title
//   tarvwinprobe checked TITLE ID  1 when the check box is ticked, else 0
//   tarvwinprobe enabled TITLE ID  1 when the control is enabled, else 0
// Titles are UTF-8. Exit status 1 when the window or control is not there.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring widen(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return out;
}

std::string narrow(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return out;
}

struct Count {
    std::wstring title;
    int n = 0;
};

BOOL CALLBACK countVisible(HWND w, LPARAM param) {
    auto* c = reinterpret_cast<Count*>(param);
    wchar_t text[256] = {};
    GetWindowTextW(w, text, 256);
    if (IsWindowVisible(w) && c->title == text) ++c->n;
    return TRUE;
}

HWND control(const char* title, const char* id) {
    HWND top = FindWindowW(nullptr, widen(title).c_str());
    return top ? GetDlgItem(top, std::atoi(id)) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "rect" && argc == 4) {
        HWND c = control(argv[2], argv[3]);
        RECT r;
        if (!c || !GetWindowRect(c, &r)) return 1;
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if ((command == "checked" || command == "enabled") && argc == 4) {
        HWND c = control(argv[2], argv[3]);
        if (!c) return 1;
        bool on = command == "checked" ? SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED : IsWindowEnabled(c) != 0;
        std::printf("%d\n", on ? 1 : 0);
        return 0;
    }
    if (command == "foreground" && argc == 2) {
        wchar_t text[256] = {};
        GetWindowTextW(GetForegroundWindow(), text, 256);
        std::printf("%s\n", narrow(text).c_str());
        return 0;
    }
    if (command == "count" && argc == 3) {
        Count c{widen(argv[2])};
        EnumWindows(countVisible, reinterpret_cast<LPARAM>(&c));
        std::printf("%d\n", c.n);
        return 0;
    }
    std::fprintf(stderr, "usage: tarvwinprobe rect|checked|enabled TITLE ID | foreground | count TITLE\n");
    return 2;
}
