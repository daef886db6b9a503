#pragma once
// The rows the part list shows: every row of the controller's PartList, or
// only those its PartFilter lets through, and the mapping between a row
// shown and a row of the list. Nothing is made per row: a row's text is
// decoded only when a list draws it. The Qt model and the Win32 owner-data
// list both show their rows through it.
#include <cstddef>
#include <string>

namespace tarv {

class PartFilter;
class PartList;

class ShownRows {
public:
    // Shows every row of list (not owned, may be null) as the library kind
    // shows them, without a filter. list must stay valid until the next call.
    void setList(const PartList* list, int kind);
    // Shows only the rows filter lets through (not owned; null: every row).
    void setFilter(const PartFilter* filter) { filter_ = filter; }

    const PartList* list() const { return list_; }
    // How many rows are shown.
    std::size_t count() const;
    // The list row shown at shownRow (-1 when out of range), and back (-1
    // when the list row is not shown).
    int listRow(int shownRow) const;
    int shownRow(int listRow) const;
    // The text of shown row as the list shows it (decoded for display,
    // UTF-8); empty when out of range.
    std::string text(int shownRow) const;

private:
    const PartList* list_ = nullptr;
    const PartFilter* filter_ = nullptr;
    int kind_ = 0;
};

}  // namespace tarv
