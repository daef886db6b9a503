#pragma once
// Fakes of the controller's view, questions and services: they record what
// the controller asks and answer from queues, with no toolkit at all.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ViewInterface.h"
#include "model/Shape.h"
#include "readers/Library.h"

namespace tarvtest {

// Two small native libraries: one part, and three listed as a, B, broken
// where "broken" holds nothing valid and loads as no part.
inline const char* const kSinglePart =
    "[Libraries]\n"
    "GROUP:R1,chip\n"
    "LAND:X=-1,Y=0,SQ=10,LE=1,NO=1,PN=A\n"
    "LAND:X=1,Y=0,SQ=10,LE=1,NO=2\n"
    "LINE:XS=-2,YS=1,XE=2,YE=1,AP=2,LE=3\n"
    "ENDGR:\n";

inline const char* const kThreeParts =
    "[Libraries]\n"
    "GROUP:B\n"
    "LINE:XS=0,YS=0,XE=3,YE=0,AP=2,LE=3\n"
    "ENDGR:\n"
    "GROUP:a\n"
    "LAND:X=0,Y=0,AP=5,LE=1\n"
    "ENDGR:\n"
    "GROUP:broken\n"
    "LAND:X=0\n"
    "ENDGR:\n";


class FakeQuestions : public tarv::Questions {
public:
    struct OpenCall {
        std::vector<tarv::texts::FileFilter> filters;
        std::string initialFolder, initialFile;
    };
    std::vector<std::string> messages;
    std::vector<OpenCall> openCalls;
    std::deque<std::string> answers;  // next openFile results; empty: cancel
    std::function<void()> duringMessage;
    std::vector<std::vector<tarv::MenuItem>> menus;  // every menu shown
    int menuAnswer = 0;
    bool yes = false;

    void message(const std::string& text) override {
        messages.push_back(text);
        if (duringMessage) duringMessage();
    }
    bool askYesNo(const std::string& text) override {
        messages.push_back(text);
        return yes;
    }
    std::optional<std::string> openFile(const std::vector<tarv::texts::FileFilter>& filters,
                                        const std::string& initialFolder, const std::string& initialFile) override {
        openCalls.push_back({filters, initialFolder, initialFile});
        if (answers.empty()) return std::nullopt;
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }
    int chooseFromMenu(const std::vector<tarv::MenuItem>& menu) override {
        menus.push_back(menu);
        return menuAnswer;
    }
};

class FakeServices : public tarv::Services {
public:
    std::vector<uint8_t> clipboard;
    int clipboardResult = 0;
    int handOffs = 0;
    int keyDown = 0;  // the virtual-key code held down, 0: none
    bool keyboard = true;
    bool instanceFree = true;
    int activations = 0;
    std::vector<std::pair<int, std::function<void()>>> pending;  // runAfter, in order

    int putClipboard(const std::vector<uint8_t>& block) override {
        clipboard = block;
        return clipboardResult;
    }
    bool handOffToHost() override {
        ++handOffs;
        return true;
    }
    bool isKeyDown(int vk) override { return vk != 0 && vk == keyDown; }
    bool readsKeyboard() override { return keyboard; }
    void runAfter(int delayMs, std::function<void()> action) override {
        pending.emplace_back(delayMs, std::move(action));
    }
    bool acquireSingleInstance() override { return instanceFree; }
    void activateRunningInstance() override { ++activations; }

    // Runs what is due, in order, including what those actions post.
    void runPending() {
        while (!pending.empty()) {
            auto action = std::move(pending.front().second);
            pending.erase(pending.begin());
            action();
        }
    }
};

// Records the view calls as short strings and keeps what is shown.
class FakeView : public tarv::MainView {
public:
    std::vector<std::string> calls;
    std::vector<std::string> combo;
    int comboSelection = -1;
    std::string editText;
    std::vector<std::string> parts;
    int partRow = -1;
    bool copyEnabled = true;
    const tarv::GroupShape* shown = nullptr;
    bool foreground = true;
    bool timerRunning = false;

    void fillLibraryCombo(const std::vector<std::string>& entries, int selected) override {
        combo = entries;
        comboSelection = selected;
        calls.push_back("fillCombo");
    }
    void setLibrarySelection(int index, const std::string& text) override {
        comboSelection = index;
        if (index < 0) editText = text;
        calls.push_back("selectLibrary " + std::to_string(index));
    }
    void fillPartList(const tarv::PartList& entries) override {
        parts = entries.toStrings();
        partRow = -1;
        calls.push_back("fillParts " + std::to_string(parts.size()));
    }
    void selectPart(int row) override {
        partRow = row;
        calls.push_back("selectPart " + std::to_string(row));
    }
    void setCopyEnabled(bool enabled) override {
        copyEnabled = enabled;
        calls.push_back(enabled ? "enableCopy" : "disableCopy");
    }
    void showPart(const tarv::GroupShape* part) override {
        shown = part;
        calls.push_back(part ? "showPart" : "clearPreview");
    }
    bool isForeground() override { return foreground; }
    void minimise() override { calls.push_back("minimise"); }
    void restoreAndRaise() override { calls.push_back("restore"); }
    void startTimer(int ms) override {
        timerRunning = true;
        calls.push_back("startTimer " + std::to_string(ms));
    }
    void stopTimer() override {
        timerRunning = false;
        calls.push_back("stopTimer");
    }
    void closeWindow() override { calls.push_back("close"); }
};

}  // namespace tarvtest
