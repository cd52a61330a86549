#pragma once

#include "platform/core/result.h"
#include "reports/manager/itemlist.h"
#include "reports/tables/changetablestore.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

struct WjbRun;

// The month that marks a difference row: it sorts after the two month rows.
inline constexpr int kDifferenceMonth = 93;

// What a row of a change table stands for. The display modes hide rows by it.
enum class ChangeRowKind : quint8
{
    Previous,
    Month,
    Difference,
};

// One display row: a person's or department's previous month, month or
// difference, or one of the summary's three "部门合计" rows.
struct ChangeRow
{
    ChangeRowKind kind = ChangeRowKind::Month;
    bool total = false;
    QString key;  // person number or department code; empty for a total row
    QString name; // 人员 (number, blank, the file's name) or 部门
    QString dept; // the detail's 部门
    int year = 0;
    int month = 0;
    ChangeValues values;

    // 月份 as shown: "2024.3", or "差额".
    QString monthText() const;
    // 月份 as the table sorts it: four digits of the year, ".", the month
    // padded to two with a blank; month 10 sorts before month 9.
    QString monthSortText() const;
};

} // namespace wj::reports

Q_DECLARE_TYPEINFO(wj::reports::ChangeRow, Q_RELOCATABLE_TYPE);

namespace wj::reports {

// A built change table as the window shows it.
struct ChangeTable
{
    bool detail = true;
    int month = 0;
    QList<ChangeItem> items;
    QList<ChangeRow> rows; // the listed rows in display order, then the totals
    int listed = 0;        // persons or departments listed

    // 人员, 部门, 月份 or 部门, 月份; then the item names.
    QStringList headers() const;
    // A cell as the grid shows it: amounts with the item's decimals and
    // thousands commas, zero and Null as an empty cell.
    QString text(int row, int column) const;
    // An item cell's amount, Null when empty; nothing for the other columns.
    std::optional<money::Currency> amount(int row, int column) const;
    int monthColumn() const { return detail ? 2 : 1; }
    int frozenColumns() const { return detail ? 2 : 1; }
    // The listed entries reordered, stably, by the key columns of their row of
    // the given kind: amounts by value (empty as 0), the other columns as text.
    // An entry's rows move together and the totals stay last.
    void sortEntries(const QList<int>& columns, bool ascending, ChangeRowKind keyRow);
    // "人数：" or "部门数：" with the count.
    QString Label1() const;
    // Nothing was listed: "所选项目没有变动数据" or "所选项目没有数据" is said.
    bool empty() const { return listed == 0; }
    QString emptyText() const;
};

// Why a build did not run.
enum class ChangeRefusal
{
    NoPriorYear,      // "无法打开上年工资数据库！"
    PriorYearColumns, // "选择了上年工资数据库不存在的项目！"
};
inline const QString kNoPriorYearText = QStringLiteral("无法打开上年工资数据库！");
inline const QString kPriorYearColumnsText = QStringLiteral("选择了上年工资数据库不存在的项目！");
inline const QString kPriorYearTitle = QStringLiteral("工资分析表");

// What the builds work with.
struct ChangeBuildEnv
{
    db::SuiteDatabase* db = nullptr;
    QString category;
    QString accId;
    int accYear = 0;
    // The work table T of the run.
    QString workTable;
    // The department rights (FieldDept).
    shell::AuthList depts = shell::AuthList::all();
    // PortalLogin.Parameter 10, for January's previous month.
    AccountParameter parameter10;
    // SetSelTableProgress's list; absent in tests.
    WjbRun* run = nullptr;
    // The progress window's bar.
    std::function<void(int percent)> progress;
};

// The outcome of a build: the table, or why nothing was rebuilt (grid and T
// untouched).
struct ChangeBuild
{
    std::optional<ChangeRefusal> refusal;
    ChangeTable table;
    QString refusalText() const;
};

// The change detail (table 9, from the payroll data, person by person) and the
// change summary (table 10, from the monthly summary, department by department):
// month m against the month before, December of the prior year for January.
//
// Both months are read first, ordered by key in code-point order, and merged
// in one pass: a person or department in both months is listed when an item
// differs in its "0.00" text; one in a single month is listed one-sided. Each
// listed entry writes three rows into the TEMP work table (previous, month,
// difference as month 93) in one transaction. The display joins persons to the
// person file by number (the file's name shows) and departments by code within
// the rights.
class ChangeTableBuilder
{
public:
    ChangeTableBuilder(ChangeBuildEnv env, QList<ChangeItem> items);

    // The chooser's items, looked up in the category.
    static Result<QList<ChangeItem>> resolveItems(db::SuiteDatabase& db, const QString& category,
                                                  const QList<int>& ids);

    Result<ChangeBuild> BuildChangeDetail(int month);
    Result<ChangeBuild> BuildChangeSummary(int month);

    // Two values are one when their "0.00" texts are (Null as 0).
    static bool sameAmount(const std::optional<money::Currency>& a, const std::optional<money::Currency>& b);

private:
    Result<ChangeBuild> build(int month, bool detail);
    void progress(int list, int bar);

    ChangeBuildEnv m_env;
    QList<ChangeItem> m_items;
};

} // namespace wj::reports
