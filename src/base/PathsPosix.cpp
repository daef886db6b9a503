// Paths on Linux: '/' separates folders, bytes are compared one by one.
#include "base/Paths.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace tarv {

const char kFolderSeparators[] = "/";

std::string programPath() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::size_t findLastOf(const std::string& path, const char* bytes) { return path.find_last_of(bytes); }

// File names are bytes here, whatever the host editor wrote them in.
std::string pathFromHostText(const std::string& bytes) { return bytes; }

}  // namespace tarv
