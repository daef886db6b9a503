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

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with superscript digits ¹²³),
// ASCII case ignored: names Windows opens as devices whatever follows their
// first dot and trailing blanks, so no file of ours may be named so.
inline bool isWindowsDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (equalNoCase(base, "con") || equalNoCase(base, "prn") || equalNoCase(base, "aux") ||
        equalNoCase(base, "nul"))
        return true;
    if (!startsWithNoCase(base, "com") && !startsWithNoCase(base, "lpt")) return false;
    const std::string_view digit = base.substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace tarv
