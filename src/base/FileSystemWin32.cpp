// The cache folder's file operations on Windows (ANSI paths).
#include "base/FileSystem.h"

#include <windows.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

#include "base/Paths.h"

namespace tarv {

namespace {

bool isFolder(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string withSeparator(const std::string& folder) {
    if (folder.empty() || findLastOf(folder, kFolderSeparators) == folder.size() - 1) return folder;
    return folder + "\\";
}

}  // namespace

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    // Every prefix that ends before a separator, then the whole path; the
    // drive ("C:") and a share's root fail harmlessly.
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsDBCSLeadByte(c) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if ((c == '\\' || c == '/') && i > 0) CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
    return isFolder(path);
}

int createTempFile(const std::string& folder, const std::string& stem, std::string& tempPath) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Atomic: parts are written from several threads at once.
    static std::atomic<unsigned> counter{0};
    const std::string base = withSeparator(folder) + "." + stem + ".part-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // CREATE_NEW makes the name unique; the letters only make a clash rare.
        unsigned long long seed = GetTickCount64() * 1315423911ULL ^ (GetCurrentProcessId() * 2654435761ULL) ^
                                  ((++counter + 0ULL) * 0x9E3779B97F4A7C15ULL) ^ (GetCurrentThreadId() * 40503ULL);
        std::string name = base;
        for (int k = 0; k < 6; ++k, seed /= 36) name += kLetters[seed % 36];
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return -1;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            DeleteFileA(name.c_str());
            return -1;
        }
        tempPath = name;
        return fd;
    }
    return -1;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // rename() of the C runtime refuses to replace an existing file here.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

void removeFilesIn(const std::string& folder) {
    const std::string base = withSeparator(folder);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((base + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // ".", ".." and folders
        DeleteFileA((base + found.cFileName).c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

bool isWritableFolder(const std::string& folder) {
    if (folder.empty() || !isFolder(folder)) return false;
    // The folder's attributes say nothing of its access rights: try.
    char name[64];
    std::snprintf(name, sizeof name, ".tarv-write-test-%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    HANDLE h = CreateFileA((withSeparator(folder) + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

std::string userCacheFolder() {
    char path[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return std::string();
    return withSeparator(path);
}

std::string userConfigFolder() {
    char path[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return std::string();
    return withSeparator(path);
}

}  // namespace tarv
