// The cache folder's file operations on Linux.
#include "base/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarv {

std::FILE* openFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

PathInfo pathInfo(const std::string& path) {
    PathInfo info;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return info;
    info.exists = true;
    info.file = S_ISREG(st.st_mode);
    info.folder = S_ISDIR(st.st_mode);
    if (info.file) info.size = static_cast<uint64_t>(st.st_size);
    return info;
}

bool folderEntries(const std::string& folder, std::vector<std::string>& names, std::string* why) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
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

int createTempFile(const std::string& folder, const std::string& stem, std::string& tempPath) {
    tempPath = folder + "." + stem + ".part-XXXXXX";
    int fd = ::mkstemp(tempPath.data());
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fchmod(fd, 0644);  // as any other file the program writes
    return fd;
}

bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void removeFilesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string base = !folder.empty() && folder.back() != '/' ? folder + "/" : folder;
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = base + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

bool isWritableFolder(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

namespace {

// An XDG folder: the variable when it holds an absolute path, else
// underHome in the home folder ($HOME, else the password database's).
std::string xdgFolder(const char* variable, const char* underHome) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/";
    if (const char* home = std::getenv("HOME")) return std::string(home) + "/" + underHome + "/";
    if (const passwd* pw = ::getpwuid(::getuid())) return std::string(pw->pw_dir) + "/" + underHome + "/";
    return std::string();
}

}  // namespace

std::string userCacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

std::string userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace tarv
