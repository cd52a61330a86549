#pragma once

#include "payroll/monthgate.h"
#include "platform/money/decimal.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace wj::allocation {

// "#0.00": two decimals, halves away from zero, at least one integer digit, no separators.
QString formatAmount(const money::Decimal& value);
// "#0.00#" followed by "%": two or three decimals.
QString formatRatio(const money::Decimal& percent);

// The grid's layouts: A to departments, B to persons, each with base, ratio and
// amount per item; C and D the same with the amount only (ratio 100); E one
// group of a voucher made without item detail.
enum class GridLayout { A, B, C, D, E };

enum class ColumnKind { Department, PersonGrade, PersonName, Base, Ratio, Amount, Debit, Credit };

struct GridColumn
{
    QString caption;
    ColumnKind kind = ColumnKind::Department;
    int group = -1; // -1 for the descriptive columns
    int widthTwips = 1200;
};

// A group of columns under one caption: an item's (its name and id), or the
// one group "工资分摊" of a collapsed grid and of layout E (no item).
struct GridGroup
{
    QString caption;
    std::optional<int> item;
    int first = 0;
    int count = 0;
};

// One item group's cells of a row. Base and amount are the two-decimal values
// shown, which voucher making stores; the ratio is in percent.
struct GroupCells
{
    bool present = false;
    money::Decimal base;
    money::Decimal ratio;
    money::Decimal amount;
    QString debit;
    QString credit;
    // A row of a voucher whose figures changed since: what the voucher booked
    // for the cell, where that differs from the amount.
    std::optional<money::Decimal> booked;
};

// One grid row, with the ids it stands for: nothing is found again by a shown name.
struct GridRow
{
    QString department;
    int personGrade = 0;
    QString person; // empty to departments
    QString departmentName;
    QString personGradeName;
    QString personName;
    // The department already has live allocation rows of the type and month.
    bool made = false;
    // ... which the month's figures no longer give: the voucher is to be made again.
    bool changed = false;
    QList<GroupCells> groups;
};

// The allocation grid's data: columns and groups of a layout, and the rows.
class AllocationGrid
{
public:
    AllocationGrid() = default;
    // The columns of a layout over the items (id and name, in order); layout E
    // has one group and takes no items.
    AllocationGrid(GridLayout layout, const QList<std::pair<int, QString>>& items);

    GridLayout layout() const { return m_layout; }
    // When the rows were read from the month (none for a voucher's own rows):
    // a voucher is made of them only while the month still stands there.
    const payroll::MonthStamp& stamp() const { return m_stamp; }
    void setStamp(const payroll::MonthStamp& stamp) { m_stamp = stamp; }
    // The type's composition (AllocationStore::typeComposition) as it stood
    // before the grid read anything of it; empty for a voucher's own rows: a
    // voucher is made of the grid only while the type is still composed so.
    const QString& composition() const { return m_composition; }
    void setComposition(const QString& digest) { m_composition = digest; }
    bool toPersons() const { return m_layout == GridLayout::B || m_layout == GridLayout::D; }
    // Groups of five (base, ratio, amount, debit, credit) or of three (amount, debit, credit).
    bool withBase() const { return m_layout == GridLayout::A || m_layout == GridLayout::B; }
    int descriptiveColumns() const { return toPersons() ? 3 : 2; }
    int groupSize() const { return withBase() ? 5 : 3; }
    // The first base or amount column: 2 to departments, 3 to persons.
    int firstAmountColumn() const { return descriptiveColumns(); }

    // The items whose amounts the grid holds: those it was made over, a
    // collapsed grid's too; none for layout E.
    const QList<int>& items() const { return m_items; }
    const QList<GridColumn>& columns() const { return m_columns; }
    const QList<GridGroup>& groups() const { return m_groups; }
    const QList<GridRow>& rows() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    const GridRow& row(int r) const { return m_rows[r]; }
    GridRow& row(int r) { return m_rows[r]; }

    void appendRow(GridRow row);
    void clearRows();

    // The cell as shown: names, "#0.00" amounts, "#0.00#%" ratios, subjects as
    // supplied; empty for a group without cells.
    QString text(int row, int col) const;
    bool isSubjectColumn(int col) const;
    bool isDebitColumn(int col) const;
    // Writes a debit or credit cell; false for any other cell.
    bool setSubject(int row, int col, const QString& code);

    // The columns from the first amount column on whose every row is empty;
    // none without rows. Kept as the rows are added.
    QList<int> emptyColumns() const;
    // The amount columns that show a voucher's amount beside the month's.
    QList<int> bookedColumns() const;
    // Empties a group's debit and credit subject of a row.
    void clearSubjects(int row, int group);
    // All item groups summed into one group "工资分摊": bases (or amounts, ratio
    // 100) added as shown, the type's ratio, the amount of base × ratio ÷ 100,
    // subjects empty. Rows keep their ids and marks.
    AllocationGrid collapsed(const money::Decimal& ratio) const;

private:
    void noteText(int col, bool filled);

    GridLayout m_layout = GridLayout::A;
    QList<int> m_items;
    QList<GridColumn> m_columns;
    QList<GridGroup> m_groups;
    QList<GridRow> m_rows;
    QList<bool> m_filled; // per column: some row shows a text
    payroll::MonthStamp m_stamp;
    QString m_composition;
};

// The grid's rows for the allocation detail and source-document windows. It
// formats on demand, colours through BackgroundRole (light green from the first
// amount column of rows already made, light orange of rows made whose figures
// changed since, near-white subject cells) and lets only
// subject cells be edited, unless it is read-only. Qt::UserRole answers ids:
// the department code (column 0), the person category id (1), the person
// number (2 to persons) and each item group's item id.
class AllocationGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static inline const QColor kMadeColor{192, 255, 192};
    static inline const QColor kChangedColor{255, 216, 168};
    static inline const QColor kSubjectColor{255, 255, 254};

    explicit AllocationGridModel(QObject* parent = nullptr);

    const AllocationGrid& grid() const { return m_grid; }
    void setGrid(AllocationGrid grid);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // SetSubjectsInTheSameDept: writes the debit and/or credit subject into the
    // rows of the current row's department (scope 0), of its person category
    // (1) or into every row (2). kind 1: col is a debit column, 2: a credit
    // column; an empty subject is left alone. Writes whatever the read-only state.
    void setSubjectsInTheSameDept(int currentRow, int col, const QString& debit, const QString& credit, int kind,
                                  int scope);

    // The completeness check of voucher making, group by group and row by row:
    // an amount needs both subjects, or the grid is incomplete (false, at the
    // first such cell). Subjects beside no amount are cleared; to departments
    // a debit stays with its credit.
    bool checkComplete();

private:
    AllocationGrid m_grid;
    bool m_readOnly = false;
};

} // namespace wj::allocation
