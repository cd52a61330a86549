/*
 * Writes amounts, numbers and texts into an analysis grid, reads them back and sums them, and
 * checks the helpers for indents, month texts, department depths and averages. The grid tests
 * start from itemGrid(), whose callback tells how many decimals a caption asks for, so the same
 * write comes out differently by column. No grid is shared between tests, but inside a test later
 * expectations build on earlier writes.
 */
#include "reports/analysis/analysisgrid.h"

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using money::Decimal;

Decimal dec(const char* text)
{
    return *Decimal::fromText(QString::fromLatin1(text));
}

// A grid whose captions "基本工资" (2 decimals) and "津贴" (3) name items.
AnalysisGrid itemGrid(int* lookups = nullptr)
{
    // The lambda keeps the pointer, not a copy of the counter, so the caller's int has to outlive
    // the grid. A null pointer turns counting off.
    AnalysisGrid g([lookups](const QString& caption) -> std::optional<int> {
        if (lookups)
            ++*lookups;
        if (caption == u"基本工资"_s)
            return 2;
        if (caption == u"津贴"_s)
            return 3;
        return std::nullopt;
    });
    g.SetGridHead(0, u" 项 目"_s, 1000);
    g.SetGridHead(1, u"基本工资"_s, 800);
    g.SetGridHead(2, u" 1 月"_s, 600);
    g.SetGridHead(3, u"津贴"_s, 800);
    return g;
}

TEST(AnalysisGridTest, PutAnaAmountFormatsByTheColumnAndLeavesZeroCellsAlone)
{
    struct Case
    {
        int col;
        const char* amount;
        // Empty lets the column's caption decide; a value given here takes precedence over it.
        std::optional<int> decimals;
        QString shown;
    };
    // Zero is judged after rounding: 0.4 at 0 decimals becomes 0 and is not written, while 2.0005
    // at 3 decimals becomes 2.001 and is. Halves of negative amounts also move away from zero, so
    // -1234.565 gives -1,234.57.
    const QList<Case> cases{
        {1, "0.004", {}, u""_s},            // shows 0.00 under a 2-decimal item: left empty
        {2, "1234.5", {}, u"1,234.50"_s},   // a month caption names no item: standard format
        {2, "1234.5", 0, u"1,235"_s},       // half away from zero
        {2, "1234.5", 7, u""_s},            // decimals outside 0..6 write nothing
        {3, "2.0005", {}, u"2.001"_s},      // the item's 3 decimals
        {1, "-1234.565", {}, u"-1,234.57"_s},
        {2, "0.4", 0, u""_s},
    };
    for (const Case& c : cases) {
        // A fresh grid for each case, so an empty text proves that nothing was written and not
        // that an earlier case left it so.
        AnalysisGrid g = itemGrid();
        g.PutAnaAmount(c.col, 1, dec(c.amount), c.decimals);
        EXPECT_EQ(g.text(c.col, 1), c.shown) << c.col << " " << c.amount;
        EXPECT_GE(g.rows(), 2) << "the grid grows to the cell even when nothing is written";
    }

    // A zero leaves what the cell held.
    AnalysisGrid g = itemGrid();
    g.PutAnaAmount(2, 1, dec("5"));
    g.PutAnaAmount(2, 1, dec("0.001"));
    EXPECT_EQ(g.text(2, 1), u"5.00"_s);
}

