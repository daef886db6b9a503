#pragma once
// The table of library kinds: for each kind its name, how its first lines
// are recognised, its lister and its loader, and whether it streams (is
// read as one file from its top, so that its rows keep where they start).
// Recognition, listing and loading all go through this table: a new kind
// is one row here and a reader of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/LineReader.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/LibraryKind.h"
#include "readers/PartStart.h"

namespace tarv {

class PartList;

// One part to load: the entry text, which placement of that name it is,
// and, from the listing, where it starts and where the list's context (a
// board's layer table) starts; both may be null.
struct PartRequest {
    const std::string& path;
    const std::string& entry;
    uint32_t occurrence = 0;
    const PartStart* at = nullptr;
    const PartStart* context = nullptr;
    // The library file already open in text mode, lent by a caller that
    // loads many rows in file order (may be null): a start within what it
    // has buffered needs no read.
    LineReader* file = nullptr;
};

struct LibraryKindRow {
    LibraryKind kind;
    const char* name;  // as the command line prints it
    // True when a sniffed line (at most 127 characters) names this kind;
    // null for a kind not told by its lines. Rows are tried in table order.
    bool (*recognises)(std::string_view line);
    // Lists the parts of the library at path (in: open in raw mode at its
    // start, unless the kind reads path itself) into out, in file order.
    void (*list)(LineReader& in, const std::string& path, PartList& out, ReadDiagnostics* diag);
    // The part of r, or none with the reason in d.
    std::unique_ptr<GroupShape> (*load)(const PartRequest& r, ReadDiagnostics& d);
    bool streams;     // rows keep where their parts start
    bool foldsNames;  // the lookup matches names ignoring case
};

// The row of kind, or null for NoLibrary and values of no kind.
const LibraryKindRow* libraryKindRow(int kind);
// The kind whose recognises takes line, in table order; NoLibrary if none.
LibraryKind kindOfLine(std::string_view line);

}  // namespace tarv
