// The preview's tools below the controller: the fit that fills the view,
// the grid's steps, the solid drawing, hidden layers, pad labels on stacked
// pads, the facts of a pad, snapping and the overlay's legend rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/HostConfig.h"
#include "model/Shape.h"
#include "preview/PadLabels.h"
#include "preview/PartFacts.h"
#include "preview/PreviewOverlay.h"
#include "preview/PreviewRenderer.h"
#include "preview/PreviewView.h"

using namespace tarv;

namespace {

// Keeps the name of each operation and the colour selected with it.
class OpCanvas : public PreviewCanvas {
public:
    OpCanvas(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    void clear() override { ops.push_back("clear"); }
    void selectColour(int i) override { colour = i; }
    void moveTo(int, int) override {}
    void lineTo(int, int) override { ops.push_back("line " + std::to_string(colour)); }
    void setPixel(int x, int y, Rgb c) override {
        ops.push_back("pixel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c.r));
    }
    void fullCircle(int, int, int) override { ops.push_back("circle " + std::to_string(colour)); }
    void fillPolygon(const PixelPoint*, int, FillMode mode) override {
        ops.push_back(mode == FillMode::Erase ? "erase" : "fill " + std::to_string(colour));
    }
    void drawText(int, int, int, const std::string& text, Rgb) override { ops.push_back("text " + text); }
    void present() override {}
    int count(const std::string& op) const {
        int n = 0;
        for (const auto& o : ops) n += o == op;
        return n;
    }
    std::vector<std::string> ops;
    int colour = -1;

private:
    int w_, h_;
};

class PreviewToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostConfig().reset();
        hostConfig().lineDef[5] = 1.0;
        hostConfig().flshDef[5] = 1.0;
        hostConfig().lineDef[2] = 0.2;
        hostConfig().layerColor[TopCopper] = 1;
        hostConfig().layerColor[BottomCopper] = 2;
        hostConfig().layerColor[TopSilk] = 4;
        hostConfig().layerColor[Holes] = 0;
    }
    void TearDown() override { hostConfig().reset(); }
};

// A through-hole pad (pin 1, "A"): 1 mm square lands on both coppers and a
// 0.6 mm hole at (0, 0); an SMD land (pin 2) at (3, 0); a silk line.
std::unique_ptr<GroupShape> sample() {
    hostConfig().lineDef[7] = 0.6;
    auto part = std::make_unique<GroupShape>(std::string("P"), std::nullopt);
    auto pad = std::make_unique<GroupShape>(std::string(" PAD"), std::nullopt);
    auto top = std::make_unique<LandShape>(Point{0, 0}, 5, TopCopper, 1);
    top->setPin(1, "A");
    pad->appendChild(std::move(top));
    auto bottom = std::make_unique<LandShape>(Point{0, 0}, 5, BottomCopper, 1);
    bottom->setPin(1, "A");
    pad->appendChild(std::move(bottom));
    pad->appendChild(std::make_unique<LandShape>(Point{0, 0}, 7, Holes));
    part->appendChild(std::move(pad));
    auto smd = std::make_unique<RectShape>(Point{3, 0}, 0, TopCopper, 1.5, 0.6, 90);
    smd->setPin(2, nullptr);
    part->appendChild(std::move(smd));
    part->appendChild(std::make_unique<LineShape>(Point{-1, 2}, Point{4, 2}, 5, TopSilk));
    return part;
}

}  // namespace

TEST_F(PreviewToolsTest, FillingFitsWithoutTheDefinedCap) {
    struct Case {
        int w, h;
        Point min, max;
        double scale;
    } cases[] = {
        {300, 200, {0, 0}, {10, 5}, 28.5},         // under the cap: the defined fit
        {840, 600, {-3, -3}, {3, 3}, 0.95 * 100},  // a 6 mm QFN fills 570 of 600 pixels
        {840, 600, {0, 0}, {0.001, 0.001}, 2000},  // held at the zoom's top
        {840, 600, {0, 0}, {2, 0}, 0.95 * 420},    // a box without height: its width decides
    };
    for (const Case& c : cases) {
        PreviewTransform t;
        ASSERT_TRUE(fillPreviewTransform(t, c.w, c.h, c.min, c.max));
        EXPECT_DOUBLE_EQ(t.scale, c.scale) << c.w << "x" << c.h;
        // The box's centre lands on the surface's centre.
        const Point centre = previewPartPoint(t, c.w / 2.0, c.h / 2.0);
        EXPECT_NEAR(centre.x, (c.min.x + c.max.x) / 2, 1e-9);
        EXPECT_NEAR(centre.y, (c.min.y + c.max.y) / 2, 1e-9);
    }
    PreviewTransform t;
    EXPECT_FALSE(fillPreviewTransform(t, 0, 100, {0, 0}, {1, 1}));
    EXPECT_FALSE(fillPreviewTransform(t, 100, 100, {1, 1}, {0, 0}));
}

