// TarvLibView.exe: the Win32 entry point. The command line and the
// interface's language, the controller, its Win32 services and the main
// dialog; then the message loop until the dialog is closed.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/Startup.h"
#include "base/Paths.h"
#include "config/ProfileFile.h"
#include "win32/MainWindow.h"
#include "win32/Win32Services.h"
#include "win32/WinText.h"

namespace {

// The user's interface language as chooseLanguage reads a locale name.
std::string userLanguage() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : "en";
}

// path made absolute against the current folder (ANSI code page bytes, as
// every path here).
std::string fullPath(const std::string& path) {
    std::string full(MAX_PATH * 4, '\0');
    const DWORD n = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return full;
}

void showLine(const std::string& text, UINT icon) {
    MessageBoxW(nullptr, tarv::win32::widen(text).c_str(), L"TarvLibView", MB_OK | icon);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    // The arguments in the ANSI code page: a file name is a path like any other.
    const tarv::CommandLine line = tarv::parseCommandLine(std::vector<std::string>(__argv + 1, __argv + __argc));
    if (line.help) {
        showLine(tarv::kViewerUsage, MB_ICONINFORMATION);
        return 0;
    }
    if (!line.error.empty()) {
        showLine(line.error + "\n\n" + tarv::kViewerUsage, MB_ICONERROR);
        return 2;
    }
    const std::string settings = tarv::ownSettingsPath();
    tarv::setUiLanguage(tarv::chooseLanguage(
        line.language, tarv::readProfileString(settings, "Config", "Language", "", 15), userLanguage()));

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    tarv::win32::Win32Services services;
    tarv::win32::Win32Questions questions;
    tarv::Controller controller(services, questions, tarv::programFolder(), settings);
    if (!line.file.empty()) controller.setStartFile(fullPath(line.file));
    if (!controller.startUp()) return controller.startUpExitStatus();

    tarv::win32::MainWindow window(controller, services);
    if (!window.create(instance, show)) return 1;
    questions.setOwner(window.handle());
    services.setClipboardOwner(window.handle());
    controller.attachView(window);  // places, fills and shows the window

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (window.translate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
