#pragma once
// Finding the host editor's main window and the running viewer's window
// among the top-level windows, and bringing a window to the front. Shared
// by the viewer and tarvhandoff.exe.
#include <windows.h>

namespace tarv::win32 {

// The window class of the host editor's main window and its paste command.
constexpr const char* kHostWindowClass = "TarvMainClass_1";
constexpr WPARAM kPasteCommand = 322;

// The top owner (climbing GetWindow(GW_OWNER)) of the first top-level
// window, in z-order, whose top owner's class name is exactly className;
// null when none.
HWND findTopOwnerWithClass(const char* className);

// Restores the window when minimised, makes it the foreground window and
// puts it at the top of the z-order without moving or sizing it.
void bringToFront(HWND window);

// The hand-off after a copy: the host's window forward, 10 ms later the
// paste command (WM_COMMAND 322, lParam 0) posted to it. False when the
// host editor has no window.
bool handOffToHostWindow();

}  // namespace tarv::win32
