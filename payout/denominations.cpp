/*
 * Breaks pay amounts into counts of notes and coins, and adds up those counts for the totals rows
 * of a list. A denomination is named by its iMoney, which is its table index plus one, so the
 * table's order must not change. splitAmount gives the counts of one row, ListTotals gathers them
 * in the same column order, and NumberToString makes the texts.
 */
#include "payout/denominations.h"

#include <QStringList>

#include <cstdlib>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

namespace {

Currency fen(qint64 n)
{
    // Multiplying first keeps the division exact: with ten-thousandths as the raw unit, 5 fen is 5
    // * 10000 / 100 = 500.
    return Currency::fromRaw(n * Currency::Scale / 100);
}

} // namespace

const std::array<Denomination, kDenominationCount>& denominations()
{
    static const std::array<Denomination, kDenominationCount> all{{
        {1, u"100元"_s, u"壹佰元"_s, fen(10000)},
        {2, u"50元"_s, u"伍拾元"_s, fen(5000)},
        {3, u"20元"_s, u"贰拾元"_s, fen(2000)},
        {4, u"10元"_s, u"拾元"_s, fen(1000)},
        {5, u"5元"_s, u"伍元"_s, fen(500)},
        {6, u"2元"_s, u"贰元"_s, fen(200)},
        {7, u"1元"_s, u"壹元"_s, fen(100)},
        {8, u"5角"_s, u"伍角"_s, fen(50)},
        {9, u"2角"_s, u"贰角"_s, fen(20)},
        {10, u"1角"_s, u"壹角"_s, fen(10)},
        {11, u"5分"_s, u"伍分"_s, fen(5)},
        {12, u"2分"_s, u"贰分"_s, fen(2)},
        {13, u"1分"_s, u"壹分"_s, fen(1)},
    }};
    return all;
}

const Denomination& denomination(int iMoney)
{
    Q_ASSERT(iMoney >= 1 && iMoney <= kDenominationCount);
    return denominations()[static_cast<size_t>(iMoney - 1)];
}

QList<qint64> splitAmount(Currency amount, const QList<int>& moneys)
{
    QList<qint64> counts;
    counts.reserve(moneys.size());
    const bool negative = amount.raw() < 0;
    // The most negative raw value has no absolute value; no pay comes near it.
    qint64 rest = negative ? -amount.raw() : amount.raw();
    for (int m : moneys) {
        const qint64 unit = denomination(m).value.raw();
        // Greedy from the largest value: 186.50 over 100, 50 and 10 yuan gives 1, 1 and 3, and
        // 6.50 stays in rest, unreported.
        const qint64 count = rest / unit;
        rest -= count * unit;
        counts.append(negative ? -count : count);
    }
    return counts;
}

QString NumberToString(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == u"0"_s)
        return u"0.00"_s;
    bool ok = false;
    const Currency amount = Currency::fromText(t, &ok);
    if (ok)
        return NumberToString(amount);
    // Text that Currency does not accept gets a second try as a double; if that fails too, the
    // cell shows 0.00.
    const double d = t.toDouble(&ok);
    return ok ? NumberToString(Currency::fromDouble(d)) : u"0.00"_s;
}

QString NumberToString(Currency amount)
{
    return amount.toString(2, false);
}

ListTotals::ListTotals(const QList<int>& moneys)
    : counts(moneys.size(), 0)
    , amounts(moneys.size(), Currency())
    , m_moneys(moneys)
{
}

void ListTotals::add(const QList<qint64>& rowCounts, Currency rowAmount)
{
    for (qsizetype i = 0; i < m_moneys.size() && i < rowCounts.size(); ++i) {
        counts[i] += rowCounts[i];
        // Recomputed from the running count, so a cell equals count times face value. The grand
        // total adds the row amounts instead and therefore includes remainders that splitAmount
        // left over.
        amounts[i] = denomination(m_moneys[i]).value * counts[i];
    }
    total += rowAmount;
}

QStringList ListTotals::countTexts() const
{
    QStringList texts;
    for (qint64 c : counts)
        texts << QString::number(c);
    return texts;
}

QStringList ListTotals::amountTexts() const
{
    QStringList texts;
    for (const Currency& a : amounts)
        texts << NumberToString(a);
    texts << NumberToString(total);
    return texts;
}

} // namespace wj::payout
