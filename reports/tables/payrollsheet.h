#pragma once

#include "platform/core/result.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/sheetstore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class Notifier;
struct PeriodCalendar;
} // namespace wj::shell

namespace wj::reports {

// Which of the two tables a sheet fills.
enum class SheetKind
{
    SignatureSheet, // frmWjFFB3, table 1: every person of the departments
    PaySlips,       // frmWjFFT3, table 2: the persons chosen in the picker
};

// A department entry of the lists: 全部 (every chosen department) or one department.
struct SheetEntry
{
    QString name;
    QString code; // empty for 全部
    QStringList codes;
    bool all = false;
};

// A column the grid shows: a column row whose items the operator may see.
struct SheetColumn
{
    int work = 0; // n of the work table's C_n
    qint64 key = 0;
    QString title;
    bool hasExpression = false;
    QVariant colWidth;  // iColWidth
    bool number = false; // summed and right-aligned: a number column of the work table
    int type = 10;       // gColTypes: 7 a number item, 10 otherwise
    int decimals = 0;    // gColDecimals
    // The decimals of the item the caption names, 2 when none: the page subtotals'.
    int captionDecimals = 2;
};

// What one fill shows.
struct SheetFill
{
    QString lblDate;
    QString lblDept;
    QString lblPsnAmt;
    qsizetype count = 0;
    // A row " 合 计" with the totals of the number columns, when there is one.
    bool hasTotals = false;
    QVariantList totals;
    // The pages of the rows, each row the shown columns' values; none when
    // nothing could be read.
    std::shared_ptr<SheetRows> rows;
};

// What a sheet works with.
struct SheetEnv
{
    db::SuiteDatabase* db = nullptr;
    SheetStore* store = nullptr;
    WjbRun* run = nullptr;
    QString category;
    int accYear = 0;
    const shell::PeriodCalendar* calendar = nullptr;
    // Tells the operator what a build refused and the warning of the fallback.
    shell::Notifier* notifier = nullptr;
};

inline const QString kTotalsText = QStringLiteral(" 合 计");
inline const QString kFallbackText = QStringLiteral("查询过于复杂，请选择较少部门，本次查询系统将默认全部部门。  ");

// The fill of the signature sheet and of the pay slips: the table's columns
// the operator may see, the work table of the month shown rebuilt for each
// fill (but the later departments of a continuous print), and the month's
// rows of a department entry, counted and totalled in one statement and read
// a page at a time.
class PayrollSheet
{
public:
    PayrollSheet(SheetEnv env, SheetKind kind, TableWindowRequest request);

    // The column rows of the table (RecSetA), kept for the sheet's life, and
    // their kinds and decimals. False when they could not be read (logged).
    Status load();
    const QList<WjbColumn>& RecSetA() const { return m_definitions; }
    SheetKind kind() const { return m_kind; }
    const TableWindowRequest& request() const { return m_request; }

    // 全部 and then the chosen departments.
    QList<SheetEntry> entries() const;
    static SheetEntry entryOf(const shell::SelDept& department);

    // Fills for the entry and month: the work table of the month built, then its
    // rows within the entry, without net pay 0 when hideZeroNetPay. When the
    // sheet's rows cannot be read it says so once and shows every department
    // within the rights instead; when that fails too, or the pay slips' rows
    // cannot be read, nothing is shown. progress gets 0 … 100 as the build goes.
    SheetFill fill(const SheetEntry& entry, int month, bool hideZeroNetPay,
                   const std::function<void(int)>& progress = {});
    // Whether a fill builds the work table of its month again although the last
    // fill built it (on by default). The table does not depend on the entry: a
    // continuous print turns this off after its first department.
    void setRebuild(bool on) { m_rebuild = on; }

    // The shown columns of the last fill.
    const QList<SheetColumn>& columns() const { return m_columns; }
    // The work table's C_n of the net pay (实发合计) the last build may show; -1 when none.
    int netPayColumn() const;

    // lblDate of a month: "2005 年 03 月".
    QString dateText(int month) const;
    // lblPsnAmt: "人数：0", "人数： 12".
    static QString personCountText(qsizetype count);

private:
    Status build(int month, const std::function<void(int)>& progress);
    void takeColumns();
    SheetRowsRequest rowsRequest(const SheetEntry& entry, int month, bool hideZeroNetPay, bool singleForm) const;

    SheetEnv m_env;
    SheetKind m_kind;
    TableWindowRequest m_request;
    QList<WjbColumn> m_definitions;
    QList<int> m_types;
    QList<int> m_decimals;
    QList<int> m_captionDecimals;
    QList<SheetColumn> m_columns;
    bool m_rebuild = true;
    int m_builtMonth = 0; // the month of the last build that succeeded; 0: none
};

// The width a pay-slip cell asks for: CharsToTwips of half its byte length plus
// one, rounded to the nearest whole number, halves to the even one.
int slipCellWidth(const QString& text);

} // namespace wj::reports
