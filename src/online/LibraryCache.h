#pragma once
// The cache folder of the online libraries: one zip archive per library
// ("Name.pretty.zip") and the index "ModIds.idx" of the library names.
// Files are written under a temporary name and renamed into place, so a
// reader never sees half a file under its final name.
#include <cstdint>
#include <deque>
#include <string>

namespace tarv {

// The library names held in memory, newest first, and the time the list
// was first needed (the list is dropped once that time is stale).
struct LibraryList {
    std::deque<std::string> names;
    bool hasTime = false;
    uint64_t time = 0;  // FILETIME scale
    // A page of the service's list failed: the names may not be all, and
    // the next use asks the service again.
    bool incomplete = false;
};

// "ModCash" in the program folder when that folder is writable, else
// $XDG_CACHE_HOME/TarvLibView/ModCash (default ~/.cache/TarvLibView/ModCash),
// on Windows %LOCALAPPDATA%\TarvLibView\ModCash. Ends with its separator.
std::string defaultCacheFolder();
// The same for a given program folder (ending with its separator).
std::string cacheFolderFor(const std::string& programFolder);

class LibraryCache {
public:
    explicit LibraryCache(std::string folder);
    // The folder, ending with its separator.
    const std::string& folder() const { return folder_; }

    // Creates the folder (and its parents) when missing; false when it cannot be.
    bool ensureFolder() const;

    std::string indexPath() const { return folder_ + "ModIds.idx"; }
    std::string archivePath(const std::string& name) const { return folder_ + name + ".zip"; }

    // Adds the index's names at the front of the list, one per line, line
    // ends removed; lines that are not safe library names are skipped.
    // 0, -2 (no index file), -3 (stale, when the age is tested) or -4 (unreadable).
    int readIndex(LibraryList& list, bool testAge, uint64_t now) const;
    // Writes the list's names in list order. 0, or -2 when the file cannot be written.
    int writeIndex(const LibraryList& list) const;
    // Dates the index back to the Unix epoch, so that it is stale at once
    // (and still there to fall back on). False when it cannot be done.
    bool markIndexStale() const;

    // The archive's path when it exists, is fresh and opens; empty otherwise.
    std::string freshArchive(const std::string& name, uint64_t now) const;

    // Deletes the library's archive; nothing else changes.
    void clearLibrary(const std::string& name) const;
    // Deletes every file in the folder (folders inside stay).
    void clearAll() const;

    // A new empty file in the folder for writing under a temporary name;
    // returns its descriptor (-1 on failure) and its path in tempPath.
    int createTemp(const std::string& stem, std::string& tempPath) const;

private:
    std::string folder_;
};

}  // namespace tarv
