// The trigonometry behind every part's bytes: correctly rounded values
// (worked out to 200 bits elsewhere), among them inputs where glibc 2.36
// and the MinGW-w64 runtime are each one unit in the last place off, and
// the C library's special values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Math.h"

namespace tarv::math {
namespace {

// Each expected value has 17 significant digits, enough to name one double exactly, and EXPECT_EQ
// compares it exactly, so a result one unit in the last place away fails. The hypot cases near
// 1e-200 and 2e200 would underflow or overflow if the squares were formed directly.
TEST(Math, GivesTheCorrectlyRoundedValue) {
    enum class F { Sin, Cos, Atan2, Hypot, Acos };
    const struct {
        F f;
        double a, b, want;
    } cases[] = {
        {F::Sin, -35.43, 0, 0.76592627586188156},
        {F::Sin, -6.153681876681607, 0, 0.12914174726147012},
        {F::Sin, 0.39269908169872414, 0, 0.38268343236508978},
        {F::Sin, 3.1415926535897931, 0, 1.2246467991473532e-16},
        {F::Sin, 1e-300, 0, 1e-300},
        {F::Sin, 100, 0, -0.50636564110975879},
        {F::Sin, 0.78539816339744828, 0, 0.70710678118654746},
        {F::Cos, -34.789000000000001, 0, -0.97332773608780976},
        {F::Cos, -5.4204690579187895, 0, 0.65037657455042763},
        {F::Cos, 0.39269908169872414, 0, 0.92387953251128674},  // the Eagle octagon's pi/8
        {F::Cos, 1.5707963267948966, 0, 6.123233995736766e-17},
        {F::Cos, 0, 0, 1},
        {F::Cos, -300.5, 0, 0.45991687426160227},
        {F::Atan2, -6.1866685995442996, -35.447000000000003, -2.9688002187346343},
        {F::Atan2, 1, -1, 2.3561944901923448},
        {F::Atan2, 0.10000000000000001, 0.29999999999999999, 0.32175055439664224},
        {F::Atan2, -2.5, 0.001, -1.57039632681623},
        {F::Atan2, 3, -7, 2.7367008673047097},
        {F::Hypot, -6.1988859043082609, -35.517000000000003, 36.05389681372364},
        {F::Hypot, -6.0470422593847539, -34.646999999999998, 35.170745358703805},
        {F::Hypot, 0.29999999999999999, 0.40000000000000002, 0.5},
        {F::Hypot, 9.9999999999999998e-201, 2.9999999999999999e-200, 3.1622776601683794e-200},
        {F::Hypot, 1.9999999999999999e+200, 9.9999999999999997e+199, 2.2360679774997897e+200},
        {F::Acos, 0.99990000000000001, 0, 0.014142253477512098},
        {F::Acos, -0.5, 0, 2.0943951023931957},
        {F::Acos, 0.123, 0, 1.4474840516030247},
        {F::Acos, 0.99999998999999995, 0, 0.00014142135671046477},
        {F::Acos, -0.99999990000000005, 0, 3.1411454399906842},
    };
    for (const auto& c : cases) {
        double got = 0;
        // Unqualified calls inside tarv::math reach this library's functions from base/Math.h.
        switch (c.f) {
        case F::Sin: got = sin(c.a); break;
        case F::Cos: got = cos(c.a); break;
        case F::Atan2: got = atan2(c.a, c.b); break;
        case F::Hypot: got = hypot(c.a, c.b); break;
        case F::Acos: got = acos(c.a); break;
        }
        EXPECT_EQ(got, c.want) << static_cast<int>(c.f) << " " << c.a << " " << c.b;
    }
}

// Signed zeros choose the branch, so atan2(-0, -0) is -pi. An infinite hypot argument wins over
// NaN, and acos of the next double above 1 is NaN.
TEST(Math, SpecialValuesAsTheCLibrary) {
    const double inf = std::numeric_limits<double>::infinity(), pi = 3.141592653589793;
    EXPECT_TRUE(std::signbit(sin(-0.0)));
    EXPECT_TRUE(std::isnan(sin(inf)));
    EXPECT_TRUE(std::isnan(cos(-inf)));
    EXPECT_EQ(atan2(0.0, 1.0), 0.0);
    EXPECT_TRUE(std::signbit(atan2(-0.0, 1.0)));
    EXPECT_EQ(atan2(0.0, -1.0), pi);
    EXPECT_EQ(atan2(-0.0, -0.0), -pi);
    EXPECT_EQ(atan2(-1.0, 0.0), -pi / 2);
    EXPECT_EQ(atan2(1.0, -inf), pi);
    EXPECT_EQ(hypot(-inf, std::nan("")), inf);
    EXPECT_EQ(hypot(0.0, -0.0), 0.0);
    EXPECT_EQ(acos(1.0), 0.0);
    EXPECT_EQ(acos(-1.0), pi);
    EXPECT_TRUE(std::isnan(acos(1.0000000000000002)));
}

}  // namespace
}  // namespace tarv::math
