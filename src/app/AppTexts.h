#pragma once
// User-interface texts shared by start-up and the main dialog (UTF-8).
#include <QString>
#include <QStringList>

namespace tarv::texts {

inline const char* const kSelectTarvIni = "tarv.ini ファイルを指定してください";
inline const char* const kFontMissing =
    "フォントデータが見つかりません、tarvfont.datと\n同じフォルダーの tarv.iniファイルを指定してください";
inline const char* const kNotIniFile = "イニシャルファイルではありません";
// A part whose clipboard block would not fit the stream's 32-bit lengths.
inline const char* const kPartTooLarge = "部品が大きすぎてクリップボードにコピーできません";

// Filters of the tarv.ini file dialogs, the first preselected.
inline QStringList hostConfigFilters() {
    return {QString::fromUtf8("イニシャルファイル|tarv.ini"),
            QString::fromUtf8("イニシャルファイルとフォントデータ|tarv.ini;tarvfont.dat")};
}

}  // namespace tarv::texts
