#pragma once

#include "payout/cashstate.h"
#include "payout/cashstore.h"
#include "payout/denominations.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::payout {

// What the cash list needs of the login and the open category.
struct CashContext
{
    QString grade;     // cWjGradeNum
    QString gradeName; // cWjGradeName
    QString unitName;  // gcAccName
    int giMonth = 0;
    int iLastMonth = 0;
    int iInteger_DW = 0;
    QString cDepLevel; // the department coding rule, five digits
    // The operator's departments in the category (All for the account master
    // and the category's administrators).
    shell::AuthList rights = shell::AuthList::all();

    // The business month is closed: every denomination takes part.
    bool monthClosed() const { return iLastMonth >= giMonth; }
};

// One person of a computation, split into the denominations taking part.
struct CashRow
{
    QString P_Num;
    QString P_Name;
    QString D_Num;
    QString D_Name;
    QList<qint64> counts; // in the order of the denominations taking part
    money::Currency M_Sum;
};

// A sum over rows: the amount and the counts; empty when no row matched.
struct CashSum
{
    bool empty = true;
    money::Currency amount;
    QList<qint64> counts;
    QString D_Num;
    QString D_Name;
};

// The rows of one computation. They live with the list that made them and
// nowhere else: two lists, even on one account, never see each other's rows.
class CashWork
{
public:
    CashWork() = default;
    CashWork(QList<int> moneys, QList<CashRow> rows);

    const QList<int>& moneys() const { return m_moneys; }
    const QList<CashRow>& rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    CashSum whole() const;
    // One sum per department number and name, in code order.
    QList<CashSum> byDepartment() const;
    // The persons whose department number begins with the code (compared as a
    // prefix: "_" and "%" are data).
    CashSum subtree(const QString& deptPrefix) const;
    QList<CashRow> personRows(const QString& deptPrefix) const;
    // The rows of the listed person numbers, by department then number.
    QList<CashRow> personRowsOf(const QStringList& condition) const;

private:
    QList<int> m_moneys;
    QList<CashRow> m_rows;
    // Sums per department number, for the subtree sums.
    QMap<QString, CashSum> m_byNumber;
};

// A list as its grid shows it.
struct ListColumn
{
    QString heading;
    int width = 0;  // twips
    bool right = false;
};
struct ListRow
{
    enum class Colour
    {
        None,
        Level1,    // every cell RGB(100, 255, 255)
        WhiteFirst // column 0 white
    };
    QStringList cells;
    Colour colour = Colour::None;
};
struct ListTable
{
    int fixedCols = 1;
    QList<ListColumn> columns;
    QList<ListRow> rows;
};

// The level field's texts.
QString levelText(int level); // "3 级"
QString wholeText();          // "全 体"
// The level a field text shows: the number in its first two characters once
// trimmed; 0 for "全 体".
int levelOf(const QString& text);
// The number of department levels of a coding rule: leading non-zero digits, at most 5.
int deptMaxLevel(const QString& codingRule);
// The level field after an arrow.
QString nextLevel(const QString& current, int maxLevel, bool down);

// The cash distribution list of the open category without a window: which
// denominations take part, the computation, and the three lists.
class CashList
{
public:
    enum class Outcome
    {
        Found,
        NoPersons, // "工资数据无记录"
        Failed     // "分钱清单计算失败：" + reason
    };

    CashList(CashStore& store, CashState& state, CashContext context);

    const CashContext& context() const { return m_context; }
    CashState& state() { return m_state; }
    const CashWork& work() const { return m_work; }
    QString lastError() const { return m_error; }

    // Load handling: g_Month back to 0, the rounding rule applied to the category's rows.
    bool load();
    // Selects the denominations taking part; false when none does or reading failed.
    bool LoadStr_Grid();
    const QList<int>& rsM() const { return m_moneys; }
    // Splits the month's net pay of the persons of the condition (stored
    // numbers), or of everybody for an empty one. On failure the rows are gone.
    Outcome Wj_Calculte(const QStringList& condition);
    bool found() const { return m_found; }
    // Drops the rows of the last computation.
    void clear();

    int iDeptMaxLevel() const { return deptMaxLevel(m_context.cDepLevel); }

    // Headers of the three grids for the denominations taking part.
    ListTable departmentHeader() const;
    ListTable personHeader() const;
    ListTable sheetHeader() const;
    // The lists after a computation that found persons.
    ListTable sheet() const;
    ListTable personList() const;
    // The department list at a level (the deepest shows each department with
    // persons), and as the tree ("全 体").
    ListTable departmentList(int level) const;
    ListTable departmentTree() const;
    // Each grid with one empty row under its header.
    ListTable emptyList(const ListTable& header) const;

private:
    void addRow(ListTable& table, const QString& head, const QList<qint64>& counts, money::Currency amount) const;
    void addTotals(ListTable& table, const ListTotals& totals, bool personColumns) const;
    void addDeptSum(ListTable& table, const CashSum& sum, ListTotals& totals, bool countsToward,
                    ListRow::Colour colour) const;

    CashStore& m_store;
    CashState& m_state;
    CashContext m_context;
    QList<int> m_moneys;
    CashWork m_work;
    bool m_found = false;
    QString m_error;
    // The category's departments, read once per computation.
    QList<CashDept> m_departments;
};

} // namespace wj::payout
