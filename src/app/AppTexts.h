#pragma once
// User-interface texts of the viewer (UTF-8), shared by the controller and
// every view.
#include <string>
#include <vector>

namespace tarv::texts {

inline const char* const kCaption = "TarvLibView";
inline const char* const kSelectTarvIni = "tarv.ini ファイルを指定してください";
inline const char* const kFontMissing =
    "フォントデータが見つかりません、tarvfont.datと\n同じフォルダーの tarv.iniファイルを指定してください";
inline const char* const kNotIniFile = "イニシャルファイルではありません";
// A part whose clipboard block would not fit the stream's 32-bit lengths.
inline const char* const kPartTooLarge = "部品が大きすぎてクリップボードにコピーできません";

// One filter of an open-file dialog: its name and its patterns separated by ';'.
struct FileFilter {
    std::string name;
    std::string patterns;
    bool operator==(const FileFilter& o) const { return name == o.name && patterns == o.patterns; }
};

// Filters of the tarv.ini file dialogs, the first preselected.
inline std::vector<FileFilter> hostConfigFilters() {
    return {{"イニシャルファイル", "tarv.ini"}, {"イニシャルファイルとフォントデータ", "tarv.ini;tarvfont.dat"}};
}

// Filters of the library file dialog.
inline std::vector<FileFilter> libraryFilters() {
    return {{"ライブラリ", "*.lib;*.lbr;*.brd;*.mod;*.kicad_mod;*.kicad_pcb;*.zip"},
            {"ビットマップ", "*.bmp;*.gif;*.jpg;*.jpeg;*.png"},
            {"全て", "*.*"}};
}

// The usage text shown by F1 and the settings menu: 33 lines joined with
// line feeds.
std::string usageText();

}  // namespace tarv::texts
