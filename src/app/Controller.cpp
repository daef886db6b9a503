#include "app/Controller.h"

#include "app/BitmapSettingsController.h"
#include "app/LibraryChooser.h"
#include "app/Startup.h"
#include "base/LineReader.h"
#include "bitmap/BitmapConversion.h"
#include "base/Paths.h"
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
    void fillPartList(const PartList&) override {}
    void selectPart(int) override {}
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
        services_.activateRunningInstance();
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
    fillLibraryCombo();
    listParts();
    setCopyEnabled(false);
    view_->startTimer(kTimerPeriodMs);
    window_.timerRunning = true;
}

// ---- libraries and parts ----------------------------------------------------------

void Controller::fillLibraryCombo() {
    window_.libraryEntries = hostConfig().libraryFiles;
    window_.librarySelection = window_.libraryEntries.empty() ? -1 : 0;
    window_.libraryEditText.clear();
    view_->fillLibraryCombo(window_.libraryEntries, window_.librarySelection);
}

void Controller::listParts() {
    std::string text;
    if (window_.librarySelection >= 0 &&
        window_.librarySelection < static_cast<int>(window_.libraryEntries.size()))
        text = window_.libraryEntries[static_cast<std::size_t>(window_.librarySelection)];
    else
        text = window_.libraryEditText.substr(0, kMaxLibraryText);
    window_.parts = PartList();
    window_.partSelection = -1;
    ListedLibrary listed = tarv::listParts(text, app_.hostFolder, window_.parts);
    app_.libraryPath = listed.path;
    app_.libraryKind = listed.kind;
    view_->fillPartList(window_.parts);
    if (app_.libraryKind == PictureFile) askPictureSettings();
}

// A listed picture that decodes shows the settings dialog, with the list
// already showing its name, so the user sets the conversion before the part
// is built; one that does not decode (an icon) shows nothing.
void Controller::askPictureSettings() {
    LineReader in;
    if (!in.open(app_.libraryPath, LineReader::Mode::Raw)) return;
    listPicture(in, app_.libraryPath, [this](const BitmapPicture& picture, const std::string&) {
        BitmapSettingsController dialog(bitmapInputSettings(), picture);
        view_->runBitmapSettings(dialog);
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
}

// Every kind of library loads its parts here.
std::unique_ptr<GroupShape> Controller::loadRow(std::size_t row) {
    ReadDiagnostics diag;
    const ListedLibrary library{app_.libraryPath, static_cast<LibraryKind>(app_.libraryKind)};
    std::unique_ptr<GroupShape> part = loadListedPart(library, window_.parts, row, &diag);
    // Archives (online libraries and zips) check every entry's CRC-32 and
    // refuse entries in a form they cannot read.
    if (diag.problem == ReadProblem::CrcError) ask_.message(uiText(Text::CrcError));
    else if (diag.problem == ReadProblem::Unsupported) ask_.message(uiText(Text::UnsupportedEntry, diag.detail));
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
    window_.librarySelection = -1;
    window_.libraryEditText = *chosen;
    view_->setLibrarySelection(-1, *chosen);
    std::size_t slash = chosen->find_last_of('/');
    app_.browseFolder = slash == std::string::npos ? std::string() : chosen->substr(0, slash);
    runLibraryChoice();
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
    view_->fillPartList(window_.parts);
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
    if (window_.partSelection >= 0)
        app_.currentPart = loadRow(static_cast<std::size_t>(row));
    if (app_.currentPart) view_->showPart(app_.currentPart.get());
    setCopyEnabled(app_.currentPart != nullptr);
}

void Controller::clearPreview() {
    view_->showPart(nullptr);  // before the part it shows goes
    app_.currentPart.reset();
}

void Controller::autoSelectSinglePart() {
    if (window_.parts.size() != 1) return;
    view_->selectPart(0);
    partSelected(0);
}

void Controller::setCopyEnabled(bool enabled) {
    window_.copyEnabled = enabled;
    view_->setCopyEnabled(enabled);
}

// ---- copying ------------------------------------------------------------------------

void Controller::mirrorToggled(bool on) { window_.mirrored = on; }

void Controller::copy() {
    const GroupShape* part = app_.currentPart.get();
    if (!part) return;
    std::vector<uint8_t> block;
    // A part whose record passes the stream's 32-bit lengths cannot be copied.
    if (clipboardBlock(*part, window_.mirrored, block) != 0) {
        ask_.message(uiText(Text::PartTooLarge));
        return;
    }
    // A failed copy is silent; the host editor is only asked to paste a copy.
    if (services_.putClipboard(block) == 0) services_.handOffToHost();
}

// ---- settings menu ---------------------------------------------------------------------

std::vector<MenuItem> Controller::settingsMenu() const {
    static const char* const kKeyLabels[kTopmostKeyCount] = {"NONE", "F2", "F3", "F4",  "F5",  "F6",
                                                             "F7",   "F8", "F9", "F10", "F11", "F12"};
    MenuItem keys{0, uiText(Text::MenuTopmostKey), false, false, {}};
    for (int i = 0; i < kTopmostKeyCount; ++i)
        keys.submenu.push_back({kCommandKeyNone + i, kKeyLabels[i], true, i == app_.topmostKeyIndex, {}});
    // X11 offers applications no window menu: the usage entry sits here.
    return {{kCommandHostConfig, uiText(Text::MenuHostConfig), false, false, {}},
            keys,
            {kCommandClearCache, uiText(Text::MenuClearCache), false, false, {}},
            {},
            {kCommandUsage, uiText(Text::MenuUsage), false, false, {}}};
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
        if (!fileOpens(folderOf(*chosen) + "tarvfont.dat")) {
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
    view_->fillPartList(window_.parts);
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
}

}  // namespace tarv
