// The right click on "..." through the controller: the chooser's dialog over
// a fake view, the library from the local HTTPS test server, the part list,
// loading with the CRC check, and clearing the cache from the settings menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ControllerFakes.h"
#include "LocalHttpsServer.h"
#include "TestUtil.h"
#include "ZipBuilder.h"
#include "app/Controller.h"
#include "app/LibraryChooser.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

using Calls = std::vector<std::string>;
using Names = std::vector<std::string>;

const char* kModule =
    "(module R_0603 (layer F.Cu)\n"
    "  (pad 1 smd rect (at -0.8 0) (size 0.8 0.9) (layers F.Cu F.Paste F.Mask))\n"
    ")\n";

// The main view with the chooser's dialog and progress window.
struct OnlineView : tarvtest::FakeView, LibraryChooserView {
    // Returned by every showLibraryDialog call; as the tests use it, {true, n} picks dialog row n
    // and {false, -1} cancels.
    LibraryDialogAnswer answer;
    // -1 means no right click; any other row is passed to the dialog's right-click callback once,
    // before the dialog answers.
    int rightClickRow = -1;  // clicked while the dialog is open
    // Counts the runs of work under the progress window; one chosen online library makes two of
    // them in the first test.
    int progressRuns = 0;
    LibraryChooserView* libraryChooserView() override { return this; }
    // Runs the work at once on the calling thread with a default FetchControl, so nothing is ever
    // cancelled, and hands back the work's own result.
    int runWithProgress(const std::string&, const std::function<int(const FetchControl&)>& work) override {
        ++progressRuns;
        return work(FetchControl());
    }
    // The library names, the initial row and the text are ignored; the dialog's whole behaviour is
    // the optional right click and the preset answer.
    LibraryDialogAnswer showLibraryDialog(const Names&, int, const std::string&,
                                          const std::function<void(int)>& onRightClick) override {
        if (rightClickRow >= 0) onRightClick(rightClickRow);
        return answer;
    }
};

// One local HTTPS server serves the whole suite, while every test gets a fresh temporary folder,
// fake services, fake questions, view and controller.
class ControllerOnlineTest : public ::testing::Test {
protected:
    // The server lives across tests, so SetUp must empty its recorded requests and answers to keep
    // one test from seeing another's traffic.
    static void SetUpTestSuite() { server = new tarvtest::LocalHttpsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->running());
        server->clearRequests();
        server->clearAnswers();
        // The repository list is a complete raw HTTP response: status line, empty header block,
        // then a JSON array of three names, each with an extra x key beside the name.
        server->files().write("repos.response", "HTTP/1.0 200 OK\r\n\r\n[{\"name\":\"Good.pretty\",\"x\":1},"
                                                "{\"name\":\"Crc.pretty\",\"x\":1},{\"name\":\"None.pretty\",\"x\":1}]");
        // The Good archive holds one footprint inside a -master folder; listing it yields the
        // single part R_0603, with no folder in the name.
        server->files().write("Good.pretty.zip",
                              tarvtest::ZipBuilder().add("Good.pretty-master/R_0603.kicad_mod", kModule).bytes());
        // The first entry, built with the extra arguments, is the one whose load reports the CRC
        // error in the test below; the plain X entry loads.
        server->files().write("Crc.pretty.zip",
                              tarvtest::ZipBuilder().add("C/R_0603.kicad_mod", kModule, 8, 1).add("C/X.kicad_mod", kModule).bytes());
        // The online library list is shared state, so it is emptied here and in TearDown.
        onlineLibraryList() = LibraryList();
        std::filesystem::create_directories(dir.path("prog"));
        // The favourites name none.lib, which is never written in this folder.
        dir.write("tarv.ini", "[LibraryFiles]\nFileName:none.lib\n");
        dir.write("tarvfont.dat", "font");
        std::string settings = dir.path("prog/TarvLibView.ini");
        writeProfileString(settings, "Config", "TarvIni", dir.path("tarv.ini"));
        // Rewrites the whole settings file: TarvIni points at the temporary tarv.ini, and the
        // Online section sends both hosts to localhost on the server's port with the server's CA
        // file.
        dir.write("prog/TarvLibView.ini", "[Config]\nTarvIni=" + dir.path("tarv.ini") +
                                              "\n[Online]\nApiHost=localhost\nArchiveHost=localhost\nPort=" +
                                              std::to_string(server->port()) + "\nCaFile=" + server->caFile() + "\n");
        // The host configuration is shared state; resetting it makes startUp read the tarv.ini
        // written just above.
        hostConfig().reset();
        ASSERT_TRUE(controller.startUp());
        controller.attachView(view);
        // Only the calls made by the test itself are checked.
        view.calls.clear();
    }
    void TearDown() override {
        onlineLibraryList() = LibraryList();
        setStrokeFontPath("");
        hostConfig().reset();
    }
    // Path of a file in the program folder's ModCash cache, where downloaded archives such as
    // Good.pretty.zip and the index ModIds.idx are kept.
    std::string cached(const std::string& name) { return dir.path("prog/ModCash/" + name); }

    static tarvtest::LocalHttpsServer* server;
    tarvtest::TempDir dir;
    tarvtest::FakeQuestions ask;
    tarvtest::FakeServices services;
    OnlineView view;
    // Declared after dir: members are built in declaration order, so dir exists when its paths are
    // taken here.
    Controller controller{services, ask, dir.path("prog/"), dir.path("prog/TarvLibView.ini")};
};
tarvtest::LocalHttpsServer* ControllerOnlineTest::server = nullptr;

