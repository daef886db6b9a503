/*
 * Works out where the viewer's settings file lives and reads the host configuration's path from
 * it. The file stays in the program's folder when it already opens there or that folder is
 * writable; otherwise it goes under a per-user folder. The configured path counts only when it
 * opens.
 */
#include "config/Settings.h"

#include "base/FileSystem.h"
#include "base/Paths.h"
#include "config/ProfileFile.h"

namespace tarv {

std::string settingsPathFor(const std::string& programPath) {
    std::size_t slash = findLastOf(programPath, kFolderSeparators);
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = programPath.find_last_of('.');
    // When the last dot comes before the file name begins, it belongs to a folder, so ".ini" is
    // appended instead: "/opt/app.d/tarv" becomes "/opt/app.d/tarv.ini", while "C:\x\view.exe"
    // becomes "C:\x\view.ini".
    if (dot == std::string::npos || dot < nameStart) return programPath + ".ini";
    return programPath.substr(0, dot + 1) + "ini";
}

std::string settingsLocation(const std::string& besideProgram) {
    const std::string folder = folderOf(besideProgram);
    if (fileOpens(besideProgram) || (!folder.empty() && isWritableFolder(folder))) return besideProgram;
    const std::string user = userConfigFolder();
    // Without a user folder, the path beside the program is returned even though it may not be
    // writable.
    if (user.empty()) return besideProgram;
    const std::string mine = user + "TarvLibView";
    makeFolders(mine);  // a folder that cannot be made only means nothing is remembered
    return mine + kFolderSeparators[0] + fileNameOf(besideProgram);
}

std::string viewerSettingsPath() { return settingsLocation(programFolder() + "TarvLibView.ini"); }

std::string findHostConfigQuietly(const std::string& settingsPath) {
    std::string configured = readProfileString(settingsPath, "Config", "TarvIni", "", kMaxPathBytes);
    // A configured path that no longer opens falls through to tarv.ini in the data folder.
    if (!configured.empty() && fileOpens(configured)) return configured;
    std::string beside = dataFolder() + "tarv.ini";
    if (fileOpens(beside)) return beside;
    return std::string();
}

}  // namespace tarv
