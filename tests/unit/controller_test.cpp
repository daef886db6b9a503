// The viewer's behaviour over a fake view, fake questions and fake services,
// with no toolkit: start-up, library choice, part selection, copying, the
// settings menu, the usage text and the bring-to-front key.
#include <gtest/gtest.h>

#include <filesystem>

#include "ControllerFakes.h"
#include "TestUtil.h"
#include "app/Controller.h"
#include "app/Startup.h"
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
    void SetUp() override {
        std::filesystem::create_directories(dir.path("prog"));
        host = dir.path();
        program = dir.path("prog/");
        settings = program + "TarvLibView.ini";
        dir.write("tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\nFileName:three.lib\n");
        dir.write("tarvfont.dat", "font");
        dir.write("single.lib", kSinglePart);
        dir.write("three.lib", kThreeParts);
        writeProfileString(settings, "Config", "TarvIni", host + "tarv.ini");
        hostConfig().reset();
    }
    void TearDown() override {
        setStrokeFontPath("");
        hostConfig().reset();
    }

    // Starts the controller and attaches the view; the calls start afresh.
    void start() {
        ASSERT_TRUE(controller.startUp());
        controller.attachView(view);
        view.calls.clear();
    }

    tarvtest::TempDir dir;
    std::string host, program, settings;
    FakeQuestions ask;
    FakeServices services;
    FakeView view;
    Controller controller{services, ask, dir.path("prog/"), dir.path("prog/TarvLibView.ini")};
};

TEST_F(ControllerTest, StartListsTheFirstLibraryWithoutLoadingIt) {
    ASSERT_TRUE(controller.startUp());
    controller.attachView(view);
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
    services.instanceFree = false;
    EXPECT_FALSE(controller.startUp());
    EXPECT_EQ(services.activations, 1);
    EXPECT_TRUE(ask.messages.empty());
}

TEST_F(ControllerTest, AStartWithoutTarvIniEndsWhenTheQuestionIsCancelled) {
    std::filesystem::remove(settings);
    EXPECT_FALSE(controller.startUp());
    EXPECT_EQ(ask.messages, std::vector<std::string>{uiText(Text::SelectTarvIni)});
    EXPECT_EQ(ask.openCalls.size(), 1u);
    EXPECT_TRUE(hostConfig().libraryFiles.empty());
}

TEST_F(ControllerTest, LibraryChoiceListsAndSelectsASinglePart) {
    start();
    controller.libraryChosen(1);
    EXPECT_EQ(view.calls, (Calls{"fillParts 3", "disableCopy", "clearPreview"}));
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_EQ(controller.app().libraryPath, host + "three.lib");
    EXPECT_EQ(controller.app().libraryKind, NativeLibrary);

    view.calls.clear();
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

    controller.browse();  // cancelled
    ASSERT_EQ(ask.openCalls.size(), 1u);
    EXPECT_EQ(ask.openCalls[0].filters, texts::libraryFilters());
    EXPECT_EQ(ask.openCalls[0].initialFolder, dir.path().substr(0, dir.path().size() - 1));
    EXPECT_TRUE(view.calls.empty());

    ask.answers = {chosen};
    controller.browse();
    EXPECT_EQ(view.comboSelection, -1);
    EXPECT_EQ(view.editText, chosen);
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_EQ(controller.app().libraryPath, chosen);
    EXPECT_EQ(controller.app().browseFolder, host + "sub");

    ask.answers = {notLibrary};
    controller.browse();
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
    controller.libraryTextEntered("three.lib");
    EXPECT_EQ(view.calls, (Calls{"selectLibrary -1", "fillParts 3", "disableCopy", "clearPreview"}));
    EXPECT_EQ(controller.app().libraryPath, host + "three.lib");
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_TRUE(services.clipboard.empty());
    EXPECT_EQ(services.handOffs, 0);

    // A typed single-part library selects its part, still without copying.
    controller.libraryTextEntered(host + "single.lib");
    ASSERT_NE(controller.app().currentPart, nullptr);
    EXPECT_TRUE(services.clipboard.empty());
    EXPECT_EQ(services.handOffs, 0);
}

