#pragma once
// The standard streams of tarvlib: bytes pass unchanged (the clipboard
// block and raw part names), and arguments reach the program as typed.
// Realised per platform in ConsolePosix.cpp and ConsoleWin32.cpp.

namespace tarv {

// Called first in main: on Windows puts stdin, stdout and stderr in binary
// mode (no LF to CR LF); on Linux there is nothing to do.
void prepareConsole();

// True when stderr is a terminal: a progress line is then worth drawing.
bool stderrIsTerminal();

// True when files of the folder commands may be named with UTF-8
// characters: Linux file names are bytes shown as UTF-8; the Windows build
// opens files through the ANSI code page, so its names keep to ASCII.
bool fileNamesTakeUtf8();

}  // namespace tarv
