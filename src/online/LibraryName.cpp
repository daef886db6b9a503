#include "online/LibraryName.h"

#include "base/TextUtil.h"

namespace tarv {

bool isSafeLibraryName(std::string_view name) {
    constexpr std::string_view suffix = ".pretty";
    if (name.size() <= suffix.size() || name.size() > 127 || name[0] == '.') return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    // Dots are allowed but a ".." could still climb out of a folder in
    // other hands; no library name needs one.
    if (name.find("..") != std::string_view::npos) return false;
    // "CON.pretty" would become the cache file CON.pretty.zip, a device on Windows.
    return !isWindowsDeviceName(name);
}

}  // namespace tarv
