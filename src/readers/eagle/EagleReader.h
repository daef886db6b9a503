#pragma once
// Packages of Eagle XML libraries and boards.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/LineReader.h"
#include "model/Shape.h"
#include "readers/ReadDiagnostics.h"

namespace tarv {

// file: open in text mode at its start. None when the package is not found
// or yields no shape; diag (may be null) then says which, and counts the
// elements dropped. occurrence picks the package among those of the same
// name in file order (0: the first).
// The part is named with the decoded name (see decodeXmlEntities); the
// package is looked up by partName as it stands in the file.
std::unique_ptr<GroupShape> loadEaglePart(LineReader& file, const std::string& partName,
                                          uint32_t occurrence = 0, ReadDiagnostics* diag = nullptr);

// text with the XML entities &quot; &amp; &lt; &gt; &apos; and numeric ones
// (&#65; &#x41;, written as UTF-8 above 127) replaced by their characters;
// anything else, an unknown or broken entity included, stays as it is.
std::string decodeXmlEntities(std::string_view text);

}  // namespace tarv
