#include "base/Math.h"

#include <cmath>
#include <limits>

namespace tarv::math {

namespace {

// A value as the unevaluated sum hi + lo, |lo| <= half an ulp of hi.
struct DD {
    double hi, lo;
};

DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD quickTwoSum(double a, double b) {  // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

// a split into two halves of 26 bits whose products are exact (no fma: the
// same on every processor).
void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

DD twoProd(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(DD a, DD b) {
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = quickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return quickTwoSum(s.hi, s.lo);
}

DD neg(DD a) { return {-a.hi, -a.lo}; }
DD sub(DD a, DD b) { return add(a, neg(b)); }

DD mul(DD a, DD b) {
    DD p = twoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return quickTwoSum(p.hi, p.lo);
}

DD mul(DD a, double b) {
    DD p = twoProd(a.hi, b);
    p.lo += a.lo * b;
    return quickTwoSum(p.hi, p.lo);
}

DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = sub(a, mul(b, q1));
    const double q2 = r.hi / b.hi;
    r = sub(r, mul(b, q2));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), DD{q3, 0});
}

DD sqrt(DD a) {
    if (a.hi <= 0) return {0, 0};
    const double x = std::sqrt(a.hi);  // correctly rounded by IEEE 754
    const DD r = sub(a, twoProd(x, x));
    return quickTwoSum(x, r.hi / (2 * x));
}

constexpr DD kPi = {3.141592653589793116e+00, 1.224646799147353207e-16};
constexpr DD kHalfPi = {1.570796326794896558e+00, 6.123233995736766036e-17};

// pi/2 in parts of 33 bits (their products with a quotient below 2^20 are
// exact) and a last part of 53 bits: 152 bits in all.
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_2 = 6.07710050630396597660e-11;
constexpr double kPio2_3 = 2.02226624871116645580e-21;
constexpr double kPio2_3t = 8.47842766036889956997e-32;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// Taylor and arctangent series coefficients in double-double, made once
// with the operations above.
struct Coefficients {
    static constexpr int kSin = 14, kCos = 15, kAtan = 14;
    DD sin[kSin];   // (-1)^j / (2j+1)!
    DD cos[kCos];   // (-1)^j / (2j)!
    DD atan[kAtan];  // (-1)^j / (2j+1)
    Coefficients() {
        DD factorial{1, 0};  // k!
        for (int k = 0; k < 2 * kCos; ++k) {
            if (k > 0) factorial = mul(factorial, static_cast<double>(k));
            const DD term = div(DD{(k / 2) % 2 ? -1.0 : 1.0, 0}, factorial);
            if (k % 2 == 0 && k / 2 < kCos) cos[k / 2] = term;
            if (k % 2 == 1 && k / 2 < kSin) sin[k / 2] = term;
        }
        for (int j = 0; j < kAtan; ++j) atan[j] = div(DD{j % 2 ? -1.0 : 1.0, 0}, DD{2.0 * j + 1, 0});
    }
};

const Coefficients& coefficients() {
    static const Coefficients c;
    return c;
}

// Polynomial sum c[0] + c[1] t + c[2] t^2 ... by Horner's rule.
template <int N>
DD horner(const DD (&c)[N], DD t) {
    DD acc = c[N - 1];
    for (int j = N - 2; j >= 0; --j) acc = add(c[j], mul(acc, t));
    return acc;
}

// sin and cos of r by their full series, |r| <= about pi/4: slow, for the
// tables below.
DD sinSeries(DD r) { return mul(horner(coefficients().sin, mul(r, r)), r); }
DD cosSeries(DD r) { return horner(coefficients().cos, mul(r, r)); }

// sin and cos of k/64 for k = 0..kSteps, and atan of k/64 for k = 0..64:
// r = k/64 + t leaves |t| <= 1/128, where the series' first term after t
// (or 1) in double-double and the rest in plain doubles are accurate to
// about 2^-84 of the result.
constexpr int kSteps = 52;  // past 64 pi/4, for a reduced argument a little over pi/4
struct Tables {
    DD sin[kSteps + 1], cos[kSteps + 1], atan[65];
    DD sixth, third;  // 1/6, 1/3
    Tables();
};

DD atanSeries(DD t);

Tables::Tables() {
    for (int k = 0; k <= kSteps; ++k) {
        const DD a{k / 64.0, 0};
        sin[k] = sinSeries(a);
        cos[k] = cosSeries(a);
    }
    for (int k = 0; k <= 64; ++k) atan[k] = atanSeries(DD{k / 64.0, 0});
    sixth = div(DD{1, 0}, DD{6, 0});
    third = div(DD{1, 0}, DD{3, 0});
}

const Tables& tables() {
    static const Tables t;
    return t;
}

// sin(t) and cos(t) for |t| <= 1/128.
DD sinSmall(DD t) {
    const DD t2 = mul(t, t);
    const double h2 = t2.hi;
    const double rest = t.hi * h2 * h2 * (1.0 / 120 + h2 * (-1.0 / 5040 + h2 * (1.0 / 362880)));
    return add(sub(t, mul(mul(t2, t), tables().sixth)), DD{rest, 0});
}
DD cosSmall(DD t) {
    const DD t2 = mul(t, t);
    const double h2 = t2.hi;
    const double rest = h2 * h2 * (1.0 / 24 + h2 * (-1.0 / 720 + h2 * (1.0 / 40320)));
    return add(sub(DD{1, 0}, mul(t2, 0.5)), DD{rest, 0});
}

// sin (sine = true) or cos of r, |r| <= about pi/4.
DD kernel(bool sine, DD r) {
    const bool negative = r.hi < 0;
    if (negative) r = neg(r);
    int k = static_cast<int>(std::nearbyint(r.hi * 64));
    if (k > kSteps) k = kSteps;
    const DD t = add(twoSum(r.hi, -k / 64.0), DD{r.lo, 0});
    const DD st = sinSmall(t), ct = cosSmall(t);
    const Tables& tab = tables();
    if (sine) {
        const DD v = add(mul(tab.sin[k], ct), mul(tab.cos[k], st));  // sin(a + t)
        return negative ? neg(v) : v;
    }
    return sub(mul(tab.cos[k], ct), mul(tab.sin[k], st));  // cos(a + t)
}
DD sinKernel(DD r) { return kernel(true, r); }
DD cosKernel(DD r) { return kernel(false, r); }

// x = n * pi/2 + r; returns n mod 4.
int reduce(double x, DD& r) {
    const double n = std::nearbyint(x * kTwoOverPi);
    r = twoSum(x, -n * kPio2_1);
    r = add(r, DD{-n * kPio2_2, 0});
    r = add(r, DD{-n * kPio2_3, 0});
    r = add(r, neg(twoProd(n, kPio2_3t)));
    return static_cast<int>(std::fmod(n, 4.0) + (n < 0 ? 4 : 0)) & 3;
}

// atan of 0 <= t <= 1 by its full series: slow, for the table.
DD atanSeries(DD t) {
    // atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), four times: t <= tan(pi/64),
    // where the series has 14 terms to go.
    for (int i = 0; i < 4; ++i) t = div(t, add(DD{1, 0}, sqrt(add(DD{1, 0}, mul(t, t)))));
    return mul(mul(horner(coefficients().atan, mul(t, t)), t), 16.0);
}

// atan(u) for |u| <= 1/128.
DD atanSmall(DD u) {
    const DD u2 = mul(u, u);
    const double h2 = u2.hi;
    const double rest = u.hi * h2 * h2 * (1.0 / 5 + h2 * (-1.0 / 7 + h2 * (1.0 / 9 - h2 / 11)));
    return add(sub(u, mul(mul(u2, u), tables().third)), DD{rest, 0});
}

// atan of t >= 0.
DD atanPositive(DD t) {
    bool complement = false;
    if (t.hi > 1) {  // atan(t) = pi/2 - atan(1/t)
        t = div(DD{1, 0}, t);
        complement = true;
    }
    // atan(t) = atan(c) + atan((t - c) / (1 + t c)), c = k/64 next to t.
    const int k = static_cast<int>(std::nearbyint(t.hi * 64));
    const double c = k / 64.0;
    const DD u = div(add(twoSum(t.hi, -c), DD{t.lo, 0}), add(DD{1, 0}, mul(t, c)));
    const DD a = add(tables().atan[k], atanSmall(u));
    return complement ? sub(kHalfPi, a) : a;
}

double rounded(DD a) { return a.hi + a.lo; }

}  // namespace

