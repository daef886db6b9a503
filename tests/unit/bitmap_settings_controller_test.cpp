// The picture settings dialog's behaviour without a toolkit, alone and in
// the viewer's sequences over a fake view.
#include <gtest/gtest.h>

#include <filesystem>

#include "ControllerFakes.h"
#include "PictureFixtures.h"
#include "TestUtil.h"
#include "app/BitmapSettingsController.h"
#include "app/Controller.h"
#include "bitmap/BitmapConversion.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

// A picture with the given colour rows present (one pixel each), the rest black.
BitmapPicture pictureWith(int width, int height, std::initializer_list<int> rows) {
    BitmapPicture pic = *makeBitmapPicture(width, height);
    int x = 0;
    for (int r : rows) {
        const BitmapColour& c = BitmapColours[r];
        pic.set(x++, 0, c.r, c.g, c.b);
    }
    return pic;
}

using Row = std::array<bool, kBitmapLayerCount>;

TEST(BitmapSettingsController, AbsentColoursAreDisabledAndConfirmStoresEveryRow) {
    BitmapInputSettings settings;
    BitmapPicture redAndBlack = pictureWith(100, 50, {0});
    BitmapSettingsController dialog(settings, redAndBlack);
    const BitmapSettingsWindow& w = dialog.window();
    EXPECT_EQ(w.rowEnabled, (std::array<bool, 7>{true, false, false, false, false, false, false}));
    EXPECT_EQ(w.checked[0], (Row{true, false, false, false, false, false}));
    for (int r = 1; r < 7; ++r) EXPECT_EQ(w.checked[r], Row{}) << "absent rows stay unchecked";
    EXPECT_EQ(w.fillEntries, (std::vector<std::string>{"0.05", "0.08", "0.1", "0.15", "0.2"}));
    EXPECT_EQ(w.fillSelection, 2);
    EXPECT_EQ(w.sizeEntries,
              (std::vector<std::string>{"8.4 X 4.2", "4.2 X 2.1", "2.8 X 1.4", "2.1 X 1.1"}));
    EXPECT_EQ(w.sizeSelection, 0);

    dialog.layerToggled(1, 2, true);  // a disabled row ignores clicks
    dialog.layerToggled(0, 3, true);
    dialog.sizeSelected(3);
    EXPECT_EQ(settings.layerMasks[0], 1) << "nothing is stored before 決定";
    dialog.confirm();
    EXPECT_TRUE(w.closed);
    EXPECT_EQ(settings.layerMasks, (std::array<int32_t, 7>{1 | 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(settings.fillIndex, 2);
    EXPECT_EQ(settings.sizeIndex, 3);

    // The next picture starts from the stored masks; the size list from its top.
    BitmapPicture all = pictureWith(10, 30, {0, 1, 2, 3, 4, 5, 6});
    BitmapSettingsController next(settings, all);
    for (int r = 0; r < 7; ++r) EXPECT_TRUE(next.window().rowEnabled[r]);
    EXPECT_EQ(next.window().checked[0], (Row{true, false, true, false, false, false}));
    EXPECT_EQ(next.window().checked[1], Row{}) << "green was stored as 0";
    EXPECT_EQ(next.window().sizeSelection, 0);
    EXPECT_EQ(next.window().sizeEntries, (std::vector<std::string>{"0.8 X 2.5"})) << "too small for 1 mm";
}

TEST(BitmapSettingsController, FillChoiceRemakesTheSizeList) {
    BitmapInputSettings settings;
    BitmapPicture pic = pictureWith(100, 50, {6});
    BitmapSettingsController dialog(settings, pic);
    dialog.sizeSelected(2);
    dialog.fillSelected(4);
    EXPECT_EQ(dialog.window().fillSelection, 4);
    EXPECT_EQ(dialog.window().sizeEntries.front(), "16.8 X 8.4");
    EXPECT_EQ(dialog.window().sizeEntries.size(), 8u);
    EXPECT_EQ(dialog.window().sizeSelection, 0) << "back at the first entry";
    dialog.fillSelected(7);  // no such entry: nothing changes
    EXPECT_EQ(dialog.window().fillSelection, 4);
    dialog.sizeSelected(8);
    EXPECT_EQ(dialog.window().sizeSelection, 0);
    dialog.layerToggled(6, 1, true);
    dialog.confirm();
    EXPECT_EQ(settings.fillIndex, 4);
    EXPECT_EQ(settings.sizeIndex, 0);
    EXPECT_EQ(settings.layerMasks[6], 1);
    dialog.layerToggled(6, 2, true);  // closed: nothing more happens
    EXPECT_FALSE(dialog.window().checked[6][1]);
}

TEST(BitmapSettingsController, AFillIndexOutsideTheListSelectsNothing) {
    BitmapInputSettings settings;
    settings.fillIndex = 9;
    BitmapPicture pic = pictureWith(100, 50, {0});
    BitmapSettingsController dialog(settings, pic);
    EXPECT_EQ(dialog.window().fillSelection, -1);
    EXPECT_EQ(dialog.window().sizeEntries, (std::vector<std::string>{"0.0 X 0.0"}));
    dialog.confirm();
    EXPECT_EQ(settings.fillIndex, 1) << "no fill selection stores 1";
    EXPECT_EQ(settings.sizeIndex, 0);
}

}  // namespace

// ---- the picture dialog in the viewer's sequences ---------------------------------

namespace {

class PictureControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path("prog"));
        dir.write("tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\nFileName:logo.bmp\n"
                              "FileName:icon.ico\n");
        dir.write("tarvfont.dat", "font");
        dir.write("single.lib", tarvtest::kSinglePart);
        tarvtest::Image img(6, 4, {255, 0, 0, 255});
        for (int x = 0; x < 6; ++x) img.at(x, 0) = {255, 255, 255, 255};
        dir.write("logo.bmp", tarvtest::writeBmp(img, {}));
        dir.write("icon.ico", std::string("\0\0\1\0\1\0", 6) + std::string(60, '\0'));
        writeProfileString(dir.path("prog/TarvLibView.ini"), "Config", "TarvIni", dir.path("tarv.ini"));
        hostConfig().reset();
        bitmapInputSettings() = BitmapInputSettings{};
        ASSERT_TRUE(controller.startUp());
        controller.attachView(view);
        view.calls.clear();
    }
    void TearDown() override {
        setStrokeFontPath("");
        hostConfig().reset();
        bitmapInputSettings() = BitmapInputSettings{};
    }
    tarvtest::TempDir dir;
    tarvtest::FakeQuestions ask;
    tarvtest::FakeServices services;
    tarvtest::FakeView view;
    Controller controller{services, ask, dir.path("prog/"), dir.path("prog/TarvLibView.ini")};
};

