/*
 * Checks the arithmetic under the cash lists without a database: splitting an amount into
 * denominations, totalling several splits, and formatting an amount. splitAmount returns one count
 * for each denomination passed in, in the same order, and ListTotals adds up such counts with
 * their amounts.
 */
#include "payout/denominations.h"

#include <gtest/gtest.h>

namespace wj::payout {
namespace {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

const QList<int> kAll{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

Currency amount(const char* text)
{
    // Going through text keeps the amount free of binary rounding.
    return Currency::fromText(QString::fromLatin1(text));
}

struct SplitCase
{
    const char* amount;
    QList<int> moneys;
    QList<qint64> counts;
};

TEST(CashSplit, SplitsAnAmountIntoTheDenominationsTakingPart)
{
    // 1234.56 takes 12 hundreds, then 34.56 gives a 20, a 10 and two 2s, and 0.56 gives 0.50, 0.05
    // and 0.01. A negative amount gives negative counts.
    const SplitCase cases[] = {
        {"1234.56", kAll, {12, 0, 1, 1, 0, 2, 0, 1, 0, 0, 1, 0, 1}},
        {"980", kAll, {9, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // The 7 yuan left over appear nowhere.
        {"987", {1, 4}, {9, 8}},
        {"0.30", {10}, {3}},
        {"0", kAll, QList<qint64>(13, 0)},
        {"-150", kAll, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"-0.30", {10}, {-3}},
        // Below the smallest denomination taking part nothing is counted.
        {"0.99", {7}, {0}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitAmount(amount(c.amount), c.moneys), c.counts) << c.amount;
}

TEST(CashSplit, TotalsOfTwoPersonsInCountsAmountsAndGrandTotal)
{
    ListTotals totals(kAll);
    for (const char* a : {"1234.56", "980"})
        totals.add(splitAmount(amount(a), kAll), amount(a));
    // Counts add by position: 12 + 9 = 21 hundreds, which show as 2100.00 below. The last amount
    // is the grand total, 1234.56 + 980.
    EXPECT_EQ(totals.countTexts(), (QStringList{u"21"_s, u"1"_s, u"2"_s, u"2"_s, u"0"_s, u"2"_s, u"0"_s, u"1"_s,
                                                u"0"_s, u"0"_s, u"1"_s, u"0"_s, u"1"_s}));
    EXPECT_EQ(totals.amountTexts(),
              (QStringList{u"2100.00"_s, u"50.00"_s, u"40.00"_s, u"20.00"_s, u"0.00"_s, u"4.00"_s, u"0.00"_s,
                           u"0.50"_s, u"0.00"_s, u"0.00"_s, u"0.05"_s, u"0.00"_s, u"0.01"_s, u"2214.56"_s}));
}

TEST(CashSplit, NumberToStringShowsTwoDecimals)
{
    // An empty text counts as zero. 1.005 rounds up to 1.01, although the nearest double lies just
    // below it.
    const std::pair<QString, QString> cases[] = {
        {u""_s, u"0.00"_s},      {u"0"_s, u"0.00"_s},         {u"987"_s, u"987.00"_s},
        {u"-150"_s, u"-150.00"_s}, {u"1.005"_s, u"1.01"_s},   {u"12345678.9"_s, u"12345678.90"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NumberToString(in), out) << in.toStdString();
}

} // namespace
} // namespace wj::payout
