// sin, cos (and sincos) and hypot for the Windows build, in place of the MinGW-w64
// runtime's, for what still calls the C library: the preview and the
// views (the readers call base/Math.h, so the bytes of a part never depend
// on either runtime). The runtime's sin and cos hand the whole argument to
// the x87 FSIN and FCOS instructions, whose reduction by a 66-bit pi is
// wrong near every multiple of pi/2 (cos(pi/2) comes out as 6.12303e-17
// instead of 6.12323e-17), and its hypot rounds twice. Here the argument is
// reduced by pi/2 in three parts (as fdlibm does) and only the small
// remainder goes to the instructions, where they are exact to 64 bits;
// hypot sums the squares exactly and corrects the square root once. Large
// or unusual arguments keep the runtime's results.
#include <cmath>
#include <cstdint>

namespace {

// pi/2 in three parts of 33 bits each, and their tails.
constexpr double kPio2_1 = 1.57079632673412561417e+00, kPio2_1t = 6.07710050650619224932e-11;
constexpr double kPio2_2 = 6.07710050630396597660e-11, kPio2_2t = 2.02226624879595063154e-21;
constexpr double kPio2_3 = 2.02226624871116645580e-21, kPio2_3t = 8.47842766036889956997e-32;
constexpr double kInvPio2 = 6.36619772367581382433e-01;
// Reduction in three parts is exact for |x| below 2^19 * pi/2.
constexpr double kReductionLimit = 823549.6;

long double x87sin(long double x) {
    long double r;
    asm("fsin" : "=t"(r) : "0"(x));
    return r;
}

long double x87cos(long double x) {
    long double r;
    asm("fcos" : "=t"(r) : "0"(x));
    return r;
}

long double x87sqrt(long double x) {
    long double r;
    asm("fsqrt" : "=t"(r) : "0"(x));
    return r;
}

// x = n * pi/2 + (y0 + y1), |y0 + y1| <= about pi/4; returns n mod 4.
int reduce(double x, double& y0, double& y1) {
    const double fn = std::nearbyint(x * kInvPio2);
    double r = x - fn * kPio2_1;
    double w = fn * kPio2_1t;
    y0 = r - w;
    // Cancellation took bits: go on with the next parts of pi/2.
    auto exponent = [](double v) { return std::ilogb(v); };
    const int j = exponent(x);
    if (j - exponent(y0) > 16) {
        double t = r;
        w = fn * kPio2_2;
        r = t - w;
        w = fn * kPio2_2t - ((t - r) - w);
        y0 = r - w;
        if (j - exponent(y0) > 49) {
            t = r;
            w = fn * kPio2_3;
            r = t - w;
            w = fn * kPio2_3t - ((t - r) - w);
            y0 = r - w;
        }
    }
    y1 = (r - y0) - w;
    return static_cast<int>(static_cast<int64_t>(fn) & 3);
}

bool reducible(double x) { return std::isfinite(x) && std::fabs(x) < kReductionLimit; }

// sin (sine = true) or cos of y0 + y1, |y0 + y1| <= about pi/4, in 64 bits.
long double kernel(bool sine, double y0, double y1) {
    const long double s = x87sin(y0), c = x87cos(y0);
    return sine ? s + c * static_cast<long double>(y1) : c - s * static_cast<long double>(y1);
}

}  // namespace

extern "C" {

double sin(double x) {
    if (!reducible(x)) return static_cast<double>(std::sin(static_cast<long double>(x)));
    double y0, y1;
    switch (reduce(x, y0, y1)) {
    case 0: return static_cast<double>(kernel(true, y0, y1));
    case 1: return static_cast<double>(kernel(false, y0, y1));
    case 2: return static_cast<double>(-kernel(true, y0, y1));
    default: return static_cast<double>(-kernel(false, y0, y1));
    }
}

double cos(double x) {
    if (!reducible(x)) return static_cast<double>(std::cos(static_cast<long double>(x)));
    double y0, y1;
    switch (reduce(x, y0, y1)) {
    case 0: return static_cast<double>(kernel(false, y0, y1));
    case 1: return static_cast<double>(-kernel(true, y0, y1));
    case 2: return static_cast<double>(-kernel(false, y0, y1));
    default: return static_cast<double>(kernel(true, y0, y1));
    }
}

// The compiler turns sin(x) and cos(x) of one x into a call of this.
void sincos(double x, double* s, double* c) {
    *s = sin(x);
    *c = cos(x);
}

double hypot(double x, double y) {
    x = std::fabs(x);
    y = std::fabs(y);
    if (!std::isfinite(x) || !std::isfinite(y) || x > 1e150 || y > 1e150 || (x < 1e-150 && y < 1e-150))
        return static_cast<double>(std::hypot(static_cast<long double>(x), static_cast<long double>(y)));
    // x^2 + y^2 is exact in 64-bit precision only up to rounding: take the
    // root of the long-double sum, then correct the double result with the
    // exact residual of its square.
    const long double xs = static_cast<long double>(x), ys = static_cast<long double>(y);
    double h = static_cast<double>(x87sqrt(xs * xs + ys * ys));
    // Residual (x^2 + y^2 - h^2) from products split into 26-bit halves,
    // which multiply without rounding.
    auto split = [](double a, double& hi, double& lo) {
        const double c = 134217729.0 * a;  // 2^27 + 1
        hi = c - (c - a);
        lo = a - hi;
    };
    auto exactSquare = [&](double a, double& hi, double& lo) {
        double ah, al;
        split(a, ah, al);
        hi = a * a;
        lo = ((ah * ah - hi) + 2 * ah * al) + al * al;
    };
    double xh, xl, yh, yl, hh, hl;
    exactSquare(x, xh, xl);
    exactSquare(y, yh, yl);
    exactSquare(h, hh, hl);
    const long double residual = (static_cast<long double>(xh) - hh) + static_cast<long double>(yh) +
                                 (static_cast<long double>(xl) + yl - hl);
    return static_cast<double>(static_cast<long double>(h) + residual / (2.0L * h));
}

}  // extern "C"
