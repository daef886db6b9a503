// The picture settings dialog on the offscreen platform: rows of absent
// colours disabled with their ticks kept, masks stored on "決定", the size
// list following the fill line, the next picture starting from the stored
// masks, Escape and the close button leaving without change, the line that
// says nothing will be painted; and a picture taken through the main dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "../unit/ControllerFakes.h"
#include "../unit/PictureFixtures.h"
#include "app/AppTexts.h"
#include "app/BitmapSettingsDialog.h"
#include "app/Controller.h"
#include "app/MainDialog.h"
#include "bitmap/BitmapConversion.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

// Puts one pixel of each listed colour row along the top line, at x = 0, 1, 2 and so on. For
// example, {0, 6} gives row 0's colour at (0,0) and row 6's at (1,0). Every other pixel stays as
// makeBitmapPicture made it.
BitmapPicture pictureWith(int width, int height, std::initializer_list<int> rows) {
    BitmapPicture pic = *makeBitmapPicture(width, height);
    int x = 0;
    for (int r : rows) {
        const BitmapColour& c = BitmapColours[r];
        pic.set(x++, 0, c.r, c.g, c.b);
    }
    return pic;
}

// Check boxes are named 110 + 10 × row + layer. Row 0, layer 1 is "layerCheck111", and row 2,
// layer 4 is "layerCheck134".
QCheckBox* box(QWidget& dialog, int row, int layer) {
    return dialog.findChild<QCheckBox*>(QStringLiteral("layerCheck%1").arg(10 * row + 110 + layer));
}

