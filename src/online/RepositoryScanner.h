#pragma once
// Picks the repository names out of the repository service's list response
// (HTTP header included) as it arrives in chunks: the header is skipped,
// then every "name":" value that ends in ".pretty" is collected. The state
// is kept between chunks, so a chunk boundary inside the pattern or inside
// a value loses nothing.
#include <cstddef>
#include <string>
#include <vector>

namespace tarv {

class RepositoryScanner {
public:
    void reset();
    void scanChunk(const char* bytes, std::size_t count);

    // The names collected since the last reset, in arrival order. Names that
    // are not safe library names are skipped.
    const std::vector<std::string>& names() const { return names_; }

private:
    void closeValue();

    int lineFeeds_ = 0;
    int match_ = 0;
    char value_[128];
    std::size_t length_ = 0;
    std::vector<std::string> names_;
};

}  // namespace tarv
