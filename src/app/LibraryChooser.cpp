/*
 * Runs the online library choice: the list request, the selection dialog with its remembered row,
 * and the download of the chosen library, each request behind the view's progress window and each
 * failure turned into a message. For each request the view's FetchControl is lent to the shared
 * context_ while its work runs, so cancel and progress reach the fetch code, then reset. guarded
 * turns running out of memory into kFetchOutOfMemory. receivedText and FetchProgress feed the
 * progress window; fetchFailureText picks the message for a failed FetchReport.
 */
#include "app/LibraryChooser.h"

#include <algorithm>
#include <new>

namespace tarv {

namespace {

// Runs a request's work, turning memory running out into its result: the
// work runs on a thread of its own, where an escaping exception would end
// the program.
int guarded(OnlineReport& report, const std::function<int()>& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        // Recorded in the report too, so fetchFailureText later shows the out-of-memory message
        // instead of the generic one.
        report.fetch.code = kFetchOutOfMemory;
        return kFetchOutOfMemory;
    }
}

}  // namespace

std::string receivedText(uint64_t received, uint64_t total) {
    // Without an announced length only the byte count is shown, and no percentage is computed.
    if (total == 0) return uiText(Text::BytesReceived, std::to_string(received));
    const uint64_t percent = static_cast<uint64_t>(progressPercent(received, total));
    std::string text = uiText(Text::BytesOfTotal, std::to_string(received));
    // The text has %2 and %3 marks: the first of each becomes the total and progressPercent's
    // value; a mark the text lacks is skipped.
    for (const auto& [mark, value] : {std::pair<const char*, uint64_t>{"%2", total}, {"%3", percent}}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    }
    return text;
}

FetchProgress::FetchProgress() {
    // The control points into this object, so it is valid only while this FetchProgress lives; the
    // progress callback stores into atomics the job's lambdas read from another thread.
    control_.cancel = &cancel_;
    control_.progress = [this](uint64_t bytes, uint64_t of) {
        total_ = of;
        received_ = bytes;
    };
}

ProgressJob FetchProgress::job(const std::string& title) {
    ProgressJob job;
    job.title = title;
    job.line = [this] { return receivedText(received_.load(), total_.load()); };
    // A known total (Content-Length) shows as a bar.
    job.percent = [this] { return progressPercent(received_.load(), total_.load()); };
    job.cancel = [this] { cancel_ = true; };  // the request ends within one wait slice
    return job;
}

std::string fetchFailureText(const FetchReport& report, Text generic) {
    // A certificate error wins over any code the report holds.
    if (!report.certificateError.empty()) return uiText(Text::CertificateFailed, report.certificateError);
    switch (report.code) {
    case kFetchRefused:
        // The HTTP status, followed by the rate-limit words only when the report says rateLimited.
        return uiText(Text::RequestRefused, std::to_string(report.httpStatus) +
                                                (report.rateLimited ? uiText(Text::RateLimit) : ""));
    case kFetchRedirectRefused:
        if (report.tooManyRedirects) return uiText(Text::TooManyRedirects);
        return uiText(Text::RedirectRefused, report.location);
    case kFetchTooLarge: return uiText(Text::ResponseTooLarge);
    case kFetchOutOfMemory: return uiText(Text::ProblemOutOfMemory);
    default: break;
    }
    // Checked after the switch, so a refusal, redirect, too-large or out-of-memory code wins over
    // the timedOut flag.
    if (report.timedOut || report.code == kFetchTimedOut) return uiText(Text::ServerTimedOut);
    return uiText(generic);
}

LibraryChooser::LibraryChooser(Questions& ask, LibraryChooserView& view, OnlineContext context)
    : ask_(ask), view_(view), context_(std::move(context)) {}

int LibraryChooser::runLibraryDialog(std::string& chosen) {
    std::vector<std::string> names;
    OnlineReport report;
    int r = view_.runWithProgress(uiText(Text::ListProgress), [&](const FetchControl& control) {
        context_.control = control;
        return guarded(report, [&] { return loadLibraryList(context_, onlineLibraryList(), names, &report); });
    });
    // Reset so the shared context keeps no control of a request that has ended.
    context_.control = FetchControl();
    if (r == kOnlineCancelled) return 1;
    if (r == kNoLibraryFound) {
        ask_.message(uiText(Text::NoLibraries));
        return 1;
    }
    if (r < 0) {
        // Failing before any request reached the server is "cannot connect".
        const bool noRequest = report.fetch.code >= -9 && report.fetch.code < 0;
        ask_.message(fetchFailureText(report.fetch, noRequest ? Text::NoNetwork : Text::NetworkError));
        return 1;
    }
    // The dialog's list box is sorted.
    std::sort(names.begin(), names.end(), partListLess);
    // The remembered row is kept only while the new list still has it: remembered 5 with 3 names
    // selects nothing.
    int selected = remembered_ < static_cast<int>(names.size()) ? remembered_ : -1;
    const std::string note = report.incomplete ? uiText(Text::ListIncomplete) : std::string();
    LibraryDialogAnswer answer =
        view_.showLibraryDialog(names, selected, note, [&](int row) { askToClear(names, row); });
    if (!answer.confirmed) return 1;
    // Kept even when out of range; the check below still refuses it.
    remembered_ = answer.index;
    if (answer.index < 0 || answer.index >= static_cast<int>(names.size())) {
        ask_.message(uiText(Text::NothingSelected));
        return 1;
    }
    chosen = names[static_cast<std::size_t>(answer.index)];
    return 0;
}

void LibraryChooser::askToClear(const std::vector<std::string>& names, int row) {
    if (row < 0 || row >= static_cast<int>(names.size())) return;
    const std::string& name = names[static_cast<std::size_t>(row)];
    if (ask_.askYesNo(uiText(Text::ClearQuestion, name)))
        context_.cache.clearLibrary(name + ".pretty");
}

int LibraryChooser::chooseAndOpen(PartList& parts, std::string& archivePath) {
    std::string chosen;
    if (runLibraryDialog(chosen) != 0) return 1;
    PartList found;
    std::string path;
    OnlineReport report;
    int r = view_.runWithProgress(uiText(Text::DownloadProgress), [&](const FetchControl& control) {
        context_.control = control;
        return guarded(report, [&] { return openOnlineLibrary(context_, chosen, found, path, &report); });
    });
    context_.control = FetchControl();
    if (r == kOnlineCancelled) return 1;
    if (r < 0) {
        // Code -18 shows no request message, only the no-library one below.
        if (r != -18) ask_.message(fetchFailureText(report.fetch, Text::NetworkError));
        ask_.message(uiText(Text::NoLibrary));
        return r;
    }
    found.sort();
    found.settleStarts(false);  // a path given twice: the lookup's first entry
    parts = std::move(found);
    archivePath = path;
    // Set only on success, so chosenLibrary keeps the last opened library after a failure.
    chosen_ = chosen;
    return 0;
}

void LibraryChooser::clearCache() { context_.cache.clearAll(); }

}  // namespace tarv
