// The preview's behaviour without a toolkit: the mirrored picture, zoom,
// moving, fitting, the corner texts and the remembered options, compared as
// the state the view is given after each sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    // Every state passed to showPreviewState is kept in call order, so a test can compare the last
    // one the view was given with the controller's own state().
    std::vector<PreviewState> states;
    void showPreviewState(const PreviewState& state) override { states.push_back(state); }
};

// A 4.2 x 1.4 mm footprint: two square pads at x = -1 and 1 (0.6 mm, pins 1 and
// A) and a 0.2 mm line at y = 1.
std::unique_ptr<GroupShape> twoPads() {
    // The part is named R1 and has no second value. Worked bounds: the pads at x = ±1 with 0.6 mm
    // sides reach ±1.3, and the 0.2 mm line from -2 to 2 reaches ±2.1. In y the extent runs from
    // -0.3 (pad edge) to 1.1 (line at 1 plus half its width). That gives the 4.2 × 1.4 mm the size
    // text shows and the {-2.1, -0.3}, {2.1, 1.1} bounds the fit tests pass.
    auto part = std::make_unique<GroupShape>(std::string("R1"), std::nullopt);
    auto a = std::make_unique<LandShape>(Point{-1, 0}, 10, 1, 1);
    // Pin number 1 with the name A; the hover tip shows it as "A  (1)".
    a->setPin(1, "A");
    part->appendChild(std::move(a));
    auto b = std::make_unique<LandShape>(Point{1, 0}, 10, 1, 1);
    // The second pad has a number but no name.
    b->setPin(2, nullptr);
    part->appendChild(std::move(b));
    // The line is on layer 3, which the legend test names top silk. With the pads' layer 1 it
    // gives the two rows of the layers submenu.
    part->appendChild(std::make_unique<LineShape>(Point{-2, 1}, Point{2, 1}, 2, 3));
    return part;
}

class PreviewControllerTest : public ::testing::Test {
protected:
    // The reset keeps colours and names set by other tests out. The 300 × 200 size is set before
    // any part, since every fit number below is worked for it.
    void SetUp() override {
        hostConfig().reset();
        preview.attachView(view);
        preview.resized(300, 200);
        part = twoPads();
    }
    // Several tests change layerColor and layerName; resetting here keeps those changes from
    // reaching the next test.
    void TearDown() override { hostConfig().reset(); }

    tarvtest::TempDir dir;
    // A settings path inside this test's own temporary directory, so remembered options start
    // unset unless the test writes them.
    std::string settings = dir.path("viewer.ini");
    tarvtest::FakeQuestions ask;
    PreviewFakeView view;
    // Declared after ask and settings, which its constructor takes; members are built in
    // declaration order.
    PreviewController preview{ask, settings};
    std::unique_ptr<GroupShape> part;
};

// A newly shown part starts fitted, with its size text and an empty cursor text.
TEST_F(PreviewControllerTest, APartStartsFittedWithItsSize) {
    preview.showPart(part.get(), false);
    const PreviewState& s = preview.state();
    EXPECT_EQ(view.shown, part.get());
    EXPECT_EQ(view.calls.back(), "showPart");
    ASSERT_FALSE(view.states.empty());
    EXPECT_TRUE(s.hasPart);
    EXPECT_TRUE(s.fitted);
    PreviewTransform fit;
    // The fit is worked from twoPads' bounds. In a 300 × 200 view it comes out at the defined cap
    // of 30 px/mm (see the new-parts test), so the size text carries no percentage.
    ASSERT_TRUE(fitPreviewTransform(fit, 300, 200, {-2.1, -0.3}, {2.1, 1.1}));
    EXPECT_DOUBLE_EQ(s.view.scale, fit.scale);
    EXPECT_DOUBLE_EQ(s.view.ox, fit.ox);
    EXPECT_EQ(s.sizeText, "4.20 × 1.40 mm");
    EXPECT_EQ(s.cursorText, "");

    // A null part clears the view and the size text rather than keeping the last part.
    preview.showPart(nullptr, false);
    EXPECT_EQ(view.shown, nullptr);
    EXPECT_FALSE(preview.state().hasPart);
    EXPECT_EQ(preview.state().sizeText, "");
}

