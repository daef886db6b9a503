// The viewer's behaviour over a fake view, fake questions and fake services,
// with no toolkit: start-up, library choice, part selection, copying, the
// settings menu, the usage text and the bring-to-front key.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>

#include "ControllerFakes.h"
#include "TestUtil.h"
#include "app/Controller.h"
#include "app/PartFilter.h"
#include "app/ShownRows.h"
#include "app/Startup.h"
#include "base/LineReader.h"
#include "base/TextUtil.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;
using tarvtest::FakeQuestions;
using tarvtest::FakeServices;
using tarvtest::FakeView;
using tarvtest::kSinglePart;
using tarvtest::kThreeParts;

namespace {

using Calls = std::vector<std::string>;

// A host folder with tarv.ini, the font and two libraries, the program in
// prog/ beside it, and a controller started on it.
class ControllerTest : public ::testing::Test {
protected:
    // Builds a host folder with a tarv.ini naming two favourite libraries, the font and both
    // library files, with the program folder prog/ beside it.
    void SetUp() override {
        std::filesystem::create_directories(dir.path("prog"));
        host = dir.path();
        program = dir.path("prog/");
        settings = program + "TarvLibView.ini";
        dir.write("tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\nFileName:three.lib\n");
        dir.write("tarvfont.dat", "font");
        dir.write("single.lib", kSinglePart);
        dir.write("three.lib", kThreeParts);
        // Without this entry start-up would look for tarv.ini and ask for it, as
        // AStartWithoutTarvIniEndsWhenTheQuestionIsCancelled shows.
        writeProfileString(settings, "Config", "TarvIni", host + "tarv.ini");
        // The host configuration is shared state; resetting it makes each controller read its own
        // tarv.ini.
        hostConfig().reset();
    }
    void TearDown() override {
        // The stroke font path and the host configuration are shared state, cleared so the next
        // test starts from nothing.
        setStrokeFontPath("");
        hostConfig().reset();
    }

    // Starts the controller and attaches the view; the calls start afresh.
    void start() {
        // An ASSERT failing here returns only from start(), not from the calling test.
        ASSERT_TRUE(controller.startUp());
        controller.attachView(view);
        view.calls.clear();
    }

    tarvtest::TempDir dir;
    std::string host, program, settings;
    FakeQuestions ask;
    FakeServices services;
    FakeView view;
    // Declared after dir, so dir exists when its paths are taken here.
    Controller controller{services, ask, dir.path("prog/"), dir.path("prog/TarvLibView.ini")};
};

TEST_F(ControllerTest, StartListsTheFirstLibraryWithoutLoadingIt) {
    ASSERT_TRUE(controller.startUp());
    controller.attachView(view);
    // Start-up fills the combo, lists the first entry and starts a 100 ms timer, but makes no
    // selectPart call even though single.lib holds one part.
    EXPECT_EQ(view.calls, (Calls{"fillCombo", "fillParts 1", "disableCopy", "startTimer 100"}));
    EXPECT_EQ(view.combo, (std::vector<std::string>{"single.lib", "three.lib"}));
    EXPECT_EQ(view.comboSelection, 0);
    EXPECT_EQ(view.parts, std::vector<std::string>{"R1,chip"});
    EXPECT_EQ(view.partRow, -1);
    EXPECT_EQ(controller.app().currentPart, nullptr);
    EXPECT_EQ(controller.app().hostFolder, host);
    EXPECT_EQ(controller.app().libraryPath, host + "single.lib");
    EXPECT_TRUE(controller.window().timerRunning);
    EXPECT_FALSE(controller.window().copyEnabled);
}

TEST_F(ControllerTest, ASecondStartRaisesTheFirstAndEnds) {
    // Another instance holds the single-instance lock, so startUp activates it once and fails
    // quietly with exit status 0.
    services.instanceFree = false;
    EXPECT_FALSE(controller.startUp());
    EXPECT_EQ(services.activations, 1);
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_EQ(controller.startUpExitStatus(), 0);
}

TEST_F(ControllerTest, AStartWithoutTarvIniEndsWhenTheQuestionIsCancelled) {
    // With no TarvIni entry and no tarv.ini beside the program, start-up asks, and the fake's open
    // dialog, which has no answers, cancels.
    std::filesystem::remove(settings);
    EXPECT_FALSE(controller.startUp());
    // It says why and ends with a failure, not silently with 0.
    EXPECT_EQ(ask.messages, (std::vector<std::string>{uiText(Text::SelectTarvIni), uiText(Text::TarvIniNotChosen)}));
    EXPECT_EQ(controller.startUpExitStatus(), 1);
    EXPECT_EQ(ask.openCalls.size(), 1u);
    EXPECT_TRUE(hostConfig().libraryFiles.empty());
}

TEST_F(ControllerTest, LibraryChoiceListsAndSelectsASinglePart) {
    start();
    controller.libraryChosen(1);
    // Three parts are listed with none selected, so the preview is only cleared.
    EXPECT_EQ(view.calls, (Calls{"fillParts 3", "disableCopy", "clearPreview"}));
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_EQ(controller.app().libraryPath, host + "three.lib");
    EXPECT_EQ(controller.app().libraryKind, NativeLibrary);

    view.calls.clear();
    // A one-part library selects row 0 by itself, then loads and shows that part, and Copy is
    // enabled.
    controller.libraryChosen(0);
    EXPECT_EQ(view.calls, (Calls{"fillParts 1", "disableCopy", "clearPreview", "selectPart 0", "clearPreview",
                                 "showPart", "enableCopy"}));
    ASSERT_NE(controller.app().currentPart, nullptr);
    EXPECT_EQ(controller.app().currentPart->name.value_or(""), "R1");
    EXPECT_EQ(view.shown, controller.app().currentPart.get());
    EXPECT_EQ(controller.window().partSelection, 0);
    EXPECT_TRUE(controller.window().copyEnabled);

    // Another library drops the part.
    controller.libraryChosen(1);
    // Choosing another library drops the part from the controller and from the view.
    EXPECT_EQ(controller.app().currentPart, nullptr);
    EXPECT_EQ(view.shown, nullptr);
    EXPECT_FALSE(view.copyEnabled);
}

TEST_F(ControllerTest, PartSelectionEnablesCopyOnlyWhileAPartIsShown) {
    start();
    controller.libraryChosen(1);
    struct Case {
        int row;
        const char* name;  // nullptr: no part
    };
    // Rows 1 and 0 load; row 2 is the part named broken, which fails to load, and rows -1 and 7
    // are out of range; each failing case must leave Copy disabled.
    const Case cases[] = {{1, "B"}, {2, nullptr}, {0, "a"}, {-1, nullptr}, {7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        controller.partSelected(c.row);
        if (c.name) {
            ASSERT_NE(controller.app().currentPart, nullptr);
            EXPECT_EQ(controller.app().currentPart->name.value_or(""), c.name);
        } else {
            EXPECT_EQ(controller.app().currentPart, nullptr);
        }
        EXPECT_EQ(view.copyEnabled, c.name != nullptr);
        EXPECT_EQ(controller.window().copyEnabled, c.name != nullptr);
    }
}

TEST_F(ControllerTest, BrowseListsTheChosenFileOrNothing) {
    start();
    std::filesystem::create_directories(dir.path("sub"));
    const std::string chosen = dir.write("sub/three.lib", kThreeParts);
    const std::string notLibrary = dir.write("sub/notes.txt", "just text\n");

    // The fake has no answer queued, so the file dialog is cancelled and nothing changes.
    controller.browse();  // cancelled
    ASSERT_EQ(ask.openCalls.size(), 1u);
    EXPECT_EQ(ask.openCalls[0].filters, texts::libraryFilters());
    // The first browse starts in the host folder, without its trailing slash.
    EXPECT_EQ(ask.openCalls[0].initialFolder, dir.path().substr(0, dir.path().size() - 1));
    EXPECT_TRUE(view.calls.empty());

    ask.answers = {chosen};
    controller.browse();
    // A browsed file is not a combo entry: the selection is -1 and the edit field shows the full
    // path.
    EXPECT_EQ(view.comboSelection, -1);
    EXPECT_EQ(view.editText, chosen);
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_EQ(controller.app().libraryPath, chosen);
    // The browse folder follows the chosen file's folder, again without a trailing slash.
    EXPECT_EQ(controller.app().browseFolder, host + "sub");

    // A file that is no library empties the list, sets NoLibrary and disables Copy.
    ask.answers = {notLibrary};
    controller.browse();
    // The next dialog opens in the folder remembered from the last choice.
    EXPECT_EQ(ask.openCalls.back().initialFolder, host + "sub");
    EXPECT_TRUE(view.parts.empty());
    EXPECT_EQ(controller.app().libraryKind, NoLibrary);
    EXPECT_FALSE(view.copyEnabled);
}

TEST_F(ControllerTest, EnterInTheEditFieldOpensTheTypedLibraryAndNeverCopies) {
    start();
    controller.libraryChosen(0);  // a part is shown, Copy is enabled
    ASSERT_TRUE(view.copyEnabled);
    view.calls.clear();
    // A relative name is taken against the host folder, so it resolves to host + "three.lib".
    controller.libraryTextEntered("three.lib");
    EXPECT_EQ(view.calls, (Calls{"selectLibrary -1", "fillParts 3", "disableCopy", "clearPreview"}));
    EXPECT_EQ(controller.app().libraryPath, host + "three.lib");
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    // Enter only opens the library, so neither the clipboard nor the hand-off is touched.
    EXPECT_TRUE(services.clipboard.empty());
    EXPECT_EQ(services.handOffs, 0);

    // A typed single-part library selects its part, still without copying.
    controller.libraryTextEntered(host + "single.lib");
    // A typed one-part library selects its part just as a chosen one does.
    ASSERT_NE(controller.app().currentPart, nullptr);
    EXPECT_TRUE(services.clipboard.empty());
    EXPECT_EQ(services.handOffs, 0);
}

TEST_F(ControllerTest, CopyPlainOrMirroredHandsOffOnlyAfterACopy) {
    start();
    // Copy with no part shown writes nothing and hands off nothing.
    controller.copy();  // nothing shown: nothing copied
    EXPECT_TRUE(services.clipboard.empty());
    EXPECT_EQ(services.handOffs, 0);

    controller.libraryChosen(0);
    const GroupShape& part = *controller.app().currentPart;
    struct Case {
        bool mirrored;
        int clipboardResult;
        int handOffs;  // total after the copy
    };
    // handOffs is the running total: a copy hands off only when the clipboard result is 0, so the
    // failing results -4 and -5 leave the count at 2 while the clipboard still holds the block.
    const Case cases[] = {{false, 0, 1}, {true, 0, 2}, {false, -4, 2}, {true, -5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mirrored) + " " + std::to_string(c.clipboardResult));
        controller.mirrorToggled(c.mirrored);
        services.clipboardResult = c.clipboardResult;
        controller.copy();
        EXPECT_EQ(services.clipboard, clipboardBlock(part, c.mirrored));
        EXPECT_EQ(services.handOffs, c.handOffs);
    }
    // Mirroring changes the copied block.
    EXPECT_NE(clipboardBlock(part, true), clipboardBlock(part, false));
    // A failed copy is silent.
    EXPECT_TRUE(ask.messages.empty());
}

TEST_F(ControllerTest, SettingsMenuOffersItsCommandsWithTheKeyChecked) {
    start();
    // The key index is a position in the key submenu, whose commands run from 11 for NONE to 22
    // for F12, so command = 11 + index; index 8 is command 19, F9.
    controller.app().topmostKeyIndex = 8;
    std::vector<MenuItem> menu = controller.settingsMenu();
    // Six entries, the fifth a separator with empty text, written as "-" here.
    ASSERT_EQ(menu.size(), 6u);
    std::vector<std::string> titles;
    for (const MenuItem& m : menu) titles.push_back(m.text.empty() ? "-" : m.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"tarv.iniファイル設定", "最前面表示キー", "ライブラリキャッシュクリア",
                                                "オンラインライブラリ...", "-", "使用方法"}));
    EXPECT_EQ(menu[0].command, kCommandHostConfig);
    EXPECT_EQ(menu[2].command, kCommandClearCache);
    EXPECT_EQ(menu[3].command, kCommandOnlineLibraries);
    EXPECT_EQ(menu[5].command, kCommandUsage);
    std::vector<std::string> keys;
    std::string checked;
    for (const MenuItem& k : menu[1].submenu) {
        keys.push_back(std::to_string(k.command) + ":" + k.text);
        if (k.checked) checked += k.text;
    }
    // The submenu offers NONE and F2 to F12, and only the entry for the current index is checked.
    EXPECT_EQ(keys, (std::vector<std::string>{"11:NONE", "12:F2", "13:F3", "14:F4", "15:F5", "16:F6", "17:F7",
                                              "18:F8", "19:F9", "20:F10", "21:F11", "22:F12"}));
    EXPECT_EQ(checked, "F9");
    // A window whose own menu has the usage entry (Win32) does not get it twice.
    view.usageInWindowMenu = true;
    // With the usage entry in the window's own menu, the separator and the usage entry are both
    // left out, leaving four.
    titles.clear();
    for (const MenuItem& m : controller.settingsMenu()) titles.push_back(m.text.empty() ? "-" : m.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"tarv.iniファイル設定", "最前面表示キー", "ライブラリキャッシュクリア",
                                                "オンラインライブラリ..."}));
}

