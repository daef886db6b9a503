// The platform layer without an X server: the function-key table, the
// keymap reading, the single-instance folder rule and the clipboard block.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppTexts.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"
#include "platform/QtServices.h"
#include "platform/KeyMap.h"
#include "platform/Platform.h"
#include "platform/WineHandOff.h"

using namespace tarv::platform;

// The first four cases come from the function-key table; 0x6F and 0x7C sit just outside the
// 0x70..0x7B range walked later, and zero, negative and far-off codes must all give 0 too.
TEST(PlatformKeyMap, FunctionKeysMapToTheirKeysyms) {
    const struct { int vk; uint32_t keysym; } cases[] = {
        {0x70, 0xFFBE}, {0x74, 0xFFC2}, {0x78, 0xFFC6}, {0x7B, 0xFFC9},  // F1, F5, F9, F12
        {0x6F, 0}, {0x7C, 0}, {0, 0}, {-1, 0}, {0x41, 0},
    };
    // The streamed vk names the failing case, since EXPECT_EQ alone would print only the two
    // keysyms.
    for (const auto& c : cases)
        EXPECT_EQ(keysymForVirtualKey(c.vk), c.keysym) << "vk " << c.vk;
}

// Builds a fake keyboard-mapping reply with `per` keysyms per keycode, one row per code from
// `first`, so slot (code - first) * per + column holds one keysym; 248 rows from code 8 cover
// codes 8 to 255.
TEST(PlatformKeyMap, FindsEveryCodeOfAKeysymAndReadsTheKeymapBits) {
    // Three columns per code starting at code 8: F5 bound at 71 (first
    // column) and at 200 (third column); F6 at 72.
    const int first = 8, per = 3, rows = 248;
    std::vector<uint32_t> syms(static_cast<std::size_t>(rows * per), 0);
    // Code 71, column 0: slot (71 - 8) * 3 = 189.
    syms[static_cast<std::size_t>((71 - first) * per)] = 0xFFC2;
    // Code 200, column 2: slot (200 - 8) * 3 + 2 = 578, so finding it shows every column of a row
    // is searched, not only the first.
    syms[static_cast<std::size_t>((200 - first) * per + 2)] = 0xFFC2;
    syms[static_cast<std::size_t>((72 - first) * per)] = 0xFFC3;
    // Both codes come back in ascending order, so the search reports every match instead of
    // stopping at the first.
    EXPECT_EQ(keycodesForKeysym(0xFFC2, first, per, syms.data(), syms.size()), (std::vector<uint8_t>{71, 200}));
    EXPECT_EQ(keycodesForKeysym(0xFFC3, first, per, syms.data(), syms.size()), (std::vector<uint8_t>{72}));
    // Keysym 0 fills every empty slot, yet the expected result is empty.
    EXPECT_TRUE(keycodesForKeysym(0, first, per, syms.data(), syms.size()).empty());
    // A reply shorter than its rows is read only as far as it goes.
    EXPECT_TRUE(keycodesForKeysym(0xFFC2, first, per, syms.data(), static_cast<std::size_t>((71 - first) * per + 2))
                    .empty());

    // The keymap holds 256 bits, one per keycode: bit code % 8 of byte code / 8, so code 71 is bit
    // 7 of byte 8.
    uint8_t keymap[32] = {};
    keymap[71 / 8] = static_cast<uint8_t>(1u << (71 % 8));
    EXPECT_TRUE(anyKeyDown(keymap, {71}));
    EXPECT_TRUE(anyKeyDown(keymap, {200, 71}));
    // Code 70 is bit 6 of the same byte 8, so a neighbouring bit must not count as down.
    EXPECT_FALSE(anyKeyDown(keymap, {70, 72, 200}));
    EXPECT_FALSE(anyKeyDown(keymap, {}));
    // Byte 31, bit 7 is code 255, the very last bit of the array.
    keymap[255 / 8] = 0x80;
    EXPECT_TRUE(anyKeyDown(keymap, {255}));
}

// Only an absolute runtime-dir value is used; null, empty or relative falls back to
// /tmp/tarvlibview- followed by the uid in decimal.
TEST(PlatformInstanceLock, FolderIsTheRuntimeDirElseAPerUserTmpFolder) {
    EXPECT_EQ(instanceLockFolder("/run/user/1000", 1000), "/run/user/1000");
    EXPECT_EQ(instanceLockFolder(nullptr, 1000), "/tmp/tarvlibview-1000");
    EXPECT_EQ(instanceLockFolder("", 0), "/tmp/tarvlibview-0");
    EXPECT_EQ(instanceLockFolder("relative/dir", 42), "/tmp/tarvlibview-42");
}

