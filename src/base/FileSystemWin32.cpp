// The file operations on Windows: paths held as UTF-8, handed to the wide
// (W) functions, so a name outside the ANSI code page works.
#include "base/FileSystem.h"

#include <windows.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

#include "base/Paths.h"
#include "base/WideText.h"

namespace tarv {

namespace {

// The path for a W function; false for a text that is no path (empty, or a
// NUL inside, which would cut it short and name another file).
bool widePath(const std::string& path, std::wstring& out) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    out = wideFromUtf8(path);
    return !out.empty();
}

bool isFolder(const std::string& path) {
    std::wstring wide;
    if (!widePath(path, wide)) return false;
    const DWORD a = GetFileAttributesW(wide.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string withSeparator(const std::string& folder) {
    if (folder.empty() || findLastOf(folder, kFolderSeparators) == folder.size() - 1) return folder;
    return folder + "\\";
}

std::string knownFolder(int which) {
    wchar_t path[MAX_PATH];
    if (SHGetFolderPathW(nullptr, which | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return std::string();
    return withSeparator(utf8FromWide(path, wcslen(path)));
}

}  // namespace

std::FILE* openFile(const std::string& path, const char* mode) {
    std::wstring wide;
    if (!widePath(path, wide)) return nullptr;
    const std::string m = mode;
    return _wfopen(wide.c_str(), std::wstring(m.begin(), m.end()).c_str());
}

PathInfo pathInfo(const std::string& path) {
    PathInfo info;
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!widePath(path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return info;
    info.exists = true;
    info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.file = !info.folder && !(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
    if (info.file) info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return info;
}

bool folderEntries(const std::string& folder, std::vector<std::string>& names, std::string* why) {
    std::wstring wide;
    if (!isFolder(folder) || !widePath(withSeparator(folder) + "*", wide)) {
        if (why) *why = "No such file or directory";
        return false;
    }
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return true;  // an empty drive root
        if (why) *why = error == ERROR_ACCESS_DENIED ? "Permission denied" : "it cannot be read";
        return false;
    }
    do {
        const std::string name = utf8FromWide(found.cFileName, wcslen(found.cFileName));
        if (name != "." && name != ".." && !name.empty()) names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    // Every prefix that ends before a separator, then the whole path; the
    // drive ("C:") and a share's root fail harmlessly. In UTF-8 a separator
    // byte is never part of another character.
    std::wstring wide;
    for (std::size_t i = 1; i < path.size(); ++i)
        if ((path[i] == '\\' || path[i] == '/') && widePath(path.substr(0, i), wide))
            CreateDirectoryW(wide.c_str(), nullptr);
    if (widePath(path, wide)) CreateDirectoryW(wide.c_str(), nullptr);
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
        std::wstring wide;
        if (!widePath(name, wide)) return -1;
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return -1;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            DeleteFileW(wide.c_str());
            return -1;
        }
        tempPath = name;
        return fd;
    }
    return -1;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // rename() of the C runtime refuses to replace an existing file here.
    std::wstring wideFrom, wideTo;
    return widePath(from, wideFrom) && widePath(to, wideTo) &&
           MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeFile(const std::string& path) {
    std::wstring wide;
    return widePath(path, wide) && DeleteFileW(wide.c_str()) != 0;
}

void removeFilesIn(const std::string& folder, const std::function<bool(const std::string& name)>& ours) {
    const std::string base = withSeparator(folder);
    std::wstring wide;
    if (!widePath(base + "*", wide)) return;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        // ".", "..", folders, and links of any kind (a reparse point)
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::string name = utf8FromWide(found.cFileName, wcslen(found.cFileName));
        if (ours(name)) removeFile(base + name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

bool isWritableFolder(const std::string& folder) {
    if (folder.empty() || !isFolder(folder)) return false;
    // The folder's attributes say nothing of its access rights: try.
    char name[64];
    std::snprintf(name, sizeof name, ".tarv-write-test-%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    std::wstring wide;
    if (!widePath(withSeparator(folder) + name, wide)) return false;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

std::string userCacheFolder() { return knownFolder(CSIDL_LOCAL_APPDATA); }

std::string userConfigFolder() { return knownFolder(CSIDL_APPDATA); }

bool fileStampOf(const std::string& path, FileStamp& stamp) {
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!widePath(path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
    stamp = FileStamp();
    stamp.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modified = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

}  // namespace tarv
