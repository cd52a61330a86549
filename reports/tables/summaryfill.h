#pragma once

#include "platform/core/result.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/tables/summarystore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct PeriodCalendar;
}

namespace wj::reports {

struct WjbRun;

// Which of the two summaries a window shows: it follows the table's id.
enum class SummaryKind
{
    Department,     // table 4: the chosen departments
    PersonCategory, // table 5: every person category
};
// 4 the department summary, 5 the person-category summary; nothing for any other table.
std::optional<SummaryKind> summaryKindOf(int tableId);

// A column the summary shows: a column row of the table whose items the
// operator may see, and the work-table column the build made of it.
struct SummaryColumn
{
    qint64 key = 0;
    QString title;
    int work = 0;        // n of the work table's C_n
    bool number = false; // summed; a text column shows its first row's value
    int decimals = 0;    // gColDecimals: the decimals of the item the expression names, 100 for none, 0 without expression
    int type = 10;       // gColTypes: 7 a number item, 10 otherwise
    int widthChars = 0;  // the larger of the caption's bytes and iWjItemWidth, plus 2
};

// One row of a summary: a department or person category, or the total.
struct SummaryRow
{
    QString name;       // as shown, indented in the department summary
    QString code;       // the department code or the person category's id; empty for the total
    bool total = false;
    QVariant persons;   // the person count; Null: an empty cell
    QVariantList values; // per column: the sum, the first row's text or Null
};

// A filled summary as the window shows it: row 0 the captions, then the rows.
struct SummaryTable
{
    SummaryKind kind = SummaryKind::Department;
    QString lblDate;
    QString lblTable;
    QList<SummaryColumn> columns;
    QList<SummaryRow> rows; // the body rows, the total last

    // "部 门" or "类 别", "人数", then the column captions.
    QStringList captions() const;
    int columnCount() const { return int(columns.size()) + 2; }
    // A body cell as the grid shows it (row 0 is the first body row): names as
    // they are; the count as a whole number; amounts with their column's
    // decimals, zero as an empty cell; texts as they are, but "0".
    QString text(int row, int col) const;
    // The value a cell holds, for sorting; Null for an empty one.
    QVariant value(int row, int col) const;
};

inline const QString kDeptTotalText = QStringLiteral("合计");
inline const QString kGradeTotalText = QStringLiteral("合 计");

// What the fills work with.
struct SummaryEnv
{
    db::SuiteDatabase* db = nullptr;
    SummaryStore* store = nullptr;
    // The last build: what each work-table column became and whether the operator may see it.
    const WjbRun* run = nullptr;
    QString category;
    QString machine; // gcMachine: whose chosen departments the department summary sums
    const shell::PeriodCalendar* calendar = nullptr;
};

// The fills of the department and person-category summaries over the summary
// work table of the run. The department summary lists the chosen departments
// flat (each indented by its level) or walks them by levels; each row sums
// every chosen department whose code begins with its own, within the
// department rights; the total counts each chosen department once. The
// person-category summary lists every person category by id, within the rights.
class SummaryFill
{
public:
    SummaryFill(SummaryEnv env, TableWindowRequest request);

    // The column rows (RecSetA) the operator may see, and the columns shown.
    Status load();
    SummaryKind kind() const { return m_kind; }
    const TableWindowRequest& request() const { return m_request; }
    const QList<WjbColumn>& RecSetA() const { return m_definitions; }
    const QList<SummaryColumn>& columns() const { return m_columns; }

    using Progress = std::function<void(int percent)>;
    // FillDeptRows: the chosen departments in tree order, those of the levels
    // listed (none listed: every level), indented by level.
    Result<SummaryTable> FillDeptRows(int month, const QList<int>& levels, const Progress& progress = {});
    // FillDeptLevels: the chosen departments of the first level by code, under
    // each those of the next level whose code begins with its code, and so on.
    Result<SummaryTable> FillDeptLevels(int month, const QList<int>& levels, const Progress& progress = {});
    // FillGradeRows: every person category by id.
    Result<SummaryTable> FillGradeRows(int month, const Progress& progress = {});

    // The name after `step` indentation steps (0 to 4).
    static QString indented(const QString& name, int step);
    // lblDate: "2024 年 03 月".
    QString dateText(int month) const;

private:
    SummaryTable emptyTable(int month) const;
    Status addLevelRows(SummaryTable& table, int depth, const QString& prefix, QList<int> levels, int month,
                        const Progress& progress);
    // The figures of one row (FillDeptSums, FillGradeSums) and of the total.
    Status fillSums(SummaryRow& row, const SummaryScope& scope);
    Status addTotal(SummaryTable& table, const SummaryScope& scope);
    SummaryScope deptScope(int month) const;

    SummaryEnv m_env;
    TableWindowRequest m_request;
    SummaryKind m_kind = SummaryKind::Department;
    QList<WjbColumn> m_definitions;
    QList<SummaryColumn> m_columns;
    QList<int> m_sumColumns;
    QList<int> m_textColumns;
};

} // namespace wj::reports
