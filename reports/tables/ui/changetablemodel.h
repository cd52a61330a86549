#pragma once

#include "reports/tables/changetable.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <vector>

namespace wj::reports {

// The display modes of the change window, positions of its mode list.
enum class ChangeDispMode
{
    Compare = 0,           // 比较式: the two months
    CompareDifference = 1, // 比较差额式: all three rows
    Difference = 2,        // 差额式: the differences
};

// A built change table under the window's grid. The mode hides rows by their
// kind (the totals rows too), never by their place; a row's person number or
// department code is its Qt::UserRole, an amount's value its RawRole.
class ChangeTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        KindRole = Qt::UserRole + 1, // ChangeRowKind as int
        RawRole,                     // an amount as a double; Null for an empty cell
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setTable(ChangeTable table);
    const ChangeTable& table() const { return m_table; }
    void setMode(ChangeDispMode mode);
    // The entries by the key columns of the row the mode puts first in sight:
    // the difference in 差额式, the month otherwise.
    void sortEntries(const QList<int>& columns, bool ascending);
    ChangeDispMode mode() const { return m_mode; }
    // The table's row shown at a model row.
    int tableRow(int row) const { return m_shown.at(size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void select();

    ChangeTable m_table;
    ChangeDispMode m_mode = ChangeDispMode::Compare;
    std::vector<int> m_shown;
};

// Column 0 shows a person's or department's name once for its rows, as a
// merged cell does: a row whose name and key repeat the row above leaves it out.
class MergedNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static bool continuesAbove(const QModelIndex& index);
};

} // namespace wj::reports
