// A stand-in for the host editor on Windows, for the tests under Wine: a
// top-level window of class "TarvMainClass_1" that, on WM_COMMAND 322 (the
// paste command), opens the clipboard, reads the registered format
// "TarvClip_t02" and writes its bytes to LOG.N.bin (N counting the pastes
// from 1), then logs "paste N SIZE fg=F" (F: 1 when it was the foreground
// window). Above it, an owned tool window of another class covers it, so
// the hand-off has to climb the owner chain.
//   tarvfakehost.exe LOG
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string gLog;
int gPastes = 0;
HWND gMain = nullptr;

void logLine(const std::string& line) {
    if (FILE* f = std::fopen(gLog.c_str(), "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void paste() {
    const bool front = GetForegroundWindow() == gMain;
    const UINT format = RegisterClipboardFormatA("TarvClip_t02");
    std::string bytes;
    bool got = false;
    if (OpenClipboard(gMain)) {
        if (HANDLE data = GetClipboardData(format)) {
            const SIZE_T size = GlobalSize(data);
            if (const void* p = GlobalLock(data)) {
                bytes.assign(static_cast<const char*>(p), size);
                GlobalUnlock(data);
                got = true;
            }
        }
        CloseClipboard();
    }
    ++gPastes;
    const std::string file = gLog + "." + std::to_string(gPastes) + ".bin";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    logLine("paste " + std::to_string(gPastes) + " " + (got ? std::to_string(bytes.size()) : std::string("none")) +
            " fg=" + (front ? "1" : "0"));
}

LRESULT CALLBACK hostProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == 322) {
        paste();
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvfakehost LOG\n");
        return 2;
    }
    gLog = argv[1];
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA host{};
    host.lpfnWndProc = hostProc;
    host.hInstance = instance;
    host.hCursor = LoadCursor(nullptr, IDC_ARROW);
    host.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    host.lpszClassName = "TarvMainClass_1";
    WNDCLASSA tool = host;
    tool.lpfnWndProc = DefWindowProcA;
    tool.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    tool.lpszClassName = "TarvFakeHostTool";
    if (!RegisterClassA(&host) || !RegisterClassA(&tool)) return 1;
    gMain = CreateWindowA("TarvMainClass_1", "fakehost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1250, 900, 320, 240,
                          nullptr, nullptr, instance, nullptr);
    if (!gMain) return 1;
    HWND owned = CreateWindowA("TarvFakeHostTool", "fakehost tools", WS_POPUP | WS_CAPTION | WS_VISIBLE, 1300, 950,
                               120, 80, gMain, nullptr, instance, nullptr);
    (void)owned;
    char ready[64];
    std::snprintf(ready, sizeof ready, "ready %llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(gMain)));
    logLine(ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
