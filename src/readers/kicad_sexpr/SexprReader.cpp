#include "readers/kicad_sexpr/SexprReader.h"

namespace tarv {

// This format lists its parts but does not load them yet.
std::unique_ptr<GroupShape> readSexprModule(LineReader&, const std::string&) { return nullptr; }

}  // namespace tarv
