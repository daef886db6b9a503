#pragma once
// Handing a file from a second start to the running viewer: WM_COPYDATA to
// the running viewer's main window (found by its window class), sent from a
// window of the second process. The receiver takes it only when the sender
// is this very program (the same program file) run by the same user, the
// message carries this program's mark, and the path is of bounded size
// without zero bytes; anything else is refused and nothing is opened.
#include <windows.h>

#include <optional>
#include <string>

namespace tarv::win32 {

// The mark in COPYDATASTRUCT::dwData ("TARV").
constexpr ULONG_PTR kHandOverMark = 0x54415256;
// The longest path taken, in bytes (the longest path Windows knows).
constexpr DWORD kMaxHandOverBytes = 32767;

// Sends file (ANSI code page bytes, empty: none) to the running viewer's
// window. True when the viewer took it; false when there is none, it
// refused or did not answer within a few seconds.
bool handOverToViewer(const std::string& file);

// The file of a WM_COPYDATA whose wParam named sender, when it is a
// hand-over this program accepts (see above); none otherwise.
std::optional<std::string> acceptHandOver(HWND sender, const COPYDATASTRUCT& data);

}  // namespace tarv::win32
