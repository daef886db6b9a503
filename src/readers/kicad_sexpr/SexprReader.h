#pragma once
// KiCad s-expression footprints (.kicad_mod) and boards (.kicad_pcb).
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

// file: open at its start. None when the module is not found or holds
// nothing usable; diag (may be null) then says which, and counts the items
// dropped. On a board occurrence picks one of the modules of that name, in
// file order (0: the first). With at (from the listing) the header is taken
// at that offset (occurrence unused), after the board's layer table at
// tableAt when the row's state says one stands before it; when the header
// is not there, none with NoSuchPart.
std::unique_ptr<GroupShape> readSexprModule(LineReader& file, const std::string& name,
                                            uint32_t occurrence = 0, ReadDiagnostics* diag = nullptr,
                                            const PartStart* at = nullptr,
                                            const PartStart* tableAt = nullptr);

// Lists the modules of file (at its start) into out, in file order: each
// "(module " line whose name the loader reads alike. On a board ("(kicad_pcb")
// each is a placement, labelled with its reference (its "(fp_text reference"
// text) and counted among the modules of the same name as the loader
// matches names (ignoring case). diag (may be null) counts the header lines
// passed over. Each row keeps where its header starts; the board's layer
// table, which the loader reads on its way, is the list's context.
void listSexprModules(LineReader& file, PartList& out, ReadDiagnostics* diag = nullptr);

// The module name the loader finds in a "(module " header line: behind the
// first colon up to the next blank, or without a colon from the first
// character up to a blank or control character. False for any other line.
bool sexprModuleName(std::string_view line, std::string_view& name);

}  // namespace tarv
