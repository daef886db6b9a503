#pragma once
// What the controller asks of a view and of the platform, in standard types
// only, so that any toolkit (Qt here, Win32 later) realises the same header
// and tests realise it with fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppTexts.h"

namespace tarv {

class BitmapSettingsController;
class GroupShape;
class LibraryChooserView;
class PartFilter;
class PartList;
struct PreviewState;
struct ReadControl;

// The window's place and size, in pixels, as the settings file remembers
// them: x and y of the frame's top left corner, width and height of the
// inside (client area), and whether it was maximised.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximised = false;
    bool valid = false;  // false: none remembered; the window opens centred at its defined size
};

// The main window as the controller sees it. Every call only shows what the
// controller decided; the view reports user actions back to the controller.
class MainView {
public:
    virtual ~MainView() = default;
    // Replaces the combo entries (raw bytes) and selects index (-1: none).
    virtual void fillLibraryCombo(const std::vector<std::string>& entries, int selected) = 0;
    // Selects combo entry index, or with -1 none and shows editText (raw
    // bytes) in the edit field.
    virtual void setLibrarySelection(int index, const std::string& editText) = 0;
    // Marks the combo entries from firstRecent on as recently opened
    // libraries (entries.size(): none), below the favourites of tarv.ini.
    virtual void markRecentLibraries(int firstRecent) = 0;
    // Replaces the combo entries as fillLibraryCombo does, but keeps what the
    // field shows: entry selected, or with -1 none and editText.
    virtual void updateLibraryEntries(const std::vector<std::string>& entries, int firstRecent, int selected,
                                      const std::string& editText) {
        fillLibraryCombo(entries, selected);
        markRecentLibraries(firstRecent);
        if (selected < 0) setLibrarySelection(-1, editText);
    }
    // Replaces the part list (raw bytes, in list order; empty clears it) and
    // shows it from its top. entries stays valid until the next call; rows
    // are decoded for display only when drawn.
    virtual void fillPartList(const PartList& entries) = 0;
    // Shows only the rows of the part list that filter lets through, with
    // countText ("n / total") beside the filter box. The filter stays valid
    // until the next call or fillPartList. Rows keep their list numbers:
    // selectPart and the selections reported back use them.
    virtual void showFilteredParts(const PartFilter& filter, const std::string& countText) = 0;
    // Selects row (-1: none) without reporting it back, and scrolls to it.
    // A row the filter hides leaves the list without a selection.
    virtual void selectPart(int row) = 0;
    // Puts text into the filter field (emptied when another library opens)
    // without reporting it back as typed.
    virtual void showFilterText(const std::string& text) = 0;
    // Moves the keyboard focus into the part list.
    virtual void focusPartList() = 0;
    // The status line (UTF-8) and the window title (UTF-8).
    virtual void showStatus(const std::string& text) = 0;
    virtual void showTitle(const std::string& title) = 0;
    // Places the window as remembered (none: centred at its defined size,
    // which is also its smallest); a place off every screen is not used.
    virtual void setWindowGeometry(const WindowGeometry& geometry) = 0;
    // Where the window is now; the size is the one it has when not maximised.
    virtual WindowGeometry windowGeometry() = 0;
    // Shows the window (once it is placed and filled).
    virtual void showWindow() = 0;
    // Runs work off the user-interface thread and returns once it has ended.
    // When it takes longer than showAfterMs, a modal progress window with
    // title, the bytes read of totalBytes (control.bytesRead) and Cancel
    // comes up; Cancel raises control.cancel. Until then the window takes
    // no input. False when the user cancelled.
    virtual bool runInBackground(const std::string& title, uint64_t totalBytes, int showAfterMs,
                                 const std::function<void(ReadControl& control)>& work) = 0;
    // Enables or disables Copy. The mirror box stays enabled, so it can be
    // set before a part is chosen.
    virtual void setCopyEnabled(bool enabled) = 0;
    // Draws the part in the preview, as the preview state last shown says;
    // none shows it black. The part lives until the next call.
    virtual void showPart(const GroupShape* part) = 0;
    // How the preview draws (zoom and position, options) and what its
    // corners say; the part itself comes through showPart. A view without
    // an interactive preview ignores it.
    virtual void showPreviewState(const PreviewState&) {}
    // True while the window is the foreground window.
    virtual bool isForeground() = 0;
    // True while a modal window (a message box, a dialog, a progress
    // window) or a menu is open over the window, waiting for the user.
    virtual bool modalOpen() { return false; }
    virtual void minimise() = 0;
    virtual void restoreAndRaise() = 0;
    // The periodic timer that calls Controller::timerTick.
    virtual void startTimer(int periodMs) = 0;
    virtual void stopTimer() = 0;
    // Closes the window, which ends the program.
    virtual void closeWindow() = 0;
    // True when the window's own menu (the Win32 system menu) carries the
    // usage entry: the settings menu then leaves it out.
    virtual bool hasUsageInWindowMenu() const { return false; }
    // The selection dialog and progress window of the online libraries;
    // none: a right click on "..." does nothing.
    virtual LibraryChooserView* libraryChooserView() { return nullptr; }
    // Shows the picture settings dialog "ビットマップ入力設定" modally over
    // the window, reporting the user's actions to dialog, and returns once
    // it is closed (dialog.window().closed): by "決定", Escape or the
    // window's close button.
    virtual void runBitmapSettings(BitmapSettingsController& dialog) = 0;
};

