/*
 * Reads one s-expression list from a SexprStream into a flat byte string and walks it with loops
 * instead of recursion. readList writes an open tag, then each atom as a length tag followed by
 * its text, then close tags, and finally one extra close after the root. A length tag marks the
 * atom as bare or quoted and holds either a short length inline or a 4-byte length that follows
 * it. An SNode is a raw pointer into the tree's vector, so nodes become invalid once readList or
 * clear changes the bytes.
 */
#include "readers/kicad6/SexprTree.h"

#include <cstring>

#include "base/Numbers.h"

namespace tarv::kicad6 {

namespace {

// Tags. Bytes below kQuotedShort start a bare atom of that length, bytes
// from kQuotedShort up to kOpen a quoted one; long atoms carry 4 length bytes.
constexpr uint8_t kQuotedShort = 0x70;
constexpr uint8_t kOpen = 0xF0;
constexpr uint8_t kClose = 0xF1;
constexpr uint8_t kLongBare = 0xF2;
constexpr uint8_t kLongQuoted = 0xF3;
// 0x70 - 1 = 111, so atoms of up to 111 bytes need only one tag byte: bare "abc" gets tag 3,
// quoted "abc" gets 0x73.
constexpr std::size_t kShortMax = kQuotedShort - 1;

std::size_t longLength(const uint8_t* p) {
    // The four bytes after the tag, least significant first, as putAtom writes them.
    return std::size_t(p[1]) | std::size_t(p[2]) << 8 | std::size_t(p[3]) << 16 |
           std::size_t(p[4]) << 24;
}

// The position after the element at p (an atom or a whole list).
const uint8_t* skipElement(const uint8_t* p) {
    // Depth counts the lists opened since p, so a whole nested list is passed over in a single
    // loop.
    long depth = 0;
    do {
        const uint8_t b = *p;
        if (b == kOpen) {
            ++depth;
            ++p;
        } else if (b == kClose) {
            // Returning p unchanged at a list end makes the element after a list's last element
            // the null node.
            if (depth == 0) return p;  // a list end is no element
            --depth;
            ++p;
        } else if (b < kQuotedShort) {
            p += 1 + b;
        } else if (b < kOpen) {
            p += 1 + (b - kQuotedShort);
        } else {
            // Long tags take 5 bytes before the text: the tag plus the 4 length bytes.
            p += 5 + longLength(p);
        }
    } while (depth > 0);
    return p;
}

}  // namespace

SNode::operator bool() const { return p_ && *p_ != kClose; }
bool SNode::isList() const { return p_ && *p_ == kOpen; }
bool SNode::isAtom() const { return p_ && *p_ != kOpen && *p_ != kClose; }

std::string_view SNode::text() const {
    if (!isAtom()) return {};
    const uint8_t b = *p_;
    const char* base = reinterpret_cast<const char*>(p_);
    if (b < kQuotedShort) return {base + 1, b};
    if (b < kOpen) return {base + 1, std::size_t(b - kQuotedShort)};
    return {base + 5, longLength(p_)};
}

bool SNode::quoted() const {
    return isAtom() && ((*p_ >= kQuotedShort && *p_ < kOpen) || *p_ == kLongQuoted);
}

SNode SNode::next() const {
    // A null node stays where it is, so calling next again and again never runs past the end of a
    // list.
    if (!*this) return *this;
    return SNode(skipElement(p_));
}

SNode SNode::first() const { return isList() ? SNode(p_ + 1) : SNode(); }

std::string_view SNode::head() const { return first().text(); }

SNode SNode::at(int i) const {
    SNode n = first();
    // Stops early at the list's end and returns null when i is beyond it.
    for (; i > 0 && n; --i) n = n.next();
    return n;
}

SNode SNode::find(std::string_view keyword) const {
    for (SNode n = first(); n; n = n.next())
        if (n.isList() && n.head() == keyword) return n;
    return SNode();
}

bool SNode::number(int i, double& value) const {
    std::string_view t = at(i).text();
    // The 64-byte cap keeps the copy plus its terminator within buf.
    if (t.empty() || t.size() > 64) return false;
    const char c = t[0];
    // Only a sign, a point or a digit may open the text, so leading blanks and words are refused
    // before parseFinite sees them.
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
    char buf[65];
    std::memcpy(buf, t.data(), t.size());
    buf[t.size()] = '\0';
    return parseFinite(buf, value);
}

void SexprTree::putAtom(std::string_view text, bool quoted) {
    if (text.size() <= kShortMax) {
        bytes_.push_back(static_cast<uint8_t>((quoted ? kQuotedShort : 0) + text.size()));
    } else {
        const std::size_t n = text.size();
        bytes_.push_back(quoted ? kLongQuoted : kLongBare);
        for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<uint8_t>(n >> (8 * k)));
    }
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

bool SexprTree::readList(SexprStream& in, const std::vector<std::string_view>& lead,
                         const std::vector<std::string_view>& skipHeads) {
    bytes_.clear();
    // The stream's depth already counts this list's "(", and the Close that brings the depth back
    // to base is this list's own end.
    const long base = in.depth() - 1;
    bytes_.push_back(kOpen);
    for (std::string_view a : lead) putAtom(a, false);
    bool afterOpen = false;  // the last token opened a list: its head decides
    for (;;) {
        // Checked before every token, so the held bytes stop growing soon after passing kLimit.
        if (bytes_.size() > kLimit) return false;
        const SexprStream::Token t = in.next();
        if (t == SexprStream::End || t == SexprStream::Broken) return false;
        if (t == SexprStream::Open) {
            bytes_.push_back(kOpen);
            afterOpen = true;
            continue;
        }
        if (t == SexprStream::Close) {
            bytes_.push_back(kClose);
            if (in.depth() == base) break;
        } else {
            if (afterOpen && !in.quoted()) {
                bool skip = false;
                // Only a bare atom right after "(" is matched, so a quoted head with the same text
                // is kept.
                for (std::string_view h : skipHeads) skip = skip || in.atom() == h;
                if (skip) {
                    bytes_.pop_back();  // its "("
                    // The child's "(" is already held, so it is removed before the stream skips
                    // out to the depth outside the child.
                    if (!in.skipTo(in.depth() - 1)) return false;
                    afterOpen = false;
                    continue;
                }
            }
            putAtom(in.atom(), in.quoted());
        }
        afterOpen = false;
    }
    // A guard after the root's own end, so that walks stop there.
    bytes_.push_back(kClose);
    return true;
}

}  // namespace tarv::kicad6
