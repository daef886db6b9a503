#pragma once
// Profile files (ini files) read and written with the rules of the Windows
// profile API: sections and keys match ignoring case, values are trimmed, a
// default stands in for an absent key, and writing replaces or adds one key
// while keeping every other line. The same code on both platforms: values
// are the file's bytes (UTF-8 as this program writes them), so a path
// outside Windows' ANSI code page survives, which the system's A functions
// would not allow.
#include <cstddef>
#include <string>

namespace tarv {

// A profile file is read up to this many bytes; a larger one (only a wrong
// or damaged file is one) is read in part and never rewritten.
constexpr std::size_t kMaxProfileBytes = std::size_t(1) << 20;

// The value of section/key, at most maxLength characters; fallback when the
// file, the section or the key is absent.
std::string readProfileString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& fallback,
                              std::size_t maxLength);

// Sets section/key to value; false when the file cannot be written or is
// larger than kMaxProfileBytes.
bool writeProfileString(const std::string& path, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace tarv
