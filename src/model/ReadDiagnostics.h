#pragma once
// Why a listing or a load gave what it gave. Readers keep returning "no
// part" as null; beside that, each listing and load may fill one of these
// records: the first reason it gave up, with its line, and a count of the
// items it skipped. The viewer turns it into its status line, tarvlib into
// its stderr line.
#include <cstdint>
#include <string>
#include <vector>

namespace tarv {

enum class ReadProblem : int {
    None = 0,
    CannotOpen,      // the file or folder does not open; detail: the system's reason
    NotALibrary,     // no format is recognised in its first lines
    NoParts,         // a library that lists no part
    NoSuchPart,      // the entry is not (or no longer) in the library
    EmptyPart,       // the part is there and holds nothing at all
    NothingForHost,  // the part holds only items the host editor cannot take
    Damaged,         // the part's text is damaged; detail says how, line where
    TooLarge,        // the part goes over a bound of its budget; detail says which
    CrcError,        // an archive entry's data fail their CRC-32
    PictureUnreadable,  // a picture file that does not decode (an icon, a damaged file)
    NoLayerAssigned,    // a picture none of whose colours goes to a layer
    Unsupported,        // a form the reader does not take (a zip compression method); detail names it
    OutOfMemory,        // memory ran out while reading
    EmptyFile,          // the file holds no byte at all
};

// Items of one kind a reader passed over, to say which were skipped and why.
struct SkippedKind {
    std::string what;         // one item as the reader names it ("fp_text item", "<smd> element")
    bool unreadable = false;  // its text is damaged or out of range; else the host cannot take it
    uint32_t count = 0;
};
// The kinds a record keeps; items of further kinds are only counted.
constexpr std::size_t kMaxSkippedKinds = 8;

struct ReadDiagnostics {
    ReadProblem problem = ReadProblem::None;
    std::string detail;     // plain English, may be empty
    uint64_t line = 0;      // 1-based line of the problem, 0: none
    uint32_t skipped = 0;   // items passed over: malformed, or nothing the host can take
    uint32_t malformed = 0; // of the skipped items, those whose text is damaged or out of range
    std::vector<SkippedKind> skippedKinds;  // the skipped items by kind, most first in the text
    uint32_t adjusted = 0;  // items drawn larger than they are: below the host's smallest size
    uint32_t joined = 0;    // rectangles joined into filled areas (the strips of a logo)

    // Keeps the first problem; a later one changes nothing.
    void fail(ReadProblem p, std::string why = std::string(), uint64_t at = 0) {
        if (problem != ReadProblem::None) return;
        problem = p;
        detail = std::move(why);
        line = at;
    }
    bool failed() const { return problem != ReadProblem::None; }
    // Adds count items of one kind to skippedKinds (not to skipped).
    void noteSkipped(const std::string& what, bool unreadable, uint32_t count);
    // Takes over another record: its problem unless this one has one, and its counts.
    void merge(const ReadDiagnostics& from) {
        if (from.failed()) fail(from.problem, from.detail, from.line);
        skipped += from.skipped;
        malformed += from.malformed;
        for (const SkippedKind& k : from.skippedKinds) noteSkipped(k.what, k.unreadable, k.count);
        adjusted += from.adjusted;
        joined += from.joined;
    }
};

// The record as one English line without a line end, as tarvlib prints it
// on stderr ("cannot open: No such file or directory", "line 12: ...");
// empty when there is no problem. A failed load that skipped items ends
// with their count ("... (3 items skipped)").
std::string describeReadProblem(const ReadDiagnostics& d);

// The skipped items by kind and why, without their total ("12 fp_text items
// the host editor cannot take, 7 unreadable fp_poly items"); empty when none
// was skipped.
std::string describeSkippedKinds(const ReadDiagnostics& d);
// "1 item skipped: ..." or "19 items skipped: ..." (the kinds as above).
std::string describeSkipped(const ReadDiagnostics& d);

// What became of the items of one part as a reader went through them. An
// item is what the format draws (a pad, a line, a text ...); descriptions,
// attributes and placements are none.
class ItemTally {
public:
    // An item the host cannot take: on a layer it has no counterpart for,
    // or of a kind it does not draw (a trapezoid pad, an Eagle text).
    // what names one ("fp_text item").
    void foreign(const char* what = "item");
    // An item whose text cannot be read or whose values are out of range;
    // what names it ("<smd> element"), line is 1-based (0: unknown). The
    // first one is remembered.
    void malformed(const char* what, uint64_t line);
    // An item drawn at the host's smallest size because it is smaller.
    void adjusted() { ++adjusted_; }
    // Rectangles joined into one filled area.
    void joined(uint32_t count) { joined_ += count; }
    uint32_t skipped() const { return foreign_ + malformed_; }

    // Adds the counts to diag and, when the part came out empty, the reason:
    // Damaged at the first malformed item, else NothingForHost when items
    // were skipped, else EmptyPart. diag may be null.
    void settle(ReadDiagnostics* diag, bool partEmpty) const;

private:
    uint32_t foreign_ = 0;
    uint32_t malformed_ = 0;
    struct Kind {
        const char* what;
        bool unreadable;
        uint32_t count;
    };
    void count(const char* what, bool unreadable);
    Kind kinds_[kMaxSkippedKinds] = {};
    std::size_t kindCount_ = 0;
    uint32_t adjusted_ = 0;
    uint32_t joined_ = 0;
    const char* firstWhat_ = nullptr;
    uint64_t firstLine_ = 0;
};

}  // namespace tarv
