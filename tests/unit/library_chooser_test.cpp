// The library selection dialog and the opening of an online library, with
// a fake view, against the local HTTPS test server.
#include <gtest/gtest.h>

#include <fstream>

#include "ControllerFakes.h"
#include "LocalHttpsServer.h"
#include "app/LibraryChooser.h"
#include "TestUtil.h"
#include "ZipBuilder.h"

using namespace tarv;

namespace {

using Names = std::vector<std::string>;

// Answers the dialog as the test says and records what was shown; the
// messages and questions go to the fake questions.
struct FakeView : LibraryChooserView {
    Names dialogNames, progressTitles;
    std::string dialogNote;
    int dialogSelected = -2;
    LibraryDialogAnswer answer;
    // When non-negative, this row is handed to the chooser's right-click callback before the
    // answer returns, as a click made while the dialog is open.
    int rightClickRow = -1;  // clicked while the dialog is open
    // Only work run under the download progress title is cancelled; fetching the list under any
    // other title still runs normally.
    bool cancelDownloads = false;
    tarvtest::FakeQuestions ask;
    // A reference into ask, so whatever the fake questions record can be read as view.messages.
    Names& messages = ask.messages;

    int runWithProgress(const std::string& title,
                        const std::function<int(const FetchControl&)>& work) override {
        progressTitles.push_back(title);
        // The flag is set before work starts, so a cancelled download sees it at its first check.
        // The atomic can live on this frame because work is called synchronously.
        std::atomic<bool> cancel{cancelDownloads && title == uiText(Text::DownloadProgress)};
        FetchControl control;
        control.cancel = &cancel;
        return work(control);
    }
    LibraryDialogAnswer showLibraryDialog(const Names& names, int selected, const std::string& note,
                                          const std::function<void(int)>& onRightClick) override {
        dialogNames = names;
        dialogSelected = selected;
        dialogNote = note;
        // The callback runs inside the dialog call, so its question and any cache clearing finish
        // before the answer is returned.
        if (rightClickRow >= 0) onRightClick(rightClickRow);
        return answer;
    }
};

class LibraryChooserTest : public ::testing::Test {
protected:
    // One server serves the whole suite; SetUp resets its requests, answers and files so each test
    // starts from the same state.
    static void SetUpTestSuite() { server = new tarvtest::LocalHttpsServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->running());
        server->clearRequests();
        server->clearAnswers();
        server->clearAnswers();
        server->files().write("repos.response",
                              "HTTP/1.0 200 OK\r\n\r\n[{\"name\":\"Zeta.pretty\",\"x\":1},"
                              "{\"name\":\"alpha.pretty\",\"x\":1},{\"name\":\"Beta.pretty\",\"x\":1}]");
        // Only Beta gets an archive, whose single entry under Beta.pretty-master opens as the part
        // B.
        server->files().write("Beta.pretty.zip",
                              tarvtest::ZipBuilder().add("Beta.pretty-master/B.kicad_mod", "x", 0).bytes());
        // The online list is process-wide, so it is cleared here and in TearDown so that each test
        // fetches it afresh.
        onlineLibraryList() = LibraryList();
        context.settings.apiHost = context.settings.archiveHost = "localhost";
        context.settings.port = server->port();
        context.settings.caFile = server->caFile();
        // Bounds the stalled-response case below to about two seconds.
        context.settings.timeoutMs = 2000;
        context.cache = LibraryCache(dir.path("ModCash"));
    }
    void TearDown() override { onlineLibraryList() = LibraryList(); }

    static tarvtest::LocalHttpsServer* server;
    tarvtest::TempDir dir;
    OnlineContext context;
    FakeView view;
};
tarvtest::LocalHttpsServer* LibraryChooserTest::server = nullptr;

