#pragma once
// Start-up of the viewer: the keys that bring it to the front, the viewer's
// own settings file and finding the host editor's tarv.ini and tarvfont.dat.
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/AppTexts.h"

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

// The viewer's command line: TarvLibView [--lang ja|en] [FILE].
struct CommandLine {
    std::string file;      // the library to open, as given; empty: none
    std::string language;  // "ja" or "en" from --lang; empty: not given
    bool help = false;     // --help
    std::string error;     // not empty: the line is wrong, and why
};
extern const char* const kViewerUsage;

// Reads the arguments after the program's name (toolkit options already
// taken out). "--" ends the options; a second file is an error.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The interface language: the --lang option when given, else the settings
// file's "Config" / "Language" (ja or en, case ignored; anything else is
// not a choice), else Japanese when locale (a POSIX locale name such as
// ja_JP.UTF-8) is Japanese, English otherwise.
Language chooseLanguage(const std::string& option, const std::string& setting, const std::string& locale);

// The locale that names the language of messages, from the environment as
// the C library reads it: LC_ALL, else LC_MESSAGES, else LANG (the first
// that is set and not empty); empty when none is.
std::string messagesLocale();

// path made absolute against the current folder (already absolute: as it is).
std::string absolutePath(const std::string& path);

}  // namespace tarv
