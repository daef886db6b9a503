#include "app/Startup.h"

#include <QApplication>
#include <QFile>

#include "app/AppState.h"
#include "app/AppTexts.h"
#include "app/MainDialog.h"
#include "base/Paths.h"
#include "base/TextUtil.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "config/Settings.h"
#include "platform/Platform.h"
#include "preview/PreviewRenderer.h"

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

namespace {

QString pathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string withoutTrailingSlash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/') return folder.substr(0, folder.size() - 1);
    return folder;
}

}  // namespace

int discoverHostConfig(const std::string& programFolder, const std::string& settingsPath) {
    AppState& st = appState();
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
                st.browseFolder = withoutTrailingSlash(programFolder);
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
    // Only here: a file chosen below or later in the settings menu moves
    // these at the next start.
    st.hostFolder = folderOf(base);
    st.browseFolder = withoutTrailingSlash(st.hostFolder);
    if (!iniMissing && !fontMissing) return 0;

    platform::Prompts& ask = platform::prompts();
    ask.message(nullptr, QString::fromUtf8(iniMissing ? texts::kSelectTarvIni : texts::kFontMissing));
    st.hostConfigPath.clear();
    QString chosen = ask.openFile(nullptr, texts::hostConfigFilters(), pathText(programFolder), QString());
    if (chosen.isEmpty()) return -1;
    std::string path = QFile::encodeName(chosen).toStdString();
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.compare(dot, 4, ".ini") != 0) {
        ask.message(nullptr, QString::fromUtf8(texts::kNotIniFile));
        return -2;
    }
    st.hostConfigPath = path;
    // A settings file that cannot be written only means asking again next time.
    writeProfileString(settingsPath, "Config", "TarvIni", path);
    return 0;
}

int discoverHostConfig() { return discoverHostConfig(programFolder(), ownSettingsPath()); }

int runViewer(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvLibView"));

    if (!platform::acquireSingleInstance()) {
        platform::activateRunningInstance();
        return 0;
    }
    if (discoverHostConfig() != 0) return 0;

    AppState& st = appState();
    st.instance = &app;
    loadHostConfig();
    createLayerPens();
    nextRandomSeed();  // advanced once; the value is not used here

    MainDialog dialog;
    st.mainDialog = &dialog;
    dialog.show();
    // Qt names the format by its MIME name; the number only records that the
    // viewer's format is available from now on.
    st.clipboardFormat = 1;

    int code = app.exec();
    st.mainDialog = nullptr;
    return code;
}

}  // namespace tarv
