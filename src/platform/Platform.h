#pragma once
// The platform layer: what stands in for the Win32 services on Linux/X11.
// Realised with Qt and, for what Qt does not offer, the X server through
// Qt's native X11 interface (xcb). Without X11 (the offscreen platform)
// the X11 services do nothing and report so.
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace tarv::platform {

// ---- clipboard ---------------------------------------------------------------
// Puts the block on the clipboard under the format "TarvClip_t02" and
// nothing else. 0 on success, -4 when there is no clipboard, -5 when the
// data could not be set.
int putClipboardBlock(const std::vector<uint8_t>& block);

// ---- X11 -------------------------------------------------------------------------
// True when the application runs on an X server.
bool hasX11();

// Finds the first top-level window, topmost first, whose top owner
// (climbing WM_TRANSIENT_FOR) has the WM_CLASS class "TarvMainClass_1";
// restores and raises that owner, waits 10 ms, then sends it the
// ClientMessage "WM_COMMAND" (format 32, l[0] = 322, l[1] = 0). Only shown
// or minimised windows count: toolkits keep unmapped helper windows. False
// when no such window exists.
bool handOffToHost();

// True when a window of a Win32 program under Wine is shown: Wine names a
// window's WM_CLASS after its program file ("host.exe").
bool wineWindowPresent();

// Brings the top owner titled "TarvLibView" (_NET_WM_NAME, else WM_NAME)
// of the first shown or minimised top-level window to the front. False
// when none.
bool activateRunningInstance();

// True while the key with the Windows virtual-key code vk (0x70 F1 ..
// 0x7B F12) is down on the X server's keyboard, whatever window is in
// front. Always false without X11.
bool isKeyDown(int vk);

// Minimise, restore, raise and activate the window (through EWMH
// _NET_ACTIVE_WINDOW when a window manager is present).
void minimiseWindow(QWidget* window);
void restoreAndRaise(QWidget* window);
// True when window is the active (foreground) window.
bool isForeground(QWidget* window);

// ---- single instance ---------------------------------------------------------
// Takes the exclusive lock "TarvListViewMutex" (a flock on that file in
// $XDG_RUNTIME_DIR, else in a per-user 0700 folder in /tmp), held for the
// life of the process. False when another instance holds it.
bool acquireSingleInstance();

// After acquireSingleInstance: hands file (absolute, or empty) to the
// instance that holds the lock, through the socket beside the lock (see
// InstanceChannel.h). False when none took it within a second.
bool handOverToRunningInstance(const std::string& file);
// After acquireSingleInstance succeeded: the non-blocking descriptor that
// later starts connect to, or -1 when none could be made.
int listenForHandOver();

}  // namespace tarv::platform
