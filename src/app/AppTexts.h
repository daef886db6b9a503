#pragma once
// User-interface texts of the viewer (UTF-8), shared by the controller and
// every view: one table per language, looked up by identifier in the
// language in force. Japanese is the interface as the host editor's users
// know it; English stands beside it for everyone else. Part names, paths
// and library bytes are never texts of this table: they stay raw bytes.
#include <string>
#include <vector>

namespace tarv {

enum class Language { Japanese, English };

// Every interface text. A new text is one identifier here and one row in
// each language's table (AppTexts.cpp); a test checks that every table
// holds every identifier once.
enum class Text : int {
    Caption,
    // start-up and the settings menu
    SelectTarvIni,
    FontMissing,
    NotIniFile,
    TarvIniNotChosen,
    PartTooLarge,
    FilterHostConfig,
    FilterHostConfigAndFont,
    FilterLibraries,
    FilterPictures,
    FilterAll,
    MenuHostConfig,
    MenuTopmostKey,
    MenuClearCache,
    MenuOnlineLibraries,
    MenuUsage,
    // the main dialog
    FileLabel,
    MirrorCheck,
    CopyButton,
    SettingsButton,
    ExitButton,
    // buttons of message boxes and progress windows
    Yes,
    No,
    Ok,
    Cancel,
    // the online libraries
    LibraryDialogTitle,
    LibrarySelect,
    NoLibraries,
    NoNetwork,
    NothingSelected,
    NetworkError,
    NoLibrary,
    ClearQuestion,  // %1: the library's name
    ClearCacheQuestion,
    CrcError,
    ListProgress,
    DownloadProgress,
    BytesReceived,  // %1: a count of bytes
    BytesOfTotal,   // %1 of %2 bytes, %3 per cent
    CertificateFailed,  // %1: OpenSSL's reason
    RequestRefused,     // %1: the HTTP status, RateLimit appended when it was that
    RateLimit,
    RedirectRefused,    // %1: where the service pointed
    TooManyRedirects,
    ServerTimedOut,
    ResponseTooLarge,
    ListIncomplete,
    UnsupportedEntry,   // %1: what the entry uses (a compression method)
    // the picture settings dialog
    BitmapDialogTitle,
    BitmapLayersLabel,
    BitmapColourLabel,
    BitmapFillLabel,
    BitmapSizeLabel,
    BitmapConfirm,
    BitmapNothingAssigned,  // the dialog's line while no colour of the picture has a layer
    OutOfMemory,            // a part (a picture) that memory did not suffice for
    // the preview's menu
    PreviewPadNumbers,
    PreviewFilledPads,
    PreviewFit,
    PreviewSolid,
    PreviewLegend,
    PreviewGrid,
    PreviewLayers,
    PreviewUnits,
    PreviewMeasure,
    PreviewFitNewParts,
    PreviewToolsHint,
    LegendThroughHole,
    LayerTopCopper,
    LayerBottomCopper,
    LayerTopSilk,
    LayerBottomSilk,
    LayerTopMask,
    LayerBottomMask,
    LayerOutline,
    LayerHoles,
    LayerOrigin,
    LayerTopFab,
    LayerBottomFab,
    LayerTopPaste,
    LayerBottomPaste,
    LayerNumber,
    TipPad,
    TipRound,
    TipSquare,
    TipRectangle,
    TipOval,
    TipArc,
    TipDrill,
    // the window's title, part filter and status line
    WindowTitle,       // %1: the library's file name
    FilterPlaceholder,
    FilterCount,       // %1 rows shown of %2
    RecentMark,        // beside a recently opened library in the combo box
    KindNative,
    KindEagle,
    KindKicadLegacy,
    KindKicadSexpr,
    KindKicadFootprint,
    KindOnline,
    KindPicture,
    KindKicadZip,
    KindKicadPretty,
    // the same kinds when the file is a board (its rows are placements)
    BoardEagle,
    BoardKicadLegacy,
    BoardKicadSexpr,
    BoardKicadFootprint,
    StatusParts,       // %1: the kind, %2: the count of parts
    StatusOnePart,     // %1: the kind
    StatusSkipped,     // %1: items the part's reader passed over (more than one)
    StatusOneSkipped,  // one item passed over
    StatusAdjusted,    // %1: items drawn at the host's smallest size
    StatusJoined,      // %1: rectangles joined into filled areas
    StatusLine,        // %1: a line number, put before a problem
    ProblemCannotOpen,
    ProblemNotALibrary,
    ProblemNoParts,
    ProblemNoSuchPart,
    ProblemEmptyPart,
    ProblemNothingForHost,
    ProblemDamaged,
    ProblemTooLarge,
    ProblemPictureUnreadable,
    ProblemNoLayerAssigned,
    ProblemUnsupported,
    ProblemOutOfMemory,
    ProblemEmptyFile,
    ListingProgress,
    ListingBytes,      // %1 of %2 MiB read
    ListingCancelled,
    CopiedHostPasted,          // %1: the part
    CopiedNoHost,              // %1: the part
    CopiedMirroredHostPasted,  // %1: the part
    CopiedMirroredNoHost,      // %1: the part
    CopiedHelperMissing,          // %1: the part
    CopiedMirroredHelperMissing,  // %1: the part
    CopyFailed,
    Count  // not a text
};

// The language the interface speaks now; Japanese until set.
Language uiLanguage();
void setUiLanguage(Language language);

// The text in the language in force, or in the one given.
const char* uiText(Text id);
const char* uiText(Text id, Language language);
// The text with its first "%1" replaced by arg (arg taken as it is).
std::string uiText(Text id, const std::string& arg);
// The same with "%2" replaced by arg2 as well.
std::string uiText(Text id, const std::string& arg, const std::string& arg2);

namespace texts {

// One filter of an open-file dialog: its name and its patterns separated by ';'.
struct FileFilter {
    std::string name;
    std::string patterns;
    bool operator==(const FileFilter& o) const { return name == o.name && patterns == o.patterns; }
};

// Filters of the tarv.ini file dialogs, the first preselected.
std::vector<FileFilter> hostConfigFilters();

// Filters of the library file dialog. Its "*.pretty" names KiCad library
// folders, which the dialog opens as they are rather than entering them.
std::vector<FileFilter> libraryFilters();

// The usage text shown by F1 and the settings menu, lines joined with line
// feeds; in Japanese its 33 lines as the host editor's users know them.
std::string usageText();

}  // namespace texts

}  // namespace tarv
