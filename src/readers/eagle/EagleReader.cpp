#include "readers/eagle/EagleReader.h"

namespace tarv {

// This format lists its parts but does not load them yet.
std::unique_ptr<GroupShape> loadEaglePart(LineReader&, const std::string&) { return nullptr; }

}  // namespace tarv
