// The preview's behaviour without a toolkit: the mirrored picture, zoom,
// moving, fitting, the corner texts and the remembered options, compared as
// the state the view is given after each sequence.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ControllerFakes.h"
#include "TestUtil.h"
#include "app/Controller.h"
#include "app/PreviewController.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "model/Mirror.h"
#include "preview/PreviewView.h"
#include "readers/font/StrokeFont.h"

using namespace tarv;

namespace {

// The fake view that also keeps every preview state it is shown.
class PreviewFakeView : public tarvtest::FakeView {
public:
    std::vector<PreviewState> states;
    void showPreviewState(const PreviewState& state) override { states.push_back(state); }
};

// A 4.2 x 1.4 mm footprint: two square pads at x = -1 and 1 (0.6 mm, pins 1 and
// A) and a 0.2 mm line at y = 1.
std::unique_ptr<GroupShape> twoPads() {
    auto part = std::make_unique<GroupShape>(std::string("R1"), std::nullopt);
    auto a = std::make_unique<LandShape>(Point{-1, 0}, 10, 1, 1);
    a->setPin(1, "A");
    part->appendChild(std::move(a));
    auto b = std::make_unique<LandShape>(Point{1, 0}, 10, 1, 1);
    b->setPin(2, nullptr);
    part->appendChild(std::move(b));
    part->appendChild(std::make_unique<LineShape>(Point{-2, 1}, Point{2, 1}, 2, 3));
    return part;
}

class PreviewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        preview.attachView(view);
        preview.resized(300, 200);
        part = twoPads();
    }
    void TearDown() override { hostConfig().reset(); }

    tarvtest::TempDir dir;
    std::string settings = dir.path("viewer.ini");
    tarvtest::FakeQuestions ask;
    PreviewFakeView view;
    PreviewController preview{ask, settings};
    std::unique_ptr<GroupShape> part;
};

TEST_F(PreviewControllerTest, APartStartsFittedWithItsSize) {
    preview.showPart(part.get(), false);
    const PreviewState& s = preview.state();
    EXPECT_EQ(view.shown, part.get());
    EXPECT_EQ(view.calls.back(), "showPart");
    ASSERT_FALSE(view.states.empty());
    EXPECT_TRUE(s.hasPart);
    EXPECT_TRUE(s.fitted);
    PreviewTransform fit;
    ASSERT_TRUE(fitPreviewTransform(fit, 300, 200, {-2.1, -0.3}, {2.1, 1.1}));
    EXPECT_DOUBLE_EQ(s.view.scale, fit.scale);
    EXPECT_DOUBLE_EQ(s.view.ox, fit.ox);
    EXPECT_EQ(s.sizeText, "4.20 × 1.40 mm");
    EXPECT_EQ(s.cursorText, "");

    preview.showPart(nullptr, false);
    EXPECT_EQ(view.shown, nullptr);
    EXPECT_FALSE(preview.state().hasPart);
    EXPECT_EQ(preview.state().sizeText, "");
}

TEST_F(PreviewControllerTest, WheelZoomsAroundTheCursorAndHomeFitsAgain) {
    preview.showPart(part.get(), false);
    const PreviewTransform fitted = preview.state().view;
    const Point under = previewPartPoint(fitted, 90, 120);
    preview.wheel(2, 90, 120);  // two notches
    const PreviewState& s = preview.state();
    EXPECT_FALSE(s.fitted);
    EXPECT_DOUBLE_EQ(s.view.scale, fitted.scale * 1.25 * 1.25);
    const Point after = previewPartPoint(s.view, 90, 120);
    EXPECT_NEAR(after.x, under.x, 1e-12);
    EXPECT_NEAR(after.y, under.y, 1e-12);
    EXPECT_EQ(s.sizeText, "4.20 × 1.40 mm  156%");
    EXPECT_FALSE(s.cursorText.empty());
    // The view draws with exactly this state.
    EXPECT_DOUBLE_EQ(view.states.back().view.scale, s.view.scale);

    preview.zoomKey(-1);  // around the centre
    EXPECT_DOUBLE_EQ(preview.state().view.scale, fitted.scale * 1.25);
    preview.fit();
    EXPECT_TRUE(preview.state().fitted);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, fitted.scale);
    EXPECT_DOUBLE_EQ(preview.state().view.ox, fitted.ox);
    EXPECT_DOUBLE_EQ(preview.state().view.oy, fitted.oy);
    EXPECT_EQ(preview.state().sizeText, "4.20 × 1.40 mm");
}

