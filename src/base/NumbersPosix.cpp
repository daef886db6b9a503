// The locale-free conversions with the C library's *_l functions: the
// viewer's toolkit switches LC_NUMERIC to the user's locale.
#include "base/Numbers.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace tarv {

namespace {
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}
}  // namespace

double cStrtod(const char* s, const char** end) {
    char* e = nullptr;
    double v = strtod_l(s, &e, cLocale());
    if (end) *end = e;
    return v;
}

int32_t cStrtolBase0(const char* s, const char** end) {
    char* e = nullptr;
    long long v = strtoll_l(s, &e, 0, cLocale());
    if (end) *end = e;
    return clamp32(v);
}

}  // namespace tarv