TEST_F(ControllerTest, CopyPlainOrMirroredHandsOffOnlyAfterACopy) {
    start();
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
    const Case cases[] = {{false, 0, 1}, {true, 0, 2}, {false, -4, 2}, {true, -5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mirrored) + " " + std::to_string(c.clipboardResult));
        controller.mirrorToggled(c.mirrored);
        services.clipboardResult = c.clipboardResult;
        controller.copy();
        EXPECT_EQ(services.clipboard, clipboardBlock(part, c.mirrored));
        EXPECT_EQ(services.handOffs, c.handOffs);
    }
    EXPECT_NE(clipboardBlock(part, true), clipboardBlock(part, false));
    // A failed copy is silent.
    EXPECT_TRUE(ask.messages.empty());
}

TEST_F(ControllerTest, SettingsMenuOffersItsCommandsWithTheKeyChecked) {
    start();
    controller.app().topmostKeyIndex = 8;
    std::vector<MenuItem> menu = controller.settingsMenu();
    ASSERT_EQ(menu.size(), 5u);
    std::vector<std::string> titles;
    for (const MenuItem& m : menu) titles.push_back(m.text.empty() ? "-" : m.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"tarv.iniファイル設定", "最前面表示キー",
                                                "ライブラリキャッシュクリア", "-", "使用方法"}));
    EXPECT_EQ(menu[0].command, kCommandHostConfig);
    EXPECT_EQ(menu[2].command, kCommandClearCache);
    EXPECT_EQ(menu[4].command, kCommandUsage);
    std::vector<std::string> keys;
    std::string checked;
    for (const MenuItem& k : menu[1].submenu) {
        keys.push_back(std::to_string(k.command) + ":" + k.text);
        if (k.checked) checked += k.text;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"11:NONE", "12:F2", "13:F3", "14:F4", "15:F5", "16:F6", "17:F7",
                                              "18:F8", "19:F9", "20:F10", "21:F11", "22:F12"}));
    EXPECT_EQ(checked, "F9");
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
    const Case cases[] = {
        {"no command", 0, "", -1, {}, before, 4, ""},
        {"tarv.ini cancelled", kCommandHostConfig, "", -1, {}, before, 4, ""},
        {"not an ini", kCommandHostConfig, host + "single.lib", -2, {uiText(Text::NotIniFile)}, "", 4, ""},
        {"no font beside it", kCommandHostConfig, fontless, -3, {uiText(Text::FontMissing)}, fontless, 4, ""},
        {"key F9", 19, "", -1, {}, before, 8, "VK_F9"},
        {"key NONE", kCommandKeyNone, "", -1, {}, before, 0, "NONE"},
        {"clear cache", kCommandClearCache, "", -1, {}, before, 0, "NONE"},
        {"usage", kCommandUsage, "", -1, {usage}, before, 0, "NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.app().hostConfigPath = before;
        ask.messages.clear();
        ask.openCalls.clear();
        ask.menuAnswer = c.command;
        if (!c.answer.empty()) ask.answers = {c.answer};
        EXPECT_EQ(controller.showSettingsMenu(), c.result);
        EXPECT_EQ(ask.messages, c.messages);
        EXPECT_EQ(controller.app().hostConfigPath, c.hostConfigPath);
        EXPECT_EQ(controller.app().topmostKeyIndex, c.keyIndex);
        EXPECT_EQ(readProfileString(settings, "Config", "TopViewKey", "", 15), c.storedKey);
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
    ask.menuAnswer = kCommandHostConfig;
    ask.answers = {fontless};
    controller.settings();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(hostConfig().libraryFiles.size(), 2u);

    // ...a good one is stored, and the combo, the list and the host folder
    // follow the new file at once.
    ask.answers = {good};
    ask.messages.clear();
    controller.settings();
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_EQ(readProfileString(settings, "Config", "TarvIni", "", 259), good);
    EXPECT_EQ(controller.app().hostFolder, host + "good/");
    EXPECT_EQ(view.calls, (Calls{"clearPreview", "fillCombo", "fillParts 3", "disableCopy"}));
    EXPECT_EQ(view.combo, std::vector<std::string>{"other.lib"});
    EXPECT_EQ(view.parts, (std::vector<std::string>{"a", "B", "broken"}));
    EXPECT_EQ(controller.app().libraryPath, host + "good/other.lib");
    EXPECT_EQ(controller.app().currentPart, nullptr);
}

TEST_F(ControllerTest, TheFontIsTakenBesideTarvIniFirstThenBesideTheProgram) {
    dir.write("prog/tarvfont.dat", "program font");
    start();
    EXPECT_EQ(strokeFontPath(), host + "tarvfont.dat");
    std::filesystem::create_directories(dir.path("bare"));
    controller.app().hostConfigPath = dir.write("bare/tarv.ini", "");
    controller.applyHostConfig();
    EXPECT_EQ(strokeFontPath(), program + "tarvfont.dat");
    EXPECT_EQ(controller.app().hostFolder, host + "bare/");
}

TEST_F(ControllerTest, HeldF1ShowsOneUsageBox) {
    start();
    services.keyDown = kVirtualKeyF1;
    int ticksDuringBox = 0;
    ask.duringMessage = [&] {
        // The box is open: the timer keeps running and F1 is still held.
        EXPECT_TRUE(controller.app().helpOpen);
        for (int i = 0; i < 3; ++i) {
            controller.timerTick();
            ++ticksDuringBox;
        }
        EXPECT_TRUE(services.pending.empty());
    };
    controller.timerTick();
    controller.timerTick();  // before the posted request runs
    EXPECT_EQ(services.pending.size(), 1u);
    services.runPending();
    EXPECT_EQ(ticksDuringBox, 3);
    EXPECT_EQ(ask.messages, std::vector<std::string>{texts::usageText()});
    EXPECT_FALSE(controller.app().helpOpen);

    // Not in front: F1 does nothing.
    ask.messages.clear();
    view.foreground = false;
    controller.timerTick();
    services.runPending();
    EXPECT_TRUE(ask.messages.empty());

    // Without a readable keyboard the key event of the window opens the box.
    controller.helpKeyPressed();
    EXPECT_TRUE(ask.messages.empty());
    services.keyboard = false;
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
        controller.timerTick();  // still held while the first raise runs
        if (!c.calls.empty()) {
            ASSERT_EQ(services.pending.size(), 1u);
            EXPECT_EQ(services.pending[0].first, 100);
            EXPECT_TRUE(controller.window().raising);
        }
        services.runPending();
        EXPECT_EQ(view.calls, c.calls);
        EXPECT_FALSE(controller.window().raising);
    }
}

