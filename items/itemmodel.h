#pragma once

#include "items/itemrules.h"

#include <QAbstractTableModel>
#include <QList>

#include <algorithm>

namespace wj::items {

// Grid columns of the item grid.
enum ItemColumn { ColName = 0, ColType = 1, ColLength = 2, ColDecimals = 3, ColProp = 4, ColId = 5 };
// Columns of the formula list: the item, and its formula (not shown).
enum FormulaColumn { ColFormulaName = 0, ColFormula = 1 };

// Rows of one kind behind a grid. A new list is taken in the way the grids always
// took their rows: rows past the new end go, rows that differ change, further rows
// are added at the end, so the view keeps its current cell wherever the row still is.
template<typename Row>
class RowTableModel : public QAbstractTableModel
{
public:
    explicit RowTableModel(QObject* parent = nullptr)
        : QAbstractTableModel(parent)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }

    void setRows(const QList<Row>& rows)
    {
        const int before = int(m_rows.size());
        const int after = int(rows.size());
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            m_rows.resize(after);
            endRemoveRows();
        }
        int first = -1;
        int last = -1;
        for (int i = 0; i < std::min(before, after); ++i) {
            if (m_rows[i] == rows[i])
                continue;
            m_rows[i] = rows[i];
            first = first < 0 ? i : first;
            last = i;
        }
        if (first >= 0)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
        if (after > before) {
            beginInsertRows({}, before, after - 1);
            m_rows.append(rows.mid(before));
            endInsertRows();
        }
    }

protected:
    QList<Row> m_rows;
};

// The item grid's rows: typed values, turned into the grid's texts only when read.
// Setting a cell's text (EditRole) reads it back into the typed value.
class ItemTableModel : public RowTableModel<ItemRow>
{
    Q_OBJECT

public:
    explicit ItemTableModel(QObject* parent = nullptr)
        : RowTableModel(parent)
    {
    }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // What the cell shows.
    static QString text(const ItemRow& row, int col);
};

// The formula list in calculation order: the item's name, then its formula.
class FormulaTableModel : public RowTableModel<FormulaRow>
{
    Q_OBJECT

public:
    explicit FormulaTableModel(QObject* parent = nullptr)
        : RowTableModel(parent)
    {
    }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
};

} // namespace wj::items