TEST_F(PreviewControllerTest, WheelZoomsAroundTheCursorAndHomeFitsAgain) {
    preview.showPart(part.get(), false);
    const PreviewTransform fitted = preview.state().view;
    const Point under = previewPartPoint(fitted, 90, 120);
    // Each notch multiplies the scale by 1.25: two give 1.5625 × 30 px/mm, shown as 156%. The part
    // point under (90, 120) stays under it.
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

    // One step out around the view's centre divides the scale by 1.25 once.
    preview.zoomKey(-1);  // around the centre
    EXPECT_DOUBLE_EQ(preview.state().view.scale, fitted.scale * 1.25);
    // Home fills the view, past the defined cap of 30 pixels per millimetre.
    preview.fit();
    EXPECT_FALSE(preview.state().fitted);
    EXPECT_TRUE(preview.state().filling);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, 0.95 * 300 / 4.2);
    const Point centre = previewPartPoint(preview.state().view, 150, 100);
    EXPECT_NEAR(centre.x, 0, 1e-12);
    EXPECT_NEAR(centre.y, 0.4, 1e-12);
    EXPECT_EQ(preview.state().sizeText, "4.20 × 1.40 mm  226%");
}

TEST_F(PreviewControllerTest, DraggingMovesThePictureAndTheCursorIsInPartMillimetres) {
    preview.showPart(part.get(), false);
    PreviewTransform fitted = preview.state().view;
    // Moving without a button only reads the place.
    const Point p = previewPartPoint(fitted, 100, 80);
    // Without a press, movement only updates cursorText; the view stays fitted.
    preview.moved(100, 80);
    EXPECT_TRUE(preview.state().fitted);
    char expected[64];
    std::snprintf(expected, sizeof expected, "x %.3f  y %.3f mm", p.x, p.y);
    EXPECT_EQ(preview.state().cursorText, expected);
    preview.pressed(100, 80);
    EXPECT_TRUE(preview.state().dragging);
    // The two moves add up to 40 px right and 5 px up. So ox grows by 40 / scale, and oy grows by
    // 5 / scale because pixel y counts down from the top.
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
    // Leaving the view clears the cursor text.
    preview.left();
    EXPECT_EQ(preview.state().cursorText, "");
}

TEST_F(PreviewControllerTest, CursorTextHasThreeDecimalsAndNoSignedZero) {
    // A single 0.35 mm land has bounds so small that the fit stops at the cap of 30 px/mm, which
    // makes one millimetre exactly 30 pixels here.
    auto point = std::make_unique<GroupShape>(std::nullopt, std::nullopt);
    point->appendChild(std::make_unique<LandShape>(Point{0, 0}, 5, 1));  // 0.35 mm, at 30 px/mm
    preview.showPart(point.get(), false);
    preview.moved(150, 100);  // the centre: part point (0, 0)
    // At the centre both coordinates are exactly zero and print without a minus sign.
    EXPECT_EQ(preview.state().cursorText, "x 0.000  y 0.000 mm");
    preview.moved(180, 40);   // 30 px right, 60 px up
    EXPECT_EQ(preview.state().cursorText, "x 1.000  y 2.000 mm");
    // (135, 103) is 15 px left and 3 px down of the centre: -15 / 30 = -0.5 mm and -3 / 30 = -0.1
    // mm.
    preview.moved(135, 103);
    EXPECT_EQ(preview.state().cursorText, "x -0.500  y -0.100 mm");
}

