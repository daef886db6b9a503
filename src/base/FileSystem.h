#pragma once
// The file-system operations beyond reading a library file: opening other
// files, asking what a path is, listing a folder, folders, temporary files
// renamed into place, deleting. Paths are the bytes Linux has; on Windows
// they are UTF-8 and reach the system through its wide (W) functions, so
// any file name works whatever the system's ANSI code page. Realised per
// platform in FileSystemPosix.cpp and FileSystemWin32.cpp.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tarv {

// fopen for a path as held here; mode as fopen takes it ("rb", "wb").
std::FILE* openFile(const std::string& path, const char* mode);

// What a path names (links followed); size is a file's length.
struct PathInfo {
    bool exists = false;
    bool file = false;    // a regular file
    bool folder = false;
    uint64_t size = 0;
};
PathInfo pathInfo(const std::string& path);

// The names in a folder without "." and ".."; false when it cannot be read,
// with the system's reason in why ("No such file or directory", ...).
bool folderEntries(const std::string& folder, std::vector<std::string>& names, std::string* why = nullptr);

// What tells one version of a file from another without reading it: its
// size and modification time (on Linux also its inode and change time, which
// no program sets back). Equal stamps: the file has not been rewritten.
struct FileStamp {
    uint64_t size = 0;
    uint64_t modified = 0;
    uint64_t changed = 0;
    uint64_t identity = 0;
    bool operator==(const FileStamp& o) const {
        return size == o.size && modified == o.modified && changed == o.changed && identity == o.identity;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
// The file's stamp; false when it cannot be had.
bool fileStampOf(const std::string& path, FileStamp& stamp);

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

// Deletes the plain files directly in folder whose names ours accepts;
// folders, links (on Windows every reparse point) and other special files
// stay, and no link is followed.
void removeFilesIn(const std::string& folder, const std::function<bool(const std::string& name)>& ours);

// True when the folder exists, this process may create files in it, and
// it is the user's to fill: on Linux never a system folder (/usr, /opt,
// /etc ...), and for root only a folder root owns.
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
