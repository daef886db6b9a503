#include "app/Controller.h"

#include <cstdlib>
#include <new>

#include "app/LibraryChooser.h"
#include "app/Startup.h"
#include "base/FileSystem.h"
#include "base/Paths.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "preview/PreviewRenderer.h"
#include "readers/font/StrokeFont.h"

namespace tarv {

namespace {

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
    void showFilterText(const std::string&) override {}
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

bool pathExists(const std::string& path) {
    return pathInfo(path).exists;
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
    if (discoverHostConfig(app_, ask_, programFolder_, settingsPath_) != 0) {
        startUpExitStatus_ = 1;
        return false;
    }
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

// ---- the library combo and the recent libraries ----------------------------------------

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

// ---- a file handed over by a later start -------------------------------------------

void Controller::fileHandedOver(const std::string& file) {
    // The action the file starts (listing a library) must not run inside
    // another one waiting for the user: the file waits for the listing's
    // end, or until modal windows and menus have closed. The file handed
    // over last is the one that opens.
    if (window_.listing || view_->modalOpen()) {
        handedOver_ = file;
        if (!window_.listing) retryHandOver();
        return;
    }
    view_->restoreAndRaise();
    if (!file.empty()) openPath(file);
}

void Controller::retryHandOver() {
    if (handOverRetrying_) return;
    handOverRetrying_ = true;
    later(kHandOverRetryMs, [this] {
        handOverRetrying_ = false;
        if (!handedOver_) return;  // a listing's end opened it meanwhile
        std::string file = std::move(*handedOver_);
        handedOver_.reset();
        fileHandedOver(file);
    });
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
                               {kCommandClearCache, uiText(Text::MenuClearCache), false, false, {}},
                               // Visible without knowing the right click on "...".
                               {kCommandOnlineLibraries, uiText(Text::MenuOnlineLibraries), false, false, {}}};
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
    if (command == kCommandOnlineLibraries) {
        onlineLibraryRequest();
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