TEST_F(PreviewControllerTest, TheMirrorBoxShowsThePartAsItWillBePasted) {
    preview.showPart(part.get(), false);
    // Mirroring shows a separate part held by the controller (shownPart()), never the caller's
    // part. Its plain clipboard block equals the original's mirrored block.
    preview.setMirrored(true);
    ASSERT_NE(view.shown, nullptr);
    EXPECT_NE(view.shown, part.get());
    EXPECT_EQ(view.shown, preview.shownPart());
    EXPECT_TRUE(preview.state().mirrored);
    // What is drawn is what will be pasted.
    EXPECT_EQ(clipboardBlock(*view.shown, false), clipboardBlock(*part, true));
    EXPECT_TRUE(preview.state().fitted);
    // Turning the box off shows the caller's own part again.
    preview.setMirrored(false);
    EXPECT_EQ(view.shown, part.get());

    // Zoomed in on the left pad, the mirrored view shows the same pad at
    // the same zoom, now on the right.
    preview.wheel(6, 60, 100);
    // After six notches near the left pad, switching the mirror keeps the scale. It puts the
    // mirror image of the centred part point at the centre: x negated, y unchanged.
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
    // The second argument of showPart gives the mirror state the new part is shown in.
    preview.showPart(other.get(), true);
    EXPECT_TRUE(preview.state().fitted);
    EXPECT_EQ(clipboardBlock(*view.shown, false), clipboardBlock(*other, true));
}

TEST_F(PreviewControllerTest, NothingMovesWithoutAPart) {
    // Without a part, every input is ignored: the view stays fitted, nothing drags, no cursor text
    // is set and nothing is shown.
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

TEST_F(PreviewControllerTest, ANewSizeRefitsAFittedOrFillingViewAndKeepsAZoomedOnesCentre) {
    preview.showPart(part.get(), false);
    // A fitted view is fitted again to the new size.
    preview.resized(600, 400);
    PreviewTransform fit;
    ASSERT_TRUE(fitPreviewTransform(fit, 600, 400, {-2.1, -0.3}, {2.1, 1.1}));
    EXPECT_DOUBLE_EQ(preview.state().view.scale, fit.scale);
    EXPECT_DOUBLE_EQ(preview.state().view.ox, fit.ox);
    // On a zoomed view the scale is kept, and the part point at the old centre (300, 200) moves to
    // the new centre (400, 250).
    preview.wheel(3, 200, 150);
    const Point centre = previewPartPoint(preview.state().view, 300, 200);
    const double scale = preview.state().view.scale;
    preview.resized(800, 500);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, scale);
    const Point after = previewPartPoint(preview.state().view, 400, 250);
    EXPECT_NEAR(after.x, centre.x, 1e-12);
    EXPECT_NEAR(after.y, centre.y, 1e-12);
    // Filling, a new size fills it again.
    preview.fit();
    // Filling is redone: 0.95 × 420 / 4.2 = 95 px/mm. Width limits it again, since the height
    // gives 0.95 × 300 / 1.4 ≈ 203.6.
    preview.resized(420, 300);
    EXPECT_TRUE(preview.state().filling);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, 0.95 * 420 / 4.2);
}

TEST_F(PreviewControllerTest, NewPartsOpenAtTheDefinedPictureUnlessTheyFitTheView) {
    preview.showPart(part.get(), false);
    EXPECT_TRUE(preview.state().fitted);
    // The part fits at 30 px/mm, so it opens at that cap rather than filling the view.
    EXPECT_DOUBLE_EQ(preview.state().view.scale, 30);  // the defined cap
    // The menu choice turns fitNewParts on and writes "1" under View/FitNewParts at once.
    ask.menuAnswer = kPreviewFitNewParts;
    preview.contextMenu();
    EXPECT_TRUE(preview.state().fitNewParts);
    EXPECT_EQ(readProfileString(settings, "View", "FitNewParts", "", 8), "1");
    auto other = twoPads();
    preview.showPart(other.get(), false);
    EXPECT_TRUE(preview.state().filling);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, 0.95 * 300 / 4.2);
    // The mirror box keeps it filling.
    preview.setMirrored(true);
    EXPECT_TRUE(preview.state().filling);
    EXPECT_DOUBLE_EQ(preview.state().view.scale, 0.95 * 300 / 4.2);
    // Remembered for the next start.
    PreviewFakeView otherView;
    // A controller built on the same settings file reads the option back.
    PreviewController next(ask, settings);
    next.attachView(otherView);
    EXPECT_TRUE(next.state().fitNewParts);
}

