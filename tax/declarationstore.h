#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

// One row of WA_RatePayItems: one column of the declaration.
struct RatePayItem
{
    int rateId = 0;
    QString name;  // RateName
    QString table; // RateTable
    QString field; // RateField
    QString isSum; // RateIsSum: "√" or empty
    QString align; // RateAlign: "7", "1" or "4"
    QString check; // RateCheck: "1" when the column is filled
    friend bool operator==(const RatePayItem&, const RatePayItem&) = default;
};

// A column of the build: where a declaration column takes its value from.
// Every name in here is checked by the logic before it reaches the store.
struct DeclarationValue
{
    enum class Kind
    {
        Fixed,    // a column of the fixed result (cPsn_Num, yTax, cDepName …)
        ItemSum,  // a payroll item summed over the person's active rows of the range
        PsnField, // an additional personnel field M<n>
        Empty,    // nothing to read
    };
    Kind kind = Kind::Empty;
    QString fixed;  // Fixed: one of DeclarationStore::resultColumns()
    int number = 0; // ItemSum: the item id; PsnField: the field number
};

// What one build of the declaration reads.
struct DeclarationQuery
{
    QString grade;
    int beginMonth = 1;
    int endMonth = 12;
    qint64 threshold = 0; // yuan
    // The filter: a tax-row sum (one of the WA_SDS amounts) or a payroll item summed.
    QString filterTaxColumn; // set for a tax-row filter
    int filterItemId = 0;    // set for a payroll filter
    QList<DeclarationValue> values;
    // The operator's departments, checked on the department of the person's latest row.
    shell::AuthList departments = shell::AuthList::all();
};

// The build's answer: the persons in number order, then the totals row.
struct DeclarationRows
{
    QList<QVariantList> persons; // values in DeclarationQuery::values order
    QVariantList totals;         // the same columns over the persons; empty with no person
};

// The SQL of the income declaration: its options in AccInformation, its column
// list WA_RatePayItems, the sources of its field list and the build.
class DeclarationStore
{
public:
    explicit DeclarationStore(db::SuiteDatabase& db)
        : m_db(db)
    {}
    virtual ~DeclarationStore() = default;

    // cValue / cDefault of the module's AccInformation row; NoRow when it is missing.
    Result<QString> GetPaySetText(const QString& name);
    Result<QString> GetRateName(const QString& name);
    // The five declaration options, written in one transaction: (name, value, default);
    // an unset default leaves cDefault alone.
    struct OptionWrite
    {
        QString name;
        QString value;
        std::optional<QString> position;
    };
    // The options and the two amount columns in one transaction.
    struct AmountColumn
    {
        QString rateName;
        QString table;
        QString field;
    };
    virtual Status saveSettings(const QList<OptionWrite>& options, const QList<AmountColumn>& columns);

    // The column list in RateID order.
    Result<QList<RatePayItem>> ratePayItems();
    // Rows 1 to 3 stay; every other row is replaced by rows in one transaction.
    virtual Status saveItemRows(const QList<RatePayItem>& rows);

    // The field list's sources: the additional personnel fields (iNum, cMsgName)
    // and the account's number items (iWjItem_id, cSetWjItemName), in stored order.
    Result<QList<std::pair<int, QString>>> personnelFields();
    Result<QList<std::pair<int, QString>>> numberItems();

    // Whether the business month has something to declare: tax rows of taxed
    // persons of the category's departments, or active payroll rows of taxed persons.
    Result<bool> monthHasData(const QString& grade, int month);

    Result<DeclarationRows> build(const DeclarationQuery& query);

    // Marks that the tax windows have been used (WA_SDS_p.cUser_num '0').
    Status markPreparer(const QString& grade);

    // The columns of the fixed result, in the case the result gives them.
    static const QStringList& resultColumns();
    // The WA_SDS amounts a filter may name.
    static const QStringList& taxAmountColumns();
    // "<sum> >= ?" for the threshold. The sum is rounded to the most decimals an
    // amount holds first: SQLite adds doubles, and four amounts making exactly
    // 120000.00 add up to 119999.99999999999 there.
    static QString reachesThreshold(const db::SuiteDatabase& db, const QString& sum);

protected:
    db::SuiteDatabase& m_db;
};

} // namespace wj::tax
