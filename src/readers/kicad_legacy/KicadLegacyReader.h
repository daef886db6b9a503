#pragma once
// Modules of KiCad legacy libraries ("PCBNEW-LibModule") and boards
// ("PCBNEW-BOARD ").
#include <cstdint>
#include <memory>
#include <string>

#include "base/LineReader.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/PartStart.h"

namespace tarv {

class PartList;

// The module partName of file (open in text mode at its start); on a board
// occurrence picks one of the modules of that name, in file order (0: the
// first). None when it is not there or yields no shape; diag (may be null)
// then says which, and counts the items dropped. With at (from the
// listing) the module line is taken at that offset with the units its state
// names (occurrence unused); when it is not there, none with NoSuchPart.
std::unique_ptr<GroupShape> loadKicadLegacyPart(LineReader& file, const std::string& partName,
                                                uint32_t occurrence = 0,
                                                ReadDiagnostics* diag = nullptr,
                                                const PartStart* at = nullptr);

// Lists the modules of file (at its start) into out, in file order: every
// line beginning with "$MODULE " gives its name. On a board ("PCBNEW-BOARD"
// first) each is a placement, labelled with its reference (the text of its
// "T0" line) and counted among the modules of the same name. Each row
// keeps where its module line starts and the units in force there.
void listKicadLegacyModules(LineReader& file, PartList& out);

}  // namespace tarv
