#pragma once
// The host editor's own library text format: "[Libraries]" with
// GROUP: ... ENDGR: blocks of LAND:, LINE:, ARC: and RECT: records.
#include <memory>
#include <string>

#include "base/LineReader.h"
#include "model/Shape.h"
#include "readers/ReadDiagnostics.h"

namespace tarv {

// Finds the line "GROUP:" + listedText and reads that part; none when the
// file does not open, the line does not occur or the part holds nothing.
// diag (may be null) says which, and counts the records that were dropped.
std::unique_ptr<GroupShape> loadNativePart(const std::string& path, const std::string& listedText,
                                           ReadDiagnostics* diag = nullptr);

// Reads a group whose header line (line end removed) was just read. tally
// (may be null) counts the records dropped, with the line of the first.
std::unique_ptr<GroupShape> readGroup(LineReader& in, const std::string& header,
                                      ItemTally* tally = nullptr);

}  // namespace tarv