TEST_F(PreviewControllerTest, DraggingMovesThePictureAndTheCursorIsInPartMillimetres) {
    preview.showPart(part.get(), false);
    PreviewTransform fitted = preview.state().view;
    // Moving without a button only reads the place.
    const Point p = previewPartPoint(fitted, 100, 80);
    preview.moved(100, 80);
    EXPECT_TRUE(preview.state().fitted);
    char expected[64];
    std::snprintf(expected, sizeof expected, "x %.3f  y %.3f mm", p.x, p.y);
    EXPECT_EQ(preview.state().cursorText, expected);
    preview.pressed(100, 80);
    EXPECT_TRUE(preview.state().dragging);
    preview.moved(130, 70);
    preview.moved(140, 75);
    preview.released();
    const PreviewState& s = preview.state();
    EXPECT_FALSE(s.dragging);
    EXPECT_FALSE(s.fitted);
    EXPECT_DOUBLE_EQ(s.view.scale, fitted.scale);
    EXPECT_NEAR(s.view.ox, fitted.ox + 40 / fitted.scale, 1e-12);
    EXPECT_NEAR(s.view.oy, fitted.oy + 5 / fitted.scale, 1e-12);
    // The point grabbed stays under the mouse.
    const Point grabbed = previewPartPoint(s.view, 140, 75);
    EXPECT_NEAR(grabbed.x, p.x, 1e-12);
    EXPECT_NEAR(grabbed.y, p.y, 1e-12);
    preview.left();
    EXPECT_EQ(preview.state().cursorText, "");
}

TEST_F(PreviewControllerTest, CursorTextHasThreeDecimalsAndNoSignedZero) {
    auto point = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    point->appendChild(std::make_unique<LandShape>(Point{0, 0}, 5, 1));  // 0.35 mm, at 30 px/mm
    preview.showPart(point.get(), false);
    preview.moved(150, 100);  // the centre: part point (0, 0)
    EXPECT_EQ(preview.state().cursorText, "x 0.000  y 0.000 mm");
    preview.moved(180, 40);   // 30 px right, 60 px up
    EXPECT_EQ(preview.state().cursorText, "x 1.000  y 2.000 mm");
    preview.moved(135, 103);
    EXPECT_EQ(preview.state().cursorText, "x -0.500  y -0.100 mm");
}

TEST_F(PreviewControllerTest, TheMirrorBoxShowsThePartAsItWillBePasted) {
    preview.showPart(part.get(), false);
    preview.setMirrored(true);
    ASSERT_NE(view.shown, nullptr);
    EXPECT_NE(view.shown, part.get());
    EXPECT_EQ(view.shown, preview.shownPart());
    EXPECT_TRUE(preview.state().mirrored);
    // What is drawn is what will be pasted.
    EXPECT_EQ(clipboardBlock(*view.shown, false), clipboardBlock(*part, true));
    EXPECT_TRUE(preview.state().fitted);
    preview.setMirrored(false);
    EXPECT_EQ(view.shown, part.get());

    // Zoomed in on the left pad, the mirrored view shows the same pad at
    // the same zoom, now on the right.
    preview.wheel(6, 60, 100);
    const double scale = preview.state().view.scale;
    const Point centre = previewPartPoint(preview.state().view, 150, 100);
    preview.setMirrored(true);
    EXPECT_FALSE(preview.state().fitted);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, scale);
    const Point mirrored = previewPartPoint(preview.state().view, 150, 100);
    EXPECT_NEAR(mirrored.x, -centre.x, 1e-9);
    EXPECT_NEAR(mirrored.y, centre.y, 1e-9);
    // A new part starts fitted and mirrored as the box says.
    auto other = twoPads();
    preview.showPart(other.get(), true);
    EXPECT_TRUE(preview.state().fitted);
    EXPECT_EQ(clipboardBlock(*view.shown, false), clipboardBlock(*other, true));
}

TEST_F(PreviewControllerTest, NothingMovesWithoutAPart) {
    preview.wheel(1, 10, 10);
    preview.pressed(10, 10);
    preview.moved(50, 50);
    preview.zoomKey(1);
    preview.fit();
    EXPECT_FALSE(preview.state().hasPart);
    EXPECT_TRUE(preview.state().fitted);
    EXPECT_FALSE(preview.state().dragging);
    EXPECT_EQ(preview.state().cursorText, "");
    EXPECT_EQ(view.shown, nullptr);
}

TEST_F(PreviewControllerTest, ANewSizeRefitsAFittedViewAndKeepsAZoomedOnesCentre) {
    preview.showPart(part.get(), false);
    preview.resized(600, 400);
    PreviewTransform fit;
    ASSERT_TRUE(fitPreviewTransform(fit, 600, 400, {-2.1, -0.3}, {2.1, 1.1}));
    EXPECT_DOUBLE_EQ(preview.state().view.scale, fit.scale);
    EXPECT_DOUBLE_EQ(preview.state().view.ox, fit.ox);
    preview.wheel(3, 200, 150);
    const Point centre = previewPartPoint(preview.state().view, 300, 200);
    const double scale = preview.state().view.scale;
    preview.resized(800, 500);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, scale);
    const Point after = previewPartPoint(preview.state().view, 400, 250);
    EXPECT_NEAR(after.x, centre.x, 1e-12);
    EXPECT_NEAR(after.y, centre.y, 1e-12);
}