TEST_F(PreviewToolsTest, TheGridStepsOneTwoFiveInTheUnit) {
    struct Case {
        double scale;
        bool mils;
        double step;
    } cases[] = {
        {28.5, false, 0.5}, {30, false, 0.5},     {10, false, 2},      {1000, false, 0.02},
        {28.5, true, 0.508}, {100, true, 0.127}, {0.5, false, 50},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(previewGridStep(c.scale, c.mils), c.step, 1e-12) << c.scale << (c.mils ? " mil" : " mm");
    EXPECT_EQ(previewGridStep(0, false), 0);
    EXPECT_EQ(previewGridStep(std::nan(""), false), 0);
}

TEST_F(PreviewToolsTest, TheGridIsDotsUnderThePartFromTheOrigin) {
    auto part = sample();
    PreviewTransform view;
    view.width = 100;
    view.height = 100;
    view.scale = 10;  // part point (x, y) at pixel (10x, 100 - 10y)
    PreviewOptions grid;
    grid.grid = true;
    OpCanvas canvas(100, 100);
    drawPreview(canvas, *part, &view, grid);
    // 2 mm steps: dots at x, y = 0, 20, ..., 100 pixels, before any line.
    EXPECT_EQ(canvas.count("pixel 0 100 70"), 1);
    EXPECT_EQ(canvas.count("pixel 20 80 70"), 1);
    EXPECT_EQ(canvas.count("pixel 10 90 70"), 0);
    int dots = 0;
    for (const auto& op : canvas.ops) dots += op.rfind("pixel", 0) == 0;
    EXPECT_EQ(dots, 36);
    EXPECT_EQ(canvas.ops[1].rfind("pixel", 0), 0u);  // right after the clear
}

TEST_F(PreviewToolsTest, SolidFillsEveryLayerAndHiddenLayersAreLeftOut) {
    auto part = sample();
    PreviewTransform view;
    view.width = 200;
    view.height = 200;
    view.scale = 30;
    view.ox = 2;
    view.oy = 3;
    OpCanvas outline(200, 200), solid(200, 200), hidden(200, 200);
    drawPreview(outline, *part, &view, PreviewOptions());
    PreviewOptions o;
    o.solid = true;
    drawPreview(solid, *part, &view, o);
    EXPECT_EQ(outline.count("fill 4") + outline.count("fill 1") + outline.count("erase"), 0);
    // Silk filled in its colour, both coppers, the hole punched black.
    EXPECT_EQ(solid.count("fill 4"), 1);
    EXPECT_EQ(solid.count("fill 1"), 2);
    EXPECT_EQ(solid.count("fill 2"), 1);
    EXPECT_EQ(solid.count("erase"), 1);
    // Hidden silk: nothing of it, in either drawing.
    o.hiddenLayers.set(TopSilk);
    drawPreview(hidden, *part, &view, o);
    EXPECT_EQ(hidden.count("fill 4") + hidden.count("line 4") + hidden.count("circle 4"), 0);
    EXPECT_EQ(hidden.count("fill 1"), 2);
    PreviewOptions plain;
    plain.hiddenLayers.set(TopCopper);
    plain.hiddenLayers.set(BottomCopper);
    OpCanvas outlineHidden(200, 200);
    drawPreview(outlineHidden, *part, &view, plain);
    EXPECT_EQ(outlineHidden.count("line 1") + outlineHidden.count("line 2"), 0);
    EXPECT_GT(outlineHidden.count("line 4"), 0);
}

TEST_F(PreviewToolsTest, LabelsOfStackedPadsNeverCoverEachOther) {
    // Three pads at one place with other numbers, as a footprint stacks them.
    auto part = std::make_unique<GroupShape>(std::string("S"), std::nullopt);
    for (int pin : {1, 2, 3}) {
        auto l = std::make_unique<LandShape>(Point{0, 0}, 5, TopCopper, 1);
        l->setPin(pin, nullptr);
        part->appendChild(std::move(l));
    }
    PreviewTransform t;
    t.width = t.height = 200;
    t.scale = 40;  // the pad is 40 pixels: a label of 32
    t.ox = t.oy = 2.5;
    const std::vector<PadLabel> labels = padLabels(t, *part);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "1");
    EXPECT_EQ(labels[0].height, 32);  // the first keeps its size and place
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            int l1, t1, r1, b1, l2, t2, r2, b2;
            padLabelBox(labels[i], l1, t1, r1, b1);
            padLabelBox(labels[j], l2, t2, r2, b2);
            EXPECT_FALSE(l1 < r2 && l2 < r1 && t1 < b2 && t2 < b1) << labels[i].text << " over " << labels[j].text;
        }
    // A hidden layer has no labels.
    std::bitset<256> hidden;
    hidden.set(TopCopper);
    EXPECT_TRUE(padLabels(t, *part, hidden).empty());
}

