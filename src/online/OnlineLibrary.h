#pragma once
// The online KiCad libraries as the selection dialog and the main window
// use them: the list of library names (from memory, the index file or the
// network) and the opening of one library (from the cache or downloaded).
// Nothing here shows a message; the results say what went wrong.
#include <string>
#include <vector>

#include "online/FileTime.h"
#include "online/HttpsFetch.h"
#include "online/LibraryCache.h"
#include "readers/Library.h"

namespace tarv {

// The user cancelled a request.
constexpr int kOnlineCancelled = -19;

// Everything a request needs: endpoints, the cache, the clock, the cancel
// flag and the progress callback.
struct OnlineContext {
    OnlineSettings settings;
    LibraryCache cache{defaultCacheFolder()};
    FileTimeClock now = fileTimeNow;
    FetchControl control;
};

// The process-wide list of library names.
LibraryList& onlineLibraryList();

// Fills shown with the names of list without their ".pretty", refilling
// list first when it is empty (and dropping it first when its time is
// stale): from a fresh index file without any request, else from the
// network (then the index is rewritten), else from a stale index. 0, -12
// (the fetch succeeded but found no library), a negative fetch code of no
// request reaching the server and no index to fall back on, or
// kOnlineCancelled.
int loadLibraryList(OnlineContext& context, LibraryList& list, std::vector<std::string>& shown);

// Makes sure a usable archive of the library (selected, without ".pretty")
// is in the cache, from the cache when fresh, else in up to three download
// attempts, then lists its parts into parts and gives its path. 0, -17 (no
// valid archive could be had), -18 (the archive has no local header near its
// start) or kOnlineCancelled.
int openOnlineLibrary(OnlineContext& context, const std::string& selected, PartList& parts,
                      std::string& archivePath);

}  // namespace tarv
