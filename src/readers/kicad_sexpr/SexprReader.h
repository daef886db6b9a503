#pragma once
// KiCad s-expression footprints (.kicad_mod) and boards (.kicad_pcb).
#include <memory>
#include <string>
#include <string_view>

#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

// file: open at its start. None when the module is not found or holds
// nothing usable.
std::unique_ptr<GroupShape> readSexprModule(LineReader& file, const std::string& name);

// The module name the loader finds in a "(module " header line: behind the
// first colon up to the next blank, or without a colon from the first
// character up to a blank or control character. False for any other line.
bool sexprModuleName(std::string_view line, std::string_view& name);

}  // namespace tarv
