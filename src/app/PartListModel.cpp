#include "app/PartListModel.h"

#include "app/PartFilter.h"
#include "base/DisplayText.h"
#include "readers/Library.h"

namespace tarv {

void PartListModel::setList(const PartList* list, int kind) {
    beginResetModel();
    list_ = list;
    kind_ = kind;
    filter_ = nullptr;
    endResetModel();
}

void PartListModel::setFilter(const PartFilter* filter) {
    beginResetModel();
    filter_ = filter && !filter->all() ? filter : nullptr;
    endResetModel();
}

int PartListModel::listRow(int shownRow) const {
    if (shownRow < 0 || shownRow >= rowCount()) return -1;
    return filter_ ? filter_->listRowAt(static_cast<std::size_t>(shownRow)) : shownRow;
}

int PartListModel::shownRow(int listRow) const {
    if (!list_ || listRow < 0 || static_cast<std::size_t>(listRow) >= list_->size()) return -1;
    return filter_ ? filter_->visibleIndexOf(listRow) : listRow;
}

int PartListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !list_) return 0;
    return static_cast<int>(filter_ ? filter_->count() : list_->size());
}

QVariant PartListModel::data(const QModelIndex& index, int role) const {
    const int row = listRow(index.row());
    if (row < 0) return QVariant();
    const std::size_t i = static_cast<std::size_t>(row);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(displayText(partRowText(kind_, *list_, i)));
    case kRawRole: {
        const std::string_view raw = (*list_)[i];
        return QByteArray(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    case Qt::SizeHintRole:
        return rowSize_.isValid() ? QVariant(rowSize_) : QVariant();
    default:
        return QVariant();
    }
}

}  // namespace tarv
