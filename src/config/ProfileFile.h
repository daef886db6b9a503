#pragma once
// Profile files (ini files) read and written with the rules of the Windows
// profile API: sections and keys match ignoring case, values are trimmed, a
// default stands in for an absent key, and writing replaces or adds one key
// while keeping every other line.
#include <cstddef>
#include <string>

namespace tarv {

// The value of section/key, at most maxLength characters; fallback when the
// file, the section or the key is absent.
std::string readProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& fallback,
                              std::size_t maxLength);

// Sets section/key to value; false when the file cannot be written.
bool writeProfileString(const std::string& path, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace tarv
