#pragma once
// Recognising a library file by its first lines, listing its parts and
// handing one listed entry to the reader of its kind.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/FileSystem.h"
#include "base/LargeMemory.h"
#include "base/LineReader.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/LibraryKind.h"
#include "readers/PartStart.h"

namespace tarv {

// The name ends, ignoring case, in .bmp, .gif, .jpg, .ico, .png or .jpeg.
bool isPictureFile(const std::string& path);

// Sniffs at most 1000 lines of at most 127 characters.
LibraryKind detectLibraryKind(LineReader& stream, const std::string& path);

// The kind's name as the command line prints it ("NativeLibrary", ...).
const char* libraryKindName(int kind);

// The raw entries of a part list. Names are packed into large blocks that
// never move, so a list of hundreds of thousands of names costs little more
// memory than the names themselves. An entry is the name the reader looks
// up; a board's placement also carries its label (the reference designator,
// empty when the board gives none) and which placement of that name it is,
// so that loading the row loads that very placement. A lister that reads
// a file from its start also gives each entry where it starts (one word
// per entry), so that loading the row seeks there.
class PartList {
public:
    void add(std::string_view name) { add(name, {}, 0, nullptr); }
    // A board placement: label shown before the name, occurrence counting
    // the earlier placements of the same name in file order (0: the first).
    void add(std::string_view name, std::string_view label, uint32_t occurrence) {
        add(name, label, occurrence, nullptr);
    }
    // The same with where the part starts (at may be null: not known; an
    // offset of LineReader::kNoOffset, past 2^48 or past what a long holds
    // is not kept either).
    void add(std::string_view name, std::string_view label, uint32_t occurrence, const PartStart* at);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view operator[](std::size_t i) const { return entries_[i].name(); }
    std::string_view label(std::size_t i) const { return entries_[i].label(); }
    uint32_t occurrence(std::size_t i) const { return entries_[i].occurrence; }
    // Where entry i starts; false when that is not known, or when the
    // format's own lookup of the entry would find another part there.
    bool start(std::size_t i, PartStart& at) const;
    // Puts the entries in list order: by label where there is one, else by
    // name, then by name (partListLess) and occurrence. Labels and names are
    // compared by naturalLess when any entry has a label (a board), by
    // partListLess otherwise (a library, as the sorted list box has it).
    void sort();
    std::vector<std::string> toStrings() const;

    // ---- for the listers: what the loader's lookup sees besides the rows ----
    // A header the loader's lookup compares with the wanted name but that is
    // no row (a nested group, a prefix in another case): a row of the same
    // key may be found there by the lookup, so it keeps no start.
    void shadow(std::string_view key, bool foldCase) { shadows_.push_back(keyHash(key, foldCase)); }
    // The same for every header whose key begins with a blank (the host's
    // special groups, " TEXT" and its kin, which are many): rows whose key
    // begins with one keep no start.
    void shadowBlankKeys() { blankShadows_ = true; }
    // Every row forgets its start: each load looks its part up from the top.
    void dropStarts();
    // Rows added from now on keep no start (a file the index cannot follow).
    void closeIndex() { indexClosed_ = true; }
    // The rows are a board's placements, not a library's parts (the status
    // line names the file so).
    void markBoard() { board_ = true; }
    bool board() const { return board_; }
    // One text the loads of this list need from before their parts (a board's
    // layer table): where it starts; rows say in their state whether it applies.
    void setContext(const PartStart& at);
    bool context(PartStart& at) const;
    // The library file as it was listed: a row's start and the context are
    // only used while the file still has this stamp (a file rewritten since,
    // even to the same length, is looked up from the top).
    void setStamp(const FileStamp& stamp) {
        stamp_ = stamp;
        hasStamp_ = true;
    }
    bool stampHolds(const std::string& path) const;
    // After sort: entries of the same key (the name, folded when the format
    // matches names ignoring case) and occurrence all start where the first
    // of them in the file does, since the lookup finds that one; a row with
    // a shadow of its key keeps no start. Forgets the shadows.
    void settleStarts(bool foldCase);
    // The key hash of a name as shadow and settleStarts compare it.
    static uint64_t keyHash(std::string_view name, bool foldCase);

private:
    // 32 bytes: a list of 200,000 rows is written into little fresh memory.
    struct Entry {
        const char* text;  // the name, the label right after it
        uint32_t nameSize;
        uint32_t labelSize;
        uint32_t occurrence;
        uint64_t start;  // packed PartStart: offset + 1, state in the top 16 bits; 0: none
        std::string_view name() const { return std::string_view(text, nameSize); }
        std::string_view label() const { return std::string_view(text + nameSize, labelSize); }
    };
    void dropShadowedStarts(bool foldCase);

