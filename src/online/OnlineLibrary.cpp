#include "online/OnlineLibrary.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "online/LibraryName.h"
#include "online/ZipArchive.h"

namespace tarv {

namespace {

bool wasCancelled(const OnlineContext& context) {
    return context.control.cancel && context.control.cancel->load();
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

LibraryList& onlineLibraryList() {
    static LibraryList list;
    return list;
}

int loadLibraryList(OnlineContext& context, LibraryList& list, std::vector<std::string>& shown) {
    shown.clear();
    uint64_t now = context.now();
    if (!list.hasTime) {
        list.hasTime = true;
        list.time = now;
    } else if (isStale(now, list.time)) {
        list.names.clear();
    }
    if (list.names.empty()) {
        context.cache.ensureFolder();
        if (context.cache.readIndex(list, true, now) != 0) {
            RepositoryScanner scanner;
            int r = fetchRepositoryList(context.settings, scanner, context.control);
            if (wasCancelled(context)) return kOnlineCancelled;
            if (r == 0 || r == -10 || r == -11) {
                for (const std::string& name : scanner.names()) list.names.push_front(name);
            }
            if (r == 0) {
                if (list.names.empty()) return -12;
                context.cache.writeIndex(list);
            } else if (r > -10) {
                if (context.cache.readIndex(list, false, now) != 0) return r;
            }
        }
    }
    for (const std::string& name : list.names)
        shown.push_back(name.size() > 7 ? name.substr(0, name.size() - 7) : name);
    return 0;
}

int openOnlineLibrary(OnlineContext& context, const std::string& selected, PartList& parts,
                      std::string& archivePath) {
    std::string name = selected + ".pretty";
    if (!isSafeLibraryName(name)) return -17;
    archivePath = context.cache.archivePath(name);
    FilePtr archive;
    if (!context.cache.freshArchive(name, context.now()).empty())
        archive.reset(std::fopen(archivePath.c_str(), "rb"));
    // A download whose file then does not open uses up one attempt, as any
    // other failed attempt does.
    for (int attempt = 0; !archive && attempt < 3; ++attempt) {
        context.cache.ensureFolder();
        int r = downloadLibraryArchive(context.settings, context.cache, name, context.control);
        if (wasCancelled(context)) return kOnlineCancelled;
        if (r != 0) continue;
        archive.reset(std::fopen(archivePath.c_str(), "rb"));
        if (archive && validateArchive(archive.get()) != 0) {
            archive.reset();
            ::unlink(archivePath.c_str());
        }
    }
    if (!archive) return -17;
    return listArchiveParts(archive.get(), parts);
}

}  // namespace tarv
