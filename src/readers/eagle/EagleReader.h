#pragma once
// Packages of Eagle XML libraries and boards.
#include <memory>
#include <string>

#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

// file: open in text mode at its start. None when the package is not found
// or yields no shape.
std::unique_ptr<GroupShape> loadEaglePart(LineReader& file, const std::string& partName);

}  // namespace tarv