double sin(double x) {
    if (x == 0 || !std::isfinite(x)) return x == 0 ? x : x - x;  // keeps -0; NaN for infinities
    DD r;
    switch (reduce(x, r)) {
    case 0: return rounded(sinKernel(r));
    case 1: return rounded(cosKernel(r));
    case 2: return rounded(neg(sinKernel(r)));
    default: return rounded(neg(cosKernel(r)));
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return x - x;
    DD r;
    switch (reduce(x, r)) {
    case 0: return rounded(cosKernel(r));
    case 1: return rounded(neg(sinKernel(r)));
    case 2: return rounded(neg(cosKernel(r)));
    default: return rounded(sinKernel(r));
    }
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    DD a;
    if (y == 0) {
        a = std::signbit(x) ? kPi : DD{0, 0};
    } else if (x == 0 || std::isinf(y)) {
        a = std::isinf(x) ? (std::signbit(x) ? DD{2.356194490192344837, 9.1848509936051484e-17}
                                              : DD{0.7853981633974482790, 3.0616169978683830e-17})
                          : kHalfPi;
    } else if (std::isinf(x)) {
        a = std::signbit(x) ? kPi : DD{0, 0};
    } else {
        // Scaled by a power of two (exact) so the quotient neither overflows
        // nor loses bits below the smallest normal number.
        const int e = std::ilogb(ax > ay ? ax : ay);
        const double sx = std::scalbn(ax, -e), sy = std::scalbn(ay, -e);
        a = ay <= ax ? atanPositive(div(DD{sy, 0}, DD{sx, 0})) : sub(kHalfPi, atanPositive(div(DD{sx, 0}, DD{sy, 0})));
        if (std::signbit(x)) a = sub(kPi, a);
    }
    const double result = rounded(a);
    return std::signbit(y) ? -result : result;
}

double acos(double x) {
    if (std::isnan(x)) return x;
    if (x > 1 || x < -1) return std::numeric_limits<double>::quiet_NaN();
    if (x == -1) return rounded(kPi);
    // acos(x) = 2 atan(sqrt((1 - x) / (1 + x))), the differences exact.
    const DD t = sqrt(div(twoSum(1, -x), twoSum(1, x)));
    return rounded(mul(atanPositive(t), 2.0));
}

double hypot(double x, double y) {
    x = std::fabs(x);
    y = std::fabs(y);
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<double>::infinity();
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double big = x > y ? x : y;
    if (big == 0) return 0;
    // Scaled by a power of two (exact) so the squares stay in range.
    const int e = std::ilogb(big);
    const double sx = std::scalbn(x, -e), sy = std::scalbn(y, -e);
    return std::scalbn(rounded(sqrt(add(twoProd(sx, sx), twoProd(sy, sy)))), e);
}

}  // namespace tarv::math
