/*
 * Locale-independent number reading built on cStrtod and a hand-written decimal scanner.
 * parseFinite and readRealField turn non-finite results into a failure or an unchanged field.
 * cAtol and scanDecimal read decimal integers and pass them through clamp32 to fit 32 bits.
 */
#include "base/Numbers.h"

#include <cctype>
#include <climits>
#include <cmath>

namespace tarv {

int32_t clamp32(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool parseFinite(const char* s, double& value, const char** end) {
    const char* e = s;
    double v = cStrtod(s, &e);
    if (end) *end = e;
    // The end pointer is reported even on failure, so a caller can see how far a NaN or infinity
    // ran.
    if (e == s || !std::isfinite(v)) return false;
    value = v;
    return true;
}

void readRealField(const char* text, double& field) {
    const char* end = text;
    double v = cStrtod(text, &end);
    if (end == text)
        field = 0;
    else if (std::isfinite(v))
        field = v;
}

int32_t cAtol(const char* s) {
    const char* e;
    int32_t v = 0;
    if (!scanDecimal(s, v, &e)) return 0;
    return v;
}

bool scanDecimal(const char* s, int32_t& value, const char** end) {
    const char* p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = (*p++ == '-');
    if (*p < '0' || *p > '9') {
        if (end) *end = s;
        return false;
    }
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        // Accumulation stops once v reaches 2^40, which is already past the int32 range, so long
        // long cannot overflow. The remaining digits are still consumed, so "99999999999999999999"
        // gives INT32_MAX with end after the last digit.
        if (v < (1LL << 40)) v = v * 10 + (*p - '0');
        ++p;
    }
    value = clamp32(neg ? -v : v);
    if (end) *end = p;
    return true;
}

}  // namespace tarv