TEST_F(PreviewControllerTest, SolidGridLegendUnitsAndHiddenLayersAreRemembered) {
    preview.showPart(part.get(), false);
    // Each menu command toggles one option; kPreviewLayerBase + 3 hides layer 3.
    for (int command : std::initializer_list<int>{kPreviewSolid, kPreviewGrid, kPreviewLegend, kPreviewUnitsMil,
                                                  kPreviewLayerBase + 3}) {
        ask.menuAnswer = command;
        preview.contextMenu();
    }
    const PreviewState& s = preview.state();
    EXPECT_TRUE(s.options.solid);
    EXPECT_TRUE(s.options.grid);
    EXPECT_TRUE(s.legend);
    EXPECT_TRUE(s.options.mils);
    EXPECT_TRUE(s.options.hiddenLayers.test(3));
    EXPECT_EQ(s.options.hiddenLayers.count(), 1u);
    // The layers submenu lists the part's layers, the hidden one unticked.
    const std::vector<MenuItem> menu = preview.menu();
    const auto layers = std::find_if(menu.begin(), menu.end(),
                                     [](const MenuItem& m) { return m.text == uiText(Text::PreviewLayers); });
    ASSERT_NE(layers, menu.end());
    ASSERT_EQ(layers->submenu.size(), 2u);
    EXPECT_EQ(layers->submenu[0].command, kPreviewLayerBase + 1);
    EXPECT_TRUE(layers->submenu[0].checked);
    EXPECT_EQ(layers->submenu[1].command, kPreviewLayerBase + 3);
    EXPECT_FALSE(layers->submenu[1].checked);
    EXPECT_EQ(readProfileString(settings, "View", "Solid", "", 8), "1");
    EXPECT_EQ(readProfileString(settings, "View", "Units", "", 8), "mil");
    // Hidden layers are stored as a list of layer numbers.
    EXPECT_EQ(readProfileString(settings, "View", "HiddenLayers", "", 80), "3");

    PreviewFakeView otherView;
    PreviewController next(ask, settings);
    next.attachView(otherView);
    EXPECT_EQ(next.state().options, s.options);
    EXPECT_TRUE(next.state().legend);
    // Damaged values read as nothing hidden beyond the sound ones.
    writeProfileString(settings, "View", "HiddenLayers", "3,x,999,-1,,40");
    PreviewController damaged(ask, settings);
    damaged.attachView(otherView);
    EXPECT_EQ(damaged.state().options.hiddenLayers.count(), 2u);
    EXPECT_TRUE(damaged.state().options.hiddenLayers.test(40));
}

TEST_F(PreviewControllerTest, TheLegendNamesThePartsLayersAndARowSwitchesItsLayer) {
    // Colours by layer index, set before the legend is built. Row 0 is layer 1 with colour 1, and
    // row 1 is layer 3 with colour 4.
    hostConfig().layerColor[1] = 1;
    hostConfig().layerColor[3] = 4;
    preview.setLegend(true);
    preview.showPart(part.get(), false);
    const PreviewOverlay& o = preview.state().overlay;
    ASSERT_EQ(o.legend.size(), 2u);
    EXPECT_EQ(o.legend[0].text, uiText(Text::LayerTopCopper));
    EXPECT_EQ(o.legend[0].colours[0], 1);
    EXPECT_EQ(o.legend[1].text, uiText(Text::LayerTopSilk));
    EXPECT_EQ(o.legend[1].colours[0], 4);
    // tarv.ini's own name wins.
    hostConfig().layerName[3] = std::string("Silk");
    // Called again so the legend rows are rebuilt with the new name.
    preview.setLegend(true);
    EXPECT_EQ(preview.state().overlay.legend[1].text, "Silk");
    // A press on the second row hides the silk, a second shows it again.
    const int y = kLegendMargin + kLegendRowHeight + 4;
    preview.pressed(kLegendMargin + 3, y);
    EXPECT_TRUE(preview.state().options.hiddenLayers.test(3));
    EXPECT_TRUE(preview.state().overlay.legend[1].hidden);
    // A press on a legend row toggles its layer and does not start a drag.
    EXPECT_FALSE(preview.state().dragging);
    preview.released();
    preview.pressed(kLegendMargin + 3, y);
    EXPECT_FALSE(preview.state().options.hiddenLayers.test(3));
}

