#include "app/Controller.h"

#include <sys/stat.h>

#include <cstdlib>

#include "app/BitmapSettingsController.h"
#include "app/PictureSettingsMemory.h"
#include "app/LibraryChooser.h"
#include "app/Startup.h"
#include "base/LineReader.h"
#include "base/DisplayText.h"
#include "base/Paths.h"
#include "bitmap/BitmapConversion.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "preview/PreviewRenderer.h"
#include "readers/font/StrokeFont.h"

namespace tarv {

namespace {

// The longest library text taken from the combo's edit field.
constexpr std::size_t kMaxLibraryText = 255;

// Stands in until a window is attached, so actions need no checks.
class NoView : public MainView {
public:
    void fillLibraryCombo(const std::vector<std::string>&, int) override {}
    void setLibrarySelection(int, const std::string&) override {}
    void markRecentLibraries(int) override {}
    void updateLibraryEntries(const std::vector<std::string>&, int, int, const std::string&) override {}
    void fillPartList(const PartList&) override {}
    void showFilteredParts(const PartFilter&, const std::string&) override {}
    void selectPart(int) override {}
    void focusPartList() override {}
    void showStatus(const std::string&) override {}
    void showTitle(const std::string&) override {}
    void setWindowGeometry(const WindowGeometry&) override {}
    WindowGeometry windowGeometry() override { return {}; }
    void showWindow() override {}
    bool runInBackground(const std::string&, uint64_t, int, const std::function<void(ReadControl&)>& work) override {
        ReadControl control;
        work(control);
        return true;
    }
    void setCopyEnabled(bool) override {}
    void showPart(const GroupShape*) override {}
    bool isForeground() override { return false; }
    void minimise() override {}
    void restoreAndRaise() override {}
    void startTimer(int) override {}
    void stopTimer() override {}
    void closeWindow() override {}
    void runBitmapSettings(BitmapSettingsController&) override {}  // nothing asked: settings stay
};

NoView noView;

// The kind of library as the status line names it.
std::string kindText(int kind) {
    switch (kind) {
    case NativeLibrary: return uiText(Text::KindNative);
    case EagleLibrary: return uiText(Text::KindEagle);
    case KicadLegacyLibrary: return uiText(Text::KindKicadLegacy);
    case KicadSexprLibrary: return uiText(Text::KindKicadSexpr);
    case KicadFootprintLibrary: return uiText(Text::KindKicadFootprint);
    case OnlineLibrary: return uiText(Text::KindOnline);
    case PictureFile: return uiText(Text::KindPicture);
    case KicadZipLibrary: return uiText(Text::KindKicadZip);
    case KicadPrettyFolder: return uiText(Text::KindKicadPretty);
    default: return std::string();
    }
}

// Why a listing or a load gave nothing, for the status line: the reason in
// the interface's language, its line when known, and the reader's detail
// (the system's or the reader's own words) after a colon.
std::string problemText(const ReadDiagnostics& d) {
    Text reason = Text::ProblemDamaged;
    switch (d.problem) {
    case ReadProblem::None: return std::string();
    case ReadProblem::CannotOpen: reason = Text::ProblemCannotOpen; break;
    case ReadProblem::NotALibrary: reason = Text::ProblemNotALibrary; break;
    case ReadProblem::NoParts: reason = Text::ProblemNoParts; break;
    case ReadProblem::NoSuchPart: reason = Text::ProblemNoSuchPart; break;
    case ReadProblem::EmptyPart: reason = Text::ProblemEmptyPart; break;
    case ReadProblem::NothingForHost: reason = Text::ProblemNothingForHost; break;
    case ReadProblem::Damaged: reason = Text::ProblemDamaged; break;
    case ReadProblem::TooLarge: reason = Text::ProblemTooLarge; break;
    case ReadProblem::CrcError: reason = Text::CrcError; break;
    case ReadProblem::PictureUnreadable: reason = Text::ProblemPictureUnreadable; break;
    case ReadProblem::NoLayerAssigned: reason = Text::ProblemNoLayerAssigned; break;
    case ReadProblem::Unsupported: reason = Text::ProblemUnsupported; break;
    case ReadProblem::OutOfMemory: reason = Text::ProblemOutOfMemory; break;
    case ReadProblem::EmptyFile: reason = Text::ProblemEmptyFile; break;
    }
    std::string text;
    if (d.line > 0) text = uiText(Text::StatusLine, std::to_string(d.line));
    text += uiText(reason);
    if (!d.detail.empty()) text += ": " + displayText(d.detail);
    return text;
}

// The size of the file at path in bytes, 0 when it is none.
uint64_t fileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<uint64_t>(st.st_size);
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Settings file sections and keys of what is remembered between runs.
constexpr const char* kWindowSection = "Window";
constexpr const char* kRecentSection = "Recent";
constexpr std::size_t kMaxPathText = 4096;

int profileInt(const std::string& settings, const char* section, const char* key, bool& ok) {
    const std::string text = readProfileString(settings, section, key, "", 15);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) {
        ok = false;
        return 0;
    }
    return static_cast<int>(v);
}

}  // namespace

