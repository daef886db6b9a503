// The byte search of builds without memmem finds what memmem finds.
#include <gtest/gtest.h>

#include <string>
#include <string.h>

#include "base/FindBytes.h"

namespace {

TEST(FindBytes, ThePortableSearchFindsWhereMemmemDoes) {
    const struct {
        std::string hay, needle;
        long at;  // -1: not found
    } cases[] = {
        {"abc", "", 0},
        {"", "a", -1},
        {"ab", "abc", -1},
        {"xxaab", "aab", 2},  // a false start just before the find
        {"aaab", "aab", 1},
        {"abcab", "ab", 0},
        {"xyzab", "ab", 3},   // at the very end
        {"xyzaX", "ab", -1},
        {std::string("a\0b\0c", 5), std::string("b\0c", 3), 2},  // zero bytes are bytes
        {"name,comment", ",", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hay + " / " + c.needle);
        const char* found = tarv::findBytesPortable(c.hay.data(), c.hay.size(), c.needle.data(), c.needle.size());
        EXPECT_EQ(found ? found - c.hay.data() : -1, c.at);
        const void* expected = ::memmem(c.hay.data(), c.hay.size(), c.needle.data(), c.needle.size());
        EXPECT_EQ(static_cast<const void*>(found), expected);
        EXPECT_EQ(tarv::findBytes(c.hay.data(), c.hay.size(), c.needle.data(), c.needle.size()), found);
    }
}

}  // namespace
