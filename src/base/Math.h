#pragma once
// sin, cos, atan2, acos and hypot for every reading that ends in clipboard
// bytes. The C libraries differ in the last bit of these (glibc against the
// MinGW-w64 runtime, for instance), and a part must copy the same bytes on
// Linux and on Windows. These use only additions, subtractions,
// multiplications, divisions and square roots, which IEEE 754 rounds alike
// everywhere: the value is carried in two doubles, accurate to about 2^-84,
// and rounded to a double once. That is the correctly rounded result except
// when the true value lies within about 2^-30 of a unit in the last place
// from a half-way point (about one input in a billion), and then still the
// same result on every system. The build keeps the compiler
// from fusing a multiplication and an addition (-ffp-contract=off), which
// would round once where these count on twice.
namespace tarv::math {

double sin(double x);
double cos(double x);
// The angle of (x, y) in (-pi, pi], as std::atan2, signed zeros included.
double atan2(double y, double x);
// In [0, pi]; NaN outside [-1, 1].
double acos(double x);
double hypot(double x, double y);

}  // namespace tarv::math
