// TarvLibView.exe: the Win32 entry point. The command line and the
// interface's language, the controller, its Win32 services and the main
// dialog; then the message loop until the dialog is closed.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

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

// path made absolute against the current folder (UTF-8, as every path here).
std::string fullPath(const std::string& path) {
    const std::wstring wide = tarv::win32::widen(path);
    std::wstring full(32768, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (wide.empty() || n == 0 || n >= full.size()) return path;
    full.resize(n);
    return tarv::win32::narrow(full);
}

// The arguments after the program's name, as UTF-8: the wide command line
// holds any file name, where __argv holds only what the ANSI code page can.
std::vector<std::string> arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.push_back(tarv::win32::narrow(wide[i]));
    LocalFree(wide);
    return args;
}

void showLine(const std::string& text, UINT icon) {
    MessageBoxW(nullptr, tarv::win32::widen(text).c_str(), L"TarvLibView", MB_OK | icon);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    const tarv::CommandLine line = tarv::parseCommandLine(arguments());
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
