/*
 * Works out at start-up where the host's tarv.ini and its stroke font are. It reads the remembered
 * choices from the settings file and asks the user for a file when they are missing. It also
 * parses the command line and picks the interface language from the option, the setting and the
 * locale. discoverHostConfig fills AppState and returns 0 when start-up can go on, and a negative
 * number when it cannot.
 */
#include "app/Startup.h"

#include <cstdlib>
#include <unistd.h>

#include "app/AppTexts.h"
#include "app/ViewInterface.h"
#include "base/Paths.h"
#include "base/TextUtil.h"
#include "config/ProfileFile.h"
#include "config/Settings.h"
#include "readers/font/StrokeFont.h"

namespace tarv {

const TopmostKey TopmostKeyTable[kTopmostKeyCount] = {
    {"NONE", 0},      {"VK_F2", 0x71}, {"VK_F3", 0x72},  {"VK_F4", 0x73},
    {"VK_F5", 0x74},  {"VK_F6", 0x75}, {"VK_F7", 0x76},  {"VK_F8", 0x77},
    {"VK_F9", 0x78},  {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
};

int keyIndexFromName(const std::string& text) {
    for (int i = 0; i < kTopmostKeyCount; ++i)
        if (equalNoCase(text, TopmostKeyTable[i].name)) return i;
    // An unknown name falls back to row 4, the VK_F5 entry, as does an out-of-range stored index
    // below.
    return 4;
}

std::string ownSettingsPath() { return settingsLocation(settingsPathFor(programPath())); }

int discoverHostConfig(AppState& st, Questions& ask, const std::string& programFolder,
                       const std::string& settingsPath) {
    int current = st.topmostKeyIndex >= 0 && st.topmostKeyIndex < kTopmostKeyCount ? st.topmostKeyIndex : 4;
    st.topmostKeyIndex =
        keyIndexFromName(readProfileString(settingsPath, "Config", "TopViewKey", TopmostKeyTable[current].name, 15));
    st.hostConfigPath = readProfileString(settingsPath, "Config", "TarvIni", "", kMaxPathBytes);

    const std::string besideProgram = programFolder + "tarv.ini";
    // When nothing usable is configured and both tarv.ini and tarvfont.dat lie beside the program,
    // the program's folder becomes the host folder without any question.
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
    // From here base is the configured file if it opens, else the one beside the program. When
    // tarv.ini beside the program opened above but its font did not, base is that file and only
    // the font is missing.
    if (base.empty() || !fileOpens(base)) {
        base = besideProgram;
        iniMissing = true;
    }
    // The program's own font stands in for one missing beside tarv.ini.
    bool fontMissing = !fileOpens(findStrokeFont(base, programFolder));
    // The folder looked at; a file chosen below moves the host folder with
    // it once its tables are read (Controller::applyHostConfig).
    st.hostFolder = folderOf(base);
    st.browseFolder = withoutTrailingSeparator(st.hostFolder);
    if (!iniMissing && !fontMissing) return 0;

    ask.message(iniMissing ? uiText(Text::SelectTarvIni) : uiText(Text::FontMissing));
    // The old path is dropped first, so a failed choice leaves hostConfigPath empty.
    st.hostConfigPath.clear();
    std::optional<std::string> chosen = ask.openFile(texts::hostConfigFilters(), programFolder, std::string());
    if (!chosen || chosen->empty()) {
        // Ending without a word looked like a crash: say why.
        ask.message(uiText(Text::TarvIniNotChosen));
        return -1;
    }
    const std::string& path = *chosen;
    std::size_t dot = path.find_last_of('.');
    // The text from the last dot on is compared with ".ini"; a name with no dot also returns -2.
    if (dot == std::string::npos || path.compare(dot, 4, ".ini") != 0) {
        ask.message(uiText(Text::NotIniFile));
        return -2;
    }
    st.hostConfigPath = path;
    // A settings file that cannot be written only means asking again next time.
    writeProfileString(settingsPath, "Config", "TarvIni", path);
    return 0;
}

const char* const kViewerUsage =
    "usage: TarvLibView [--lang ja|en] [FILE]\n"
    "  FILE         a library to open (a second start hands it to the running viewer)\n"
    "  --lang LANG  the interface's language: ja (Japanese) or en (English)\n";

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool options = true;
    // The loop stops at the first error, so error holds only the first problem found.
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string& a = args[i];
        // After "--" every argument is a file name, even one starting with '-'; a lone "-" is a
        // file name in any case.
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            line.help = true;
        } else if (options && (a == "--lang" || a.compare(0, 7, "--lang=") == 0)) {
            std::string value;
            if (a == "--lang") {
                if (i + 1 >= args.size()) {
                    line.error = "--lang needs a language (ja or en)";
                    break;
                }
                value = args[++i];
            } else {
                value = a.substr(7);
            }
            // An unknown language still lands in language, next to the error: "--lang=fr" sets
            // both.
            if (value != "ja" && value != "en") line.error = "unknown language " + value + " (ja or en)";
            line.language = value;
        } else if (options && a.size() > 1 && a[0] == '-') {
            line.error = "unknown option " + a;
        } else if (!line.file.empty()) {
            line.error = "only one file can be opened";
        } else if (a.empty()) {
            line.error = "an empty file name";
        } else {
            line.file = a;
        }
    }
    return line;
}

Language chooseLanguage(const std::string& option, const std::string& setting, const std::string& locale) {
    if (option == "ja") return Language::Japanese;
    if (option == "en") return Language::English;
    if (equalNoCase(setting, "ja")) return Language::Japanese;
    if (equalNoCase(setting, "en")) return Language::English;
    // ja, ja_JP, ja_JP.UTF-8, ja_JP.eucJP@...: the language is the part before '_', '.' or '@'.
    const std::size_t end = locale.find_first_of("_.@");
    // For "ja_JP.UTF-8" find_first_of gives 2 and the prefix "ja" picks Japanese; an empty locale
    // or "C" gives English.
    return locale.substr(0, end) == "ja" ? Language::Japanese : Language::English;
}

std::string messagesLocale() {
    // The first non-empty variable of the three wins, in the order of precedence POSIX gives them
    // for messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0]) return value;
    }
    return std::string();
}

std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::string cwd(4096, '\0');
    // When getcwd fails, for example for a working folder longer than the buffer, the relative
    // path is returned unchanged.
    if (!::getcwd(&cwd[0], cwd.size())) return path;
    // The buffer was filled with NULs, so cutting at the first one leaves just the folder:
    // "lib/a.tlb" in /work becomes "/work/lib/a.tlb".
    cwd.resize(cwd.find('\0'));
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + path;
}

}  // namespace tarv
