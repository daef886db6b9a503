// Paths on Windows: '\' and '/' separate folders; paths are in the ANSI
// code page, so a search for a separator walks characters, not bytes (in
// code page 932 the second byte of many kanji is the byte of '\').
#include "base/Paths.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace tarv {

const char kFolderSeparators[] = "\\/";

std::string programPath() {
    // Paths longer than MAX_PATH exist; grow the buffer until the name fits.
    std::vector<char> buf(MAX_PATH + 1);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::string();
        if (n < buf.size() - 1) return std::string(buf.data(), n);
        if (buf.size() > 32768) return std::string();
        buf.resize(buf.size() * 2);
    }
}

std::size_t findLastOf(const std::string& path, const char* bytes) {
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsDBCSLeadByte(c) && i + 1 < path.size()) {
            ++i;  // the trail byte is part of the character, never a separator
            continue;
        }
        if (c != 0 && std::strchr(bytes, c)) found = i;
    }
    return found;
}

}  // namespace tarv
