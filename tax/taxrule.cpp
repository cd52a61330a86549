#include "tax/taxrule.h"

namespace wj::tax {

using money::Decimal;

bool TaxRule::isLocalCurrency(const QString& currencyText, const QString& localCurName)
{
    return currencyText.contains(localCurName, Qt::CaseInsensitive);
}

TaxRule::Loaded TaxRule::load(TaxStore& store, const TaxRuleInput& input)
{
    const std::optional<TaxParameters> params = store.parameters(input.grade);
    QList<Bracket> brackets = store.brackets(input.grade);
    if (!params || brackets.isEmpty())
        return {std::nullopt, kNoBracketsText};
    std::optional<Decimal> rate;
    if (!isLocalCurrency(input.currencyText, input.localCurName)) {
        const std::optional<QVariant> stored = store.monthRate(input.grade, input.month);
        if (stored)
            rate = Decimal::fromVariant(*stored);
        // 0 is what the options dialog stores for "none entered".
        if (!rate || rate->signum() <= 0)
            return {std::nullopt, kNoRateText};
    }
    return {TaxRule(std::move(brackets), params->outlay, params->outPluslay, store.withholdingDecimals(), rate,
                    input.rateMultiply),
            {}};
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
    if (m_rate)
        tax = m_rateMultiply ? tax / *m_rate : tax * *m_rate;
    out.tax = tax.round(m_decimals);
    return out;
}

} // namespace wj::tax
