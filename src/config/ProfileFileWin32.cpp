// Profile files on Windows through the system's own profile API
// (GetPrivateProfileStringA, WritePrivateProfileStringA), which defines the
// rules the Linux realisation follows. Paths are absolute here; a bare name
// would make Windows look in its own folder.
#include "config/ProfileFile.h"

#include <windows.h>

#include <vector>

namespace tarv {

namespace {

// The file's size, or -1 when it does not exist.
long long fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool hasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

}  // namespace

std::string readProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback, std::size_t maxLength) {
    if (path.empty() || hasNul(path) || hasNul(section) || hasNul(key) || fileSize(path) < 0) return fallback;
    // The API reads at most the buffer less its terminating zero.
    std::vector<char> buffer(maxLength + 2, '\0');
    const std::string absent = fallback.size() <= maxLength ? fallback : fallback.substr(0, maxLength);
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), absent.c_str(), buffer.data(),
                                       static_cast<DWORD>(maxLength + 1), path.c_str());
    return std::string(buffer.data(), n);
}

bool writeProfileString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value) {
    if (path.empty() || hasNul(path) || hasNul(section) || hasNul(key) || hasNul(value)) return false;
    // A file this large is no settings file of ours: leave it alone.
    if (fileSize(path) > static_cast<long long>(kMaxProfileBytes)) return false;
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != 0;
}

}  // namespace tarv