// Each display gets its own lock name; null and empty share the bare name, a trailing screen
// number is dropped and every '/' and ':' becomes '_', so the name never carries a path.
TEST(PlatformInstanceLock, OneLockPerDisplay) {
    const struct {
        const char* display;
        const char* name;
    } cases[] = {
        {nullptr, "TarvListViewMutex"},
        {"", "TarvListViewMutex"},
        {":71", "TarvListViewMutex-_71"},
        {":71.0", "TarvListViewMutex-_71"},  // a screen of display :71
        {":72", "TarvListViewMutex-_72"},
        {"localhost:10.0", "TarvListViewMutex-localhost_10"},
        {"wayland-0", "TarvListViewMutex-wayland-0"},
        {"/tmp/../x:0", "TarvListViewMutex-_tmp_.._x_0"},  // no path reaches the file name
    };
    // "(none)" is streamed in place of a null pointer, which must not be streamed as a string.
    for (const auto& c : cases)
        EXPECT_EQ(instanceLockName(c.display), c.name) << (c.display ? c.display : "(none)");
}

// Each test gets a fresh folder under /tmp, and every descriptor a lock returns is kept open so
// its lock stays held until TearDown closes it.
class PlatformInstanceLockFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/tarv-lock-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
    }
    void TearDown() override {
        for (int fd : fds_)
            close(fd);
        // The folder may hold subfolders, a symlink and lock files, so it is removed through the
        // shell; the quotes keep the path one word.
        std::system(("rm -rf '" + base_ + "'").c_str());
    }
    // uid defaults to the test's own user; passing another lets a test pose as a different owner.
    LockResult lock(const std::string& folder, bool privateFolder, uid_t uid = getuid()) {
        int fd = -1;
        const LockResult r = lockInstanceFile(folder, kInstanceLockName, privateFolder, uid, &fd);
        if (fd >= 0)
            fds_.push_back(fd);
        return r;
    }
    std::string base_;
    std::vector<int> fds_;
};

TEST_F(PlatformInstanceLockFiles, APrivateFolderIsMade0700AndTheLockIsExclusive) {
    const std::string folder = base_ + "/tarvlibview-test";
    // The private folder does not exist yet, so lockInstanceFile must create it.
    EXPECT_EQ(lock(folder, true), LockResult::Acquired);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // 07777 also takes in the setuid, setgid and sticky bits, so only a plain 0700 passes.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((folder + "/TarvListViewMutex").c_str(), &st), 0);

    // The first descriptor is still open in fds_, so a second attempt, even from this same
    // process, reports HeldElsewhere.
    EXPECT_EQ(lock(folder, true), LockResult::HeldElsewhere);
    // Closing the holder frees the lock; clearing fds_ keeps TearDown from closing that number
    // again.
    close(fds_.front());
    fds_.clear();
    EXPECT_EQ(lock(folder, true), LockResult::Acquired);
}

TEST_F(PlatformInstanceLockFiles, AForeignOrSharedFolderIsRefused) {
    // A symlink planted at the folder's path, even to a folder of ours.
    const std::string target = base_ + "/target";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    const std::string link = base_ + "/planted";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The link points at a folder with the right owner and mode, yet it is refused, and the check
    // below shows no lock file was made through it.
    EXPECT_EQ(lock(link, true), LockResult::Unavailable);
    struct stat st {};
    EXPECT_NE(stat((target + "/TarvListViewMutex").c_str(), &st), 0);

    // A folder others may enter or write into.
    const std::string open = base_ + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, so chmod sets 0755 to be sure group and others may enter.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    EXPECT_EQ(lock(open, true), LockResult::Unavailable);

    // A folder that belongs to someone else.
    EXPECT_EQ(lock(target, true, getuid() + 1), LockResult::Unavailable);
    EXPECT_EQ(lock(target, true), LockResult::Acquired);

    // The runtime folder is the session's own: its mode is not ours to judge.
    EXPECT_EQ(lock(open, false), LockResult::Acquired);
    EXPECT_EQ(lock(base_ + "/missing", false), LockResult::Unavailable);
}

