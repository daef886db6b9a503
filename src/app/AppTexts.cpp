/*
 * Holds each user-visible string of the viewer in a Japanese and an English table keyed by Text.
 * Both tables are indexed into one array on the first lookup, and each lookup returns the text for
 * the language chosen at that moment. The language is a process-wide atomic that starts as
 * Japanese. Overloads of uiText fill the first "%1" and "%2" markers with arguments, and the
 * functions in texts build the file-dialog filters and the usage help in the same language.
 */
#include "app/AppTexts.h"

#include <atomic>

namespace tarv {

namespace {

// One translation: an identifier and its text, gathered into a flat table so that each language
// can list its rows in any order.
struct Row {
    Text id;
    // Points at a string literal, so the text has static storage and uiText can hand out the
    // pointer without copying it.
    const char* text;
};

// Japanese rows. They fill column 0 of the lookup and serve every language other than English.
const Row kJapanese[] = {
    {Text::Caption, "TarvLibView"},
    {Text::SelectTarvIni, "tarv.ini ファイルを指定してください"},
    {Text::FontMissing,
     "フォントデータが見つかりません、tarvfont.datと\n同じフォルダーの tarv.iniファイルを指定してください"},
    {Text::NotIniFile, "イニシャルファイルではありません"},
    {Text::TarvIniNotChosen,
     "tarv.ini が指定されなかったので終了します。tarv.ini にはライブラリとレイヤーの設定があります。"
     "もう一度起動して tarv.ini を指定するか、TarvLibView を tarv.ini と同じフォルダに置いてください。"},
    {Text::PartTooLarge, "部品が大きすぎてクリップボードにコピーできません"},
    {Text::FilterHostConfig, "イニシャルファイル"},
    {Text::FilterHostConfigAndFont, "イニシャルファイルとフォントデータ"},
    {Text::FilterLibraries, "ライブラリ"},
    {Text::FilterPictures, "ビットマップ"},
    {Text::FilterAll, "全て"},
    {Text::MenuHostConfig, "tarv.iniファイル設定"},
    {Text::MenuTopmostKey, "最前面表示キー"},
    {Text::MenuClearCache, "ライブラリキャッシュクリア"},
    {Text::MenuOnlineLibraries, "オンラインライブラリ..."},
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
    {Text::ClearCacheQuestion, "ライブラリキャッシュを全てクリアしますか？"},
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
    {Text::BitmapDialogTitle, "ビットマップ入力設定"},
    {Text::BitmapLayersLabel, "入力レイヤー番号"},
    {Text::BitmapColourLabel, "色"},
    {Text::BitmapFillLabel, "塗潰しライン"},
    {Text::BitmapSizeLabel, "サイズ"},
    {Text::BitmapConfirm, "決定"},
    {Text::BitmapNothingAssigned,
     "この画像の色はどのレイヤーにも割り当てられていません。部品は空になり、コピーできません。"},
    {Text::OutOfMemory, "メモリが足りないため、部品を読み込めません"},
    {Text::PreviewPadNumbers, "パッド番号"},
    {Text::PreviewFilledPads, "パッド塗りつぶし"},
    {Text::PreviewFit, "全体表示 (Home)"},
    {Text::PreviewSolid, "塗りつぶし表示"},
    {Text::PreviewLegend, "レイヤー凡例"},
    {Text::PreviewGrid, "グリッド"},
    {Text::PreviewLayers, "レイヤー表示"},
    {Text::PreviewUnits, "単位"},
    {Text::PreviewMeasure, "測定 (Shift+ドラッグ)"},
    {Text::PreviewFitNewParts, "新しい部品を全体表示"},
    {Text::PreviewToolsHint, "  —  プレビューの右クリックで塗りつぶし表示、レイヤー、グリッド、測定"},
    {Text::LegendThroughHole, "スルーホールパッド (両面銅箔)"},
    {Text::LayerTopCopper, "部品面銅箔"},
    {Text::LayerBottomCopper, "半田面銅箔"},
    {Text::LayerTopSilk, "部品面シルク"},
    {Text::LayerBottomSilk, "半田面シルク"},
    {Text::LayerTopMask, "部品面レジスト"},
    {Text::LayerBottomMask, "半田面レジスト"},
    {Text::LayerOutline, "外形"},
    {Text::LayerHoles, "穴"},
    {Text::LayerOrigin, "原点"},
    {Text::LayerTopFab, "部品面組立図"},
    {Text::LayerBottomFab, "半田面組立図"},
    {Text::LayerTopPaste, "部品面メタルマスク"},
    {Text::LayerBottomPaste, "半田面メタルマスク"},
    {Text::LayerNumber, "レイヤー %1"},
    {Text::TipPad, "パッド"},
    {Text::TipRound, "丸"},
    {Text::TipSquare, "正方形"},
    {Text::TipRectangle, "長方形"},
    {Text::TipOval, "長円"},
    {Text::TipArc, "円弧"},
    {Text::TipDrill, "穴径"},
    {Text::WindowTitle, "%1 - TarvLibView"},
    {Text::FilterPlaceholder, "絞込み"},
    {Text::FilterCount, "%1 / %2"},
    {Text::RecentMark, "最近"},
    {Text::KindNative, "TARVライブラリ"},
    {Text::KindEagle, "Eagleライブラリ"},
    {Text::KindKicadLegacy, "KiCad旧形式ライブラリ"},
    {Text::KindKicadSexpr, "KiCad 5ライブラリ"},
    {Text::KindKicadFootprint, "KiCad 6-9ライブラリ"},
    {Text::KindOnline, "KiCadオンラインライブラリ"},
    {Text::KindPicture, "ビットマップ"},
    {Text::KindKicadZip, "KiCad zipアーカイブ"},
    {Text::KindKicadPretty, "KiCad .prettyフォルダー"},
    {Text::BoardEagle, "Eagle基板"},
    {Text::BoardKicadLegacy, "KiCad旧形式基板"},
    {Text::BoardKicadSexpr, "KiCad 5基板"},
    {Text::BoardKicadFootprint, "KiCad 6-9基板"},
    {Text::StatusParts, "%1　%2 部品"},
    {Text::StatusOnePart, "%1　1 部品"},
    {Text::StatusSkipped, "（%1 項目を読み飛ばしました: %2）"},
    {Text::StatusOneSkipped, "（1 項目を読み飛ばしました: %1）"},
    {Text::StatusAdjusted, "（%1 項目を最小の大きさで描きました）"},
    {Text::StatusJoined, "（%1 個の長方形をつないで塗りました）"},
    {Text::StatusLine, "%1 行目: "},
    {Text::ProblemCannotOpen, "開けません"},
    {Text::ProblemNotALibrary, "ライブラリではありません"},
    {Text::ProblemNoParts, "部品がありません"},
    {Text::ProblemNoSuchPart, "部品が見つかりません"},
    {Text::ProblemEmptyPart, "空の部品です"},
    {Text::ProblemNothingForHost, "TARVで扱える図形がありません"},
    {Text::ProblemDamaged, "部品のデータが壊れています"},
    {Text::ProblemTooLarge, "部品が大きすぎます"},
    {Text::ProblemPictureUnreadable, "ビットマップを読めません"},
    {Text::ProblemNoLayerAssigned, "どの色もレイヤーに割り当てられていません"},
    {Text::ProblemUnsupported, "対応していない形式です"},
    {Text::ProblemOutOfMemory, "メモリが足りません"},
    {Text::ProblemEmptyFile, "空のファイルです"},
    {Text::ListingProgress, "ライブラリを読込んでいます"},
    {Text::ListingBytes, "%1 / %2 MiB"},
    {Text::ListingCancelled, "読込みを中止しました"},
    {Text::CopiedHostPasted, "%1 をコピーしました、TARVが貼付けを受け付けました"},
    {Text::CopiedNoHost, "%1 をコピーしました（TARVのウインドウがありません）"},
    {Text::CopiedMirroredHostPasted, "%1 を部品面反転してコピーしました、TARVが貼付けを受け付けました"},
    {Text::CopiedMirroredNoHost, "%1 を部品面反転してコピーしました（TARVのウインドウがありません）"},
    {Text::CopiedHelperMissing, "%1 をコピーしました（Wine への受け渡しプログラム tarvhandoff.exe がありません）"},
    {Text::CopiedMirroredHelperMissing, "%1 を部品面反転してコピーしました（Wine への受け渡しプログラム tarvhandoff.exe がありません）"},
    {Text::CopyFailed, "クリップボードにコピーできませんでした"},
};

// English rows. They fill column 1 of the lookup, which uiText reads only when the language is
// Language::English.
const Row kEnglish[] = {
    {Text::Caption, "TarvLibView"},
    {Text::SelectTarvIni, "Please choose the tarv.ini file"},
    {Text::FontMissing,
     "The font data was not found: please choose the tarv.ini file\nin the same folder as tarvfont.dat"},
    {Text::NotIniFile, "This is not a settings file (.ini)"},
    {Text::TarvIniNotChosen,
     "No tarv.ini was chosen, so TarvLibView ends: the host editor's tarv.ini names the libraries and "
     "the layers. Start it again and choose tarv.ini, or put TarvLibView beside it."},
    {Text::PartTooLarge, "The part is too large to be copied to the clipboard"},
    {Text::FilterHostConfig, "Settings file"},
    {Text::FilterHostConfigAndFont, "Settings file and font data"},
    {Text::FilterLibraries, "Libraries"},
    {Text::FilterPictures, "Pictures"},
    {Text::FilterAll, "All files"},
    {Text::MenuHostConfig, "Choose tarv.ini..."},
    {Text::MenuTopmostKey, "Bring-to-front key"},
    {Text::MenuClearCache, "Clear the library cache"},
    {Text::MenuOnlineLibraries, "Online libraries..."},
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
    {Text::ClearCacheQuestion, "Clear every library from the cache?"},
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
    {Text::BitmapDialogTitle, "Picture settings"},
    {Text::BitmapLayersLabel, "Input layer"},
    {Text::BitmapColourLabel, "Colour"},
    {Text::BitmapFillLabel, "Fill line"},
    {Text::BitmapSizeLabel, "Size"},
    {Text::BitmapConfirm, "OK"},
    {Text::BitmapNothingAssigned,
     "No colour of this picture is assigned to a layer: the part stays empty and cannot be copied."},
    {Text::OutOfMemory, "Not enough memory to read the part"},
    {Text::PreviewPadNumbers, "Pad numbers"},
    {Text::PreviewFilledPads, "Filled pads"},
    {Text::PreviewFit, "Fit (Home)"},
    {Text::PreviewSolid, "Solid"},
    {Text::PreviewLegend, "Layer legend"},
    {Text::PreviewGrid, "Grid"},
    {Text::PreviewLayers, "Layers"},
    {Text::PreviewUnits, "Units"},
    {Text::PreviewMeasure, "Measure (Shift+drag)"},
    {Text::PreviewFitNewParts, "Fit new parts to the view"},
    {Text::PreviewToolsHint, "  —  right-click the preview for solid drawing, layers, grid and measuring"},
    {Text::LegendThroughHole, "Through-hole pads (both coppers)"},
    {Text::LayerTopCopper, "Top copper"},
    {Text::LayerBottomCopper, "Bottom copper"},
    {Text::LayerTopSilk, "Top silk"},
    {Text::LayerBottomSilk, "Bottom silk"},
    {Text::LayerTopMask, "Top mask"},
    {Text::LayerBottomMask, "Bottom mask"},
    {Text::LayerOutline, "Outline"},
    {Text::LayerHoles, "Holes"},
    {Text::LayerOrigin, "Origin"},
    {Text::LayerTopFab, "Top fabrication"},
    {Text::LayerBottomFab, "Bottom fabrication"},
    {Text::LayerTopPaste, "Top paste"},
    {Text::LayerBottomPaste, "Bottom paste"},
    {Text::LayerNumber, "Layer %1"},
    {Text::TipPad, "Pad"},
    {Text::TipRound, "round"},
    {Text::TipSquare, "square"},
    {Text::TipRectangle, "rectangle"},
    {Text::TipOval, "oval"},
    {Text::TipArc, "arc"},
    {Text::TipDrill, "drill"},
    {Text::WindowTitle, "%1 - TarvLibView"},
    {Text::FilterPlaceholder, "Filter"},
    {Text::FilterCount, "%1 / %2"},
    {Text::RecentMark, "recent"},
    {Text::KindNative, "Tarv library"},
    {Text::KindEagle, "Eagle library"},
    {Text::KindKicadLegacy, "KiCad legacy library"},
    {Text::KindKicadSexpr, "KiCad 5 library"},
    {Text::KindKicadFootprint, "KiCad 6-9 library"},
    {Text::KindOnline, "KiCad online library"},
    {Text::KindPicture, "Picture"},
    {Text::KindKicadZip, "KiCad zip archive"},
    {Text::KindKicadPretty, "KiCad .pretty folder"},
    {Text::BoardEagle, "Eagle board"},
    {Text::BoardKicadLegacy, "KiCad legacy board"},
    {Text::BoardKicadSexpr, "KiCad 5 board"},
    {Text::BoardKicadFootprint, "KiCad 6-9 board"},
    {Text::StatusParts, "%1, %2 parts"},
    {Text::StatusOnePart, "%1, 1 part"},
    {Text::StatusSkipped, " (%1 items skipped: %2)"},
    {Text::StatusOneSkipped, " (1 item skipped: %1)"},
    {Text::StatusAdjusted, " (%1 drawn at the host's smallest size)"},
    {Text::StatusJoined, " (%1 rectangles joined into filled areas)"},
    {Text::StatusLine, "line %1: "},
    {Text::ProblemCannotOpen, "cannot open"},
    {Text::ProblemNotALibrary, "not a library"},
    {Text::ProblemNoParts, "the library holds no part"},
    {Text::ProblemNoSuchPart, "no such part"},
    {Text::ProblemEmptyPart, "empty part"},
    {Text::ProblemNothingForHost, "the part holds nothing the host editor can take"},
    {Text::ProblemDamaged, "damaged part"},
    {Text::ProblemTooLarge, "the part is too large"},
    {Text::ProblemPictureUnreadable, "the picture cannot be read"},
    {Text::ProblemNoLayerAssigned, "no colour of the picture is assigned to a layer"},
    {Text::ProblemUnsupported, "not supported"},
    {Text::ProblemOutOfMemory, "out of memory"},
    {Text::ProblemEmptyFile, "the file is empty"},
    {Text::ListingProgress, "Reading the library"},
    {Text::ListingBytes, "%1 of %2 MiB"},
    {Text::ListingCancelled, "Listing cancelled"},
    {Text::CopiedHostPasted, "Copied %1; the host editor took the paste command"},
    {Text::CopiedNoHost, "Copied %1; no host editor window is open"},
    {Text::CopiedMirroredHostPasted, "Copied %1 mirrored; the host editor took the paste command"},
    {Text::CopiedMirroredNoHost, "Copied %1 mirrored; no host editor window is open"},
    {Text::CopiedHelperMissing, "Copied %1; the Wine hand-off helper is missing"},
    {Text::CopiedMirroredHelperMissing, "Copied %1 mirrored; the Wine hand-off helper is missing"},
    {Text::CopyFailed, "Could not copy to the clipboard"},
};

// Text::Count sizes both lookup columns. Each id stored in a row must be below it, because the
// Lookup constructor uses ids as indices without a check.
constexpr int kTextCount = static_cast<int>(Text::Count);

// The rows of one table by identifier; a row a table lacks reads as "".
struct Lookup {
    // Column 0 is Japanese and column 1 is English. The braces zero every slot, so an id without a
    // row stays null until uiText turns it into "".
    const char* text[2][kTextCount] = {};
    Lookup() {
        // Rows are assigned in table order, so an id listed twice in one table keeps its later
        // text.
        for (const Row& r : kJapanese) text[0][static_cast<int>(r.id)] = r.text;
        for (const Row& r : kEnglish) text[1][static_cast<int>(r.id)] = r.text;
    }
};

const Lookup& lookup() {
    // A function-local static, built on the first call and thread-safe under C++11. After that it
    // is only read, so concurrent lookups need no lock.
    static const Lookup table;
    return table;
}

// Atomic so that the language can be read and changed from different threads without a data race.
// Japanese until setUiLanguage chooses English.
std::atomic<Language> gLanguage{Language::Japanese};

// Japanese usage help, one entry per displayed line, with "" for a blank line. usageText joins the
// entries with '\n'.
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

// English usage help as one literal with its line breaks already in place. usageText returns it
// unchanged.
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
// Affects only later calls. Texts already fetched, such as labels built earlier, keep the language
// they were built in.
void setUiLanguage(Language language) { gLanguage.store(language); }

// Any id outside 0..Count-1, including Text::Count itself or a cast negative value, gives ""
// instead of reading past the array. Every language value except English selects the Japanese
// column. The result is a literal or "", never null, so callers may use it directly.
const char* uiText(Text id, Language language) {
    const int i = static_cast<int>(id);
    if (i < 0 || i >= kTextCount) return "";
    // Example: uiText(Text::CopyButton, Language::English) reads text[1][index of CopyButton] and
    // gets "Copy". With Language::Japanese it reads column 0 instead.
    const char* t = lookup().text[language == Language::English ? 1 : 0][i];
    return t ? t : "";
}

// Reads the language once, at the moment of the call.
const char* uiText(Text id) { return uiText(id, uiLanguage()); }

namespace {
// The text with the first "%1" and the first "%2" replaced, in one pass so
// that an argument holding a marker is never replaced again.
std::string fill(const char* text, const std::string* arg, const std::string* arg2) {
    std::string out;
    // Each flag ensures that only the first occurrence of its marker is replaced. A second "%1" in
    // the same text is copied as written.
    bool done1 = false, done2 = false;
    // Example: FilterCount "%1 / %2" with arguments "3" and "10" becomes "3 / 10". With arguments
    // "%2" and "x" it becomes "%2 / x", because appended argument text is never scanned again.
    for (const char* p = text; *p; ++p) {
        // p[1] is read only after p[0] matched '%', and the text ends with '\0'. So a '%' at the
        // very end compares its successor with the terminator, fails, and is copied by the last
        // branch.
        if (p[0] == '%' && p[1] == '1' && arg && !done1) {
            out += *arg;
            done1 = true;
            // Moves onto the digit; the loop's own ++p then steps past it, so neither '%' nor the
            // digit reaches the output.
            ++p;
        } else if (p[0] == '%' && p[1] == '2' && arg2 && !done2) {
            out += *arg2;
            done2 = true;
            ++p;
        } else {
            // Copies each other byte unchanged. Multi-byte UTF-8 characters of the Japanese texts
            // pass through intact, since none of their bytes equals '%'.
            out += *p;
        }
    }
    return out;
}
}  // namespace

// Only "%1" is replaced, because arg2 is null. Example: StatusSkipped " (%1 items skipped: %2)"
// with "3" gives " (3 items skipped: %2)".
std::string uiText(Text id, const std::string& arg) { return fill(uiText(id), &arg, nullptr); }

// Only "%1" and "%2" are filled. Any other marker, such as the "%3" in BytesOfTotal, passes
// through unchanged.
std::string uiText(Text id, const std::string& arg, const std::string& arg2) {
    return fill(uiText(id), &arg, &arg2);
}

namespace texts {

// Each FileFilter pairs a label in the current language with a ';'-separated pattern list. The
// labels are fetched at call time, so they follow the language set before the call.
std::vector<FileFilter> hostConfigFilters() {
    // The second filter lists both tarv.ini and tarvfont.dat, so the font file can also be seen
    // when choosing the settings file.
    return {{uiText(Text::FilterHostConfig), "tarv.ini"},
            {uiText(Text::FilterHostConfigAndFont), "tarv.ini;tarvfont.dat"}};
}

std::vector<FileFilter> libraryFilters() {
    // Library patterns take both single files and "*.pretty" entries. The last filter, "*.*",
    // shows everything.
    return {{uiText(Text::FilterLibraries), "*.lib;*.lbr;*.brd;*.mod;*.kicad_mod;*.kicad_pcb;*.zip;*.pretty"},
            {uiText(Text::FilterPictures), "*.bmp;*.gif;*.jpg;*.jpeg;*.png"},
            {uiText(Text::FilterAll), "*.*"}};
}

// English returns the ready literal. Any other language rebuilds the Japanese text from its lines
// on each call.
std::string usageText() {
    if (uiLanguage() == Language::English) return kEnglishUsage;
    std::string text;
    for (const char* line : kUsageLines) {
        // A '\n' goes before each entry except the first. Blank entries still add their line
        // break, and the result has no trailing newline. Example: entries "a", "", "b" give
        // "a\n\nb".
        if (!text.empty() || line != kUsageLines[0]) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace texts

}  // namespace tarv
