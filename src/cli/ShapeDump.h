#pragma once
#include <string>

#include "model/Shape.h"

namespace tarv {

// A readable listing of a part's shape tree, one shape per line.
std::string dumpText(const GroupShape& part);
// The part as one JSON object with its bounds at the top.
std::string dumpJson(const GroupShape& part);
// bytes decoded for display (always UTF-8) as a quoted JSON string.
std::string jsonString(const std::string& bytes);

}  // namespace tarv
