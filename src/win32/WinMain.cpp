// TarvLibView.exe: the Win32 entry point. The controller, its Win32
// services and the main dialog; then the message loop until the dialog is
// closed.
#include <windows.h>

#include "app/Controller.h"
#include "app/Startup.h"
#include "base/Paths.h"
#include "win32/MainWindow.h"
#include "win32/Win32Services.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    tarv::win32::Win32Services services;
    tarv::win32::Win32Questions questions;
    tarv::Controller controller(services, questions, tarv::programFolder(), tarv::ownSettingsPath());
    if (!controller.startUp()) return 0;

    tarv::win32::MainWindow window(controller);
    if (!window.create(instance)) return 1;
    questions.setOwner(window.handle());
    services.setClipboardOwner(window.handle());
    controller.attachView(window);
    ShowWindow(window.handle(), show);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (window.translate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
