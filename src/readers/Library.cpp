#include "readers/Library.h"

#include <algorithm>
#include <cstring>

#include "base/TextUtil.h"
#include "bitmap/BitmapConversion.h"
#include "config/HostConfig.h"
#include "model/PartBudget.h"
#include "readers/eagle/EagleReaderInternal.h"
#include "readers/eagle/EagleReader.h"
#include "readers/kicad6/Kicad6Reader.h"
#include "readers/kicad_legacy/KicadLegacyReader.h"
#include "readers/kicad_sexpr/SexprInternal.h"
#include "readers/kicad_sexpr/SexprReader.h"
#include "readers/kicad_sexpr/PrettyFolder.h"
#include "readers/native/NativeReader.h"
#include "readers/zip/ZipArchive.h"

namespace tarv {

namespace {

constexpr std::size_t kListBuffer = 256;

void listNative(LineReader& in, PartList& out) {
    std::string_view line;
    bool inSection = false;
    while (!inSection) {
        if (!in.nextPiece(line, kListBuffer)) return;
        inSection = startsWith(line, "[Libraries]");
    }
    int depth = 0;
    while (in.nextPiece(line, kListBuffer)) {
        if (!line.empty() && line[0] == '[') break;
        if (startsWith(line, "GROUP:")) {
            if (depth == 0) {
                std::string_view name = withoutLineEnd(line.substr(6));
                // a C string ends at its first zero byte
                name = name.substr(0, std::min(name.find('\0'), std::size_t(127)));
                out.add(name);
            }
            ++depth;
        } else if (startsWith(line, "ENDGR:")) {
            if (depth > 0) --depth;
        }
    }
}

// Eagle packages. A board embeds the libraries its elements use, and two of
// them may hold packages of the same name: on a board each row carries which
// of those it is, so that it loads its own. (An element only points at a
// package, without shapes of its own, so the packages are the rows.)
void listEagle(LineReader& in, PartList& out, ReadDiagnostics* diag) {
    static const std::string_view tag = "<package name=\"";
    std::string_view line;
    // A board says so before its first package; a library's packages are
    // not counted (its names are unique, and a repeated one loads its first).
    bool board = false, packagesMet = false;
    PlacementCounter placements;
    // The pieces of the loader: a long line is cut at the same places, so
    // that every piece listed as a package is found again when it loads.
    while (in.nextPiece(line, eagle::kLineBuffer)) {
        if (!startsWith(line, tag)) {
            if (!packagesMet && (startsWith(line, "<board>") || startsWith(line, "<board ")))
                board = true;
            continue;
        }
        packagesMet = true;
        std::string_view rest = line.substr(tag.size());
        std::size_t quote = rest.find('"');
        if (quote == std::string_view::npos) {
            if (diag) ++diag->skipped;
            continue;
        }
        const std::string_view name = rest.substr(0, quote);
        out.add(name, std::string_view(), board ? placements.next(name) : 0);
    }
}

}  // namespace

bool isPictureFile(const std::string& path) {
    if (path.size() < 4) return false;
    std::string_view tail = std::string_view(path).substr(path.size() - 4);
    return equalNoCase(tail, ".bmp") || equalNoCase(tail, ".gif") || equalNoCase(tail, ".jpg") ||
           equalNoCase(tail, ".ico") || equalNoCase(tail, ".png") ||
           (path.size() >= 5 && equalNoCase(std::string_view(path).substr(path.size() - 5), ".jpeg"));
}

namespace {

// A keyword at the start of line that the next character ends (white space,
// a quote or the end of the piece).
bool startsWithWord(std::string_view line, std::string_view word) {
    if (!startsWithNoCase(line, word)) return false;
    if (line.size() == word.size()) return true;
    const char c = line[word.size()];
    return c == ' ' || c == '"' || (c >= '\t' && c <= '\r');
}

// The board format version of "(version N" in line, or -1.
long boardVersion(std::string_view line) {
    const std::size_t at = line.find("(version ");
    if (at == std::string_view::npos) return -1;
    long v = 0;
    std::size_t p = at + 9;
    while (p < line.size() && line[p] == ' ') ++p;
    const std::size_t digits = p;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9' && v < 100000000)
        v = v * 10 + (line[p++] - '0');
    return p == digits ? -1 : v;
}

// KiCad 6 boards are version 20211014; the format changed in 2021.
constexpr long kFirstFootprintBoard = 20210000;

LibraryKind kindOfLine(std::string_view line) {
    if (startsWithNoCase(line, "[Libraries]")) return NativeLibrary;
    if (startsWithNoCase(line, "<eagle ")) return EagleLibrary;
    if (startsWithNoCase(line, "PCBNEW-BOARD ") || startsWithNoCase(line, "PCBNEW-LibModule"))
        return KicadLegacyLibrary;
    if (startsWithWord(line, "(footprint")) return KicadFootprintLibrary;
    if (startsWithNoCase(line, "(kicad_pcb ") && boardVersion(line) >= kFirstFootprintBoard)
        return KicadFootprintLibrary;
    if (startsWithNoCase(line, "(module ") || startsWithNoCase(line, "(kicad_pcb ") ||
        (startsWithNoCase(line, "(module") && isBareModuleLine(line)))
        return KicadSexprLibrary;
    return NoLibrary;
}

}  // namespace

LibraryKind detectLibraryKind(LineReader& stream, const std::string& path) {
    if (isPictureFile(path)) return PictureFile;
    std::string_view line;
    for (int i = 0; i < 1000 && stream.nextPiece(line, 128); ++i) {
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
    switch (kind) {
    case NativeLibrary: return "NativeLibrary";
    case EagleLibrary: return "EagleLibrary";
    case KicadLegacyLibrary: return "KicadLegacyLibrary";
    case KicadSexprLibrary: return "KicadSexprLibrary";
    case OnlineLibrary: return "OnlineLibrary";
    case PictureFile: return "PictureFile";
    case KicadFootprintLibrary: return "KicadFootprintLibrary";
    case KicadZipLibrary: return "KicadZipLibrary";
    case KicadPrettyFolder: return "KicadPrettyFolder";
    default: return "NoLibrary";
    }
}

void listPartsOfKind(LibraryKind kind, LineReader& stream, const std::string& path, PartList& out,
                     ReadDiagnostics* diag) {
    switch (kind) {
    case NativeLibrary: listNative(stream, out); break;
    case EagleLibrary: listEagle(stream, out, diag); break;
    case KicadLegacyLibrary: listKicadLegacyModules(stream, out); break;
    case KicadSexprLibrary: listSexprModules(stream, out, diag); break;
    case KicadFootprintLibrary: listKicad6Footprints(stream, out, diag); break;
    case PictureFile: out.add(listPicture(stream, path)); break;
    case KicadZipLibrary:
        if (listArchiveParts(path, out) != 0 && diag) diag->fail(ReadProblem::CannotOpen, openFailure(path));
        break;
    case KicadPrettyFolder: listPrettyFolder(path, out, diag); break;
    default: break;
    }
}

uint32_t PlacementCounter::next(std::string_view name) {
    key_.assign(name);  // a name met before costs no allocation
    auto it = counts_.find(key_);
    if (it != counts_.end()) return it->second++;
    counts_.emplace(key_, 1);
    return 0;
}

std::string_view PartList::keep(std::string_view bytes) {
    // Needs no room, and there may be no block yet; the view still points
    // somewhere, as a list writer may hand it to fwrite.
    if (bytes.empty()) return std::string_view("", 0);
    if (blockUsed_ + bytes.size() > blockSize_) {
        // Blocks grow from 4 KiB to 1 MiB: a list of a few names stays small.
        const std::size_t next = std::min<std::size_t>(std::max<std::size_t>(2 * blockSize_, 4096),
                                                       std::size_t(1) << 20);
        blockSize_ = std::max(next, bytes.size());
        blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize_]));  // not cleared
        blockUsed_ = 0;
    }
    char* at = blocks_.back().get() + blockUsed_;
    std::memcpy(at, bytes.data(), bytes.size());
    blockUsed_ += bytes.size();
    return std::string_view(at, bytes.size());
}

