#include "app/PartFilter.h"

#include <algorithm>

#include "base/DisplayText.h"
#include "base/TextUtil.h"
#include "readers/Library.h"

namespace tarv {

namespace {

constexpr uint8_t kUnknown = 0, kAsIs = 1, kDecoded = 2;

std::string foldAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// True when folded (already lower case) occurs in text with its ASCII
// letters folded. Bytes above 0x7F compare as they are, so a UTF-8 text
// never matches in the middle of a character.
bool containsFolded(std::string_view text, std::string_view folded) {
    if (folded.empty()) return true;
    if (text.size() < folded.size()) return false;
    const char first = folded[0];
    const std::size_t last = text.size() - folded.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (lowerAscii(text[i]) != first) continue;
        std::size_t k = 1;
        while (k < folded.size() && lowerAscii(text[i + k]) == folded[k]) ++k;
        if (k == folded.size()) return true;
    }
    return false;
}

}  // namespace

void PartFilter::reset(const PartList* list, int kind) {
    list_ = list;
    kind_ = kind;
    form_.assign(list ? list->size() : 0, kUnknown);
    apply(false);
}

void PartFilter::setText(const std::string& text) {
    const std::string folded = foldAscii(text);
    // A text that holds the previous one can only let fewer rows through.
    const bool narrow = !folded_.empty() && folded.find(folded_) != std::string::npos;
    text_ = text;
    folded_ = folded;
    apply(narrow);
}

void PartFilter::apply(bool narrow) {
    if (all() || !list_) {
        rows_.clear();
        rows_.shrink_to_fit();  // a whole list's worth of rows is not kept for nothing
        return;
    }
    if (narrow) {
        std::size_t kept = 0;
        for (uint32_t row : rows_)
            if (matches(row)) rows_[kept++] = row;
        rows_.resize(kept);
        return;
    }
    rows_.clear();
    for (std::size_t i = 0; i < list_->size(); ++i)
        if (matches(i)) rows_.push_back(static_cast<uint32_t>(i));
}

bool PartFilter::matches(std::size_t row) {
    uint8_t& form = form_[row];
    const std::string_view name = (*list_)[row];
    if (form == kUnknown) {
        const bool entities = kind_ == EagleLibrary && name.find('&') != std::string_view::npos;
        form = list_->label(row).empty() && !entities && isValidUtf8(name) ? kAsIs : kDecoded;
    }
    if (form == kAsIs) return containsFolded(name, folded_);
    return containsFolded(displayText(partRowText(kind_, *list_, row)), folded_);
}

std::size_t PartFilter::count() const { return all() ? total() : rows_.size(); }

std::size_t PartFilter::total() const { return list_ ? list_->size() : 0; }

int PartFilter::visibleIndexOf(int listRow) const {
    if (listRow < 0 || static_cast<std::size_t>(listRow) >= total()) return -1;
    if (all()) return listRow;
    auto it = std::lower_bound(rows_.begin(), rows_.end(), static_cast<uint32_t>(listRow));
    if (it == rows_.end() || *it != static_cast<uint32_t>(listRow)) return -1;
    return static_cast<int>(it - rows_.begin());
}

int PartFilter::listRowAt(std::size_t visible) const {
    if (visible >= count()) return -1;
    return all() ? static_cast<int>(visible) : static_cast<int>(rows_[visible]);
}

}  // namespace tarv