Controller::Controller(Services& services, Questions& questions, std::string programFolder,
                       std::string settingsPath)
    : services_(services),
      ask_(questions),
      programFolder_(std::move(programFolder)),
      settingsPath_(std::move(settingsPath)),
      view_(&noView) {}

Controller::~Controller() { *alive_ = false; }

void Controller::later(int delayMs, std::function<void()> action) {
    services_.runAfter(delayMs, [alive = alive_, action = std::move(action)] {
        if (*alive) action();
    });
}

bool Controller::startUp() {
    if (!services_.acquireSingleInstance()) {
        // The running viewer raises itself and opens the file; one that
        // cannot hear (an older one, no socket) is raised from here.
        if (!services_.handOverToRunningInstance(startFile_)) services_.activateRunningInstance();
        return false;
    }
    if (discoverHostConfig(app_, ask_, programFolder_, settingsPath_) != 0) return false;
    applyHostConfig();
    createLayerPens();
    return true;
}

void Controller::applyHostConfig() {
    loadHostConfig(app_.hostConfigPath);
    // Bare names of [LibraryFiles] are files beside the tarv.ini they come from.
    if (!app_.hostConfigPath.empty()) app_.hostFolder = folderOf(app_.hostConfigPath);
    setStrokeFontPath(findStrokeFont(app_.hostConfigPath, programFolder_));
}

void Controller::attachView(MainView& view) {
    view_ = &view;
    preview_.attachView(view);
    // Remembered between runs: the window's place, the recent libraries.
    WindowGeometry geometry;
    bool ok = true;
    geometry.x = profileInt(settingsPath_, kWindowSection, "X", ok);
    geometry.y = profileInt(settingsPath_, kWindowSection, "Y", ok);
    geometry.width = profileInt(settingsPath_, kWindowSection, "Width", ok);
    geometry.height = profileInt(settingsPath_, kWindowSection, "Height", ok);
    geometry.maximised = readProfileString(settingsPath_, kWindowSection, "Maximized", "0", 3) == "1";
    geometry.valid = ok && geometry.width > 0 && geometry.height > 0;
    view_->setWindowGeometry(geometry);
    recent_.clear();
    for (int i = 1; i <= kMaxRecentLibraries; ++i) {
        std::string path = readProfileString(settingsPath_, kRecentSection, "File" + std::to_string(i), "",
                                             kMaxPathText);
        if (!path.empty()) recent_.push_back(std::move(path));
    }
    fillLibraryCombo();
    setStatus(std::string());
    view_->showTitle(uiText(Text::Caption));
    view_->showWindow();
    if (!openAtStart()) {
        listParts();
        setCopyEnabled(false);
    }
    view_->startTimer(kTimerPeriodMs);
    window_.timerRunning = true;
    services_.listenForHandOver([this](const std::string& file) { fileHandedOver(file); });
}

