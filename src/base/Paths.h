#pragma once
// Paths as 8-bit bytes: the program's own path, folders and file names.
// Linux separates folders with '/'; Windows with '\' or '/', in the ANSI
// code page, where the second byte of a double-byte character may be the
// byte of '\' and is never taken for a separator. Realised per platform in
// PathsPosix.cpp and PathsWin32.cpp; the rest is Paths.cpp.
#include <cstddef>
#include <string>

namespace tarv {

// The bytes that end a folder name: "/" on Linux, "\\/" on Windows.
extern const char kFolderSeparators[];

// Full path of the running program (/proc/self/exe, GetModuleFileNameA).
std::string programPath();
// The program's folder, ending with its separator.
std::string programFolder();
// The folder of the program's own data (the stroke font, the sample host
// folder with its tarv.ini), ending with '/': the program's folder when
// tarvfont.dat lies there (a build folder), else ../share/tarvlibview/
// beside it when that holds it (an installed program), else the program's
// folder.
std::string dataFolderFor(const std::string& programFolder);
// The same for the running program.
std::string dataFolder();
// Where a module of the program (tarvrender.so) is: beside the program, or
// for an installed program in ../lib/tarvlibview/.
std::string moduleFolder();
// Offset of the last byte of path that is one of bytes (character by
// character where the platform has double-byte characters); npos when none.
std::size_t findLastOf(const std::string& path, const char* bytes);
// The folder part of a path, ending with its last separator (empty when none).
std::string folderOf(const std::string& path);
// The folder without its trailing separator (as it is when it has none).
std::string withoutTrailingSeparator(const std::string& folder);
// The text after the last '/' or '\'.
std::string fileNameOf(const std::string& path);
// True when the file opens for reading.
bool fileOpens(const std::string& path);

}  // namespace tarv
