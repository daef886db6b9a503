#pragma once
// Why a listing or a load gave what it gave. Readers keep returning "no
// part" as null; beside that, each listing and load may fill one of these
// records: the first reason it gave up, with its line, and a count of the
// items it skipped. The viewer turns it into its status line, tarvlib into
// its stderr line.
#include <cstdint>
#include <string>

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
};

struct ReadDiagnostics {
    ReadProblem problem = ReadProblem::None;
    std::string detail;     // plain English, may be empty
    uint64_t line = 0;      // 1-based line of the problem, 0: none
    uint32_t skipped = 0;   // items passed over: malformed, or nothing the host can take

    // Keeps the first problem; a later one changes nothing.
    void fail(ReadProblem p, std::string why = std::string(), uint64_t at = 0) {
        if (problem != ReadProblem::None) return;
        problem = p;
        detail = std::move(why);
        line = at;
    }
    bool failed() const { return problem != ReadProblem::None; }
};

// The record as one English line without a line end, as tarvlib prints it
// on stderr ("cannot open: No such file or directory", "line 12: ...");
// empty when there is no problem.
std::string describeReadProblem(const ReadDiagnostics& d);

}  // namespace tarv
