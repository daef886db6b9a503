#pragma once
// The Qt and X11 realisations of the controller's questions and platform
// services.
#include "app/ViewInterface.h"

class QFileDialog;
class QWidget;

namespace tarv::platform {

// Message boxes, file dialogs and menus with Qt, owned by a window (none
// until one is set).
class QtQuestions : public Questions {
public:
    explicit QtQuestions(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    void message(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::optional<std::string> openFile(const std::vector<texts::FileFilter>& filters, const std::string& initialFolder,
                                        const std::string& initialFile) override;
    int chooseFromMenu(const std::vector<MenuItem>& menu) override;

    // Tests look at the file dialog while it is open.
    std::function<void(QFileDialog*)> onOpenFileShown;

private:
    QWidget* owner_;
};

// Clipboard, hand-off, key state, timers and the single instance.
class QtServices : public Services {
public:
    int putClipboard(const std::vector<uint8_t>& block) override;
    void handOffToHost(const std::string& wineHandOff, std::function<void(HandOff)> done) override;
    bool isKeyDown(int vk) override;
    bool readsKeyboard() override;
    void runAfter(int delayMs, std::function<void()> action) override;
    bool acquireSingleInstance() override;
    void activateRunningInstance() override;
    bool handOverToRunningInstance(const std::string& file) override;
    void listenForHandOver(std::function<void(const std::string& file)> onFile) override;
};

}  // namespace tarv::platform