TEST(AnalysisGridTest, ReadingBackUsesShownValuesAndTextOtherwise)
{
    AnalysisGrid g = itemGrid();
    // setText stores the text as it stands, so reading the amount has to cope with the thousands
    // separator itself.
    g.setText(2, 1, u"1,234.50"_s);
    g.setText(2, 2, u"abc"_s);
    EXPECT_EQ(g.AnaCellAmount(2, 1), Currency::fromText(u"1234.5"));
    EXPECT_EQ(g.AnaCellAmount(2, 2), Currency());
    EXPECT_EQ(g.AnaCellAmount(9, 9), Currency()) << "outside the grid";

    // Sums add the shown value (rounded to the column), not the amount given.
    g.PutAnaAmount(1, 3, dec("1.005"));
    // 1.005 shows as 1.01 and 1.004 as 1.00, which add up to 2.01; the amounts as given would make
    // 2.009.
    g.PutAnaAmount(1, 4, dec("1.004"));
    EXPECT_EQ(g.text(1, 3), u"1.01"_s);
    EXPECT_EQ(g.SumAnaCells(1, 3, 1, 4), Currency::fromText(u"2.01"));
    // The block spans columns 1 and 2, rows 1 to 4: 1,234.50 + 1.01 + 1.00 = 1,236.51. The "abc"
    // in (2,2) and the empty cells count as zero.
    EXPECT_EQ(g.SumAnaCells(1, 1, 2, 4), Currency::fromText(u"1236.51"));

    // A cell of general format reads back in full.
    g.SetGridNumber(3, 5, dec("12.5"));
    EXPECT_EQ(g.text(3, 5), u"12.5"_s);
    EXPECT_EQ(g.AnaCellSingle(3, 5), dec("12.5"));
    EXPECT_EQ(g.SumAnaCellsSingle(3, 5, 3, 6), dec("12.5"));

    // A cell holds what was written last, values of any size or scale in full.
    struct Write
    {
        const char* number; // nullptr: the text
        QString text;
        QString shown;
    };
    // These go one after another into the same cell, numbers and texts mixed, so each write has to
    // replace whatever kind of content stood there before.
    const QList<Write> writes{
        {"123456789012345678901234.5", {}, u"123456789012345678901234.5"_s},
        {nullptr, u"说明"_s, u"说明"_s},
        {"0.0000000000000000000001", {}, u"0.0000000000000000000001"_s},
        {"-7.25", {}, u"-7.25"_s},
        {nullptr, u"再次"_s, u"再次"_s},
        {"98765432109876543210", {}, u"98765432109876543210"_s},
    };
    for (const Write& w : writes) {
        if (w.number)
            g.SetGridNumber(4, 6, dec(w.number));
        else
            g.setText(4, 6, w.text);
        EXPECT_EQ(g.text(4, 6), w.shown);
        // Once a text replaces a number, value() must be empty and not return the number written
        // earlier.
        EXPECT_EQ(g.value(4, 6), w.number ? std::optional<Decimal>(dec(w.number)) : std::nullopt) << w.shown.toStdString();
        EXPECT_EQ(g.text(3, 5), u"12.5"_s) << "a neighbour stays";
    }
}

TEST(AnalysisGridTest, AddingIntoATotalCell)
{
    AnalysisGrid g = itemGrid();
    g.PutAnaAmount(2, 1, dec("100"));
    g.PutAnaAmount(2, 2, dec("-100"));
    // Total in row 3: 100, then -100 makes it zero, which leaves the 100 standing.
    g.AddAnaCellAmount(2, 1, 2, 3);
    EXPECT_EQ(g.text(2, 3), u"100.00"_s);
    g.AddAnaCellAmount(2, 2, 2, 3);
    EXPECT_EQ(g.text(2, 3), u"100.00"_s) << "a zero sum leaves the target";
    g.AddAnaCellAmount(2, 1, 2, 3, 0);
    EXPECT_EQ(g.text(2, 3), u"200"_s) << "decimals given format the sum once more";

    // An empty source into an empty target stays empty.
    g.AddAnaCellAmount(1, 5, 1, 6);
    EXPECT_EQ(g.text(1, 6), QString());

    // Persons: general format, a zero sum writes "0".
    g.SetGridNumber(0, 7, dec("10.5"));
    g.AddAnaCellSingle(0, 7, 0, 8);
    EXPECT_EQ(g.text(0, 8), u"10.5"_s);
    g.AddAnaCellSingle(0, 7, 0, 8);
    EXPECT_EQ(g.text(0, 8), u"21"_s);
    // Neither cell was written, so the sum is 0 and still appears, unlike the amount path above,
    // which leaves (1,6) empty.
    g.AddAnaCellSingle(0, 9, 0, 10);
    EXPECT_EQ(g.text(0, 10), u"0"_s);
}