TEST_F(PictureControllerTest, ListingAPictureAsksItsSettingsThenLoadsAndCopiesIt) {
    int asked = 0;
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) {
        ++asked;
        EXPECT_EQ(view.parts, std::vector<std::string>{"logo.bmp"}) << "the list shows the name first";
        EXPECT_EQ(dialog.window().rowEnabled,
                  (std::array<bool, 7>{true, false, false, false, false, false, true}));
        dialog.layerToggled(6, 2, true);  // white on layer 2
    };
    controller.libraryChosen(1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"fillParts 1", "bitmapSettings", "disableCopy",
                                                    "clearPreview", "selectPart 0", "clearPreview",
                                                    "showPart", "enableCopy"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(bitmapInputSettings().layerMasks, (std::array<int32_t, 7>{1, 0, 0, 0, 0, 0, 2}));
    ASSERT_TRUE(controller.app().currentPart);
    const auto& painted = static_cast<const GroupShape&>(*controller.app().currentPart->children[0]);
    ASSERT_EQ(painted.children.size(), 2u) << "red on layer 1, white on layer 2";

    // Copy puts the block of the same conversion on the clipboard.
    LineReader in;
    ASSERT_TRUE(in.open(dir.path("logo.bmp"), LineReader::Mode::Raw));
    auto pic = loadPicture(in);
    ASSERT_TRUE(pic);
    auto expected = convertPicture(*pic, bitmapInputSettings(), "logo.bmp");
    ASSERT_TRUE(expected);
    controller.copy();
    EXPECT_EQ(services.clipboard, clipboardBlock(*expected, false));

    // An icon is listed without the dialog and gives no part.
    view.calls.clear();
    controller.libraryChosen(2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.parts, std::vector<std::string>{"icon.ico"});
    EXPECT_FALSE(controller.app().currentPart);
    EXPECT_FALSE(controller.window().copyEnabled);

    // Choosing the picture again starts the dialog from the stored masks.
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) {
        EXPECT_EQ(dialog.window().checked[6], (Row{false, true, false, false, false, false}));
        EXPECT_EQ(dialog.window().checked[0], (Row{true, false, false, false, false, false}));
    };
    controller.libraryChosen(1);
    EXPECT_TRUE(controller.app().currentPart);
}

}  // namespace
