#pragma once
// KiCad 6 to 9 footprints ("(footprint" files) and boards ("(kicad_pcb"
// from version 20210000 on), read with the same mapping as KiCad 5 files.
// The file is streamed: only the footprint being loaded is held in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/LineReader.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/PartStart.h"

namespace tarv {

class PartList;

// Adds every complete footprint to out, in file order: the name without
// quotes and without a library nickname ("lib:" in front). Names that are
// empty, longer than 255 bytes or hold control characters are left out,
// since they could not be picked and loaded again (diag, may be null, counts
// them). On a board each footprint is a placement, labelled with its
// reference (its "Reference" property or "fp_text reference") and counted
// among the footprints of the same name. A footprint whose end is missing
// ends the listing; diag then says so when nothing was listed. Each row
// keeps where its footprint's "(" stands and the depth and board it is
// in there; the board's layer table is the list's context.
void listKicad6Footprints(LineReader& file, PartList& out, ReadDiagnostics* diag = nullptr);

// The footprint whose listed name equals name (on a board the occurrence-th
// of them in file order, 0: the first), or none when there is no such
// footprint, it is damaged (unterminated) or holds nothing usable; diag (may
// be null) then says which, and counts the items dropped. With at (from the
// listing) the footprint is taken at that offset (occurrence unused), after
// the layer table at layersAt when at's state says one applies; when it is
// not there, none with NoSuchPart.
std::unique_ptr<GroupShape> loadKicad6Footprint(LineReader& file, const std::string& name,
                                                uint32_t occurrence = 0,
                                                ReadDiagnostics* diag = nullptr,
                                                const PartStart* at = nullptr,
                                                const PartStart* layersAt = nullptr);

}  // namespace tarv
