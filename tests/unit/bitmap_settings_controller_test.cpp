// The picture settings dialog's behaviour without a toolkit, alone and in
// the viewer's sequences over a fake view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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
using Rows = std::array<bool, kBitmapColourCount>;
using Masks = std::array<int32_t, kBitmapColourCount>;

TEST(BitmapSettingsController, AbsentColoursAreDisabledAndKeepTheirTicks) {
    BitmapInputSettings settings;
    BitmapPicture redAndBlack = pictureWith(100, 50, {0});  // the rest of the picture is black
    BitmapSettingsController dialog(settings, redAndBlack);
    const BitmapSettingsWindow& w = dialog.window();
    EXPECT_EQ(w.rowEnabled, (Rows{true, false, false, false, false, false, false, true}));
    EXPECT_EQ(w.checked[0], (Row{true, false, false, false, false, false}));
    EXPECT_EQ(w.checked[1], (Row{false, true, false, false, false, false})) << "green's tick, greyed";
    EXPECT_EQ(w.checked[5], (Row{false, false, false, false, false, true}));
    EXPECT_EQ(w.checked[6], Row{});
    EXPECT_EQ(w.checked[kBlackRow], Row{}) << "black is not painted by default";
    EXPECT_EQ(w.fillEntries, (std::vector<std::string>{"0.05", "0.08", "0.1", "0.15", "0.2"}));
    EXPECT_EQ(w.fillSelection, 2);
    EXPECT_EQ(w.sizeEntries,
              (std::vector<std::string>{"8.4 × 4.2 mm  1/1", "4.2 × 2.1 mm  1/2", "2.8 × 1.4 mm  1/3",
                                        "2.1 × 1.1 mm  1/4"}));
    EXPECT_EQ(w.sizeSelection, 0);
    EXPECT_FALSE(w.nothingAssigned);

    dialog.layerToggled(1, 2, false);  // a disabled row ignores clicks
    dialog.layerToggled(0, 3, true);
    dialog.layerToggled(kBlackRow, 3, true);
    dialog.sizeSelected(3);
    EXPECT_EQ(settings.layerMasks[0], 1) << "nothing is stored before 決定";
    dialog.confirm();
    EXPECT_TRUE(w.closed);
    EXPECT_TRUE(w.confirmed);
    EXPECT_EQ(settings.layerMasks, (Masks{1 | 4, 2, 4, 8, 16, 32, 0, 4})) << "absent rows keep their masks";
    EXPECT_EQ(settings.fillIndex, 2);
    EXPECT_EQ(settings.sizeIndex, 3);
}

// The choices across three pictures: colour, black and white, colour again.
// Each step opens the dialog on a picture, ticks some boxes and confirms;
// the table gives what the dialog showed and what was stored.
TEST(BitmapSettingsController, ChoicesSurviveAPictureLackingTheirColours) {
    struct Step {
        const char* what;
        BitmapPicture picture;
        std::vector<std::pair<int, int>> ticks;  // row, layer toggled
        int size;                                // size entry chosen, -1: left as shown
        Rows enabled;
        int shownSize;     // the size entry the dialog opened on
        bool nothingShown; // the "no colour assigned" line when it opened
        Masks stored;
        int32_t storedSize;
    };
    std::vector<Step> steps;
    steps.push_back({"colour logo", pictureWith(200, 200, {0, 2, 6}), {{0, 1}, {0, 4}, {6, 2}}, 2,
                     {true, false, true, false, false, false, true, true}, 0, false,
                     {8, 2, 4, 8, 16, 32, 2, 0}, 2});
    // Black and white: only white and black are enabled; the colours' ticks
    // stay, greyed, and stay stored.
    steps.push_back({"black-and-white logo", pictureWith(200, 200, {6}), {{6, 2}, {kBlackRow, 3}}, -1,
                     {false, false, false, false, false, false, true, true}, 2, false,
                     {8, 2, 4, 8, 16, 32, 0, 4}, 2});
    steps.push_back({"colour again", pictureWith(200, 200, {0, 1, 2}), {}, -1,
                     {true, true, true, false, false, false, false, true}, 2, false,
                     {8, 2, 4, 8, 16, 32, 0, 4}, 2});
    // A small picture whose list stops before the chosen reduction starts
    // at full size.
    steps.push_back({"tiny black picture", pictureWith(20, 12, {}), {{kBlackRow, 3}}, -1,
                     {false, false, false, false, false, false, false, true}, 0, false,
                     {8, 2, 4, 8, 16, 32, 0, 0}, 0});
    BitmapInputSettings settings;
    for (Step& step : steps) {
        SCOPED_TRACE(step.what);
        BitmapSettingsController dialog(settings, step.picture);
        const BitmapSettingsWindow& w = dialog.window();
        EXPECT_EQ(w.rowEnabled, step.enabled);
        EXPECT_EQ(w.sizeSelection, step.shownSize);
        EXPECT_EQ(w.nothingAssigned, step.nothingShown);
        for (int r = 0; r < kBitmapColourCount; ++r)
            for (int k = 1; k <= kBitmapLayerCount; ++k)
                EXPECT_EQ(w.checked[r][k - 1], bool(settings.layerMasks[r] >> (k - 1) & 1)) << r << "," << k;
        for (auto [row, layer] : step.ticks) dialog.layerToggled(row, layer, !w.checked[row][layer - 1]);
        if (step.size >= 0) dialog.sizeSelected(step.size);
        dialog.confirm();
        EXPECT_EQ(settings.layerMasks, step.stored);
        EXPECT_EQ(settings.sizeIndex, step.storedSize);
    }
}

