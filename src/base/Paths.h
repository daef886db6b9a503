#pragma once
#include <string>

namespace tarv {

// Full path of the running program (/proc/self/exe).
std::string programPath();
// The program's folder, ending with '/'.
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
// The folder part of a path, ending with its last '/' (empty when none).
std::string folderOf(const std::string& path);
// The text after the last '/' or '\'.
std::string fileNameOf(const std::string& path);
// True when the file opens for reading.
bool fileOpens(const std::string& path);
// Makes the folder and every missing one above it (mode 0755); true when
// it is a folder afterwards.
bool makeFolders(const std::string& path);
// A folder of the user's own, without a trailing '/': the value of the
// environment variable xdgVariable when it is an absolute path, otherwise
// underHome in the home folder ($HOME, else the password database's).
std::string userFolder(const char* xdgVariable, const char* underHome);

}  // namespace tarv
