#pragma once
// The part list as a Qt model over the controller's PartList: no item is
// made per row, and a row is decoded for display only when the view draws
// it, so a library of a hundred thousand parts costs the view nothing per
// part. With a filter, the model shows only the rows it lets through
// (ShownRows maps between the rows shown and the rows of the list).
#include <QAbstractListModel>
#include <QSize>

#include "app/ShownRows.h"

namespace tarv {

class PartFilter;
class PartList;

class PartListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The raw bytes of a row's entry (the name the reader looks up).
    static constexpr int kRawRole = Qt::UserRole;

    // Shows list (not owned, may be null), all of its rows, as the library
    // kind shows them. list must stay valid until the next call.
    void setList(const PartList* list, int kind);
    // Shows only the rows filter lets through (not owned; null: all rows).
    void setFilter(const PartFilter* filter);
    // Every row is this size: its height holds the font's whole descent.
    void setRowSize(QSize size) { rowSize_ = size; }

    // The list row shown at row (-1 when out of range), and back (-1 when
    // the row is not shown).
    int listRow(int shownRow) const { return rows_.listRow(shownRow); }
    int shownRow(int listRow) const { return rows_.shownRow(listRow); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    ShownRows rows_;
    QSize rowSize_;
};

}  // namespace tarv
