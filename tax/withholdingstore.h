#pragma once

#include "platform/core/result.h"
#include "platform/money/decimal.h"
#include "shell/authlist.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

class ReportRows;

// One WA_SDS row as the withholding report shows it.
struct WithholdingRow
{
    QString person; // cPsn_Num
    QString name;   // cPsn_Name
    int month = 0;  // iSD_month
    QString article;
    money::Decimal income;
    money::Decimal outlay;
    money::Decimal taxable;
    money::Decimal rate;
    money::Decimal quick;
    money::Decimal tax;
    // The foreign-currency report's.
    QString moneyName;
    money::Decimal incomeWB;
    money::Decimal rateWB;
    money::Decimal taxWB;
    // Typed into the report; Null reads as empty.
    QString endTaxNum;
    QDate dateTax;
    QString remark;
};

// Which stored rows of a month the report shows.
struct StoredRowsQuery
{
    QString grade;
    int month = 0;
    bool foreign = false;   // ordered by department, then person
    bool checkOnly = false; // only rows whose income exceeds the deduction
    std::optional<QString> deptPrefix;
    std::optional<money::Decimal> rate;
    // The operator's departments; All for a manager.
    shell::AuthList rights = shell::AuthList::all();
    // The column choice reads the month's rows joined to the person file only:
    // no department, taxed-person or filter condition.
    bool wholeMonth = false;
};

// One person's amounts of the month as the build reads them.
struct PayrollIncome
{
    QString person;
    QString name;
    bool foreignFlag = false;
    money::Decimal amount; // the income total by the taxable item and the switches
};

// Which payroll columns make the income total.
struct IncomeColumns
{
    QString grade;
    int month = 0;
    int itemId = 3;
    bool withholds = false;   // gGrade.bMinus_tax
    bool smallChange = false; // gGrade.bInteger
};

// Length and decimals of the item 代扣税.
struct WithholdingItem
{
    int length = 0;
    int decimals = 2;
    bool exists = false;
};

struct DepartmentEntry
{
    QString code;
    QString name;
};

// The three columns typed into the report.
enum class TypedColumn
{
    EndTaxNum, // cEndTax_num
    DateTax,   // dDate_tax
    Remark     // cRemark
};

// The SQL of the withholding report (WA_SDS and what it joins).
class WithholdingStore
{
public:
    explicit WithholdingStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    virtual ~WithholdingStore() = default;

    // The rows the query shows, in the report's order, with the sums of their
    // amounts: each row's values are read with its page when first asked for.
    Result<ReportRows> storedRows(const StoredRowsQuery& q);
    // The month's stored rows of these persons, in any order; a failure is
    // logged and shows the page empty.
    QList<WithholdingRow> rowsOf(const QString& grade, int month, const QStringList& persons);
    // Whether the month has any stored row, whoever may see it.
    Result<bool> hasMonthRows(const QString& grade, int month);
    Result<QList<PayrollIncome>> payrollIncomes(const IncomeColumns& c);
    Result<WithholdingItem> withholdingItem();

    // Inserts the rows of a build in one transaction, all or nothing.
    Status insertRows(const QString& grade, int accYear, int period, const QList<WithholdingRow>& rows,
                      bool foreign);
    Status deleteMonth(const QString& grade, int month);
    Status updateTyped(const QString& grade, int month, const QString& person, TypedColumn column,
                       const QVariant& value);
    // cUser_num '0' of the category's WA_SDS_p row.
    Status markPreparer(const QString& grade);

    // Nothing when no department has the code.
    Result<std::optional<QString>> departmentName(const QString& code);
    Result<QList<DepartmentEntry>> departments(const QString& grade);
    // iSL of each bracket in level order.
    Result<QList<money::Decimal>> bracketRates(const QString& grade);

    // The locate's persons with an active row of the month: numbers, or
    // (number, name) pairs of a name.
    Result<QStringList> activeNumbers(const QString& grade, int month, const QString& number);
    Result<QStringList> activeNumbersByName(const QString& grade, int month, const QString& name);

private:
    // FROM and WHERE of the rows the query shows; their values appended.
    Result<QString> storedFrom(const StoredRowsQuery& q, QVariantList* values);
    bool categoryHasItem(const QString& grade, int itemId);
    Result<QStringList> activeBy(const QString& column, const QString& grade, int month, const QString& value);

    db::SuiteDatabase& m_db;
};

} // namespace wj::tax
