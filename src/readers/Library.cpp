#include "readers/Library.h"

#include <algorithm>
#include <cerrno>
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

void listEagle(LineReader& in, PartList& out) {
    static const std::string_view tag = "<package name=\"";
    std::string_view line;
    // The pieces of the loader: a long line is cut at the same places, so
    // that every piece listed as a package is found again when it loads.
    while (in.nextPiece(line, eagle::kLineBuffer)) {
        if (!startsWith(line, tag)) continue;
        std::string_view rest = line.substr(tag.size());
        std::size_t quote = rest.find('"');
        if (quote == std::string_view::npos) continue;
        out.add(rest.substr(0, quote));
    }
}

void listLegacy(LineReader& in, PartList& out) {
    std::string_view line;
    while (in.nextPiece(line, kListBuffer)) {
        if (!startsWith(line, "$MODULE ")) continue;
        std::string_view name = withoutLineEnd(line.substr(8));
        // the loader reads the name as a C string: up to its first zero byte
        out.add(name.substr(0, name.find('\0')));
    }
}

void listSexpr(LineReader& in, PartList& out) {
    std::string_view line;
    std::string joined;
    while (in.nextPiece(line, kListBuffer)) {
        if (isBareModuleLine(line)) {
            if (!in.nextPiece(line, kListBuffer)) break;
            joined = joinedModuleLine(line);
            line = joined;
        }
        std::size_t p = 0;
        while (p < line.size() && (line[p] == ' ' || (line[p] >= '\t' && line[p] <= '\r'))) ++p;
        std::string_view rest = line.substr(p);
        if (!startsWithNoCase(rest, "(module ")) continue;
        rest = rest.substr(8);
        std::size_t start = 0;
        std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos) start = colon + 1;
        std::size_t blank = rest.find(' ', start);
        if (blank == std::string_view::npos) continue;
        std::string_view name = rest.substr(start, blank - start);
        // A name the loader reads otherwise (a control character in it, a
        // blank first) would be listed and never load: it is not listed.
        std::string_view loaded;
        if (!sexprModuleName(line, loaded) || loaded != name) continue;
        out.add(name);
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

void listPartsOfKind(LibraryKind kind, LineReader& stream, const std::string& path, PartList& out) {
    switch (kind) {
    case NativeLibrary: listNative(stream, out); break;
    case EagleLibrary: listEagle(stream, out); break;
    case KicadLegacyLibrary: listLegacy(stream, out); break;
    case KicadSexprLibrary: listSexpr(stream, out); break;
    case KicadFootprintLibrary:
        listKicad6Footprints(stream, [&out](std::string_view name) { out.add(name); });
        break;
    case PictureFile: out.add(listPicture(stream, path)); break;
    case KicadZipLibrary: listArchiveParts(path, out); break;
    case KicadPrettyFolder: listPrettyFolder(path, out); break;
    default: break;
    }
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
    auto less = [](const Entry& a, const Entry& b) {
        std::string_view ka = a.label.empty() ? a.name : a.label;
        std::string_view kb = b.label.empty() ? b.name : b.label;
        if (ka != kb) return partListLess(ka, kb);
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

std::string resolveLibraryPath(const std::string& text, const std::string& hostFolder) {
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) return text;
    return hostFolder + text;
}

ListedLibrary listParts(const std::string& libraryText, const std::string& hostFolder, PartList& entries,
                        ReadDiagnostics* diag) {
    ReadDiagnostics unused;
    ReadDiagnostics& d = diag ? *diag : unused;
    ListedLibrary listed;
    listed.path = resolveLibraryPath(libraryText, hostFolder);
    if (libraryText.empty()) return listed;
    if (isPrettyFolder(listed.path)) {
        listed.kind = KicadPrettyFolder;
        listPrettyFolder(listed.path, entries);
        entries.sort();
        if (entries.empty()) d.fail(ReadProblem::NoParts);
        return listed;
    }
    LineReader in;
    if (!in.open(listed.path, LineReader::Mode::Raw)) {
        d.fail(ReadProblem::CannotOpen, std::strerror(errno));
        return listed;
    }
    listed.kind = detectLibraryKind(in, listed.path);
    if (listed.kind == NoLibrary) {
        d.fail(ReadProblem::NotALibrary);
        return listed;
    }
    in.rewind();
    listPartsOfKind(listed.kind, in, listed.path, entries);
    entries.sort();
    if (entries.empty()) d.fail(ReadProblem::NoParts);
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
std::unique_ptr<GroupShape> readPart(int kind, const std::string& path, const std::string& entry,
                                     ReadDiagnostics& diag) {
    if (kind == NativeLibrary) return loadNativePart(path, entry);
    if (kind == OnlineLibrary || kind == KicadZipLibrary) return readArchiveFootprint(path, entry, &diag);
    if (kind == KicadPrettyFolder) return loadPrettyFolderPart(path, entry);
    LineReader in;
    if (!in.open(path, LineReader::Mode::Text)) return nullptr;
    switch (kind) {
    case EagleLibrary: return loadEaglePart(in, entry);
    case KicadLegacyLibrary: return loadKicadLegacyPart(in, entry);
    case KicadSexprLibrary: return readSexprModule(in, entry);
    case KicadFootprintLibrary: return loadKicad6Footprint(in, entry);
    case PictureFile: return loadPicturePart(in, entry);
    default: return nullptr;  // online libraries have their own loader
    }
}
}  // namespace

std::unique_ptr<GroupShape> loadPart(int kind, const std::string& path, const std::string& entry,
                                     std::string* why, bool* crcError, ReadDiagnostics* diag) {
    PartBudget budget;
    ReadDiagnostics archive;  // what an archive says about its entry
    std::unique_ptr<GroupShape> part = readPart(kind, path, entry, archive);
    if (crcError) *crcError = archive.problem == ReadProblem::CrcError;
    if (budget.exceeded()) {
        if (why) *why = budget.reason();
        if (diag) diag->fail(ReadProblem::TooLarge, budget.reason());
        return nullptr;  // a part cut short is no part
    }
    if (diag && !part) {
        if (archive.failed()) diag->fail(archive.problem, archive.detail);
        else diag->fail(ReadProblem::NoSuchPart);
    }
    return part;
}

std::unique_ptr<GroupShape> loadListedPart(const ListedLibrary& library, const PartList& list, std::size_t i,
                                           ReadDiagnostics* diag) {
    if (i >= list.size()) {
        if (diag) diag->fail(ReadProblem::NoSuchPart);
        return nullptr;
    }
    return loadPart(library.kind, library.path, std::string(list[i]), nullptr, nullptr, diag);
}

}  // namespace tarv