QStringList items(QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

using Masks = std::array<int32_t, kBitmapColourCount>;

TEST(BitmapSettingsDialogTest, RowsFillSizesAndConfirm) {
    BitmapInputSettings settings;
    BitmapPicture pic = pictureWith(100, 50, {0});  // red and black only
    BitmapSettingsController controller(settings, pic);
    BitmapSettingsDialog dialog(controller, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("ビットマップ入力設定"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint) << "a close box";
    // Every row has a swatch and six boxes, but only row 0 and kBlackRow are enabled for this
    // picture. Each of the first six rows starts with its single tick on layer row + 1, even when
    // the row is greyed out.
    for (int r = 0; r < kBitmapColourCount; ++r) {
        ASSERT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("swatch%1").arg(101 + r)));
        for (int k = 1; k <= 6; ++k) {
            ASSERT_TRUE(box(dialog, r, k));
            EXPECT_EQ(box(dialog, r, k)->isEnabled(), r == 0 || r == kBlackRow) << r << "," << k;
            EXPECT_EQ(box(dialog, r, k)->isChecked(), r < 6 && k == r + 1) << "greyed ticks stay: " << r << "," << k;
        }
    }
    EXPECT_FALSE(dialog.findChild<QLabel*>("nothingAssignedLine")->isVisible());
    auto* fill = dialog.findChild<QComboBox*>("fillList");
    auto* size = dialog.findChild<QComboBox*>("sizeList");
    EXPECT_EQ(items(fill), (QStringList{"0.05", "0.08", "0.1", "0.15", "0.2"}));
    EXPECT_EQ(fill->currentIndex(), 2);
    EXPECT_EQ(items(size), (QStringList{"8.4 × 4.2 mm  1/1", "4.2 × 2.1 mm  1/2", "2.8 × 1.4 mm  1/3", "2.1 × 1.1 mm  1/4"}));
    EXPECT_EQ(size->currentIndex(), 0);

    // Row 0 goes from mask 1 to 1|8 = 9 with layer 4, then to 8 without layer 1. The black row
    // gets layer 3, which is bit value 4.
    QTest::mouseClick(box(dialog, 0, 4), Qt::LeftButton);
    QTest::mouseClick(box(dialog, 0, 1), Qt::LeftButton);
    QTest::mouseClick(box(dialog, kBlackRow, 3), Qt::LeftButton);
    emit size->activated(2);
    // Picking the first fill rebuilds the size list with only two entries and moves the selection
    // back to index 0. That is why the size picked before it is lost and a new size is chosen
    // next.
    emit fill->activated(0);  // the size list is made again and starts at its top
    EXPECT_EQ(items(size), (QStringList{"4.2 × 2.1 mm  1/1", "2.1 × 1.1 mm  1/2"}));
    EXPECT_EQ(size->currentIndex(), 0);
    emit size->activated(1);
    // The dialog edits its own copy, so the stored mask for row 0 is still the default 1 until the
    // settings are confirmed.
    EXPECT_EQ(settings.layerMasks[0], 1) << "nothing stored before 決定";

    QTest::mouseClick(dialog.findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The first six masks start as 1, 2, 4 … 32. Row 0 became 8, and the last entry, 4, is the
    // black row's layer 3.
    EXPECT_EQ(settings.layerMasks, (Masks{8, 2, 4, 8, 16, 32, 0, 4}));
    EXPECT_EQ(settings.fillIndex, 0);
    EXPECT_EQ(settings.sizeIndex, 1);

    // The next picture, holding every colour, starts from the stored masks
    // and the stored size.
    BitmapPicture all = pictureWith(100, 100, {0, 1, 2, 3, 4, 5, 6});
    BitmapSettingsController next(settings, all);
    BitmapSettingsDialog again(next, nullptr);
    for (int r = 0; r < kBitmapColourCount; ++r)
        for (int k = 1; k <= 6; ++k) {
            EXPECT_TRUE(box(again, r, k)->isEnabled());
            // Layer k is bit k - 1 of the row's mask. Row 0's stored mask of 8 therefore ticks
            // only layer 4.
            EXPECT_EQ(box(again, r, k)->isChecked(), bool(settings.layerMasks[r] >> (k - 1) & 1)) << r << "," << k;
        }
    EXPECT_EQ(again.findChild<QComboBox*>("fillList")->currentIndex(), 0);
    EXPECT_EQ(again.findChild<QComboBox*>("sizeList")->currentIndex(), 1);
}

// Escape and the window's close button leave the dialog; the settings stay
// as they were when it opened.
TEST(BitmapSettingsDialogTest, EscapeCancelAndTheCloseButtonLeaveWithoutChange) {
    // 0 is Escape, 1 is the close button and 2 is the Cancel button. Each pass builds fresh
    // settings, so one way cannot leak into the next.
    for (int way : {0, 1, 2}) {
        const bool escape = way == 0;
        SCOPED_TRACE(way == 0 ? "Escape" : way == 1 ? "close button" : "Cancel");
        BitmapInputSettings settings;
        // These start values differ from the defaults, so the test can tell that a cancelled edit
        // did not write anything. fillIndex keeps its default, 2.
        settings.layerMasks = {1, 0, 0, 0, 0, 0, 2, 0};
        settings.sizeIndex = 2;
        const Masks before = settings.layerMasks;
        BitmapPicture pic = pictureWith(100, 50, {0, 6});
        BitmapSettingsController controller(settings, pic);
        BitmapSettingsDialog dialog(controller, nullptr);
        dialog.show();
        QTest::mouseClick(box(dialog, 0, 1), Qt::LeftButton);
        QTest::mouseClick(box(dialog, kBlackRow, 3), Qt::LeftButton);
        // This would rebuild the size list, but after the dialog is rejected both fillIndex and
        // sizeIndex must still hold their values from before.
        emit dialog.findChild<QComboBox*>("fillList")->activated(4);
        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else if (way == 1) {
            dialog.close();  // what the window manager's close button asks
        } else {
            auto* cancel = dialog.findChild<QPushButton*>("cancelButton");
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QString::fromUtf8(uiText(Text::Cancel)));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // Every one of the three ways must still tell the controller's window that it closed.
        EXPECT_TRUE(controller.window().closed);
        EXPECT_EQ(settings.layerMasks, before);
        EXPECT_EQ(settings.fillIndex, 2);
        EXPECT_EQ(settings.sizeIndex, 2);
    }
}

// A black-and-white picture with neither colour on a layer says so in a
// line of the dialog until one of them gets a layer. Writes pictures of the
// dialog (in Japanese) before and after black goes to layer 3 when
// TARV_BITMAP_LOGO_SCREENSHOT names a folder.
TEST(BitmapSettingsDialogTest, TheDialogSaysWhenNothingWillBePainted) {
    QByteArray shots = qgetenv("TARV_BITMAP_LOGO_SCREENSHOT");
    if (!shots.isEmpty()) {
        BitmapInputSettings settings;
        // Only row 6's colour is placed. By default no row from 6 on is ticked and the black row
        // has no layer, so nothing will be painted and the line shows.
        BitmapPicture pic = pictureWith(72, 72, {6});
        BitmapSettingsController controller(settings, pic);
        BitmapSettingsDialog dialog(controller, nullptr);
        dialog.show();
        const QString folder = QString::fromLocal8Bit(shots) + "/";
        EXPECT_TRUE(dialog.grab().save(folder + "screenshot-bitmap-logo-empty.png"));
        QTest::mouseClick(box(dialog, kBlackRow, 3), Qt::LeftButton);
        QCoreApplication::processEvents();  // the dialog fits itself to the line gone
        EXPECT_TRUE(dialog.grab().save(folder + "screenshot-bitmap-logo.png"));
    }
    // The text is checked in English. Japanese is set again at the end, because the other tests
    // compare Japanese titles.
    setUiLanguage(Language::English);
    BitmapInputSettings settings;
    BitmapPicture pic = pictureWith(72, 72, {6});
    BitmapSettingsController controller(settings, pic);
    BitmapSettingsDialog dialog(controller, nullptr);
    dialog.show();
    auto* line = dialog.findChild<QLabel*>("nothingAssignedLine");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QString::fromUtf8(uiText(Text::BitmapNothingAssigned)));
    EXPECT_TRUE(line->text().startsWith("No colour of this picture"));
    // Ticking black on layer 3 hides the line, and taking the tick off again brings it back.
    QTest::mouseClick(box(dialog, kBlackRow, 3), Qt::LeftButton);
    EXPECT_FALSE(line->isVisible());
    QTest::mouseClick(box(dialog, kBlackRow, 3), Qt::LeftButton);
    EXPECT_TRUE(line->isVisible());
    setUiLanguage(Language::Japanese);
}

