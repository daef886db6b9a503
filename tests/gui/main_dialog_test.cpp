// The Qt view of the main dialog on the offscreen platform: the controls at
// their places and the wiring of every user action to the controller, which
// decides (its decisions are tested without a toolkit in
// tests/unit/controller_test.cpp).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "../unit/ControllerFakes.h"
#include "app/AppTexts.h"
#include "app/Controller.h"
#include "app/MainDialog.h"
#include "app/PartFilter.h"
#include "app/PartListModel.h"
#include "base/LineReader.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "platform/QtMenu.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;
using tarvtest::kSinglePart;
using tarvtest::kThreeParts;

namespace {

// The fake services, with actions run later by the Qt event loop as the
// viewer's own services run them.
class LoopServices : public tarvtest::FakeServices {
public:
    // The action is queued on the application's event loop and runs only when events are
    // processed. This is why the tests call processEvents before checking work the controller
    // posted, such as the selection of a single part.
    void runAfter(int delayMs, std::function<void()> action) override {
        QTimer::singleShot(delayMs, QCoreApplication::instance(), std::move(action));
    }
};

// Binary mode writes the text byte for byte, keeping its bare newlines on every platform.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Each test gets a fresh host folder in a temporary directory: a tarv.ini listing two libraries, a
// font file, both libraries and prog/viewer.ini pointing at the tarv.ini. A controller started on
// it drives a dialog that is shown before the test runs.
class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        host_ = dir_.path().toStdString() + "/";
        QDir(dir_.path()).mkdir("prog");
        // single.lib is listed first, so the combo box starts on it.
        writeFile(host_ + "tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\nFileName:three.lib\n");
        // The file must sit next to tarv.ini; the settings test shows that a tarv.ini without it
        // is refused with the missing-font message.
        writeFile(host_ + "tarvfont.dat", "font");
        writeFile(host_ + "single.lib", kSinglePart);
        writeFile(host_ + "three.lib", kThreeParts);
        writeProfileString(host_ + "prog/viewer.ini", "Config", "TarvIni", host_ + "tarv.ini");
        // The host configuration is shared, so it is cleared before the controller reads it.
        hostConfig().reset();

        controller_ = std::make_unique<Controller>(services_, questions_, host_ + "prog/", host_ + "prog/viewer.ini");
        ASSERT_TRUE(controller_->startUp());
        dialog_ = std::make_unique<MainDialog>(*controller_);
        // The view is attached only after it is built, so the controller has a complete dialog to
        // fill.
        controller_->attachView(*dialog_);

        combo_ = dialog_->findChild<QComboBox*>("libraryCombo");
        list_ = dialog_->findChild<QListView*>("partList");
        copy_ = dialog_->findChild<QPushButton*>("copyButton");
        mirror_ = dialog_->findChild<QCheckBox*>("mirrorCheck");
        // A single missing object name fails SetUp, and the test body does not run.
        ASSERT_TRUE(combo_ && list_ && copy_ && mirror_);
        dialog_->show();
    }

    // The dialog goes first because it was built on the controller. The font path and host
    // configuration are process-wide and are cleared for the next test.
    void TearDown() override {
        dialog_.reset();
        controller_.reset();
        setStrokeFontPath("");
        hostConfig().reset();
    }

    const AppState& app() const { return controller_->app(); }

    // Reads the rows through the view's model, so it gives what the list shows after any filter,
    // not the whole library.
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < list_->model()->rowCount(); ++i) out << list_->model()->index(i, 0).data().toString();
        return out;
    }

    // The user picks combo entry i.
    void chooseLibrary(int i) {
        combo_->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt sends only for user actions, so it is
        // emitted by hand; processEvents then runs what the controller posted.
        emit combo_->activated(i);
        QCoreApplication::processEvents();
    }

    // The user clicks list row i.
    void clickRow(int i) {
        // visualRect is in viewport coordinates, so the click is sent to the viewport.
        QRect r = list_->visualRect(list_->model()->index(i, 0));
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, r.center());
    }

    QTemporaryDir dir_;
    std::string host_;
    tarvtest::FakeQuestions questions_;
    LoopServices services_;
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<MainDialog> dialog_;
    QComboBox* combo_ = nullptr;
    QListView* list_ = nullptr;
    QPushButton* copy_ = nullptr;
    QCheckBox* mirror_ = nullptr;
};

