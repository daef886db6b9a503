#include "base/Paths.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

namespace tarv {

std::string programPath() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string programFolder() { return folderOf(programPath()); }

std::string fileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool fileOpens(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char probe;
    bool ok = ::pread(fd, &probe, 0, 0) >= 0;  // a directory is not a file
    ::close(fd);
    return ok;
}

}  // namespace tarv
