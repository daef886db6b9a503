// The Qt face of the online library chooser on the offscreen platform: the
// selection dialog's list, buttons and right click, and the progress window
// with its Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/LibraryDialog.h"
#include "platform/QtServices.h"

using namespace tarv;

namespace {

using Names = std::vector<std::string>;

QListWidget* listOf(QWidget* dialog) { return dialog->findChild<QListWidget*>("libraryList"); }

// The onDialogShown hook runs once the dialog is on screen, while showLibraryDialog is still
// waiting for an answer. The hook reads the list, then clicks row 2 and Select, so the answer
// reports index 2 although row 1 was preselected.
TEST(LibraryDialogView, ShowsTheNamesAndReportsTheConfirmedRow) {
    LibraryDialogView view(nullptr);
    QStringList shown;
    // Starts at -2 so that a hook which never ran can be told apart from a list whose current row
    // is -1.
    int shownRow = -2;
    view.onDialogShown = [&](QWidget* dialog) {
        QListWidget* list = listOf(dialog);
        // An ASSERT inside the lambda returns from the lambda only, so the clicks below would be
        // skipped.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("ライブラリ選択"));
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        shownRow = list->currentRow();
        // A picture of the dialog when TARV_LIBRARY_SCREENSHOT names a file.
        QByteArray shot = qgetenv("TARV_LIBRARY_SCREENSHOT");
        if (!shot.isEmpty()) {
            EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(shot)));
        }
        // The click goes to the list's viewport at the centre of row 2's rectangle, which is in
        // viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QTest::mouseClick(dialog->findChild<QPushButton*>("selectButton"), Qt::LeftButton);
    };
    // The names arrive in this order and must be shown in it; a case-sensitive byte sort would
    // have moved "alpha" after "Zeta".
    LibraryDialogAnswer a = view.showLibraryDialog(Names{"alpha", "Beta", "Zeta"}, 1, "", [](int) {});
    EXPECT_EQ(shown, (QStringList{"alpha", "Beta", "Zeta"}));
    EXPECT_EQ(shownRow, 1);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.index, 2);
}

// The same view is shown twice, and the hook is replaced between the two runs.
TEST(LibraryDialogView, CancelAndConfirmingWithoutASelection) {
    LibraryDialogView view(nullptr);
    view.onDialogShown = [](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    };
    LibraryDialogAnswer a = view.showLibraryDialog(Names{"alpha"}, 0, "", [](int) {});
    EXPECT_FALSE(a.confirmed);
    view.onDialogShown = [](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("selectButton"), Qt::LeftButton);
    };
    // With -1 preselected and no click on the list, Select still confirms and reports -1, so
    // callers must handle a confirmed answer without a row.
    a = view.showLibraryDialog(Names{"alpha"}, -1, "", [](int) {});
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.index, -1);
}

// The first right click is 5 pixels in from the left and 3 above the viewport's bottom, below both
// rows, so it must not reach the callback. After a left click selects row 0, a right click there
// calls it with 0, exactly once.
TEST(LibraryDialogView, ARightClickOnTheListAsksAboutTheSelectedRowOnly) {
    LibraryDialogView view(nullptr);
    std::vector<int> clicked;
    view.onDialogShown = [&](QWidget* dialog) {
        QListWidget* list = listOf(dialog);
        QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, list->viewport()->height() - 3));
        EXPECT_TRUE(clicked.empty());  // nothing selected yet
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        EXPECT_TRUE(dialog->isVisible());  // the dialog stays open
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    };
    view.showLibraryDialog(Names{"alpha", "Beta"}, -1, "", [&](int row) { clicked.push_back(row); });
    EXPECT_EQ(clicked, std::vector<int>{0});
}

