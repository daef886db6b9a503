#pragma once
// The filter box above the part list: which rows a text lets through. A row
// passes when the text is a substring of the row as the list shows it
// (partRowText, decoded for display), ignoring the case of ASCII letters.
// Fast enough to run on every keystroke over a list of a hundred thousand
// names: on first use the rows as shown, folded to lower case, are laid
// end to end in one block (about the size of the names themselves) that a
// single substring search runs through, and a text that only grows
// narrows the rows already found when they are few.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarv {

class PartList;

class PartFilter {
public:
    // Starts over on list (not owned; it must outlive the filter's use or
    // the next reset) whose rows show as the library kind shows them. The
    // text stays and is applied to the new rows.
    void reset(const PartList* list, int kind);
    // Lays the rows out for searching now rather than at the first text
    // (a listing does it off the interface thread, so the first keystroke
    // is as quick as the next).
    void prepare();
    // The same rows, now held by list (the list they were in was moved).
    void moveTo(const PartList* list) { list_ = list; }

    // Sets the filter text (UTF-8 as typed). Empty lets every row through.
    void setText(const std::string& text);
    const std::string& text() const { return text_; }

    // True while every row passes (no text).
    bool all() const { return text_.empty(); }
    // How many rows pass, and of how many.
    std::size_t count() const;
    std::size_t total() const;
    // The list rows that pass, ascending (meaningful when !all()).
    const std::vector<uint32_t>& rows() const { return rows_; }
    // The place of list row among the rows that pass, or -1 when it does
    // not pass or is out of range.
    int visibleIndexOf(int listRow) const;
    // The list row shown at place visible (0 <= visible < count()), or -1.
    int listRowAt(std::size_t visible) const;

private:
    void apply(bool narrow);
    // Lays the rows out in shown_ once per list.
    void build();

    const PartList* list_ = nullptr;
    int kind_ = 0;
    std::string text_;
    std::string folded_;  // text_ with ASCII letters in lower case
    std::vector<uint32_t> rows_;
    // The rows as shown, ASCII letters in lower case, each followed by a
    // line feed (no row holds one), and where each starts (one more entry
    // than there are rows: the end). Empty until the first text.
    std::string shown_;
    std::vector<std::size_t> starts_;
};

}  // namespace tarv