TEST(BitmapSettingsController, TheLineSaysWhenNoColourOfThePictureHasALayer) {
    BitmapInputSettings settings;
    BitmapPicture blackAndWhite = pictureWith(30, 30, {6});
    BitmapSettingsController dialog(settings, blackAndWhite);
    EXPECT_TRUE(dialog.window().nothingAssigned) << "white and black are painted nowhere by default";
    dialog.layerToggled(kBlackRow, 3, true);
    EXPECT_FALSE(dialog.window().nothingAssigned);
    dialog.layerToggled(0, 1, false);  // red is absent: its tick does not count either way
    EXPECT_FALSE(dialog.window().nothingAssigned);
    dialog.layerToggled(kBlackRow, 3, false);
    EXPECT_TRUE(dialog.window().nothingAssigned);
}

TEST(BitmapSettingsController, CancelKeepsTheSettingsItOpenedWith) {
    BitmapInputSettings settings;
    settings.layerMasks = {1, 0, 0, 0, 0, 0, 2, 4};
    settings.fillIndex = 3;
    settings.sizeIndex = 1;
    const BitmapInputSettings before = settings;
    BitmapPicture all = pictureWith(100, 100, {0, 1, 2, 3, 4, 5, 6});
    BitmapSettingsController dialog(settings, all);
    EXPECT_EQ(dialog.window().sizeSelection, 1) << "the size chosen before";
    dialog.layerToggled(0, 1, false);
    dialog.layerToggled(kBlackRow, 6, true);
    dialog.fillSelected(0);
    dialog.sizeSelected(1);
    dialog.cancel();
    EXPECT_TRUE(dialog.window().closed);
    EXPECT_FALSE(dialog.window().confirmed);
    EXPECT_EQ(settings.layerMasks, before.layerMasks);
    EXPECT_EQ(settings.fillIndex, 3);
    EXPECT_EQ(settings.sizeIndex, 1);
    dialog.confirm();  // closed: nothing more is stored
    EXPECT_EQ(settings.layerMasks, before.layerMasks);
}

TEST(BitmapSettingsController, FillChoiceRemakesTheSizeList) {
    BitmapInputSettings settings;
    BitmapPicture pic = pictureWith(100, 50, {6});
    BitmapSettingsController dialog(settings, pic);
    dialog.sizeSelected(2);
    dialog.fillSelected(4);
    EXPECT_EQ(dialog.window().fillSelection, 4);
    EXPECT_EQ(dialog.window().sizeEntries.front(), "16.8 × 8.4 mm  1/1");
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
    EXPECT_EQ(dialog.window().sizeEntries, (std::vector<std::string>{"0.0 × 0.0 mm  1/1"}));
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
                  (Rows{true, false, false, false, false, false, true, false}));
        dialog.layerToggled(6, 2, true);  // white on layer 2
    };
    controller.libraryChosen(1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"fillParts 1", "bitmapSettings", "disableCopy",
                                                    "clearPreview", "selectPart 0", "clearPreview",
                                                    "showPart", "enableCopy"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(bitmapInputSettings().layerMasks, (Masks{1, 2, 4, 8, 16, 32, 2, 0}));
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

// Each picture file keeps its own settings: a logo's black on the
// silkscreen does not paint the next picture's black background, and a
// picture never confirmed starts from the defaults.
TEST_F(PictureControllerTest, SettingsAreRememberedPerPictureFile) {
    tarvtest::Image img(4, 4, {0, 0, 0, 255});
    const std::string logo = dir.write("logo2.bmp", tarvtest::writeBmp(img, {}));
    const std::string other = dir.write("other.bmp", tarvtest::writeBmp(img, {}));
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) {
        dialog.layerToggled(kBlackRow, 3, true);
        dialog.fillSelected(4);
    };
    controller.libraryTextEntered(logo);
    EXPECT_EQ(bitmapInputSettings().layerMasks[kBlackRow], 4);

    Masks seen{};
    int fillSeen = -1;
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) {
        for (int r = 0; r < kBitmapColourCount; ++r) {
            int32_t mask = 0;
            for (int k = 0; k < kBitmapLayerCount; ++k) mask |= dialog.window().checked[r][k] << k;
            seen[r] = mask;
        }
        fillSeen = dialog.window().fillSelection;
    };
    controller.libraryTextEntered(other);
    EXPECT_EQ(seen, BitmapInputSettings().layerMasks);
    EXPECT_EQ(fillSeen, BitmapInputSettings().fillIndex);
    EXPECT_FALSE(controller.app().currentPart) << "black has no layer in the new picture";

    controller.libraryTextEntered(logo);
    EXPECT_EQ(seen[kBlackRow], 4);
    EXPECT_EQ(fillSeen, 4);
    EXPECT_TRUE(controller.app().currentPart);
    // Cancelled, nothing is remembered: the defaults stay the other's.
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) {
        dialog.layerToggled(kBlackRow, 5, true);
        dialog.cancel();
    };
    controller.libraryTextEntered(other);
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) {
        EXPECT_FALSE(dialog.window().checked[kBlackRow][4]);
    };
    controller.libraryTextEntered(other);
}

