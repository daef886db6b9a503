#pragma once
// Modules of KiCad legacy libraries ("PCBNEW-LibModule") and boards
// ("PCBNEW-BOARD ").
#include <memory>
#include <string>

#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

std::unique_ptr<GroupShape> loadKicadLegacyPart(LineReader& file, const std::string& partName);

}  // namespace tarv
