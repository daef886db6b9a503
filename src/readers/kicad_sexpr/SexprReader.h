#pragma once
// KiCad s-expression footprints (.kicad_mod) and boards (.kicad_pcb).
#include <memory>
#include <string>

#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

// file: open at its start. None when the module is not found or holds
// nothing usable.
std::unique_ptr<GroupShape> readSexprModule(LineReader& file, const std::string& name);

}  // namespace tarv
