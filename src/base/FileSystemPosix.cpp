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

void removeFilesIn(const std::string& folder, const std::function<bool(const std::string& name)>& ours) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string base = !folder.empty() && folder.back() != '/' ? folder + "/" : folder;
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !ours(name)) continue;
        std::string path = base + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

namespace {

// The folders of the system's own programs and data: never the user's to
// fill with a cache or settings, even when root may write there.
bool isSystemFolder(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return true;
    for (const char* root : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/opt", "/etc",
                             "/boot", "/snap"}) {
        const std::size_t n = std::strlen(root);
        if (path.compare(0, n, root) == 0 && (path.size() == n || path[n] == '/')) return true;
    }
    return false;
}

}  // namespace

bool isWritableFolder(const std::string& folder) {
    if (folder.empty() || isSystemFolder(folder)) return false;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // access() says yes to root everywhere: root (under sudo, say) takes a
    // folder only when it owns it and its owner may write there, not a
    // user's folder it would leave files of root's in.
    if (::geteuid() == 0) return st.st_uid == 0 && (st.st_mode & S_IWUSR) != 0;
    return ::access(folder.c_str(), W_OK) == 0;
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

bool fileStampOf(const std::string& path, FileStamp& stamp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    auto ns = [](const timespec& t) { return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec); };
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modified = ns(st.st_mtim);
    stamp.changed = ns(st.st_ctim);
    stamp.identity = static_cast<uint64_t>(st.st_ino) ^ (static_cast<uint64_t>(st.st_dev) << 40);
    return true;
}

}  // namespace tarv
