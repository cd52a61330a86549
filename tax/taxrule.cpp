#include "tax/taxrule.h"

#include "platform/core/log.h"
#include "shell/statustexts.h"

namespace wj::tax {

using money::Decimal;
using namespace Qt::Literals::StringLiterals;

bool TaxRule::isLocalCurrency(const QString& currencyText, const QString& localCurName)
{
    return currencyText.contains(localCurName, Qt::CaseInsensitive);
}

TaxRule::Loaded TaxRule::load(TaxStore& store, const TaxRuleInput& input)
{
    // A rule that cannot be read is refused as one that is not set; the reason goes to the log.
    const Result<std::optional<TaxParameters>> params = store.parameters(input.grade);
    if (!params.ok())
        logged(lcTax(), params.error(), u"reading the tax parameters"_s);
    Result<QList<Bracket>> brackets = store.brackets(input.grade);
    if (!brackets.ok())
        logged(lcTax(), brackets.error(), u"reading the tax brackets"_s);
    if (!params.ok() || !params->has_value() || !brackets.ok() || brackets->isEmpty())
        return {std::nullopt, kNoBracketsText};
    std::optional<Decimal> rate;
    if (!isLocalCurrency(input.currencyText, input.localCurName)) {
        const Result<std::optional<QVariant>> stored = store.monthRate(input.grade, input.month);
        if (!stored.ok())
            logged(lcTax(), stored.error(), u"reading the month's exchange rate"_s);
        else if (stored->has_value())
            rate = Decimal::fromVariant(**stored);
        // 0 is what the options dialog stores for "none entered".
        if (!rate || rate->signum() <= 0)
            return {std::nullopt, kNoRateText};
    }
    const Result<int> decimals = store.withholdingDecimals();
    if (!decimals.ok())
        logged(lcTax(), decimals.error(), u"reading the decimals of the withheld tax"_s);
    const TaxParameters& p = **params;
    return {TaxRule(std::move(brackets).value(), p.outlay, p.outPluslay, decimals.valueOr(2), rate,
                    input.rateMultiply),
            {}};
}

TaxRule::Loaded TaxRule::loadForMonth(TaxStore& store, const QString& grade, int month)
{
    const Result<TaxRuleInput> input = store.monthRuleInput(grade, month);
    if (!input.ok())
        return {std::nullopt, shell::failureText(lcTax(), input.error(), u"reading the category's currency"_s)};
    return load(store, *input);
}

TaxRule::TaxRule(QList<Bracket> brackets, Decimal outlay, Decimal outPluslay, int decimals,
                 std::optional<Decimal> rate, bool rateMultiply)
    : m_brackets(std::move(brackets))
    , m_outlay(outlay)
    , m_outPluslay(outPluslay)
    , m_decimals(decimals)
    , m_rate(rate)
    , m_rateMultiply(rateMultiply)
{
    const Decimal hundred = Decimal::fromInt(100);
    for (const Bracket& b : m_brackets)
        m_fractions.append(b.rate / hundred);
}

TaxOutcome TaxRule::compute(const Decimal& amount, bool foreignFlag) const
{
    TaxOutcome out;
    out.income = amount;
    if (m_rate)
        out.income = m_rateMultiply ? amount * *m_rate : amount / *m_rate;
    out.deduction = foreignFlag ? m_outlay + m_outPluslay : m_outlay;
    if (out.income <= out.deduction || m_brackets.isEmpty())
        return out;
    out.taxable = out.income - out.deduction;
    // The first bracket that holds X; none: the last one, whatever its limits.
    qsizetype found = m_brackets.size() - 1;
    for (qsizetype i = 0; i < m_brackets.size(); ++i) {
        if (m_brackets[i].lower < out.taxable && out.taxable <= m_brackets[i].upper) {
            found = i;
            break;
        }
    }
    const Bracket& bracket = m_brackets[found];
    out.rate = bracket.rate;
    out.quickDeduction = bracket.quickDeduction;
    out.localTax = out.taxable * m_fractions[found] - bracket.quickDeduction;
    Decimal tax = out.localTax;
    if (m_rate && m_rateMultiply) {
        tax = tax / *m_rate;
    } else if (m_rate) {
        // ((A / r - D) * f - Q) * r is (A - D * r) * f - Q * r: the same tax
        // without the quotient, whose last digit would turn an exact half cent
        // into ...4999 and round it down.
        tax = (amount - out.deduction * *m_rate) * m_fractions[found] - bracket.quickDeduction * *m_rate;
    }
    out.tax = tax.round(m_decimals);
    return out;
}

} // namespace wj::tax
