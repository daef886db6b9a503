/*
 * Scans the list response in two phases: first to the blank line that ends the HTTP header, then a
 * small matcher for the "name":" pattern that collects each value up to the next comma. The
 * counters carry across scanChunk calls, so reset must come before a new response.
 */
#include "online/RepositoryScanner.h"

#include <string_view>

#include "online/LibraryName.h"

namespace tarv {

namespace {
constexpr char kPattern[8] = {'"', 'n', 'a', 'm', 'e', '"', ':', '"'};
constexpr std::string_view kSuffix = ".pretty";
}  // namespace

void RepositoryScanner::reset() {
    lineFeeds_ = 0;
    match_ = 0;
    length_ = 0;
    names_.clear();
}

void RepositoryScanner::closeValue() {
    // The value's closing quote was collected just before the comma.
    char dropped = value_[--length_];
    std::string_view name(value_, length_);
    if (length_ > 8 && dropped == '"' && name.size() >= kSuffix.size() &&
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0 &&
        isSafeLibraryName(name))
        names_.emplace_back(name);
    match_ = 0;
}

void RepositoryScanner::scanChunk(const char* bytes, std::size_t count) {
    std::size_t i = 0;
    // Two line feeds in a row, with any carriage returns between them, end the header; the count
    // survives a chunk boundary.
    for (; i < count && lineFeeds_ < 2; ++i) {
        if (bytes[i] == '\n') ++lineFeeds_;
        else if (bytes[i] != '\r') lineFeeds_ = 0;
    }
    for (; i < count; ++i) {
        char c = bytes[i];
        // match_ counts the pattern characters matched so far; 8 means the next byte starts a
        // value, and 9 means a value is being collected.
        if (match_ < 8) {
            match_ = c == kPattern[match_] ? match_ + 1 : 0;
        } else if (match_ == 8) {
            value_[0] = c;
            length_ = 1;
            match_ = 9;
        } else if (c == ',') {
            closeValue();
        } else if (length_ < 127) {
            value_[length_++] = c;
        }
    }
}

}  // namespace tarv