    ByteArena texts_;  // each entry's name with its label right after it
    std::vector<Entry, LargeAllocator<Entry>> entries_;
    std::vector<uint64_t> shadows_;  // key hashes
    uint64_t context_ = 0;  // packed like Entry::start
    FileStamp stamp_;
    bool hasStamp_ = false;
    bool indexClosed_ = false;
    bool board_ = false;
    bool blankShadows_ = false;
};

// Counts a board's placements by name in file order, so that a listed row
// knows which of the footprints of its name it is, as the loader counts them.
// A board of thousands of placements has as many names: they are counted in
// one open table, their bytes kept in large blocks, not a node each.
class PlacementCounter {
public:
    // How often name was given before (names compared byte for byte: a
    // reader that matches names ignoring case folds them first).
    uint32_t next(std::string_view name);

private:
    struct Slot {
        const char* text = nullptr;  // null: an empty slot
        uint32_t size = 0;
        uint32_t count = 0;
        uint64_t hash = 0;
    };
    void grow();

    std::vector<Slot, LargeAllocator<Slot>> slots_;  // a power of two, at most half full
    std::size_t used_ = 0;
    ByteArena names_;
};

// The entries a library of the given kind lists, in file order. The stream
// is read from its current position in pieces of at most 255 characters.
// diag (may be null) counts the entries passed over because they could not
// be loaded again, and may say why a listing stopped early.
void listPartsOfKind(LibraryKind kind, LineReader& stream, const std::string& path, PartList& out,
                     ReadDiagnostics* diag = nullptr);

// The order of the sorted part list: case-insensitive on the bytes, ties by
// the raw bytes.
bool partListLess(std::string_view a, std::string_view b);
// The order people count in: runs of digits compare by their value (R2
// before R10, R01 beside R1), other bytes as partListLess does; ties by
// partListLess.
bool naturalLess(std::string_view a, std::string_view b);

// A text with '/' or '\' is a path; any other text is a file in hostFolder.
std::string resolveLibraryPath(const std::string& text, const std::string& hostFolder);

// The library a listing found: its resolved path and its kind.
struct ListedLibrary {
    std::string path;
    LibraryKind kind = NoLibrary;
};

// The kind of the library at path: a ".pretty" folder, or a file by its
// first lines. NoLibrary when it does not open, is empty or is of no known
// kind; diag (may be null) then says which (CannotOpen with the system's
// reason or "it is a folder ...", EmptyFile, NotALibrary).
LibraryKind detectLibraryAt(const std::string& path, ReadDiagnostics* diag = nullptr);

// Resolves the library text against hostFolder and returns the entries in
// list order with the library they came from. A file that does not open, or
// an empty text, lists nothing (kind NoLibrary).
// diag (may be null) says why nothing was listed (no problem is set when
// entries were listed, nor for an empty text) and counts the entries passed
// over.
ListedLibrary listParts(const std::string& libraryText, const std::string& hostFolder, PartList& entries,
                        ReadDiagnostics* diag = nullptr);
std::vector<std::string> listParts(const std::string& libraryText, const std::string& hostFolder = std::string());

// The entry as the list shows it: an Eagle name with its XML entities
// decoded (the entry itself stays the key the reader looks up).
std::string partDisplayName(int kind, std::string_view entry);
// Row i of the list as shown: a placement's label, two blanks and the
// name, or the name alone; raw bytes apart from partDisplayName's decoding.
std::string partRowText(int kind, const PartList& list, std::size_t i);

// Opens path and calls the reader of kind with the entry text (on a board,
// the first placement of that name). Online libraries and zip archives read
// their archive at path; crcError (may be null) then reports an entry whose
// data fail their CRC-32. A picture is converted with the process-wide
// picture settings. A part that goes over a bound of PartBudget gives none,
// and why says which bound. diag (may be null) says why there is no part
// and counts the items the reader dropped (also when there is one).
std::unique_ptr<GroupShape> loadPart(int kind, const std::string& path, const std::string& entry,
                                     std::string* why = nullptr, bool* crcError = nullptr,
                                     ReadDiagnostics* diag = nullptr);

// Loads row i of a list made by listParts of library: the placement the row
// stands for. diag (may be null) says why there is no part (never
// NoSuchPart for a row of a list just made, unless the file changed since)
// and counts the items the reader dropped.
std::unique_ptr<GroupShape> loadListedPart(const ListedLibrary& library, const PartList& list, std::size_t i,
                                           ReadDiagnostics* diag = nullptr);
// The same with the library file kept open in file between calls (opened by
// the first): rows loaded in list order then read the file about once,
// rather than a buffer's worth per row.
std::unique_ptr<GroupShape> loadListedPart(const ListedLibrary& library, const PartList& list, std::size_t i,
                                           ReadDiagnostics* diag, LineReader& file);

}  // namespace tarv
