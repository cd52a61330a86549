/*
 * Shows a ChangeTable in a grid by way of m_shown, a list of the table rows the current mode lets
 * through. A new table, a new mode and a sort each rebuild that list through select() inside a
 * model reset, so views drop their indexes into the old one. data() maps a model row through the
 * list before it reads the table. The delegate compares neighbouring shown rows and blanks a name
 * that repeats the one above.
 */
#include "reports/tables/ui/changetablemodel.h"

#include <QPainter>

namespace wj::reports {

void ChangeTableModel::setTable(ChangeTable table)
{
    beginResetModel();
    m_table = std::move(table);
    select();
    endResetModel();
}

void ChangeTableModel::setMode(ChangeDispMode mode)
{
    // A reset makes views drop their selection, so choosing the same mode again does without one.
    if (mode == m_mode)
        return;
    beginResetModel();
    m_mode = mode;
    select();
    endResetModel();
}

void ChangeTableModel::sortEntries(const QList<int>& columns, bool ascending)
{
    beginResetModel();
    m_table.sortEntries(columns, ascending,
                        m_mode == ChangeDispMode::Difference ? ChangeRowKind::Difference : ChangeRowKind::Month);
    // m_shown holds row numbers of m_table, and the sort has moved the rows.
    select();
    endResetModel();
}

// With rows 0 and 1 for the months and row 2 for their difference, Compare keeps {0, 1},
// Difference {2} and CompareDifference all three. The caller must hold a model reset around this.
void ChangeTableModel::select()
{
    m_shown.clear();
    m_shown.reserve(size_t(m_table.rows.size()));
    for (int r = 0; r < m_table.rows.size(); ++r) {
        const bool difference = m_table.rows[r].kind == ChangeRowKind::Difference;
        if ((m_mode == ChangeDispMode::Compare && difference) || (m_mode == ChangeDispMode::Difference && !difference))
            continue;
        m_shown.push_back(r);
    }
}

int ChangeTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ChangeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.headers().size());
}

QVariant ChangeTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = tableRow(index.row());
    const int col = index.column();
    const int monthCol = m_table.monthColumn();
    switch (role) {
    case Qt::DisplayRole:
        return m_table.text(row, col);
    case Qt::UserRole:
        return m_table.rows[row].key;
    case KindRole:
        return int(m_table.rows[row].kind);
    case RawRole:
        // An empty cell gives a null QVariant, which keeps it apart from an amount of 0.
        if (const std::optional<money::Currency> v = m_table.amount(row, col))
            return v->toDouble();
        return {};
    case Qt::TextAlignmentRole:
        if (col == monthCol)
            return int(Qt::AlignCenter);
        if (col > monthCol)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ChangeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_table.headers().value(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

bool MergedNameDelegate::continuesAbove(const QModelIndex& index)
{
    if (index.column() != 0 || index.row() == 0)
        return false;
    const QModelIndex above = index.siblingAtRow(index.row() - 1);
    // Both must match: two persons may share a name, and then each keeps it in sight.
    return above.data(Qt::UserRole) == index.data(Qt::UserRole)
           && above.data(Qt::DisplayRole) == index.data(Qt::DisplayRole);
}

void MergedNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!continuesAbove(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A copy, as option is const. Drawing with the text cleared still paints the cell's background
    // and selection, which a plain return would leave out.
    QStyleOptionViewItem blank = option;
    initStyleOption(&blank, index);
    blank.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, widget);
}

} // namespace wj::reports
