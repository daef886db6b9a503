#pragma once
// Number conversion as the C runtime does it, independent of the process
// locale (the viewer's toolkit switches LC_NUMERIC to the user's locale).
// A value that converts to NaN or infinity counts as absent everywhere, so
// no non-finite number ever reaches a shape or a table.
#include <cmath>
#include <cstdint>

namespace tarv {

// strtod in the "C" locale, correctly rounded on every platform (the
// clipboard bytes of a part must not depend on where it was read). *end
// receives the end of the conversion (== s when nothing was converted).
// Realised per platform: NumbersPosix.cpp, NumbersWin32.cpp.
double cStrtod(const char* s, const char** end);

// strtod that succeeds only for a finite value: false when nothing converts
// or the value is NaN or infinite. *end (optional) receives the end.
bool parseFinite(const char* s, double& value, const char** end = nullptr);

// A real field set from text with strtod semantics: no number gives 0; a
// non-finite value counts as absent and leaves the field as it was.
void readRealField(const char* text, double& field);

// True when every value is finite.
inline bool allFinite() { return true; }
template <typename... More>
bool allFinite(double first, More... more) {
    return std::isfinite(first) && allFinite(more...);
}

// atol for a 32-bit long (as on Windows): leading blanks, sign, decimal
// digits; no digits gives 0; out-of-range values are clamped.
int32_t cAtol(const char* s);

// strtol with base 0 (decimal, 0x hexadecimal, leading-zero octal), clamped
// to 32 bits. *end == s when no digits were read. Realised per platform.
int32_t cStrtolBase0(const char* s, const char** end);

// A decimal integer as %d reads it: leading white space, optional sign,
// digits. False when no digit was read. Clamped to 32 bits.
bool scanDecimal(const char* s, int32_t& value, const char** end);

// v limited to the range of int32_t.
int32_t clamp32(long long v);

// Missing-value markers shared by the readers.
constexpr double kMissing = 1e100;
constexpr double kMissingDrill = 1e-100;

}  // namespace tarv
