#pragma once
// One s-expression list held compactly: a byte string of tags and atoms,
// about the size of the list's own text. Nodes are positions in it; every
// walk over it is a loop, so a deeply nested list costs no stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readers/kicad6/SexprStream.h"

namespace tarv::kicad6 {

class SexprTree;

// A position in a tree: an atom, a list, or the end of a list (null node).
class SNode {
public:
    SNode() = default;
    explicit SNode(const uint8_t* p) : p_(p) {}

    explicit operator bool() const;
    bool isList() const;
    bool isAtom() const;
    // Atom text (empty for lists and null nodes).
    std::string_view text() const;
    bool quoted() const;
    // The element after this one in its list (null at the list's end).
    SNode next() const;

    // Lists only: the first element, the head atom's text, the i-th element
    // (0 is the head), and the first child list whose head is keyword.
    SNode first() const;
    std::string_view head() const;
    SNode at(int i) const;
    SNode find(std::string_view keyword) const;
    // The i-th element read as a number (strtod rules, finite only); false
    // when it is missing or no number.
    bool number(int i, double& value) const;

private:
    const uint8_t* p_ = nullptr;
};

class SexprTree {
public:
    // Limit of the held bytes: a list longer than this is refused.
    static constexpr std::size_t kLimit = std::size_t(32) << 20;

    void clear() { bytes_.clear(); }
    // Reads the list whose "(" the stream has just returned, keeping what
    // the caller already read of it (atoms in lead), up to its ")". Child
    // lists whose head is one of skipHeads are passed over unread. False when
    // the input ends first or the list exceeds kLimit.
    bool readList(SexprStream& in, const std::vector<std::string_view>& lead,
                  const std::vector<std::string_view>& skipHeads = {});
    SNode root() const { return bytes_.empty() ? SNode() : SNode(bytes_.data()); }
    std::size_t size() const { return bytes_.size(); }
    std::size_t capacity() const { return bytes_.capacity(); }

private:
    void putAtom(std::string_view text, bool quoted);
    std::vector<uint8_t> bytes_;
};

}  // namespace tarv::kicad6
