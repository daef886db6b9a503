#pragma once
// The viewer's own settings file beside the program, section "Config" with
// the keys "TarvIni" and "TopViewKey".
#include <string>

namespace tarv {

// The program path with ".ini" in place of the text after the last dot of
// the file name, or with ".ini" appended when the name has no dot.
std::string settingsPathFor(const std::string& programPath);
// The settings file of the viewer (TarvLibView.ini beside the programs).
std::string viewerSettingsPath();

// The host configuration as found without asking: the settings file's
// TarvIni entry when that file opens, else tarv.ini beside the program;
// empty when neither opens.
std::string findHostConfigQuietly(const std::string& settingsPath);

}  // namespace tarv
