// Opening a library file on Windows: the path is UTF-8, opened through the
// wide functions. Only a file on a disk is accepted: a device name ("CON",
// "NUL"), a pipe or a folder is refused.
#include "base/LineReader.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "base/WideText.h"

namespace tarv {

int openRegularFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return -1;
    // Other programs may keep writing or delete the file meanwhile, as on Linux.
    const std::wstring wide = wideFromUtf8(path);
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

std::string openFailure(const std::string& path) {
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "No such file or directory";
        if (error == ERROR_ACCESS_DENIED) return "Permission denied";
        return "it cannot be read";
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
    const int fd = openRegularFile(path);
    if (fd < 0) return "it is not a regular file";
    _close(fd);
    return "it cannot be read";
}

}  // namespace tarv
