// tarvlib online: the online KiCad libraries from the command line, with the
// viewer's cache and freshness rules.
#include <cstdio>

#include "cli/Commands.h"
#include "config/Settings.h"
#include "online/OnlineLibrary.h"

namespace tarv {

namespace {

// Exit status 2 marks a usage error.
int onlineUsage(const std::string& message) {
    std::fprintf(stderr,
                 "tarvlib: %s\nusage: tarvlib online [--cache DIR] [--settings INI] "
                 "(list | get NAME)\n",
                 message.c_str());
    return 2;
}

// Exit status 4: the library list or the library could not be had.
int onlineFail(const std::string& message) {
    std::fprintf(stderr, "tarvlib: %s\n", message.c_str());
    return 4;
}

// A failed request: running out of memory ends the command with 1, as
// anywhere else in tarvlib; the rest is the network's or the library's.
int fetchFail(const std::string& what, const OnlineReport& report) {
    if (report.fetch.code == kFetchOutOfMemory) {
        std::fprintf(stderr, "tarvlib: out of memory\n");
        return 1;
    }
    return onlineFail(what + ": " + describeFetchFailure(report.fetch));
}

}  // namespace

int runOnlineCommand(const std::vector<std::string>& args) {
    // An empty cacheFolder leaves the context's own cache in place; settingsPath starts as the
    // viewer's.
    std::string cacheFolder, settingsPath = viewerSettingsPath();
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option is taken only with a value after it: in "list --cache" the last word fails
        // this test and is reported as an unknown option. Options may come anywhere among the
        // words.
        if ((args[i] == "--cache" || args[i] == "--settings") && i + 1 < args.size()) {
            (args[i] == "--cache" ? cacheFolder : settingsPath) = args[i + 1];
            ++i;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return onlineUsage("unknown option " + args[i]);
        } else {
            words.push_back(args[i]);
        }
    }
    if (words.empty()) return onlineUsage("online needs list or get NAME");
    OnlineContext context;
    context.settings = readOnlineSettings(settingsPath);
    if (!cacheFolder.empty()) context.cache = LibraryCache(cacheFolder);

    // "list" must stand alone; "list x" falls through to the usage message.
    if (words[0] == "list" && words.size() == 1) {
        std::vector<std::string> shown;
        OnlineReport report;
        int r = loadLibraryList(context, onlineLibraryList(), shown, &report);
        // Checked before the general negative case so this result gets its own message.
        if (r == kNoLibraryFound) return onlineFail("no library found in the repository list");
        if (r < 0) return fetchFail("the repository list could not be had", report);
        for (const std::string& name : shown) std::printf("%s\n", name.c_str());
        std::fflush(stdout);  // the names before the note about them
        // An incomplete list still ends with 0; the note goes to stderr after the flushed names.
        if (report.incomplete)
            std::fprintf(stderr, "tarvlib: the list may be incomplete: a later page failed (%s)\n",
                         describeFetchFailure(report.fetch).c_str());
        return 0;
    }
    if (words[0] == "get" && words.size() == 2) {
        PartList parts;
        std::string archive;
        OnlineReport report;
        int r = openOnlineLibrary(context, words[1], parts, archive, &report);
        // -17 with a fetch code reports the request's own failure; without one it is a plain
        // network error, and any other negative result means the archive held no library.
        if (r == -17 && report.fetch.code != 0)
            return fetchFail("no archive of " + words[1] + " could be had", report);
        if (r == -17) return onlineFail("network error: no archive of " + words[1] + " could be had");
        if (r < 0) return onlineFail("no library in the archive of " + words[1]);
        parts.sort();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Written with fwrite so a name's bytes pass unchanged.
            std::fwrite(parts[i].data(), 1, parts[i].size(), stdout);
            std::fputc('\n', stdout);
        }
        // The archive goes to stderr so stdout carries only the part names.
        std::fprintf(stderr, "%s\n", archive.c_str());
        return 0;
    }
    return onlineUsage("online needs list or get NAME");
}

}  // namespace tarv
