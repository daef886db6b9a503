#include "readers/kicad_legacy/KicadLegacyReader.h"

namespace tarv {

// This format lists its parts but does not load them yet.
std::unique_ptr<GroupShape> loadKicadLegacyPart(LineReader&, const std::string&) { return nullptr; }

}  // namespace tarv
