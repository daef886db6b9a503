#pragma once
#include <string>
#include <vector>
// The standard streams of tarvlib: bytes pass unchanged (the clipboard
// block and raw part names), and arguments reach the program as typed.
// Realised per platform in ConsolePosix.cpp and ConsoleWin32.cpp.

namespace tarv {

// Called first in main: on Windows puts stdin, stdout and stderr in binary
// mode (no LF to CR LF); on Linux there is nothing to do.
void prepareConsole();

// The arguments after the program's name. Linux: argv's bytes. Windows:
// the wide command line as UTF-8, so a file name outside the ANSI code page
// arrives intact (paths are UTF-8 there).
std::vector<std::string> commandArguments(int argc, char** argv);

// True when stderr is a terminal: a progress line is then worth drawing.
bool stderrIsTerminal();

// True when files of the folder commands may be named with UTF-8
// characters: Linux file names are bytes shown as UTF-8; the Windows build
// makes its files through the W functions, which take any character.
bool fileNamesTakeUtf8();

}  // namespace tarv