TEST(LibraryDialogView, TheProgressWindowShowsBytesAndCancelEndsTheWork) {
    LibraryDialogView view(nullptr);
    QString label;
    // Gets the progress window as a plain widget; the cast relies on runWithProgress passing its
    // QProgressDialog.
    view.onProgressShown = [&](QWidget* w) {
        auto* progress = static_cast<QProgressDialog*>(w);
        // Wait until the bytes show, then cancel.
        for (int i = 0; i < 200 && !progress->labelText().contains("1234"); ++i) QTest::qWait(20);
        label = progress->labelText();
        QByteArray shot = qgetenv("TARV_PROGRESS_SCREENSHOT");
        if (!shot.isEmpty()) {
            EXPECT_TRUE(progress->grab().save(QString::fromLocal8Bit(shot)));
        }
        // findChild with no name takes the first push button it finds, here the dialog's Cancel.
        // Cancel sets the flag that the work below polls.
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    };
    std::atomic<bool> sawCancel{false};
    int r = view.runWithProgress("ライブラリをダウンロードしています", [&](const FetchControl& c) {
        // A total of 0 gives a label with the received bytes only.
        c.progress(1234, 0);
        // A request that would wait for a minute without the cancel.
        for (int i = 0; i < 6000 && !c.cancel->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sawCancel = c.cancel->load();
        // The work's return value comes back as runWithProgress's result, which the check on r
        // relies on.
        return sawCancel ? -15 : 0;
    });
    EXPECT_EQ(r, -15);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(label.contains(QString::fromUtf8("受信 1234 バイト"))) << label.toStdString();
}

// Reporting 512 of 2048 bytes gives 512 × 100 / 2048 = 25, so the label shows 25% and the bar runs
// from 0 to 100 with the value 25.
TEST(LibraryDialogView, WithAnAnnouncedTotalTheProgressWindowShowsItsShare) {
    LibraryDialogView view(nullptr);
    QString label;
    int maximum = -1, value = -1;
    view.onProgressShown = [&](QWidget* w) {
        auto* progress = static_cast<QProgressDialog*>(w);
        // The text comes first; the bar follows at the window's next look.
        for (int i = 0; i < 200 && (!progress->labelText().contains("2048") || progress->maximum() != 100); ++i)
            QTest::qWait(20);
        label = progress->labelText();
        maximum = progress->maximum();
        value = progress->value();
        QByteArray shot = qgetenv("TARV_PROGRESS_SCREENSHOT");
        if (!shot.isEmpty()) {
            EXPECT_TRUE(progress->grab().save(QString::fromLocal8Bit(shot)));
        }
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    };
    view.runWithProgress("ライブラリをダウンロードしています", [&](const FetchControl& c) {
        c.progress(512, 2048);
        for (int i = 0; i < 6000 && !c.cancel->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The value returned here is not checked; only what the window showed is.
        return -15;
    });
    EXPECT_TRUE(label.contains(QString::fromUtf8("受信 512 / 2048 バイト (25%)"))) << label.toStdString();
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(value, 25);
}

TEST(LibraryDialogView, ANoteStandsAboveTheListWhenThereIsOne) {
    LibraryDialogView view(nullptr);
    QString note;
    // Starts true so that a hook which never ran fails the final check as well.
    bool noteWithoutText = true;
    view.onDialogShown = [&](QWidget* dialog) {
        // The label is looked up by object name and exists only when a note was passed.
        if (auto* label = dialog->findChild<QLabel*>("libraryNote")) note = label->text();
        QByteArray shot = qgetenv("TARV_LIBRARY_NOTE_SCREENSHOT");
        if (!shot.isEmpty()) {
            EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(shot)));
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    };
    view.showLibraryDialog(Names{"Audio_Module", "Battery"}, -1,
                           "一覧の一部を取得できませんでした。ライブラリがすべて表示されていない可能性があります",
                           [](int) {});
    EXPECT_EQ(note, QString::fromUtf8("一覧の一部を取得できませんでした。ライブラリがすべて表示されていない可能性があります"));
    view.onDialogShown = [&](QWidget* dialog) {
        noteWithoutText = dialog->findChild<QLabel*>("libraryNote") != nullptr;
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    };
    view.showLibraryDialog(Names{"Audio_Module"}, -1, "", [](int) {});
    EXPECT_FALSE(noteWithoutText);
}

// The chooser's question before clearing a library and the CRC box, as the
// user sees them: every text, the buttons' too, in the interface's language.
TEST(LibraryDialogView, TheClearQuestionAndTheCrcBoxSpeakTheInterfacesLanguage) {
    // The interface language is process-wide, so it is saved here and restored after the loop for
    // the tests that follow.
    const Language saved = uiLanguage();
    struct Case {
        Language language;
        const char* question;
        QStringList buttons;
        const char* crc;
    } cases[] = {
        {Language::Japanese, "Diode_SMD をクリアしますか？", {"はい", "いいえ"}, "CRCエラー"},
        {Language::English, "Clear Diode_SMD from the cache?", {"Yes", "No"}, "CRC error"},
    };
    for (const Case& c : cases) {
        setUiLanguage(c.language);
        tarv::platform::QtQuestions ask;
        QString text, caption;
        QStringList buttons;
        // Reads the box once it is up and answers with its last button (No, or OK).
        auto answer = [&] {
            // The zero-delay timer fires inside the event loop of the modal box that askYesNo or
            // message opens, so the active modal widget is that box.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            buttons.clear();
            QList<QAbstractButton*> all = box->buttons();
            // Puts Yes-role buttons before all others, so the order is Yes then No whatever order
            // the style lays them out in. The comparator is true only when a is Yes and b is not,
            // which keeps it a strict ordering.
            std::sort(all.begin(), all.end(), [box](QAbstractButton* a, QAbstractButton* b) {
                return box->buttonRole(a) == QMessageBox::YesRole && box->buttonRole(b) != QMessageBox::YesRole;
            });
            for (QAbstractButton* b : all) buttons << b->text();
            QTest::mouseClick(all.back(), Qt::LeftButton);
        };
        QTimer::singleShot(0, answer);
        // A click on No makes askYesNo return false.
        EXPECT_FALSE(ask.askYesNo(uiText(Text::ClearQuestion, "Diode_SMD")));
        EXPECT_EQ(text, QString::fromUtf8(c.question));
        EXPECT_EQ(caption, QStringLiteral("TarvLibView"));
        EXPECT_EQ(buttons, c.buttons);
        // A single-shot timer fires once, so the answer is queued again for the second box.
        QTimer::singleShot(0, answer);
        ask.message(uiText(Text::CrcError));
        EXPECT_EQ(text, QString::fromUtf8(c.crc));
        EXPECT_EQ(buttons, QStringList{"OK"});
    }
    setUiLanguage(saved);
}

}  // namespace
