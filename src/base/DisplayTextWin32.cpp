// CP932 conversions with the code page tables of Windows, through UTF-16.
#include "base/DisplayText.h"

#include <windows.h>

#include <climits>

namespace tarv {

namespace {

constexpr UINT kCp932 = 932;

std::wstring toWide(UINT codePage, DWORD flags, const std::string& in) {
    if (in.empty() || in.size() > INT_MAX) return std::wstring();
    const int n = MultiByteToWideChar(codePage, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, in.data(), static_cast<int>(in.size()), out.data(), n);
    return out;
}

std::string fromWide(UINT codePage, const std::wstring& in, bool* lossy) {
    if (in.empty() || in.size() > INT_MAX) return std::string();
    BOOL usedDefault = FALSE;
    // Only code page 932 knows "a character was replaced"; UTF-8 never replaces.
    BOOL* report = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), nullptr, 0,
                                      nullptr, report);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr, report);
    if (lossy) *lossy = usedDefault != FALSE;
    return out;
}

}  // namespace

std::string cp932ToUtf8(const std::string& bytes) {
    // Without MB_ERR_INVALID_CHARS an undecodable byte becomes a stand-in
    // character and decoding goes on, as with iconv and U+FFFD.
    return fromWide(CP_UTF8, toWide(kCp932, 0, bytes), nullptr);
}

std::string toCp932(const std::string& utf8) {
    std::wstring wide = toWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    if (wide.empty()) return utf8;
    bool lossy = false;
    std::string out = fromWide(kCp932, wide, &lossy);
    return lossy || out.empty() ? utf8 : out;
}

}  // namespace tarv