TEST(PlatformClipboard, PutsExactlyTheBlockUnderItsFormatOnly) {
    // The block mixes zero and high bytes so the comparison catches any text conversion or cut at
    // a NUL.
    const std::vector<uint8_t> block = {0x3c, 0, 0, 0, 5, 0, 'R', '1', 0, 0xff, 0x80, 0, 0, 0, 0, 0};
    ASSERT_EQ(putClipboardBlock(block), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    // Exactly one format: nothing else is offered beside the block.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("TarvClip_t02")});
    const QByteArray got = data->data(QStringLiteral("TarvClip_t02"));
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), block);
}

TEST(PlatformWithoutX11, WindowServicesReportNothing) {
    // On an X server these calls would act on real windows, so the test runs only without one.
    if (hasX11())
        GTEST_SKIP() << "running on an X server";
    EXPECT_FALSE(handOffToHost());
    EXPECT_FALSE(activateRunningInstance());
    for (int vk = 0x70; vk <= 0x7B; ++vk)
        EXPECT_FALSE(isKeyDown(vk));
}

// ---- the hand-off to a host editor under Wine ----------------------------------------

TEST(WineHandOff, SplitsLikeAShellWithoutRunningOne) {
    using Words = std::vector<std::string>;
    // std::nullopt marks text splitCommandLine must refuse: an unclosed quote or a trailing
    // backslash.
    const struct {
        const char* text;
        std::optional<Words> words;
    } cases[] = {
        {"wine /opt/t/tarvhandoff.exe", Words{"wine", "/opt/t/tarvhandoff.exe"}},
        {"  env  WINEPREFIX=/home/u/.wine\twine  x.exe ", Words{"env", "WINEPREFIX=/home/u/.wine", "wine", "x.exe"}},
        {"wine '/my dir/tarvhandoff.exe'", Words{"wine", "/my dir/tarvhandoff.exe"}},
        {R"(wine "/a \"b\" \\ \x/h.exe")", Words{"wine", R"(/a "b" \ \x/h.exe)"}},
        {R"(wine /my\ dir/h.exe)", Words{"wine", "/my dir/h.exe"}},
        {"a''b \"\"", Words{"ab", ""}},
        // Shell syntax is only bytes: nothing is run, expanded or redirected.
        {"wine h.exe; rm -rf ~ | x && $(y) > z", Words{"wine", "h.exe;", "rm", "-rf", "~", "|", "x", "&&", "$(y)", ">", "z"}},
        {"wine 'open", std::nullopt},
        {"wine \"open", std::nullopt},
        {"wine h.exe\\", std::nullopt},
        {"", Words{}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.text), c.words) << c.text;
}

// Empty text or "auto" in any case gives Auto, "off" in any case gives Off, text that fails to
// split falls back to Off, and anything else becomes Command with its split words.
TEST(WineHandOff, SettingChoosesAutoOffOrTheUsersCommand) {
    using Mode = WineHandOffSetting::Mode;
    EXPECT_EQ(parseWineHandOff("").mode, Mode::Auto);
    EXPECT_EQ(parseWineHandOff("AUTO").mode, Mode::Auto);
    EXPECT_EQ(parseWineHandOff("Off").mode, Mode::Off);
    EXPECT_EQ(parseWineHandOff("wine 'unclosed").mode, Mode::Off);
    WineHandOffSetting own = parseWineHandOff("env WINEPREFIX=/p wine /t/tarvhandoff.exe");
    EXPECT_EQ(own.mode, Mode::Command);
    EXPECT_EQ(own.command, (std::vector<std::string>{"env", "WINEPREFIX=/p", "wine", "/t/tarvhandoff.exe"}));

    // The inputs are the helper's path and whether it exists, the wine path found (empty when
    // none) and winePresent, which the rows below read as a Wine window being shown.
    const std::string helper = "/v/tarvhandoff.exe", wine = "/usr/bin/wine";
    using Action = WineHandOffPlan::Action;
    using Command = std::vector<std::string>;
    // A default-made setting serves as Auto in the rows below.
    const WineHandOffSetting autoMode;
    const struct {
        WineHandOffSetting setting;
        bool helperExists;
        std::string wine;
        bool winePresent;
        Action action;
        Command command;
    } cases[] = {
        // Auto needs a Wine window, wine on the PATH and the helper beside the viewer.
        {autoMode, true, wine, true, Action::Run, {wine, helper}},
        {autoMode, true, wine, false, Action::None, {}},
        {autoMode, true, "", true, Action::None, {}},
        // A Wine window is shown but the helper is not there: said so.
        {autoMode, false, wine, true, Action::HelperMissing, {}},
        {autoMode, false, wine, false, Action::None, {}},
        {parseWineHandOff("off"), true, wine, true, Action::None, {}},
        // The user's own command runs as it is, whatever is shown.
        {own, false, "", false, Action::Run, own.command},
    };
    for (const auto& c : cases) {
        // Only Run carries a command; every other action leaves it empty.
        const WineHandOffPlan plan = planWineHandOff(c.setting, helper, c.helperExists, c.wine, c.winePresent);
        EXPECT_EQ(plan.action, c.action) << c.helperExists << " '" << c.wine << "' " << c.winePresent;
        EXPECT_EQ(plan.command, c.command);
    }
}

