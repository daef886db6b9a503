/*
 * Routes recognition, listing and loading of every library kind through one table, where each row
 * pairs a kind with its printed name, an optional first-line test, a lister and a loader.
 * detectLibraryKind first checks the file name for pictures and the first piece for the zip
 * signature, then asks kindOfLine, which tries the rows in table order. Text loaders share
 * openText, which borrows a caller's open reader when it can and otherwise opens their own. A kind
 * missing from the table has no row, so it gets the name "NoLibrary", and listing it does nothing.
 */
#include "readers/LibraryKinds.h"

#include "base/TextUtil.h"
#include "bitmap/BitmapConversion.h"
#include "readers/Library.h"
#include "readers/eagle/EagleReader.h"
#include "readers/kicad6/Kicad6Reader.h"
#include "readers/kicad_legacy/KicadLegacyReader.h"
#include "readers/kicad_sexpr/PrettyFolder.h"
#include "readers/kicad_sexpr/SexprInternal.h"
#include "readers/kicad_sexpr/SexprReader.h"
#include "readers/native/NativeReader.h"
#include "readers/zip/ZipArchive.h"

namespace tarv {

namespace {

// A keyword at the start of line that the next character ends (white space,
// a quote or the end of the piece).
bool startsWithWord(std::string_view line, std::string_view word) {
    if (!startsWithNoCase(line, word)) return false;
    if (line.size() == word.size()) return true;
    // Only a blank, a quote or a control character from tab to carriage return ends the word:
    // "(footprint \"R1\"" matches "(footprint", while "(footprints" does not.
    const char c = line[word.size()];
    return c == ' ' || c == '"' || (c >= '\t' && c <= '\r');
}

// The board format version of "(version N" in line, or -1.
long boardVersion(std::string_view line) {
    const std::size_t at = line.find("(version ");
    if (at == std::string_view::npos) return -1;
    long v = 0;
    // Nine is the length of "(version ", so p starts right after it.
    std::size_t p = at + 9;
    while (p < line.size() && line[p] == ' ') ++p;
    const std::size_t digits = p;
    // Digits stop being taken once v reaches 100000000, so v stays below 10^9 and cannot overflow
    // a long.
    while (p < line.size() && line[p] >= '0' && line[p] <= '9' && v < 100000000)
        v = v * 10 + (line[p++] - '0');
    // For "(kicad_pcb (version 20211014)" this gives 20211014, which passes kFirstFootprintBoard;
    // "(version )" has no digits and gives -1.
    return p == digits ? -1 : v;
}

// KiCad 6 boards are version 20211014; the format changed in 2021.
constexpr long kFirstFootprintBoard = 20210000;

// ---- recognition --------------------------------------------------------------

bool nativeLine(std::string_view line) { return startsWithNoCase(line, "[Libraries]"); }
bool eagleLine(std::string_view line) { return startsWithNoCase(line, "<eagle "); }
bool legacyLine(std::string_view line) {
    return startsWithNoCase(line, "PCBNEW-BOARD ") || startsWithNoCase(line, "PCBNEW-LibModule");
}
bool footprintLine(std::string_view line) {
    // A board header only counts when its version is on the same piece; a bare "(kicad_pcb" line
    // is handled by detectLibraryKind reading the next piece.
    return startsWithWord(line, "(footprint") ||
           (startsWithNoCase(line, "(kicad_pcb ") && boardVersion(line) >= kFirstFootprintBoard);
}
bool moduleLine(std::string_view line) {
    return startsWithNoCase(line, "(module ") || startsWithNoCase(line, "(kicad_pcb ") ||
           (startsWithNoCase(line, "(module") && isBareModuleLine(line));
}

// ---- listers --------------------------------------------------------------------

void listNative(LineReader& in, const std::string&, PartList& out, ReadDiagnostics*) {
    listNativeParts(in, out);
}
void listEagle(LineReader& in, const std::string&, PartList& out, ReadDiagnostics* diag) {
    listEaglePackages(in, out, diag);
}
void listLegacy(LineReader& in, const std::string&, PartList& out, ReadDiagnostics*) {
    listKicadLegacyModules(in, out);
}
void listModules(LineReader& in, const std::string&, PartList& out, ReadDiagnostics* diag) {
    listSexprModules(in, out, diag);
}
void listFootprints(LineReader& in, const std::string&, PartList& out, ReadDiagnostics* diag) {
    listKicad6Footprints(in, out, diag);
}
void listPictureFile(LineReader& in, const std::string& path, PartList& out, ReadDiagnostics*) {
    out.add(listPicture(in, path));
}
void listNothing(LineReader&, const std::string&, PartList&, ReadDiagnostics*) {}
void listArchive(LineReader&, const std::string& path, PartList& out, ReadDiagnostics* diag) {
    // A nonzero return from listArchiveParts is reported as the archive not opening, and only when
    // diag is given.
    if (listArchiveParts(path, out) != 0 && diag) diag->fail(ReadProblem::CannotOpen, openFailure(path));
}
void listFolder(LineReader&, const std::string& path, PartList& out, ReadDiagnostics* diag) {
    listPrettyFolder(path, out, diag);
}

// ---- loaders --------------------------------------------------------------------

// The library file in text mode for a reader that reads a stream: the
// caller's open one when it lends one (at its start unless the reader is
// to seek a start), else own opened; null with the reason in d.
LineReader* openText(const PartRequest& r, LineReader& own, ReadDiagnostics& d) {
    // A borrowed reader is used only if it is open in text mode; with no start to seek it must
    // also rewind, and because of short-circuiting, rewind runs only in that case. Otherwise the
    // loader's own reader is opened.
    if (r.file && r.file->isOpen() && r.file->mode() == LineReader::Mode::Text && (r.at || r.file->rewind()))
        return r.file;
    if (own.open(r.path, LineReader::Mode::Text)) return &own;
    d.fail(ReadProblem::CannotOpen, openFailure(r.path));
    return nullptr;
}

std::unique_ptr<GroupShape> loadNative(const PartRequest& r, ReadDiagnostics& d) {
    // own lives for the whole loader, so the pointer openText may return to it stays valid through
    // the reader call.
    LineReader own;
    LineReader* in = openText(r, own, d);
    return in ? loadNativePart(*in, r.entry, &d, r.at) : nullptr;
}
std::unique_ptr<GroupShape> loadEagle(const PartRequest& r, ReadDiagnostics& d) {
    LineReader own;
    LineReader* in = openText(r, own, d);
    return in ? loadEaglePart(*in, r.entry, r.occurrence, &d, r.at) : nullptr;
}
std::unique_ptr<GroupShape> loadLegacy(const PartRequest& r, ReadDiagnostics& d) {
    LineReader own;
    LineReader* in = openText(r, own, d);
    return in ? loadKicadLegacyPart(*in, r.entry, r.occurrence, &d, r.at) : nullptr;
}
std::unique_ptr<GroupShape> loadModule(const PartRequest& r, ReadDiagnostics& d) {
    LineReader own;
    LineReader* in = openText(r, own, d);
    return in ? readSexprModule(*in, r.entry, r.occurrence, &d, r.at, r.context) : nullptr;
}
std::unique_ptr<GroupShape> loadFootprint(const PartRequest& r, ReadDiagnostics& d) {
    LineReader own;
    LineReader* in = openText(r, own, d);
    return in ? loadKicad6Footprint(*in, r.entry, r.occurrence, &d, r.at, r.context) : nullptr;
}
std::unique_ptr<GroupShape> loadArchived(const PartRequest& r, ReadDiagnostics& d) {
    // The archive is entered at the listed record only when both the row's start and the context
    // carry the zip states; otherwise readArchiveFootprint looks the entry up by name.
    if (r.at && r.at->state == kZipRecordState && r.context && r.context->state == kZipPrefixState) {
        const ZipRecordStart record{r.at->offset, r.context->offset};
        return readArchiveFootprint(r.path, r.entry, &d, &record);
    }
    return readArchiveFootprint(r.path, r.entry, &d);
}
std::unique_ptr<GroupShape> loadFromFolder(const PartRequest& r, ReadDiagnostics& d) {
    return loadPrettyFolderPart(r.path, r.entry, &d);
}

// A picture with the process-wide settings. When it gives no part, a
// second look tells a picture that does not decode from one with nothing
// painted in a colour that goes to a layer.
std::unique_ptr<GroupShape> loadPictureFile(const PartRequest& r, ReadDiagnostics& d) {
    LineReader in;
    if (!openText(r, in, d)) return nullptr;
    // The decoder's diagnostics are kept apart so that only one reason is passed on: the ".ico"
    // name first, then the decoder's own failure, else nothing painted in a layer colour.
    ReadDiagnostics picture;
    std::unique_ptr<GroupShape> part = loadPicturePart(in, r.entry, &picture);
    if (part) return part;
    const std::string& path = r.path;
    // The last four characters are compared ignoring case, so "LOGO.ICO" counts as an icon.
    if (path.size() >= 4 && equalNoCase(std::string_view(path).substr(path.size() - 4), ".ico"))
        d.fail(ReadProblem::PictureUnreadable, "icons are not read");
    else if (picture.failed())
        d.merge(picture);
    else
        d.fail(ReadProblem::NothingForHost, "no area of the picture is painted in a colour that goes to a layer");
    return nullptr;
}

// In the order recognition tries them: a KiCad 6-9 file before the looser
// KiCad 5 test, which also takes any "(kicad_pcb " line.
const LibraryKindRow kRows[] = {
    {NativeLibrary, "NativeLibrary", nativeLine, listNative, loadNative, true, false},
    {EagleLibrary, "EagleLibrary", eagleLine, listEagle, loadEagle, true, false},
    {KicadLegacyLibrary, "KicadLegacyLibrary", legacyLine, listLegacy, loadLegacy, true, false},
    {KicadFootprintLibrary, "KicadFootprintLibrary", footprintLine, listFootprints, loadFootprint, true, false},
    {KicadSexprLibrary, "KicadSexprLibrary", moduleLine, listModules, loadModule, true, true},
    // Listed by the online chooser from its cached archive, never from a path.
    {OnlineLibrary, "OnlineLibrary", nullptr, listNothing, loadArchived, false, false},
    {PictureFile, "PictureFile", nullptr, listPictureFile, loadPictureFile, false, false},
    {KicadZipLibrary, "KicadZipLibrary", nullptr, listArchive, loadArchived, false, false},
    {KicadPrettyFolder, "KicadPrettyFolder", nullptr, listFolder, loadFromFolder, false, false},
};

}  // namespace

const LibraryKindRow* libraryKindRow(int kind) {
    // A linear search; with NoLibrary or any value no row has, it falls through to null.
    for (const LibraryKindRow& row : kRows)
        if (row.kind == kind) return &row;
    return nullptr;
}

LibraryKind kindOfLine(std::string_view line) {
    for (const LibraryKindRow& row : kRows)
        if (row.recognises && row.recognises(line)) return row.kind;
    return NoLibrary;
}

LibraryKind detectLibraryKind(LineReader& stream, const std::string& path) {
    // A picture is known from its name alone, before any line is read.
    if (isPictureFile(path)) return PictureFile;
    std::string_view line;
    for (int i = 0; i < 1000 && stream.nextPiece(line, 128); ++i) {
        // The zip signature counts only on the very first piece.
        if (i == 0 && startsWith(line, std::string_view("PK\x03\x04", 4))) return KicadZipLibrary;
        LibraryKind kind = kindOfLine(line);
        if (kind != NoLibrary) return kind;
        // KiCad 9 writes "(kicad_pcb" alone and its version on the next line.
        if (startsWithWord(line, "(kicad_pcb") && i + 1 < 1000 && stream.nextPiece(line, 128)) {
            ++i;
            if (boardVersion(line) >= kFirstFootprintBoard) return KicadFootprintLibrary;
            kind = kindOfLine(line);
            if (kind != NoLibrary) return kind;
        }
    }
    return NoLibrary;
}

const char* libraryKindName(int kind) {
    const LibraryKindRow* row = libraryKindRow(kind);
    // A kind with no row prints as "NoLibrary".
    return row ? row->name : "NoLibrary";
}

void listPartsOfKind(LibraryKind kind, LineReader& stream, const std::string& path, PartList& out,
                     ReadDiagnostics* diag) {
    // A kind with no row lists nothing and leaves out untouched.
    if (const LibraryKindRow* row = libraryKindRow(kind)) row->list(stream, path, out, diag);
}

}  // namespace tarv
