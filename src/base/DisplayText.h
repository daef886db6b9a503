#pragma once
// Library texts are 8-bit bytes kept exactly as read. For display only they
// are decoded: valid UTF-8 stays as it is, anything else is read as CP932.
#include <string>
#include <string_view>

namespace tarv {

bool isValidUtf8(std::string_view bytes);
// Always well-formed UTF-8: a byte that decodes as neither shows as U+FFFD.
std::string displayText(const std::string& bytes);
// displayText for output read line by line (a list, a text dump, a message
// line): control characters other than the tab (C0, DEL, C1 such as NEL)
// show as U+FFFD, so that a name decoded from "&#10;" cannot start a line
// of its own.
std::string displayLine(const std::string& bytes);
// UTF-8 to CP932, for texts the user types that must match file bytes;
// returns the input unchanged when it cannot be converted.
std::string toCp932(const std::string& utf8);
// CP932 to UTF-8; a byte that does not decode shows as U+FFFD and decoding
// goes on.
std::string cp932ToUtf8(const std::string& bytes);
// The conversions are realised per platform: iconv (DisplayTextPosix.cpp),
// the Windows code page tables (DisplayTextWin32.cpp).

}  // namespace tarv
