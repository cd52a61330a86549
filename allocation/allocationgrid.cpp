/*
 * Holds an allocation table as columns, groups and rows, turns its cells into text on request, and
 * offers it to Qt views as a table model. The constructor lays out columns and groups first; rows
 * appended later are fitted to those groups and update the per-column flags that emptyColumns
 * reads. The model owns one grid by value, replaces it whole in setGrid and passes edits down to
 * setSubject, which refuses cells other than debit and credit. checkComplete walks the groups,
 * tidies up stray subjects and tells whether the amounts have theirs.
 */
#include "allocation/allocationgrid.h"

#include <algorithm>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// In twips, 1440 to the inch, so about 1.5 inches.
constexpr int kDescriptiveWidth = 2200;
constexpr int kColumnWidth = 1200;

const Decimal kHundred = Decimal::fromInt(100);

} // namespace

QString formatAmount(const Decimal& value)
{
    return value.toString(2);
}

QString formatRatio(const Decimal& percent)
{
    const Decimal three = percent.round(3);
    return (three.round(2) == three ? three.toString(2) : three.toString(3)) + u'%';
}

// m_layout is set before the body runs because toPersons, withBase and groupSize read it. Two
// items in layout A give 2 + 2 × 5 = 12 columns with groups starting at 2 and 7; in layout D they
// give 3 + 2 × 3 = 9 columns with groups starting at 3 and 6.
AllocationGrid::AllocationGrid(GridLayout layout, const QList<std::pair<int, QString>>& items)
    : m_layout(layout)
{
    m_columns.append({u"部门名称"_s, ColumnKind::Department, -1, kDescriptiveWidth});
    m_columns.append({u"人员类别"_s, ColumnKind::PersonGrade, -1, kDescriptiveWidth});
    if (toPersons())
        m_columns.append({u"人员姓名"_s, ColumnKind::PersonName, -1, kDescriptiveWidth});
    const auto addGroup = [this](const QString& caption, std::optional<int> item) {
        // The group's index and its first column are both read before anything is appended for it.
        // The number of columns appended below must agree with groupSize().
        const int group = int(m_groups.size());
        m_groups.append({caption, item, int(m_columns.size()), groupSize()});
        if (withBase()) {
            m_columns.append({u"计提基数"_s, ColumnKind::Base, group, kColumnWidth});
            m_columns.append({u"计提比例"_s, ColumnKind::Ratio, group, kColumnWidth});
            m_columns.append({u"计提金额"_s, ColumnKind::Amount, group, kColumnWidth});
        } else {
            m_columns.append({u"分配金额"_s, ColumnKind::Amount, group, kColumnWidth});
        }
        // Credit must directly follow debit: setSubjectsInTheSameDept finds one from the other by
        // a step of one column.
        m_columns.append({u"借方科目"_s, ColumnKind::Debit, group, kColumnWidth});
        m_columns.append({u"贷方科目"_s, ColumnKind::Credit, group, kColumnWidth});
    };
    if (layout == GridLayout::E)
        addGroup(u"工资分摊"_s, std::nullopt);
    else
        for (const auto& [id, name] : items) {
            addGroup(name, id);
            m_items << id;
        }
    // Sized last, once the columns are final, because the flags are indexed by column.
    m_filled = QList<bool>(m_columns.size(), false);
}

// A flag is turned on here and never off, so passing false leaves it as it was; clearRows resets
// the flags along with the rows.
void AllocationGrid::noteText(int col, bool filled)
{
    if (filled && col >= 0 && col < m_filled.size())
        m_filled[col] = true;
}

// The resize gives the row one set of cells per group, which text, bookedColumns and checkComplete
// rely on when they index groups directly. Groups the row lacks are added as not present, surplus
// ones are dropped.
void AllocationGrid::appendRow(GridRow row)
{
    row.groups.resize(m_groups.size());
    m_rows.append(std::move(row));
    const int r = rowCount() - 1;
    // A column is formatted only until its first text turns up, so later rows cost work just for
    // the columns still empty.
    for (int c = firstAmountColumn(); c < columnCount(); ++c)
        if (!m_filled[c])
            noteText(c, !text(r, c).isEmpty());
}

void AllocationGrid::clearRows()
{
    m_rows.clear();
    m_filled.fill(false);
}

