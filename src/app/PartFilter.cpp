#include "app/PartFilter.h"

#include <algorithm>

#include "base/DisplayText.h"
#include "base/FindBytes.h"
#include "base/TextUtil.h"
#include "readers/Library.h"

namespace tarv {

namespace {

std::string foldAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

}  // namespace

void PartFilter::reset(const PartList* list, int kind) {
    list_ = list;
    kind_ = kind;
    std::string().swap(shown_);  // the last list's layout goes with it
    std::vector<std::size_t>().swap(starts_);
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

void PartFilter::prepare() { build(); }

void PartFilter::build() {
    if (!starts_.empty() || !list_) return;
    const std::size_t n = list_->size();
    starts_.reserve(n + 1);
    std::size_t bytes = n;
    for (std::size_t i = 0; i < n; ++i) bytes += (*list_)[i].size();
    shown_.reserve(bytes);
    const bool eagle = kind_ == EagleLibrary;
    for (std::size_t i = 0; i < n; ++i) {
        starts_.push_back(shown_.size());
        const std::string_view name = (*list_)[i];
        // Most rows show their bytes as they are: ASCII or valid UTF-8, no
        // label, no XML entity; the others are shown decoded.
        unsigned char high = 0;
        for (char c : name) high |= static_cast<unsigned char>(c);
        const bool asIs = list_->label(i).empty() && ((high & 0x80) == 0 || isValidUtf8(name)) &&
                          !(eagle && name.find('&') != std::string_view::npos);
        if (asIs)
            shown_.append(name);
        else
            shown_.append(displayText(partRowText(kind_, *list_, i)));
        shown_ += '\n';
    }
    starts_.push_back(shown_.size());
    for (char& c : shown_) c = lowerAscii(c);
}

void PartFilter::apply(bool narrow) {
    if (all() || !list_) {
        rows_.clear();
        rows_.shrink_to_fit();  // a whole list's worth of rows is not kept for nothing
        return;
    }
    build();
    const std::string_view whole(shown_);
    // A row's text without its line feed.
    auto rowText = [&](std::size_t row) {
        return whole.substr(starts_[row], starts_[row + 1] - starts_[row] - 1);
    };
    if (narrow && rows_.size() < list_->size() / 8) {
        std::size_t kept = 0;
        for (uint32_t row : rows_) {
            const std::string_view text = rowText(row);
            if (findBytes(text.data(), text.size(), folded_.data(), folded_.size())) rows_[kept++] = row;
        }
        rows_.resize(kept);
        return;
    }
    // One search through every row: a find is taken when it lies within its
    // row, and the search goes on at the next row.
    rows_.clear();
    rows_.reserve(list_->size());
    std::size_t at = 0, row = 0;
    for (;;) {
        // The C library's substring search where there is one, many times
        // faster than a search character by character.
        const char* hit = findBytes(whole.data() + at, whole.size() - at, folded_.data(), folded_.size());
        if (!hit) break;
        at = static_cast<std::size_t>(hit - whole.data());
        // Finds only move on: the row is found by walking, not searching.
        while (starts_[row + 1] <= at) ++row;
        if (at + folded_.size() < starts_[row + 1]) {
            rows_.push_back(static_cast<uint32_t>(row));
            at = starts_[row + 1];
        } else {
            ++at;  // the find runs into the next row
        }
    }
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