// One entry of a popup menu: a command (0 with a submenu or a separator).
struct MenuItem {
    int command = 0;
    std::string text;      // UTF-8; empty with command 0 and no submenu: a separator
    bool checkable = false;
    bool checked = false;
    std::vector<MenuItem> submenu;
};

// Questions to the user: message boxes, file dialogs, menus. With no owner
// window (start-up) they stand on their own.
class Questions {
public:
    virtual ~Questions() = default;
    // A message box captioned "TarvLibView" with an OK button.
    virtual void message(const std::string& text) = 0;
    // The same with Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    // An open-file dialog, the first filter preselected; the chosen path as
    // local 8-bit bytes, or none when cancelled.
    virtual std::optional<std::string> openFile(const std::vector<texts::FileFilter>& filters,
                                                const std::string& initialFolder,
                                                const std::string& initialFile) = 0;
    // Shows the menu at the mouse and returns the chosen command (0: none).
    virtual int chooseFromMenu(const std::vector<MenuItem>& menu) = 0;
};

// What became of a hand-off to the host editor.
enum class HandOff {
    Taken,          // the host editor's window was told to paste
    NoHost,         // no host editor took it (none open, or the helper found none)
    HelperMissing,  // a Wine window is open but the hand-off helper is missing
};

// The platform services the controller uses.
class Services {
public:
    virtual ~Services() = default;
    // Puts the block on the clipboard under "TarvClip_t02"; 0 on success.
    virtual int putClipboard(const std::vector<uint8_t>& block) = 0;
    // Brings the host editor forward and asks it to paste, then calls done
    // with what happened: at once, or once a helper program that reaches a
    // host editor under Wine has ended (on the user-interface thread).
    // wineHandOff is the settings' [Config] WineHandOff text.
    virtual void handOffToHost(const std::string& wineHandOff, std::function<void(HandOff)> done) = 0;
    // True while the key (Windows virtual-key code) is down, whatever window
    // is in front.
    virtual bool isKeyDown(int vk) = 0;
    // True when isKeyDown reads the real keyboard; otherwise key events of
    // the window are all there is.
    virtual bool readsKeyboard() = 0;
    // Runs the action once, after delayMs, on the user-interface thread
    // (0: once the current action is done).
    virtual void runAfter(int delayMs, std::function<void()> action) = 0;
    // The single-instance lock: false when another instance holds it.
    virtual bool acquireSingleInstance() = 0;
    // Brings the running instance's window to the front.
    virtual void activateRunningInstance() = 0;
    // Hands file (an absolute path, or empty for none) to the running
    // instance, which raises its window and opens it. False when no running
    // instance took it.
    virtual bool handOverToRunningInstance(const std::string& file) = 0;
    // From now on, calls onFile on the user-interface thread with each file
    // (possibly empty) that a later start hands over.
    virtual void listenForHandOver(std::function<void(const std::string& file)> onFile) = 0;
};

}  // namespace tarv
