#pragma once
// Start-up of the viewer: the keys that bring it to the front, the viewer's
// own settings file and finding the host editor's tarv.ini and tarvfont.dat.
#include <string>

#include "app/AppState.h"

namespace tarv {

class Questions;

// The keys that can bring the viewer to the front, by index
// (AppState::topmostKeyIndex). Codes are Windows virtual-key codes.
struct TopmostKey {
    const char* name;
    int virtualKey;  // 0: no key
};
constexpr int kTopmostKeyCount = 12;
extern const TopmostKey TopmostKeyTable[kTopmostKeyCount];

// The index of the first name equal to text ignoring case; 4 (VK_F5) when
// none is.
int keyIndexFromName(const std::string& text);

// The viewer's own settings file: the program path with ".ini" for its
// extension (TarvLibView -> TarvLibView.ini).
std::string ownSettingsPath();

// Finds tarv.ini and tarvfont.dat for a program in programFolder (ending
// with '/') with the settings file settingsPath, asking the user when
// needed. 0 when the program may start, -1 when the file dialog was
// cancelled, -2 when the chosen file is not an .ini file. Sets
// hostConfigPath, hostFolder, browseFolder and topmostKeyIndex of state.
int discoverHostConfig(AppState& state, Questions& ask, const std::string& programFolder,
                       const std::string& settingsPath);

}  // namespace tarv