TEST_F(PreviewToolsTest, APadsFactsAndTheLayersItUses) {
    auto part = sample();
    PadFacts pad;
    ASSERT_TRUE(padAt(*part, {0.3, -0.3}, pad));
    EXPECT_EQ(pad.pinNumber, 1);
    EXPECT_EQ(pad.pinName, "A");
    EXPECT_EQ(pad.shape, "square");
    EXPECT_DOUBLE_EQ(pad.width, 1.0);
    EXPECT_DOUBLE_EQ(pad.drill, 0.6);
    EXPECT_EQ(pad.layers, (std::vector<int32_t>{TopCopper, BottomCopper, Holes}));

    ASSERT_TRUE(padAt(*part, {3.2, 0.7}, pad));  // turned: 0.6 across, 1.5 up
    EXPECT_EQ(pad.pinNumber, 2);
    EXPECT_EQ(pad.shape, "rectangle");
    EXPECT_DOUBLE_EQ(pad.width, 1.5);
    EXPECT_DOUBLE_EQ(pad.height, 0.6);
    EXPECT_DOUBLE_EQ(pad.angle, 90);
    EXPECT_EQ(pad.drill, 0);
    EXPECT_FALSE(padAt(*part, {3.4, 0.7}, pad));
    EXPECT_FALSE(padAt(*part, {1.5, 2}, pad));  // the silk line has no pin

    EXPECT_EQ(partLayers(*part), (std::vector<int32_t>{TopCopper, BottomCopper, TopSilk, Holes}));
    EXPECT_TRUE(hasThroughHolePads(*part));
    GroupShape smdOnly(std::string("Q"), std::nullopt);
    smdOnly.appendChild(std::make_unique<LandShape>(Point{0, 0}, 5, TopCopper, 1));
    smdOnly.appendChild(std::make_unique<LandShape>(Point{1, 0}, 5, BottomCopper, 1));
    EXPECT_FALSE(hasThroughHolePads(smdOnly));
}

TEST_F(PreviewToolsTest, MeasurementsSnapToPadCentresAndLineEnds) {
    auto part = sample();
    const std::vector<Point> points = snapPoints(*part);
    const Point a = snapTo(points, {0.1, -0.05}, 0.2);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    const Point b = snapTo(points, {3.9, 2.1}, 0.2);  // the silk line's end
    EXPECT_EQ(b.x, 4);
    EXPECT_EQ(b.y, 2);
    const Point free = snapTo(points, {1.0, 1.0}, 0.2);  // nothing in reach
    EXPECT_EQ(free.x, 1.0);
    EXPECT_EQ(free.y, 1.0);
    EXPECT_EQ(snapPoints(*part, 2).size(), 2u);
}

TEST_F(PreviewToolsTest, TheLegendIsDrawnAndItsRowsAreFoundByPixel) {
    PreviewOverlay o;
    o.legend.push_back({{1, 0}, 1, "Top copper", false});
    o.legend.push_back({{1, 2}, 2, "Through-hole", false});
    o.legend.push_back({{4, 0}, 1, "Top silk", true});
    EXPECT_EQ(legendRowAt(o, kLegendMargin + 2, kLegendMargin + 2), 0);
    EXPECT_EQ(legendRowAt(o, kLegendMargin + 2, kLegendMargin + kLegendRowHeight + 1), 1);
    EXPECT_EQ(legendRowAt(o, kLegendMargin + 2, kLegendMargin + 3 * kLegendRowHeight + 1), -1);
    EXPECT_EQ(legendRowAt(o, kLegendMargin + legendWidth(o) + 1, kLegendMargin + 2), -1);
    OpCanvas canvas(300, 200);
    drawPreviewOverlay(canvas, o);
    // A black ground, the swatches (two colours merged for the through-hole
    // row, a hidden layer's hollow) and the names.
    EXPECT_EQ(canvas.ops.front(), "erase");
    EXPECT_EQ(canvas.count("fill 1"), 2);
    EXPECT_EQ(canvas.count("fill 2"), 1);
    EXPECT_EQ(canvas.count("fill 4"), 0);
    EXPECT_EQ(canvas.count("text Top silk"), 1);
}
