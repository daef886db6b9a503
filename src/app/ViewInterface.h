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
class PartList;
struct PreviewState;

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
    // Replaces the part list (raw bytes, in list order; empty clears it).
    virtual void fillPartList(const PartList& entries) = 0;
    // Selects row (-1: none) without reporting it back.
    virtual void selectPart(int row) = 0;
    // Enables or disables Copy and the mirror box together.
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
    virtual void minimise() = 0;
    virtual void restoreAndRaise() = 0;
    // The periodic timer that calls Controller::timerTick.
    virtual void startTimer(int periodMs) = 0;
    virtual void stopTimer() = 0;
    // Closes the window, which ends the program.
    virtual void closeWindow() = 0;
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

// The platform services the controller uses.
class Services {
public:
    virtual ~Services() = default;
    // Puts the block on the clipboard under "TarvClip_t02"; 0 on success.
    virtual int putClipboard(const std::vector<uint8_t>& block) = 0;
    // Brings the host editor forward and asks it to paste; false when it
    // does not run.
    virtual bool handOffToHost() = 0;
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
};

}  // namespace tarv
