// CP932 conversions with the C library's iconv.
#include "base/DisplayText.h"

#include <cerrno>
#include <iconv.h>

namespace tarv {

namespace {
std::string convert(const std::string& in, const char* to, const char* from, bool replace) {
    iconv_t cd = iconv_open(to, from);
    // When the conversion is not available, the input comes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    std::string out;
    // Four output bytes per input byte, plus a margin, leave room for every replacement.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (srcLeft > 0) {
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // A result other than -1 means the remaining input was converted.
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) break;  // cannot happen with 4x room
        // toCp932 gives up on the first byte it cannot convert and returns the input as it was.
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
    // Trims the buffer to the bytes actually written.
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
    return out;
}
}  // namespace

std::string cp932ToUtf8(const std::string& bytes) { return convert(bytes, "UTF-8", "CP932", true); }

// Does not replace bytes, so the result is either a full conversion or the unchanged input.
std::string toCp932(const std::string& utf8) { return convert(utf8, "CP932", "UTF-8", false); }

}  // namespace tarv
