#pragma once
// The viewer's behaviour, free of any toolkit: start-up, the library choice,
// the part list and its filter, the status line and title, copying to the
// host editor, the settings menu, the usage text, the bring-to-front key,
// and what the settings file remembers between runs (window place, last
// library and part, recent libraries). It owns the application state and
// what the window shows, tells a MainView what to show and asks the user
// through Questions; a view only reports the user's actions to it.
// Its definitions: Controller.cpp (start-up, what the settings file
// remembers, the library combo, a file handed over, the settings menu, the
// timer), ControllerParts.cpp (the library choice and listing, the part list
// and its filter, loading a row, a picture's settings, copying) and
// ControllerOnline.cpp (the online libraries).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/PreviewController.h"
#include "app/PartFilter.h"
#include "app/ViewInterface.h"
#include "readers/Library.h"

namespace tarv {

class LibraryChooser;
struct OnlineContext;

// What the main window shows, as the controller last told the view.
struct WindowState {
    std::vector<std::string> libraryEntries;  // combo entries, raw bytes: favourites, then recent libraries
    int firstRecent = 0;                      // libraryEntries from here on are recent libraries
    int librarySelection = -1;                // -1: none, libraryEditText shows
    std::string libraryEditText;              // the edit field without a selection
    PartList parts;                           // list entries, raw bytes, list order
    int partSelection = -1;                   // a row of parts (the filter does not renumber)
    std::string status;                       // the status line, UTF-8
    bool copyEnabled = false;  // Copy and the mirror box
    bool mirrored = false;     // the mirror box is ticked
    bool timerRunning = false;
    bool raising = false;      // a bring-to-front is under way
    // Why the selected row gave no part (problem None when it gave one or
    // nothing is selected): a picture none of whose colours has a layer,
    // one that does not decode, memory running out ...
    ReadDiagnostics partProblem;
    bool listing = false;      // a library is being listed off the interface thread
};

// What the settings file keeps of the window between runs (section [Window])
// and of the libraries (section [Recent]).
constexpr int kMaxRecentLibraries = 5;
// A listing that takes longer than this shows its progress window.
constexpr int kListingProgressDelayMs = 300;

// Command identifiers of the settings menu.
enum SettingsCommand : int {
    kCommandHostConfig = 1,
    kCommandClearCache = 2,
    kCommandOnlineLibraries = 3,  // the same dialog as a right click on "..."
    kCommandKeyNone = 11,  // 11 + index into TopmostKeyTable, up to 22
    kCommandUsage = 106,
};

// Windows virtual-key code of F1, which opens the usage text.
constexpr int kVirtualKeyF1 = 0x70;
// Period of the window timer.
constexpr int kTimerPeriodMs = 100;
// A file handed over while a modal window or a menu is open looks again
// after this whether it may open.
constexpr int kHandOverRetryMs = 100;

class Controller {
public:
    // programFolder is where the program's own tarv.ini, font and cache
    // are looked for (the program's folder, or for an installed program its
    // data folder, see dataFolder()), ending with '/'; settingsPath is the
    // viewer's own settings file. Neither services nor questions are owned.
    Controller(Services& services, Questions& questions, std::string programFolder, std::string settingsPath);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Start-up before the window exists: the single instance, finding
    // tarv.ini, the tables and the font. False when the program ends here,
    // with startUpExitStatus() as its exit status.
    bool startUp();
    // 0 after a second start handed its file over, 1 when no usable tarv.ini
    // was chosen.
    int startUpExitStatus() const { return startUpExitStatus_; }
    // Reads the tables of app().hostConfigPath; the host folder and the font
    // follow that file at once.
    void applyHostConfig();

    // A library named on the command line (an absolute path), opened at
    // start instead of the remembered or the first library. Set before
    // startUp: a second start hands it to the running viewer.
    void setStartFile(const std::string& path) { startFile_ = path; }

    // What lists a library in place of tarv::listParts (empty: that one); a
    // test sets one to see what the viewer does when listing runs out of memory.
    using Lister = std::function<ListedLibrary(const std::string& text, const std::string& hostFolder,
                                               PartList& parts, ReadDiagnostics* diag)>;
    void setLister(Lister lister) { lister_ = std::move(lister); }

    // The window is there: places it as remembered, fills it, shows it,
    // opens the start file, else the remembered library at its remembered
    // part, else lists the first library without loading a part, and starts
    // the timer. The view is not owned.
    void attachView(MainView& view);

