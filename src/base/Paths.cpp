#include "base/Paths.h"

#include "base/LineReader.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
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

std::string dataFolderFor(const std::string& programFolder) {
    if (fileOpens(programFolder + "tarvfont.dat")) return programFolder;
    const std::string shared = programFolder + "../share/tarvlibview/";
    if (fileOpens(shared + "tarvfont.dat")) return shared;
    return programFolder;
}

std::string dataFolder() { return dataFolderFor(programFolder()); }

std::string moduleFolder() {
    const std::string beside = programFolder();
    if (fileOpens(beside + "tarvrender.so")) return beside;
    const std::string installed = beside + "../lib/tarvlibview/";
    return fileOpens(installed + "tarvrender.so") ? installed : beside;
}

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

bool makeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string userFolder(const char* xdgVariable, const char* underHome) {
    const char* xdg = std::getenv(xdgVariable);
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME")) home = h;
    else if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    return home + "/" + underHome;
}

}  // namespace tarv
