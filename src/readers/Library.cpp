#include "readers/Library.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "base/TextUtil.h"
#include "model/PartBudget.h"
#include "readers/LibraryKinds.h"
#include "readers/eagle/EagleReader.h"
#include "readers/kicad_sexpr/PrettyFolder.h"

namespace tarv {

bool isPictureFile(const std::string& path) {
    if (path.size() < 4) return false;
    std::string_view tail = std::string_view(path).substr(path.size() - 4);
    return equalNoCase(tail, ".bmp") || equalNoCase(tail, ".gif") || equalNoCase(tail, ".jpg") ||
           equalNoCase(tail, ".ico") || equalNoCase(tail, ".png") ||
           (path.size() >= 5 && equalNoCase(std::string_view(path).substr(path.size() - 5), ".jpeg"));
}

uint32_t PlacementCounter::next(std::string_view name) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const uint64_t hash = std::hash<std::string_view>()(name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].text; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.hash == hash && std::string_view(slot.text, slot.size) == name) return slot.count++;
    }
    // A new name: its bytes kept (a name is a piece of a line, far below 4 GiB).
    slots_[i] = Slot{names_.keep(name), static_cast<uint32_t>(name.size()), 1, hash};
    ++used_;
    return 0;
}

void PlacementCounter::grow() {
    // Past a few hundred names straight to a large run, then doubling.
    const std::size_t n = slots_.size();
    std::vector<Slot, LargeAllocator<Slot>> old(n == 0 ? 256 : n == 256 ? 65536 : 2 * n);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.text) continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].text) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

namespace {

// A start in one word: offset + 1 in the low 48 bits (0: none), the state above.
constexpr uint64_t kOffsetBits = (uint64_t(1) << 48) - 1;

uint64_t packStart(const PartStart* at) {
    // LineReader::seek takes a long, 32 bits on Windows: a start past it is not kept.
    if (!at || at->offset >= kOffsetBits - 1 || at->offset > uint64_t(std::numeric_limits<long>::max())) return 0;
    return (at->offset + 1) | (uint64_t(at->state) << 48);
}

bool unpackStart(uint64_t packed, PartStart& at) {
    if ((packed & kOffsetBits) == 0) return false;
    at.offset = (packed & kOffsetBits) - 1;
    at.state = static_cast<uint16_t>(packed >> 48);
    return true;
}

}  // namespace

void PartList::add(std::string_view name, std::string_view label, uint32_t occurrence, const PartStart* at) {
    if (entries_.size() == entries_.capacity()) {
        // Past a few hundred rows straight to a large run, then doubling.
        const std::size_t large = kLargeRun / sizeof(Entry);
        const std::size_t n = entries_.size();
        entries_.reserve(n < 256 ? std::max<std::size_t>(16, 2 * n) : std::max(large, 2 * n));
    }
    // Names and labels are pieces of lines, far below 4 GiB.
    entries_.push_back(Entry{texts_.keep(name, label), static_cast<uint32_t>(name.size()),
                             static_cast<uint32_t>(label.size()), occurrence,
                             indexClosed_ ? 0 : packStart(at)});
}

bool PartList::start(std::size_t i, PartStart& at) const { return unpackStart(entries_[i].start, at); }

void PartList::dropStarts() {
    for (Entry& e : entries_) e.start = 0;
    context_ = 0;
}

void PartList::setContext(const PartStart& at) { context_ = packStart(&at); }

bool PartList::context(PartStart& at) const { return unpackStart(context_, at); }

bool PartList::stampHolds(const std::string& path) const {
    FileStamp now;
    return hasStamp_ && fileStampOf(path, now) && now == stamp_;
}

uint64_t PartList::keyHash(std::string_view name, bool foldCase) {
    // A collision only costs a row its start, never a wrong part.
    if (!foldCase) return std::hash<std::string_view>()(name);
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the folded bytes
    for (char c : name) {
        h ^= static_cast<unsigned char>(lowerAscii(c));
        h *= 1099511628211ull;
    }
    return h;
}

