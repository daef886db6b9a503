#pragma once
// Fakes of the controller's view, questions and services: they record what
// the controller asks and answer from queues, with no toolkit at all.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/BitmapSettingsController.h"
#include "app/PartFilter.h"
#include "app/ViewInterface.h"
#include "base/LineReader.h"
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

// Part list rows as a list shows them differently from their bytes: CP932
// decoded, a board placement with its reference, an Eagle entity (for
// EagleLibrary: "R_0603", "抵抗", "R7  R_0805", "LED-1\"").
inline tarv::PartList shownRowsSample() {
    tarv::PartList list;
    list.add("R_0603");
    list.add("\x92\xef\x8d\x52");  // CP932 for 抵抗
    list.add("R_0805", "R7", 1);
    list.add("LED-1&quot;");
    return list;
}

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
    tarv::HandOff handOff = tarv::HandOff::Taken;  // what the hand-off answers
    std::string wineHandOff;           // the setting the last hand-off was given
    bool answerLater = false;          // keep the answers in lateAnswers instead of giving them at once
    std::vector<std::function<void(tarv::HandOff)>> lateAnswers;
    int keyDown = 0;  // the virtual-key code held down, 0: none
    bool keyboard = true;
    bool instanceFree = true;
    int activations = 0;
    std::vector<std::pair<int, std::function<void()>>> pending;  // runAfter, in order

    int putClipboard(const std::vector<uint8_t>& block) override {
        clipboard = block;
        return clipboardResult;
    }
    void handOffToHost(const std::string& setting, std::function<void(tarv::HandOff)> done) override {
        ++handOffs;
        wineHandOff = setting;
        if (answerLater)
            lateAnswers.push_back(std::move(done));
        else
            done(handOff);
    }
    bool isKeyDown(int vk) override { return vk != 0 && vk == keyDown; }
    bool readsKeyboard() override { return keyboard; }
    void runAfter(int delayMs, std::function<void()> action) override {
        pending.emplace_back(delayMs, std::move(action));
    }
    bool acquireSingleInstance() override { return instanceFree; }
    void activateRunningInstance() override { ++activations; }
    // The hand-over to a running instance: whether one takes it, what it got,
    // and the running side's listener.
    bool runningInstanceTakes = false;
    std::vector<std::string> handedOver;
    std::function<void(const std::string&)> onHandOver;
    bool handOverToRunningInstance(const std::string& file) override {
        if (!runningInstanceTakes) return false;
        handedOver.push_back(file);
        return true;
    }
    void listenForHandOver(std::function<void(const std::string&)> onFile) override { onHandOver = std::move(onFile); }

    // Runs what is due, in order, including what those actions post.
    void runPending() {
        while (!pending.empty()) {
            auto action = std::move(pending.front().second);
            pending.erase(pending.begin());
            action();
        }
    }
};

// Records the view calls of the defined dialog as short strings and keeps
// what is shown; what the window adds (filter, status, title, place) is only
// kept, so the recorded sequences stay those of the dialog.
class FakeView : public tarv::MainView {
public:
    std::vector<std::string> calls;
    int firstRecent = -1;
    std::vector<std::string> visible;  // the rows the filter lets through, as list entries
    std::string filterCount, status, title;
    int focusList = 0;
    bool windowShown = false;
    tarv::WindowGeometry placed;       // as the controller placed the window
    tarv::WindowGeometry geometry;     // as the window reports itself
    bool cancelListing = false;        // the user cancels the next listing at once
    bool usageInWindowMenu = false;    // the window's menu has the usage entry (Win32)
    bool hasUsageInWindowMenu() const override { return usageInWindowMenu; }
    std::function<void()> duringListing;  // runs while the next listing runs
    int backgroundRuns = 0;
    uint64_t listedBytes = 0;          // the total of the last listing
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
    void markRecentLibraries(int first) override { firstRecent = first; }
    void updateLibraryEntries(const std::vector<std::string>& entries, int first, int selected,
                              const std::string& text) override {
        combo = entries;
        firstRecent = first;
        comboSelection = selected;
        if (selected < 0) editText = text;
    }
    void showFilteredParts(const tarv::PartFilter& filter, const std::string& count) override {
        visible.clear();
        for (std::size_t i = 0; i < filter.count(); ++i)
            visible.push_back(parts.at(static_cast<std::size_t>(filter.listRowAt(i))));
        filterCount = count;
    }
    void showFilterText(const std::string& text) override { calls.push_back("showFilterText '" + text + "'"); }
    void focusPartList() override { ++focusList; }
    void showStatus(const std::string& text) override { status = text; }
    void showTitle(const std::string& text) override { title = text; }
    void setWindowGeometry(const tarv::WindowGeometry& g) override { placed = g; }
    tarv::WindowGeometry windowGeometry() override { return geometry; }
    void showWindow() override { windowShown = true; }
    bool runInBackground(const std::string&, uint64_t totalBytes, int,
                         const std::function<void(tarv::ReadControl&)>& work) override {
        ++backgroundRuns;
        listedBytes = totalBytes;
        tarv::ReadControl control;
        const bool cancel = cancelListing;
        cancelListing = false;
        control.cancel = cancel;
        if (duringListing) {
            auto during = std::move(duringListing);
            duringListing = nullptr;
            during();
        }
        work(control);
        return !cancel;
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
    bool modal = false;  // a modal window or menu is open over the window
    bool modalOpen() override { return modal; }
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
    // The user's part in the picture settings dialog; without one, "決定" at once.
    std::function<void(tarv::BitmapSettingsController&)> onBitmapSettings;
    void runBitmapSettings(tarv::BitmapSettingsController& dialog) override {
        calls.push_back("bitmapSettings");
        if (onBitmapSettings) onBitmapSettings(dialog);
        dialog.confirm();
    }
};

}  // namespace tarvtest
