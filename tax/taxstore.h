#pragma once

#include "platform/core/result.h"
#include "platform/money/decimal.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::tax {

// WA_SDS_p of a category.
struct TaxParameters
{
    QString article;   // cSD_article, trimmed
    int itemId = 0;    // iWjItem_id: the taxable item
    money::Decimal outlay;
    money::Decimal outPluslay;
    QString userNum;   // cUser_num; empty for Null
};

// One row of WA_SDS_SL. An upper limit of 0 on the last row means "no limit".
struct Bracket
{
    money::Decimal lower;
    money::Decimal upper;
    money::Decimal rate; // per cent
    money::Decimal quickDeduction;
};

// What the rule needs to know of the category and the month.
struct TaxRuleInput
{
    QString grade;          // cWjGradeNum
    int month = 0;          // the business month giMonth
    QString currencyText;   // gGrade.cMoney
    QString localCurName;   // gcLocalCurName
    bool rateMultiply = false; // gbRateMultiply
};

// The SQL of the income-tax rule and its parameters.
class TaxStore
{
public:
    explicit TaxStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Nothing when the category has no parameters row.
    Result<std::optional<TaxParameters>> parameters(const QString& grade);
    // In level order (iSL_id).
    Result<QList<Bracket>> brackets(const QString& grade);
    // Decimals of the item 代扣税; 2 when it has none.
    Result<int> withholdingDecimals();
    // bForeign of the person's active row of the month; false without a row or for Null.
    Result<bool> foreignFlag(const QString& grade, int month, const QString& person);
    // iFlat of the month's WA_currency row (found by the last two characters of
    // cHLDate); nothing without a row or for Null.
    Result<std::optional<QVariant>> monthRate(const QString& grade, int month);
    // The category's currency as the tables hold it now, for the month's
    // calculation: WA_account.cMoney, the local currency's name (foreigncurrency,
    // iotherused -1; empty without one, or without the table) and how the category's currency
    // converts (bcal Null or not 0, or no row: local = foreign × rate). The
    // calculation's record holds the same columns.
    Result<TaxRuleInput> monthRuleInput(const QString& grade, int month);

private:
    db::SuiteDatabase& m_db;
};

// "MM" of a month, as cHLDate ends.
QString monthSuffix(int month);

} // namespace wj::tax
