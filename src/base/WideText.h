#pragma once
// UTF-8 and the UTF-16 of Windows' wide (W) functions. Paths are held as
// UTF-8 in the Windows build and converted here where they meet the system,
// so a name outside the ANSI code page (Japanese on an English system,
// accents on a Japanese one, emoji anywhere) reaches the file intact.
// Realised in WideTextWin32.cpp; the Linux build has no use for it.
#include <cstddef>
#include <string>

namespace tarv {

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring wideFromUtf8(const std::string& utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8FromWide(const wchar_t* text, std::size_t length);
std::string utf8FromWide(const std::wstring& text);

}  // namespace tarv
