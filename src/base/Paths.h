#pragma once
#include <string>

namespace tarv {

// Full path of the running program (/proc/self/exe).
std::string programPath();
// The program's folder, ending with '/'.
std::string programFolder();
// The folder part of a path, ending with its last '/' (empty when none).
std::string folderOf(const std::string& path);
// The text after the last '/' or '\'.
std::string fileNameOf(const std::string& path);
// True when the file opens for reading.
bool fileOpens(const std::string& path);

}  // namespace tarv
