#include "base/DisplayText.h"

#include <cerrno>
#include <iconv.h>

namespace tarv {

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        unsigned int cp;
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
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

namespace {
std::string convert(const std::string& in, const char* to, const char* from, bool replace) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) break;  // cannot happen with 4x room
        if (!replace) {
            iconv_close(cd);
            return in;
        }
        // An undecodable byte shows as U+FFFD and decoding goes on.
        ++src;
        --srcLeft;
        if (dstLeft >= 3) {
            *dst++ = static_cast<char>(0xEF);
            *dst++ = static_cast<char>(0xBF);
            *dst++ = static_cast<char>(0xBD);
            dstLeft -= 3;
        }
    }
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
    return out;
}
}  // namespace

std::string displayText(const std::string& bytes) {
    if (isValidUtf8(bytes)) return bytes;
    return convert(bytes, "UTF-8", "CP932", true);
}

std::string toCp932(const std::string& utf8) { return convert(utf8, "CP932", "UTF-8", false); }

}  // namespace tarv
