// A file's last-write time on Windows: already a FILETIME.
#include "online/FileTime.h"

#include <windows.h>

#include "base/WideText.h"

namespace tarv {

bool fileTimeOf(const std::string& path, uint64_t& time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return false;
    // The last-write time is already on the FILETIME scale. Its two DWORD halves are joined, the
    // high half shifted 32 bits.
    time = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool makeFileTimeOld(const std::string& path) {
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const uint64_t epoch = fileTimeFromUnix(0, 0);
    // The FILETIME of the Unix epoch is split into its low and high DWORDs.
    FILETIME old{static_cast<DWORD>(epoch), static_cast<DWORD>(epoch >> 32)};
    // The last-access and last-write times are set, and the creation time (null) is left
    // unchanged. The handle is closed whether or not the call succeeds.
    const bool ok = SetFileTime(file, nullptr, &old, &old) != 0;
    CloseHandle(file);
    return ok;
}

}  // namespace tarv
