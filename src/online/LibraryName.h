#pragma once
// Library names come from the network and from the index file and become
// cache file names and request lines, so only plain names are accepted.
#include <string_view>

namespace tarv {

// Letters, digits, '.', '_' and '-' only, ending in ".pretty", not
// starting with '.', at most 127 characters, not a Windows device name
// before its first dot (CON.pretty, COM1.pretty). Anything else (a '/',
// '\', "..", CR, LF or NUL among them) is refused.
bool isSafeLibraryName(std::string_view name);

}  // namespace tarv