TEST_F(PreviewControllerTest, ThroughHolePadsHaveTheirMergedColourInTheLegend) {
    hostConfig().layerColor[TopCopper] = 1;
    hostConfig().layerColor[BottomCopper] = 2;
    GroupShape th(std::string("TH"), std::nullopt);
    // The two lands are on top and bottom copper at one place. Beside their own two rows, the
    // legend adds a third, through-hole row that carries both layers' colours in that order.
    th.appendChild(std::make_unique<LandShape>(Point{0, 0}, 10, TopCopper, 0));
    th.appendChild(std::make_unique<LandShape>(Point{0, 0}, 10, BottomCopper, 0));
    preview.setLegend(true);
    preview.showPart(&th, false);
    const std::vector<LegendRow>& rows = preview.state().overlay.legend;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].text, uiText(Text::LegendThroughHole));
    EXPECT_EQ(rows[2].colourCount, 2);
    EXPECT_EQ(rows[2].colours[0], 1);
    EXPECT_EQ(rows[2].colours[1], 2);
}

TEST_F(PreviewControllerTest, AShiftDragMeasuresBetweenSnappedPointsInTheUnitShown) {
    preview.showPart(part.get(), false);
    const PreviewTransform& t = preview.state().view;
    // These invert the view transform: pixel x = scale × (x + ox) and pixel y = height − scale ×
    // (y + oy), rounded.
    auto pixelX = [&](double x) { return static_cast<int>(std::lround(t.scale * (x + t.ox))); };
    auto pixelY = [&](double y) { return static_cast<int>(std::lround(t.height - t.scale * (y + t.oy))); };
    // Near pad 1's centre, dragged near pad 2's: both ends snap.
    preview.pressed(pixelX(-1) + 3, pixelY(0) - 2, true);
    EXPECT_TRUE(preview.state().measuring);
    EXPECT_FALSE(preview.state().dragging);
    preview.moved(pixelX(1) - 4, pixelY(0) + 3);
    preview.released();
    const PreviewOverlay& o = preview.state().overlay;
    ASSERT_TRUE(o.measuring);
    EXPECT_EQ(o.measureText, "dx 2.000  dy 0.000  d 2.000 mm");
    EXPECT_EQ(o.from.x, pixelX(-1));
    EXPECT_EQ(o.to.x, pixelX(1));
    // The line's end, then in mils.
    preview.pressed(pixelX(-1), pixelY(0), true);
    preview.moved(pixelX(2), pixelY(1));
    preview.setMils(true);
    EXPECT_EQ(preview.state().overlay.measureText, "dx 118.1  dy 39.4  d 124.5 mil");
    EXPECT_EQ(preview.state().sizeText, "165 × 55 mil");
    // A plain press ends it and moves the picture again.
    preview.released();
    // A plain press clears the measurement and drags.
    preview.pressed(10, 10);
    EXPECT_FALSE(preview.state().overlay.measuring);
    EXPECT_TRUE(preview.state().dragging);
    // The measuring tool measures without Shift.
    preview.released();
    // Measure mode makes a plain press measure.
    preview.setMeasureMode(true);
    preview.pressed(pixelX(-1), pixelY(0));
    EXPECT_TRUE(preview.state().measuring);
}

TEST_F(PreviewControllerTest, HoveringAPadShowsItsDetails) {
    preview.showPart(part.get(), false);
    const PreviewTransform& t = preview.state().view;
    const int x = static_cast<int>(std::lround(t.scale * (-1 + t.ox)));
    const int y = static_cast<int>(std::lround(t.height - t.scale * (0 + t.oy)));
    // Two pixels off pad 1's centre is still on the pad.
    preview.moved(x + 2, y + 2);
    const PreviewOverlay& o = preview.state().overlay;
    // Index 10 of the defined flash table in a reset host configuration.
    const std::string side = [] {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", hostConfig().flshDef[10]);
        return std::string(buf);
    }();
    // The tip has three lines: the pad name with its number in brackets, the shape with side ×
    // side in millimetres, and the layer name. tipAt follows the cursor.
    EXPECT_EQ(o.tip, (std::vector<std::string>{uiText(Text::TipPad) + std::string(" A  (1)"),
                                               uiText(Text::TipSquare) + std::string("  ") + side + " × " + side + " mm",
                                               uiText(Text::LayerTopCopper)}));
    EXPECT_EQ(o.tipAt.x, x + 2);
    // Away from every pad the tip is empty; leaving the view clears it too.
    preview.moved(5, 5);  // off every pad
    EXPECT_TRUE(preview.state().overlay.tip.empty());
    preview.moved(x, y);
    preview.left();
    EXPECT_TRUE(preview.state().overlay.tip.empty());
}