// runBitmapSettingsDialog returns only after "決定"; writes a picture of the
// dialog when TARV_BITMAP_SCREENSHOT names a file.
TEST(BitmapSettingsDialogTest, RunsModallyUntilConfirmed) {
    BitmapInputSettings settings;
    BitmapPicture pic = pictureWith(72, 72, {0, 2, 6});
    BitmapSettingsController controller(settings, pic);
    QByteArray shot = qgetenv("TARV_BITMAP_SCREENSHOT");
    // The dialog runs modally and blocks this thread, so the clicks come from a timer. The timer
    // polls for the modal widget every 10 ms and gives up after 100 tries.
    int tries = 0;
    std::function<void()> press = [&] {
        auto* dialog = qobject_cast<BitmapSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++tries < 100) QTimer::singleShot(10, press);
            return;
        }
        if (!shot.isEmpty()) {
            EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(shot)));
        }
        // Row 6 gains layer 6, which is bit value 32. That is the only change from the default
        // masks checked below.
        QTest::mouseClick(box(*dialog, 6, 6), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    };
    QTimer::singleShot(0, press);
    runBitmapSettingsDialog(controller, nullptr);
    EXPECT_TRUE(controller.window().closed);
    EXPECT_EQ(settings.layerMasks, (Masks{1, 2, 4, 8, 16, 32, 32, 0}));
}

}  // namespace