TEST(AnalysisGridTest, GridWritersAndCaptionLookups)
{
    int lookups = 0;
    AnalysisGrid g = itemGrid(&lookups);
    g.SetGridCell(1, 1, u"0"_s);
    EXPECT_EQ(g.text(1, 1), QString()) << "\"0\" is not written";
    g.SetGridCell(0, 2, u"合计"_s);
    EXPECT_EQ(g.alignment(0, 2), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(g.alignment(1, 2), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.colWidth(3), 800);

    // Fifty writes to one column may cost one lookup in total; asking at each write would bring
    // the counter to 50.
    for (int row = 1; row <= 50; ++row)
        g.PutAnaAmount(1, row, dec("1"));
    EXPECT_EQ(lookups, 1) << "a column's item is looked up once";
}

TEST(AnalysisGridTest, SmallRules)
{
    EXPECT_EQ(AnaIndent(0), u" "_s);
    EXPECT_EQ(AnaIndent(3), u"    "_s);
    for (int m = 1; m <= 12; ++m)
        EXPECT_TRUE(IsMonthText(QString::number(m)));
    for (const QString& t : {u"01"_s, u" 1"_s, u"13"_s, QString(), u"0"_s, u"1 "_s})
        EXPECT_FALSE(IsMonthText(t)) << t.toStdString();

    const auto walk = [](QList<std::pair<QString, int>> codes) {
        QList<shell::SelDept> d;
        for (const auto& [code, level] : codes)
            d.append({code, quint8(level), code});
        return deptWalkDepths(d);
    };
    // Depth counts the listed departments a code lies below, not its level: 0101 has level 2 but
    // depth 0 when 01 is not in the list.
    EXPECT_EQ(walk({{u"01"_s, 1}, {u"0101"_s, 2}, {u"0102"_s, 2}, {u"02"_s, 1}}), (QList<int>{0, 1, 1, 0}));
    EXPECT_EQ(walk({{u"0101"_s, 2}, {u"0102"_s, 2}}), (QList<int>{0, 0}));
    EXPECT_EQ(walk({{u"01"_s, 1}, {u"0101"_s, 2}, {u"010101"_s, 3}, {u"02"_s, 1}}), (QList<int>{0, 1, 2, 0}));
    EXPECT_EQ(walk({{u"01"_s, 1}, {u"0201"_s, 2}}), (QList<int>{0, 0})) << "not below 01";

    struct Avg
    {
        QList<qint64> sums;
        std::optional<QString> shown;
    };
    // Months with no persons are left out of the divisor: 10 + 11 over two months gives 10.5. The
    // result has one decimal with halves going to the even digit: 5 / 4 = 1.25 shows 1.2, 7 / 4 =
    // 1.75 shows 1.8. Without a month that counts there is no average.
    const QList<Avg> averages{
        {{10, 11, 0}, u"10.5"_s},
        {{2, 1, 1, 1}, u"1.2"_s},
        {{2, 2, 2, 1}, u"1.8"_s},
        {{0, 0}, std::nullopt},
        {{}, std::nullopt},
        {QList<qint64>(12, 40000), u"40000"_s},
    };
    for (const Avg& a : averages) {
        const std::optional<Decimal> got = averagePersons(a.sums);
        // Stops the test on a mismatch, because the comparison below dereferences a.shown whenever
        // got has a value.
        ASSERT_EQ(got.has_value(), a.shown.has_value());
        if (got) {
            EXPECT_EQ(got->toString(), *a.shown);
        }
    }
}

} // namespace
} // namespace wj::reports::test