TEST_F(ControllerTest, ExitClosesAndStopsTheTimer) {
    start();
    controller.closeRequested();
    controller.windowClosed();
    EXPECT_EQ(view.calls, (Calls{"close", "stopTimer"}));
    EXPECT_FALSE(controller.window().timerRunning);
}

TEST_F(ControllerTest, APendingActionOutlivingTheControllerDoesNothing) {
    FakeView other;
    {
        Controller shortLived(services, ask, program, settings);
        ASSERT_TRUE(shortLived.startUp());
        shortLived.attachView(other);
        other.foreground = false;
        services.keyDown = 0x74;
        shortLived.timerTick();
    }
    other.calls.clear();
    services.runPending();
    EXPECT_TRUE(other.calls.empty());
}

// ---- finding the host configuration ----------------------------------------------

class DiscoverHostConfigTest : public ::testing::Test {
protected:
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
    dir.write("prog/tarv.ini", "");  // not used: the entry wins
    dir.write("prog/TarvLibView.ini", "[Config]\nTarvIni=" + root + "host/tarv.ini\n");
    EXPECT_EQ(discoverHostConfig(st, ask, program, settings), 0);
    EXPECT_TRUE(ask.messages.empty());
    EXPECT_TRUE(ask.openCalls.empty());
    EXPECT_EQ(st.hostConfigPath, root + "host/tarv.ini");
    EXPECT_EQ(st.hostFolder, root + "host/");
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
    EXPECT_FALSE(std::filesystem::exists(settings));
}

