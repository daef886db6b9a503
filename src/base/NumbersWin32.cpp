// The locale-free conversions on Windows. The programs never change the C
// locale there, so the plain functions read "C" numbers. strtod is
// MinGW-w64's own (gdtoa, correctly rounded like glibc's), not the older
// Windows runtime's, so a file gives the same doubles as on Linux.
#include "base/Numbers.h"

#include <cstdlib>

extern "C" double __cdecl __mingw_strtod(const char*, char**);

namespace tarv {

double cStrtod(const char* s, const char** end) {
    char* e = nullptr;
    double v = __mingw_strtod(s, &e);
    if (end) *end = e;
    return v;
}

int32_t cStrtolBase0(const char* s, const char** end) {
    char* e = nullptr;
    long long v = std::strtoll(s, &e, 0);
    if (end) *end = e;
    return clamp32(v);
}

}  // namespace tarv
