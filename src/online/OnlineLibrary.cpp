#include "online/OnlineLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "base/FileSystem.h"
#include "online/LibraryName.h"
#include "readers/zip/ZipArchive.h"

namespace tarv {

namespace {

bool wasCancelled(const OnlineContext& context) {
    return context.control.cancel && context.control.cancel->load();
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The pages of the service's list: 0 with the names in service order, or a
// code (the report holds the failed request). A failed later page ends the
// pages with what came before and incomplete set.
int fetchPages(OnlineContext& context, std::vector<std::string>& names, OnlineReport& report) {
    std::unordered_set<std::string> seen;
    // The deadline is the whole list's, not each page's: twenty slow pages
    // end when one slow request would.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(context.settings.deadlineMs > 0 ? context.settings.deadlineMs : 120000);
    for (int page = 1; page <= kMaxListPages && names.size() < kMaxListNames; ++page) {
        RepositoryPage found;
        bool more = false;
        FetchReport fetch;
        OnlineSettings settings = context.settings;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        settings.deadlineMs = static_cast<int>(std::max<long long>(1, left));
        int r = left <= 0 ? kFetchTimedOut : fetchRepositoryPage(settings, page, found, more, context.control, &fetch);
        if (left <= 0) fetch.code = kFetchTimedOut, fetch.timedOut = true;
        if (wasCancelled(context)) return kOnlineCancelled;
        if (r != 0) {
            report.fetch = fetch;
            if (names.empty()) return r == kFetchNotAList && page == 1 ? kNoLibraryFound : r;
            report.incomplete = true;
            return 0;
        }
        // A repository created while the pages are read moves the others
        // on by one, so a name can come twice.
        for (std::string& name : found.names)
            if (names.size() < kMaxListNames && seen.insert(name).second) names.push_back(std::move(name));
        if (!more) break;
    }
    return names.empty() ? kNoLibraryFound : 0;
}

}  // namespace

LibraryList& onlineLibraryList() {
    static LibraryList list;
    return list;
}

int loadLibraryList(OnlineContext& context, LibraryList& list, std::vector<std::string>& shown,
                    OnlineReport* report) {
    OnlineReport unused;
    OnlineReport& rep = report ? *report : unused;
    rep = OnlineReport();
    shown.clear();
    uint64_t now = context.now();
    if (!list.hasTime) {
        list.hasTime = true;
        list.time = now;
    } else if (isStale(now, list.time)) {
        list.names.clear();
    }
    if (list.incomplete) list.names.clear();
    if (list.names.empty()) {
        list.incomplete = false;
        context.cache.ensureFolder();
        if (context.cache.readIndex(list, true, now) != 0) {
            std::vector<std::string> names;
            int r = fetchPages(context, names, rep);
            if (r == kOnlineCancelled || r == kNoLibraryFound) return r;
            if (r != 0) {
                // Like an unreachable server, a failed answer leaves the last list in use.
                if (context.cache.readIndex(list, false, now) != 0) return r;
            } else {
                for (const std::string& name : names) list.names.push_front(name);
                context.cache.writeIndex(list);
                if (rep.incomplete) {
                    context.cache.markIndexStale();
                    list.incomplete = true;
                }
            }
        }
    }
    for (const std::string& name : list.names)
        shown.push_back(name.size() > 7 ? name.substr(0, name.size() - 7) : name);
    return 0;
}

int openOnlineLibrary(OnlineContext& context, const std::string& selected, PartList& parts,
                      std::string& archivePath, OnlineReport* report) {
    OnlineReport unused;
    OnlineReport& rep = report ? *report : unused;
    rep = OnlineReport();
    std::string name = selected + ".pretty";
    if (!isSafeLibraryName(name)) return -17;
    archivePath = context.cache.archivePath(name);
    FilePtr archive;
    if (!context.cache.freshArchive(name, context.now()).empty())
        archive.reset(openFile(archivePath, "rb"));
    // A download whose file then does not open uses up one attempt, as any
    // other failed attempt does.
    for (int attempt = 0; !archive && attempt < 3; ++attempt) {
        context.cache.ensureFolder();
        FetchReport fetch;
        int r = downloadLibraryArchive(context.settings, context.cache, name, context.control, &fetch);
        if (wasCancelled(context)) return kOnlineCancelled;
        if (r == 0) {
            archive.reset(openFile(archivePath, "rb"));
            continue;
        }
        rep.fetch = fetch;
        // A server that stalls stalls again; waiting for it twice more helps nobody.
        if (fetch.timedOut || r == kFetchOutOfMemory) break;
    }
    if (!archive) {
        // A refresh that failed left the older archive in place: still good for its parts.
        archive.reset(openFile(archivePath, "rb"));
        if (archive && validateArchive(archive.get()) != 0) archive.reset();
    }
    if (!archive) return -17;
    FileStamp stamp;
    if (fileStampOf(archivePath, stamp)) parts.setStamp(stamp);
    return listArchiveParts(archive.get(), parts);
}

}  // namespace tarv
