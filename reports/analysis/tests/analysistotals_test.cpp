/*
 * Fills the analysis table for kinds 2, 4, 5 and 6 over a generated account and compares each
 * total row with a sum taken directly by SQL. Kinds 2, 4 and 6 are held against WA_WjHZB, kind 5
 * against the monthly rows of WA_WjData. The comparison runs once with the departments
 * unrestricted and once with rights to 0101 alone, on the same selection that SetUp prepares.
 */
#include "reports/analysis/analysistable.h"
#include "reports/manager/tests/reportsfixture.h"

namespace wj::reports::test {
namespace {

using money::Decimal;
using shell::AuthList;

// A generated account: 300 persons over 01, 0101 and 02 and two person
// categories, three months summed. Each kind's total row against the data it sums.
class AnalysisTotalsTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        builder->personCategory(2, u"干部"_s).persons(300).copyMonths(3).sumMonths(1, 3);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // A few months of pay stopped, which kind 5 counts as 0.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE iMonth = 2 AND cPsn_Num < '000020'"_s));
        base = {u"基本工资"_s, item(u"基本工资"_s)};
        bonus = {u"奖金"_s, item(u"奖金"_s)};
        sel.gSelItem = base;
        // The order fixes the columns: the test reads 基本工资 in column 2 and 奖金 in column 3.
        sel.gSelItems = {base, bonus};
        // 0101 is listed and also lies below 01, so a total that took its pay in twice would
        // exceed the sum from the database.
        sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}, {u"门市"_s, 1, u"02"_s}};
        sel.gSelDept = {u"总部"_s, 1, u"01"_s};
        sel.gPsnGrds = {{1, u"工人"_s}, {2, u"干部"_s}};
        sel.giAnaBeginMonth = 1;
        sel.giAnaEndMonth = 3;
    }
    Decimal sum(const QString& sql, const QVariantList& params = {})
    {
        // A failed query or a NULL sum ends up as 0, and the result is rounded to the two decimals
        // the grid shows.
        const Result<QVariant> v = db().scalar(sql, params);
        EXPECT_TRUE(v.ok()) << v.error().text().toStdString();
        return Decimal::fromVariant(v.valueOr(QVariant())).value_or(Decimal()).round(2);
    }
    // The summary's sum of an item, with a condition on its rows.
    Decimal summary(const ItemRec& i, const QString& where = u"1 = 1"_s)
    {
        return sum(u"SELECT SUM(FG_"_s + QString::number(i.iWjItem_id) + u") FROM WA_WjHZB WHERE "_s + where);
    }
    Decimal shown(const AnalysisTable& t, int col)
    {
        return Decimal::fromCurrency(t.grid().AnaCellAmount(col, t.grid().rows() - 1));
    }

    ItemRec base;
    ItemRec bonus;
    AnalysisSelection sel;
};

TEST_P(AnalysisTotalsTest, EachKindsTotalRowEqualsTheDataItSums)
{
    AnalysisTable t({&db(), u"001"_s, 3, 2005}, standardAnalysisKinds());
    const Decimal allBase = summary(base);
    const Decimal allBonus = summary(bonus);
    // An empty total cell also reads as zero, so with a zero sum the comparisons below would pass
    // on an empty table.
    ASSERT_FALSE(allBase.isZero());

    ASSERT_OK(t.FillAnalysisTable(2, sel, false));
    EXPECT_EQ(shown(t, 6), allBase) << "kind 2, 年度合计";
    ASSERT_OK(t.FillAnalysisTable(4, sel, false));
    EXPECT_EQ(shown(t, 2), allBase) << "kind 4";
    EXPECT_EQ(shown(t, 3), allBonus) << "kind 4";
    EXPECT_EQ(t.grid().text(1, t.grid().rows() - 1), u"300"_s) << "100 persons a month in each top department";
    ASSERT_OK(t.FillAnalysisTable(6, sel, false));
    EXPECT_EQ(shown(t, 2), allBase) << "kind 6";
    EXPECT_EQ(shown(t, 3), allBonus) << "kind 6";

    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    EXPECT_EQ(shown(t, 2), sum(u"SELECT SUM("_s + F(base.name)
                               + u") FROM WA_WjData WHERE substr(cDept_Num, 1, 2) = '01' AND bTFBZ = 0"_s))
        << "kind 5";

    // Department rights limited to 0101: every kind covers it alone.
    sel.depts = AuthList::departments({u"0101"_s});
    // The selection still names all three departments; the rights list alone has to narrow the
    // totals.
    const Decimal ownBase = summary(base, u"cDept_Num = '0101'"_s);
    ASSERT_FALSE(ownBase.isZero());
    for (const int kind : {2, 4, 6}) {
        ASSERT_OK(t.FillAnalysisTable(kind, sel, false));
        // With months 1 to 3, kind 2 has the months in columns 2 to 4 and their average in 5, so
        // the year's total is in 6.
        const int col = kind == 2 ? 6 : 2;
        EXPECT_EQ(shown(t, col), ownBase) << "kind " << kind;
    }
    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    EXPECT_EQ(shown(t, 2), sum(u"SELECT SUM("_s + F(base.name)
                               + u") FROM WA_WjData WHERE cDept_Num = '0101' AND bTFBZ = 0"_s))
        << "kind 5";
}

WJ_INSTANTIATE_DB_TEST(AnalysisTotalsTest);

} // namespace
} // namespace wj::reports::test
