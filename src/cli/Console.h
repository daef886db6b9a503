#pragma once
// The standard streams of tarvlib: bytes pass unchanged (the clipboard
// block and raw part names), and arguments reach the program as typed.
// Realised per platform in ConsolePosix.cpp and ConsoleWin32.cpp.

namespace tarv {

// Called first in main: on Windows puts stdin, stdout and stderr in binary
// mode (no LF to CR LF); on Linux there is nothing to do.
void prepareConsole();

}  // namespace tarv
