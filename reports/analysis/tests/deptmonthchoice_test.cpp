#include "reports/analysis/analysispickers.h"
#include "reports/manager/tests/reportsfixture.h"

namespace wj::reports::test {
namespace {

using shell::AuthList;

// 01 总部 (0101 财务科), 02 门市 of category 001.
class DeptMonthChoiceTest : public ReportsTest
{
};

QString deptText(const Result<shell::SelDept>& d)
{
    if (!d.ok())
        return u"fails"_s;
    return d->code + u'/' + d->name + u'/' + QString::number(d->level);
}

TEST_P(DeptMonthChoiceTest, LoadDeptRecKeepsToTheRights)
{
    struct Case
    {
        AuthList rights;
        QString code;
        QString expected;
    };
    const QList<Case> cases{
        {AuthList::all(), u"0101"_s, u"0101/财务科/2"_s},
        {AuthList::all(), QString(), u"01/总部/1"_s},
        {AuthList::departments({u"02"_s}), QString(), u"02/门市/1"_s},
        {AuthList::departments({u"02"_s}), u"01"_s, u"fails"_s},
        {AuthList::all(), u"09"_s, u"fails"_s},
        {AuthList::none(), u"01"_s, u"fails"_s},
        // A code is a value, never part of the statement.
        {AuthList::all(), u"01' OR '1' = '1"_s, u"fails"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deptText(LoadDeptRec(db(), c.code, c.rights)), c.expected) << c.code.toStdString();
    EXPECT_EQ(LoadDeptRec(db(), u"09"_s, AuthList::all()).error().kind, ErrorKind::NoRow);
}

TEST_P(DeptMonthChoiceTest, TreeAndConfirmationWithinTheRights)
{
    // The tree offers only the permitted departments; an orphan hangs under the root.
    const Result<setup::DeptForest> forest =
        analysisDeptForest(db(), u"001"_s, u"22"_s, AuthList::departments({u"0101"_s, u"02"_s}));
    ASSERT_OK(forest);
    QStringList nodes;
    for (const shell::DeptTreeNode& n : forest->nodes())
        nodes << n.code + u'<' + n.parentKey;
    EXPECT_EQ(nodes, (QStringList{u"0101<d"_s, u"02<d"_s}));

    // 确认 untouched: the remembered department read again from the table, not the name it came with.
    DeptMonthChoice choice({u"旧名称"_s, 1, u"01"_s}, 3);
    DeptMonthChoice::Confirmation c = choice.confirm(db(), AuthList::all(), u"2"_s, u"3"_s);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(deptText(c.gSelDept), u"01/总部/1"_s);
    EXPECT_EQ(c.giAnaBeginMonth, 2);
    EXPECT_EQ(c.giAnaEndMonth, 3);

    // The root changes nothing; a department node becomes the choice.
    choice.clickNode(QString(), u"演示单位"_s);
    EXPECT_EQ(choice.code(), u"01"_s);
    choice.clickNode(u"0101"_s, u"财务科"_s);
    EXPECT_EQ(choice.name(), u"财务科"_s);
    c = choice.confirm(db(), AuthList::all(), u"1"_s, u"1"_s);
    ASSERT_TRUE(c.ok()) << "one month is a range";
    EXPECT_EQ(deptText(c.gSelDept), u"0101/财务科/2"_s);

    // The months are checked first; a department outside the rights is refused.
    c = choice.confirm(db(), AuthList::all(), u"1"_s, u"4"_s);
    EXPECT_EQ(c.monthError, (MonthRangeError{u"终止分析月份超过了工资数据最后有效月份。"_s, 2}));
    EXPECT_FALSE(c.failure);
    c = choice.confirm(db(), AuthList::departments({u"02"_s}), u"1"_s, u"3"_s);
    EXPECT_FALSE(c.monthError);
    ASSERT_TRUE(c.failure);
    EXPECT_FALSE(c.ok());
}

WJ_INSTANTIATE_DB_TEST(DeptMonthChoiceTest);

} // namespace
} // namespace wj::reports::test
