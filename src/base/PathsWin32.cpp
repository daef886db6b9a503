// Paths on Windows: '\' and '/' separate folders. Paths are held as UTF-8
// (the wide functions take them, base/WideText.h), where a separator byte is
// never part of another character, so a search walks bytes.
#include "base/Paths.h"

#include <windows.h>

#include <vector>

#include "base/DisplayText.h"
#include "base/WideText.h"

namespace tarv {

const char kFolderSeparators[] = "\\/";

std::string programPath() {
    // Paths longer than MAX_PATH exist; grow the buffer until the name fits.
    std::vector<wchar_t> buf(MAX_PATH + 1);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return std::string();
        if (n < buf.size() - 1) return utf8FromWide(buf.data(), n);
        if (buf.size() > 32768) return std::string();
        buf.resize(buf.size() * 2);
    }
}

std::size_t findLastOf(const std::string& path, const char* bytes) { return path.find_last_of(bytes); }

std::string pathFromHostText(const std::string& bytes) {
    // The host editor writes its tarv.ini in code page 932; a value that is
    // valid UTF-8 (ASCII among them) was written so and stays.
    return isValidUtf8(bytes) ? bytes : cp932ToUtf8(bytes);
}

}  // namespace tarv
