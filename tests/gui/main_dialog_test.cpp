// The main dialog and start-up on the offscreen platform: library choice,
// part selection, copying, the settings menu, F1, the bring-to-front key and
// finding the host configuration.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <fstream>
#include <functional>

#include "app/AppState.h"
#include "app/AppTexts.h"
#include "app/MainDialog.h"
#include "app/Startup.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "platform/Platform.h"

using namespace tarv;

namespace {

// Answers the prompts instead of the user.
class FakePrompts : public platform::Prompts {
public:
    struct OpenCall {
        QStringList filters;
        QString initialFolder, initialFile;
    };
    QStringList messages;
    std::vector<OpenCall> openCalls;
    std::deque<QString> answers;       // next openFile results; empty: cancel
    std::function<void()> duringMessage;

    void message(QWidget*, const QString& text) override {
        messages << text;
        if (duringMessage) duringMessage();
    }
    QString openFile(QWidget*, const QStringList& filters, const QString& initialFolder,
                     const QString& initialFile) override {
        openCalls.push_back({filters, initialFolder, initialFile});
        if (answers.empty()) return QString();
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

const char* const kSinglePart =
    "[Libraries]\n"
    "GROUP:R1,chip\n"
    "LAND:X=-1,Y=0,SQ=10,LE=1,NO=1,PN=A\n"
    "LAND:X=1,Y=0,SQ=10,LE=1,NO=2\n"
    "LINE:XS=-2,YS=1,XE=2,YE=1,AP=2,LE=3\n"
    "ENDGR:\n";

// Three entries in file order B, a, broken; listed as a, B, broken. The
// part "broken" holds nothing valid, so it loads as no part.
const char* const kThreeParts =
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

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        host_ = dir_.path().toStdString() + "/";
        writeFile(host_ + "tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\nFileName:three.lib\n");
        writeFile(host_ + "tarvfont.dat", "font");
        writeFile(host_ + "single.lib", kSinglePart);
        writeFile(host_ + "three.lib", kThreeParts);

        hostConfig().reset();
        AppState& st = appState();
        st.currentPart.reset();
        st.libraryPath.clear();
        st.libraryKind = NativeLibrary;
        st.helpOpen = 0;
        st.topmostKeyIndex = 4;
        st.hostConfigPath = host_ + "tarv.ini";
        st.hostFolder = host_;
        st.browseFolder = dir_.path().toStdString();
        loadHostConfig(st.hostConfigPath);
        platform::setPrompts(&prompts_);

        dialog_ = std::make_unique<MainDialog>();
        dialog_->setSettingsPath(host_ + "viewer.ini");
        MainDialog::Hooks& h = dialog_->hooks();
        h.putClipboard = [this](const std::vector<uint8_t>& block) {
            clipboard_ = block;
            return clipboardResult_;
        };
        h.handOffToHost = [this] { ++handOffs_; };
        h.isKeyDown = [this](int vk) { return vk == keyDown_; };
        h.isForeground = [this] { return foreground_; };
        h.minimise = [this] { events_ << "minimise"; };
        h.restoreAndRaise = [this] { events_ << "restore"; };
        h.execMenu = [this](QMenu& menu) { return menuAnswer_ ? menuAnswer_(menu) : 0; };

        combo_ = dialog_->findChild<QComboBox*>("libraryCombo");
        list_ = dialog_->findChild<QListWidget*>("partList");
        copy_ = dialog_->findChild<QPushButton*>("copyButton");
        mirror_ = dialog_->findChild<QCheckBox*>("mirrorCheck");
        ASSERT_TRUE(combo_ && list_ && copy_ && mirror_);
        dialog_->show();
    }

    void TearDown() override {
        dialog_.reset();
        platform::setPrompts(nullptr);
        appState().currentPart.reset();
    }

    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
        return out;
    }

    // The user picks combo entry i.
    void chooseLibrary(int i) {
        combo_->setCurrentIndex(i);
        emit combo_->activated(i);
        QCoreApplication::processEvents();
    }

    // The user clicks list row i.
    void clickRow(int i) {
        QRect r = list_->visualItemRect(list_->item(i));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, r.center());
    }

    QTemporaryDir dir_;
    std::string host_;
    FakePrompts prompts_;
    std::unique_ptr<MainDialog> dialog_;
    QComboBox* combo_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* copy_ = nullptr;
    QCheckBox* mirror_ = nullptr;
    std::vector<uint8_t> clipboard_;
    int clipboardResult_ = 0;
    int handOffs_ = 0;
    int keyDown_ = 0;
    bool foreground_ = true;
    QStringList events_;
    std::function<int(QMenu&)> menuAnswer_;
};

