#pragma once

#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "platform/money/decimal.h"
#include "reports/manager/columnrights.h"
#include "reports/manager/expression.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/wjbrun.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

// The three condition reports (条件汇总表, 条件统计表, 条件明细表): step 1's column
// choice, step 2's five condition rows and what they compile to, the result
// tables and the month grids of step 3. Titles are only captions here: every
// column reaches SQL as C_n or F_<id> from a checked number, every value bound.
namespace wj::reports {

enum class ConditionReportKind
{
    Summary,    // payroll table 6
    Statistics, // payroll table 7
    Detail,     // payroll table 8
};
int conditionTableId(ConditionReportKind kind);

inline const QString kConditionTitle = QStringLiteral("工资表");
inline const QString kNoMatchText = QStringLiteral("不存在满足条件的数据！");
inline const QString kInvalidConditionText = QStringLiteral("输入的条件不合法！");
inline const QString kNoDeptRightsText = QStringLiteral("你没有任何部门的访问权限！");

// What the steps know of the report's table: its column rows (C_n is row n),
// what the last build made of each, the account's items with the category's
// marked, the build's column rights and the operator's item rights.
struct ConditionSource
{
    ConditionReportKind kind = ConditionReportKind::Summary;
    QList<WjbColumn> columns;
    QList<BuildColumn> built;
    ItemCatalog items;
    ColumnRights rights;
    shell::AuthList itemRights = shell::AuthList::all();

    // n of the first row titled so; -1 when none.
    int rowOfTitle(const QString& title) const;
    // The row is kept by the rights: its title names an item the operator may
    // see or no item at all, and the build's rights map allows it.
    bool permitted(int row) const;
    // The category's number item named by the text, or nullptr.
    const CatalogItem* numberItem(const QString& name) const;
};

// One chosen column of step 1: its title, its work-table column and what step 3
// reads of it in the result table.
struct ConditionColumn
{
    enum class Aggregate
    {
        None,  // names no number item: empty cells, no total
        Count, // 人数: the persons of the group
        Sum,   // the signed number items of the expression (summary) or title (statistics)
    };
    QString title;
    int column = -1;
    Aggregate aggregate = Aggregate::None;
    QList<ExpressionTerm> terms; // Sum: item terms with their signs
    int width = 0;               // iWjItemWidth of the row, in characters

    friend bool operator==(const ConditionColumn&, const ConditionColumn&) = default;
};

// Step 1's choice in result order; the summary always groups by its department
// and person-category columns, the detail always leads with its first column.
struct ConditionColumns
{
    ConditionReportKind kind = ConditionReportKind::Summary;
    QString deptTitle = QStringLiteral("部门");
    QString gradeTitle = QStringLiteral("人员类别");
    ConditionColumn first; // detail: C_0
    QList<ConditionColumn> chosen;

    // The item ids the result tables must carry for these columns.
    QList<int> itemIds() const;
};

// An entry of step 1's lists: the title, the rights map's column number for it
// (-1 when the map has none) and the table row it stands for.
struct ChoiceEntry
{
    QString title;
    int itemData = -1;
    int row = -1;
    friend bool operator==(const ChoiceEntry&, const ChoiceEntry&) = default;
};

// Step 1 without its window: the offered columns, the two lists, the moves and
// the button states, and 确 认's choice.
class ConditionColumnChoice
{
public:
    explicit ConditionColumnChoice(ConditionSource source);

    const QList<ChoiceEntry>& list1() const { return m_list1; }
    const QList<ChoiceEntry>& list2() const { return m_list2; }
    const ConditionSource& source() const { return m_source; }

    // ">" and "<": the selected positions, top to bottom, to the end of the other list.
    void moveRight(const QList<int>& selected);
    void moveLeft(const QList<int>& selected);
    // ">>" and "<<": every offered column, in table order, to one side.
    void moveAllRight();
    void moveAllLeft();

    struct Buttons
    {
        bool right = false, allRight = false, left = false, allLeft = false, confirm = false;
        friend bool operator==(const Buttons&, const Buttons&) = default;
    };
    Buttons buttons(bool anySelected1, bool anySelected2) const;

    ConditionColumns confirm() const;

private:
    QList<ChoiceEntry> offered() const;

    ConditionSource m_source;
    QList<ChoiceEntry> m_list1;
    QList<ChoiceEntry> m_list2;
};

// A field of step 2's rows.
struct ConditionField
{
    enum class Kind
    {
        Dept,   // 部门: the department list's code
        Grade,  // 人员类别: the person category's name
        Column, // a column of the table: C_n, or the item its title names
    };
    QString title;
    Kind kind = Kind::Column;
    int column = -1;
    bool text = true;
    int longest = 20;

