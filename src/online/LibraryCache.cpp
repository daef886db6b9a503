#include "online/LibraryCache.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/FileSystem.h"
#include "base/LineReader.h"
#include "base/Paths.h"
#include "online/FileTime.h"
#include "online/LibraryName.h"

namespace tarv {

namespace {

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
    const std::string sep(1, kFolderSeparators[0]);
    if (isWritableFolder(beside)) return beside + "ModCash" + sep;
    return userCacheFolder() + "TarvLibView" + sep + "ModCash" + sep;
}

LibraryCache::LibraryCache(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty() || findLastOf(folder_, kFolderSeparators) != folder_.size() - 1)
        folder_ += kFolderSeparators[0];
}

bool LibraryCache::ensureFolder() const {
    return makeFolders(withoutTrailingSeparator(folder_));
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
    if (!ok || !replaceFile(temp, indexPath())) {
        removeFile(temp);
        return -2;
    }
    return 0;
}

bool LibraryCache::markIndexStale() const {
    return makeFileTimeOld(indexPath());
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
    removeFile(archivePath(name));
}

void LibraryCache::clearAll() const { removeFilesIn(folder_); }

int LibraryCache::createTemp(const std::string& stem, std::string& tempPath) const {
    return createTempFile(folder_, stem, tempPath);
}

}  // namespace tarv
