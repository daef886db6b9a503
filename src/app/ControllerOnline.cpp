// The online KiCad libraries as the controller meets them: the right click
// on "..." (the chooser, then the chosen library listed), the chooser's
// endpoints and cache, and clearing the cache from the settings menu.
#include "app/Controller.h"

#include "app/LibraryChooser.h"
#include "base/Paths.h"

namespace tarv {

void Controller::onlineLibraryRequest() {
    LibraryChooser* chooser = libraryChooser();
    if (!chooser) return;
    PartList parts;
    std::string archive;
    const int result = chooser->chooseAndOpen(parts, archive);
    if (result != 0) {
        // Nothing chosen, cancelled, or failed (the chooser has said why):
        // the window keeps what it shows, unless the dialog cleared the
        // archive of the library on show.
        forgetClearedOnlineLibrary();
        return;
    }
    clearPreview();
    window_.partSelection = -1;
    // The field names the library whose parts are listed.
    window_.librarySelection = -1;
    window_.libraryEditText = chooser->chosenLibrary();
    view_->setLibrarySelection(-1, window_.libraryEditText);
    app_.libraryKind = OnlineLibrary;
    app_.libraryPath = archive;
    window_.parts = std::move(parts);
    showPartList();
    showListedLibrary(ReadDiagnostics(), false);
    setCopyEnabled(false);
    afterListing();
}

OnlineContext Controller::onlineContext() const {
    OnlineContext context;
    context.settings = readOnlineSettings(settingsPath_);
    context.cache = LibraryCache(cacheFolderFor(programFolder_));
    return context;
}

LibraryChooser* Controller::libraryChooser() {
    if (!chooser_) {
        LibraryChooserView* view = view_->libraryChooserView();
        if (!view) return nullptr;
        chooser_ = std::make_unique<LibraryChooser>(ask_, *view, onlineContext());
    }
    return chooser_.get();
}

void Controller::clearLibraryCache() {
    // Every downloaded library goes at once, and with it a week of not asking the service.
    if (!ask_.askYesNo(uiText(Text::ClearCacheQuestion))) return;
    // The list in memory stays; only the files go.
    onlineContext().cache.clearAll();
    forgetClearedOnlineLibrary();
}

void Controller::forgetClearedOnlineLibrary() {
    if (app_.libraryKind != OnlineLibrary || fileOpens(app_.libraryPath)) return;
    // Its parts could no longer load: none is listed.
    clearPreview();
    window_.parts = PartList();
    window_.partSelection = -1;
    showPartList();
    setStatus(libraryStatus_ = std::string());
    setCopyEnabled(false);
}

}  // namespace tarv
