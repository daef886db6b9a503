// The main window's shared layout: what a larger window gives each control.
#include <gtest/gtest.h>

#include <array>

#include "app/MainLayout.h"

namespace tarv {
namespace {

// Finds the control's entry in kMainLayout; a missing control records a failure and returns the
// first entry so the test can go on.
const MainPlace& placeOf(MainControl control) {
    for (const MainPlace& p : kMainLayout)
        if (p.control == control) return p;
    ADD_FAILURE() << "no place";
    return kMainLayout[0];
}

TEST(MainLayout, TheListTakesAThirdOfTheExtraWidthThePreviewTheRestBothTheHeight) {
    // With dw 301 the list takes a third, 100 (rounded down): Library grows from 30 to 130 and
    // Copy moves from 10 to 110. Preview takes the other 201 (30 to 231), Status takes all 301 and
    // moves down by dh 200, and a negative dw or dh adds nothing.
    const PixelRect mapped{10, 20, 30, 40};
    const struct {
        MainControl control;
        int dw, dh;
        PixelRect want;
    } cases[] = {
        {MainControl::FileLabel, 301, 200, {10, 20, 30, 40}},
        {MainControl::Library, 301, 200, {10, 20, 130, 40}},
        {MainControl::Copy, 301, 200, {110, 20, 30, 40}},
        {MainControl::FilterCount, 301, 200, {110, 20, 30, 40}},
        {MainControl::Parts, 301, 200, {10, 20, 130, 240}},
        {MainControl::Preview, 301, 200, {110, 20, 231, 240}},
        {MainControl::Status, 301, 200, {10, 220, 331, 40}},
        // Smaller than defined counts as the defined size.
        {MainControl::Preview, -50, -10, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        const PixelRect got = placeMainControl(placeOf(c.control), mapped, c.dw, c.dh);
        EXPECT_EQ((std::array<int, 4>{got.x, got.y, got.w, got.h}), (std::array<int, 4>{c.want.x, c.want.y, c.want.w, c.want.h}))
            << static_cast<int>(c.control) << " " << c.dw << "x" << c.dh;
    }
}

}  // namespace
}  // namespace tarv
