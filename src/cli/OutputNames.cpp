#include "cli/OutputNames.h"

#include <cstring>

#include "base/TextUtil.h"

namespace tarv {

namespace {

bool keptAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("-_.+,=@()[]~", c) != nullptr;
}

// Characters that print nothing, look like a blank or turn text around,
// so that a name made of them would look like another one: controls (C0,
// C1), format characters (Unicode category Cf: the direction marks and
// overrides, zero-width characters, the Arabic letter mark, the Mongolian
// vowel separator, tag characters), spaces other than the ASCII space (Zs),
// line and paragraph separators (Zl, Zp), and the default-ignorable code
// points (variation selectors, the combining grapheme joiner, Hangul
// fillers). Ranges in order; Unicode 15.
struct CodeRange {
    unsigned long first, last;
};
const CodeRange kInvisible[] = {
    {0x0000, 0x009F}, {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x0600, 0x0605},
    {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2},
    {0x115F, 0x1160}, {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F},
    {0x2028, 0x202F}, {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool invisible(unsigned long cp) {
    for (const CodeRange& r : kInvisible) {
        if (cp < r.first) return false;
        if (cp <= r.last) return true;
    }
    return false;
}

// The length of the well-formed UTF-8 character at s[i] and its code
// point; 0 when the bytes there are not one.
std::size_t utf8Char(std::string_view s, std::size_t i, unsigned long& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5 || len == 0 || i + len > s.size()) return 0;
    cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string safeFileStem(std::string_view text, bool keepUtf8) {
    std::string out;
    bool replacing = false;
    for (std::size_t i = 0; i < text.size() && out.size() < kMaxStemBytes + 8;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        bool keep = c < 0x80 && keptAscii(c);
        if (c >= 0x80) {
            unsigned long cp = 0;
            len = utf8Char(text, i, cp);
            keep = len != 0 && keepUtf8 && !invisible(cp);
            if (len == 0) len = 1;
        }
        if (keep) {
            out.append(text.substr(i, len));
            replacing = false;
        } else if (!replacing) {
            out += '_';
            replacing = true;
        }
        i += len;
    }
    for (char& c : out) {
        if (c != '.') break;
        c = '_';
    }
    if (out.size() > kMaxStemBytes) {
        std::size_t cut = kMaxStemBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (out.empty()) out = "_";
    if (isWindowsDeviceName(out)) out.insert(0, 1, '_');
    return out;
}

std::string OutputNames::next(std::string_view text, std::string_view suffix) {
    const std::string stem = safeFileStem(text, keepUtf8_);
    auto folded = [](std::string s) {
        for (char& c : s) c = lowerAscii(c);
        return s;
    };
    std::string name = stem + std::string(suffix);
    const std::string key = folded(name);
    if (used_.insert(key).second) return name;
    // Each name remembers the number its next repeat tries first, so that
    // thousands of repeats of one name cost a try each, not a count from 2.
    unsigned long& n = nextNumber_.emplace(key, 2).first->second;
    for (;; ++n) {
        name = stem + "~" + std::to_string(n) + std::string(suffix);
        if (used_.insert(folded(name)).second) {
            ++n;
            return name;
        }
    }
}

}  // namespace tarv
