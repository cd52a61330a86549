/*
 * Tests column expressions, a few small report helpers and the column rights list, all on values
 * in memory. An expression written with item names is looked up in an ItemCatalog and becomes SQL
 * over F_ columns for detail tables and FG_ columns for summaries, or is refused. ColumnRights
 * works through a current entry that adding and finding move and that the setters, getters and
 * removal act on, so the order of calls in its test matters.
 */
#include "reports/manager/columnrights.h"
#include "reports/manager/expression.h"
#include "reports/manager/worktable.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::reports::test {
namespace {

// The id becomes the number of the SQL column, so 12 gives F_12 or FG_12. The third value is 0 for
// the items that translate as numbers and 1 for 备注, which translates as text.
ItemCatalog catalog()
{
    ItemCatalog c;
    c.add({11, u"基本工资"_s, 0, 10, 2}, true);
    c.add({12, u"奖金"_s, 0, 10, 2}, true);
    c.add({15, u"扣款"_s, 0, 10, 2}, true);
    c.add({16, u"备注"_s, 1, 20, 0}, true);
    return c;
}

TEST(Translation, DetailAndSummaryByTheirOwnTermTables)
{
    struct Case
    {
        QString expression;
        ColumnKind detailKind;
        QString detailSql;
        ColumnKind summaryKind;
        QString summarySql;
    };
    // No accepted case has the kind Empty, so it can mark a translation that must fail.
    const ColumnKind refused = ColumnKind::Empty;
    // Terms keep their written order. 人数 is known to summaries only, 人员编号 and 姓名 to details only.
    // Text and dates stand alone and cannot be added to. A sign or blank in front, an operator at
    // the end and an unknown name are refused. 日期 is accepted with empty SQL, so a reader must
    // look at ok and not at an empty text to detect a refusal.
    const Case cases[] = {
        {u"基本工资+奖金-扣款"_s, ColumnKind::Number, u"F_11+F_12-F_15"_s, ColumnKind::Number, u"FG_11+FG_12-FG_15"_s},
        {u"奖金-扣款-基本工资"_s, ColumnKind::Number, u"F_12-F_15-F_11"_s, ColumnKind::Number, u"FG_12-FG_15-FG_11"_s},
        {u"部门"_s, ColumnKind::Text, u"Department.cDepName"_s, ColumnKind::Text, u"Department.cDepName"_s},
        {u"人员类别"_s, ColumnKind::Text, u"cPsnGrd"_s, ColumnKind::Text, u"cPsnGrd"_s},
        {u"日期"_s, ColumnKind::Date, {}, ColumnKind::Date, {}},
        {u"人员编号"_s, ColumnKind::Text, u"WA_WjData.cPsn_Num"_s, refused, {}},
        {u"姓名"_s, ColumnKind::Text, u"WA_WjData.cPsn_Name"_s, refused, {}},
        {u"人数"_s, refused, {}, ColumnKind::Number, u"iPsnAmt"_s},
        {u"人数+奖金"_s, refused, {}, ColumnKind::Number, u"iPsnAmt+FG_12"_s},
        {u"备注"_s, ColumnKind::Text, u"F_16"_s, ColumnKind::Text, u"FG_16"_s},
        {u"姓名+奖金"_s, refused, {}, refused, {}},
        {u"奖金+姓名"_s, refused, {}, refused, {}},
        {u"日期+奖金"_s, refused, {}, refused, {}},
        {u"备注+奖金"_s, refused, {}, refused, {}},
        {u"奖金+备注"_s, refused, {}, refused, {}},
        {u"-奖金"_s, refused, {}, refused, {}},
        {u" 奖金"_s, refused, {}, refused, {}},
        {u"奖金+"_s, refused, {}, refused, {}},
        {u"奖金-"_s, refused, {}, refused, {}},
        {u"加班费"_s, refused, {}, refused, {}},
    };
    const ItemCatalog items = catalog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        const Translation d = TranslateDetailExpression(items, c.expression);
        EXPECT_EQ(d.ok, c.detailKind != refused);
        // Kind and SQL are compared only for an accepted expression; for a refused one the test
        // sets no rule about them.
        if (d.ok) {
            EXPECT_EQ(d.kind, c.detailKind);
            EXPECT_EQ(d.sql, c.detailSql);
        }
        const Translation s = TranslateSummaryExpression(items, c.expression);
        EXPECT_EQ(s.ok, c.summaryKind != refused);
        if (s.ok) {
            EXPECT_EQ(s.kind, c.summaryKind);
            EXPECT_EQ(s.sql, c.summarySql);
        }
    }
}