TEST_F(PreviewControllerTest, OptionsComeFromTheMenuAndAreRemembered) {
    std::vector<MenuItem> menu = preview.menu();
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].text, uiText(Text::PreviewPadNumbers));
    EXPECT_EQ(menu[1].text, uiText(Text::PreviewFilledPads));
    EXPECT_TRUE(menu[2].text.empty());  // a separator
    EXPECT_EQ(menu[3].command, kPreviewFit);
    EXPECT_FALSE(menu[0].checked);

    ask.menuAnswer = kPreviewPadNumbers;
    preview.contextMenu();
    EXPECT_TRUE(preview.state().options.padNumbers);
    EXPECT_FALSE(preview.state().options.filledPads);
    ask.menuAnswer = kPreviewFilledPads;
    preview.contextMenu();
    EXPECT_TRUE(preview.state().options.filledPads);
    EXPECT_TRUE(preview.menu()[0].checked);
    EXPECT_TRUE(preview.menu()[1].checked);
    EXPECT_TRUE(view.states.back().options.filledPads);
    EXPECT_EQ(readProfileString(settings, "View", "PadNumbers", "", 8), "1");
    EXPECT_EQ(readProfileString(settings, "View", "FilledPads", "", 8), "1");

    // The next start reads them.
    PreviewFakeView otherView;
    PreviewController next(ask, settings);
    next.attachView(otherView);
    EXPECT_TRUE(next.state().options.padNumbers);
    EXPECT_TRUE(next.state().options.filledPads);
    ask.menuAnswer = kPreviewPadNumbers;
    next.contextMenu();
    EXPECT_EQ(readProfileString(settings, "View", "PadNumbers", "", 8), "0");
    // Without a settings file both are off.
    PreviewController fresh(ask, dir.path("none.ini"));
    fresh.attachView(otherView);
    EXPECT_EQ(fresh.state().options, PreviewOptions());
}

TEST_F(PreviewControllerTest, TheMenuFitsAZoomedView) {
    preview.showPart(part.get(), false);
    preview.wheel(1, 10, 10);
    ask.menuAnswer = kPreviewFit;
    preview.contextMenu();
    EXPECT_TRUE(preview.state().fitted);
    ask.menuAnswer = 0;  // dismissed
    preview.contextMenu();
    EXPECT_EQ(preview.state().options, PreviewOptions());
}

// The controller hands its part and its mirror box to the preview.
TEST(ControllerPreviewTest, TheMirrorBoxMirrorsThePreviewOfTheSelectedPart) {
    tarvtest::TempDir dir;
    std::filesystem::create_directories(dir.path("prog"));
    dir.write("tarv.ini", "; tarv.ini\n[LibraryFiles]\nFileName:single.lib\n");
    dir.write("tarvfont.dat", "font");
    dir.write("single.lib", tarvtest::kSinglePart);
    writeProfileString(dir.path("prog/v.ini"), "Config", "TarvIni", dir.path("tarv.ini"));
    hostConfig().reset();
    tarvtest::FakeQuestions ask;
    tarvtest::FakeServices services;
    PreviewFakeView view;
    Controller controller(services, ask, dir.path("prog/"), dir.path("prog/v.ini"));
    ASSERT_TRUE(controller.startUp());
    controller.attachView(view);
    controller.libraryChosen(0);
    const GroupShape* part = controller.app().currentPart.get();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(view.shown, part);
    controller.mirrorToggled(true);
    ASSERT_NE(view.shown, nullptr);
    EXPECT_EQ(clipboardBlock(*view.shown, false), clipboardBlock(*part, true));
    // The copy is what Copy puts on the clipboard.
    controller.copy();
    EXPECT_EQ(services.clipboard, clipboardBlock(*view.shown, false));
    // Another part is shown mirrored at once; none clears the preview.
    controller.partSelected(0);
    EXPECT_EQ(clipboardBlock(*view.shown, false), clipboardBlock(*controller.app().currentPart, true));
    controller.libraryChosen(0);
    controller.partSelected(-1);
    EXPECT_EQ(view.shown, nullptr);
    EXPECT_FALSE(controller.preview().state().hasPart);
    setStrokeFontPath("");
    hostConfig().reset();
}

}  // namespace
