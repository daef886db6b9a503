#pragma once
// Packages of Eagle XML libraries and boards.
#include <memory>
#include <string>
#include <string_view>

#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

// file: open in text mode at its start. None when the package is not found
// or yields no shape.
// The part is named with the decoded name (see decodeXmlEntities); the
// package is looked up by partName as it stands in the file.
std::unique_ptr<GroupShape> loadEaglePart(LineReader& file, const std::string& partName);

// text with the XML entities &quot; &amp; &lt; &gt; &apos; and numeric ones
// (&#65; &#x41;, written as UTF-8 above 127) replaced by their characters;
// anything else, an unknown or broken entity included, stays as it is.
std::string decodeXmlEntities(std::string_view text);

}  // namespace tarv