void PartList::settleStarts(bool foldCase) {
    auto sameKey = [foldCase](std::string_view a, std::string_view b) {
        return foldCase ? equalNoCase(a, b) : a == b;
    };
    // Rows of one key and occurrence stand together in list order: a
    // library's by name (folded names compare equal first), and a board's
    // occurrences tell its rows apart.
    for (std::size_t i = 0; i < entries_.size();) {
        std::size_t j = i + 1;
        while (j < entries_.size() && entries_[j].occurrence == entries_[i].occurrence &&
               sameKey(entries_[j].name(), entries_[i].name()))
            ++j;
        if (j - i > 1) {
            uint64_t first = 0;
            bool all = true;
            for (std::size_t k = i; k < j; ++k) {
                const uint64_t at = entries_[k].start;
                if ((at & kOffsetBits) == 0) all = false;
                else if (first == 0 || (at & kOffsetBits) < (first & kOffsetBits)) first = at;
            }
            // Without the start of every one, the first in the file is unknown.
            for (std::size_t k = i; k < j; ++k) entries_[k].start = all ? first : 0;
        }
        i = j;
    }
    if (blankShadows_)
        for (Entry& e : entries_)
            if (e.nameSize != 0 && e.text[0] == ' ') e.start = 0;
    if (!shadows_.empty()) dropShadowedStarts(foldCase);
    std::vector<uint64_t>().swap(shadows_);
}

void PartList::dropShadowedStarts(bool foldCase) {
    // A library's text groups or odd headers are many and rows rarely share
    // their keys: a bit table of the rows' keys leaves the few shadows that
    // may match, and a bit table of those the few rows to look up exactly.
    std::size_t bits = 1 << 16;
    while (bits < 64 * entries_.size() && bits < (std::size_t(1) << 24)) bits <<= 1;
    const uint64_t mask = bits - 1;
    std::vector<uint64_t> table(bits / 64);
    auto set = [&](uint64_t h) { table[(h & mask) >> 6] |= uint64_t(1) << (h & 63); };
    auto has = [&](uint64_t h) { return (table[(h & mask) >> 6] >> (h & 63)) & 1; };
    std::vector<uint64_t> rowKeys(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) set(rowKeys[i] = keyHash(entries_[i].name(), foldCase));
    std::vector<uint64_t> candidates;
    for (uint64_t h : shadows_)
        if (has(h)) candidates.push_back(h);
    if (candidates.empty()) return;
    std::sort(candidates.begin(), candidates.end());
    std::fill(table.begin(), table.end(), 0);
    for (uint64_t h : candidates) set(h);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (has(rowKeys[i]) && std::binary_search(candidates.begin(), candidates.end(), rowKeys[i]))
            entries_[i].start = 0;
}

void PartList::sort() {
    // A board's rows in the order of their references as people count them
    // (R2 before R10); a library's names as the sorted list box has them.
    const bool natural = std::any_of(entries_.begin(), entries_.end(),
                                     [](const Entry& e) { return e.labelSize != 0; });
    auto less = [natural](const Entry& a, const Entry& b) {
        std::string_view ka = a.labelSize == 0 ? a.name() : a.label();
        std::string_view kb = b.labelSize == 0 ? b.name() : b.label();
        if (ka != kb) return natural ? naturalLess(ka, kb) : partListLess(ka, kb);
        if (a.name() != b.name()) return partListLess(a.name(), b.name());
        return a.occurrence < b.occurrence;
    };
    // Libraries are often written in order already; then one pass suffices.
    if (std::is_sorted(entries_.begin(), entries_.end(), less)) return;
    std::sort(entries_.begin(), entries_.end(), less);
}

std::vector<std::string> PartList::toStrings() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.emplace_back(e.name());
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