TEST_F(MainDialogTest, ControlsSitAtTheirDialogUnitPlaces) {
    struct Control {
        const char* name;
        int x, y, w, h;
    };
    const Control table[] = {
        {"fileLabel", 5, 7, 19, 9},      {"libraryCombo", 24, 4, 160, 14}, {"browseButton", 188, 4, 16, 14},
        {"mirrorCheck", 212, 5, 52, 12}, {"copyButton", 272, 4, 36, 14},   {"settingsButton", 320, 4, 36, 14},
        {"exitButton", 368, 4, 36, 14},  {"partList", 2, 24, 196, 212},    {"preview", 200, 24, 212, 212},
    };
    for (const Control& c : table) {
        QWidget* w = dialog_->findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), dialog_->dialogUnitsToPixels(c.x, c.y, c.w, c.h)) << c.name;
    }
    // The base units come from the 9 pt dialog font: a control 4 units wide
    // is one average character.
    QFontMetrics fm(MainDialog::dialogFont());
    EXPECT_EQ(dialog_->dialogUnitsToPixels(0, 0, 52 * 4, 8).size(),
              QSize(fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), fm.height()));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("TarvLibView"));
    EXPECT_FALSE(dialog_->windowIcon().isNull());
    EXPECT_EQ(copy_->text(), QString::fromUtf8("コピー"));
    EXPECT_EQ(mirror_->text(), QString::fromUtf8("部品面反転"));
}

TEST_F(MainDialogTest, StartListsFirstLibraryWithoutLoadingIt) {
    EXPECT_EQ(combo_->currentIndex(), 0);
    EXPECT_EQ(combo_->count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), QStringList{"R1,chip"});
    EXPECT_EQ(list_->currentRow(), -1);
    EXPECT_EQ(appState().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    EXPECT_FALSE(mirror_->isEnabled());
}

