#pragma once

#include "platform/money/decimal.h"
#include "tax/taxstore.h"

#include <QList>
#include <QString>

#include <optional>

namespace wj::tax {

// One person's tax: every figure the withholding report stores.
struct TaxOutcome
{
    money::Decimal income;         // local currency
    money::Decimal deduction;
    money::Decimal taxable;        // 0 when the income does not exceed the deduction
    money::Decimal rate;           // per cent; 0 when not taxable
    money::Decimal quickDeduction; // 0 when not taxable
    money::Decimal localTax;       // unrounded
    money::Decimal tax;            // in the category's currency, rounded once to 代扣税's decimals
};

// The progressive rule of one category and month, loaded once and then applied
// to any number of persons without touching the database. Everything is kept in
// decimals with no rounding between the steps; only the tax in the category's
// currency is rounded, once, half away from zero.
class TaxRule
{
public:
    // True when the currency text contains the local currency's name, without regard to case.
    static bool isLocalCurrency(const QString& currencyText, const QString& localCurName);

    // A refusal text for the operator, or the rule. A foreign-currency category
    // needs the month's rate; a stored 0 counts as none.
    struct Loaded;
    static Loaded load(TaxStore& store, const TaxRuleInput& input);
    // The month's calculation's rule: the category's currency and its rate
    // rule read from the tables as they stand, never from a copy the login
    // made, so that the rule is what the calculation's record vouches for.
    static Loaded loadForMonth(TaxStore& store, const QString& grade, int month);

    TaxRule(QList<Bracket> brackets, money::Decimal outlay, money::Decimal outPluslay, int decimals,
            std::optional<money::Decimal> rate = std::nullopt, bool rateMultiply = false);

    // amount: the taxable income in the category's currency.
    TaxOutcome compute(const money::Decimal& amount, bool foreignFlag) const;

    bool isForeign() const { return m_rate.has_value(); }
    int decimals() const { return m_decimals; }

private:
    QList<Bracket> m_brackets;
    QList<money::Decimal> m_fractions; // rate / 100 of each bracket, exact
    money::Decimal m_outlay;
    money::Decimal m_outPluslay;
    int m_decimals = 2;
    std::optional<money::Decimal> m_rate;
    bool m_rateMultiply = false;
};

struct TaxRule::Loaded
{
    std::optional<TaxRule> rule;
    QString refusal;
};

inline const QString kNoBracketsText = QStringLiteral("税率表未设置，不能计算个人所得税！");
inline const QString kNoRateText = QStringLiteral("本月未设置汇率，不能计算个人所得税！");

} // namespace wj::tax