TEST(WineHandOff, TakenOnlyWhenTheHelperSaysItPostedThePaste) {
    // Taken needs all three: the helper found, a normal end and exit code 0; a missing helper is
    // HelperMissing whatever else holds.
    EXPECT_EQ(handOffOutcome(true, true, 0), tarv::HandOff::Taken);
    EXPECT_EQ(handOffOutcome(true, true, 1), tarv::HandOff::NoHost);  // no host window (a dead host)
    EXPECT_EQ(handOffOutcome(true, false, 0), tarv::HandOff::NoHost);  // crashed or ended for hanging
    EXPECT_EQ(handOffOutcome(false, false, 0), tarv::HandOff::HelperMissing);
}

// The Qt services run the user's command and report its end, without a
// shell: a helper that finds no host (exit 1), one that posts (exit 0) and
// one that is not there.
TEST(WineHandOff, QtServicesReportWhatTheHelperDid) {
    // The fresh folder gives a helper path sure not to exist; it is quoted because it holds
    // spaces.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const struct {
        std::string setting;
        tarv::HandOff want;
    } cases[] = {
        {"/bin/sh -c 'exit 1'", tarv::HandOff::NoHost},
        {"/bin/sh -c 'exit 0'", tarv::HandOff::Taken},
        {"'" + folder + "/no such helper.exe'", tarv::HandOff::HelperMissing},
        {"off", tarv::HandOff::NoHost},
    };
    QtServices services;
    // The result arrives through the event loop, so each case pumps events in 10 ms slices with 5
    // ms sleeps, up to 1000 rounds, before failing.
    for (const auto& c : cases) {
        std::optional<tarv::HandOff> got;
        services.handOffToHost(c.setting, [&got](tarv::HandOff result) { got = result; });
        for (int i = 0; i < 1000 && !got; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(got.has_value()) << c.setting;
        EXPECT_EQ(*got, c.want) << c.setting;
    }
}

