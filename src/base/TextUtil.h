#pragma once
// Prefix tests on the 8-bit texts of library files. Case is folded for
// ASCII letters only, whatever the process locale, since library bytes
// are compared as bytes.
#include <cstring>
#include <string.h>
#include <string_view>

namespace tarv {

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Zero-terminated texts: the test stops at the end of s, never reading past it.
inline bool startsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}
inline bool startsWithNoCase(const char* s, const char* prefix) {
    for (; *prefix; ++s, ++prefix)
        if (*s == '\0' || lowerAscii(*s) != lowerAscii(*prefix)) return false;
    return true;
}

inline bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Texts that may hold zero bytes.
inline bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
inline bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(s[i]) != lowerAscii(prefix[i])) return false;
    return true;
}

// The first place of needle in the size bytes at hay, or null; an empty
// needle is found at hay. memchr finds each candidate first byte, memcmp
// checks the rest: the portable search.
inline const char* findBytesScan(const char* hay, std::size_t size, std::string_view needle) {
    if (needle.empty()) return hay;
    if (needle.size() > size) return nullptr;
    const char* const last = hay + (size - needle.size());  // the last place a find can start
    for (const char* at = hay; at <= last; ++at) {
        at = static_cast<const char*>(std::memchr(at, needle[0], static_cast<std::size_t>(last - at) + 1));
        if (!at) return nullptr;
        if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 1) == 0) return at;
    }
    return nullptr;
}

// The same with the C library's memmem where it has one: glibc's is many
// times faster on long texts. MinGW has none.
inline const char* findBytes(const char* hay, std::size_t size, std::string_view needle) {
#if defined(__GLIBC__)
    if (needle.empty()) return hay;
    return static_cast<const char*>(::memmem(hay, size, needle.data(), needle.size()));
#else
    return findBytesScan(hay, size, needle);
#endif
}

}  // namespace tarv
