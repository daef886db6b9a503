#pragma once
// The few file-system operations the cache folder needs beyond reading a
// file: folders, temporary files renamed into place, deleting. Paths are
// 8-bit bytes as everywhere. Realised per platform in FileSystemPosix.cpp
// and FileSystemWin32.cpp.
#include <string>

namespace tarv {

// Creates the folder and its missing parents; true when it exists as a
// folder afterwards.
bool makeFolders(const std::string& path);

// A new empty file "<folder>.<stem>.part-XXXXXX" (unique, made by this
// call, never an existing file) opened for writing; its descriptor, or -1.
// The descriptor is not inherited by programs the process starts.
int createTempFile(const std::string& folder, const std::string& stem, std::string& tempPath);

// Renames from to to, replacing a file of that name in one step.
bool replaceFile(const std::string& from, const std::string& to);

// Deletes the file (never a folder); false when it cannot.
bool removeFile(const std::string& path);

// Deletes every file directly in folder; folders inside and links to
// folders stay.
void removeFilesIn(const std::string& folder);

// True when the folder exists and this process may create files in it.
bool isWritableFolder(const std::string& folder);

// The user's own folder for caches, ending with its separator:
// $XDG_CACHE_HOME, else ~/.cache (Linux); %LOCALAPPDATA% (Windows).
// Empty when there is none.
std::string userCacheFolder();

// The user's own folder for settings, ending with its separator:
// $XDG_CONFIG_HOME, else ~/.config (Linux); %APPDATA% (Windows). Empty
// when there is none.
std::string userConfigFolder();

}  // namespace tarv
