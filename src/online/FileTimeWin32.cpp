// A file's last-write time on Windows: already a FILETIME.
#include "online/FileTime.h"

#include <windows.h>

namespace tarv {

bool fileTimeOf(const std::string& path, uint64_t& time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    time = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

}  // namespace tarv
