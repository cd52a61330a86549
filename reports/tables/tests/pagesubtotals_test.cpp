/*
 * Feeds small tables of texts to InsertPageSubtotals through a cell callback and compares the
 * subtotal rows that come back by position and text. Row 0 holds the captions, the persons follow
 * and the total row is last. The function only reports rows; the table itself changes just where a
 * test puts them in. P is the number of rows on a page, with one of them kept for the subtotal.
 */
#include "reports/tables/pagesubtotals.h"

#include "testsupport/scriptedmessageservice.h"

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A sheet's texts: captions, one row per person, the total row.
struct Sheet
{
    QList<QStringList> rows;
    QList<SubtotalColumn> columns;

    QString text(int r, int c) const { return rows.value(r).value(c); }
    // The callback captures this, so the sheet has to live until the call returns. A temporary
    // such as persons(5) does, because it lasts to the end of the full expression.
    QList<PageSubtotal> subtotals(int p, bool withTotal = true) const
    {
        return InsertPageSubtotals([this](int r, int c) { return text(r, c); }, int(rows.size()), columns, p,
                                   withTotal);
    }
};

// n persons of 人员编号, 姓名, a count column holding 1 per person, and 签名 (text).
Sheet persons(int n)
{
    Sheet s;
    s.columns = {{false, 100}, {false, 100}, {true, 0}, {false, 100}};
    s.rows << QStringList{u"人员编号"_s, u"姓名"_s, u"人数"_s, u"签名"_s};
    // The text column 签名 holds "0" as well, so its empty subtotal shows that the column's flag
    // decides about adding, not whether the text looks like a number.
    for (int i = 1; i <= n; ++i)
        s.rows << QStringList{QString::number(i), u"员工"_s + QString::number(i), u"1"_s, u"0"_s};
    s.rows << QStringList{u" 合 计"_s, {}, QString::number(n), {}};
    return s;
}

struct PagesCase
{
    int persons;
    int p;
    // Positions in the finished table, earlier subtotal rows included. With 65 persons at P = 30,
    // rows 1 to 29 are persons, 30 is a subtotal, 31 to 59 are persons, 60 is a subtotal, and the
    // last 7 persons end at 67.
    QList<int> rows;      // where the subtotal rows go
    QStringList counts;   // how many persons each covers
};

TEST(PageSubtotalsTest, PagesHoldPMinusOnePersonsAndTheirSubtotalRow)
{
    const PagesCase cases[] = {
        {65, 30, {30, 60, 68}, {u"29"_s, u"29"_s, u"7"_s}},
        {58, 30, {30, 60}, {u"29"_s, u"29"_s}},
        {10, 30, {11}, {u"10"_s}},
        {29, 30, {30}, {u"29"_s}},
        {3, 2, {2, 4, 6}, {u"1"_s, u"1"_s, u"1"_s}},
    };
    for (const PagesCase& c : cases) {
        const QList<PageSubtotal> got = persons(c.persons).subtotals(c.p);
        QList<int> rows;
        QStringList counts;
        for (const PageSubtotal& s : got) {
            rows << s.row;
            counts << s.texts.value(2);
            EXPECT_EQ(s.texts.value(0), u"页小计"_s);
            EXPECT_EQ(s.texts.value(1), QString()) << "the name stays empty";
            EXPECT_EQ(s.texts.value(3), QString()) << "a text column sums to nothing";
        }
        EXPECT_EQ(rows, c.rows) << c.persons << " persons at P = " << c.p;
        EXPECT_EQ(counts, c.counts) << c.persons << " persons at P = " << c.p;
    }
}

TEST(PageSubtotalsTest, InsertedRowsCloseEveryPageAndTheTotalStaysLast)
{
    // 65 persons at P = 30, the subtotal rows put in where they say.
    Sheet s = persons(65);
    // The rows must go in in list order: each position already counts the subtotals before it, so
    // inserting 68 before 30 would shift it.
    for (const PageSubtotal& sub : s.subtotals(30))
        s.rows.insert(sub.row, sub.texts);
    ASSERT_EQ(s.rows.size(), 1 + 65 + 3 + 1);
    EXPECT_EQ(s.rows[29][0], u"29"_s);
    EXPECT_EQ(s.rows[30][0], u"页小计"_s);
    EXPECT_EQ(s.rows[31][0], u"30"_s);
    EXPECT_EQ(s.rows[60][0], u"页小计"_s);
    EXPECT_EQ(s.rows[67][0], u"65"_s);
    EXPECT_EQ(s.rows[68][0], u"页小计"_s);
    EXPECT_EQ(s.rows[69][0], u" 合 计"_s);
}

struct TextCase
{
    QStringList values;
    // The sum is rounded to this many places, half away from zero: 0.305 stays so at 3 and becomes
    // 0.31 at 2.
    int decimals;
    // Empty where the amounts cancel out or no amount is given.
    QString subtotal;
};

TEST(PageSubtotalsTest, SumsTheShownTextsExactly)
{
    const TextCase cases[] = {
        // Separators go before adding; whole amounts keep their plain digits.
        {{u"1,000"_s, u"2,500"_s}, 0, u"3500"_s},
        {{u"1,234.50"_s, u"0.25"_s}, 2, u"1,234.75"_s},
        // A sum that comes out whole in a decimal column keeps its plain text.
        {{u"0.50"_s, u"0.50"_s}, 2, u"1"_s},
        {{u"1,000.00"_s, u"-1,000.00"_s}, 2, QString()},
        {{QString(), QString()}, 2, QString()},
        {{u"0.1"_s, u"0.2"_s, u"0.005"_s}, 3, u"0.305"_s},
        {{u"0.1"_s, u"0.2"_s, u"0.005"_s}, 2, u"0.31"_s},
        // Exactly, where doubles would not be: 0.1 + 0.2 is 0.3.
        {{u"12,345,678,901.11"_s, u"0.2"_s}, 2, u"12,345,678,901.31"_s},
    };
    for (const TextCase& c : cases) {
        Sheet s;
        s.columns = {{false, 100}, {false, 100}, {true, c.decimals}};
        s.rows << QStringList{u"人员编号"_s, u"姓名"_s, u"项目"_s};
        for (const QString& v : c.values)
            s.rows << QStringList{u"0001"_s, u"张三"_s, v};
        s.rows << QStringList{u" 合 计"_s, {}, {}};
        const QList<PageSubtotal> got = s.subtotals(30);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].texts.value(2), c.subtotal) << c.values.join(u" + "_s).toStdString();
    }
}

TEST(PageSubtotalsTest, NothingWithoutATotalRowPersonsOrTwoRowsAPage)
{
    EXPECT_TRUE(persons(5).subtotals(30, false).isEmpty()) << "a grid without a total row";
    EXPECT_TRUE(persons(0).subtotals(30).isEmpty()) << "no person";
    // At P = 1 the subtotal would take the only row and leave P - 1 = 0 persons to a page.
    for (int p : {1, 0, -3})
        EXPECT_TRUE(persons(5).subtotals(p).isEmpty()) << "P = " << p;
}

} // namespace
} // namespace wj::reports::test