// Eagle before 6.0 wrote binary files of 24-byte records, the first of
// type 0x10; a user with such a file needs to hear that it is Eagle's old
// form, not only that it is no library.
bool isEagleBinary(const std::string& path, std::string_view first) {
    const std::size_t dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.') return false;
    const std::string_view ext(path.c_str() + dot);
    const bool eagleName = equalNoCase(ext, ".lbr") || equalNoCase(ext, ".brd") || equalNoCase(ext, ".sch");
    return eagleName && !first.empty() && static_cast<unsigned char>(first[0]) == 0x10;
}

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
        if (!in.nextBlock(first, 1))
            d.fail(ReadProblem::EmptyFile);
        else if (isEagleBinary(path, first))
            d.fail(ReadProblem::NotALibrary, "Eagle's binary format (before Eagle 6) is not read; the file saved "
                                             "from Eagle 6 or later is XML, which is");
        else
            d.fail(ReadProblem::NotALibrary);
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
        // Taken before the listing reads the file: a change while it reads shows too.
        FileStamp stamp;
        if (fileStampOf(listed.path, stamp)) entries.setStamp(stamp);
        in.rewind();
        listPartsOfKind(listed.kind, in, listed.path, entries, &found);
        entries.sort();
        const LibraryKindRow* row = libraryKindRow(listed.kind);
        entries.settleStarts(row && row->foldsNames);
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

// Every load passes here: the reader runs inside a part budget, and a part
// that goes over a bound is no part, whatever the reader made of it.
std::unique_ptr<GroupShape> loadPartAt(int kind, const PartRequest& request, ReadDiagnostics& d,
                                       std::string* why) {
    PartBudget budget;
    ReadDiagnostics read;
    std::unique_ptr<GroupShape> part;
    if (const LibraryKindRow* row = libraryKindRow(kind))
        part = row->load(request, read);
    else
        read.fail(ReadProblem::NotALibrary);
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
    std::unique_ptr<GroupShape> part = loadPartAt(kind, PartRequest{path, entry}, d, why);
    if (crcError) *crcError = d.problem == ReadProblem::CrcError;
    if (diag) diag->merge(d);
    return part;
}

namespace {

std::unique_ptr<GroupShape> loadListed(const ListedLibrary& library, const PartList& list, std::size_t i,
                                       ReadDiagnostics* diag, LineReader* file) {
    ReadDiagnostics d;
    std::unique_ptr<GroupShape> part;
    if (i >= list.size()) {
        d.fail(ReadProblem::NoSuchPart);
    } else {
        const std::string entry(list[i]);
        PartRequest request{library.path, entry, list.occurrence(i)};
        request.file = file;
        PartStart at, context;
        // A start found in another version of the file may lead to another
        // part, or to the right one read with a stale context (a unit line
        // changed above it): only the file as listed is entered there.
        if (list.start(i, at) && list.stampHolds(library.path)) {
            // Straight to where the listing found the part. A load that gives
            // nothing there is done again from the top, as the format's lookup
            // defines it, so that a failure says what it says without the index.
            request.at = &at;
            request.context = list.context(context) ? &context : nullptr;
            part = loadPartAt(library.kind, request, d, nullptr);
            request.at = request.context = nullptr;
        }
        if (!part) {
            d = ReadDiagnostics();
            part = loadPartAt(library.kind, request, d, nullptr);
        }
    }
    if (diag) diag->merge(d);
    return part;
}

}  // namespace

std::unique_ptr<GroupShape> loadListedPart(const ListedLibrary& library, const PartList& list, std::size_t i,
                                           ReadDiagnostics* diag) {
    return loadListed(library, list, i, diag, nullptr);
}

std::unique_ptr<GroupShape> loadListedPart(const ListedLibrary& library, const PartList& list, std::size_t i,
                                           ReadDiagnostics* diag, LineReader& file) {
    // Opened for a row that kept its start (a reader that streams); an open
    // that fails leaves each load its own.
    PartStart at;
    const LibraryKindRow* row = libraryKindRow(library.kind);
    if (!file.isOpen() && row && row->streams && i < list.size() && list.start(i, at))
        file.open(library.path, LineReader::Mode::Text);
    return loadListed(library, list, i, diag, file.isOpen() ? &file : nullptr);
}

}  // namespace tarv