    // ---- the user's actions ----
    void libraryChosen(int index);                   // a combo entry picked
    void libraryTextEntered(const std::string& text); // Enter in the combo's edit field
    void browse();                                    // "..."
    // Right click on "...": the place of the online library chooser. It
    // asks through Questions (or a dialog added to MainView), lists the
    // chosen library with the kind OnlineLibrary, its name in the library
    // field, and ends as a library choice does (afterListing); its parts
    // load in loadRow. Nothing chosen, a cancel or a failure leaves the
    // window as it was, unless the archive of the library on show was
    // cleared meanwhile (then its parts go).
    void onlineLibraryRequest();
    void partSelected(int row);                       // a row of window().parts, -1: none
    void filterChanged(const std::string& text);      // the filter box, UTF-8
    void partListEntered();                           // Down or Enter in the filter box
    // A later start handed a file over (empty: none): raise the window and
    // open it.
    void fileHandedOver(const std::string& file);
    void mirrorToggled(bool on);
    void copy();                                      // Copy or a double click
    void settings();                                  // "設定"
    void usageRequested();                            // the usage menu entry
    void helpKeyPressed();                            // F1 as a key event of the window
    void timerTick();
    void closeRequested();  // "終了" or Escape
    void windowClosed();    // the window is closing, however asked

    // The settings menu: 0 after the host configuration file was changed,
    // -1, -2 or -3 otherwise (nothing to reload).
    int showSettingsMenu();
    // The settings menu's entries with the current key checked.
    std::vector<MenuItem> settingsMenu() const;

    // ---- the preview: zoom, position, options (its own block) ----
    PreviewController& preview() { return preview_; }
    const PreviewController& preview() const { return preview_; }

    AppState& app() { return app_; }
    const AppState& app() const { return app_; }
    const WindowState& window() const { return window_; }

private:
    void runLibraryChoice();
    void listParts();
    // Shows the list just put into window_.parts (all of it, filtered).
    void showPartList();
    void applyFilter();
    // The title and status line for the library listed last; remembers it
    // among the recent libraries when it is one.
    void showListedLibrary(const ReadDiagnostics& diag, bool cancelled);
    void setStatus(const std::string& text);
    // Opens a library by path, as a file chosen with "..." is opened.
    void openPath(const std::string& path);
    // At start: the start file, else the remembered library and part.
    // False when neither applies (the first combo entry is listed).
    bool openAtStart();
    void selectRow(std::size_t row);
    // The recent libraries: remembers path at their top and shows them.
    void rememberRecent(const std::string& path);
    bool isFavourite(const std::string& path) const;
    void refreshLibraryEntries();
    // At exit: the window's place and the library and part shown.
    void saveSession();
    // The one step every listed library passes, by kind: a picture asks for
    // its conversion settings here, then a single part selects itself.
    void afterListing();
    void askPictureSettings();
    // The one place a listed row becomes a part; diag says why there is
    // none, or what the reader passed over.
    std::unique_ptr<GroupShape> loadRow(std::size_t row, ReadDiagnostics& diag);
    void clearPreview();
    void autoSelectSinglePart();
    void setCopyEnabled(bool enabled);
    void fillLibraryCombo();
    void showUsage();
    void clearLibraryCache();
    // An online library on show whose archive is gone from the cache is
    // taken off the part list.
    void forgetClearedOnlineLibrary();
    // The online libraries' endpoints and cache, from the settings file and
    // the program folder.
    OnlineContext onlineContext() const;
    // The online library chooser, made on first use; none without its view.
    LibraryChooser* libraryChooser();
    // Opens the file handed over last once no modal window or menu is open.
    void retryHandOver();
    // Runs action after delayMs unless the controller is gone by then.
    void later(int delayMs, std::function<void()> action);

    Services& services_;
    Questions& ask_;
    std::string programFolder_;
    std::string settingsPath_;
    unsigned copies_ = 0;  // copies so far: a late hand-off answer of an earlier one is not shown
    MainView* view_ = nullptr;
    AppState app_;
    WindowState window_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<LibraryChooser> chooser_;
    Lister lister_;  // empty: tarv::listParts
    PartFilter filter_;
    std::string libraryStatus_;               // the status line of the listed library
    std::vector<std::string> recent_;         // recent libraries, newest first, full paths
    std::string startFile_;
    int startUpExitStatus_ = 0;
    // Arrived while a listing ran, or a modal window or menu was open.
    std::optional<std::string> handedOver_;
    bool handOverRetrying_ = false;  // a look again is under way
    // Declared last, so it goes first: it points at the current part.
    PreviewController preview_{ask_, settingsPath_};
};

}  // namespace tarv