void PartList::add(std::string_view name) { entries_.push_back(Entry{keep(name), {}, 0}); }

void PartList::add(std::string_view name, std::string_view label, uint32_t occurrence) {
    std::string_view kept = keep(name);
    entries_.push_back(Entry{kept, keep(label), occurrence});
}

void PartList::sort() {
    // A board's rows in the order of their references as people count them
    // (R2 before R10); a library's names as the sorted list box has them.
    const bool natural = std::any_of(entries_.begin(), entries_.end(),
                                     [](const Entry& e) { return !e.label.empty(); });
    auto less = [natural](const Entry& a, const Entry& b) {
        std::string_view ka = a.label.empty() ? a.name : a.label;
        std::string_view kb = b.label.empty() ? b.name : b.label;
        if (ka != kb) return natural ? naturalLess(ka, kb) : partListLess(ka, kb);
        if (a.name != b.name) return partListLess(a.name, b.name);
        return a.occurrence < b.occurrence;
    };
    // Libraries are often written in order already; then one pass suffices.
    if (std::is_sorted(entries_.begin(), entries_.end(), less)) return;
    std::sort(entries_.begin(), entries_.end(), less);
}

std::vector<std::string> PartList::toStrings() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.emplace_back(e.name);
    return out;
}

namespace {
// ASCII letters folded to lower case, every other byte as it is.
struct FoldTable {
    unsigned char map[256];
    FoldTable() {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
const FoldTable kFold;
}  // namespace

bool partListLess(std::string_view a, std::string_view b) {
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a.data());
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (pa[i] == pb[i]) continue;
        unsigned char ca = kFold.map[pa[i]], cb = kFold.map[pb[i]];
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The texts as sequences of characters (folded) and numbers (by value):
// negative, zero or positive.
int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[j]);
        if (isDigit(ca) && isDigit(cb)) {
            // Leading zeros aside, the longer run is the larger number.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && isDigit(static_cast<unsigned char>(b[ej]))) ++ej;
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            const int c = a.substr(i, ei - i).compare(b.substr(j, ej - j));
            if (c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        const unsigned char fa = kFold.map[ca], fb = kFold.map[cb];
        if (fa != fb) return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aLeft = i < a.size(), bLeft = j < b.size();
    return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

}  // namespace

bool naturalLess(std::string_view a, std::string_view b) {
    const int c = naturalCompare(a, b);
    return c != 0 ? c < 0 : partListLess(a, b);
}

std::string resolveLibraryPath(const std::string& text, const std::string& hostFolder) {
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) return text;
    return hostFolder + text;
}

namespace {

// Opens the library at path: a ".pretty" folder, or a file whose first lines
// tell its kind (in is then open on it). NoLibrary with the reason in d when
// it does not open, is empty or is of no kind known.
LibraryKind openLibrary(const std::string& path, LineReader& in, ReadDiagnostics& d) {
    if (isPrettyFolder(path)) return KicadPrettyFolder;
    if (!in.open(path, LineReader::Mode::Raw)) {
        std::string why = openFailure(path);
        if (why == "it is a folder") why += " (only KiCad .pretty folders are libraries)";
        d.fail(ReadProblem::CannotOpen, why);
        return NoLibrary;
    }
    const LibraryKind kind = detectLibraryKind(in, path);
    if (kind == NoLibrary) {
        std::string_view first;
        in.rewind();
        d.fail(in.nextBlock(first, 1) ? ReadProblem::NotALibrary : ReadProblem::EmptyFile);
    }
    return kind;
}

}  // namespace

LibraryKind detectLibraryAt(const std::string& path, ReadDiagnostics* diag) {
    ReadDiagnostics unused;
    LineReader in;
    return openLibrary(path, in, diag ? *diag : unused);
}

ListedLibrary listParts(const std::string& libraryText, const std::string& hostFolder, PartList& entries,
                        ReadDiagnostics* diag) {
    ListedLibrary listed;
    listed.path = resolveLibraryPath(libraryText, hostFolder);
    if (libraryText.empty()) return listed;  // nothing chosen: nothing to tell
    ReadDiagnostics found;
    LineReader in;
    listed.kind = openLibrary(listed.path, in, found);
    if (listed.kind != NoLibrary) {
        in.rewind();
        listPartsOfKind(listed.kind, in, listed.path, entries, &found);
        entries.sort();
        // A reason is why the list is empty; a listed library keeps its counts only.
        if (!entries.empty()) found.problem = ReadProblem::None;
        else if (!found.failed()) found.fail(ReadProblem::NoParts);
    }
    if (diag) diag->merge(found);
    return listed;
}

std::vector<std::string> listParts(const std::string& libraryText, const std::string& hostFolder) {
    PartList entries;
    listParts(libraryText, hostFolder, entries);
    return entries.toStrings();
}

std::string partDisplayName(int kind, std::string_view entry) {
    if (kind == EagleLibrary) return decodeXmlEntities(entry);
    return std::string(entry);
}

std::string partRowText(int kind, const PartList& list, std::size_t i) {
    std::string name = partDisplayName(kind, list[i]);
    if (list.label(i).empty()) return name;
    return std::string(list.label(i)) + "  " + name;
}

namespace {

// A picture with the process-wide settings. When it gives no part, a
// second look tells a picture that does not decode from one with nothing
// painted in a colour that goes to a layer.
std::unique_ptr<GroupShape> readPicturePart(LineReader& in, const std::string& path,
                                            const std::string& entry, ReadDiagnostics& d) {
    ReadDiagnostics picture;
    std::unique_ptr<GroupShape> part = loadPicturePart(in, entry, &picture);
    if (part) return part;
    if (path.size() >= 4 && equalNoCase(std::string_view(path).substr(path.size() - 4), ".ico"))
        d.fail(ReadProblem::PictureUnreadable, "icons are not read");
    else if (picture.failed())
        d.merge(picture);
    else
        d.fail(ReadProblem::NothingForHost, "no area of the picture is painted in a colour that goes to a layer");
    return nullptr;
}

std::unique_ptr<GroupShape> readPart(int kind, const std::string& path, const std::string& entry,
                                     uint32_t occurrence, ReadDiagnostics& d) {
    if (kind == NativeLibrary) return loadNativePart(path, entry, &d);
    if (kind == OnlineLibrary || kind == KicadZipLibrary) return readArchiveFootprint(path, entry, &d);
    if (kind == KicadPrettyFolder) return loadPrettyFolderPart(path, entry, &d);
    if (kind == NoLibrary) {
        d.fail(ReadProblem::NotALibrary);
        return nullptr;
    }
    LineReader in;
    if (!in.open(path, LineReader::Mode::Text)) {
        d.fail(ReadProblem::CannotOpen, openFailure(path));
        return nullptr;
    }
    switch (kind) {
    case EagleLibrary: return loadEaglePart(in, entry, occurrence, &d);
    case KicadLegacyLibrary: return loadKicadLegacyPart(in, entry, occurrence, &d);
    case KicadSexprLibrary: return readSexprModule(in, entry, occurrence, &d);
    case KicadFootprintLibrary: return loadKicad6Footprint(in, entry, occurrence, &d);
    case PictureFile: return readPicturePart(in, path, entry, d);
    default: d.fail(ReadProblem::NotALibrary); return nullptr;
    }
}

// Every load passes here: the reader runs inside a part budget, and a part
// that goes over a bound is no part, whatever the reader made of it.
std::unique_ptr<GroupShape> loadPartAt(int kind, const std::string& path, const std::string& entry,
                                       uint32_t occurrence, ReadDiagnostics& d, std::string* why) {
    PartBudget budget;
    ReadDiagnostics read;
    std::unique_ptr<GroupShape> part = readPart(kind, path, entry, occurrence, read);
    if (budget.exceeded()) {
        if (why) *why = budget.reason();
        // What the reader counted of a part cut short says nothing.
        read = ReadDiagnostics();
        read.fail(ReadProblem::TooLarge, budget.reason());
        part.reset();  // a part cut short is no part
    } else if (!part && !read.failed()) {
        read.fail(ReadProblem::NoSuchPart);  // every reader says why; this is a safety net
    } else if (part) {
        read.problem = ReadProblem::None;
    }
    d.merge(read);
    return part;
}

}  // namespace

std::unique_ptr<GroupShape> loadPart(int kind, const std::string& path, const std::string& entry,
                                     std::string* why, bool* crcError, ReadDiagnostics* diag) {
    ReadDiagnostics d;
    std::unique_ptr<GroupShape> part = loadPartAt(kind, path, entry, 0, d, why);
    if (crcError) *crcError = d.problem == ReadProblem::CrcError;
    if (diag) diag->merge(d);
    return part;
}

std::unique_ptr<GroupShape> loadListedPart(const ListedLibrary& library, const PartList& list, std::size_t i,
                                           ReadDiagnostics* diag) {
    ReadDiagnostics d;
    std::unique_ptr<GroupShape> part;
    if (i >= list.size())
        d.fail(ReadProblem::NoSuchPart);
    else
        part = loadPartAt(library.kind, library.path, std::string(list[i]), list.occurrence(i), d, nullptr);
    if (diag) diag->merge(d);
    return part;
}

}  // namespace tarv
