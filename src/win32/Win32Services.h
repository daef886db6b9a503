#pragma once
// The Win32 realisations of the controller's platform services and
// questions: the clipboard under the registered format "TarvClip_t02",
// the hand-off to the host editor, the key state, timers, the named mutex
// "TarvListViewMutex", the hand-over of a file to the running viewer
// (HandOver.h), message boxes, the open-file dialog and menus.
#include <windows.h>

#include "app/ViewInterface.h"

namespace tarv::win32 {

// Message boxes, file dialogs and menus, owned by a window (none until one
// is set: start-up questions stand on their own, over the desktop).
class Win32Questions : public Questions {
public:
    void setOwner(HWND owner) { owner_ = owner; }

    void message(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::optional<std::string> openFile(const std::vector<texts::FileFilter>& filters, const std::string& initialFolder,
                                        const std::string& initialFile) override;
    int chooseFromMenu(const std::vector<MenuItem>& menu) override;

private:
    HWND owner_ = nullptr;
};

class Win32Services : public Services {
public:
    // The window that owns the clipboard while a copy is placed (none: the task).
    void setClipboardOwner(HWND owner) { clipboardOwner_ = owner; }

    int putClipboard(const std::vector<uint8_t>& block) override;
    void handOffToHost(const std::string& wineHandOff, std::function<void(HandOff)> done) override;
    bool isKeyDown(int vk) override;
    bool readsKeyboard() override { return true; }
    void runAfter(int delayMs, std::function<void()> action) override;
    bool acquireSingleInstance() override;
    void activateRunningInstance() override;
    bool handOverToRunningInstance(const std::string& file) override;
    void listenForHandOver(std::function<void(const std::string& file)> onFile) override;

    // The main window received a hand-over it accepted: passes it on to the
    // listener (none yet: dropped) once the message that brought it has
    // been answered.
    void handOverArrived(const std::string& file);

private:
    HWND clipboardOwner_ = nullptr;
    std::function<void(const std::string&)> handOverListener_;
};

}  // namespace tarv::win32
