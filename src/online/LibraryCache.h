#pragma once
// The cache folder of the online libraries: one zip archive per library
// ("Name.pretty.zip") and the index "ModIds.idx" of the library names.
// Files are written under a temporary name and renamed into place, so a
// reader never sees half a file under its final name.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace tarv {

// The service has about 150 libraries: a list (or an index) of more names
// than this is cut there, so that a hostile list costs kilobytes, not gigabytes.
constexpr std::size_t kMaxListNames = 5000;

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
    // ends removed; lines that are not safe library names are skipped, and
    // reading ends after kMaxListNames names.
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
    // Deletes the files this program wrote in the folder: the index and
    // the library archives (and temporary files of theirs). Nothing else,
    // and no link, is touched.
    void clearAll() const;

private:
    std::string folder_;
};

}  // namespace tarv
