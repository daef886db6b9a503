/*
 * Feeds the Qt list view from ShownRows, resetting the whole model whenever the list or the filter
 * changes, and answers each shown row's display text, raw bytes and fixed size.
 */
#include "app/PartListModel.h"

#include "readers/Library.h"

namespace tarv {

void PartListModel::setList(const PartList* list, int kind) {
    beginResetModel();
    rows_.setList(list, kind);
    endResetModel();
}

void PartListModel::setFilter(const PartFilter* filter) {
    beginResetModel();
    rows_.setFilter(filter);
    endResetModel();
}

int PartListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(rows_.count());
}

QVariant PartListModel::data(const QModelIndex& index, int role) const {
    // The shown row is mapped to a list row first; a row out of range gives an empty variant for
    // every role.
    const int row = listRow(index.row());
    if (row < 0) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(rows_.text(index.row()));
    case kRawRole: {
        // The raw bytes are taken by the list row, not the shown row, because a filter renumbers
        // the rows shown.
        const std::string_view raw = (*rows_.list())[static_cast<std::size_t>(row)];
        return QByteArray(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    case Qt::SizeHintRole:
        return rowSize_.isValid() ? QVariant(rowSize_) : QVariant();
    default:
        return QVariant();
    }
}

}  // namespace tarv
