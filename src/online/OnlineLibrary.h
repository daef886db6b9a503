#pragma once
// The online KiCad libraries as the selection dialog and the main window
// use them: the list of library names (from memory, the index file or the
// network, page by page) and the opening of one library (from the cache or
// downloaded). Nothing here shows a message; the results and the reports
// say what went wrong.
#include <string>
#include <vector>

#include "online/FileTime.h"
#include "online/HttpsFetch.h"
#include "online/LibraryCache.h"
#include "readers/Library.h"

namespace tarv {

// The user cancelled a request.
constexpr int kOnlineCancelled = -19;
// The service answered, but its list holds no library (or is no list).
constexpr int kNoLibraryFound = -30;
// Pages of the repository list asked for at most.
constexpr int kMaxListPages = 20;

// Everything a request needs: endpoints, the cache, the clock, the cancel
// flag and the progress callback.
struct OnlineContext {
    OnlineSettings settings;
    LibraryCache cache{defaultCacheFolder()};
    FileTimeClock now = fileTimeNow;
    FetchControl control;
};

// What a list or an opening can tell beyond its result.
struct OnlineReport {
    FetchReport fetch;        // the request that failed last (code 0: none failed)
    bool incomplete = false;  // a later page failed: the names are those of the pages before it
};

// The process-wide list of library names.
LibraryList& onlineLibraryList();

// Fills shown with the names of list without their ".pretty", refilling
// list first when it is empty or incomplete (and dropping it first when its
// time is stale): from a fresh index file without any request, else from
// the network, page 1, 2 ... while the service names a next page, at most
// kMaxListPages (the index is then rewritten with every page's names), else
// from a stale index. When a page after the first fails, the earlier pages'
// names are kept, the report says incomplete, and the index is written as
// already stale so that the next use asks again.
// 0, kNoLibraryFound, kOnlineCancelled, or the failed request's code when
// there is no index to fall back on (the report says more).
int loadLibraryList(OnlineContext& context, LibraryList& list, std::vector<std::string>& shown,
                    OnlineReport* report = nullptr);

// Makes sure a usable archive of the library (selected, without ".pretty")
// is in the cache: from the cache when fresh, else downloaded in up to
// three attempts (a time-out ends them at once; a download that is no whole
// archive is tried again), else the older archive a failed refresh left in
// place when it is still whole. Then lists its parts into parts and gives
// its path. 0, -17 (no valid archive could be had), -18 (the archive has no
// entries to read) or kOnlineCancelled.
int openOnlineLibrary(OnlineContext& context, const std::string& selected, PartList& parts,
                      std::string& archivePath, OnlineReport* report = nullptr);

}  // namespace tarv