TEST_F(ControllerOnlineTest, AChosenLibraryFillsThePartListAndItsSinglePartLoads) {
    // Row 1 of the dialog is Good, in the row order given by the existing comment.
    view.answer = {true, 1};  // Crc, Good, None
    controller.onlineLibraryRequest();
    // The library field is set without a combo selection, the single part is listed and then
    // selected, loaded and shown, and Copy is enabled last.
    EXPECT_EQ(view.calls, (Calls{"clearPreview", "selectLibrary -1", "fillParts 1", "disableCopy", "selectPart 0",
                                 "clearPreview", "showPart", "enableCopy"}));
    EXPECT_EQ(view.parts, Names{"R_0603"});
    // The library field names the library on show.
    EXPECT_EQ(view.editText, "Good");
    EXPECT_EQ(controller.window().libraryEditText, "Good");
    EXPECT_EQ(controller.app().libraryKind, OnlineLibrary);
    EXPECT_EQ(controller.app().libraryPath, cached("Good.pretty.zip"));
    ASSERT_NE(controller.app().currentPart, nullptr);
    EXPECT_EQ(view.progressRuns, 2);
    EXPECT_TRUE(ask.messages.empty());

    // The settings menu's cache clearing deletes the archive and the index,
    // and the parts of the library on show, which could no longer load, go.
    // It asks first: No keeps everything.
    view.calls.clear();
    // The fake menu answers with the clear-cache command, and ask.yes answers the confirmation
    // question that follows.
    ask.menuAnswer = kCommandClearCache;
    ask.yes = false;
    // Answered No: the question was asked, and the archive and the loaded part both stay.
    controller.settings();
    EXPECT_EQ(ask.messages, Names{uiText(Text::ClearCacheQuestion)});
    EXPECT_TRUE(std::filesystem::exists(cached("Good.pretty.zip")));
    ASSERT_NE(controller.app().currentPart, nullptr);
    view.calls.clear();
    ask.yes = true;
    // Answered Yes: the archive and the index are deleted, and because the library on show was in
    // the cache, its list is emptied and the part dropped.
    controller.settings();
    EXPECT_FALSE(std::filesystem::exists(cached("Good.pretty.zip")));
    EXPECT_FALSE(std::filesystem::exists(cached("ModIds.idx")));
    EXPECT_EQ(view.calls, (Calls{"clearPreview", "fillParts 0", "disableCopy"}));
    EXPECT_EQ(controller.app().currentPart, nullptr);
}

TEST_F(ControllerOnlineTest, TheSettingsMenuOpensTheOnlineLibrariesToo) {
    view.answer = {true, 1};  // Good
    // The settings menu's online entry opens the same dialog, so the same preset answer applies.
    ask.menuAnswer = kCommandOnlineLibraries;
    controller.settings();
    EXPECT_EQ(view.parts, Names{"R_0603"});
    EXPECT_EQ(controller.app().libraryKind, OnlineLibrary);
    EXPECT_EQ(controller.app().libraryPath, cached("Good.pretty.zip"));
}

