#pragma once
// The host editor's own library text format: "[Libraries]" with
// GROUP: ... ENDGR: blocks of LAND:, LINE:, ARC: and RECT: records.
#include <memory>
#include <string>

#include "base/LineReader.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/PartStart.h"

namespace tarv {

class PartList;

// Finds the line "GROUP:" + listedText and reads that part; none when the
// file does not open, the line does not occur or the part holds nothing.
// diag (may be null) says which, and counts the records that were dropped.
// With at (from the listing), the header line is taken at that offset;
// when it is not there, the result is none with NoSuchPart.
std::unique_ptr<GroupShape> loadNativePart(const std::string& path, const std::string& listedText,
                                           ReadDiagnostics* diag = nullptr, const PartStart* at = nullptr);
// The same from a file already open in text mode: at its current place
// without at, else at that offset.
std::unique_ptr<GroupShape> loadNativePart(LineReader& in, const std::string& listedText,
                                           ReadDiagnostics* diag = nullptr, const PartStart* at = nullptr);

// Lists the top-level groups of the part section of in (at its start), in
// file order, each with where its header line starts; the other "GROUP:"
// lines are told to out as shadows, since the lookup finds them too.
void listNativeParts(LineReader& in, PartList& out);

// Reads a group whose header line (line end removed) was just read. tally
// (may be null) counts the records dropped, with the line of the first.
std::unique_ptr<GroupShape> readGroup(LineReader& in, const std::string& header,
                                      ItemTally* tally = nullptr);

}  // namespace tarv
