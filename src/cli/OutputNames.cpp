#include "cli/OutputNames.h"

#include <cstring>

#include "base/TextUtil.h"

namespace tarv {

namespace {

bool keptAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("-_.+,=@()[]~", c) != nullptr;
}

// Characters that print nothing or turn text around: C1 controls, no-break
// and zero-width spaces, the direction marks and overrides, separators of
// lines and paragraphs, the byte-order mark. A name made of them would look
// like another one.
bool invisible(unsigned long cp) {
    return cp < 0xA0 || cp == 0xAD || (cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
           (cp >= 0x205F && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFB);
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

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with superscript digits): names
// Windows opens as devices whatever follows their first dot.
bool windowsDevice(const std::string& stem) {
    std::string base = stem.substr(0, stem.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = lowerAscii(c);
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    if (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0) return false;
    const std::string digit = base.substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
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
    if (windowsDevice(out)) out.insert(0, 1, '_');
    return out;
}

std::string OutputNames::next(std::string_view text, std::string_view suffix) {
    const std::string stem = safeFileStem(text, keepUtf8_);
    std::string name = stem + std::string(suffix);
    for (unsigned long n = 2;; ++n) {
        std::string key = name;
        for (char& c : key) c = lowerAscii(c);
        if (used_.insert(key).second) return name;
        name = stem + "~" + std::to_string(n) + std::string(suffix);
    }
}

}  // namespace tarv