TEST_F(PictureControllerTest, ABlackAndWhiteLogoSaysWhyItIsEmptyUntilBlackHasALayer) {
    // Black strokes on white, as most logos are: 8 x 3, a bar of 5 black
    // pixels in the middle row.
    tarvtest::Image img(8, 3, {255, 255, 255, 255});
    for (int x = 2; x < 7; ++x) img.at(x, 1) = {0, 0, 0, 255};
    std::string logo = dir.write("bw.bmp", tarvtest::writeBmp(img, {}));
    bool lineShown = false;
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) { lineShown = dialog.window().nothingAssigned; };
    controller.libraryTextEntered(logo);
    EXPECT_TRUE(lineShown) << "the dialog said the part would be empty";
    EXPECT_FALSE(controller.app().currentPart);
    EXPECT_FALSE(controller.window().copyEnabled);
    EXPECT_EQ(controller.window().partProblem.problem, ReadProblem::NoLayerAssigned);
    EXPECT_TRUE(ask.messages.empty()) << "said in the dialog, not in a box";

    // Black on the top silkscreen (layer 3): one stroke where the bar is.
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) {
        dialog.layerToggled(kBlackRow, 3, true);
        lineShown = dialog.window().nothingAssigned;
    };
    controller.libraryTextEntered(logo);
    EXPECT_FALSE(lineShown);
    ASSERT_TRUE(controller.app().currentPart);
    EXPECT_TRUE(controller.window().copyEnabled);
    EXPECT_EQ(controller.window().partProblem.problem, ReadProblem::None);
    const auto& painted = static_cast<const GroupShape&>(*controller.app().currentPart->children[0]);
    ASSERT_EQ(painted.children.size(), 1u);
    const auto& lines = static_cast<const GroupShape&>(*painted.children[0]);
    ASSERT_EQ(lines.children.size(), 1u);
    const auto& stroke = static_cast<const LineShape&>(*lines.children[0]);
    const double w = 0.1, pitch = 0.84 * w;  // the default fill line
    EXPECT_EQ(stroke.layer, 3);
    EXPECT_EQ(stroke.x, w / 2 + 2 * pitch);
    EXPECT_EQ(stroke.x2, 6 * pitch);
    EXPECT_EQ(stroke.y, w / 2 + pitch);
}

// The corpus logo through the viewer: black ticked on the top silkscreen,
// copied, and the block is the one tarvlib clip writes with black as the
// eighth mask.
TEST_F(PictureControllerTest, TheCorpusLogoCopiesAsSilkscreen) {
    const std::string file = std::string(TARV_CORPUS_DIR) + "/pictures/irkit_logo.bmp";
    if (!std::ifstream(file)) GTEST_SKIP() << "corpus absent";
    view.onBitmapSettings = [&](BitmapSettingsController& dialog) { dialog.layerToggled(kBlackRow, 3, true); };
    controller.libraryTextEntered(file);
    ASSERT_TRUE(controller.app().currentPart);
    controller.copy();
    std::string out;
    ASSERT_EQ(tarvtest::runCapture(std::string(TARV_TARVLIB) + " clip '" + file +
                                       "' --index 0 --layers 0,0,0,0,0,0,0,4 2>/dev/null", out), 0);
    EXPECT_EQ(services.clipboard, std::vector<uint8_t>(out.begin(), out.end()));
    EXPECT_GT(out.size(), 2000u);
}

TEST_F(PictureControllerTest, MemoryRunningOutIsShownNotAborted) {
    // Every large block the picture asks for is refused, as a full memory would.
    setPictureAllocationCheck([](std::size_t bytes) { return bytes < 40; });
    controller.libraryChosen(1);
    setPictureAllocationCheck(nullptr);
    EXPECT_FALSE(controller.app().currentPart);
    EXPECT_FALSE(controller.window().copyEnabled);
    EXPECT_EQ(controller.window().partProblem.problem, ReadProblem::OutOfMemory);
    EXPECT_EQ(ask.messages, std::vector<std::string>{uiText(Text::OutOfMemory)});
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "bitmapSettings"), 0)
        << "a picture that does not load asks nothing";
    // With memory back, the same picture loads.
    controller.libraryChosen(1);
    EXPECT_TRUE(controller.app().currentPart);
    EXPECT_EQ(controller.window().partProblem.problem, ReadProblem::None);
}

}  // namespace