TEST(Translation, AnswersTheTermsWithTheirSignsForTheRightsAndTheConditionReports)
{
    const Translation t = TranslateDetailExpression(catalog(), u"基本工资+奖金-扣款"_s);
    ASSERT_TRUE(t.ok);
    // A term holds its name, item id, fixed word and sign. The first term counts as plus, and 扣款
    // gets -1 from the minus in front of it.
    EXPECT_EQ(t.terms, (QList<ExpressionTerm>{{u"基本工资"_s, 11, FixedWord::None, 1},
                                              {u"奖金"_s, 12, FixedWord::None, 1},
                                              {u"扣款"_s, 15, FixedWord::None, -1}}));
    const Translation date = TranslateSummaryExpression(catalog(), u"日期"_s);
    ASSERT_TRUE(date.ok);
    EXPECT_EQ(date.terms.value(0).fixed, FixedWord::Date);
    // The editor's checks trim first; the build does not.
    EXPECT_TRUE(CheckDetailExpression(catalog(), u" 奖金 "_s));
    EXPECT_FALSE(CheckSummaryExpression(catalog(), u"姓名"_s));
    // A null string, as a database Null would give, counts as empty just like one of blanks.
    EXPECT_TRUE(IsEmptyExpression(QVariant(QMetaType(QMetaType::QString))));
    EXPECT_TRUE(IsEmptyExpression(u"  "_s));
    EXPECT_FALSE(IsEmptyExpression(u"奖金"_s));
}

TEST(ReportHelpers, WidthsMonthNamesAndItemOnlyTables)
{
    // Ten characters give 900, so one character counts for 90 twips.
    EXPECT_EQ(CharsToTwips(10), 900);
    EXPECT_EQ(CharsToTwips(0), 0);
    EXPECT_EQ(GetMonthName(3), u"三月"_s);
    EXPECT_EQ(GetMonthName(11), u"十一月"_s);
    EXPECT_EQ(GetMonthName(12), u"十二月"_s);
    // Numbers outside 1 to 12 give the bare 月 instead of failing.
    EXPECT_EQ(GetMonthName(13), u"月"_s);
    EXPECT_EQ(GetMonthName(0), u"月"_s);
    // Positions count from 0, so 2, 3, 4 and 6 are tables 3, 4, 5 and 7: the ones seeded with item
    // columns and no person or department columns.
    QList<int> itemsOnly;
    for (int p = 0; p < 12; ++p)
        if (ItemsOnlyTable(p))
            itemsOnly << p;
    EXPECT_EQ(itemsOnly, (QList<int>{2, 3, 4, 6}));
}