TEST_F(LibraryChooserTest, TheDialogListsSortedNamesAndRemembersTheChoice) {
    LibraryChooser chooser(view.ask, view, context);
    view.answer = {true, 1};
    std::string chosen;
    // 0 means confirmed with a selection; index 1 of the sorted list is Beta.
    EXPECT_EQ(chooser.runLibraryDialog(chosen), 0);
    EXPECT_EQ(view.dialogNames, (Names{"alpha", "Beta", "Zeta"}));
    EXPECT_EQ(view.dialogSelected, -1);
    EXPECT_EQ(chosen, "Beta");
    EXPECT_EQ(chooser.rememberedSelection(), 1);
    // The next opening preselects it and needs no request.
    view.answer = {false, 2};
    // 1 means closed without a choice, whether by cancel or by an error.
    EXPECT_EQ(chooser.runLibraryDialog(chosen), 1);
    EXPECT_EQ(view.dialogSelected, 1);
    EXPECT_EQ(chooser.rememberedSelection(), 1);  // a cancel does not store
    // A single request in total: the second opening reuses the list fetched by the first.
    EXPECT_EQ(server->requests().size(), 1u);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(LibraryChooserTest, ConfirmingWithoutASelectionSaysSo) {
    LibraryChooser chooser(view.ask, view, context);
    view.answer = {true, -1};
    std::string chosen;
    EXPECT_EQ(chooser.runLibraryDialog(chosen), 1);
    EXPECT_EQ(view.messages, Names{"ライブラリを選択していません"});
}

TEST_F(LibraryChooserTest, ListFailuresCloseTheDialogWithTheirMessage) {
    // Both the empty list and the non-list body give the not-found message. A 403 with no
    // remaining calls adds the rate-limit note, and a redirect names its target. The stall marker
    // holds the body open until the timeout. Dropping the CA file leaves the test server's
    // certificate unverifiable.
    struct Case {
        std::string response;
        int port;
        bool trustTheServer;
        std::string message;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n[]", 0, true, "ライブラリが見つかりません"},
        {"HTTP/1.0 200 OK\r\n\r\n<html>not a list</html>", 0, true, "ライブラリが見つかりません"},
        {"", 1, true, "ネットワークに接続できません"},
        {"HTTP/1.1 403 Forbidden\r\nX-RateLimit-Remaining: 0\r\n\r\n{\"message\": \"API rate limit exceeded\"}", 0, true,
         "サービスがリクエストを拒否しました (HTTP 403、アクセス数の制限)"},
        {"HTTP/1.1 301 Moved\r\nLocation: https://elsewhere.example/orgs/KiCad/repos\r\n\r\n", 0, true,
         "サービスが許可されていない転送先を示しました: https://elsewhere.example/orgs/KiCad/repos"},
        {"HTTP/1.0 200 OK\r\n\r\n[{\"name\": \"AB.pretty\"},<<STALL>>", 0, true, "サーバーが応答しません (タイムアウト)"},
        {"", 0, false,
         "サーバーの証明書を検証できません: unable to get local issuer certificate\n"
         "信頼する証明書 (PEM) は TarvLibView.ini の [Online] CaFile に指定できます"},
    };
    for (const Case& c : cases) {
        onlineLibraryList() = LibraryList();
        server->files().write("repos.response", c.response);
        // Each case works on a copy, so its port and CA changes never reach the next case.
        OnlineContext ctx = context;
        ctx.settings.timeoutMs = 2000;
        // Port 1 is expected to refuse the connection, which gives the connection-failure message.
        if (c.port) ctx.settings.port = c.port;
        if (!c.trustTheServer) ctx.settings.caFile.clear();
        FakeView v;
        v.answer = {true, 0};
        LibraryChooser chooser(v.ask, v, ctx);
        std::string chosen;
        EXPECT_EQ(chooser.runLibraryDialog(chosen), 1) << c.message;
        EXPECT_EQ(v.messages, Names{c.message});
        // A failed list ends before the dialog, so no names were ever shown.
        EXPECT_TRUE(v.dialogNames.empty()) << c.message;
    }
}

TEST_F(LibraryChooserTest, AListWhoseLaterPageFailedIsShownWithANote) {
    // The rel="next" Link on page 1 makes the chooser fetch page 2. The 500 there leaves a partial
    // list, which is shown with a note rather than closing with a message.
    server->answer("/orgs/KiCad/repos?per_page=100&page=1",
                   "HTTP/1.1 200 OK\r\nLink: <https://api.github.com/x?page=2>; rel=\"next\"\r\n\r\n"
                   "[\n  {\n    \"name\": \"First.pretty\"\n  }\n]\n");
    server->answer("/orgs/KiCad/repos?per_page=100&page=2", "HTTP/1.1 500 Internal Server Error\r\n\r\n");
    LibraryChooser chooser(view.ask, view, context);
    view.answer = {false, -1};
    std::string chosen;
    chooser.runLibraryDialog(chosen);
    EXPECT_EQ(view.dialogNames, Names{"First"});
    EXPECT_EQ(view.dialogNote, "一覧の一部を取得できませんでした。ライブラリがすべて表示されていない可能性があります");
    EXPECT_TRUE(view.messages.empty());
    // The next opening asks again; a whole list has no note.
    server->answer("/orgs/KiCad/repos?per_page=100&page=2", "HTTP/1.1 200 OK\r\n\r\n[{\"name\": \"Second.pretty\"}]");
    chooser.runLibraryDialog(chosen);
    EXPECT_EQ(view.dialogNames, (Names{"First", "Second"}));
    EXPECT_EQ(view.dialogNote, "");
}

// With total 0 only the byte count is shown. Otherwise the share is truncated: 2047/2048 is 99.95%
// and shows 99. 4096 over 2048 stops at 100.
TEST(ReceivedText, TheBytesAndWithAKnownTotalItsShare) {
    struct Case {
        uint64_t received, total;
        const char* japanese;
        const char* english;
    } cases[] = {
        {1234, 0, "受信 1234 バイト", "1234 bytes received"},
        {512, 2048, "受信 512 / 2048 バイト (25%)", "512 of 2048 bytes received (25%)"},
        {2047, 2048, "受信 2047 / 2048 バイト (99%)", "2047 of 2048 bytes received (99%)"},
        {4096, 2048, "受信 4096 / 2048 バイト (100%)", "4096 of 2048 bytes received (100%)"},
        {16776704, 16776704, "受信 16776704 / 16776704 バイト (100%)", "16776704 of 16776704 bytes received (100%)"},
    };
    // The UI language is global, so it is saved here and restored after the loop.
    const Language saved = uiLanguage();
    for (const Case& c : cases) {
        setUiLanguage(Language::Japanese);
        EXPECT_EQ(receivedText(c.received, c.total), c.japanese);
        setUiLanguage(Language::English);
        EXPECT_EQ(receivedText(c.received, c.total), c.english);
    }
    setUiLanguage(saved);
}

TEST_F(LibraryChooserTest, ARightClickClearsThatLibraryAfterAsking) {
    ASSERT_TRUE(context.cache.ensureFolder());
    dir.write("ModCash/Zeta.pretty.zip", "z");
    dir.write("ModCash/Beta.pretty.zip", "b");
    LibraryChooser chooser(view.ask, view, context);
    // Row 2 of the sorted list is Zeta.
    view.rightClickRow = 2;
    view.ask.yes = false;
    view.answer = {false, -1};
    std::string chosen;
    chooser.runLibraryDialog(chosen);
    // The question is recorded even when declined, and a declined clear leaves the archive in
    // place.
    EXPECT_EQ(view.messages, Names{"Zeta をクリアしますか？"});
    EXPECT_TRUE(std::ifstream(dir.path("ModCash/Zeta.pretty.zip")).good());
    view.ask.yes = true;
    // Once accepted, only Zeta's archive is removed; Beta's is untouched.
    chooser.runLibraryDialog(chosen);
    EXPECT_FALSE(std::ifstream(dir.path("ModCash/Zeta.pretty.zip")).good());
    EXPECT_TRUE(std::ifstream(dir.path("ModCash/Beta.pretty.zip")).good());
}

TEST_F(LibraryChooserTest, OpeningALibraryListsItsPartsOrSaysWhyNot) {
    LibraryChooser chooser(view.ask, view, context);
    view.answer = {true, 1};  // Beta
    PartList parts;
    std::string archive;
    EXPECT_EQ(chooser.chooseAndOpen(parts, archive), 0);
    EXPECT_EQ(parts.toStrings(), Names{"B"});
    // The opened archive sits at the cache's path for Beta.pretty.
    EXPECT_EQ(archive, context.cache.archivePath("Beta.pretty"));
    EXPECT_TRUE(view.messages.empty());

    view.answer = {true, 0};  // alpha: the server has no archive of it
    PartList none;
    EXPECT_EQ(chooser.chooseAndOpen(none, archive), -17);
    EXPECT_EQ(view.messages, (Names{"サービスがリクエストを拒否しました (HTTP 404)", "ライブラリがありません"}));
    // One that comes as no archive at all is the network's error.
    view.messages.clear();
    // A 200 whose body is not a zip is reported as a network error rather than by its status.
    server->answer("/KiCad/Zeta.pretty/zip/master", "HTTP/1.0 200 OK\r\n\r\n<html>maintenance</html>");
    view.answer = {true, 2};
    EXPECT_EQ(chooser.chooseAndOpen(none, archive), -17);
    EXPECT_EQ(view.messages, (Names{"ネットワークエラー", "ライブラリがありません"}));

    // A cancelled download says nothing and leaves nothing.
    view.messages.clear();
    view.cancelDownloads = true;
    view.answer = {true, 2};
    // Cancelling returns 1 like a dialog cancel, shows no message and leaves no partial file.
    EXPECT_EQ(chooser.chooseAndOpen(none, archive), 1);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(std::ifstream(context.cache.archivePath("Zeta.pretty")).good());

    // Clearing the cache deletes the index and the archives; the list stays.
    chooser.clearCache();
    EXPECT_FALSE(std::ifstream(context.cache.indexPath()).good());
    EXPECT_FALSE(std::ifstream(archive).good());
    view.cancelDownloads = false;
    view.answer = {false, -1};
    std::string chosen;
    int before = static_cast<int>(server->requests().size());
    chooser.runLibraryDialog(chosen);
    EXPECT_EQ(view.dialogNames.size(), 3u);
    EXPECT_EQ(static_cast<int>(server->requests().size()), before);
}

}  // namespace
