#pragma once
// Finding a run of bytes in a buffer: the C library's memmem where it has
// one (Linux), a search of its own where it has none (MinGW).
#include <cstddef>
#include <cstring>

namespace tarv {

// The first place in hay (n bytes) where needle (m bytes) stands, or null
// when it does not; an empty needle stands at hay. Realised in
// FindBytesPosix.cpp and FindBytesWin32.cpp.
const char* findBytes(const char* hay, std::size_t n, const char* needle, std::size_t m);

// The same without memmem: memchr to the next place the needle's first byte
// stands, memcmp for the rest, which is fast while that byte is not common.
inline const char* findBytesPortable(const char* hay, std::size_t n, const char* needle, std::size_t m) {
    if (m == 0) return hay;
    if (m > n) return nullptr;
    const char* const last = hay + (n - m);  // the last place a find may start
    for (const char* p = hay; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p + 1, needle + 1, m - 1) == 0) return p;
    }
    return nullptr;
}

}  // namespace tarv