bool Controller::openAtStart() {
    if (!startFile_.empty()) {
        openPath(startFile_);
        return true;
    }
    const std::string library = readProfileString(settingsPath_, kRecentSection, "Library", "", kMaxPathText);
    // A library that has gone since is forgotten: the first entry lists.
    if (library.empty() || !pathExists(library)) return false;
    window_.librarySelection = -1;
    for (std::size_t i = 0; i < window_.libraryEntries.size(); ++i)
        if (resolveLibraryPath(window_.libraryEntries[i], app_.hostFolder) == library) {
            window_.librarySelection = static_cast<int>(i);
            break;
        }
    if (window_.librarySelection < 0) {
        window_.libraryEditText = library;
        view_->setLibrarySelection(-1, library);
    } else {
        view_->setLibrarySelection(window_.librarySelection, std::string());
    }
    runLibraryChoice();
    const std::string part = readProfileString(settingsPath_, kRecentSection, "Part", "", kMaxPathText);
    const std::string label = readProfileString(settingsPath_, kRecentSection, "Label", "", kMaxPathText);
    if (part.empty() || window_.partSelection >= 0) return true;
    for (std::size_t i = 0; i < window_.parts.size(); ++i)
        if (window_.parts[i] == part && window_.parts.label(i) == label) {
            selectRow(i);
            break;
        }
    return true;
}

// ---- libraries and parts ----------------------------------------------------------

void Controller::fillLibraryCombo() {
    window_.libraryEntries = hostConfig().libraryFiles;
    window_.firstRecent = static_cast<int>(window_.libraryEntries.size());
    for (const std::string& path : recent_)
        if (!isFavourite(path)) window_.libraryEntries.push_back(path);
    window_.librarySelection = window_.libraryEntries.empty() ? -1 : 0;
    window_.libraryEditText.clear();
    view_->fillLibraryCombo(window_.libraryEntries, window_.librarySelection);
    view_->markRecentLibraries(window_.firstRecent);
}

bool Controller::isFavourite(const std::string& path) const {
    for (const std::string& file : hostConfig().libraryFiles)
        if (resolveLibraryPath(file, app_.hostFolder) == path) return true;
    return false;
}