QString AllocationGrid::text(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return {};
    const GridRow& r = m_rows[row];
    const GridColumn& c = m_columns[col];
    switch (c.kind) {
    case ColumnKind::Department:
        return r.departmentName;
    case ColumnKind::PersonGrade:
        return r.personGradeName;
    case ColumnKind::PersonName:
        return r.personName;
    default:
        break;
    }
    // The descriptive kinds have returned above, so the group is not -1 here.
    const GroupCells& g = r.groups[c.group];
    // A subject written into a group without amounts still shows.
    if (!g.present && c.kind != ColumnKind::Debit && c.kind != ColumnKind::Credit)
        return {};
    switch (c.kind) {
    case ColumnKind::Base:
        return formatAmount(g.base);
    case ColumnKind::Ratio:
        return formatRatio(g.ratio);
    case ColumnKind::Amount:
        // A booked amount follows in full-width brackets, as in 120.00（100.00）.
        return g.booked ? formatAmount(g.amount) + u"（"_s + formatAmount(*g.booked) + u"）"_s : formatAmount(g.amount);
    case ColumnKind::Debit:
        return g.debit;
    case ColumnKind::Credit:
        return g.credit;
    default:
        return {};
    }
}

bool AllocationGrid::isSubjectColumn(int col) const
{
    if (col < 0 || col >= columnCount())
        return false;
    const ColumnKind k = m_columns[col].kind;
    return k == ColumnKind::Debit || k == ColumnKind::Credit;
}

bool AllocationGrid::isDebitColumn(int col) const
{
    return col >= 0 && col < columnCount() && m_columns[col].kind == ColumnKind::Debit;
}

bool AllocationGrid::setSubject(int row, int col, const QString& code)
{
    if (row < 0 || row >= rowCount() || !isSubjectColumn(col))
        return false;
    GroupCells& g = m_rows[row].groups[m_columns[col].group];
    (isDebitColumn(col) ? g.debit : g.credit) = code;
    // Takes a column that was empty so far out of emptyColumns once a code is written into it.
    noteText(col, !code.isEmpty());
    return true;
}

// Row and group must be in range; checkComplete takes them from its loop bounds.
void AllocationGrid::clearSubjects(int row, int group)
{
    GroupCells& g = m_rows[row].groups[group];
    g.debit.clear();
    g.credit.clear();
}

QList<int> AllocationGrid::emptyColumns() const
{
    QList<int> out;
    // Without rows no flag is set, which would report every column from the first amount column on
    // as empty.
    if (m_rows.isEmpty())
        return out;
    for (int c = firstAmountColumn(); c < columnCount(); ++c)
        if (!m_filled[c])
            out << c;
    return out;
}

QList<int> AllocationGrid::bookedColumns() const
{
    QList<int> out;
    for (int c = firstAmountColumn(); c < columnCount(); ++c) {
        if (m_columns[c].kind != ColumnKind::Amount)
            continue;
        const int group = m_columns[c].group;
        if (std::any_of(m_rows.cbegin(), m_rows.cend(), [group](const GridRow& r) { return r.groups[group].booked; }))
            out << c;
    }
    return out;
}

// With bases, the amount is computed once from the summed base instead of adding rounded amounts:
// three bases of 100.10 at 14 percent give 300.30 and 42.04, while three amounts of 14.01 would
// add up to 42.03. Layouts without base add the amounts and ignore the ratio.
AllocationGrid AllocationGrid::collapsed(const Decimal& ratio) const
{
    // Layout E builds its single group itself. The others get theirs from a placeholder item with
    // id 0, so the group's item is reset below and m_items is replaced by the real ids.
    AllocationGrid out(m_layout, m_layout == GridLayout::E ? QList<std::pair<int, QString>>()
                                                           : QList<std::pair<int, QString>>{{0, u"工资分摊"_s}});
    out.m_groups[0].item.reset();
    out.m_items = m_items;
    out.m_stamp = m_stamp;
    out.m_composition = m_composition;
    for (const GridRow& r : m_rows) {
        GridRow row = r;
        GroupCells sum;
        // Set even if none of the row's groups has cells, so that such a row shows 0.00 instead of
        // blanks.
        sum.present = true;
        for (const GroupCells& g : r.groups) {
            if (!g.present)
                continue;
            if (withBase())
                sum.base += g.base;
            else
                sum.amount += g.amount;
        }
        if (withBase()) {
            sum.ratio = ratio;
            sum.amount = (sum.base * ratio / kHundred).round(2);
        }
        // The copied row keeps its ids, names and marks; replacing its groups is what drops the
        // subjects and the booked amounts.
        row.groups = {sum};
        out.appendRow(std::move(row));
    }
    return out;
}

AllocationGridModel::AllocationGridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void AllocationGridModel::setGrid(AllocationGrid grid)
{
    // The new grid may differ in columns as well as rows, so views are told to start over instead
    // of being sent row changes.
    beginResetModel();
    m_grid = std::move(grid);
    endResetModel();
}

int AllocationGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int AllocationGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant AllocationGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_grid.rowCount() || index.column() >= m_grid.columnCount())
        return {};
    const int r = index.row();
    const int c = index.column();
    const GridColumn& column = m_grid.columns()[c];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_grid.text(r, c);
    case Qt::BackgroundRole:
        // Tested before the subject colour, so the subject cells of a made row are tinted like its
        // amounts. The changed mark has no effect on a row that is not made.
        if (m_grid.row(r).made && c >= m_grid.firstAmountColumn())
            return m_grid.row(r).changed ? kChangedColor : kMadeColor;
        if (m_grid.isSubjectColumn(c))
            return kSubjectColor;
        return {};
    case Qt::TextAlignmentRole:
        if (column.kind == ColumnKind::Base || column.kind == ColumnKind::Ratio || column.kind == ColumnKind::Amount)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole: {
        const GridRow& row = m_grid.row(r);
        switch (column.kind) {
        case ColumnKind::Department:
            return row.department;
        case ColumnKind::PersonGrade:
            return row.personGrade;
        case ColumnKind::PersonName:
            return row.person;
        default: {
            const std::optional<int> item = m_grid.groups()[column.group].item;
            return item ? QVariant(*item) : QVariant();
        }
        }
    }
    default:
        return {};
    }
}

// The read-only state acts through flags(), which a view asks before editing; this method tests
// the role and the kind of cell.
bool AllocationGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_grid.setSubject(index.row(), index.column(), value.toString()))
        return false;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant AllocationGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers go to Qt's default, which numbers them from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_grid.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& column = m_grid.columns()[section];
    if (role == Qt::DisplayRole)
        return column.caption;
    if (role == Qt::UserRole && column.group >= 0) {
        const std::optional<int> item = m_grid.groups()[column.group].item;
        return item ? QVariant(*item) : QVariant();
    }
    return {};
}

Qt::ItemFlags AllocationGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly && m_grid.isSubjectColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void AllocationGridModel::setSubjectsInTheSameDept(int currentRow, int col, const QString& debit, const QString& credit,
                                                   int kind, int scope)
{
    if ((kind != 1 && kind != 2) || currentRow < 0 || currentRow >= m_grid.rowCount())
        return;
    // In layout A the first group has its debit in column 5 and its credit in column 6: kind 1
    // with column 5 and kind 2 with column 6 both lead to that pair. A column that does not fit
    // its kind fails the check below; kind 2 with column 5 would make the amount column 4 the
    // debit.
    const int debitCol = kind == 1 ? col : col - 1;
    const int creditCol = debitCol + 1;
    if (!m_grid.isDebitColumn(debitCol) || !m_grid.isSubjectColumn(creditCol))
        return;
    const GridRow current = m_grid.row(currentRow);
    for (int r = 0; r < m_grid.rowCount(); ++r) {
        const GridRow& row = m_grid.row(r);
        // Any scope other than 0 and 2 compares the person category, whatever the department.
        const bool chosen = scope == 2 || (scope == 0 ? row.department == current.department
                                                      : row.personGrade == current.personGrade);
        if (!chosen)
            continue;
        // When just one subject is given, the other column keeps what it holds.
        if (!debit.isEmpty() && !credit.isEmpty()) {
            m_grid.setSubject(r, debitCol, debit);
            m_grid.setSubject(r, creditCol, credit);
        } else if (debit.isEmpty()) {
            m_grid.setSubject(r, creditCol, credit);
        } else {
            m_grid.setSubject(r, debitCol, debit);
        }
    }
    if (m_grid.rowCount() > 0)
        Q_EMIT dataChanged(index(0, debitCol), index(m_grid.rowCount() - 1, creditCol));
}

// A debit without an amount is cleared together with its credit in layouts to persons and stays in
// the others; a credit alone without an amount is cleared in every layout.
bool AllocationGridModel::checkComplete()
{
    bool complete = true;
    int cleared = 0;
    // The inner break leaves just the row loop; testing complete here ends the walk over the
    // groups too.
    for (int j = 0; j < int(m_grid.groups().size()) && complete; ++j)
        for (int r = 0; r < m_grid.rowCount(); ++r) {
            const GroupCells& g = m_grid.row(r).groups[j];
            if (!g.debit.isEmpty()) {
                if (g.present && g.credit.isEmpty()) {
                    complete = false;
                    break;
                }
                if (!g.present && m_grid.toPersons()) {
                    m_grid.clearSubjects(r, j);
                    ++cleared;
                }
            } else if (g.present) {
                complete = false;
                break;
            } else if (!g.credit.isEmpty()) {
                m_grid.clearSubjects(r, j);
                ++cleared;
            }
        }
    // Sent for an incomplete grid as well, since subjects cleared before the gap was found stay
    // cleared.
    if (cleared > 0 && m_grid.rowCount() > 0)
        Q_EMIT dataChanged(index(0, m_grid.firstAmountColumn()), index(m_grid.rowCount() - 1, m_grid.columnCount() - 1));
    return complete;
}

} // namespace wj::allocation