// ---- through the main dialog ------------------------------------------------------

namespace {

TEST(BitmapSettingsDialogTest, APictureTypedIntoTheLibraryFieldIsSetUpLoadedAndCopied) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string host = dir.path().toStdString() + "/";
    QDir(dir.path()).mkdir("prog");
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(host + name, std::ios::binary) << bytes;
    };
    // viewer.ini points at tarv.ini through TarvIni, and tarv.ini lists the single library that
    // holds one part.
    write("tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\n");
    write("tarvfont.dat", "font");
    write("single.lib", tarvtest::kSinglePart);
    // The picture is 4 × 2 red pixels with one white pixel at (1,0).
    tarvtest::Image img(4, 2, {255, 0, 0, 255});
    img.at(1, 0) = {255, 255, 255, 255};
    write("pic.bmp", tarvtest::writeBmp(img, {}));
    writeProfileString(host + "prog/viewer.ini", "Config", "TarvIni", host + "tarv.ini");
    // These settings are shared by all tests, so they are reset before this test and again at its
    // end.
    hostConfig().reset();
    bitmapInputSettings() = BitmapInputSettings{};
    tarvtest::FakeQuestions questions;
    tarvtest::FakeServices services;
    Controller controller(services, questions, host + "prog/", host + "prog/viewer.ini");
    ASSERT_TRUE(controller.startUp());
    MainDialog view(controller);
    controller.attachView(view);
    view.show();

    int shown = 0;
    QStringList listedMeanwhile;
    // Unlike the poll in the modal test above, this one has no limit on its tries.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<BitmapSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        ++shown;
        auto* list = view.findChild<QListView*>("partList");
        // This captures what the part list holds while the settings dialog is open: only the
        // picture's own name.
        for (int i = 0; i < list->model()->rowCount(); ++i) listedMeanwhile << list->model()->index(i, 0).data().toString();
        // Row 0 goes from mask 1 to 2. Row 6, which starts at 0, gets layer 3, which is bit value
        // 4.
        QTest::mouseClick(box(*dialog, 0, 1), Qt::LeftButton);  // red off layer 1
        QTest::mouseClick(box(*dialog, 0, 2), Qt::LeftButton);  // and onto layer 2
        QTest::mouseClick(box(*dialog, 6, 3), Qt::LeftButton);  // white onto layer 3
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    };
    QTimer::singleShot(0, answer);
    QLineEdit* edit = view.findChild<QComboBox*>("libraryCombo")->lineEdit();
    edit->setFocus();
    edit->clear();
    // Typing the path and pressing Return makes the controller open the picture, and opening it
    // brings up the settings dialog.
    QTest::keyClicks(edit, QString::fromStdString(host + "pic.bmp"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listedMeanwhile, QStringList{"pic.bmp"});
    EXPECT_EQ(bitmapInputSettings().layerMasks, (Masks{2, 2, 4, 8, 16, 32, 4, 0}));
    ASSERT_TRUE(controller.app().currentPart) << "the single entry loads itself";
    auto* copy = view.findChild<QPushButton*>("copyButton");
    ASSERT_TRUE(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    // The picture is loaded again on its own and converted with the confirmed settings. The copied
    // block must equal what clipboardBlock makes from that part.
    BitmapPicture pic = *makeBitmapPicture(1, 1);
    {
        LineReader in;
        ASSERT_TRUE(in.open(host + "pic.bmp", LineReader::Mode::Raw));
        pic = *loadPicture(in);
    }
    auto part = convertPicture(pic, bitmapInputSettings(), "pic.bmp");
    ASSERT_TRUE(part);
    EXPECT_EQ(services.clipboard, clipboardBlock(*part, false));
    // Resets the stroke font path and the shared settings so that later tests start from the
    // defaults.
    setStrokeFontPath("");
    hostConfig().reset();
    bitmapInputSettings() = BitmapInputSettings{};
}

}  // namespace
