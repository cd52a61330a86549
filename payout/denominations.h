#pragma once

#include "platform/money/currency.h"

#include <QList>
#include <QString>

#include <array>

namespace wj::payout {

// One of the thirteen notes and coins, from 100 yuan (iMoney 1) to 1 fen (13).
struct Denomination
{
    int iMoney = 0;
    QString label;   // "100元" … "1分": the number and its unit
    QString caption; // "壹佰元" … "壹分": the heading of its column
    money::Currency value;
};

inline constexpr int kDenominationCount = 13;

// All thirteen, by iMoney.
const std::array<Denomination, kDenominationCount>& denominations();
// iMoney 1 to 13; anything else is a programming error.
const Denomination& denomination(int iMoney);

// The counts of each denomination (in the order given, largest value first) that
// pay an amount. Exact arithmetic on ten-thousandths: a remainder smaller than
// the last denomination is left over. A negative amount is split by its
// absolute value and its counts negated.
QList<qint64> splitAmount(money::Currency amount, const QList<int>& moneys);

// The text of an amount in the lists: "0.00" for an empty value or 0, else two
// decimals rounded half away from zero, no thousands separator.
QString NumberToString(const QString& text);
QString NumberToString(money::Currency amount);

// The two totals rows of a list: the count of each denomination and its amount,
// and the grand total of the rows' amounts.
struct ListTotals
{
    QList<qint64> counts;
    QList<money::Currency> amounts;
    money::Currency total;

    explicit ListTotals(const QList<int>& moneys);
    void add(const QList<qint64>& rowCounts, money::Currency rowAmount);
    // "票面合计数"'s cells: each count as a whole number (0 shown).
    QStringList countTexts() const;
    // "金额合计数"'s cells: each amount, then the grand total.
    QStringList amountTexts() const;

private:
    QList<int> m_moneys;
};

} // namespace wj::payout
