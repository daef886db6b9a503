#include "base/Paths.h"

#include "base/LineReader.h"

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
    int fd = openRegularFile(path);  // a directory, a pipe or a device is not a file
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace tarv
