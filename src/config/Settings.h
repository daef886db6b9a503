#pragma once
// The viewer's own settings file beside the program, section "Config" with
// the keys "TarvIni" and "TopViewKey".
#include <string>

namespace tarv {

// The program path with ".ini" in place of the text after the last dot of
// the file name, or with ".ini" appended when the name has no dot.
std::string settingsPathFor(const std::string& programPath);
// Where the settings file besideProgram (a path in the program's folder)
// is kept: there when it exists or that folder may be written (a program
// unpacked or built in a folder of the user's), otherwise under the same
// name in TarvLibView/ of the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config), which is made when missing: an
// installed program's folder is not the user's to write.
std::string settingsLocation(const std::string& besideProgram);
// The settings file of the viewer (TarvLibView.ini beside the programs, or
// where settingsLocation keeps it).
std::string viewerSettingsPath();

// The host configuration as found without asking: the settings file's
// TarvIni entry when that file opens, else tarv.ini beside the program;
// empty when neither opens.
std::string findHostConfigQuietly(const std::string& settingsPath);

}  // namespace tarv
