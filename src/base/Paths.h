#pragma once
// Paths: the program's own path, folders and file names. Linux paths are
// the file system's bytes, separated by '/'; Windows paths are held as
// UTF-8 (whatever the system's ANSI code page) and separated by '\' or '/'.
// Realised per platform in PathsPosix.cpp and PathsWin32.cpp; the rest is
// Paths.cpp.
#include <cstddef>
#include <string>

namespace tarv {

// The longest path text a settings value holds: MAX_PATH characters of
// Windows take up to three bytes each in UTF-8, and longer paths exist.
constexpr std::size_t kMaxPathBytes = 4096;

// The bytes that end a folder name: "/" on Linux, "\\/" on Windows.
extern const char kFolderSeparators[];

// Full path of the running program (/proc/self/exe, GetModuleFileNameW).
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
// Offset of the last byte of path that is one of bytes; npos when none.
std::size_t findLastOf(const std::string& path, const char* bytes);
// The folder part of a path, ending with its last separator (empty when none).
std::string folderOf(const std::string& path);
// The folder without its trailing separator (as it is when it has none).
std::string withoutTrailingSeparator(const std::string& folder);
// The text after the last '/' or '\'.
std::string fileNameOf(const std::string& path);
// A file name or path read from the host editor's tarv.ini as a path held
// here: on Windows its CP932 bytes become UTF-8 (valid UTF-8 stays);
// on Linux the bytes as they are.
std::string pathFromHostText(const std::string& bytes);
// True when the file opens for reading.
bool fileOpens(const std::string& path);

}  // namespace tarv
