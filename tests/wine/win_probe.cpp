// A probe for the tests under Wine: asks Win32 what an X11 tool cannot see.
//   tarvwinprobe rect TITLE ID     screen rectangle "X Y W H" of the control
//                                  ID in the top-level window titled TITLE
//   tarvwinprobe foreground        the title of the foreground window
//   tarvwinprobe count TITLE       how many visible top-level windows have that title
//   tarvwinprobe checked TITLE ID  1 when the check box is ticked, else 0
//   tarvwinprobe enabled TITLE ID  1 when the control is enabled, else 0
//   tarvwinprobe text TITLE ID     the control's text
//   tarvwinprobe rows TITLE ID     how many rows the list view (or list box) shows
//   tarvwinprobe items TITLE ID    the list box's rows, one a line
//   tarvwinprobe visible TITLE ID  1 when the control is visible, else 0
//   tarvwinprobe client TITLE      "W H", the size of the window's inside
//   tarvwinprobe title TITLE       the window's whole title
//   tarvwinprobe acp               the ANSI code page in force (1252, 932, ...)
//   tarvwinprobe handover TITLE FILE  sends FILE to the window as the viewer's
//                                  second start does (WM_COPYDATA with its
//                                  mark), from this other program; prints
//                                  the answer, 1 taken, 0 refused
// A TITLE names a top-level window titled TITLE or "... - TITLE" (the
// viewer's title names the library on show). Titles are UTF-8. Exit status
// 1 when the window or control is not there.
#include <windows.h>
#include <commctrl.h>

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

bool titled(HWND w, const std::wstring& title) {
    wchar_t text[256] = {};
    GetWindowTextW(w, text, 256);
    const std::wstring have(text), suffix = L" - " + title;
    return have == title ||
           (have.size() > suffix.size() && have.compare(have.size() - suffix.size(), suffix.size(), suffix) == 0);
}

struct Count {
    std::wstring title;
    int n = 0;
    HWND first = nullptr;
};

BOOL CALLBACK countVisible(HWND w, LPARAM param) {
    auto* c = reinterpret_cast<Count*>(param);
    if (IsWindowVisible(w) && titled(w, c->title)) {
        if (!c->first) c->first = w;
        ++c->n;
    }
    return TRUE;
}

HWND topWindow(const char* title) {
    Count c{widen(title)};
    EnumWindows(countVisible, reinterpret_cast<LPARAM>(&c));
    return c.first;
}

HWND control(const char* title, const char* id) {
    HWND top = topWindow(title);
    return top ? GetDlgItem(top, std::atoi(id)) : nullptr;
}

std::string textOf(HWND w) {
    wchar_t text[1024] = {};
    GetWindowTextW(w, text, 1024);
    return narrow(text);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "acp") {
        std::printf("%u\n", GetACP());
        return 0;
    }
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
    if (command == "text" && argc == 4) {
        HWND c = control(argv[2], argv[3]);
        if (!c) return 1;
        std::printf("%s\n", textOf(c).c_str());
        return 0;
    }
    if (command == "rows" && argc == 4) {
        HWND c = control(argv[2], argv[3]);
        if (!c) return 1;
        wchar_t kind[64] = {};
        GetClassNameW(c, kind, 64);
        const bool listBox = lstrcmpiW(kind, L"ListBox") == 0;
        std::printf("%ld\n", static_cast<long>(SendMessageW(c, listBox ? LB_GETCOUNT : LVM_GETITEMCOUNT, 0, 0)));
        return 0;
    }
    if (command == "items" && argc == 4) {
        HWND c = control(argv[2], argv[3]);
        if (!c) return 1;
        const LRESULT n = SendMessageW(c, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            wchar_t text[512] = {};
            if (SendMessageW(c, LB_GETTEXTLEN, i, 0) < 512) SendMessageW(c, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            std::printf("%s\n", narrow(text).c_str());
        }
        return 0;
    }
    if (command == "visible" && argc == 4) {
        HWND c = control(argv[2], argv[3]);
        if (!c) return 1;
        std::printf("%d\n", IsWindowVisible(c) ? 1 : 0);
        return 0;
    }
    if ((command == "client" || command == "title") && argc == 3) {
        HWND top = topWindow(argv[2]);
        RECT r;
        if (!top || !GetClientRect(top, &r)) return 1;
        if (command == "client")
            std::printf("%ld %ld\n", r.right, r.bottom);
        else
            std::printf("%s\n", textOf(top).c_str());
        return 0;
    }
    if (command == "handover" && argc == 4) {
        HWND top = topWindow(argv[2]);
        if (!top) return 1;
        HWND sender = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        const std::string file = argv[3];
        COPYDATASTRUCT data{};
        data.dwData = 0x54415256;  // the viewer's mark, "TARV"
        data.cbData = static_cast<DWORD>(file.size());
        data.lpData = const_cast<char*>(file.data());
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(top, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG, 5000, &answer);
        std::printf("%d\n", answer == TRUE ? 1 : 0);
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
    std::fprintf(stderr, "usage: tarvwinprobe rect|checked|enabled|text|rows|items|visible TITLE ID | foreground | "
                         "count|client|title TITLE | handover TITLE FILE\n");
    return 2;
}
