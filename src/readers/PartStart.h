#pragma once
// Where a listed part's text begins in its library file, so that loading
// the part can seek there instead of reading the file from its top.
#include <cstdint>

namespace tarv {

struct PartStart {
    // The raw byte offset of the part's first line (its header line, or the
    // "(" that opens it), as a raw reading of the file counts bytes.
    uint64_t offset = 0;
    // What the reader must know on arriving there that only the text before
    // the part tells (a unit in force, a layer table met); its meaning is
    // the reader's own, 0 for none.
    uint16_t state = 0;
};

}  // namespace tarv