TEST_F(MainDialogTest, ControlsSitAtTheirDialogUnitPlaces) {
    struct Control {
        const char* name;
        int x, y, w, h;
    };
    // Each entry gives x, y, width and height in dialog units; each control's pixel geometry must
    // equal dialogUnitsToPixels of those four values exactly.
    const Control table[] = {
        {"fileLabel", 5, 7, 19, 9},      {"libraryCombo", 24, 4, 160, 14}, {"browseButton", 188, 4, 16, 14},
        {"mirrorCheck", 212, 5, 52, 12}, {"copyButton", 272, 4, 36, 14},   {"settingsButton", 320, 4, 36, 14},
        {"exitButton", 368, 4, 36, 14},  {"preview", 200, 24, 212, 212},
        // The filter box takes the top of the list's place; the status line
        // lies below everything.
        {"partFilter", 2, 24, 134, 13},  {"filterCount", 138, 24, 60, 13},  {"partList", 2, 39, 196, 197},
        {"statusLine", 3, 239, 409, 10},
    };
    for (const Control& c : table) {
        QWidget* w = dialog_->findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), dialog_->dialogUnitsToPixels(c.x, c.y, c.w, c.h)) << c.name;
    }
    // The base units come from the 9 pt dialog font: a control 4 units wide
    // is one average character.
    QFontMetrics fm(MainDialog::dialogFont());
    // 52 × 4 = 208 units wide is 52 average characters, the 52 letters A to Z and a to z, and 8
    // units high is one line of the font.
    EXPECT_EQ(dialog_->dialogUnitsToPixels(0, 0, 52 * 4, 8).size(),
              QSize(fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), fm.height()));
    // The title carries the library listed at start.
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("single.lib - TarvLibView"));
    EXPECT_FALSE(dialog_->windowIcon().isNull());
    EXPECT_EQ(copy_->text(), QString::fromUtf8("コピー"));
    EXPECT_EQ(mirror_->text(), QString::fromUtf8("部品面反転"));
}

