#pragma once
// A part nested as deep as a damaged file can nest it, for the tests that
// walk trees without recursion.
#include <memory>

#include "model/Shape.h"

namespace tarvtest {

// A root group holding a chain of depth nested empty groups; innermost
// receives the deepest one.
inline std::unique_ptr<tarv::GroupShape> deepChain(int depth, tarv::GroupShape*& innermost) {
    auto root = std::make_unique<tarv::GroupShape>(std::nullopt, std::nullopt);
    innermost = root.get();
    for (int i = 0; i < depth; ++i) {
        auto child = std::make_unique<tarv::GroupShape>(std::nullopt, std::nullopt);
        tarv::GroupShape* next = child.get();
        innermost->appendChild(std::move(child));
        innermost = next;
    }
    return root;
}

}  // namespace tarvtest
