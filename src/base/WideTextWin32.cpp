// UTF-8 <-> UTF-16 with the system's own conversion.
#include "base/WideText.h"

#include <windows.h>

#include <climits>

namespace tarv {

std::wstring wideFromUtf8(const std::string& utf8) {
    // Lengths are narrowed to int because the system conversion takes int sizes.
    if (utf8.empty() || utf8.size() > INT_MAX) return std::wstring();
    const int size = static_cast<int>(utf8.size());
    // The first call, with no buffer, only asks for the count of UTF-16 units. The second call
    // fills a buffer of exactly that size. The length is passed explicitly, so no terminator is
    // counted or written, and zero bytes inside the text are converted too.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string utf8FromWide(const wchar_t* text, std::size_t length) {
    if (!text || length == 0 || length > INT_MAX) return std::string();
    const int size = static_cast<int>(length);
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string utf8FromWide(const std::wstring& text) { return utf8FromWide(text.data(), text.size()); }

}  // namespace tarv