TEST_F(MainDialogTest, StartListsFirstLibraryWithoutLoadingIt) {
    EXPECT_EQ(combo_->currentIndex(), 0);
    EXPECT_EQ(combo_->count(), 2);
    // Even after posted actions have run, no row is selected and no part is loaded.
    QCoreApplication::processEvents();
    // The row's text combines more than the part's name; the fixture's single part is listed as
    // "R1,chip".
    EXPECT_EQ(listed(), QStringList{"R1,chip"});
    EXPECT_EQ(list_->currentIndex().row(), -1);
    EXPECT_EQ(app().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    // The mirror box can be set before a part is chosen.
    EXPECT_TRUE(mirror_->isEnabled());
}

TEST_F(MainDialogTest, TheMirrorBoxSetBeforeAPartIsChosenMirrorsItsCopy) {
    // The check mark is set while no part is loaded; the copy made after a part is chosen must
    // still be the mirrored block.
    mirror_->setChecked(true);
    chooseLibrary(1);
    clickRow(0);
    ASSERT_NE(app().currentPart, nullptr);
    QTest::mouseClick(copy_, Qt::LeftButton);
    EXPECT_EQ(services_.clipboard, clipboardBlock(*app().currentPart, true));
}

TEST_F(MainDialogTest, ChoosingLibrariesListsSortedAndSelectsASinglePart) {
    chooseLibrary(1);
    // The order is case-insensitive: "a", "B", "broken".
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
    EXPECT_EQ(list_->currentIndex().row(), -1);
    EXPECT_EQ(app().libraryPath, host_ + "three.lib");
    EXPECT_FALSE(copy_->isEnabled());

    chooseLibrary(0);
    // The single part is selected and loaded once the posted selection runs.
    EXPECT_EQ(list_->currentIndex().row(), 0);
    ASSERT_NE(app().currentPart, nullptr);
    EXPECT_EQ(app().currentPart->name.value_or(""), "R1");
    EXPECT_TRUE(copy_->isEnabled());
    EXPECT_TRUE(mirror_->isEnabled());
    QImage shown = dialog_->findChild<PreviewWidget*>("preview")->image();
    ASSERT_FALSE(shown.isNull());
    // Takes any pixel with non-zero colour bits, the alpha being masked off, as proof that the
    // part was drawn.
    bool drawn = false;
    for (int y = 0; y < shown.height() && !drawn; ++y)
        for (int x = 0; x < shown.width() && !drawn; ++x) drawn = (shown.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_TRUE(drawn);

    // Another library drops the part and disables Copy again.
    chooseLibrary(1);
    EXPECT_EQ(app().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    EXPECT_TRUE(mirror_->isEnabled());
    // With no part the preview holds a null image.
    EXPECT_TRUE(dialog_->findChild<PreviewWidget*>("preview")->image().isNull());
}

TEST_F(MainDialogTest, SelectingPartsEnablesCopyOnlyWhileAPartIsShown) {
    chooseLibrary(1);
    clickRow(1);  // B
    ASSERT_NE(app().currentPart, nullptr);
    EXPECT_EQ(app().currentPart->name.value_or(""), "B");
    EXPECT_TRUE(copy_->isEnabled());
    EXPECT_TRUE(mirror_->isEnabled());

    // The mirror box stays usable even when the chosen row yields no part.
    clickRow(2);  // broken: the reader gives no part
    EXPECT_EQ(app().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    EXPECT_TRUE(mirror_->isEnabled());
}

TEST_F(MainDialogTest, DoubleClickCopiesPlainOrMirroredAndHandsOff) {
    chooseLibrary(1);
    clickRow(0);
    QRect r = list_->visualRect(list_->model()->index(0, 0));
    // The double click is sent to the row already selected by the single click before it.
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
    ASSERT_NE(app().currentPart, nullptr);
    // With the box unchecked, the double click copies the plain block and asks the host to paste
    // once.
    EXPECT_EQ(services_.clipboard, clipboardBlock(*app().currentPart, false));
    EXPECT_EQ(services_.handOffs, 1);

    mirror_->setChecked(true);
    QTest::mouseClick(copy_, Qt::LeftButton);
    EXPECT_EQ(services_.clipboard, clipboardBlock(*app().currentPart, true));
    EXPECT_NE(services_.clipboard, clipboardBlock(*app().currentPart, false));
    EXPECT_EQ(services_.handOffs, 2);

    // A failed copy is silent and does not ask the host to paste.
    services_.clipboardResult = -4;
    QTest::mouseClick(copy_, Qt::LeftButton);
    EXPECT_EQ(services_.handOffs, 2);
    EXPECT_TRUE(questions_.messages.empty());
}

TEST_F(MainDialogTest, BrowseButtonListsTheChosenFile) {
    // Cancelled: nothing changes.
    QTest::mouseClick(dialog_->findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    // No answer is queued, so the fake file question comes back cancelled. It is asked in the host
    // folder with the library filters.
    ASSERT_EQ(questions_.openCalls.size(), 1u);
    EXPECT_EQ(questions_.openCalls[0].initialFolder, dir_.path().toStdString());
    EXPECT_EQ(questions_.openCalls[0].filters, texts::libraryFilters());
    EXPECT_EQ(combo_->currentIndex(), 0);
    EXPECT_EQ(listed(), QStringList{"R1,chip"});

    QDir(dir_.path()).mkdir("sub");
    std::string chosen = host_ + "sub/three.lib";
    writeFile(chosen, kThreeParts);
    questions_.answers.push_back(chosen);
    QTest::mouseClick(dialog_->findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // A chosen file that is not one of the combo's entries leaves no entry current and shows its
    // full path as the text. Its folder, without a trailing slash, becomes the next browse folder.
    EXPECT_EQ(combo_->currentIndex(), -1);
    EXPECT_EQ(combo_->currentText().toStdString(), chosen);
    EXPECT_EQ(app().libraryPath, chosen);
    EXPECT_EQ(app().browseFolder, host_ + "sub");
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
}

TEST_F(MainDialogTest, EagleNamesAreShownWithTheirEntitiesDecoded) {
    std::string chosen = host_ + "ent.lbr";
    // The package name holds the XML entities &quot; and &amp;, which the list must show decoded.
    writeFile(chosen,
              "<?xml version=\"1.0\"?>\n<eagle version=\"9\">\n<packages>\n"
              "<package name=\"LED-1&quot;&amp;2\">\n"
              "<wire x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\" width=\"0.2\" layer=\"21\"/>\n"
              "</package>\n</packages>\n</eagle>\n");
    questions_.answers.push_back(chosen);
    QTest::mouseClick(dialog_->findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), QStringList{"LED-1\"&2"});
    // The single entry selects itself and loads by the name as written.
    ASSERT_NE(app().currentPart, nullptr);
    EXPECT_EQ(app().currentPart->name.value_or(""), "LED-1\"&2");
}

TEST_F(MainDialogTest, RightClickOnBrowseDoesNotOpenTheFileDialog) {
    QPushButton* browse = dialog_->findChild<QPushButton*>("browseButton");
    // Only a left click may open the file question.
    QTest::mouseClick(browse, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(questions_.openCalls.empty());
    EXPECT_EQ(listed(), QStringList{"R1,chip"});
}

TEST_F(MainDialogTest, SettingsMenuIsShownAsAQtMenu) {
    // The submenu lists NONE, then F2 to F12, at positions 0 to 11, so position 8 is F9, which
    // must be the checked item.
    controller_->app().topmostKeyIndex = 8;
    QMenu menu;
    platform::fillMenu(menu, controller_->settingsMenu());
    QStringList titles;
    QStringList keys;
    QString checked;
    for (QAction* a : menu.actions()) {
        // A separator is recorded as "-" so that the position of each entry is checked too.
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (a->menu())
            for (QAction* k : a->menu()->actions()) {
                // Each key item carries its command id as data; the ids run from 11 for NONE to 22
                // for F12.
                keys << QString::number(k->data().toInt()) + ":" + k->text();
                EXPECT_TRUE(k->isCheckable());
                if (k->isChecked()) checked += k->text();
            }
    }
    EXPECT_EQ(titles, (QStringList{QString::fromUtf8("tarv.iniファイル設定"), QString::fromUtf8("最前面表示キー"),
                                   QString::fromUtf8("ライブラリキャッシュクリア"),
                                   QString::fromUtf8("オンラインライブラリ..."), "-", QString::fromUtf8("使用方法")}));
    EXPECT_EQ(menu.actions()[0]->data().toInt(), int(kCommandHostConfig));
    EXPECT_EQ(menu.actions()[3]->data().toInt(), int(kCommandOnlineLibraries));
    EXPECT_EQ(menu.actions()[5]->data().toInt(), int(kCommandUsage));
    EXPECT_EQ(keys, (QStringList{"11:NONE", "12:F2", "13:F3", "14:F4", "15:F5", "16:F6", "17:F7", "18:F8",
                                 "19:F9", "20:F10", "21:F11", "22:F12"}));
    EXPECT_EQ(checked, "F9");
}

TEST_F(MainDialogTest, SettingsButtonReloadsTheComboFromTheChosenFile) {
    QDir(dir_.path()).mkdir("good");
    QDir(dir_.path()).mkdir("nofont");
    std::string good = host_ + "good/tarv.ini";
    writeFile(good, "; tarv.ini\n[LibraryFiles]\nFileName:other.lib\n");
    writeFile(host_ + "good/tarvfont.dat", "font");
    writeFile(host_ + "good/other.lib", kThreeParts);
    std::string fontless = host_ + "nofont/tarv.ini";
    writeFile(fontless, "; tarv.ini\n[LibraryFiles]\nFileName:x.lib\n");
    QPushButton* settings = dialog_->findChild<QPushButton*>("settingsButton");

    // A font-less file: the message, and the old combo entries stay.
    chooseLibrary(0);
    ASSERT_TRUE(copy_->isEnabled());
    // The fake menu picks the host-configuration entry, and the queued answer is the file chosen
    // in the open question.
    questions_.menuAnswer = kCommandHostConfig;
    questions_.answers = {fontless};
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(questions_.messages, std::vector<std::string>{uiText(Text::FontMissing)});
    // The refused file leaves both combo entries and the loaded part in place.
    EXPECT_EQ(combo_->count(), 2);
    EXPECT_TRUE(copy_->isEnabled());

    // A good one fills the combo from it, and its bare names list from its
    // own folder at once.
    questions_.messages.clear();
    questions_.answers = {good};
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_TRUE(questions_.messages.empty());
    // The accepted file is written back to viewer.ini as the new TarvIni.
    EXPECT_EQ(readProfileString(host_ + "prog/viewer.ini", "Config", "TarvIni", "", 259), good);
    EXPECT_EQ(combo_->count(), 1);
    EXPECT_EQ(combo_->itemText(0), "other.lib");
    EXPECT_EQ(combo_->currentIndex(), 0);
    EXPECT_EQ(app().currentPart, nullptr);
    EXPECT_FALSE(copy_->isEnabled());
    EXPECT_TRUE(mirror_->isEnabled());
    EXPECT_TRUE(dialog_->findChild<PreviewWidget*>("preview")->image().isNull());
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
}

TEST_F(MainDialogTest, EnterInTheComboEditOpensTheTypedLibraryWithoutCopying) {
    // The key goes to the field itself, or to the combo box, which holds the
    // focus on a real display and hands keys to its field past its filters.
    QLineEdit* edit = combo_->lineEdit();
    // Each pass starts again from library 0, so both receivers are tested from the same state.
    for (QWidget* receiver : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo_)}) {
        SCOPED_TRACE(receiver->metaObject()->className());
        // With a part shown, Copy is the default button, which Return would press if the combo box
        // let the key through.
        chooseLibrary(0);  // a part is shown: Copy is enabled and the default button
        ASSERT_TRUE(copy_->isEnabled());
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, "three.lib");
        QTest::keyClick(receiver, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(services_.clipboard.empty());
        EXPECT_EQ(services_.handOffs, 0);
        // The typed name is resolved in the host folder, so host_ + "three.lib" opens and its
        // parts are listed, while no combo entry becomes current.
        EXPECT_EQ(combo_->currentIndex(), -1);
        EXPECT_EQ(combo_->currentText(), "three.lib");
        EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
        EXPECT_EQ(app().libraryPath, host_ + "three.lib");
        EXPECT_FALSE(copy_->isEnabled());
        EXPECT_TRUE(dialog_->isVisible());

        // The keypad's Enter as well.
        QTest::keyClick(receiver, Qt::Key_Enter);
        EXPECT_TRUE(services_.clipboard.empty());
    }
}

TEST_F(MainDialogTest, UsageTextIsThirtyThreeLines) {
    QStringList lines = QString::fromStdString(texts::usageText()).split('\n');
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[0], QString::fromUtf8("使用方法"));
    EXPECT_EQ(lines[4], QString());
    // Lines start with U+3000, the ideographic full-width space.
    EXPECT_EQ(lines[15], QString::fromUtf8("\u3000 コピーします(TARVを開き、操作中で無ければ自動的に張付けます)"));
    EXPECT_EQ(lines[32], QString::fromUtf8("\u3000ご利用ください。"));
}

TEST_F(MainDialogTest, F1KeyEventOpensTheUsageWithoutAKeyboardReader) {
    // The fake services report no keyboard reader, so the F1 press must be handled as the dialog's
    // own key event.
    services_.keyboard = false;
    QTest::keyClick(dialog_.get(), Qt::Key_F1);
    EXPECT_EQ(questions_.messages, std::vector<std::string>{texts::usageText()});
}

TEST_F(MainDialogTest, ExitClosesTheWindow) {
    ASSERT_TRUE(dialog_->isVisible());
    QTest::mouseClick(dialog_->findChild<QPushButton*>("exitButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(MainDialogTest, TheListIsAModelOverThePartsAndANewLibraryOpensAtItsTop) {
    std::string big;
    big = "[Libraries]\n";
    // 3000 groups named P10000 to P12999; the last row must be P12999.
    for (int i = 0; i < 3000; ++i) big += "GROUP:P" + std::to_string(10000 + i) + "\nENDGR:\n";
    writeFile(host_ + "big.lib", big);
    questions_.answers.push_back(host_ + "big.lib");
    QTest::mouseClick(dialog_->findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    // No item per row: the rows are the controller's list, seen through the model.
    ASSERT_NE(qobject_cast<PartListModel*>(list_->model()), nullptr);
    EXPECT_EQ(list_->model()->rowCount(), 3000);
    EXPECT_EQ(list_->model()->index(2999, 0).data().toString(), "P12999");
    // The raw role gives the name's bytes as read from the file.
    EXPECT_EQ(list_->model()->index(1, 0).data(PartListModel::kRawRole).toByteArray(), "P10001");
    list_->scrollTo(list_->model()->index(2999, 0));
    QCoreApplication::processEvents();
    // The scroll bar must have moved, or the reset checked below would prove nothing.
    ASSERT_GT(list_->verticalScrollBar()->value(), 0);

    chooseLibrary(1);
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
    // A new library opens scrolled back to its top.
    EXPECT_EQ(list_->verticalScrollBar()->value(), 0);
}

TEST(PartListModel, RowsAreShownAsTheListShowsThemAndMapThroughTheFilter) {
    const PartList list = tarvtest::shownRowsSample();
    PartListModel model;
    // Every row gets this size as its size hint.
    model.setRowSize(QSize(600, 17));
    model.setList(&list, EagleLibrary);
    ASSERT_EQ(model.rowCount(), 4);
    const QStringList want{"R_0603", QString::fromUtf8("抵抗"), "R7  R_0805", "LED-1\""};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(model.index(i, 0).data().toString(), want[i]) << i;
    // The display role decodes the entity and the raw role keeps it, so the shown text "LED-1\""
    // comes from the raw "LED-1&quot;".
    EXPECT_EQ(model.index(3, 0).data(PartListModel::kRawRole).toByteArray(), "LED-1&quot;");
    EXPECT_EQ(model.index(0, 0).data(Qt::SizeHintRole).toSize(), QSize(600, 17));
    PartFilter filter;
    filter.reset(&list, EagleLibrary);
    filter.setText("r");
    // With the filter the model shows 2 of its 4 rows.
    model.setFilter(&filter);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), "R7  R_0805");
    // listRow maps a shown row to its library row and shownRow does the reverse. Shown row 1 is
    // library row 2; library row 1 is filtered out, and there is no shown row 2, so both give -1.
    EXPECT_EQ(model.listRow(1), 2);
    EXPECT_EQ(model.shownRow(2), 1);
    EXPECT_EQ(model.shownRow(1), -1);
    EXPECT_EQ(model.listRow(2), -1);
}

TEST_F(MainDialogTest, TheFilterShowsMatchingRowsAndDownMovesIntoTheList) {
    auto* filter = dialog_->findChild<QLineEdit*>("partFilter");
    auto* count = dialog_->findChild<QLabel*>("filterCount");
    ASSERT_TRUE(filter && count);
    chooseLibrary(1);
    // The count label reads shown rows / all rows.
    EXPECT_EQ(count->text(), "3 / 3");
    filter->setFocus();
    // "b" keeps both "B" and "broken", so the match ignores case.
    QTest::keyClicks(filter, "b");
    EXPECT_EQ(listed(), (QStringList{"B", "broken"}));
    EXPECT_EQ(count->text(), "2 / 3");
    QTest::keyClicks(filter, "R");
    EXPECT_EQ(listed(), QStringList{"broken"});
    EXPECT_EQ(count->text(), "1 / 3");
    // Backspace leaves "b" again, showing B and broken.
    QTest::keyClick(filter, Qt::Key_Backspace);

    // Down selects the first row shown and gives the list the keyboard.
    QTest::keyClick(filter, Qt::Key_Down);
    EXPECT_TRUE(list_->hasFocus());
    EXPECT_EQ(list_->currentIndex().row(), 0);
    ASSERT_NE(app().currentPart, nullptr);
    EXPECT_EQ(app().currentPart->name.value_or(""), "B");
    // A click on a filtered row loads that row of the library.
    clickRow(1);
    // partSelection holds the library row, 2, not the shown row, 1.
    EXPECT_EQ(controller_->window().partSelection, 2);  // broken
    // The selected row stays selected when the filter lets more through.
    clickRow(0);
    filter->clear();
    EXPECT_EQ(listed(), (QStringList{"a", "B", "broken"}));
    // B is library row 1 and also shown row 1 once the filter is cleared; it stays the current
    // row.
    EXPECT_EQ(list_->currentIndex().row(), 1);
    EXPECT_TRUE(services_.clipboard.empty());
}

TEST_F(MainDialogTest, RowsHoldTheFontsDescentSoUnderscoresShowWhenSelected) {
    // Two groups; the first, D_SOD-123, has an underscore as its second character.
    writeFile(host_ + "under.lib", "[Libraries]\nGROUP:D_SOD-123\nLAND:X=0,Y=0,AP=5,LE=1\nENDGR:\nGROUP:E\nENDGR:\n");
    questions_.answers.push_back(host_ + "under.lib");
    QTest::mouseClick(dialog_->findChild<QPushButton*>("browseButton"), Qt::LeftButton);
    clickRow(0);
    const QRect row = list_->visualRect(list_->model()->index(0, 0));
    const QFontMetrics fm(list_->font());
    // The row must hold the font's ascent and descent plus 2 pixels, so letters that reach below
    // the baseline are not cut off.
    EXPECT_GE(row.height(), fm.ascent() + fm.descent() + 2);
    // The underscore is drawn inside the selected row, below the bottom of
    // the letter before it.
    const QImage shot = list_->viewport()->grab().toImage();
    // The background is sampled 2 pixels inside the row's right end, clamped to the image, at the
    // row's middle height, where no text is expected.
    const QRgb background = shot.pixel(std::min(row.right(), shot.width() - 1) - 2, row.center().y());
    // Ink is any pixel more than 60 grey levels brighter than that background, since selected text
    // is drawn lighter than the selection.
    auto ink = [&](int x, int y) { return qGray(shot.pixel(x, y)) - qGray(background) > 60; };
    int x0 = -1;
    for (int x = row.left(); x < row.right() && x0 < 0; ++x)
        for (int y = row.top(); y <= row.bottom() && x0 < 0; ++y)
            if (ink(x, y)) x0 = x;
    ASSERT_GE(x0, 0) << "no text in the selected row";
    // One "D" advance is taken as the width of a character cell, the first cell holding the D and
    // the second the underscore.
    const int cell = fm.horizontalAdvance("D");
    auto lowestInk = [&](int from, int to) {
        int lowest = -1;
        for (int x = from; x < to; ++x)
            for (int y = row.top(); y <= row.bottom(); ++y)
                if (ink(x, y)) lowest = std::max(lowest, y);
        return lowest;
    };
    const int letterBottom = lowestInk(x0, x0 + cell - 1);
    const int underscoreBottom = lowestInk(x0 + cell, x0 + 2 * cell - 1);
    // The lowest ink in the underscore's cell must lie below the lowest ink of the D.
    EXPECT_GT(underscoreBottom, letterBottom) << "no underscore drawn inside the selected row";
}

TEST_F(MainDialogTest, TheWindowGrowsFromItsDefinedLayoutWhichIsAlsoItsSmallestSize) {
    EXPECT_EQ(dialog_->minimumSize(), dialog_->definedSize());
    EXPECT_EQ(dialog_->size(), dialog_->definedSize());
    auto* preview = dialog_->findChild<PreviewWidget*>("preview");
    auto* status = dialog_->findChild<QLabel*>("statusLine");
    const QRect list0 = list_->geometry(), preview0 = preview->geometry(), status0 = status->geometry();
    // Growing by 300 × 200: the list takes 100 of the width, the preview moves right by 100 and
    // takes the other 200, both take the 200 of height, and the status line moves down 200 and
    // widens by 300.
    dialog_->resize(dialog_->definedSize() + QSize(300, 200));
    // A third of the width to the list, the rest to the preview; the height to both.
    EXPECT_EQ(list_->geometry(), list0.adjusted(0, 0, 100, 200));
    EXPECT_EQ(preview->geometry(), preview0.adjusted(100, 0, 300, 200));
    EXPECT_EQ(status->geometry(), status0.adjusted(0, 200, 300, 200));
    dialog_->resize(dialog_->definedSize());
    EXPECT_EQ(preview->geometry(), preview0);

    // The remembered place and size come back; a size below the defined
    // one gives the defined one, a place off every screen is not used.
    WindowGeometry g;
    // The comma operator chains the four assignments in one statement.
    g.x = 40, g.y = 30, g.width = dialog_->definedSize().width() + 50, g.height = dialog_->definedSize().height() + 20;
    g.valid = true;
    dialog_->setWindowGeometry(g);
    EXPECT_EQ(dialog_->size(), QSize(g.width, g.height));
    WindowGeometry back = dialog_->windowGeometry();
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(QSize(back.width, back.height), QSize(g.width, g.height));
    // A width of 10 is below the defined width, and x = -20000 lies off every screen.
    g.width = 10, g.x = -20000;
    dialog_->setWindowGeometry(g);
    EXPECT_EQ(dialog_->width(), dialog_->definedSize().width());
    // The stored position is not used, so the window's x ends above -20000.
    EXPECT_GT(dialog_->x(), -20000);
}

TEST_F(MainDialogTest, TheStatusLineAndTitleFollowTheLibraryAndTheCopy) {
    auto* status = dialog_->findChild<QLabel*>("statusLine");
    chooseLibrary(1);
    EXPECT_EQ(status->text(), QString::fromUtf8("TARVライブラリ　3 部品"));
    EXPECT_EQ(dialog_->windowTitle(), "three.lib - TarvLibView");
    clickRow(0);
    QTest::mouseClick(copy_, Qt::LeftButton);
    // After the copy the status line reports the copied part, a.
    EXPECT_EQ(status->text(), QString::fromUtf8("a をコピーしました、TARVが貼付けを受け付けました"));
}

TEST_F(MainDialogTest, ALongJobRunsBehindAProgressWindowWhoseCancelStopsIt) {
    bool sawWindow = false;
    dialog_->onProgressShown = [&](QWidget* w) {
        auto* progress = qobject_cast<QProgressDialog*>(w);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->objectName(), "listingProgress");
        EXPECT_TRUE(progress->labelText().startsWith(QString::fromUtf8("ライブラリを読込んでいます")));
        sawWindow = true;
        // The checks run 100 ms after the window appears, by which time the job has reported its
        // bytes.
        QTimer::singleShot(100, progress, [progress] {
            EXPECT_TRUE(progress->labelText().contains(QString::fromUtf8("/ 10.0 MiB")));
            // 1 MiB of 10: the bar shows the share.
            EXPECT_EQ(progress->maximum(), 100);
            EXPECT_EQ(progress->value(), 10);
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        });
    };
    bool onOtherThread = false;
    const auto ui = std::this_thread::get_id();
    // The job runs away from the UI thread; Cancel sets control.cancel, its loop ends, and
    // runInBackground returns false.
    const bool finished = dialog_->runInBackground(uiText(Text::ListingProgress), 10u << 20, 50,
                                                   [&](ReadControl& control) {
                                                       onOtherThread = std::this_thread::get_id() != ui;
                                                       control.bytesRead = 1u << 20;
                                                       QElapsedTimer t;
                                                       t.start();
                                                       // The 20 second limit ends the job if Cancel never
                                                       // comes.
                                                       while (!control.cancel && t.elapsed() < 20000)
                                                           std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                                   });
    EXPECT_FALSE(finished);
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(onOtherThread);

    // A short job shows no window and is not cancelled.
    sawWindow = false;
    // An empty job with a total of 0 returns true and never shows the window.
    EXPECT_TRUE(dialog_->runInBackground("short", 0, 5000, [](ReadControl&) {}));
    EXPECT_FALSE(sawWindow);
}

TEST_F(MainDialogTest, TheInterfaceSpeaksEnglishWhenAsked) {
    const Language saved = uiLanguage();
    setUiLanguage(Language::English);
    // The language is read when the dialog is built, so the dialog is rebuilt and attached again
    // after the switch.
    dialog_.reset();
    dialog_ = std::make_unique<MainDialog>(*controller_);
    controller_->attachView(*dialog_);
    const std::pair<const char*, const char*> texts[] = {
        {"copyButton", "Copy"}, {"mirrorCheck", "Mirror"}, {"settingsButton", "Settings"}, {"exitButton", "Exit"}};
    for (const auto& [name, text] : texts) {
        auto* button = dialog_->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), text);
    }
    EXPECT_EQ(dialog_->findChild<QLineEdit*>("partFilter")->placeholderText(), "Filter");
    EXPECT_EQ(dialog_->findChild<QLabel*>("statusLine")->text(), "Tarv library, 1 part");
    setUiLanguage(saved);
}

TEST_F(MainDialogTest, RecentLibrariesAreMarkedInTheComboBox) {
    // With these arguments, entry 1 carries a tool tip and entry 0 none; no entry is current and
    // the typed text is shown.
    dialog_->updateLibraryEntries({"single.lib", "/elsewhere/x.lib"}, 1, -1, "typed");
    EXPECT_EQ(combo_->count(), 2);
    EXPECT_FALSE(combo_->itemData(0, Qt::ToolTipRole).isValid());
    EXPECT_EQ(combo_->itemData(1, Qt::ToolTipRole).toString(), QString::fromUtf8("最近"));
    EXPECT_EQ(combo_->currentIndex(), -1);
    EXPECT_EQ(combo_->currentText(), "typed");
}

// Writes a picture of the dialog showing the first part of the bundled
// sample library when TARV_SCREENSHOT names a file.
TEST_F(MainDialogTest, Screenshot) {
    QByteArray out = qgetenv("TARV_SCREENSHOT");
    // Without the variable the test is skipped, not failed.
    if (out.isEmpty()) GTEST_SKIP() << "TARV_SCREENSHOT not set";
    const std::string bin = std::string(TARV_BIN_DIR) + "/";
    // The fixture's dialog refers to the controller, so it is released before the controller is
    // replaced.
    dialog_.reset();
    // The program folder is the build's bin folder and the settings file is one that was never
    // written, so startup works from what lies there.
    controller_ = std::make_unique<Controller>(services_, questions_, bin, host_ + "prog/none.ini");
    ASSERT_TRUE(controller_->startUp());
    MainDialog shown(*controller_);
    controller_->attachView(shown);
    shown.show();
    auto* list = shown.findChild<QListView*>("partList");
    ASSERT_GT(list->model()->rowCount(), 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_NE(app().currentPart, nullptr);
    EXPECT_TRUE(shown.grab().save(QString::fromLocal8Bit(out)));
}

}  // namespace
