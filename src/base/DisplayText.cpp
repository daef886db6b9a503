/*
 * Checks bytes for well-formed UTF-8 and makes them displayable. displayText passes valid UTF-8
 * through unchanged, otherwise decodes the bytes as CP932 and repairs whatever is still malformed.
 * displayLine takes that result and replaces control characters, so each output is one line of
 * valid UTF-8.
 */
#include "base/DisplayText.h"


namespace tarv {

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        unsigned int cp;
        // The lead byte gives the sequence length and its payload bits; every following byte must
        // have the form 10xxxxxx.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0 in two bytes), UTF-16 surrogates and anything
        // above U+10FFFF.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}


namespace {
// Every byte of a sequence that is not well-formed UTF-8 as U+FFFD.
std::string replaceMalformed(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        while (len <= 4 && i + len <= s.size() && !isValidUtf8(std::string_view(s).substr(i, len))) ++len;
        if (len <= 4 && i + len <= s.size()) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}
}  // namespace

std::string displayText(const std::string& bytes) {
    if (isValidUtf8(bytes)) return bytes;
    std::string shown = cp932ToUtf8(bytes);
    // Without a converter the bytes come back as they were: what is shown is
    // still UTF-8.
    return isValidUtf8(shown) ? shown : replaceMalformed(shown);
}

std::string displayLine(const std::string& bytes) {
    std::string s = displayText(bytes);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Covers C0 except the tab, plus DEL; a line feed becomes U+FFFD.
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += "\xEF\xBF\xBD";
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            out += "\xEF\xBF\xBD";  // U+0080..U+009F, well-formed after displayText
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace tarv