TEST_F(PreviewControllerTest, TheToolsAreOfferedOnceWhileSolidIsOff) {
    // The hint is given once. A controller built on the same settings file gives none, so the file
    // remembers it.
    EXPECT_EQ(preview.takeFirstUseHint(), uiText(Text::PreviewToolsHint));
    EXPECT_EQ(preview.takeFirstUseHint(), "");
    PreviewController next(ask, settings);
    next.attachView(view);
    EXPECT_EQ(next.takeFirstUseHint(), "");
    // With a fresh settings file but Solid switched on, no hint is given.
    PreviewController solid(ask, dir.path("solid.ini"));
    solid.attachView(view);
    solid.setSolid(true);
    EXPECT_EQ(solid.takeFirstUseHint(), "");
}

TEST_F(PreviewControllerTest, OptionsComeFromTheMenuAndAreRemembered) {
    std::vector<MenuItem> menu = preview.menu();
    std::vector<int> commands;
    // Without a part the layers entry is absent. Command 0 marks both the units entry, which has
    // text, and a separator, which has none.
    for (const MenuItem& item : menu) commands.push_back(item.command);
    // Without a part there are no layers to switch.
    EXPECT_EQ(commands, (std::vector<int>{kPreviewPadNumbers, kPreviewFilledPads, kPreviewSolid, kPreviewLegend,
                                          kPreviewGrid, 0, kPreviewMeasure, 0, kPreviewFit, kPreviewFitNewParts}));
    EXPECT_EQ(menu[0].text, uiText(Text::PreviewPadNumbers));
    EXPECT_EQ(menu[1].text, uiText(Text::PreviewFilledPads));
    EXPECT_EQ(menu[5].text, uiText(Text::PreviewUnits));
    EXPECT_TRUE(menu[7].text.empty());  // a separator
    EXPECT_FALSE(menu[0].checked);

    // Pad numbers and filled pads toggle independently; each is written to the settings file at
    // once.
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
    // Toggling in the next controller writes "0" back.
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
    // Fit from the menu on a zoomed view fills the view.
    ask.menuAnswer = kPreviewFit;
    preview.contextMenu();
    EXPECT_TRUE(preview.state().filling);
    // An answer of 0 is a dismissed menu. It changes nothing, so the options stay at their
    // defaults, since this test turned none on.
    ask.menuAnswer = 0;  // dismissed
    preview.contextMenu();
    EXPECT_EQ(preview.state().options, PreviewOptions());
}

// The controller hands its part and its mirror box to the preview.
TEST(ControllerPreviewTest, TheMirrorBoxMirrorsThePreviewOfTheSelectedPart) {
    // The controller is started with prog/v.ini, whose Config/TarvIni names a tarv.ini listing
    // single.lib. A placeholder font file is written beside it.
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
    // Choosing the first library loads and shows its part.
    controller.libraryChosen(0);
    const GroupShape* part = controller.app().currentPart.get();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(view.shown, part);
    // The mirror box shows the mirrored copy, whose plain block is the part's mirrored block.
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
    // Selecting no part (-1) clears the preview.
    controller.partSelected(-1);
    EXPECT_EQ(view.shown, nullptr);
    EXPECT_FALSE(controller.preview().state().hasPart);
    // This test has no fixture, so the font path and host configuration are restored here for the
    // tests that follow.
    setStrokeFontPath("");
    hostConfig().reset();
}

}  // namespace
