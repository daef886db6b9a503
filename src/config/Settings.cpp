#include "config/Settings.h"

#include <unistd.h>

#include "base/Paths.h"
#include "config/ProfileFile.h"

namespace tarv {

std::string settingsPathFor(const std::string& programPath) {
    std::size_t slash = programPath.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = programPath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return programPath + ".ini";
    return programPath.substr(0, dot + 1) + "ini";
}

std::string settingsLocation(const std::string& besideProgram) {
    const std::string folder = folderOf(besideProgram);
    if (fileOpens(besideProgram) || (!folder.empty() && ::access(folder.c_str(), W_OK) == 0)) return besideProgram;
    const std::string mine = userFolder("XDG_CONFIG_HOME", ".config") + "/TarvLibView";
    makeFolders(mine);  // a folder that cannot be made only means nothing is remembered
    return mine + "/" + fileNameOf(besideProgram);
}

std::string viewerSettingsPath() { return settingsLocation(programFolder() + "TarvLibView.ini"); }

std::string findHostConfigQuietly(const std::string& settingsPath) {
    std::string configured = readProfileString(settingsPath, "Config", "TarvIni", "", 259);
    if (!configured.empty() && fileOpens(configured)) return configured;
    std::string beside = dataFolder() + "tarv.ini";
    if (fileOpens(beside)) return beside;
    return std::string();
}

}  // namespace tarv