TEST_F(DiscoverHostConfigTest, MissingFilesAskForTarvIni) {
    dir.write("host/tarv.ini", "");
    dir.write("host/HOST.INI", "");
    const std::string selectIni = uiText(Text::SelectTarvIni), fontMissing = uiText(Text::FontMissing),
                      notIni = uiText(Text::NotIniFile);
    struct Case {
        const char* what;
        bool iniBesideProgram;
        std::string answer;  // empty: cancel
        int result;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"font missing, cancelled", true, "", -1, {fontMissing}},
        {"no tarv.ini, cancelled", false, "", -1, {selectIni}},
        {"upper-case extension refused", false, root + "host/HOST.INI", -2, {selectIni, notIni}},
        {"not an ini file", false, root + "host/tarv.ini.bak", -2, {selectIni, notIni}},
        {"chosen file accepted", true, root + "host/tarv.ini", 0, {fontMissing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(settings);
        std::filesystem::remove(program + "tarv.ini");
        if (c.iniBesideProgram) dir.write("prog/tarv.ini", "");
        ask.messages.clear();
        ask.openCalls.clear();
        if (!c.answer.empty()) ask.answers = {c.answer};
        st = AppState();

        EXPECT_EQ(discoverHostConfig(st, ask, program, settings), c.result);
        EXPECT_EQ(ask.messages, c.messages);
        ASSERT_EQ(ask.openCalls.size(), 1u);
        EXPECT_EQ(ask.openCalls[0].initialFolder, program);
        EXPECT_EQ(ask.openCalls[0].initialFile, "");
        EXPECT_EQ(ask.openCalls[0].filters, texts::hostConfigFilters());
        // The folder is the one looked at before asking.
        EXPECT_EQ(st.hostFolder, program);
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
    ask.answers = {root + "host/tarv.ini"};
    Controller controller(services, ask, program, settings);
    ASSERT_TRUE(controller.startUp());
    EXPECT_EQ(controller.app().hostFolder, root + "host/");
    controller.attachView(view);
    EXPECT_EQ(view.parts, std::vector<std::string>{"R1,chip"});
    setStrokeFontPath("");
    hostConfig().reset();
}

TEST_F(DiscoverHostConfigTest, TopViewKeyIsReadByName) {
    dir.write("prog/tarv.ini", "");
    dir.write("prog/tarvfont.dat", "f");
    const std::pair<const char*, int> cases[] = {
        {"vk_f9", 8}, {"F9", 4}, {"", 4}, {"NONE", 0}, {"VK_F12", 11}, {"VK_F1", 4},
    };
    for (const auto& [value, index] : cases) {
        dir.write("prog/TarvLibView.ini", std::string("[Config]\nTopViewKey=") + value + "\n");
        st.topmostKeyIndex = 0;
        EXPECT_EQ(discoverHostConfig(st, ask, program, settings), 0);
        EXPECT_EQ(st.topmostKeyIndex, index) << value;
    }
    // Without the key the current index stays.
    std::filesystem::remove(settings);
    st.topmostKeyIndex = 9;
    EXPECT_EQ(discoverHostConfig(st, ask, program, settings), 0);
    EXPECT_EQ(st.topmostKeyIndex, 9);
}

}  // namespace