void Controller::rememberRecent(const std::string& path) {
    if (path.empty() || isFavourite(path)) return;
    if (!recent_.empty() && recent_.front() == path) return;
    const std::string selected =
        window_.librarySelection >= 0 ? window_.libraryEntries[static_cast<std::size_t>(window_.librarySelection)]
                                      : std::string();
    for (std::size_t i = 0; i < recent_.size(); ++i)
        if (recent_[i] == path) {
            recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    recent_.insert(recent_.begin(), path);
    if (recent_.size() > kMaxRecentLibraries) recent_.resize(kMaxRecentLibraries);
    for (int i = 0; i < kMaxRecentLibraries; ++i)
        writeProfileString(settingsPath_, kRecentSection, "File" + std::to_string(i + 1),
                           i < static_cast<int>(recent_.size()) ? recent_[static_cast<std::size_t>(i)] : "");
    // The entries move; the one the field shows stays shown.
    window_.libraryEntries.resize(static_cast<std::size_t>(window_.firstRecent));
    for (const std::string& p : recent_)
        if (!isFavourite(p)) window_.libraryEntries.push_back(p);
    if (window_.librarySelection >= window_.firstRecent) {
        window_.librarySelection = -1;
        for (std::size_t i = static_cast<std::size_t>(window_.firstRecent); i < window_.libraryEntries.size(); ++i)
            if (window_.libraryEntries[i] == selected) window_.librarySelection = static_cast<int>(i);
    }
    refreshLibraryEntries();
}

void Controller::refreshLibraryEntries() {
    view_->updateLibraryEntries(window_.libraryEntries, window_.firstRecent, window_.librarySelection,
                                window_.libraryEditText);
}

void Controller::listParts() {
    std::string text;
    if (window_.librarySelection >= 0 &&
        window_.librarySelection < static_cast<int>(window_.libraryEntries.size()))
        text = window_.libraryEntries[static_cast<std::size_t>(window_.librarySelection)];
    else
        text = window_.libraryEditText.substr(0, kMaxLibraryText);
    PartList parts;
    ReadDiagnostics diag;
    ListedLibrary listed;
    PartFilter filter;
    filter.setText(filter_.text());
    // A large library lists off the interface thread, behind a progress
    // window with Cancel once it takes more than a moment; the filter lays
    // the new rows out there too.
    window_.listing = true;
    const bool finished = view_->runInBackground(
        uiText(Text::ListingProgress), fileSize(resolveLibraryPath(text, app_.hostFolder)), kListingProgressDelayMs,
        [&](ReadControl& control) {
            ReadControlScope scope(&control);
            listed = tarv::listParts(text, app_.hostFolder, parts, &diag);
            if (control.cancel) return;
            filter.reset(&parts, listed.kind);
            filter.prepare();
        });
    window_.listing = false;
    if (!finished) {
        // What was read before Cancel is not the library: nothing is listed.
        parts = PartList();
        listed.kind = NoLibrary;
        diag = ReadDiagnostics();
        filter.reset(&parts, NoLibrary);
    }
    window_.parts = std::move(parts);
    window_.partSelection = -1;
    app_.libraryPath = text.empty() ? std::string() : listed.path;
    app_.libraryKind = listed.kind;
    filter_ = std::move(filter);
    filter_.moveTo(&window_.parts);
    view_->fillPartList(window_.parts);
    applyFilter();
    showListedLibrary(diag, !finished);
    if (app_.libraryKind == PictureFile) askPictureSettings();
}

void Controller::showPartList() {
    filter_.reset(&window_.parts, app_.libraryKind);
    view_->fillPartList(window_.parts);
    applyFilter();
}

void Controller::applyFilter() {
    view_->showFilteredParts(filter_,
                             uiText(Text::FilterCount, std::to_string(filter_.count()), std::to_string(filter_.total())));
}

void Controller::showListedLibrary(const ReadDiagnostics& diag, bool cancelled) {
    const std::string& path = app_.libraryPath;
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();  // a .pretty folder typed with its slash
    name = fileNameOf(name);
    view_->showTitle(path.empty() ? uiText(Text::Caption) : uiText(Text::WindowTitle, displayText(name)));
    if (cancelled)
        libraryStatus_ = uiText(Text::ListingCancelled);
    else if (diag.failed())
        libraryStatus_ = problemText(diag);
    else if (app_.libraryKind == NoLibrary)
        libraryStatus_.clear();
    else if (window_.parts.size() == 1)
        libraryStatus_ = uiText(Text::StatusOnePart, kindText(app_.libraryKind));
    else
        libraryStatus_ = uiText(Text::StatusParts, kindText(app_.libraryKind), std::to_string(window_.parts.size()));
    setStatus(libraryStatus_);
    if (app_.libraryKind != NoLibrary && !cancelled) rememberRecent(path);
}

void Controller::setStatus(const std::string& text) {
    window_.status = text;
    view_->showStatus(text);
}

// A listed picture that decodes shows the settings dialog, with the list
// already showing its name, so the user sets the conversion before the part
// is built; one that does not decode (an icon) shows nothing.
void Controller::askPictureSettings() {
    LineReader in;
    if (!in.open(app_.libraryPath, LineReader::Mode::Raw)) return;
    listPicture(in, app_.libraryPath, [this](const BitmapPicture& picture, const std::string&) {
        // Each picture starts from its own settings, or the defaults.
        recallPictureSettings(settingsPath_, app_.libraryPath, bitmapInputSettings());
        BitmapSettingsController dialog(bitmapInputSettings(), picture);
        view_->runBitmapSettings(dialog);
        if (dialog.window().confirmed)
            rememberPictureSettings(settingsPath_, app_.libraryPath, bitmapInputSettings());
    });
}

void Controller::runLibraryChoice() {
    listParts();
    setCopyEnabled(false);
    clearPreview();
    afterListing();
}

// Every kind of library passes here once it is listed.
void Controller::afterListing() {
    // A picture's settings were asked while it was listed (listParts).
    autoSelectSinglePart();
    // A file handed over while the listing ran opens now.
    if (handedOver_) {
        std::string file = std::move(*handedOver_);
        handedOver_.reset();
        fileHandedOver(file);
    }
}

// Every kind of library loads its parts here.
std::unique_ptr<GroupShape> Controller::loadRow(std::size_t row, ReadDiagnostics& diag) {
    const ListedLibrary library{app_.libraryPath, static_cast<LibraryKind>(app_.libraryKind)};
    std::unique_ptr<GroupShape> part = loadListedPart(library, window_.parts, row, &diag);
    if (!part) window_.partProblem = diag;
    // Archives (online libraries and zips) check every entry's CRC-32 and
    // refuse entries in a form they cannot read.
    if (diag.problem == ReadProblem::CrcError) ask_.message(uiText(Text::CrcError));
    else if (diag.problem == ReadProblem::Unsupported) ask_.message(uiText(Text::UnsupportedEntry, diag.detail));
    // A picture too large for the memory at hand is not silently empty.
    else if (diag.problem == ReadProblem::OutOfMemory) ask_.message(uiText(Text::OutOfMemory));
    return part;
}

void Controller::libraryChosen(int index) {
    window_.librarySelection =
        index >= 0 && index < static_cast<int>(window_.libraryEntries.size()) ? index : -1;
    runLibraryChoice();
}

void Controller::libraryTextEntered(const std::string& text) {
    // A typed library is opened, never copied from.
    window_.librarySelection = -1;
    window_.libraryEditText = text;
    view_->setLibrarySelection(-1, text);
    runLibraryChoice();
}

void Controller::browse() {
    std::optional<std::string> chosen = ask_.openFile(texts::libraryFilters(), app_.browseFolder, std::string());
    if (!chosen || chosen->empty()) return;
    openPath(*chosen);
}

void Controller::openPath(const std::string& path) {
    window_.librarySelection = -1;
    window_.libraryEditText = path;
    view_->setLibrarySelection(-1, path);
    // A folder's path may end with its separator: browse from its parent.
    app_.browseFolder = withoutTrailingSeparator(folderOf(withoutTrailingSeparator(path)));
    runLibraryChoice();
}

void Controller::fileHandedOver(const std::string& file) {
    if (window_.listing) {
        // The listing's progress window is up: the file waits for its end.
        handedOver_ = file;
        return;
    }
    view_->restoreAndRaise();
    if (!file.empty()) openPath(file);
}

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

void Controller::partSelected(int row) {
    clearPreview();
    window_.partSelection = row >= 0 && static_cast<std::size_t>(row) < window_.parts.size() ? row : -1;
    ReadDiagnostics diag;
    if (window_.partSelection >= 0)
        app_.currentPart = loadRow(static_cast<std::size_t>(row), diag);
    if (app_.currentPart) preview_.showPart(app_.currentPart.get(), window_.mirrored);
    setCopyEnabled(app_.currentPart != nullptr);
    // The status line says why a selected row shows nothing, or what its
    // reader passed over.
    if (window_.partSelection < 0)
        setStatus(libraryStatus_);
    else if (!app_.currentPart)
        setStatus(problemText(diag));
    else if (diag.skipped > 0)
        setStatus(libraryStatus_ + uiText(Text::StatusSkipped, std::to_string(diag.skipped)) +
                  preview_.takeFirstUseHint());
    else
        setStatus(libraryStatus_ + preview_.takeFirstUseHint());
}

void Controller::selectRow(std::size_t row) {
    view_->selectPart(static_cast<int>(row));
    partSelected(static_cast<int>(row));
}

void Controller::filterChanged(const std::string& text) {
    filter_.setText(text);
    applyFilter();
}

void Controller::partListEntered() {
    // The selected row when the filter shows it, else the first row shown.
    if (filter_.visibleIndexOf(window_.partSelection) < 0) {
        const int first = filter_.listRowAt(0);
        if (first >= 0) selectRow(static_cast<std::size_t>(first));
    }
    view_->focusPartList();
}

void Controller::clearPreview() {
    preview_.showPart(nullptr, window_.mirrored);  // before the part it shows goes
    app_.currentPart.reset();
    window_.partProblem = ReadDiagnostics();
}

void Controller::autoSelectSinglePart() {
    if (window_.parts.size() != 1) return;
    selectRow(0);
}

void Controller::setCopyEnabled(bool enabled) {
    window_.copyEnabled = enabled;
    view_->setCopyEnabled(enabled);
}

// ---- copying ------------------------------------------------------------------------

void Controller::mirrorToggled(bool on) {
    window_.mirrored = on;
    // The preview shows the part as it will be pasted.
    preview_.setMirrored(on);
}

void Controller::copy() {
    const GroupShape* part = app_.currentPart.get();
    if (!part) return;
    std::vector<uint8_t> block;
    // A part whose record passes the stream's 32-bit lengths cannot be copied.
    if (clipboardBlock(*part, window_.mirrored, block) != 0) {
        ask_.message(uiText(Text::PartTooLarge));
        return;
    }
    // A failed copy shows no message box; the host editor is only asked to
    // paste a copy. The status line tells either way.
    if (services_.putClipboard(block) != 0) {
        setStatus(uiText(Text::CopyFailed));
        return;
    }
    const bool pasted = services_.handOffToHost();
    const std::string name =
        window_.partSelection >= 0
            ? displayText(partRowText(app_.libraryKind, window_.parts, static_cast<std::size_t>(window_.partSelection)))
            : std::string();
    const Text said = window_.mirrored ? (pasted ? Text::CopiedMirroredHostPasted : Text::CopiedMirroredNoHost)
                                       : (pasted ? Text::CopiedHostPasted : Text::CopiedNoHost);
    setStatus(uiText(said, name));
}

// ---- settings menu ---------------------------------------------------------------------

std::vector<MenuItem> Controller::settingsMenu() const {
    static const char* const kKeyLabels[kTopmostKeyCount] = {"NONE", "F2", "F3", "F4",  "F5",  "F6",
                                                             "F7",   "F8", "F9", "F10", "F11", "F12"};
    MenuItem keys{0, uiText(Text::MenuTopmostKey), false, false, {}};
    for (int i = 0; i < kTopmostKeyCount; ++i)
        keys.submenu.push_back({kCommandKeyNone + i, kKeyLabels[i], true, i == app_.topmostKeyIndex, {}});
    std::vector<MenuItem> menu{{kCommandHostConfig, uiText(Text::MenuHostConfig), false, false, {}},
                               keys,
                               {kCommandClearCache, uiText(Text::MenuClearCache), false, false, {}}};
    // X11 offers applications no window menu: the usage entry sits here,
    // unless the window's own menu has it.
    if (!view_->hasUsageInWindowMenu()) {
        menu.push_back({});
        menu.push_back({kCommandUsage, uiText(Text::MenuUsage), false, false, {}});
    }
    return menu;
}

int Controller::showSettingsMenu() {
    const int command = ask_.chooseFromMenu(settingsMenu());
    if (command == kCommandHostConfig) {
        std::optional<std::string> chosen =
            ask_.openFile(texts::hostConfigFilters(), std::string(), app_.hostConfigPath);
        if (!chosen || chosen->empty()) return -1;
        if (chosen->find(".ini") == std::string::npos) {
            app_.hostConfigPath.clear();
            ask_.message(uiText(Text::NotIniFile));
            return -2;
        }
        app_.hostConfigPath = *chosen;
        // Without a font beside it the program's own draws the texts; only
        // with none at all would they be lost.
        if (!fileOpens(findStrokeFont(*chosen, programFolder_))) {
            ask_.message(uiText(Text::FontMissing));
            return -3;
        }
        writeProfileString(settingsPath_, "Config", "TarvIni", *chosen);
        return 0;
    }
    if (command == kCommandClearCache) {
        clearLibraryCache();
        return -1;
    }
    if (command >= kCommandKeyNone && command < kCommandKeyNone + kTopmostKeyCount) {
        app_.topmostKeyIndex = command - kCommandKeyNone;
        writeProfileString(settingsPath_, "Config", "TopViewKey", TopmostKeyTable[app_.topmostKeyIndex].name);
        return -1;
    }
    if (command == kCommandUsage) showUsage();
    return -1;
}

void Controller::settings() {
    if (showSettingsMenu() != 0) return;
    clearPreview();
    applyHostConfig();
    fillLibraryCombo();
    listParts();
    setCopyEnabled(false);
}

void Controller::clearLibraryCache() {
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

// ---- usage text and timer ------------------------------------------------------------

void Controller::showUsage() {
    app_.helpOpen = true;
    ask_.message(texts::usageText());
    app_.helpOpen = false;
}

void Controller::usageRequested() {
    if (!app_.helpOpen) showUsage();
}

void Controller::helpKeyPressed() {
    // With the keyboard read by the timer the key event would open a second box.
    if (!services_.readsKeyboard() && !app_.helpOpen) showUsage();
}

void Controller::timerTick() {
    if (view_->isForeground()) {
        if (!app_.helpOpen && services_.isKeyDown(kVirtualKeyF1) && view_->isForeground()) {
            app_.helpOpen = true;
            later(0, [this] { showUsage(); });
        }
        return;
    }
    const int index = app_.topmostKeyIndex;
    if (index < 0 || index >= kTopmostKeyCount || window_.raising) return;
    const int vk = TopmostKeyTable[index].virtualKey;
    if (vk == 0 || !services_.isKeyDown(vk)) return;
    // Minimise, then restore 100 ms later: a window manager that refuses to
    // raise a window on request still shows a window being restored.
    window_.raising = true;
    view_->minimise();
    later(100, [this] {
        view_->restoreAndRaise();
        window_.raising = false;
    });
}

void Controller::closeRequested() { view_->closeWindow(); }

void Controller::windowClosed() {
    view_->stopTimer();
    window_.timerRunning = false;
    saveSession();
}

void Controller::saveSession() {
    const WindowGeometry g = view_->windowGeometry();
    if (g.valid) {
        writeProfileString(settingsPath_, kWindowSection, "X", std::to_string(g.x));
        writeProfileString(settingsPath_, kWindowSection, "Y", std::to_string(g.y));
        writeProfileString(settingsPath_, kWindowSection, "Width", std::to_string(g.width));
        writeProfileString(settingsPath_, kWindowSection, "Height", std::to_string(g.height));
        writeProfileString(settingsPath_, kWindowSection, "Maximized", g.maximised ? "1" : "0");
    }
    // A picture is not opened again at start: it would ask for its settings
    // before the window is of any use.
    const int kind = app_.libraryKind;
    if (kind == NoLibrary || kind == PictureFile || app_.libraryPath.empty()) return;
    writeProfileString(settingsPath_, kRecentSection, "Library", app_.libraryPath);
    const bool row = window_.partSelection >= 0;
    const std::size_t i = row ? static_cast<std::size_t>(window_.partSelection) : 0;
    writeProfileString(settingsPath_, kRecentSection, "Part", row ? std::string(window_.parts[i]) : std::string());
    writeProfileString(settingsPath_, kRecentSection, "Label",
                       row ? std::string(window_.parts.label(i)) : std::string());
}

}  // namespace tarv