TEST_F(MainDialogTest, ChoosingLibrariesListsSortedAndSelectsASinglePart) {
    chooseLibrary(1);
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
    EXPECT_EQ(list_->currentRow(), -1);
    EXPECT_EQ(appState().libraryPath, host_ + "three.lib");
    EXPECT_FALSE(copy_->isEnabled());

    chooseLibrary(0);
    // The single part is selected and loaded once the posted selection runs.
    EXPECT_EQ(list_->currentRow(), 0);
    ASSERT_NE(appState().currentPart, nullptr);
    EXPECT_EQ(appState().currentPart->name.value_or(""), "R1");
    EXPECT_TRUE(copy_->isEnabled());
    EXPECT_TRUE(mirror_->isEnabled());
    QImage shown = dialog_->findChild<PreviewWidget*>("preview")->image();
    ASSERT_FALSE(shown.isNull());
    bool drawn = false;
    for (int y = 0; y < shown.height() && !drawn; ++y)
        for (int x = 0; x < shown.width() && !drawn; ++x) drawn = (shown.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_TRUE(drawn);

    // Another library drops the part and disables Copy again.
    chooseLibrary(1);
    EXPECT_EQ(appState().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    EXPECT_FALSE(mirror_->isEnabled());
    EXPECT_TRUE(dialog_->findChild<PreviewWidget*>("preview")->image().isNull());
}

TEST_F(MainDialogTest, SelectingPartsEnablesCopyOnlyWhileAPartIsShown) {
    chooseLibrary(1);
    clickRow(1);  // B
    ASSERT_NE(appState().currentPart, nullptr);
    EXPECT_EQ(appState().currentPart->name.value_or(""), "B");
    EXPECT_TRUE(copy_->isEnabled());
    EXPECT_TRUE(mirror_->isEnabled());

    clickRow(2);  // broken: the reader gives no part
    EXPECT_EQ(appState().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    EXPECT_FALSE(mirror_->isEnabled());
}

TEST_F(MainDialogTest, DoubleClickCopiesPlainOrMirroredAndHandsOff) {
    chooseLibrary(1);
    clickRow(0);
    QRect r = list_->visualItemRect(list_->item(0));
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
    ASSERT_NE(appState().currentPart, nullptr);
    EXPECT_EQ(clipboard_, clipboardBlock(*appState().currentPart, false));
    EXPECT_EQ(handOffs_, 1);

    mirror_->setChecked(true);
    QTest::mouseClick(copy_, Qt::LeftButton);
    EXPECT_EQ(clipboard_, clipboardBlock(*appState().currentPart, true));
    EXPECT_NE(clipboard_, clipboardBlock(*appState().currentPart, false));
    EXPECT_EQ(handOffs_, 2);

    // A failed copy is silent and does not ask the host to paste.
    clipboardResult_ = -4;
    QTest::mouseClick(copy_, Qt::LeftButton);
    EXPECT_EQ(handOffs_, 2);
    EXPECT_TRUE(prompts_.messages.isEmpty());
}

TEST_F(MainDialogTest, BrowseButtonListsTheChosenFile) {
    // Cancelled: nothing changes.
    QTest::mouseClick(dialog_->findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    ASSERT_EQ(prompts_.openCalls.size(), 1u);
    EXPECT_EQ(prompts_.openCalls[0].initialFolder, dir_.path());
    EXPECT_EQ(prompts_.openCalls[0].filters,
              (QStringList{QString::fromUtf8("ライブラリ|*.lib;*.lbr;*.brd;*.mod;*.kicad_mod;*.kicad_pcb;*.zip"),
                           QString::fromUtf8("ビットマップ|*.bmp;*.gif;*.jpg"), QString::fromUtf8("全て|*.*")}));
    EXPECT_EQ(combo_->currentIndex(), 0);
    EXPECT_EQ(listed(), QStringList{"R1,chip"});

    QDir(dir_.path()).mkdir("sub");
    std::string chosen = host_ + "sub/three.lib";
    writeFile(chosen, kThreeParts);
    prompts_.answers.push_back(QString::fromStdString(chosen));
    QTest::mouseClick(dialog_->findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(combo_->currentIndex(), -1);
    EXPECT_EQ(combo_->currentText().toStdString(), chosen);
    EXPECT_EQ(appState().libraryPath, chosen);
    EXPECT_EQ(appState().browseFolder, host_ + "sub");
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
}

TEST_F(MainDialogTest, RightClickOnBrowseDoesNotOpenTheFileDialog) {
    QPushButton* browse = dialog_->findChild<QPushButton*>("browseButton");
    QTest::mouseClick(browse, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts_.openCalls.empty());
    EXPECT_EQ(listed(), QStringList{"R1,chip"});
}

TEST_F(MainDialogTest, SettingsMenuOffersItsCommands) {
    appState().topmostKeyIndex = 8;
    QStringList titles;
    QStringList keys;
    QString checked;
    menuAnswer_ = [&](QMenu& menu) {
        for (QAction* a : menu.actions()) {
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->menu())
                for (QAction* k : a->menu()->actions()) {
                    keys << QString::number(k->data().toInt()) + ":" + k->text();
                    if (k->isChecked()) checked = k->text();
                }
        }
        return 0;
    };
    EXPECT_EQ(dialog_->showSettingsMenu(), -1);
    EXPECT_EQ(titles, (QStringList{QString::fromUtf8("tarv.iniファイル設定"), QString::fromUtf8("最前面表示キー"),
                                   QString::fromUtf8("ライブラリキャッシュクリア"), "-",
                                   QString::fromUtf8("使用方法")}));
    EXPECT_EQ(keys, (QStringList{"11:NONE", "12:F2", "13:F3", "14:F4", "15:F5", "16:F6", "17:F7", "18:F8",
                                 "19:F9", "20:F10", "21:F11", "22:F12"}));
    EXPECT_EQ(checked, "F9");
}

TEST_F(MainDialogTest, SettingsMenuChoosesTheHostConfiguration) {
    QDir(dir_.path()).mkdir("good");
    QDir(dir_.path()).mkdir("nofont");
    std::string good = host_ + "good/tarv.ini";
    writeFile(good, "; tarv.ini\n[LibraryFiles]\nFileName:three.lib\n");
    writeFile(host_ + "good/tarvfont.dat", "font");
    std::string fontless = host_ + "nofont/tarv.ini";
    writeFile(fontless, "; tarv.ini\n[LibraryFiles]\nFileName:x.lib\n");
    const std::string before = appState().hostConfigPath;

    struct Case {
        const char* what;
        std::string answer;  // empty: cancel
        int result;
        const char* message;  // nullptr: none
        std::string hostConfigPath;
    };
    const Case cases[] = {
        {"cancelled", "", -1, nullptr, before},
        {"not an ini", host_ + "single.lib", -2, texts::kNotIniFile, ""},
        {"no font beside it", fontless, -3, texts::kFontMissing, fontless},
    };
    menuAnswer_ = [](QMenu&) { return int(kCommandHostConfig); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appState().hostConfigPath = before;
        prompts_.messages.clear();
        prompts_.openCalls.clear();
        if (!c.answer.empty()) prompts_.answers.push_back(QString::fromStdString(c.answer));
        QTest::mouseClick(dialog_->findChild<QPushButton*>("settingsButton"), Qt::LeftButton);
        ASSERT_EQ(prompts_.openCalls.size(), 1u);
        EXPECT_EQ(prompts_.openCalls[0].filters, texts::hostConfigFilters());
        EXPECT_EQ(prompts_.openCalls[0].initialFile.toStdString(), before);
        EXPECT_EQ(prompts_.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(appState().hostConfigPath, c.hostConfigPath);
        // Nothing reloaded: the old tables and combo entries stay.
        EXPECT_EQ(combo_->count(), 2);
        EXPECT_EQ(readProfileString(host_ + "viewer.ini", "Config", "TarvIni", "none", 259), "none");
    }

    // A good choice is written down and the combo box is filled from it.
    chooseLibrary(0);
    ASSERT_TRUE(copy_->isEnabled());
    prompts_.answers.push_back(QString::fromStdString(good));
    prompts_.messages.clear();
    appState().hostConfigPath = before;
    EXPECT_EQ(dialog_->showSettingsMenu(), 0);
    EXPECT_EQ(readProfileString(host_ + "viewer.ini", "Config", "TarvIni", "", 259), good);
    prompts_.answers.push_back(QString::fromStdString(good));
    QTest::mouseClick(dialog_->findChild<QPushButton*>("settingsButton"), Qt::LeftButton);
    EXPECT_TRUE(prompts_.messages.isEmpty());
    EXPECT_EQ(appState().hostConfigPath, good);
    EXPECT_EQ(combo_->count(), 1);
    EXPECT_EQ(combo_->itemText(0), "three.lib");
    EXPECT_EQ(appState().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    // Bare names still resolve against the host folder found at start-up.
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
}

TEST_F(MainDialogTest, SettingsMenuKeyChoiceIsStoredAndReadBack) {
    menuAnswer_ = [](QMenu&) { return 19; };  // F9
    EXPECT_EQ(dialog_->showSettingsMenu(), -1);
    EXPECT_EQ(appState().topmostKeyIndex, 8);
    std::string stored = readProfileString(host_ + "viewer.ini", "Config", "TopViewKey", "", 15);
    EXPECT_EQ(stored, "VK_F9");
    EXPECT_EQ(keyIndexFromName(stored), 8);

    menuAnswer_ = [](QMenu&) { return int(kCommandKeyNone); };
    EXPECT_EQ(dialog_->showSettingsMenu(), -1);
    EXPECT_EQ(appState().topmostKeyIndex, 0);
    EXPECT_EQ(readProfileString(host_ + "viewer.ini", "Config", "TopViewKey", "", 15), "NONE");

    // The cache entry and the usage entry reload nothing.
    menuAnswer_ = [](QMenu&) { return int(kCommandClearCache); };
    EXPECT_EQ(dialog_->showSettingsMenu(), -1);
    menuAnswer_ = [](QMenu&) { return int(kCommandUsage); };
    EXPECT_EQ(dialog_->showSettingsMenu(), -1);
    EXPECT_EQ(prompts_.messages, QStringList{MainDialog::usageText()});
}

TEST_F(MainDialogTest, UsageTextIsThirtyThreeLines) {
    QStringList lines = MainDialog::usageText().split('\n');
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[0], QString::fromUtf8("使用方法"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[15], QString::fromUtf8("\u3000 コピーします(TARVを開き、操作中で無ければ自動的に張付けます)"));
    EXPECT_EQ(lines[32], QString::fromUtf8("\u3000ご利用ください。"));
}

TEST_F(MainDialogTest, HeldF1ShowsOneUsageBox) {
    keyDown_ = 0x70;
    int ticksDuringBox = 0;
    prompts_.duringMessage = [&] {
        // The box is open: the timer keeps running and F1 is still held.
        EXPECT_EQ(appState().helpOpen, 1);
        for (int i = 0; i < 3; ++i) {
            dialog_->timerTick();
            QCoreApplication::processEvents();
            ++ticksDuringBox;
        }
    };
    dialog_->timerTick();
    dialog_->timerTick();  // before the posted request runs
    QCoreApplication::processEvents();
    EXPECT_EQ(ticksDuringBox, 3);
    EXPECT_EQ(prompts_.messages, QStringList{MainDialog::usageText()});
    EXPECT_EQ(appState().helpOpen, 0);

    // Not in front: F1 does nothing.
    prompts_.messages.clear();
    foreground_ = false;
    dialog_->timerTick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts_.messages.isEmpty());
}

TEST_F(MainDialogTest, BringToFrontKeyRaisesTheDialogFromBehind) {
    foreground_ = false;
    keyDown_ = 0x74;  // F5, the default key
    dialog_->timerTick();
    dialog_->timerTick();  // still held while the first raise runs
    EXPECT_EQ(events_, QStringList{"minimise"});
    // Released now, so the dialog's own 100 ms timer adds nothing while we wait.
    keyDown_ = 0;
    QElapsedTimer waited;
    waited.start();
    while (events_.size() < 2 && waited.elapsed() < 2000) QTest::qWait(10);
    EXPECT_EQ(events_, (QStringList{"minimise", "restore"}));

    // In front, or with the key set to NONE, or another key down: nothing.
    events_.clear();
    foreground_ = true;
    dialog_->timerTick();
    foreground_ = false;
    keyDown_ = 0x75;
    dialog_->timerTick();
    appState().topmostKeyIndex = 0;
    keyDown_ = 0x74;
    dialog_->timerTick();
    QTest::qWait(150);
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(MainDialogTest, ExitClosesTheWindow) {
    ASSERT_TRUE(dialog_->isVisible());
    QTest::mouseClick(dialog_->findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());
}

// Writes a picture of the dialog showing the first part of the bundled
// sample library when TARV_SCREENSHOT names a file.
TEST_F(MainDialogTest, Screenshot) {
    QByteArray out = qgetenv("TARV_SCREENSHOT");
    if (out.isEmpty()) GTEST_SKIP() << "TARV_SCREENSHOT not set";
    const std::string bin = std::string(TARV_BIN_DIR) + "/";
    dialog_.reset();
    loadHostConfig(bin + "tarv.ini");
    appState().hostFolder = bin;
    MainDialog shown;
    shown.show();
    auto* list = shown.findChild<QListWidget*>("partList");
    ASSERT_GT(list->count(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    ASSERT_NE(appState().currentPart, nullptr);
    EXPECT_TRUE(shown.grab().save(QString::fromLocal8Bit(out)));
}

// ---- finding the host configuration ----------------------------------------------

class DiscoverHostConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString() + "/";
        program_ = root_ + "prog/";
        QDir(dir_.path()).mkpath("prog");
        QDir(dir_.path()).mkpath("host");
        settings_ = program_ + "TarvLibView.ini";
        AppState& st = appState();
        st.hostConfigPath.clear();
        st.hostFolder.clear();
        st.browseFolder.clear();
        st.topmostKeyIndex = 4;
        platform::setPrompts(&prompts_);
    }
    void TearDown() override { platform::setPrompts(nullptr); }

    QTemporaryDir dir_;
    std::string root_, program_, settings_;
    FakePrompts prompts_;
};

TEST_F(DiscoverHostConfigTest, ConfiguredFileWithFontStartsSilently) {
    writeFile(root_ + "host/tarv.ini", "");
    writeFile(root_ + "host/tarvfont.dat", "f");
    writeFile(program_ + "tarv.ini", "");  // not used: the entry wins
    writeFile(settings_, "[Config]\nTarvIni=" + root_ + "host/tarv.ini\n");
    EXPECT_EQ(discoverHostConfig(program_, settings_), 0);
    EXPECT_TRUE(prompts_.messages.isEmpty());
    EXPECT_TRUE(prompts_.openCalls.empty());
    EXPECT_EQ(appState().hostConfigPath, root_ + "host/tarv.ini");
    EXPECT_EQ(appState().hostFolder, root_ + "host/");
    EXPECT_EQ(appState().browseFolder, root_ + "host");
}

TEST_F(DiscoverHostConfigTest, FilesBesideTheProgramStartSilentlyAndWriteNothing) {
    writeFile(program_ + "tarv.ini", "");
    writeFile(program_ + "tarvfont.dat", "f");
    EXPECT_EQ(discoverHostConfig(program_, settings_), 0);
    EXPECT_TRUE(prompts_.messages.isEmpty());
    EXPECT_EQ(appState().hostConfigPath, program_ + "tarv.ini");
    EXPECT_EQ(appState().hostFolder, program_);
    EXPECT_EQ(appState().browseFolder, root_ + "prog");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(settings_)));
}

TEST_F(DiscoverHostConfigTest, MissingFilesAskForTarvIni) {
    writeFile(root_ + "host/tarv.ini", "");
    writeFile(root_ + "host/HOST.INI", "");
    const QString selectIni = QString::fromUtf8(texts::kSelectTarvIni);
    const QString fontMissing = QString::fromUtf8(texts::kFontMissing);
    const QString notIni = QString::fromUtf8(texts::kNotIniFile);
    struct Case {
        const char* what;
        bool iniBesideProgram;
        std::string answer;  // empty: cancel
        int result;
        QStringList messages;
    };
    const Case cases[] = {
        {"font missing, cancelled", true, "", -1, {fontMissing}},
        {"no tarv.ini, cancelled", false, "", -1, {selectIni}},
        {"upper-case extension refused", false, root_ + "host/HOST.INI", -2, {selectIni, notIni}},
        {"not an ini file", false, root_ + "host/tarv.ini.bak", -2, {selectIni, notIni}},
        {"chosen file accepted", true, root_ + "host/tarv.ini", 0, {fontMissing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(settings_));
        QFile::remove(QString::fromStdString(program_ + "tarv.ini"));
        if (c.iniBesideProgram) writeFile(program_ + "tarv.ini", "");
        prompts_.messages.clear();
        prompts_.openCalls.clear();
        if (!c.answer.empty()) prompts_.answers.push_back(QString::fromStdString(c.answer));

        EXPECT_EQ(discoverHostConfig(program_, settings_), c.result);
        EXPECT_EQ(prompts_.messages, c.messages);
        ASSERT_EQ(prompts_.openCalls.size(), 1u);
        EXPECT_EQ(prompts_.openCalls[0].initialFolder.toStdString(), program_);
        EXPECT_EQ(prompts_.openCalls[0].initialFile, QString());
        EXPECT_EQ(prompts_.openCalls[0].filters, texts::hostConfigFilters());
        // The folder is the one looked at before asking.
        EXPECT_EQ(appState().hostFolder, program_);
        if (c.result == 0) {
            EXPECT_EQ(appState().hostConfigPath, c.answer);
            EXPECT_EQ(readProfileString(settings_, "Config", "TarvIni", "", 259), c.answer);
        } else {
            EXPECT_EQ(appState().hostConfigPath, "");
            EXPECT_FALSE(QFile::exists(QString::fromStdString(settings_)));
        }
    }
}

TEST_F(DiscoverHostConfigTest, TopViewKeyIsReadByName) {
    writeFile(program_ + "tarv.ini", "");
    writeFile(program_ + "tarvfont.dat", "f");
    const std::pair<const char*, int> cases[] = {
        {"vk_f9", 8}, {"F9", 4}, {"", 4}, {"NONE", 0}, {"VK_F12", 11}, {"VK_F1", 4},
    };
    for (const auto& [value, index] : cases) {
        writeFile(settings_, std::string("[Config]\nTopViewKey=") + value + "\n");
        appState().topmostKeyIndex = 0;
        EXPECT_EQ(discoverHostConfig(program_, settings_), 0);
        EXPECT_EQ(appState().topmostKeyIndex, index) << value;
    }
    // Without the key the current index stays.
    QFile::remove(QString::fromStdString(settings_));
    appState().topmostKeyIndex = 9;
    EXPECT_EQ(discoverHostConfig(program_, settings_), 0);
    EXPECT_EQ(appState().topmostKeyIndex, 9);
}

}  // namespace