// findOnPath returns the full path of the first executable match in an absolute PATH entry, else
// an empty string.
TEST(WineHandOff, FindsWineOnlyInAbsoluteFoldersOfThePath) {
    char folder[] = "/tmp/tarv-path-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string exe = dir + "/wine", plain = dir + "/notexec";
    for (const std::string& f : {exe, plain}) {
        FILE* out = std::fopen(f.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fclose(out);
    }
    // Only wine is made executable; notexec exists but is never found.
    chmod(exe.c_str(), 0755);
    // An empty entry and a missing folder are passed over before the real folder matches.
    EXPECT_EQ(findOnPath("wine", ("/nonexistent::" + dir).c_str()), exe);
    EXPECT_EQ(findOnPath("notexec", dir.c_str()), "");
    // A relative entry (here the current folder) is never searched.
    ASSERT_EQ(chdir(folder), 0);
    // With the current folder holding wine, "." and an empty entry would find it if relative
    // entries were searched.
    EXPECT_EQ(findOnPath("wine", ".:"), "");
    EXPECT_EQ(findOnPath("wine", nullptr), "");
    EXPECT_EQ(findOnPath("x/wine", dir.c_str()), "");
    // Leaving the folder lets it be removed and keeps later tests from running inside it.
    ASSERT_EQ(chdir("/"), 0);
    std::remove(exe.c_str());
    std::remove(plain.c_str());
    rmdir(folder);
}

TEST(PlatformHandOver, MessagesReadBackWholeAndNothingElse) {
    std::string file;
    // The message is TARVLIBVIEW1, a space, the path's length in bytes in decimal, a newline, then
    // the path; "/a b/c.lib" is 10 bytes.
    EXPECT_EQ(encodeHandOver("/a b/c.lib"), "TARVLIBVIEW1 10\n/a b/c.lib");
    EXPECT_EQ(decodeHandOver(encodeHandOver("/a b/c.lib"), file), 1);
    EXPECT_EQ(file, "/a b/c.lib");
    EXPECT_EQ(decodeHandOver(encodeHandOver(""), file), 1);
    EXPECT_EQ(file, "");
    const std::string whole = encodeHandOver("/x\n\xff.lib");
    // decodeHandOver returns 1 for a whole message, 0 for any shorter prefix still waiting for
    // bytes and -1 when malformed; the path holds a newline and a 0xff byte, so only the length
    // bounds it.
    for (std::size_t n = 0; n < whole.size(); ++n) EXPECT_EQ(decodeHandOver(whole.substr(0, n), file), 0) << n;
    EXPECT_EQ(decodeHandOver(whole + "x", file), -1);            // more than it says
    EXPECT_EQ(decodeHandOver("GET / HTTP/1.0\r\n", file), -1);   // not ours
    // 99999 is refused from the header alone, before any path bytes arrive.
    EXPECT_EQ(decodeHandOver("TARVLIBVIEW1 99999\n", file), -1);  // longer than a path may be
    EXPECT_EQ(decodeHandOver("TARVLIBVIEW1 x\n", file), -1);
}

TEST(PlatformHandOver, ASecondStartReachesTheListenerInTheLocksFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    // Nobody listens: the hand-over fails at once.
    EXPECT_FALSE(sendHandOver(folder, kInstanceLockName, "/x.lib", 1000));
    const int listening = listenForHandOver(folder, kInstanceLockName);
    ASSERT_GE(listening, 0);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/" + instanceSocketName(kInstanceLockName)).c_str(), &st), 0);
    // The socket file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    bool sent = false;
    // The sender runs on its own thread so the main thread can poll receiveHandOver meanwhile, up
    // to 300 times with 10 ms pauses.
    std::thread second([&] { sent = sendHandOver(folder, kInstanceLockName, "/libs/\xe6\x8a\xb5.lib", 3000); });
    std::string file;
    bool received = false;
    for (int i = 0; i < 300 && !received; ++i) {
        received = receiveHandOver(listening, getuid(), 1000, file);
        if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    second.join();
    EXPECT_TRUE(received);
    EXPECT_TRUE(sent);
    // The path's three non-ASCII bytes must arrive unchanged.
    EXPECT_EQ(file, "/libs/\xe6\x8a\xb5.lib");
    // A peer of another user is not heard (the test's own user is the only
    // one it can be, so the listener is asked to expect someone else).
    std::thread third([&] { sent = sendHandOver(folder, kInstanceLockName, "/y.lib", 1000); });
    received = false;
    for (int i = 0; i < 100 && !received; ++i) {
        // Expecting uid + 1 makes the real peer a stranger: the listener must not take the message
        // and the sender must see the hand-over fail.
        if (receiveHandOver(listening, getuid() + 1, 500, file)) received = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    third.join();
    EXPECT_FALSE(received);
    EXPECT_FALSE(sent);
    ::close(listening);
}

// Open on a folder named *.pretty returns that folder as the choice; a plain folder is entered
// instead and the dialog stays up.
TEST(PlatformOpenFile, APrettyFolderIsChosenByOpenRatherThanEntered) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Resistors.pretty"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("plain"));
    QtQuestions ask;
    for (const char* folder : {"Resistors.pretty", "plain"}) {
        SCOPED_TRACE(folder);
        bool entered = false;
        // The hook selects the folder, presses accept, then 200 ms later records whether the
        // dialog is still visible and rejects it, so the plain-folder run ends with no choice.
        ask.onOpenFileShown = [&](QFileDialog* dialog) {
            dialog->selectFile(dir.path() + "/" + folder);
            QMetaObject::invokeMethod(dialog, "accept");
            // A folder that is not a library is entered: the dialog stays open.
            QTimer::singleShot(200, dialog, [&entered, dialog] {
                entered = dialog->isVisible();
                dialog->reject();
            });
        };
        const std::optional<std::string> chosen =
            ask.openFile(tarv::texts::libraryFilters(), dir.path().toStdString(), std::string());
        if (std::string(folder) == "plain") {
            EXPECT_FALSE(chosen.has_value());
            EXPECT_TRUE(entered);
        } else {
            ASSERT_TRUE(chosen.has_value());
            EXPECT_EQ(*chosen, dir.path().toStdString() + "/Resistors.pretty");
        }
    }
}
