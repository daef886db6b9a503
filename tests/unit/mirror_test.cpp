// The one mirroring rule: the writer's mirrored stream and the preview's
// mirrored copy agree, and the copy is a sound part of the model.
#include <gtest/gtest.h>

#include <cmath>

#include "DeepTree.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "model/Mirror.h"

using namespace tarv;

namespace {

class MirrorTest : public ::testing::Test {
protected:
    void SetUp() override { hostConfig().reset(); }
    void TearDown() override { hostConfig().reset(); }
};

// A part of every kind but arcs, with pins, texts and a nested empty group.
std::unique_ptr<GroupShape> mixedPart() {
    auto part = std::make_unique<GroupShape>(std::string("U1"), std::string("comment"));
    auto land = std::make_unique<LandShape>(Point{1.5, -2.0}, 3, 1, 1);
    land->setPin(7, "A7");
    part->appendChild(std::move(land));
    part->appendChild(std::make_unique<LineShape>(Point{-1, 2}, Point{3, 4.5}, 5, 3, 1));
    part->appendChild(std::make_unique<RectShape>(Point{2, 1}, 2, 32, 2, 1, 0, 4, OptText("4")));
    part->appendChild(std::make_unique<RectShape>(Point{-2, 1}, 2, 40, 2, 1, 33));
    auto text = std::make_unique<GroupShape>(std::string(" TEXT"), std::string("R1"));
    text->setTextRecord({0.5, 3}, 1.0, 0.8, 0.25);
    text->appendChild(std::make_unique<LineShape>(Point{0.5, 3}, Point{0.5, 4}, 1, 3));
    part->appendChild(std::move(text));
    part->appendChild(std::make_unique<GroupShape>(std::nullopt, std::nullopt));
    part->appendChild(std::make_unique<LandShape>(Point{0, 0}, 8, 300));  // beyond the table
    return part;
}

TEST_F(MirrorTest, TheMirroredCopyWritesTheBytesOfAMirroredCopy) {
    // A pair of tarv.ini's [SwapLayer] besides the default ones.
    hostConfig().swapLayer[32] = 7;
    hostConfig().swapLayer[7] = 32;
    auto part = mixedPart();
    std::unique_ptr<GroupShape> copy = mirroredPart(*part);
    EXPECT_EQ(clipboardBlock(*copy, false), clipboardBlock(*part, true));
    const auto& land = static_cast<const LandShape&>(*copy->children[0]);
    EXPECT_EQ(land.x, -1.5);
    EXPECT_EQ(land.layer, 2);
    EXPECT_EQ(land.pinName.value_or(""), "A7");
    EXPECT_EQ(static_cast<const RectShape&>(*copy->children[2]).layer, 7);
    // A level rectangle gets the angle pi, a half turn of the same box, as written.
    EXPECT_EQ(static_cast<const RectShape&>(*copy->children[2]).angle, kPi);
    EXPECT_DOUBLE_EQ(static_cast<const RectShape&>(*copy->children[3]).angle,
                     kPi - static_cast<const RectShape&>(*part->children[3]).angle);
    EXPECT_EQ(static_cast<const LandShape&>(*copy->children[6]).layer, 300);
}

TEST_F(MirrorTest, ArcsKeepTheirPointsMirroredAndRunCounterClockwise) {
    struct Case {
        double a, b;           // degrees, as built
        double start, end;     // the copy's angles (radians)
    } cases[] = {
        {0, 90, kPi / 2, kPi},
        {-90, 90, kPi / 2, 3 * kPi / 2},
        {0, 360, -kPi, kPi},        // a full turn stays one
        {180, 270, 3 * kPi / 2, 2 * kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        GroupShape part(std::nullopt, std::nullopt);
        part.appendChild(std::make_unique<ArcShape>(Point{1, 2}, 2, 3, 1.5, c.a, c.b));
        std::unique_ptr<GroupShape> copy = mirroredPart(part);
        const auto& arc = static_cast<const ArcShape&>(*copy->children[0]);
        const auto& orig = static_cast<const ArcShape&>(*part.children[0]);
        EXPECT_EQ(arc.x, -1);
        EXPECT_EQ(arc.y, 2);
        EXPECT_EQ(arc.layer, 4);
        EXPECT_EQ(arc.radius, 1.5);
        EXPECT_NEAR(arc.startAngle, c.start, 1e-12);
        EXPECT_NEAR(arc.endAngle, c.end, 1e-12);
        // The writer writes pi minus each angle in the original's order:
        // the copy holds the same two angles the other way round (up to
        // whole turns).
        auto sameAngle = [](double a, double b) {
            return std::fabs(std::remainder(a - b, 2 * kPi)) < 1e-12;
        };
        EXPECT_TRUE(sameAngle(arc.startAngle, mirroredAngle(orig.endAngle)));
        EXPECT_TRUE(sameAngle(arc.endAngle, mirroredAngle(orig.startAngle)));
    }
}

TEST_F(MirrorTest, TheCopysBoundsAreTheMirroredBounds) {
    GroupShape part(std::nullopt, std::nullopt);
    part.appendChild(std::make_unique<ArcShape>(Point{3, 1}, 4, 3, 2, 10, 100));
    part.appendChild(std::make_unique<ArcShape>(Point{-4, 0}, 4, 3, 1, 200, 330));
    part.appendChild(std::make_unique<RectShape>(Point{1, -3}, 0, 1, 3, 1, 30));
    part.appendChild(std::make_unique<LineShape>(Point{0, 0}, Point{5, 2}, 6, 1));
    Point min, max, mmin, mmax;
    part.bounds(min, max);
    mirroredPart(part)->bounds(mmin, mmax);
    EXPECT_NEAR(mmin.x, -max.x, 1e-12);
    EXPECT_NEAR(mmax.x, -min.x, 1e-12);
    EXPECT_NEAR(mmin.y, min.y, 1e-12);
    EXPECT_NEAR(mmax.y, max.y, 1e-12);
}

TEST_F(MirrorTest, DeepTreesAreCopiedWithoutRecursion) {
    GroupShape* g = nullptr;
    auto root = tarvtest::deepChain(100000, g);
    g->appendChild(std::make_unique<LandShape>(Point{2, 1}, 0, 1));
    std::unique_ptr<GroupShape> copy = mirroredPart(*root);
    Point min, max;
    copy->bounds(min, max);
    EXPECT_NEAR(min.x, -2.05, 1e-12);
    EXPECT_NEAR(min.y, 0.95, 1e-12);
}

}  // namespace
