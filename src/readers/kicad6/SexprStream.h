#pragma once
// Tokens of a KiCad 6-9 s-expression file, read straight from the stream in
// pieces so that a file of any size costs one piece of memory: "(", ")",
// bare atoms and quoted strings (with backslash escapes). Nesting is only
// counted, never followed by recursion, so no depth can exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/LineReader.h"

namespace tarv::kicad6 {

// Longest atom kept whole; the rest of a longer one is read and dropped.
constexpr std::size_t kAtomLimit = 1 << 16;

class SexprStream {
public:
    enum Token { Open, Close, Atom, End, Broken };

    explicit SexprStream(LineReader& in) : in_(in) {}

    // The next token. End: the input is used up; Broken: it ended inside a
    // quoted string. Both repeat on every later call.
    Token next();
    // The last atom, escapes decoded and quotes removed.
    std::string_view atom() const { return atom_; }
    bool quoted() const { return quoted_; }
    // The last atom was longer than kAtomLimit and is cut.
    bool truncated() const { return truncated_; }
    // Lists open after the last token (negative after stray ")").
    long depth() const { return depth_; }
    // The 1-based line of the next unread byte (counted on demand: asking
    // costs a pass over what is buffered).
    uint64_t line();

    // Reads on, without keeping anything, until the depth has come down to
    // target. False when the input ends first.
    bool skipTo(long target);

    // The raw offset of the next unread byte (LineReader::tell), or
    // LineReader::kNoOffset when the reader cannot tell it.
    uint64_t offset() const {
        return blockAt_ == LineReader::kNoOffset ? blockAt_ : blockAt_ + static_cast<uint64_t>(p_ - block_);
    }
    // Reads from the reader's position on, as if depth lists were open there
    // (after the reader was sought).
    void restart(long depth);

private:
    bool refill();
    Token readQuoted();
    void readBare();
    void keep(const char* from, const char* to);

    LineReader& in_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    const char* block_ = nullptr;          // start of the block p_ lies in
    uint64_t blockAt_ = LineReader::kNoOffset;  // its raw offset
    bool atEnd_ = false;
    bool broken_ = false;
    std::string atom_;
    bool quoted_ = false;
    bool truncated_ = false;
    long depth_ = 0;
};

}  // namespace tarv::kicad6
