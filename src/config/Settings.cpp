#include "config/Settings.h"

#include "base/Paths.h"
#include "config/ProfileFile.h"

namespace tarv {

std::string settingsPathFor(const std::string& programPath) {
    std::size_t slash = findLastOf(programPath, kFolderSeparators);
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = programPath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return programPath + ".ini";
    return programPath.substr(0, dot + 1) + "ini";
}

std::string viewerSettingsPath() { return programFolder() + "TarvLibView.ini"; }

std::string findHostConfigQuietly(const std::string& settingsPath) {
    std::string configured = readProfileString(settingsPath, "Config", "TarvIni", "", 259);
    if (!configured.empty() && fileOpens(configured)) return configured;
    std::string beside = programFolder() + "tarv.ini";
    if (fileOpens(beside)) return beside;
    return std::string();
}

}  // namespace tarv
