/*
 * Turns a LineReader's blocks into s-expression tokens, holding one block and the current atom at
 * a time. next() skips whitespace, counts depth at each parenthesis and hands atoms to readBare or
 * readQuoted. Both of these cross block boundaries through refill and cap the atom through keep.
 * skipTo scans raw bytes for parentheses and quotes only, so skipped bodies never build atoms. End
 * of input stays set through atEnd_ and an unterminated string through broken_, and restart clears
 * both for reading from a sought position.
 */
#include "readers/kicad6/SexprStream.h"

namespace tarv::kicad6 {

namespace {

// Bytes taken from the line reader at a time.
constexpr std::size_t kPiece = 1 << 16;

// Space, tab, line feed, vertical tab, form feed and carriage return all count as separators.
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Characters that end a bare atom.
struct Classes {
    bool ends[256] = {};
    bool special[256] = {};  // what the skipping loop has to look at
    Classes() {
        for (int c = 0; c < 256; ++c) ends[c] = isSpace(static_cast<unsigned char>(c));
        ends[static_cast<unsigned char>('(')] = ends[static_cast<unsigned char>(')')] = true;
        // A quote also ends a bare atom, so abc"x" yields the atom abc and then the quoted atom x.
        ends[static_cast<unsigned char>('"')] = true;
        special[static_cast<unsigned char>('(')] = special[static_cast<unsigned char>(')')] = true;
        special[static_cast<unsigned char>('"')] = true;
    }
};
const Classes kClasses;

char escaped(char c) {
    switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return c;
    }
}

}  // namespace

bool SexprStream::refill() {
    if (atEnd_) return false;
    std::string_view piece;
    // The offset is taken before the block is pulled, so blockAt_ is the raw position of the
    // block's first byte, and offset() adds how far p_ has moved into it.
    const uint64_t at = in_.tell();
    if (!in_.nextBlock(piece, kPiece)) {
        // atEnd_ stops later calls from asking the reader again, and the cleared blockAt_ makes
        // offset() report kNoOffset.
        atEnd_ = true;
        p_ = end_ = block_ = nullptr;
        blockAt_ = LineReader::kNoOffset;
        return false;
    }
    block_ = piece.data();
    blockAt_ = at;
    p_ = piece.data();
    end_ = p_ + piece.size();
    return true;
}

void SexprStream::keep(const char* from, const char* to) {
    std::size_t n = static_cast<std::size_t>(to - from);
    // Room is counted against the whole atom, so once kAtomLimit bytes are kept, every later run
    // is dropped and only truncated_ records it.
    std::size_t room = kAtomLimit - atom_.size();
    if (n > room) {
        n = room;
        truncated_ = true;
    }
    atom_.append(from, n);
}

SexprStream::Token SexprStream::next() {
    if (broken_) return Broken;
    for (;;) {
        while (p_ < end_ && isSpace(static_cast<unsigned char>(*p_))) ++p_;
        if (p_ < end_) break;
        if (!refill()) return End;
    }
    const char c = *p_;
    if (c == '(') {
        ++p_;
        ++depth_;
        return Open;
    }
    if (c == ')') {
        ++p_;
        --depth_;
        return Close;
    }
    atom_.clear();
    truncated_ = false;
    if (c == '"') {
        ++p_;
        quoted_ = true;
        return readQuoted();
    }
    quoted_ = false;
    readBare();
    return Atom;
}

SexprStream::Token SexprStream::readQuoted() {
    bool escape = false;
    for (;;) {
        // escape survives a refill, so a backslash that ends one block still decodes the first
        // byte of the next.
        if (p_ == end_ && !refill()) {
            broken_ = true;
            return Broken;
        }
        const char* run = p_;
        while (p_ < end_) {
            const char c = *p_;
            if (escape) {
                escape = false;
                const char e = escaped(c);
                ++p_;
                run = p_;
                if (atom_.size() < kAtomLimit)
                    atom_.push_back(e);
                else
                    truncated_ = true;
                continue;
            }
            if (c == '\\') {
                keep(run, p_);
                escape = true;
                ++p_;
                run = p_;
            } else if (c == '"') {
                keep(run, p_);
                ++p_;
                return Atom;
            } else {
                ++p_;
            }
        }
        // The rest of the block is flushed into atom_ before refill replaces the buffer that run
        // points into.
        keep(run, p_);
    }
}

void SexprStream::readBare() {
    for (;;) {
        const char* run = p_;
        while (p_ < end_ && !kClasses.ends[static_cast<unsigned char>(*p_)]) ++p_;
        keep(run, p_);
        // Stopping short of the end leaves the terminating byte unread, so a following parenthesis
        // or quote becomes its own token.
        if (p_ < end_) return;
        if (!refill()) return;
    }
}

void SexprStream::restart(long depth) {
    p_ = end_ = block_ = nullptr;
    blockAt_ = LineReader::kNoOffset;
    // Clearing the pointers makes the next token come from a fresh refill at the reader's current,
    // sought position.
    atEnd_ = broken_ = false;
    atom_.clear();
    quoted_ = truncated_ = false;
    depth_ = depth;
}

uint64_t SexprStream::line() {
    // The reader has handed over the whole piece; what is left of it is unread.
    uint64_t unread = 0;
    for (const char* p = p_; p < end_; ++p) unread += *p == '\n';
    const uint64_t n = in_.lineNumber();
    return n > unread ? n - unread : 1;
}

bool SexprStream::skipTo(long target) {
    if (broken_) return false;
    bool inString = false, escape = false;
    // When the depth is already at or below target and no string is open, nothing is read and true
    // is returned.
    while (depth_ > target || inString) {
        if (p_ == end_ && !refill()) {
            // Running out outside a string is a plain false; only running out inside one marks the
            // stream broken for good.
            if (inString) broken_ = true;
            return false;
        }
        const char* p = p_;
        const char* e = end_;
        if (inString) {
            while (p < e) {
                const char c = *p++;
                if (escape)
                    escape = false;
                else if (c == '\\')
                    escape = true;
                else if (c == '"') {
                    inString = false;
                    break;
                }
            }
            p_ = p;
            continue;
        }
        while (p < e) {
            const unsigned char c = static_cast<unsigned char>(*p++);
            if (!kClasses.special[c]) continue;
            if (c == '(') {
                ++depth_;
            } else if (c == ')') {
                // The loop stops right after the closing parenthesis: from depth 3 with target 1,
                // "(a) b))" stops after the final ")", leaving p_ on what follows.
                if (--depth_ <= target) break;
            } else {
                // The string body is then scanned by the inString branch, where escaped quotes do
                // not end it and parentheses do not count.
                inString = true;
                break;
            }
        }
        p_ = p;
    }
    return true;
}

}  // namespace tarv::kicad6
