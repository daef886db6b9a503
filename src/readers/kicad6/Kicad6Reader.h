#pragma once
// KiCad 6 to 9 footprints ("(footprint" files) and boards ("(kicad_pcb"
// from version 20210000 on), read with the same mapping as KiCad 5 files.
// The file is streamed: only the footprint being loaded is held in memory.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

// Calls add with the name of every complete footprint, in file order: the
// name without quotes and without a library nickname ("lib:" in front).
// Names that are empty, longer than 255 bytes or hold control characters
// are left out, since they could not be picked and loaded again.
void listKicad6Footprints(LineReader& file, const std::function<void(std::string_view)>& add);

// The first footprint whose listed name equals name, or none when there is
// no such footprint, it is damaged (unterminated) or holds nothing usable.
std::unique_ptr<GroupShape> loadKicad6Footprint(LineReader& file, const std::string& name);

}  // namespace tarv