    QStringList operators() const;
};

// The fields step 2 offers for the report, in table order.
QList<ConditionField> conditionFields(const ConditionSource& source);

// One of the five rows as entered: row 0 has no connector.
struct ConditionRow
{
    QString connector; // "且" or "或"
    QString field;
    QString op;
    QString value;
    // The code of the entry chosen in the row's department list; empty when the
    // value was not chosen there.
    QString deptCode;

    bool complete() const { return !field.isEmpty() && !op.isEmpty() && !value.isEmpty(); }
};
using ConditionRows = std::array<ConditionRow, 5>;

// What 确认 makes of the rows: the display text and the filter, over the result
// table (cDept_Num, cPsnGrd, F_<id>) for summary and statistics, over the work
// table's detail join (cDept_Num, cPsnGrd, C_n) for the detail.
struct CompiledConditions
{
    QString TJstr;
    db::Condition filter;
};
// Refused (ErrorKind::Invalid, "输入的条件不合法！") when a number field's value
// does not read as a number or a row names no field of the report.
Result<CompiledConditions> compileConditions(const ConditionSource& source, const QList<ConditionField>& fields,
                                             const ConditionRows& rows);

// The value box's key rule: true when the key is taken. Backspace (0x08) is
// always taken; box is the text before the key, caret the insertion point.
bool acceptValueKey(const ConditionField& field, const QString& box, int caret, QChar key);

// The grid of a month of step 3: captions, cell texts (the 合计 row last where
// the report has one), each number cell's value for the sort, alignment,
// decimals and widths per column.
struct ConditionGrid
{
    QStringList headers;
    QList<QStringList> cells;
    QList<QVariantList> values;
    QList<bool> right;
    QList<int> decimals;
    QList<int> widths; // twips; 0 leaves the column as it is
    int fixedCols = 0;
    bool totalRow = false;
};

// The key of a department code's first n characters in a condition, and n
// back from a key (0 for any other key): "<>" compares them with the code.
QString deptPrefixKey(int length);
int deptPrefixLength(const QString& key);

// "条件：" + TJstr, and what the print header shows for it.
QString conditionLine(const QString& TJstr);
QString printedConditionLine(const QString& line);

// The names of one 确认's result tables, TEMP objects of the connection.
struct ResultTables
{
    QString first;  // every row of months 1 … the business month (a view: nobody reads it)
    QString second; // the rows that meet the conditions
    bool isEmpty() const { return first.isEmpty() && second.isEmpty(); }
};

class ConditionReportStore;

// Step 2's 确认 and step 3's months of one report.
class ConditionReport
{
public:
    // draw: the result tables' number n (1 … 10^9); a fresh random one when absent.
    ConditionReport(ConditionReportStore& store, ConditionSource source, std::function<quint32()> draw = {});

    const ConditionSource& source() const { return m_source; }

    enum class Outcome
    {
        Ready,          // step 3 may open
        NoMatch,        // "不存在满足条件的数据！"
        Invalid,        // "输入的条件不合法！"
        EmptyWorkTable, // the detail's work table has no row: nothing happens
    };
    struct Confirmed
    {
        Outcome outcome = Outcome::Invalid;
        QString TJstr;
        db::Condition condition; // the detail's work-table condition
        ResultTables tables;     // summary and statistics, when Ready
    };
    struct Context
    {
        int giMonth = 1;
        shell::AuthList depts = shell::AuthList::all();
        QString workTable;
    };
    // The result tables of a confirm that finds no row, or fails, are gone when it answers.
    Confirmed confirm(const ConditionColumns& columns, const ConditionRows& rows, const Context& context);

    // The month's grid of each report.
    Result<ConditionGrid> summaryGrid(const ConditionColumns& columns, const QString& table, int month);
    Result<ConditionGrid> statisticsGrid(const ConditionColumns& columns, const QString& table, int month);
    Result<ConditionGrid> detailGrid(const ConditionColumns& columns, const db::Condition& condition,
                                     const Context& context, int orderColumn, int month);

    // The decimals of the item so named, 100 when none is.
    int decimalsOf(const QString& name) const;

private:
    ConditionReportStore& m_store;
    ConditionSource m_source;
    std::function<quint32()> m_draw;
};

// A cell of step 3: "0" under 人数, the plain decimal for decimals 100,
// "#,##0.00" for 2, else FormatAmount with the decimals.
QString formatConditionCell(const money::Decimal& value, int decimals, bool count);

} // namespace wj::reports
