#pragma once
// Packages of Eagle XML libraries and boards.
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

// file: open in text mode at its start. None when the package is not found
// or yields no shape; diag (may be null) then says which, and counts the
// elements dropped. occurrence picks the package among those of the same
// name in file order (0: the first).
// The part is named with the decoded name (see decodeXmlEntities); the
// package is looked up by partName as it stands in the file. With at (from
// the listing) the package line is taken at that offset, occurrence then
// unused; when it is not there, the result is none with NoSuchPart. A
// package needs nothing from the lines before it: its own lines are all
// the reader looks at.
std::unique_ptr<GroupShape> loadEaglePart(LineReader& file, const std::string& partName,
                                          uint32_t occurrence = 0, ReadDiagnostics* diag = nullptr,
                                          const PartStart* at = nullptr);

// Lists the packages of file (at its start) in file order, each with where
// its package line starts. A board embeds the libraries its elements use,
// and two of them may hold packages of the same name: on a board each row
// carries which of those it is, so that it loads its own. diag (may be
// null) counts the package lines without a closing quote.
void listEaglePackages(LineReader& file, PartList& out, ReadDiagnostics* diag = nullptr);

// text with the XML entities &quot; &amp; &lt; &gt; &apos; and numeric ones
// (&#65; &#x41;, written as UTF-8 above 127) replaced by their characters;
// anything else, an unknown or broken entity included, stays as it is.
std::string decodeXmlEntities(std::string_view text);

}  // namespace tarv
