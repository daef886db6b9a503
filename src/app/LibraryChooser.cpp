#include "app/LibraryChooser.h"

#include <algorithm>

namespace tarv {

LibraryChooser::LibraryChooser(Questions& ask, LibraryChooserView& view, OnlineContext context)
    : ask_(ask), view_(view), context_(std::move(context)) {}

int LibraryChooser::runLibraryDialog(std::string& chosen) {
    std::vector<std::string> names;
    int r = view_.runWithProgress(uiText(Text::ListProgress), [&](const FetchControl& control) {
        context_.control = control;
        return loadLibraryList(context_, onlineLibraryList(), names);
    });
    context_.control = FetchControl();
    if (r == kOnlineCancelled) return 1;
    if (r < 0) {
        ask_.message(r < -11 ? uiText(Text::NoLibraries) : uiText(Text::NoNetwork));
        return 1;
    }
    // The dialog's list box is sorted.
    std::sort(names.begin(), names.end(), partListLess);
    int selected = remembered_ < static_cast<int>(names.size()) ? remembered_ : -1;
    LibraryDialogAnswer answer =
        view_.showLibraryDialog(names, selected, [&](int row) { askToClear(names, row); });
    if (!answer.confirmed) return 1;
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
    int r = view_.runWithProgress(uiText(Text::DownloadProgress), [&](const FetchControl& control) {
        context_.control = control;
        return openOnlineLibrary(context_, chosen, found, path);
    });
    context_.control = FetchControl();
    if (r == kOnlineCancelled) return 1;
    if (r < 0) {
        if (r == -17) ask_.message(uiText(Text::NetworkError));
        ask_.message(r < -9 ? uiText(Text::NoLibrary) : uiText(Text::NoNetwork));
        return r;
    }
    found.sort();
    parts = std::move(found);
    archivePath = path;
    return 0;
}

void LibraryChooser::clearCache() { context_.cache.clearAll(); }

}  // namespace tarv
