/*
 * Places and manages the cache folder of the online libraries: its path, the index of names and
 * one zip archive per library. The constructor makes the folder end in a separator, which every
 * path built here by plain concatenation relies on. readIndex and writeIndex move names between
 * the list and the index file, freshArchive decides whether a cached archive may be used, and the
 * clear methods delete only files named as this code names them.
 */
#include "online/LibraryCache.h"

#include <cstdio>
#include <string_view>

#include "base/AtomicFile.h"
#include "base/FileSystem.h"
#include "base/LineReader.h"
#include "base/Paths.h"
#include "online/FileTime.h"
#include "online/LibraryName.h"

namespace tarv {

std::string defaultCacheFolder() { return cacheFolderFor(programFolder()); }

std::string cacheFolderFor(const std::string& beside) {
    const std::string sep(1, kFolderSeparators[0]);
    if (isWritableFolder(beside)) return beside + "ModCash" + sep;
    return userCacheFolder() + "TarvLibView" + sep + "ModCash" + sep;
}

LibraryCache::LibraryCache(std::string folder) : folder_(std::move(folder)) {
    // A folder such as "cache" gains a separator so indexPath and archivePath can append names
    // directly; an empty folder becomes a single separator.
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
    bool more = true, tooLong = false;
    std::size_t names = 0;
    // Bounded as the service's list is: a huge index is read no further.
    while (more && names < kMaxListNames) {
        // A line may come in several pieces of at most 260 bytes, the line's last piece ending in
        // its newline.
        more = in.nextPiece(piece, 260);
        if (more && !tooLong) line.append(piece);
        // Once set, tooLong stops further pieces being appended until the line's newline, where
        // the line is dropped and the flags reset.
        if (line.size() > 260) {  // no name is that long: passed over up to its line end
            tooLong = true;
            line.clear();
        }
        // A piece without a newline means the line goes on, unless reading has ended on a last
        // line without one.
        if (more && (piece.empty() || piece.back() != '\n')) continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!tooLong && isSafeLibraryName(line)) {
            // Each name goes to the front, so the file's last accepted line becomes the list's
            // first.
            list.names.push_front(line);
            ++names;
        }
        line.clear();
        tooLong = false;
    }
    return 0;
}

int LibraryCache::writeIndex(const LibraryList& list) const {
    std::string text;
    for (const std::string& name : list.names) text += name + "\n";
    AtomicFile file(indexPath());
    file.write(text);
    return file.commit() ? 0 : -2;
}

bool LibraryCache::markIndexStale() const {
    return makeFileTimeOld(indexPath());
}

std::string LibraryCache::freshArchive(const std::string& name, uint64_t now) const {
    if (!isSafeLibraryName(name)) return std::string();
    std::string path = archivePath(name);
    uint64_t time = 0;
    // A missing time, a stale age or a file that will not open each make the answer an empty path.
    if (!fileTimeOf(path, time) || isStale(now, time) || !fileOpens(path)) return std::string();
    return path;
}

void LibraryCache::clearLibrary(const std::string& name) const {
    if (!isSafeLibraryName(name)) return;
    removeFile(archivePath(name));
}

void LibraryCache::clearAll() const {
    // Only what this program writes here: the index, the archives, and what
    // is left of a write cut short (".<name>.part-XXXXXX"). A user's own files,
    // folders and links (whatever they point to) stay.
    removeFilesIn(folder_, [](const std::string& file) {
        std::string name = file;
        const std::size_t part = name.rfind(".part-");
        // A leftover ".<name>.part-XXXXXX" has twelve characters from ".part-" on:
        // ".A.pretty.zip.part-ab12cd" reduces to "A.pretty.zip" and is judged as that archive.
        if (name.size() > 1 && name[0] == '.' && part != std::string::npos && name.size() - part == 12)
            name = name.substr(1, part - 1);
        if (name == "ModIds.idx") return true;
        // Only "<safe library name>.zip" matches, so other .zip files in the folder stay.
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0 &&
               isSafeLibraryName(std::string_view(name).substr(0, name.size() - 4));
    });
}


}  // namespace tarv