// The report-column rights list before, during and after a build's filling.
TEST(ColumnRights, FindsByTitleItemOrColumnAndAnswersDefaultsOutsideItsEntries)
{
    // Before the list is started every getter must answer a default, here -1, 0, false and an
    // empty title.
    ColumnRights r;
    EXPECT_FALSE(r.ColAuthListReady());
    EXPECT_FALSE(r.ColAuthFind(u"基本工资"_s));
    EXPECT_EQ(r.ColAuthColNum(), -1);
    EXPECT_EQ(r.ColAuthItemId(), 0);
    EXPECT_FALSE(r.ColAuthAllowed());
    EXPECT_TRUE(r.ColAuthTitle().isEmpty());

    r.ColAuthInit();
    EXPECT_TRUE(r.ColAuthListReady());
    EXPECT_EQ(r.ColAuthColNum(), -1) << "the started list's one entry is free";
    // The setters fill the entry that ColAuthAdd() has just made current. An item of -1 skips the
    // setter, which leaves the entry's item id at its initial -1.
    const auto add = [&](const QString& title, int col, int item, bool allowed) {
        const int i = r.ColAuthAdd();
        r.ColAuthSetTitle(title);
        r.ColAuthSetColNum(col);
        if (item != -1)
            r.ColAuthSetItemId(item);
        r.ColAuthSetAllowed(allowed);
        return i;
    };
    EXPECT_EQ(add(u"基本工资"_s, 2, 11, true), 0) << "the first free entry is taken";
    EXPECT_EQ(add(u"奖金"_s, 3, 12, false), 1);
    EXPECT_EQ(add(u"日期"_s, 4, -1, true), 2);

    struct Find
    {
        QString title;
        int item;
        int col;
        bool found;
        int colNum;
    } finds[] = {
        {u"基本工资"_s, -1, -1, true, 2},
        {u"基本工资 "_s, -1, -1, false, -1}, // exact titles only
        {{}, 12, -1, true, 3},
        {{}, -1, 4, true, 4},
        {{}, -1, -1, false, -1},             // nothing given finds nothing
        {u"奖金"_s, 11, -1, true, 2},       // the first entry that matches anything wins
    };
    for (const Find& f : finds) {
        SCOPED_TRACE(f.title.toStdString() + " " + std::to_string(f.item) + " " + std::to_string(f.col));
        // Every case starts from 日期 in column 4, so a failed find is recognised by the column
        // number still being 4.
        r.ColAuthFind(u"日期"_s); // a known current entry
        EXPECT_EQ(r.ColAuthFind(f.title, f.item, f.col), f.found);
        EXPECT_EQ(r.ColAuthColNum(), f.found ? f.colNum : 4) << "a failed find keeps the current entry";
    }
    ASSERT_TRUE(r.ColAuthFind({}, -1, 4));
    EXPECT_EQ(r.ColAuthItemId(), -1) << "a title that names no item keeps -1";

    // A middle entry removed is free: its getters answer defaults, the next addition reuses it.
    ASSERT_TRUE(r.ColAuthFind(u"奖金"_s));
    // The entry removed is number 1 of 0 to 2. It is only freed, so the entries around it keep
    // their numbers and 扣款 then gets number 1.
    r.ColAuthRemove();
    EXPECT_EQ(r.ColAuthColNum(), -1);
    EXPECT_FALSE(r.ColAuthFind(u"奖金"_s));
    EXPECT_EQ(add(u"扣款"_s, 5, 15, true), 1);
    // The last entry removed shrinks the list.
    ASSERT_TRUE(r.ColAuthFind(u"日期"_s));
    r.ColAuthRemove();
    // Of three entries the two with 基本工资 and 扣款 are left.
    EXPECT_EQ(r.entries().size(), 2);
    EXPECT_FALSE(r.ColAuthFind(u"日期"_s));

    // The only entry removed is freed and the list stays ready.
    ColumnRights one;
    // Adding works without ColAuthInit() before it and leaves the list ready.
    one.ColAuthAdd();
    one.ColAuthSetTitle(u"x"_s);
    one.ColAuthRemove();
    EXPECT_TRUE(one.ColAuthListReady());
    EXPECT_EQ(one.entries().size(), 1);
    EXPECT_FALSE(one.ColAuthFind(u"x"_s));
    EXPECT_EQ(one.ColAuthAdd(), 0);
}

} // namespace
} // namespace wj::reports::test
