#pragma once
// The viewer's behaviour, free of any toolkit: start-up, the library choice,
// the part list, copying to the host editor, the settings menu, the usage
// text and the bring-to-front key. It owns the application state and what
// the window shows, tells a MainView what to show and asks the user through
// Questions; a view only reports the user's actions to it.
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/ViewInterface.h"
#include "readers/Library.h"

namespace tarv {

class LibraryChooser;
struct OnlineContext;

// What the main window shows, as the controller last told the view.
struct WindowState {
    std::vector<std::string> libraryEntries;  // combo entries, raw bytes
    int librarySelection = -1;                // -1: none, libraryEditText shows
    std::string libraryEditText;              // the edit field without a selection
    PartList parts;                           // list entries, raw bytes, list order
    int partSelection = -1;
    bool copyEnabled = false;  // Copy and the mirror box
    bool mirrored = false;     // the mirror box is ticked
    bool timerRunning = false;
    bool raising = false;      // a bring-to-front is under way
};

// Command identifiers of the settings menu.
enum SettingsCommand : int {
    kCommandHostConfig = 1,
    kCommandClearCache = 2,
    kCommandKeyNone = 11,  // 11 + index into TopmostKeyTable, up to 22
    kCommandUsage = 106,
};

// Windows virtual-key code of F1, which opens the usage text.
constexpr int kVirtualKeyF1 = 0x70;
// Period of the window timer.
constexpr int kTimerPeriodMs = 100;

class Controller {
public:
    // programFolder ends with '/'; settingsPath is the viewer's own settings
    // file. Neither services nor questions are owned.
    Controller(Services& services, Questions& questions, std::string programFolder, std::string settingsPath);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Start-up before the window exists: the single instance, finding
    // tarv.ini, the tables and the font. False when the program ends here.
    bool startUp();
    // Reads the tables of app().hostConfigPath; the host folder and the font
    // follow that file at once.
    void applyHostConfig();

    // The window is there: fills it, lists the first library without
    // loading a part, starts the timer. The view is not owned.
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
    void partSelected(int row);                       // -1: none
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

    AppState& app() { return app_; }
    const AppState& app() const { return app_; }
    const WindowState& window() const { return window_; }

private:
    void runLibraryChoice();
    void listParts();
    // The one step every listed library passes, by kind: a picture asks for
    // its conversion settings here, then a single part selects itself.
    void afterListing();
    void askPictureSettings();
    // The one place a listed row becomes a part.
    std::unique_ptr<GroupShape> loadRow(std::size_t row);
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
    // Runs action after delayMs unless the controller is gone by then.
    void later(int delayMs, std::function<void()> action);

    Services& services_;
    Questions& ask_;
    std::string programFolder_;
    std::string settingsPath_;
    MainView* view_ = nullptr;
    AppState app_;
    WindowState window_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<LibraryChooser> chooser_;
};

}  // namespace tarv