TEST_F(ControllerOnlineTest, ClearingTheLibraryOnShowInTheDialogEmptiesThePartList) {
    view.answer = {true, 1};
    controller.onlineLibraryRequest();
    ASSERT_EQ(view.parts, Names{"R_0603"});
    // Another library is cleared: the list stays.
    view.calls.clear();
    ask.yes = true;
    // A right click on row 0 asks to clear Crc; since Crc is not on show, clearing it makes no
    // view calls.
    view.rightClickRow = 0;  // Crc
    view.answer = {false, -1};
    // The dialog is cancelled after the right click, so no library is opened either.
    controller.onlineLibraryRequest();
    EXPECT_TRUE(view.calls.empty());
    // The library on show is cleared, then the dialog cancelled.
    view.rightClickRow = 1;  // Good
    // This time the right click hits the library on show, so its cached archive goes and the part
    // list empties even though the dialog is then cancelled.
    controller.onlineLibraryRequest();
    // Each right click asked one question naming its library.
    EXPECT_EQ(ask.messages, (Names{"Crc をクリアしますか？", "Good をクリアしますか？"}));
    EXPECT_FALSE(std::filesystem::exists(cached("Good.pretty.zip")));
    EXPECT_EQ(view.calls, (Calls{"clearPreview", "fillParts 0", "disableCopy"}));
    EXPECT_TRUE(view.parts.empty());
    EXPECT_EQ(controller.app().currentPart, nullptr);
}

TEST_F(ControllerOnlineTest, AFootprintFailingItsCrcSaysSoAndLoadsNoPart) {
    // Row 0 is Crc.
    view.answer = {true, 0};
    controller.onlineLibraryRequest();
    EXPECT_EQ(view.parts, (Names{"R_0603", "X"}));
    // Row 0 is the entry built to fail its CRC: one message, no part, Copy stays disabled.
    controller.partSelected(0);
    EXPECT_EQ(ask.messages, Names{"CRCエラー"});
    EXPECT_EQ(controller.app().currentPart, nullptr);
    EXPECT_FALSE(view.copyEnabled);
    // The other entry of the same archive still loads, so one bad entry does not spoil the rest.
    controller.partSelected(1);
    EXPECT_NE(controller.app().currentPart, nullptr);
}

TEST_F(ControllerOnlineTest, ALibraryThatCannotBeHadLeavesTheWindowAsItWas) {
    view.answer = {true, 1};  // Good
    controller.onlineLibraryRequest();
    ASSERT_EQ(view.parts, Names{"R_0603"});
    view.calls.clear();
    // The dialog still lists None, but its archive is not served, so the request fails with 404.
    view.answer = {true, 2};  // None: the server has no archive
    controller.onlineLibraryRequest();
    // Two messages follow: the refused HTTP request first, then that the library is not there.
    EXPECT_EQ(ask.messages, (Names{"サービスがリクエストを拒否しました (HTTP 404)", "ライブラリがありません"}));
    // The failed choice makes no view call, and the earlier library, its part and its path all
    // stay.
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(view.parts, Names{"R_0603"});
    EXPECT_EQ(view.editText, "Good");
    EXPECT_EQ(controller.app().libraryKind, OnlineLibrary);
    EXPECT_EQ(controller.app().libraryPath, cached("Good.pretty.zip"));
    EXPECT_NE(controller.app().currentPart, nullptr);
    // Cancelled: the same.
    view.answer = {false, -1};
    controller.onlineLibraryRequest();
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(ControllerOnlineTest, AnEntryOfAnotherCompressionMethodSaysSo) {
    // The first entry carries compression method 99, which the reader names in its message; the
    // second entry is plain.
    server->files().write("Odd.pretty.zip", tarvtest::ZipBuilder().add("O/R_0603.kicad_mod", kModule, 99)
                                                .add("O/X.kicad_mod", kModule).bytes());
    // The repository list is replaced so the dialog offers only Odd, at row 0.
    server->files().write("repos.response", "HTTP/1.0 200 OK\r\n\r\n[{\"name\":\"Odd.pretty\"}]");
    view.answer = {true, 0};
    controller.onlineLibraryRequest();
    ASSERT_EQ(view.parts, (Names{"R_0603", "X"}));
    controller.partSelected(0);
    EXPECT_EQ(ask.messages, Names{"この部品は読めない形式で格納されています (compression method 99)"});
    EXPECT_EQ(controller.app().currentPart, nullptr);
    controller.partSelected(1);
    EXPECT_NE(controller.app().currentPart, nullptr);
}

}  // namespace
