#include "app/AppTexts.h"

#include <atomic>

namespace tarv {

namespace {

struct Row {
    Text id;
    const char* text;
};

const Row kJapanese[] = {
    {Text::Caption, "TarvLibView"},
    {Text::SelectTarvIni, "tarv.ini ファイルを指定してください"},
    {Text::FontMissing,
     "フォントデータが見つかりません、tarvfont.datと\n同じフォルダーの tarv.iniファイルを指定してください"},
    {Text::NotIniFile, "イニシャルファイルではありません"},
    {Text::PartTooLarge, "部品が大きすぎてクリップボードにコピーできません"},
    {Text::FilterHostConfig, "イニシャルファイル"},
    {Text::FilterHostConfigAndFont, "イニシャルファイルとフォントデータ"},
    {Text::FilterLibraries, "ライブラリ"},
    {Text::FilterPictures, "ビットマップ"},
    {Text::FilterAll, "全て"},
    {Text::MenuHostConfig, "tarv.iniファイル設定"},
    {Text::MenuTopmostKey, "最前面表示キー"},
    {Text::MenuClearCache, "ライブラリキャッシュクリア"},
    {Text::MenuUsage, "使用方法"},
    {Text::FileLabel, "File"},
    {Text::MirrorCheck, "部品面反転"},
    {Text::CopyButton, "コピー"},
    {Text::SettingsButton, "設定"},
    {Text::ExitButton, "終了"},
    {Text::Yes, "はい"},
    {Text::No, "いいえ"},
    {Text::Ok, "OK"},
    {Text::Cancel, "キャンセル"},
    {Text::LibraryDialogTitle, "ライブラリ選択"},
    {Text::LibrarySelect, "選択"},
    {Text::NoLibraries, "ライブラリが見つかりません"},
    {Text::NoNetwork, "ネットワークに接続できません"},
    {Text::NothingSelected, "ライブラリを選択していません"},
    {Text::NetworkError, "ネットワークエラー"},
    {Text::NoLibrary, "ライブラリがありません"},
    {Text::ClearQuestion, "%1 をクリアしますか？"},
    {Text::CrcError, "CRCエラー"},
    {Text::ListProgress, "ライブラリ一覧を取得しています"},
    {Text::DownloadProgress, "ライブラリをダウンロードしています"},
    {Text::BytesReceived, "受信 %1 バイト"},
    {Text::BytesOfTotal, "受信 %1 / %2 バイト (%3%)"},
    {Text::CertificateFailed,
     "サーバーの証明書を検証できません: %1\n信頼する証明書 (PEM) は TarvLibView.ini の [Online] CaFile に指定できます"},
    {Text::RequestRefused, "サービスがリクエストを拒否しました (HTTP %1)"},
    {Text::RateLimit, "、アクセス数の制限"},
    {Text::RedirectRefused, "サービスが許可されていない転送先を示しました: %1"},
    {Text::TooManyRedirects, "サービスの転送が多すぎます (5 回まで)"},
    {Text::ServerTimedOut, "サーバーが応答しません (タイムアウト)"},
    {Text::ResponseTooLarge, "サーバーの応答が大きすぎます (16 MiB まで)"},
    {Text::ListIncomplete, "一覧の一部を取得できませんでした。ライブラリがすべて表示されていない可能性があります"},
    {Text::UnsupportedEntry, "この部品は読めない形式で格納されています (%1)"},
    {Text::OutOfMemory, "メモリが足りません"},
    {Text::BitmapDialogTitle, "ビットマップ入力設定"},
    {Text::BitmapLayersLabel, "入力レイヤー番号"},
    {Text::BitmapColourLabel, "色"},
    {Text::BitmapFillLabel, "塗潰しライン"},
    {Text::BitmapSizeLabel, "サイズ"},
    {Text::BitmapConfirm, "決定"},
};

const Row kEnglish[] = {
    {Text::Caption, "TarvLibView"},
    {Text::SelectTarvIni, "Please choose the tarv.ini file"},
    {Text::FontMissing,
     "The font data was not found: please choose the tarv.ini file\nin the same folder as tarvfont.dat"},
    {Text::NotIniFile, "This is not a settings file (.ini)"},
    {Text::PartTooLarge, "The part is too large to be copied to the clipboard"},
    {Text::FilterHostConfig, "Settings file"},
    {Text::FilterHostConfigAndFont, "Settings file and font data"},
    {Text::FilterLibraries, "Libraries"},
    {Text::FilterPictures, "Pictures"},
    {Text::FilterAll, "All files"},
    {Text::MenuHostConfig, "Choose tarv.ini..."},
    {Text::MenuTopmostKey, "Bring-to-front key"},
    {Text::MenuClearCache, "Clear the library cache"},
    {Text::MenuUsage, "Usage"},
    {Text::FileLabel, "File"},
    {Text::MirrorCheck, "Mirror"},
    {Text::CopyButton, "Copy"},
    {Text::SettingsButton, "Settings"},
    {Text::ExitButton, "Exit"},
    {Text::Yes, "Yes"},
    {Text::No, "No"},
    {Text::Ok, "OK"},
    {Text::Cancel, "Cancel"},
    {Text::LibraryDialogTitle, "Choose a library"},
    {Text::LibrarySelect, "Open"},
    {Text::NoLibraries, "No libraries were found"},
    {Text::NoNetwork, "Cannot connect to the network"},
    {Text::NothingSelected, "No library is selected"},
    {Text::NetworkError, "Network error"},
    {Text::NoLibrary, "The library is not available"},
    {Text::ClearQuestion, "Clear %1 from the cache?"},
    {Text::CrcError, "CRC error"},
    {Text::ListProgress, "Fetching the list of libraries"},
    {Text::DownloadProgress, "Downloading the library"},
    {Text::BytesReceived, "%1 bytes received"},
    {Text::BytesOfTotal, "%1 of %2 bytes received (%3%)"},
    {Text::CertificateFailed,
     "The server's certificate could not be verified: %1\nA trusted certificate bundle (PEM) can be set as CaFile in the "
     "[Online] section of TarvLibView.ini"},
    {Text::RequestRefused, "The service refused the request (HTTP %1)"},
    {Text::RateLimit, ", rate limit"},
    {Text::RedirectRefused, "The service redirected the request to a place that is not allowed: %1"},
    {Text::TooManyRedirects, "The service redirected the request too many times (at most 5)"},
    {Text::ServerTimedOut, "The server stopped answering (time-out)"},
    {Text::ResponseTooLarge, "The server's answer is too large (at most 16 MiB)"},
    {Text::ListIncomplete, "Part of the list could not be fetched: it may not show every library"},
    {Text::UnsupportedEntry, "This part is stored in a form that cannot be read (%1)"},
    {Text::OutOfMemory, "Out of memory"},
    {Text::BitmapDialogTitle, "Picture settings"},
    {Text::BitmapLayersLabel, "Input layer"},
    {Text::BitmapColourLabel, "Colour"},
    {Text::BitmapFillLabel, "Fill line"},
    {Text::BitmapSizeLabel, "Size"},
    {Text::BitmapConfirm, "OK"},
};

constexpr int kTextCount = static_cast<int>(Text::Count);

// The rows of one table by identifier; a row a table lacks reads as "".
struct Lookup {
    const char* text[2][kTextCount] = {};
    Lookup() {
        for (const Row& r : kJapanese) text[0][static_cast<int>(r.id)] = r.text;
        for (const Row& r : kEnglish) text[1][static_cast<int>(r.id)] = r.text;
    }
};

const Lookup& lookup() {
    static const Lookup table;
    return table;
}

std::atomic<Language> gLanguage{Language::Japanese};

const char* const kUsageLines[] = {
    "使用方法",
    "１．ファイル名選択コンボボックスでライブラリファイルを選択します。",
    "　　或いは … ボタンを押してライブラリファイルを選択します。",
    "　＊ ビットマップを選択すればライブラリとして取り込むことが出来ます。",
    "",
    "２．リストボックスでライブラリを選択する → ライブラリを表示",
    "　＊ライブラリが一つしかない場合は自動的に選択されます。",
    "",
    "３．コピーボタンを押してクリップボードにコピーします。",
    "　＊又は、選択したライブラリをダブルクリック",
    "　＊部品面反転チェックボックスがチェックされていると部品面を反転して",
    "　　コピーします。",
    "",
    "動作",
    "① コピーボタンを押すと選択しているライブラリをクリップボードに",
    "　 コピーします(TARVを開き、操作中で無ければ自動的に張付けます)",
    "",
    "② 設定ボタンを押すと tarv.iniファイルを選択できます。",
    "　 又、最前面表示キーを設定できます。",
    "",
    "③ 最前面表示キーを押すと他のウインドーに隠れてれば最前面に表示します。",
    "　 (設定していなければ F5 キーが最前面表示キーです)",
    "",
    "＊ インターネットに接続していれば … ボタンを右クリックすると",
    "　 インターネットからKiCadのライブラリを読込めます。",
    "　 又、一回読込んだデータは約一週間キャッシュしています。",
    "　キャッシュしたデータを利用出来る時はインターネットにアクセスしません",
    "　設定/ライブラリキャッシュクリア でキャッシュを全てクリアできます。",
    "　KiCadライブラリ選択ダイアログで右クリックをすれば選択したライブラリを",
    "　クリアします。",
    "",
    "※KiCad,Eagle等の TARV以外のライブラリは各ライブラリの著作権に応じて",
    "　ご利用ください。",
};

const char* const kEnglishUsage =
    "Usage\n"
    "1. Choose a library file in the file combo box,\n"
    "   or press the ... button and choose a library file.\n"
    "   * A picture (.bmp, .gif, .jpg, .png) can be taken in as a part too.\n"
    "\n"
    "2. Choose a part in the list: it is drawn in the preview.\n"
    "   * A library of one part selects it by itself.\n"
    "\n"
    "3. Press Copy to copy the part to the clipboard,\n"
    "   * or double-click the part in the list.\n"
    "   * With Mirror ticked the part is copied mirrored to the other\n"
    "     board side.\n"
    "\n"
    "What happens\n"
    "(1) Copy puts the part on the clipboard; when the host editor is open\n"
    "    and idle, it pastes the part at once.\n"
    "\n"
    "(2) Settings lets you choose the tarv.ini file and the bring-to-front key.\n"
    "\n"
    "(3) The bring-to-front key brings this window in front of the others\n"
    "    (F5 unless changed).\n"
    "\n"
    "* With an internet connection, a right click on the ... button reads\n"
    "  KiCad's libraries from the internet. What was read once is kept in a\n"
    "  cache for about a week and used without going online.\n"
    "  Settings / Clear the library cache clears the whole cache; a right\n"
    "  click in the KiCad library dialog clears the selected library.\n"
    "\n"
    "* Use KiCad, Eagle and other libraries not made for the host editor\n"
    "  as each library's licence allows.";

}  // namespace

Language uiLanguage() { return gLanguage.load(); }
void setUiLanguage(Language language) { gLanguage.store(language); }

const char* uiText(Text id, Language language) {
    const int i = static_cast<int>(id);
    if (i < 0 || i >= kTextCount) return "";
    const char* t = lookup().text[language == Language::English ? 1 : 0][i];
    return t ? t : "";
}

const char* uiText(Text id) { return uiText(id, uiLanguage()); }

std::string uiText(Text id, const std::string& arg) {
    std::string text = uiText(id);
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, arg);
    return text;
}

namespace texts {

std::vector<FileFilter> hostConfigFilters() {
    return {{uiText(Text::FilterHostConfig), "tarv.ini"},
            {uiText(Text::FilterHostConfigAndFont), "tarv.ini;tarvfont.dat"}};
}

std::vector<FileFilter> libraryFilters() {
    return {{uiText(Text::FilterLibraries), "*.lib;*.lbr;*.brd;*.mod;*.kicad_mod;*.kicad_pcb;*.zip"},
            {uiText(Text::FilterPictures), "*.bmp;*.gif;*.jpg;*.jpeg;*.png"},
            {uiText(Text::FilterAll), "*.*"}};
}

std::string usageText() {
    if (uiLanguage() == Language::English) return kEnglishUsage;
    std::string text;
    for (const char* line : kUsageLines) {
        if (!text.empty() || line != kUsageLines[0]) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace texts

}  // namespace tarv