TEST_F(ControllerTest, SettingsMenuResults) {
    std::filesystem::create_directories(dir.path("good"));
    std::filesystem::create_directories(dir.path("nofont"));
    const std::string good = dir.write("good/tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:other.lib\n");
    dir.write("good/tarvfont.dat", "font");
    dir.write("good/other.lib", kThreeParts);
    const std::string fontless = dir.write("nofont/tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:x.lib\n");
    start();
    const std::string before = controller.app().hostConfigPath;

    struct Case {
        const char* what;
        int command;
        std::string answer;  // empty: cancel
        int result;
        std::vector<std::string> messages;
        std::string hostConfigPath;
        int keyIndex;
        std::string storedKey;
    };
    const std::string usage = texts::usageText();
    // Return values: -1 for no command or a cancelled dialog, -2 for a file that is not an ini, -3
    // for a tarv.ini without a font; the key index and stored key carry over between cases, so
    // their order matters.
    const Case cases[] = {
        {"no command", 0, "", -1, {}, before, 4, ""},
        {"tarv.ini cancelled", kCommandHostConfig, "", -1, {}, before, 4, ""},
        {"not an ini", kCommandHostConfig, host + "single.lib", -2, {uiText(Text::NotIniFile)}, "", 4, ""},
        {"no font beside it", kCommandHostConfig, fontless, -3, {uiText(Text::FontMissing)}, fontless, 4, ""},
        {"key F9", 19, "", -1, {}, before, 8, "VK_F9"},
        {"key NONE", kCommandKeyNone, "", -1, {}, before, 0, "NONE"},
        {"clear cache", kCommandClearCache, "", -1, {uiText(Text::ClearCacheQuestion)}, before, 0, "NONE"},
        {"usage", kCommandUsage, "", -1, {usage}, before, 0, "NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // hostConfigPath is reset before each case because a refused or fontless choice changes
        // it, to "" and to the fontless path respectively.
        controller.app().hostConfigPath = before;
        ask.messages.clear();
        ask.openCalls.clear();
        ask.menuAnswer = c.command;
        // An answer is queued only when the case has one; without an answer the fake's file dialog
        // cancels.
        if (!c.answer.empty()) ask.answers = {c.answer};
        EXPECT_EQ(controller.showSettingsMenu(), c.result);
        EXPECT_EQ(ask.messages, c.messages);
        EXPECT_EQ(controller.app().hostConfigPath, c.hostConfigPath);
        EXPECT_EQ(controller.app().topmostKeyIndex, c.keyIndex);
        EXPECT_EQ(readProfileString(settings, "Config", "TopViewKey", "", 15), c.storedKey);
        // showSettingsMenu never stores TarvIni in any case here, not even for the fontless file
        // it took into hostConfigPath; the good file below is stored by settings().
        EXPECT_EQ(readProfileString(settings, "Config", "TarvIni", "", 259), before);
        if (c.command == kCommandHostConfig) {
            ASSERT_EQ(ask.openCalls.size(), 1u);
            EXPECT_EQ(ask.openCalls[0].filters, texts::hostConfigFilters());
            EXPECT_EQ(ask.openCalls[0].initialFile, before);
        }
    }

    // Through the button: a failed choice reloads nothing...
    controller.app().hostConfigPath = before;
    controller.libraryChosen(0);
    view.calls.clear();
    // Through settings(), a tarv.ini with no font beside it, and none beside the program here, is
    // refused and reloads nothing: no view calls, both favourites kept.
    ask.menuAnswer = kCommandHostConfig;
    ask.answers = {fontless};
    controller.settings();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(hostConfig().libraryFiles.size(), 2u);

    // ...a good one is stored, and the combo, the list and the host folder
    // follow the new file at once.
    ask.answers = {good};
    ask.messages.clear();
    // A tarv.ini with its font is stored and applied at once: new host folder, combo and list,
    // with its first entry listed and no part selected.
    controller.settings();
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_EQ(readProfileString(settings, "Config", "TarvIni", "", 259), good);
    EXPECT_EQ(controller.app().hostFolder, host + "good/");
    // The preview is cleared first, then the combo refilled and the first entry's three parts
    // listed.
    EXPECT_EQ(view.calls, (Calls{"clearPreview", "fillCombo", "fillParts 3", "disableCopy"}));
    EXPECT_EQ(view.combo, std::vector<std::string>{"other.lib"});
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_EQ(controller.app().libraryPath, host + "good/other.lib");
    EXPECT_EQ(controller.app().currentPart, nullptr);
}

TEST_F(ControllerTest, ATarvIniWithoutAFontBesideItIsTakenWhenTheProgramHasOne) {
    std::filesystem::create_directories(dir.path("nofont"));
    const std::string fontless = dir.write("nofont/tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:x.lib\n");
    dir.write("nofont/x.lib", kThreeParts);
    // Here the program folder has a font, which lets a tarv.ini without one beside it be taken.
    dir.write("prog/tarvfont.dat", "program font");
    start();
    ask.menuAnswer = kCommandHostConfig;
    ask.answers = {fontless};
    // No message: the fontless file is stored and the font path falls back to the program's font.
    controller.settings();
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_EQ(readProfileString(settings, "Config", "TarvIni", "", 259), fontless);
    EXPECT_EQ(strokeFontPath(), program + "tarvfont.dat");
    EXPECT_EQ(view.combo, std::vector<std::string>{"x.lib"});
    EXPECT_EQ(view.parts.size(), 3u);

    // The next start takes it silently as well.
    hostConfig().reset();
    // A new controller over the same settings starts silently with the stored fontless tarv.ini.
    Controller again(services, ask, program, settings);
    ASSERT_TRUE(again.startUp());
    EXPECT_TRUE(ask.messages.empty());
    // The fake questions still hold the one dialog call from the settings menu above, so start-up
    // opened none.
    EXPECT_TRUE(ask.openCalls.size() == 1u);  // only the settings menu's file dialog
    EXPECT_EQ(again.app().hostConfigPath, fontless);
}

TEST_F(ControllerTest, TheFontIsTakenBesideTarvIniFirstThenBesideTheProgram) {
    dir.write("prog/tarvfont.dat", "program font");
    start();
    // With fonts in both places, the one beside tarv.ini is used.
    EXPECT_EQ(strokeFontPath(), host + "tarvfont.dat");
    std::filesystem::create_directories(dir.path("bare"));
    // An empty tarv.ini in a folder without a font: applying it switches to the program's font
    // while the host folder still moves.
    controller.app().hostConfigPath = dir.write("bare/tarv.ini", "");
    controller.applyHostConfig();
    EXPECT_EQ(strokeFontPath(), program + "tarvfont.dat");
    EXPECT_EQ(controller.app().hostFolder, host + "bare/");
}

TEST_F(ControllerTest, HeldF1ShowsOneUsageBox) {
    start();
    // F1 is held for every tick below.
    services.keyDown = kVirtualKeyF1;
    int ticksDuringBox = 0;
    // Runs while the usage box is open: ticks go on, and none of them posts another request while
    // the box is open.
    ask.duringMessage = [&] {
        // The box is open: the timer keeps running and F1 is still held.
        EXPECT_TRUE(controller.app().helpOpen);
        for (int i = 0; i < 3; ++i) {
            controller.timerTick();
            ++ticksDuringBox;
        }
        EXPECT_TRUE(services.pending.empty());
    };
    // The first tick posts one request to show the box, and the second tick, before that request
    // runs, posts nothing more.
    controller.timerTick();
    controller.timerTick();  // before the posted request runs
    EXPECT_EQ(services.pending.size(), 1u);
    // Running the posted request opens the box, and the duringMessage hook above makes its three
    // ticks.
    services.runPending();
    EXPECT_EQ(ticksDuringBox, 3);
    EXPECT_EQ(ask.messages, std::vector<std::string>{texts::usageText()});
    // Once the box has closed the help flag is cleared, so a later F1 can open it again.
    EXPECT_FALSE(controller.app().helpOpen);

    // Not in front: F1 does nothing.
    ask.messages.clear();
    // With the window behind others, a held F1 posts nothing.
    view.foreground = false;
    controller.timerTick();
    services.runPending();
    EXPECT_TRUE(ask.messages.empty());

    // Without a readable keyboard the key event of the window opens the box.
    controller.helpKeyPressed();
    // With a readable keyboard, the timer handles F1, so the window's key event does nothing.
    EXPECT_TRUE(ask.messages.empty());
    services.keyboard = false;
    // Without a readable keyboard the key event opens the box directly, one message.
    controller.helpKeyPressed();
    EXPECT_EQ(ask.messages.size(), 1u);
}

TEST_F(ControllerTest, BringToFrontKeyCycle) {
    start();
    struct Case {
        const char* what;
        bool foreground;
        int keyIndex;
        int keyDown;
        Calls calls;  // after the tick and what it posted
    };
    // Key indices follow the submenu order, 4 for F5 and 11 for F12, and 0 means no key; a raise
    // happens only when the window is behind and the held key is the chosen one.
    const Case cases[] = {
        {"F5 from behind", false, 4, 0x74, {"minimise", "restore"}},
        {"in front", true, 4, 0x74, {}},
        {"another key", false, 4, 0x75, {}},
        {"key NONE", false, 0, 0x74, {}},
        {"F12 chosen", false, 11, 0x7B, {"minimise", "restore"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.calls.clear();
        view.foreground = c.foreground;
        controller.app().topmostKeyIndex = c.keyIndex;
        services.keyDown = c.keyDown;
        controller.timerTick();
        // While the first raise waits, the raising flag keeps the second tick from posting
        // another.
        controller.timerTick();  // still held while the first raise runs
        if (!c.calls.empty()) {
            ASSERT_EQ(services.pending.size(), 1u);
            // The raise is posted with a 100 ms delay and runs as minimise then restore.
            EXPECT_EQ(services.pending[0].first, 100);
            EXPECT_TRUE(controller.window().raising);
        }
        services.runPending();
        EXPECT_EQ(view.calls, c.calls);
        // After the posted raise has run the flag is cleared, so the next press can raise again.
        EXPECT_FALSE(controller.window().raising);
    }
}

TEST_F(ControllerTest, ExitClosesAndStopsTheTimer) {
    start();
    controller.closeRequested();
    controller.windowClosed();
    // Closing asks the view to close, and only the closed window stops the timer.
    EXPECT_EQ(view.calls, (Calls{"close", "stopTimer"}));
    EXPECT_FALSE(controller.window().timerRunning);
}

TEST_F(ControllerTest, APendingActionOutlivingTheControllerDoesNothing) {
    FakeView other;
    {
        // A controller destroyed while its raise is still pending in the fake services.
        Controller shortLived(services, ask, program, settings);
        ASSERT_TRUE(shortLived.startUp());
        shortLived.attachView(other);
        other.foreground = false;
        services.keyDown = 0x74;
        // Behind, with the held key matching the default index, this tick posts a raise.
        shortLived.timerTick();
    }
    other.calls.clear();
    // The action outlives its controller, and running it must not reach the view.
    services.runPending();
    EXPECT_TRUE(other.calls.empty());
}

// ---- the status line, the title and the filter ---------------------------------------

TEST_F(ControllerTest, TheStatusLineNamesTheKindAndCountOrSaysWhyNothingIsListed) {
    // notes.txt is no library, and empty.lib is a library file with no parts.
    dir.write("notes.txt", "just text\n");
    dir.write("empty.lib", "[Libraries]\n");
    start();
    const std::string native = uiText(Text::KindNative);
    struct Case {
        const char* typed;  // nullptr: combo entry 1
        std::string status;
        std::string title;
    };
    // The first case lists the three parts; single.lib's part is the first shown in this run, so
    // its status gains the tools hint once.
    const Case cases[] = {
        {nullptr, uiText(Text::StatusParts, native, "3"), "three.lib - TarvLibView"},
        // Its one part shows at once: the first part shown offers the
        // preview's tools in the status line, once.
        {"single.lib", uiText(Text::StatusOnePart, native) + uiText(Text::PreviewToolsHint), "single.lib - TarvLibView"},
        {"missing.lib", std::string(uiText(Text::ProblemCannotOpen)) + ": No such file or directory",
         "missing.lib - TarvLibView"},
        {"notes.txt", uiText(Text::ProblemNotALibrary), "notes.txt - TarvLibView"},
        {"empty.lib", uiText(Text::ProblemNoParts), "empty.lib - TarvLibView"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "three.lib");
        // A null name means choosing combo entry 1; otherwise the name is typed into the field,
        // resolved against the host folder.
        if (c.typed)
            controller.libraryTextEntered(c.typed);
        else
            controller.libraryChosen(1);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(controller.window().status, c.status);
        EXPECT_EQ(view.title, c.title);
    }
    // No library text at all: the bare caption and no status.
    controller.libraryTextEntered("");
    // Empty text leaves only the program's name in the title and an empty status.
    EXPECT_EQ(view.title, "TarvLibView");
    EXPECT_EQ(view.status, "");
}

TEST_F(ControllerTest, TheStatusCallsABoardABoardAndCountsOneSkippedItemInTheSingular) {
    const Language before = uiLanguage();
    // English is set so the exact status strings below can be compared; the previous language is
    // put back at the end.
    setUiLanguage(Language::English);
    // Each part has pads off the host's grid that its reader passes over.
    dir.write("skips.lib",
              "[Libraries]\nGROUP:ONE\nLAND:X=1,Y=2,AP=3,LE=1\nLAND:X=600,Y=0,AP=1,LE=1\nENDGR:\n"
              "GROUP:TWO\nLAND:X=1,Y=2,AP=3,LE=1\nLAND:X=600,Y=0,AP=1,LE=1\nLAND:X=700,Y=0,AP=1,LE=1\nENDGR:\n");
    dir.write("eight.kicad_pcb",
              "(kicad_pcb\n\t(version 20240108)\n\t(generator \"pcbnew\")\n"
              "\t(layers\n\t\t(0 \"F.Cu\" signal)\n\t\t(31 \"B.Cu\" signal)\n\t)\n"
              "\t(footprint \"Resistor_SMD:R_0603\"\n\t\t(layer \"F.Cu\")\n\t\t(at 100 50)\n"
              "\t\t(property \"Reference\" \"R10\"\n\t\t\t(at 0 -1.43 0)\n\t\t\t(layer \"F.SilkS\")\n"
              "\t\t\t(effects (font (size 1 1) (thickness 0.15)))\n\t\t)\n"
              "\t\t(pad \"1\" smd rect (at -0.8 0) (size 0.8 0.95) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
              "\t)\n"
              "\t(footprint \"Resistor_SMD:R_0603\"\n\t\t(layer \"F.Cu\")\n\t\t(at 110 50)\n"
              "\t\t(property \"Reference\" \"R2\"\n\t\t\t(at 0 -1.43 0)\n\t\t\t(layer \"F.SilkS\")\n"
              "\t\t\t(effects (font (size 1 1) (thickness 0.15)))\n\t\t)\n"
              "\t\t(pad \"1\" smd rect (at -0.8 0) (size 0.8 0.95) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
              "\t)\n)\n");
    // Marks the tools hint as already offered, so no status below carries it; the skips.lib
    // written above has one off-grid LAND in ONE and two in TWO.
    writeProfileString(settings, "View", "ToolsHintShown", "1");  // the tools were offered before
    start();
    controller.libraryTextEntered("skips.lib");
    const std::string listed = "Tarv library, 2 parts";
    EXPECT_EQ(view.status, listed);
    // ONE skips one record, giving the singular "1 item skipped" and "record".
    controller.partSelected(0);
    ASSERT_NE(controller.app().currentPart, nullptr);
    EXPECT_EQ(view.status, listed + " (1 item skipped: 1 unreadable LAND: record)");
    controller.partSelected(1);
    // TWO skips two, giving the plural forms.
    EXPECT_EQ(view.status, listed + " (2 items skipped: 2 unreadable LAND: records)");
    // A board's rows are placements: the file is named a board, a library stays one.
    controller.libraryTextEntered("eight.kicad_pcb");
    // The board's two footprints are listed as two parts, and its kind names a board.
    EXPECT_EQ(view.status, "KiCad 6-9 board, 2 parts");
    controller.libraryTextEntered("three.lib");
    EXPECT_EQ(view.status, "Tarv library, 3 parts");
    setUiLanguage(before);
}

TEST_F(ControllerTest, APartThatCannotLoadSaysWhyAndALoadedOneShowsTheLibraryAgain) {
    start();
    controller.libraryChosen(1);
    const std::string listed = view.status;
    // The library changes on disk after it was listed: B is gone.
    dir.write("three.lib", "[Libraries]\nGROUP:a\nLAND:X=0,Y=0,AP=5,LE=1\nENDGR:\n");
    // three.lib was rewritten with only part a, so row 1 no longer exists and the load fails with
    // ProblemNoSuchPart.
    controller.partSelected(1);
    EXPECT_EQ(controller.app().currentPart, nullptr);
    EXPECT_EQ(view.status, uiText(Text::ProblemNoSuchPart));
    controller.partSelected(0);
    ASSERT_NE(controller.app().currentPart, nullptr);
    // The first part shown offers the preview's tools, once.
    EXPECT_EQ(view.status, listed + uiText(Text::PreviewToolsHint));
    // The first successful load in this run appends the tools hint; a second load of the same row
    // shows the plain library status.
    controller.partSelected(0);
    EXPECT_EQ(view.status, listed);
}

TEST_F(ControllerTest, APartThatLoadsSaysWhichItemsItsReaderSkippedAndWhy) {
    // Two fp_text items and one fp_line on Dwgs.User are skipped, three in all; the fp_line on
    // F.SilkS is kept.
    const std::string file = dir.write("skips.kicad_mod",
        "(module S (layer F.Cu)\n"
        "  (fp_text reference REF (at 0 0) (layer Dwgs.User) (effects (font (size 1 1) (thickness 0.15))))\n"
        "  (fp_text value VAL (at 0 1) (layer Dwgs.User) (effects (font (size 1 1) (thickness 0.15))))\n"
        "  (fp_line (start 0 0) (end 1 0) (layer Dwgs.User) (width 0.12))\n"
        "  (fp_line (start 0 0) (end 1 0) (layer F.SilkS) (width 0.12))\n)\n");
    writeProfileString(settings, "View", "ToolsHintShown", "1");  // the tools were offered before
    start();
    controller.libraryTextEntered(file);  // its single part is selected and loaded
    ASSERT_NE(controller.app().currentPart, nullptr);
    // The skipped count and a per-kind breakdown are appended to the one-part status.
    EXPECT_EQ(view.status, uiText(Text::StatusOnePart, uiText(Text::KindKicadSexpr)) +
                               uiText(Text::StatusSkipped, "3",
                                      "2 fp_text items the host editor cannot take, "
                                      "1 fp_line item the host editor cannot take"));
}

TEST_F(ControllerTest, ALoadedPartTellsWhatWasDrawnAtTheSmallestSizeAndJoined) {
    std::string logo = "<eagle version=\"9.6.2\">\n<drawing>\n<library>\n<packages>\n<package name=\"LOGO\">\n";
    // Six rectangles 1 wide and 0.02 tall stacked edge to edge, from y 0 up to 0.12; the status
    // reports 6 joined.
    for (int k = 0; k < 6; ++k) {
        char strip[96];
        // %.2f writes, for k = 1, y1="0.02" y2="0.04".
        std::snprintf(strip, sizeof strip, "<rectangle x1=\"0\" y1=\"%.2f\" x2=\"1\" y2=\"%.2f\" layer=\"21\"/>\n",
                      0.02 * k, 0.02 * (k + 1));
        logo += strip;
    }
    // Beside the strips, a 0.0254 square pad and a NAME text on layer 25; the text is the one
    // skipped element, and the status reports 1 adjusted.
    logo += "<smd name=\"FEED\" x=\"0\" y=\"0\" dx=\"0.0254\" dy=\"0.0254\" layer=\"1\"/>\n"
            "<text x=\"0\" y=\"0\" size=\"1\" layer=\"25\">&gt;NAME</text>\n"
            "</package>\n</packages>\n</library>\n</drawing>\n</eagle>\n";
    dir.write("logo.lbr", logo);
    start();
    controller.libraryTextEntered("logo.lbr");
    const std::string listed = uiText(Text::StatusOnePart, uiText(Text::KindEagle));
    controller.partSelected(0);
    ASSERT_NE(controller.app().currentPart, nullptr);
    EXPECT_EQ(view.status, listed + uiText(Text::StatusOneSkipped, "1 <text> element the host editor cannot take") + uiText(Text::StatusAdjusted, "1") +
                               uiText(Text::StatusJoined, "6"));
}

TEST_F(ControllerTest, ListingThatRunsOutOfMemorySaysSoAndListsNothing) {
    start();
    controller.libraryChosen(1);  // a, B, broken
    // This lister adds a part and then throws bad_alloc; the return line is never reached but
    // gives the lambda its ListedLibrary return type.
    controller.setLister([](const std::string&, const std::string&, PartList& parts, ReadDiagnostics*) {
        parts.add("half");
        throw std::bad_alloc();
        return ListedLibrary();
    });
    // The partial "half" entry must not survive: the list stays empty, the kind is NoLibrary, and
    // the status names the out-of-memory problem.
    controller.libraryChosen(0);  // the viewer runs on: nothing is listed, and the status says why
    EXPECT_TRUE(controller.window().parts.empty());
    EXPECT_TRUE(view.visible.empty());
    EXPECT_EQ(controller.app().libraryKind, NoLibrary);
    EXPECT_EQ(view.status, uiText(Text::ProblemOutOfMemory));
    // An empty Lister restores normal listing, as the next choice shows.
    controller.setLister(Controller::Lister());
    controller.libraryChosen(1);
    EXPECT_EQ(view.visible, (std::vector<std::string>{"a", "B", "broken"}));
}

TEST_F(ControllerTest, AfterACopyTheStatusLineSaysWhatWasCopiedAndWhetherTheHostTookIt) {
    start();
    controller.libraryChosen(0);
    struct Case {
        bool mirrored;
        HandOff handOff;
        int clipboardResult;
        std::string status;
    };
    // Each hand-off result has a plain and a mirrored text naming the part; a failed clipboard
    // write replaces them all with CopyFailed.
    const Case cases[] = {
        {false, HandOff::Taken, 0, uiText(Text::CopiedHostPasted, "R1,chip")},
        {true, HandOff::Taken, 0, uiText(Text::CopiedMirroredHostPasted, "R1,chip")},
        {false, HandOff::NoHost, 0, uiText(Text::CopiedNoHost, "R1,chip")},
        {true, HandOff::NoHost, 0, uiText(Text::CopiedMirroredNoHost, "R1,chip")},
        {false, HandOff::HelperMissing, 0, uiText(Text::CopiedHelperMissing, "R1,chip")},
        {true, HandOff::HelperMissing, 0, uiText(Text::CopiedMirroredHelperMissing, "R1,chip")},
        {false, HandOff::Taken, -5, uiText(Text::CopyFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        controller.mirrorToggled(c.mirrored);
        services.handOff = c.handOff;
        services.clipboardResult = c.clipboardResult;
        controller.copy();
        EXPECT_EQ(view.status, c.status);
    }
    // Each copy result goes only to the status line, so no message box was shown in any case.
    EXPECT_TRUE(ask.messages.empty());  // the status line, never a message box
}

TEST_F(ControllerTest, TheHandOffGetsTheSettingAndOnlyTheLatestCopysLateAnswerShows) {
    // The WineHandOff setting must reach the services unchanged, quotes included.
    writeProfileString(settings, "Config", "WineHandOff", "wine '/opt/my tools/tarvhandoff.exe'");
    start();
    controller.libraryChosen(0);
    // answerLater makes the fake keep each copy's hand-off callback instead of answering at once.
    services.answerLater = true;
    view.status.clear();
    controller.copy();
    controller.mirrorToggled(true);
    controller.copy();
    EXPECT_EQ(services.wineHandOff, "wine '/opt/my tools/tarvhandoff.exe'");
    ASSERT_EQ(services.lateAnswers.size(), 2u);
    EXPECT_EQ(view.status, "");  // nothing said before the helper answers
    // Only the latest copy's answer updates the status; the first copy's late answer is ignored.
    services.lateAnswers[0](HandOff::Taken);  // the first copy's answer comes too late
    EXPECT_EQ(view.status, "");
    services.lateAnswers[1](HandOff::NoHost);
    // The second copy was mirrored, so its NoHost answer shows the mirrored no-host text.
    EXPECT_EQ(view.status, uiText(Text::CopiedMirroredNoHost, "R1,chip"));
}

TEST_F(ControllerTest, TheFilterShowsTheMatchingRowsAndDownEntersTheList) {
    start();
    controller.libraryChosen(1);  // a, B, broken
    using Rows = std::vector<std::string>;
    // The count reads shown rows over all rows.
    EXPECT_EQ(view.visible, (Rows{"a", "B", "broken"}));
    EXPECT_EQ(view.filterCount, "3 / 3");
    // Matching ignores case and finds the text anywhere in the row: "b" matches B and broken, and
    // "x" matches nothing.
    const std::pair<const char*, Rows> cases[] = {
        {"b", {"B", "broken"}}, {"BRO", {"broken"}}, {"x", {}}, {"", {"a", "B", "broken"}}, {"B", {"B", "broken"}},
    };
    for (const auto& [text, rows] : cases) {
        controller.filterChanged(text);
        EXPECT_EQ(view.visible, rows) << text;
        EXPECT_EQ(view.filterCount, std::to_string(rows.size()) + " / 3") << text;
    }
    // Down in the box selects the first row shown (B, row 1 of the list).
    controller.partListEntered();
    // Down selects the first shown row; with "B" only B and broken show, and B is row 1 of the
    // full list.
    EXPECT_EQ(view.focusList, 1);
    EXPECT_EQ(view.partRow, 1);
    ASSERT_NE(controller.app().currentPart, nullptr);
    EXPECT_EQ(controller.app().currentPart->name.value_or(""), "B");
    // A selection the filter shows stays; nothing shown selects nothing.
    controller.filterChanged("ro");
    // With "ro" only broken, row 2, shows; a selected row that is shown stays selected when the
    // list is entered.
    controller.partSelected(2);
    controller.partListEntered();
    EXPECT_EQ(controller.window().partSelection, 2);
    controller.filterChanged("zz");
    // "zz" shows nothing, so entering the list selects nothing.
    controller.partSelected(-1);
    controller.partListEntered();
    EXPECT_EQ(controller.window().partSelection, -1);
    // Listing the same library again keeps the text; another library opens
    // with the field emptied and every part shown.
    controller.filterChanged("b");
    // Relisting the same library keeps the filter text and its matches.
    controller.libraryChosen(1);
    EXPECT_EQ(view.visible, (Rows{"B", "broken"}));
    view.calls.clear();
    controller.libraryChosen(0);
    // Another library clears the field exactly once and shows every part.
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "showFilterText ''"), 1);
    EXPECT_EQ(view.visible, Rows{"R1,chip"});
    EXPECT_EQ(view.filterCount, "1 / 1");
    controller.libraryChosen(1);
    EXPECT_EQ(view.filterCount, "3 / 3");
}

TEST(PartFilter, MatchesTheRowsAsShownIgnoringCase) {
    PartList list;
    list.add("R_0603");
    list.add("\x92\xef\x8d\x52");  // CP932 for 抵抗
    // A board placement is matched as it is shown, reference first, so "7  r" finds it.
    list.add("R_0805", "R7", 0);    // a board placement, shown "R7  R_0805"
    list.add("LED\xe2\x80\x93red");  // UTF-8 with an en dash
    PartFilter filter;
    // After reset the text is empty, so every row passes.
    filter.reset(&list, KicadFootprintLibrary);
    EXPECT_TRUE(filter.all());
    EXPECT_EQ(filter.count(), 4u);
    // "06031" is longer than any match and finds nothing; "r" finds rows 0, 2 and 3, the last
    // through "red".
    const std::pair<const char*, std::vector<uint32_t>> cases[] = {
        {"r_0", {0, 2}}, {"抵抗", {1}}, {"7  r", {2}}, {"\xe2\x80\x93RED", {3}}, {"0603", {0}}, {"06031", {}},
        {"r", {0, 2, 3}},
    };
    for (const auto& [text, rows] : cases) {
        filter.setText(text);
        EXPECT_EQ(filter.rows(), rows) << text;
        EXPECT_EQ(filter.count(), rows.size()) << text;
    }
    // Rows keep their list numbers both ways.
    filter.setText("r_0");
    // With "r_0" rows 0 and 2 show: shown row 1 is list row 2, and list row 1 is not shown.
    EXPECT_EQ(filter.listRowAt(1), 2);
    EXPECT_EQ(filter.listRowAt(2), -1);
    EXPECT_EQ(filter.visibleIndexOf(2), 1);
    EXPECT_EQ(filter.visibleIndexOf(1), -1);
    // Eagle names match as shown, their entities decoded.
    PartList eagle;
    eagle.add("LED-1&quot;");
    // Eagle names are matched after entity decoding: &quot; counts as a double quote, not as the
    // letters quot.
    filter.reset(&eagle, EagleLibrary);
    filter.setText("1\"");
    EXPECT_EQ(filter.count(), 1u);
    filter.setText("quot");
    EXPECT_EQ(filter.count(), 0u);
}

TEST(ShownRows, TheListShowsEveryRowOrWhatTheFilterLetsThroughAndMapsBothWays) {
    const PartList list = tarvtest::shownRowsSample();
    ShownRows rows;
    // Without a list there are no rows, and every lookup gives -1.
    EXPECT_EQ(rows.count(), 0u);
    EXPECT_EQ(rows.listRow(0), -1);
    EXPECT_EQ(rows.shownRow(0), -1);
    // An Eagle list shows the decoded texts, the board placement with its reference first.
    rows.setList(&list, EagleLibrary);
    ASSERT_EQ(rows.count(), 4u);
    const char* const shown[] = {"R_0603", "抵抗", "R7  R_0805", "LED-1\""};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows.text(i), shown[i]) << i;
    PartFilter filter;
    filter.reset(&list, EagleLibrary);
    // With "r", rows 0 and 2 pass, so shown row 1 is list row 2.
    filter.setText("r");
    rows.setFilter(&filter);
    ASSERT_EQ(rows.count(), 2u);
    EXPECT_EQ(rows.text(1), "R7  R_0805");
    // shown row -> list row, and list row -> shown row (-1: out of range or filtered out)
    const std::pair<int, int> toList[] = {{0, 0}, {1, 2}, {2, -1}, {-1, -1}};
    for (const auto& [from, to] : toList) EXPECT_EQ(rows.listRow(from), to) << from;
    const std::pair<int, int> toShown[] = {{0, 0}, {2, 1}, {1, -1}, {3, -1}, {4, -1}, {-1, -1}};
    for (const auto& [from, to] : toShown) EXPECT_EQ(rows.shownRow(from), to) << from;
    // A shown row past the end gives empty text.
    EXPECT_EQ(rows.text(2), "");
    // A new list shows all of its rows again.
    rows.setList(&list, EagleLibrary);
    // Setting the list again drops the filter and shows all four rows.
    EXPECT_EQ(rows.count(), 4u);
}

// ---- listing off the interface thread ------------------------------------------------

TEST_F(ControllerTest, ACancelledListingListsNothingAndSaysSo) {
    start();
    // The view's background run reports the listing as cancelled.
    view.cancelListing = true;
    controller.libraryChosen(1);
    EXPECT_TRUE(view.parts.empty());
    EXPECT_EQ(controller.app().libraryKind, NoLibrary);
    EXPECT_EQ(view.status, uiText(Text::ListingCancelled));
    EXPECT_FALSE(view.copyEnabled);
    // Every listing goes through the view's background run, with the file's size.
    const int runs = view.backgroundRuns;
    controller.libraryChosen(1);
    EXPECT_EQ(view.backgroundRuns, runs + 1);
    EXPECT_EQ(view.listedBytes, std::string(kThreeParts).size());
    EXPECT_EQ(view.parts.size(), 3u);
}

TEST(ReadControl, ACancelledJobReadsNoFurtherAndItsBytesAreCounted) {
    tarvtest::TempDir dir;
    std::string text;
    // 40000 lines of 12 to 16 bytes are well over 65536 bytes, so the file holds more than one
    // chunk.
    for (int i = 0; i < 40000; ++i) text += "GROUP:PART" + std::to_string(i) + "\n";
    const std::string path = dir.write("big.lib", text);
    ReadControl control;
    // The reader below counts into and checks this control while the scope lives, as the
    // expectations show.
    ReadControlScope scope(&control);
    LineReader in;
    ASSERT_TRUE(in.open(path, LineReader::Mode::Raw));
    std::string_view piece;
    std::size_t read = 0;
    ASSERT_TRUE(in.nextPiece(piece, 256));
    read += piece.size();
    // A 256-byte piece needs a whole 65536-byte chunk from the file, and bytesRead counts the
    // chunk.
    EXPECT_EQ(control.bytesRead.load(), 65536u);  // one chunk so far
    // After cancel the reader serves what it already buffered and reads no further chunk.
    control.cancel = true;
    while (in.nextPiece(piece, 256)) read += piece.size();
    // What was buffered is read out, then the file seems to end.
    EXPECT_EQ(read, 65536u);
    // The total read equals the one chunk, and the count never grows past it.
    EXPECT_EQ(control.bytesRead.load(), 65536u);
}

// ---- remembered between runs -----------------------------------------------------------

TEST_F(ControllerTest, TheLastLibraryPartAndPlaceAndTheRecentLibrariesComeBack) {
    std::filesystem::create_directories(dir.path("sub"));
    const std::string other = dir.write("sub/other.lib", kThreeParts);
    start();
    EXPECT_TRUE(view.windowShown);
    EXPECT_FALSE(view.placed.valid);  // nothing remembered yet
    // Recent entries start at combo index 2, after the two favourites.
    EXPECT_EQ(view.firstRecent, 2);
    // Browsing to other makes it the first recent entry and stores it as Recent/File1.
    ask.answers = {other};
    controller.browse();
    // The opened library is recent: below the favourites, marked, and the
    // field still shows the path without a selection.
    EXPECT_EQ(view.combo, (std::vector<std::string>{"single.lib", "three.lib", other}));
    EXPECT_EQ(view.firstRecent, 2);
    EXPECT_EQ(view.comboSelection, -1);
    EXPECT_EQ(view.editText, other);
    EXPECT_EQ(readProfileString(settings, "Recent", "File1", "", 4096), other);
    controller.partSelected(1);  // B
    // The geometry handed to the view is what closing saves and the next start places.
    view.geometry = WindowGeometry{12, 34, 900, 700, true, true};
    controller.windowClosed();
    EXPECT_EQ(readProfileString(settings, "Recent", "Library", "", 4096), other);
    // Closing stores the library on show and its selected part by name.
    EXPECT_EQ(readProfileString(settings, "Recent", "Part", "", 4096), "B");

    // The next start: the window where it was, the library and its part.
    hostConfig().reset();
    FakeView next;
    Controller again(services, ask, program, settings);
    ASSERT_TRUE(again.startUp());
    again.attachView(next);
    EXPECT_TRUE(next.placed.valid);
    EXPECT_EQ(next.placed.x, 12);
    EXPECT_EQ(next.placed.y, 34);
    EXPECT_EQ(next.placed.width, 900);
    EXPECT_EQ(next.placed.height, 700);
    EXPECT_TRUE(next.placed.maximised);
    EXPECT_EQ(next.combo, (std::vector<std::string>{"single.lib", "three.lib", other}));
    // The remembered library is the recent entry at combo index 2, and its part B, row 1, is
    // selected and loaded again.
    EXPECT_EQ(next.comboSelection, 2);
    EXPECT_EQ(next.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_EQ(next.partRow, 1);
    ASSERT_NE(again.app().currentPart, nullptr);
    EXPECT_EQ(again.app().currentPart->name.value_or(""), "B");
    EXPECT_TRUE(next.copyEnabled);

    // A favourite is chosen again as its entry; a library gone since is
    // forgotten and the first entry lists, as at a first start.
    writeProfileString(settings, "Recent", "Library", host + "three.lib");
    // A remembered favourite is reselected as combo entry 1; with no remembered part none is
    // selected.
    writeProfileString(settings, "Recent", "Part", "");
    FakeView third;
    Controller favourite(services, ask, program, settings);
    ASSERT_TRUE(favourite.startUp());
    favourite.attachView(third);
    EXPECT_EQ(third.comboSelection, 1);
    EXPECT_EQ(third.partRow, -1);
    // A remembered library that no longer exists falls back to entry 0, listed but with no part
    // selected.
    writeProfileString(settings, "Recent", "Library", host + "gone.lib");
    FakeView fourth;
    Controller gone(services, ask, program, settings);
    ASSERT_TRUE(gone.startUp());
    gone.attachView(fourth);
    EXPECT_EQ(fourth.comboSelection, 0);
    EXPECT_EQ(fourth.parts, std::vector<std::string>{"R1,chip"});
    EXPECT_EQ(gone.app().currentPart, nullptr);
}

TEST_F(ControllerTest, RecentLibrariesAreAFewNewestFirstWithoutFavourites) {
    start();
    std::vector<std::string> paths;
    // Seven libraries for at most kMaxRecentLibraries recent entries; the combo below holds five
    // of them.
    for (int i = 0; i < 7; ++i) paths.push_back(dir.write("lib" + std::to_string(i) + ".lib", kThreeParts));
    for (const std::string& p : paths) controller.libraryTextEntered(p);
    // After 0 to 6 the recent entries are paths 6, 5, 4, 3 and 2; entering paths[4] again moves it
    // to the top: 4, 6, 5, 3, 2.
    controller.libraryTextEntered(paths[4]);       // again: to the top, not twice
    controller.libraryTextEntered(host + "single.lib");  // a favourite: not recent
    controller.libraryTextEntered("notes.txt");    // nothing listed: not recent
    // The favourite and the unlisted notes.txt leave the recent entries unchanged.
    const std::vector<std::string> want{"single.lib", "three.lib", paths[4], paths[6], paths[5], paths[3], paths[2]};
    EXPECT_EQ(view.combo, want);
    ASSERT_EQ(controller.window().libraryEntries.size(), 2u + kMaxRecentLibraries);
    // Choosing a recent entry keeps it selected while it moves to the top.
    controller.libraryChosen(5);  // paths[3]
    // Combo entry 5 was paths[3]; choosing it moves it to index 2, and the selection follows it
    // there.
    EXPECT_EQ(view.combo[2], paths[3]);
    EXPECT_EQ(view.comboSelection, 2);
    EXPECT_EQ(controller.app().libraryPath, paths[3]);
}

// ---- the command line and a second start --------------------------------------------

TEST_F(ControllerTest, AFileOnTheCommandLineOpensAtStart) {
    std::filesystem::create_directories(dir.path("sub"));
    const std::string other = dir.write("sub/other.lib", kSinglePart);
    // Set before startUp; the start file opens like a typed path instead of the first favourite.
    controller.setStartFile(other);
    start();
    EXPECT_EQ(view.editText, other);
    EXPECT_EQ(view.comboSelection, -1);
    EXPECT_EQ(controller.app().libraryPath, other);
    // A one-part start file selects its part by itself.
    ASSERT_NE(controller.app().currentPart, nullptr);  // its single part selects itself
    EXPECT_EQ(view.title, "other.lib - TarvLibView");
}

TEST_F(ControllerTest, ASecondStartHandsItsFileToTheRunningViewer) {
    // The second start: the running viewer takes the file, nothing else happens.
    services.instanceFree = false;
    // The running instance takes the file, so the second start hands it over and raises nothing
    // itself.
    services.runningInstanceTakes = true;
    controller.setStartFile("/libraries/x.lib");
    EXPECT_FALSE(controller.startUp());
    EXPECT_EQ(services.handedOver, std::vector<std::string>{"/libraries/x.lib"});
    EXPECT_EQ(services.activations, 0);
    EXPECT_TRUE(ask.messages.empty());

    // The running viewer: it raises itself and opens what it is handed.
    services.instanceFree = true;
    FakeQuestions runningAsk;
    Controller running(services, runningAsk, program, settings);
    ASSERT_TRUE(running.startUp());
    running.attachView(view);
    // The running controller registers the hand-over callback during start-up.
    ASSERT_TRUE(services.onHandOver);
    view.calls.clear();
    // A handed file restores the window first, then opens as typed.
    services.onHandOver(host + "three.lib");
    EXPECT_EQ(view.calls.front(), "restore");
    EXPECT_EQ(view.editText, host + "three.lib");
    EXPECT_EQ(view.parts.size(), 3u);
    view.calls.clear();
    // A plain second start hands over an empty path, which only restores the window.
    services.onHandOver("");  // a plain second start only raises it
    EXPECT_EQ(view.calls, Calls{"restore"});
    // A file handed over while a listing runs opens once it has ended.
    view.duringListing = [&] { services.onHandOver(host + "single.lib"); };
    // The file handed over during this listing opens only once the listing ends, so single.lib is
    // on show at the end.
    running.libraryChosen(1);
    EXPECT_EQ(running.app().libraryPath, host + "single.lib");
    EXPECT_EQ(view.parts, std::vector<std::string>{"R1,chip"});
}

TEST_F(ControllerTest, AFileHandedOverWhileAModalWindowIsOpenWaitsUntilItHasClosed) {
    start();
    ASSERT_TRUE(services.onHandOver);
    // Drains what start-up left pending, so only the hand-over's retry is counted below.
    services.runPending();
    view.calls.clear();
    view.modal = true;
    services.onHandOver(host + "single.lib");
    // While a modal window is open nothing opens, and the second hand-over replaces the first.
    services.onHandOver(host + "three.lib");  // the last one handed over wins
    EXPECT_TRUE(view.calls.empty());
    // One look again is due, after kHandOverRetryMs; while the window still
    // waits for the user, it looks once more.
    ASSERT_EQ(services.pending.size(), 1u);
    EXPECT_EQ(services.pending[0].first, tarv::kHandOverRetryMs);
    // The retry is run by hand while the modal window is still open; it posts one more retry.
    auto look = std::move(services.pending[0].second);
    services.pending.clear();
    look();
    EXPECT_TRUE(view.calls.empty());
    ASSERT_EQ(services.pending.size(), 1u);
    // Once the modal window has closed, the retry restores the window and opens the last file
    // handed over.
    view.modal = false;
    services.runPending();
    EXPECT_EQ(view.calls.front(), "restore");
    EXPECT_EQ(controller.app().libraryPath, host + "three.lib");
    EXPECT_EQ(view.parts.size(), 3u);
}

TEST(CommandLine, FileAndLanguage) {
    struct Case {
        std::vector<std::string> args;
        std::string file, language, error;
        bool help;
    };
    // "--" ends the options, so -odd.lib is a file; a second file is an error, and --help sets
    // only the help flag.
    const Case cases[] = {
        {{}, "", "", "", false},
        {{"lib/a.lib"}, "lib/a.lib", "", "", false},
        {{"--lang", "en", "a.lib"}, "a.lib", "en", "", false},
        {{"--lang=ja"}, "", "ja", "", false},
        {{"--lang", "fr"}, "", "fr", "unknown language fr (ja or en)", false},
        {{"--lang"}, "", "", "--lang needs a language (ja or en)", false},
        {{"--", "-odd.lib"}, "-odd.lib", "", "", false},
        {{"-x"}, "", "", "unknown option -x", false},
        {{"a.lib", "b.lib"}, "a.lib", "", "only one file can be opened", false},
        {{"--help"}, "", "", "", true},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(line.file, c.file) << what;
        EXPECT_EQ(line.language, c.language) << what;
        EXPECT_EQ(line.error, c.error) << what;
        EXPECT_EQ(line.help, c.help) << what;
    }
    EXPECT_EQ(absolutePath("/a/b.lib"), "/a/b.lib");
    // A relative path gains a leading slash and keeps its file name at the end.
    const std::string made = absolutePath("b.lib");
    EXPECT_EQ(made.front(), '/');
    EXPECT_EQ(made.substr(made.size() - 6), "/b.lib");
}

TEST(CommandLine, TheLanguageIsTheOptionElseTheSettingElseTheLocale) {
    const Language ja = Language::Japanese, en = Language::English;
    struct Case {
        const char *option, *setting, *locale;
        Language want;
    };
    // The option wins over the setting, and the setting over the locale; the setting ignores case,
    // an unknown setting falls through to the locale, and only a locale whose language part is ja
    // gives Japanese, so jam_XX is English.
    const Case cases[] = {
        {"", "", "ja_JP.UTF-8", ja}, {"", "", "ja", ja},         {"", "", "en_US.UTF-8", en},
        {"", "", "C", en},           {"", "", "", en},           {"", "", "jam_XX", en},
        {"", "JA", "C", ja},         {"", "en", "ja_JP.UTF-8", en}, {"", "klingon", "ja_JP", ja},
        {"en", "ja", "ja_JP", en},   {"ja", "en", "C", ja},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseLanguage(c.option, c.setting, c.locale), c.want)
            << c.option << "|" << c.setting << "|" << c.locale;
}

// ---- finding the host configuration ----------------------------------------------

class DiscoverHostConfigTest : public ::testing::Test {
protected:
    // No settings file is written here; each test writes the files it needs.
    void SetUp() override {
        std::filesystem::create_directories(dir.path("prog"));
        std::filesystem::create_directories(dir.path("host"));
        root = dir.path();
        program = root + "prog/";
        settings = program + "TarvLibView.ini";
    }
    tarvtest::TempDir dir;
    std::string root, program, settings;
    FakeQuestions ask;
    AppState st;
};

TEST_F(DiscoverHostConfigTest, ConfiguredFileWithFontStartsSilently) {
    dir.write("host/tarv.ini", "");
    dir.write("host/tarvfont.dat", "f");
    // The TarvIni entry wins over a tarv.ini beside the program.
    dir.write("prog/tarv.ini", "");  // not used: the entry wins
    dir.write("prog/TarvLibView.ini", "[Config]\nTarvIni=" + root + "host/tarv.ini\n");
    EXPECT_EQ(discoverHostConfig(st, ask, program, settings), 0);
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_TRUE(ask.openCalls.empty());
    EXPECT_EQ(st.hostConfigPath, root + "host/tarv.ini");
    EXPECT_EQ(st.hostFolder, root + "host/");
    // The browse folder is the host folder without its trailing slash.
    EXPECT_EQ(st.browseFolder, root + "host");
}

TEST_F(DiscoverHostConfigTest, FilesBesideTheProgramStartSilentlyAndWriteNothing) {
    dir.write("prog/tarv.ini", "");
    dir.write("prog/tarvfont.dat", "f");
    EXPECT_EQ(discoverHostConfig(st, ask, program, settings), 0);
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_EQ(st.hostConfigPath, program + "tarv.ini");
    EXPECT_EQ(st.hostFolder, program);
    EXPECT_EQ(st.browseFolder, root + "prog");
    // Files found beside the program are used without writing a settings file.
    EXPECT_FALSE(std::filesystem::exists(settings));
}

TEST_F(DiscoverHostConfigTest, MissingFilesAskForTarvIni) {
    dir.write("host/tarv.ini", "");
    // The upper-case HOST.INI is refused: the extension must be .ini as written.
    dir.write("host/HOST.INI", "");
    const std::string selectIni = uiText(Text::SelectTarvIni), fontMissing = uiText(Text::FontMissing),
                      notIni = uiText(Text::NotIniFile), notChosen = uiText(Text::TarvIniNotChosen);
    struct Case {
        const char* what;
        bool iniBesideProgram;
        std::string answer;  // empty: cancel
        int result;
        std::vector<std::string> messages;
    };
    // A tarv.ini beside the program without a font says so before asking; with none at all
    // start-up asks outright; a refused file gives -2 and a cancel -1.
    const Case cases[] = {
        {"font missing, cancelled", true, "", -1, {fontMissing, notChosen}},
        {"no tarv.ini, cancelled", false, "", -1, {selectIni, notChosen}},
        {"upper-case extension refused", false, root + "host/HOST.INI", -2, {selectIni, notIni}},
        {"not an ini file", false, root + "host/tarv.ini.bak", -2, {selectIni, notIni}},
        {"chosen file accepted", true, root + "host/tarv.ini", 0, {fontMissing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no settings file and no tarv.ini beside the program, then writes
        // one only when the case asks for it.
        std::filesystem::remove(settings);
        std::filesystem::remove(program + "tarv.ini");
        if (c.iniBesideProgram) dir.write("prog/tarv.ini", "");
        ask.messages.clear();
        ask.openCalls.clear();
        if (!c.answer.empty()) ask.answers = {c.answer};
        // A fresh state per case, so no earlier case's paths carry over.
        st = AppState();

        EXPECT_EQ(discoverHostConfig(st, ask, program, settings), c.result);
        EXPECT_EQ(ask.messages, c.messages);
        ASSERT_EQ(ask.openCalls.size(), 1u);
        // The dialog opens in the program folder with no file preset.
        EXPECT_EQ(ask.openCalls[0].initialFolder, program);
        EXPECT_EQ(ask.openCalls[0].initialFile, "");
        EXPECT_EQ(ask.openCalls[0].filters, texts::hostConfigFilters());
        // The folder is the one looked at before asking.
        EXPECT_EQ(st.hostFolder, program);
        // Only an accepted file is stored as TarvIni; on failure no settings file is written.
        if (c.result == 0) {
            EXPECT_EQ(st.hostConfigPath, c.answer);
            EXPECT_EQ(readProfileString(settings, "Config", "TarvIni", "", 259), c.answer);
        } else {
            EXPECT_EQ(st.hostConfigPath, "");
            EXPECT_FALSE(std::filesystem::exists(settings));
        }
    }
}

TEST_F(DiscoverHostConfigTest, AChosenTarvIniMovesTheHostFolderAtOnce) {
    // Start-up asks (no tarv.ini anywhere known); the chosen file's
    // favourites list from its own folder in the same run.
    dir.write("host/tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\n");
    dir.write("host/tarvfont.dat", "f");
    dir.write("host/single.lib", kSinglePart);
    FakeServices services;
    FakeView view;
    // No tarv.ini is known, so start-up asks, and the queued answer is taken.
    ask.answers = {root + "host/tarv.ini"};
    Controller controller(services, ask, program, settings);
    // The host folder moves to the chosen file's folder within the same start-up, so its favourite
    // lists from there.
    ASSERT_TRUE(controller.startUp());
    EXPECT_EQ(controller.app().hostFolder, root + "host/");
    controller.attachView(view);
    EXPECT_EQ(view.parts, std::vector<std::string>{"R1,chip"});
    // This fixture has no TearDown for the shared font path and host configuration, so they are
    // reset here.
    setStrokeFontPath("");
    hostConfig().reset();
}

TEST_F(DiscoverHostConfigTest, TopViewKeyIsReadByName) {
    dir.write("prog/tarv.ini", "");
    dir.write("prog/tarvfont.dat", "f");
    // Names are read without regard to case but need the VK_ prefix; a name without it, an empty
    // one, or VK_F1, which is not offered, gives the default index 4; NONE gives 0.
    const std::pair<const char*, int> cases[] = {
        {"vk_f9", 8}, {"F9", 4}, {"", 4}, {"NONE", 0}, {"VK_F12", 11}, {"VK_F1", 4},
    };
    for (const auto& [value, index] : cases) {
        dir.write("prog/TarvLibView.ini", std::string("[Config]\nTopViewKey=") + value + "\n");
        // Zeroed first, so each result comes from the file.
        st.topmostKeyIndex = 0;
        EXPECT_EQ(discoverHostConfig(st, ask, program, settings), 0);
        EXPECT_EQ(st.topmostKeyIndex, index) << value;
    }
    // Without the key the current index stays.
    std::filesystem::remove(settings);
    // With no settings file the key is absent, and the current index, 9, is left unchanged.
    st.topmostKeyIndex = 9;
    EXPECT_EQ(discoverHostConfig(st, ask, program, settings), 0);
    EXPECT_EQ(st.topmostKeyIndex, 9);
}

}  // namespace
