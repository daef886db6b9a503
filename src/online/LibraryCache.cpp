#include "online/LibraryCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/LineReader.h"
#include "base/Paths.h"
#include "online/FileTime.h"
#include "online/LibraryName.h"

namespace tarv {

namespace {

bool makeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string defaultCacheFolder() { return cacheFolderFor(programFolder()); }

std::string cacheFolderFor(const std::string& beside) {
    if (!beside.empty() && ::access(beside.c_str(), W_OK) == 0) return beside + "ModCash/";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') base = xdg;
    else if (const char* home = std::getenv("HOME")) base = std::string(home) + "/.cache";
    else if (const passwd* pw = ::getpwuid(::getuid())) base = std::string(pw->pw_dir) + "/.cache";
    return base + "/TarvLibView/ModCash/";
}

LibraryCache::LibraryCache(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

bool LibraryCache::ensureFolder() const {
    std::string path = folder_.substr(0, folder_.size() - 1);
    return makeFolders(path);
}

int LibraryCache::readIndex(LibraryList& list, bool testAge, uint64_t now) const {
    std::string path = indexPath();
    uint64_t time = 0;
    if (!fileTimeOf(path, time)) return -2;
    if (testAge && isStale(now, time)) return -3;
    LineReader in;
    if (!in.open(path, LineReader::Mode::Raw)) return -4;
    std::string_view piece;
    std::string line;
    bool more = true;
    while (more) {
        more = in.nextPiece(piece, 260);
        if (more) line.append(piece);
        if (more && (piece.empty() || piece.back() != '\n')) continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (isSafeLibraryName(line)) list.names.push_front(line);
        line.clear();
    }
    return 0;
}

int LibraryCache::writeIndex(const LibraryList& list) const {
    std::string text;
    for (const std::string& name : list.names) text += name + "\n";
    std::string temp;
    int fd = createTemp("ModIds.idx", temp);
    if (fd < 0) return -2;
    bool ok = writeAll(fd, text);
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), indexPath().c_str()) != 0) {
        ::unlink(temp.c_str());
        return -2;
    }
    return 0;
}

bool LibraryCache::markIndexStale() const {
    const timespec epoch[2] = {{0, 0}, {0, 0}};
    return ::utimensat(AT_FDCWD, indexPath().c_str(), epoch, 0) == 0;
}

std::string LibraryCache::freshArchive(const std::string& name, uint64_t now) const {
    if (!isSafeLibraryName(name)) return std::string();
    std::string path = archivePath(name);
    uint64_t time = 0;
    if (!fileTimeOf(path, time) || isStale(now, time) || !fileOpens(path)) return std::string();
    return path;
}

void LibraryCache::clearLibrary(const std::string& name) const {
    if (!isSafeLibraryName(name)) return;
    ::unlink(archivePath(name).c_str());
}

void LibraryCache::clearAll() const {
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder_ + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

int LibraryCache::createTemp(const std::string& stem, std::string& tempPath) const {
    tempPath = folder_ + "." + stem + ".part-XXXXXX";
    int fd = ::mkstemp(tempPath.data());
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fchmod(fd, 0644);  // as any other file the program writes
    return fd;
}

}  // namespace tarv
