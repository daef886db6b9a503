#include "app/Startup.h"

#include "app/AppTexts.h"
#include "app/ViewInterface.h"
#include "base/Paths.h"
#include "base/TextUtil.h"
#include "config/ProfileFile.h"
#include "config/Settings.h"

namespace tarv {

const TopmostKey TopmostKeyTable[kTopmostKeyCount] = {
    {"NONE", 0},      {"VK_F2", 0x71}, {"VK_F3", 0x72},  {"VK_F4", 0x73},
    {"VK_F5", 0x74},  {"VK_F6", 0x75}, {"VK_F7", 0x76},  {"VK_F8", 0x77},
    {"VK_F9", 0x78},  {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
};

int keyIndexFromName(const std::string& text) {
    for (int i = 0; i < kTopmostKeyCount; ++i)
        if (equalNoCase(text, TopmostKeyTable[i].name)) return i;
    return 4;
}

std::string ownSettingsPath() { return settingsPathFor(programPath()); }

int discoverHostConfig(AppState& st, Questions& ask, const std::string& programFolder,
                       const std::string& settingsPath) {
    int current = st.topmostKeyIndex >= 0 && st.topmostKeyIndex < kTopmostKeyCount ? st.topmostKeyIndex : 4;
    st.topmostKeyIndex =
        keyIndexFromName(readProfileString(settingsPath, "Config", "TopViewKey", TopmostKeyTable[current].name, 15));
    st.hostConfigPath = readProfileString(settingsPath, "Config", "TarvIni", "", 259);

    const std::string besideProgram = programFolder + "tarv.ini";
    if (st.hostConfigPath.empty() || !fileOpens(st.hostConfigPath)) {
        // Nothing configured: the host editor's folder may be the program's own.
        if (fileOpens(besideProgram)) {
            st.hostConfigPath = besideProgram;
            if (fileOpens(programFolder + "tarvfont.dat")) {
                st.hostFolder = programFolder;
                st.browseFolder = withoutTrailingSeparator(programFolder);
                return 0;
            }
        }
    }

    bool iniMissing = false;
    std::string base = st.hostConfigPath;
    if (base.empty() || !fileOpens(base)) {
        base = besideProgram;
        iniMissing = true;
    }
    bool fontMissing = !fileOpens(folderOf(base) + "tarvfont.dat");
    // The folder looked at; a file chosen below moves the host folder with
    // it once its tables are read (Controller::applyHostConfig).
    st.hostFolder = folderOf(base);
    st.browseFolder = withoutTrailingSeparator(st.hostFolder);
    if (!iniMissing && !fontMissing) return 0;

    ask.message(iniMissing ? uiText(Text::SelectTarvIni) : uiText(Text::FontMissing));
    st.hostConfigPath.clear();
    std::optional<std::string> chosen = ask.openFile(texts::hostConfigFilters(), programFolder, std::string());
    if (!chosen || chosen->empty()) return -1;
    const std::string& path = *chosen;
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.compare(dot, 4, ".ini") != 0) {
        ask.message(uiText(Text::NotIniFile));
        return -2;
    }
    st.hostConfigPath = path;
    // A settings file that cannot be written only means asking again next time.
    writeProfileString(settingsPath, "Config", "TarvIni", path);
    return 0;
}

}  // namespace tarv
