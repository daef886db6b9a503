/*
 * Maps between the rows a list view shows and the rows of a PartList, through an optional
 * PartFilter, and builds a row's text only when it is asked for.
 */
#include "app/ShownRows.h"

#include "app/PartFilter.h"
#include "base/DisplayText.h"
#include "readers/Library.h"

namespace tarv {

void ShownRows::setList(const PartList* list, int kind) {
    list_ = list;
    kind_ = kind;
    // A new list starts unfiltered; setFilter must be called again to filter it.
    filter_ = nullptr;
}

std::size_t ShownRows::count() const {
    if (!list_) return 0;
    return filter_ ? filter_->count() : list_->size();
}

int ShownRows::listRow(int shownRow) const {
    // Checking against count() keeps the filter from being asked beyond its length.
    if (shownRow < 0 || static_cast<std::size_t>(shownRow) >= count()) return -1;
    return filter_ ? filter_->listRowAt(static_cast<std::size_t>(shownRow)) : shownRow;
}

int ShownRows::shownRow(int listRow) const {
    if (!list_ || listRow < 0 || static_cast<std::size_t>(listRow) >= list_->size()) return -1;
    return filter_ ? filter_->visibleIndexOf(listRow) : listRow;
}

std::string ShownRows::text(int shownRow) const {
    const int row = listRow(shownRow);
    if (row < 0) return std::string();
    return displayText(partRowText(kind_, *list_, static_cast<std::size_t>(row)));
}

}  // namespace tarv
