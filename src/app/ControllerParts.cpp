// The library choice and its listing, the part list and its filter,
// loading the selected row (a picture asks for its settings), and copying
// the part to the host editor: the part of the controller that works on
// libraries and parts.
#include "app/Controller.h"

#include <new>

#include "app/BitmapSettingsController.h"
#include "app/PictureSettingsMemory.h"
#include "base/DisplayText.h"
#include "base/LineReader.h"
#include "base/FileSystem.h"
#include "base/Paths.h"
#include "bitmap/BitmapConversion.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"

namespace tarv {

namespace {

// The longest library text taken from the combo's edit field.
constexpr std::size_t kMaxLibraryText = 255;

// The kind of library as the status line names it; a board is called one.
std::string kindText(int kind, bool board) {
    if (board) {
        switch (kind) {
        case EagleLibrary: return uiText(Text::BoardEagle);
        case KicadLegacyLibrary: return uiText(Text::BoardKicadLegacy);
        case KicadSexprLibrary: return uiText(Text::BoardKicadSexpr);
        case KicadFootprintLibrary: return uiText(Text::BoardKicadFootprint);
        default: break;
        }
    }
    switch (kind) {
    case NativeLibrary: return uiText(Text::KindNative);
    case EagleLibrary: return uiText(Text::KindEagle);
    case KicadLegacyLibrary: return uiText(Text::KindKicadLegacy);
    case KicadSexprLibrary: return uiText(Text::KindKicadSexpr);
    case KicadFootprintLibrary: return uiText(Text::KindKicadFootprint);
    case OnlineLibrary: return uiText(Text::KindOnline);
    case PictureFile: return uiText(Text::KindPicture);
    case KicadZipLibrary: return uiText(Text::KindKicadZip);
    case KicadPrettyFolder: return uiText(Text::KindKicadPretty);
    default: return std::string();
    }
}

// What a part that loaded tells beside the library: items passed over (which
// and why), drawn larger, joined.
std::string loadNotes(const ReadDiagnostics& diag) {
    std::string notes;
    if (diag.skipped == 1)
        notes += uiText(Text::StatusOneSkipped, describeSkippedKinds(diag));
    else if (diag.skipped > 1)
        notes += uiText(Text::StatusSkipped, std::to_string(diag.skipped), describeSkippedKinds(diag));
    if (diag.adjusted > 0) notes += uiText(Text::StatusAdjusted, std::to_string(diag.adjusted));
    if (diag.joined > 0) notes += uiText(Text::StatusJoined, std::to_string(diag.joined));
    return notes;
}

// Why a listing or a load gave nothing, for the status line: the reason in
// the interface's language, its line when known, and the reader's detail
// (the system's or the reader's own words) after a colon.
std::string problemText(const ReadDiagnostics& d) {
    Text reason = Text::ProblemDamaged;
    switch (d.problem) {
    case ReadProblem::None: return std::string();
    case ReadProblem::CannotOpen: reason = Text::ProblemCannotOpen; break;
    case ReadProblem::NotALibrary: reason = Text::ProblemNotALibrary; break;
    case ReadProblem::NoParts: reason = Text::ProblemNoParts; break;
    case ReadProblem::NoSuchPart: reason = Text::ProblemNoSuchPart; break;
    case ReadProblem::EmptyPart: reason = Text::ProblemEmptyPart; break;
    case ReadProblem::NothingForHost: reason = Text::ProblemNothingForHost; break;
    case ReadProblem::Damaged: reason = Text::ProblemDamaged; break;
    case ReadProblem::TooLarge: reason = Text::ProblemTooLarge; break;
    case ReadProblem::CrcError: reason = Text::CrcError; break;
    case ReadProblem::PictureUnreadable: reason = Text::ProblemPictureUnreadable; break;
    case ReadProblem::NoLayerAssigned: reason = Text::ProblemNoLayerAssigned; break;
    case ReadProblem::Unsupported: reason = Text::ProblemUnsupported; break;
    case ReadProblem::OutOfMemory: reason = Text::ProblemOutOfMemory; break;
    case ReadProblem::EmptyFile: reason = Text::ProblemEmptyFile; break;
    }
    std::string text;
    if (d.line > 0) text = uiText(Text::StatusLine, std::to_string(d.line));
    text += uiText(reason);
    if (!d.detail.empty()) text += ": " + displayText(d.detail);
    return text;
}

// The size of the file at path in bytes, 0 when it is none.
uint64_t fileSize(const std::string& path) {
    return pathInfo(path).size;
}

}  // namespace

void Controller::listParts() {
    std::string text;
    if (window_.librarySelection >= 0 &&
        window_.librarySelection < static_cast<int>(window_.libraryEntries.size()))
        text = window_.libraryEntries[static_cast<std::size_t>(window_.librarySelection)];
    else
        text = window_.libraryEditText.substr(0, kMaxLibraryText);
    PartList parts;
    ReadDiagnostics diag;
    ListedLibrary listed;
    PartFilter filter;
    // The filter narrows the library it was typed for: listing that library
    // again keeps it, another library opens with every part shown.
    const std::string path = resolveLibraryPath(text, app_.hostFolder);
    const bool sameLibrary = !app_.libraryPath.empty() && path == app_.libraryPath;
    if (sameLibrary) filter.setText(filter_.text());
    // A large library lists off the interface thread, behind a progress
    // window with Cancel once it takes more than a moment; the filter lays
    // the new rows out there too.
    window_.listing = true;
    const bool finished = view_->runInBackground(
        uiText(Text::ListingProgress), fileSize(path), kListingProgressDelayMs,
        [&](ReadControl& control) {
            ReadControlScope scope(&control);
            // On the listing thread an exception would end the program:
            // memory running out is reported, as tarvlib reports it.
            try {
                listed = lister_ ? lister_(text, app_.hostFolder, parts, &diag)
                                 : tarv::listParts(text, app_.hostFolder, parts, &diag);
                if (control.cancel) return;
                filter.reset(&parts, listed.kind);
                filter.prepare();
            } catch (const std::bad_alloc&) {
                parts = PartList();
                filter.reset(&parts, NoLibrary);
                listed.path = path;
                listed.kind = NoLibrary;
                diag = ReadDiagnostics();
                diag.fail(ReadProblem::OutOfMemory);
            }
        });
    window_.listing = false;
    if (!finished) {
        // What was read before Cancel is not the library: nothing is listed.
        parts = PartList();
        listed.kind = NoLibrary;
        diag = ReadDiagnostics();
        filter.reset(&parts, NoLibrary);
    }
    window_.parts = std::move(parts);
    window_.partSelection = -1;
    app_.libraryPath = text.empty() ? std::string() : listed.path;
    app_.libraryKind = listed.kind;
    if (!sameLibrary && !filter_.text().empty()) view_->showFilterText(std::string());
    filter_ = std::move(filter);
    filter_.moveTo(&window_.parts);
    view_->fillPartList(window_.parts);
    applyFilter();
    showListedLibrary(diag, !finished);
    if (app_.libraryKind == PictureFile) askPictureSettings();
}

void Controller::showPartList() {
    filter_.reset(&window_.parts, app_.libraryKind);
    view_->fillPartList(window_.parts);
    applyFilter();
}

void Controller::applyFilter() {
    view_->showFilteredParts(filter_,
                             uiText(Text::FilterCount, std::to_string(filter_.count()), std::to_string(filter_.total())));
}

void Controller::showListedLibrary(const ReadDiagnostics& diag, bool cancelled) {
    const std::string& path = app_.libraryPath;
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();  // a .pretty folder typed with its slash
    name = fileNameOf(name);
    view_->showTitle(path.empty() ? uiText(Text::Caption) : uiText(Text::WindowTitle, displayText(name)));
    if (cancelled)
        libraryStatus_ = uiText(Text::ListingCancelled);
    else if (diag.failed())
        libraryStatus_ = problemText(diag);
    else if (app_.libraryKind == NoLibrary)
        libraryStatus_.clear();
    else if (window_.parts.size() == 1)
        libraryStatus_ = uiText(Text::StatusOnePart, kindText(app_.libraryKind, window_.parts.board()));
    else
        libraryStatus_ = uiText(Text::StatusParts, kindText(app_.libraryKind, window_.parts.board()),
                                 std::to_string(window_.parts.size()));
    setStatus(libraryStatus_);
    if (app_.libraryKind != NoLibrary && !cancelled) rememberRecent(path);
}

void Controller::setStatus(const std::string& text) {
    window_.status = text;
    view_->showStatus(text);
}

// A listed picture that decodes shows the settings dialog, with the list
// already showing its name, so the user sets the conversion before the part
// is built; one that does not decode (an icon) shows nothing.
void Controller::askPictureSettings() {
    LineReader in;
    if (!in.open(app_.libraryPath, LineReader::Mode::Raw)) return;
    listPicture(in, app_.libraryPath, [this](const BitmapPicture& picture, const std::string&) {
        // Each picture starts from its own settings, or the defaults.
        recallPictureSettings(settingsPath_, app_.libraryPath, bitmapInputSettings());
        BitmapSettingsController dialog(bitmapInputSettings(), picture);
        view_->runBitmapSettings(dialog);
        if (dialog.window().confirmed)
            rememberPictureSettings(settingsPath_, app_.libraryPath, bitmapInputSettings());
    });
}

void Controller::runLibraryChoice() {
    listParts();
    setCopyEnabled(false);
    clearPreview();
    afterListing();
}

// Every kind of library passes here once it is listed.
void Controller::afterListing() {
    // A picture's settings were asked while it was listed (listParts).
    autoSelectSinglePart();
    // A file handed over while the listing ran opens now.
    if (handedOver_) {
        std::string file = std::move(*handedOver_);
        handedOver_.reset();
        fileHandedOver(file);
    }
}

// Every kind of library loads its parts here.
std::unique_ptr<GroupShape> Controller::loadRow(std::size_t row, ReadDiagnostics& diag) {
    const ListedLibrary library{app_.libraryPath, static_cast<LibraryKind>(app_.libraryKind)};
    std::unique_ptr<GroupShape> part = loadListedPart(library, window_.parts, row, &diag);
    if (!part) window_.partProblem = diag;
    // Archives (online libraries and zips) check every entry's CRC-32 and
    // refuse entries in a form they cannot read.
    if (diag.problem == ReadProblem::CrcError) ask_.message(uiText(Text::CrcError));
    else if (diag.problem == ReadProblem::Unsupported) ask_.message(uiText(Text::UnsupportedEntry, diag.detail));
    // A picture too large for the memory at hand is not silently empty.
    else if (diag.problem == ReadProblem::OutOfMemory) ask_.message(uiText(Text::OutOfMemory));
    return part;
}

void Controller::libraryChosen(int index) {
    window_.librarySelection =
        index >= 0 && index < static_cast<int>(window_.libraryEntries.size()) ? index : -1;
    runLibraryChoice();
}

void Controller::libraryTextEntered(const std::string& text) {
    // A typed library is opened, never copied from.
    window_.librarySelection = -1;
    window_.libraryEditText = text;
    view_->setLibrarySelection(-1, text);
    runLibraryChoice();
}

void Controller::browse() {
    std::optional<std::string> chosen = ask_.openFile(texts::libraryFilters(), app_.browseFolder, std::string());
    if (!chosen || chosen->empty()) return;
    openPath(*chosen);
}

void Controller::openPath(const std::string& path) {
    window_.librarySelection = -1;
    window_.libraryEditText = path;
    view_->setLibrarySelection(-1, path);
    // A folder's path may end with its separator: browse from its parent.
    app_.browseFolder = withoutTrailingSeparator(folderOf(withoutTrailingSeparator(path)));
    runLibraryChoice();
}

void Controller::partSelected(int row) {
    clearPreview();
    window_.partSelection = row >= 0 && static_cast<std::size_t>(row) < window_.parts.size() ? row : -1;
    ReadDiagnostics diag;
    if (window_.partSelection >= 0)
        app_.currentPart = loadRow(static_cast<std::size_t>(row), diag);
    if (app_.currentPart) preview_.showPart(app_.currentPart.get(), window_.mirrored);
    setCopyEnabled(app_.currentPart != nullptr);
    // The status line says why a selected row shows nothing, or what its
    // reader passed over.
    if (window_.partSelection < 0)
        setStatus(libraryStatus_);
    else if (!app_.currentPart)
        setStatus(problemText(diag));
    else
        setStatus(libraryStatus_ + loadNotes(diag) + preview_.takeFirstUseHint());
}

void Controller::selectRow(std::size_t row) {
    view_->selectPart(static_cast<int>(row));
    partSelected(static_cast<int>(row));
}

void Controller::filterChanged(const std::string& text) {
    filter_.setText(text);
    applyFilter();
}

void Controller::partListEntered() {
    // The selected row when the filter shows it, else the first row shown.
    if (filter_.visibleIndexOf(window_.partSelection) < 0) {
        const int first = filter_.listRowAt(0);
        if (first >= 0) selectRow(static_cast<std::size_t>(first));
    }
    view_->focusPartList();
}

void Controller::clearPreview() {
    preview_.showPart(nullptr, window_.mirrored);  // before the part it shows goes
    app_.currentPart.reset();
    window_.partProblem = ReadDiagnostics();
}

void Controller::autoSelectSinglePart() {
    if (window_.parts.size() != 1) return;
    selectRow(0);
}

void Controller::setCopyEnabled(bool enabled) {
    window_.copyEnabled = enabled;
    view_->setCopyEnabled(enabled);
}

// ---- copying and the hand-off to the host editor -------------------------------------

void Controller::mirrorToggled(bool on) {
    window_.mirrored = on;
    // The preview shows the part as it will be pasted.
    preview_.setMirrored(on);
}

void Controller::copy() {
    const GroupShape* part = app_.currentPart.get();
    if (!part) return;
    std::vector<uint8_t> block;
    // A part whose record passes the stream's 32-bit lengths cannot be copied.
    if (clipboardBlock(*part, window_.mirrored, block) != 0) {
        ask_.message(uiText(Text::PartTooLarge));
        return;
    }
    // A failed copy shows no message box; the host editor is only asked to
    // paste a copy. The status line tells either way.
    if (services_.putClipboard(block) != 0) {
        setStatus(uiText(Text::CopyFailed));
        return;
    }
    const std::string name =
        window_.partSelection >= 0
            ? displayText(partRowText(app_.libraryKind, window_.parts, static_cast<std::size_t>(window_.partSelection)))
            : std::string();
    const bool mirrored = window_.mirrored;
    // The answer may come once a helper program has ended: only the latest
    // copy's answer is shown.
    const unsigned copy = ++copies_;
    services_.handOffToHost(readProfileString(settingsPath_, "Config", "WineHandOff", "auto", 4095),
                            [this, alive = alive_, copy, name, mirrored](HandOff result) {
                                if (!*alive || copy != copies_) return;
                                static const Text kSaid[2][3] = {
                                    {Text::CopiedHostPasted, Text::CopiedNoHost, Text::CopiedHelperMissing},
                                    {Text::CopiedMirroredHostPasted, Text::CopiedMirroredNoHost,
                                     Text::CopiedMirroredHelperMissing}};
                                setStatus(uiText(kSaid[mirrored ? 1 : 0][static_cast<int>(result)], name));
                            });
}

}  // namespace tarv
