#pragma once
// File names for the parts of a whole library written into one folder
// (clip --all, render --all): made from the rows as the list shows them,
// safe to create inside the folder on Linux and Windows alike, and unique
// even where the file system ignores case.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarv {

// The longest stem a part name gives, in bytes, before a "~N" that makes it
// unique and the suffix.
constexpr std::size_t kMaxStemBytes = 100;

// text (UTF-8, a row as shown) as a file stem: letters, digits and
// - _ . + , = @ ( ) [ ] ~ stay; any run of other ASCII bytes (separators,
// blanks, control characters, quotes, wildcards) becomes one '_'. Other
// characters stay when keepUtf8 is true and they show (not controls,
// format characters, spaces other than the ASCII one, nor default-ignorable
// characters by their Unicode properties), else they are replaced as well. Leading dots become '_', a Windows device name (CON, NUL, COM1 ...,
// before its first dot) gets a '_' in front, an empty result is "_", and
// the stem is cut to kMaxStemBytes at a character boundary. Never holds a
// separator, never ".", ".." or a name that starts with a dot.
std::string safeFileStem(std::string_view text, bool keepUtf8);

// Hands out the names of one folder's files: each the safe stem of its
// text plus suffix, followed by "~2", "~3" ... before the suffix when a name
// handed out before is equal ignoring ASCII case.
class OutputNames {
public:
    explicit OutputNames(bool keepUtf8) : keepUtf8_(keepUtf8) {}
    // suffix: ".bin", ".png" (ASCII, starting with a dot).
    std::string next(std::string_view text, std::string_view suffix);

private:
    bool keepUtf8_;
    std::unordered_set<std::string> used_;  // names handed out, ASCII folded to lower case
    std::unordered_map<std::string, unsigned long> nextNumber_;  // by folded name: its next "~N"
};

}  // namespace tarv
