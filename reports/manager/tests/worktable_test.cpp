/*
 * Builds payroll work tables with WorkTableBuilder and checks their rows along with what a build
 * writes into run: column facts, the rights list and the condition on net pay. The builder is made
 * anew for each build while run stays, so the tests can tell what a later build replaces, what it
 * leaves, and that a failed one changes nothing. The last tests cover the things around a build: a
 * table that belongs to its connection, the making of its name, and the register by which runs see
 * each other's use of a report.
 */
#include "reports/manager/tableuse.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/worktable.h"
#include "setup/datarights.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace wj::reports::test {
namespace {

// Months 1 to 3 of 2005: 0001 active in 01, 0002 pay stopped, 0003 transferred,
// 0004 renamed after month 1, 0005 in a department Department lacks, 0006 in a
// person category WA_grade lacks, 0007 active in 0101 without net pay, 0008
// active in 02.
class WorkTableTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        // Values for the four items the columns use; an empty memo is passed as a null string.
        const auto pay = [&](double base, double bonus, double cut, const QString& memo) {
            return wj::test::PayrollMonthBuilder::Values{{u"基本工资"_s, base}, {u"奖金"_s, bonus},
                                                         {u"扣款"_s, cut}, {u"备注"_s, memo}};
        };
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, pay(1000, 200, 50, u"好"_s));
        builder->stopped(u"0002"_s, u"李四"_s, u"0101"_s, 1);
        builder->transferred(u"0003"_s, u"王五"_s, u"02"_s, 1);
        builder->person(u"0004"_s, u"赵六"_s, u"0101"_s, 1, pay(800, 100, 10, {}));
        builder->person(u"0005"_s, u"钱七"_s, u"99"_s, 1, pay(500, 0, 0, {}));
        builder->person(u"0006"_s, u"孙八"_s, u"02"_s, 9, pay(600, 0, 0, {}));
        builder->person(u"0007"_s, u"周九"_s, u"0101"_s, 1, pay(300, 30, 3, {}));
        builder->person(u"0008"_s, u"吴十"_s, u"02"_s, 1, pay(700, 70, 7, {}));
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // Sets net pay, the item in F_3, to the sum the 应得 column computes: for 0001 that is 1000
        // + 200 - 50 = 1150. It runs before copyMonths so that the later months are made from rows
        // that have it.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_3 = "_s + F(u"基本工资"_s) + u" + "_s + F(u"奖金"_s)
                                 + u" - "_s + F(u"扣款"_s) + u" WHERE cPsn_Num <> '0007'"_s));
        builder->copyMonths(3);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // The person file and months 2 and 3 get the new name while month 1 keeps 赵六. That one
        // month no longer matches the file entry and must drop out of the builds.
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cPsn_Name = '赵六六' WHERE cPsn_Num = '0004'"_s));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cPsn_Name = '赵六六' WHERE cPsn_Num = '0004' AND iMonth > 1"_s));
        run.gcWjbTempTable = u"tbl_WjBtestA1"_s;
    }

    // Kind and columns replace whatever the request holds, so callers fill in the narrowing parts
    // only. Every call works on the same run and adds its messages to told.
    Status build(BuildKind kind, const QList<WjbColumn>& columns, BuildRequest request = {})
    {
        request.kind = kind;
        request.columns = columns;
        return WorkTableBuilder(db(), run, {u"001"_s, 2005}, &told).build(request);
    }
    // The work table's rows as "person/month: C_0|C_1|…", in person and month order.
    QStringList rows(const QString& key = u"cPsn_Num"_s)
    {
        // Relies on the table's column order: four fixed columns come first, with the person
        // number second and the month fourth, and C_0 follows at index 4.
        const Result<db::Rows> r =
            db().rows(u"SELECT * FROM "_s + run.gcWjbTempTable + u" ORDER BY "_s + key + u", iMonth"_s);
        EXPECT_TRUE(r.ok()) << r.error().text().toStdString();
        QStringList out;
        for (const QList<QVariant>& row : r.valueOr()) {
            QStringList cells;
            for (qsizetype i = 4; i < row.size(); ++i)
                cells << shown(row[i]);
            out << row[1].toString() + u'/' + row[3].toString() + u": "_s + cells.join(u'|');
        }
        return out;
    }
    // A cell as text; a number the same on both backends ("1150", not "1150.000000").
    static QString shown(const QVariant& v)
    {
        if (v.isNull())
            return u"<null>"_s;
        // Asks for a decimal point, so a number such as "0001" stays text and does not become 1.
        // QString::number keeps six significant digits, which is too few for large amounts; the
        // test of those formats its values itself.
        static const QRegularExpression decimal(u"^-?\\d+\\.\\d+$"_s);
        const QString text = v.toString();
        return v.typeId() == QMetaType::Double || decimal.match(text).hasMatch() ? QString::number(v.toDouble())
                                                                                  : text;
    }
    QStringList people() { return personMonths(run.gcWjbTempTable); }
    // 人员编号, 姓名, 基本工资+奖金-扣款, 日期, 实发合计, 签名.
    QList<WjbColumn> detailColumns()
    {
        // The position in this list becomes the column's number: 人员编号 is C_0 and 实发合计 is C_4. 签名
        // carries a null string for its expression and so becomes a column without content.
        QList<WjbColumn> c;
        for (const auto& [title, expression] : QList<std::pair<QString, QVariant>>{
                 {u"人员编号"_s, u"人员编号"_s},
                 {u"姓名"_s, u"姓名"_s},
                 {u"应得"_s, u"基本工资+奖金-扣款"_s},
                 {u"日期"_s, u"日期"_s},
                 {u"实发合计"_s, u"实发合计"_s},
                 {u"签名"_s, QVariant(QMetaType(QMetaType::QString))}})
            c.append({0, title, expression, 8, {}});
        return c;
    }
    QList<WjbColumn> titled(const QList<std::pair<QString, QString>>& columns)
    {
        QList<WjbColumn> c;
        for (const auto& [title, expression] : columns)
            c.append({0, title, expression, 8, {}});
        return c;
    }
    // A failed query counts as 0, so a comparison of two sums means something only while the data
    // is not empty.
    double sumOf(const QString& sql)
    {
        return db().scalar(sql).valueOr().toDouble();
    }

    // Outlives the single build: table name, facts, rights and condition are those of the builds
    // made so far in the test.
    WjbRun run;
    // Notices add up over the builds of a test and are looked up by position.
    shell::test::RecordingNotifier told;
};

TEST_P(WorkTableTest, ADetailBuildHoldsTheRowsOfActivePersonsWhoseFileEntryMatchesEveryMonth)
{
    ASSERT_OK(build(BuildKind::Detail, detailColumns()));
    // 0001, 0007 and 0008 have three months, 0004 two, eleven rows in all. A row without its
    // department (0005) or person category (0006) is left out here, whereas InitRep's sources keep
    // such rows unnamed.
    EXPECT_EQ(people(), (QStringList{u"0001/1"_s, u"0001/2"_s, u"0001/3"_s, u"0004/2"_s, u"0004/3"_s, u"0007/1"_s,
                                     u"0007/2"_s, u"0007/3"_s, u"0008/1"_s, u"0008/2"_s, u"0008/3"_s}));
    const QStringList r = rows();
    EXPECT_EQ(r.value(0), u"0001/1: 0001|张三|1150|2005年1月|1150|<null>"_s);
    EXPECT_TRUE(r.value(4).startsWith(u"0004/3: 0004|赵六六|"_s)) << r.value(4).toStdString();
    EXPECT_TRUE(r.value(4).contains(u"|2005年3月|"_s));
    // Holds the number of the column with 人员编号, despite its name; 0 is the first column and does
    // not mean "none".
    EXPECT_EQ(run.gbWjbHasPsnNum, 0);
    // 实发合计 is the fifth column, hence C_4.
    EXPECT_EQ(run.gcWjbNonZero, u"and C_4<>0"_s);
    EXPECT_TRUE(run.built);
    EXPECT_EQ(run.facts.columns.value(3).kind, ColumnKind::Date);
    EXPECT_EQ(run.facts.columns.value(5).kind, ColumnKind::Empty);
    // The number column sums to the admitted rows' data.
    const QString admitted =
        u"(cPsn_Num IN ('0001', '0007', '0008') OR (cPsn_Num = '0004' AND iMonth > 1))"_s;
    // The right side filters the payroll by a list written out by hand, so a row too many or too
    // few in the build shows as a difference.
    EXPECT_NEAR(sumOf(u"SELECT SUM(C_2) FROM "_s + run.gcWjbTempTable),
                sumOf(u"SELECT SUM("_s + F(u"基本工资"_s) + u" + "_s + F(u"奖金"_s) + u" - "_s + F(u"扣款"_s)
                      + u") FROM WA_WjData WHERE "_s + admitted),
                0.0001);
    // The rights list holds the columns with an expression.
    ASSERT_EQ(run.rights.entries().size(), 5);
    // A successful find makes the entry current, and the getters below read that entry; without it
    // they would speak of another column.
    ASSERT_TRUE(run.rights.ColAuthFind(u"实发合计"_s));
    EXPECT_EQ(run.rights.ColAuthColNum(), 4);
    // Item 3 is the one stored in F_3, which SetUp filled.
    EXPECT_EQ(run.rights.ColAuthItemId(), 3);
    EXPECT_FALSE(run.rights.ColAuthFind(u"签名"_s));
}

TEST_P(WorkTableTest, MonthsAndPersonsNarrowTheBuild)
{
    BuildRequest month2;
    month2.months = {2};
    ASSERT_OK(build(BuildKind::Detail, detailColumns(), month2));
    EXPECT_EQ(people(), (QStringList{u"0001/2"_s, u"0004/2"_s, u"0007/2"_s, u"0008/2"_s}));
    const double m2 = sumOf(u"SELECT C_2 FROM "_s + run.gcWjbTempTable + u" WHERE cPsn_Num = '0001'"_s);
    EXPECT_NEAR(m2, sumOf(u"SELECT "_s + F(u"基本工资"_s) + u" + "_s + F(u"奖金"_s) + u" - "_s + F(u"扣款"_s)
                          + u" FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 2"_s),
                0.0001);
    // If the months held equal amounts, a build that took month 1 by mistake would pass the
    // comparison above.
    EXPECT_NE(m2, 1150.0) << "month 2's own values";

    BuildRequest one;
    one.persons = {u"0001"_s};
    ASSERT_OK(build(BuildKind::ByPersons, detailColumns(), one));
    EXPECT_EQ(people(), (QStringList{u"0001/1"_s, u"0001/2"_s, u"0001/3"_s}));
    // The detail build before it set the condition for C_4; a build by persons does not touch it.
    EXPECT_EQ(run.gcWjbNonZero, u"and C_4<>0"_s) << "a build by persons leaves it";
    // A detail build without 实发合计 leaves no stale condition behind.
    ASSERT_OK(build(BuildKind::Detail, titled({{u"奖金"_s, u"奖金"_s}})));
    EXPECT_TRUE(run.gcWjbNonZero.isEmpty());

    // No person chosen builds everybody; a long choice goes through a key table.
    ASSERT_OK(build(BuildKind::ByPersons, detailColumns()));
    EXPECT_EQ(people().size(), 11);
    BuildRequest many;
    // The 600 numbers belong to nobody and 0007 is put last, so a list cut off on its way would
    // find no rows.
    for (int i = 0; i < 600; ++i)
        many.persons << u"X"_s + QString::number(i);
    many.persons << u"0007"_s;
    ASSERT_OK(build(BuildKind::ByPersons, detailColumns(), many));
    EXPECT_EQ(people(), (QStringList{u"0007/1"_s, u"0007/2"_s, u"0007/3"_s}));

    // A condition over the build's fields: the card's person, a department prefix.
    BuildRequest card;
    card.condition = db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0004"_s);
    ASSERT_OK(build(BuildKind::Detail, detailColumns(), card));
    EXPECT_EQ(people(), (QStringList{u"0004/2"_s, u"0004/3"_s}));
    BuildRequest level;
    // 01 covers 0001 with three months, and 0101 covers 0004 with two and 0007 with three: eight
    // rows. 0008 in 02 falls out.
    level.condition = db::Condition::startsWith(u"cDept_Num"_s, u"01"_s);
    ASSERT_OK(build(BuildKind::Detail, detailColumns(), level));
    EXPECT_EQ(people().size(), 8) << "01 and 0101, not 02";
}

TEST_P(WorkTableTest, ASummaryBuildEqualsTheJoinedSummaryRowsAndKeepsTheDetailFacts)
{
    builder->sumMonths(1, 3);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    // Comes first so that there are detail facts for the summary build to keep or replace.
    ASSERT_OK(build(BuildKind::Detail, detailColumns()));
    ASSERT_OK(build(BuildKind::Summary,
                    titled({{u"部门"_s, u"部门"_s}, {u"人员类别"_s, u"人员类别"_s}, {u"人数"_s, u"人数"_s},
                            {u"基本工资"_s, u"基本工资"_s}})));
    EXPECT_EQ(run.gbWjbHasPsnNum, 0) << "a summary build leaves the detail build's column";
    EXPECT_EQ(run.rights.entries().size(), 4) << "the rights list is the newer build's";
    EXPECT_EQ(run.gcWjbNonZero, u"and C_4<>0"_s);
    EXPECT_TRUE(run.facts.summary());
    QStringList expected;
    // The expected rows are read straight from WA_WjHZB with inner joins, so sums of department 99
    // or person category 9 drop out on this side as well.
    for (const QList<QVariant>& r :
         db().rows(u"SELECT WA_WjHZB.cDept_Num, WA_WjHZB.iMonth, Department.cDepName, WA_grade.cPsnGrd, "
                   "WA_WjHZB.iPsnAmt, WA_WjHZB.FG_"_s
                   + QString::number(item(u"基本工资"_s))
                   + u" FROM WA_WjHZB INNER JOIN Department ON Department.cDepCode = WA_WjHZB.cDept_Num "
                     "INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_WjHZB.iPsnGrd_id "
                     "WHERE WA_WjHZB.cWjGradeNum = '001' ORDER BY WA_WjHZB.cDept_Num, WA_WjHZB.iMonth"_s)
             .valueOr())
        expected << r[0].toString() + u'/' + r[1].toString() + u": "_s + r[2].toString() + u'|' + r[3].toString()
                        + u'|' + r[4].toString() + u'|' + QString::number(r[5].toDouble());
    QStringList got;
    for (const QList<QVariant>& r :
         db().rows(u"SELECT cDept_Num, iMonth, C_0, C_1, C_2, C_3 FROM "_s + run.gcWjbTempTable
                   + u" ORDER BY cDept_Num, iMonth"_s)
             .valueOr())
        got << r[0].toString() + u'/' + r[1].toString() + u": "_s + r[2].toString() + u'|' + r[3].toString() + u'|'
                   + QString::number(r[4].toDouble()) + u'|' + QString::number(r[5].toDouble());
    // Two empty lists would be equal too.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(got, expected);
}

TEST_P(WorkTableTest, ATableWithoutInsertValuesFillsTheFixedColumnsAndANullFlagCountsAsClear)
{
    // Added after copyMonths, so 0009 has month 1 only; the build is limited to that month.
    builder->nullFlag(u"0009"_s, u"郑十一"_s, u"01"_s, 1);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    BuildRequest month1;
    month1.months = {1};
    ASSERT_OK(build(BuildKind::Detail,
                    {{0, u"签名"_s, QVariant(QMetaType(QMetaType::QString)), 6, {}}, {0, u"日期"_s, u"日期"_s, 6, {}}},
                    month1));
    // 0009 appears among the active persons, so a flag that is null does not count as stopped or
    // transferred. 0004 is missing because month 1 bears the old name.
    EXPECT_EQ(rows(), (QStringList{u"0001/1: <null>|2005年1月"_s, u"0007/1: <null>|2005年1月"_s,
                                   u"0008/1: <null>|2005年1月"_s, u"0009/1: <null>|2005年1月"_s}));
}

// An item holds more than twelve whole digits; a work-table column of six
// decimals in eighteen digits does not, and refused the whole year's build.
TEST_P(WorkTableTest, AnAmountOfMoreThanTwelveWholeDigitsIsCopiedAsTheItemHoldsIt)
{
    // Fourteen whole digits, which with six decimals would need twenty digits in all.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + F(u"基本工资"_s)
                             + u" = 12345678901234.56 WHERE cPsn_Num = '0001' AND iMonth = 1"_s));
    BuildRequest month1;
    month1.months = {1};
    ASSERT_OK(build(BuildKind::Detail,
                    titled({{u"基本工资"_s, u"基本工资"_s}, {u"应得"_s, u"基本工资+奖金-扣款"_s}}), month1));
    const db::Rows r =
        db().rows(u"SELECT C_0, C_1 FROM "_s + run.gcWjbTempTable + u" WHERE cPsn_Num = '0001'"_s).valueOr();
    ASSERT_EQ(r.size(), 1);
    // Sixteen significant digits still fit a double at two decimals. The computed column adds 200
    // and takes off 50, so 1234.56 at the end becomes 1384.56.
    EXPECT_EQ(QString::number(r[0].value(0).toDouble(), 'f', 2), u"12345678901234.56"_s);
    EXPECT_EQ(QString::number(r[0].value(1).toDouble(), 'f', 2), u"12345678901384.56"_s);
    EXPECT_TRUE(told.notices.isEmpty());
}

TEST_P(WorkTableTest, ARefusedOrFailedBuildLeavesThePreviousTableFactsAndRights)
{
    ASSERT_OK(build(BuildKind::Detail, detailColumns()));
    const QStringList before = rows();
    const QList<ColAuthEntry> rightsBefore = run.rights.entries();
    // Compares the table's rows in full, but of rights and facts just the number of entries. It is
    // run after each refusal or failure, so a leftover is tied to the build that caused it.
    const auto unchanged = [&] {
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(run.rights.entries().size(), rightsBefore.size());
        EXPECT_EQ(run.facts.columns.size(), 6);
        EXPECT_EQ(run.gcWjbNonZero, u"and C_4<>0"_s);
    };

    // No columns at all is a refusal with a hint to the user, not an error, hence the Information
    // icon.
    EXPECT_TRUE(build(BuildKind::Detail, {}).is(ErrorKind::Refused));
    ASSERT_EQ(told.notices.size(), 1);
    EXPECT_EQ(told.notices[0].text, u"请先定义工资表的栏目!"_s);
    EXPECT_EQ(told.notices[0].title, u"工资管理"_s);
    EXPECT_EQ(told.notices[0].icon, shell::Notifier::Icon::Information);
    unchanged();

    // 日期 gives a text and 奖金 a number, so they cannot be added. The valid first column does not
    // save the build.
    EXPECT_TRUE(build(BuildKind::Detail, titled({{u"人员编号"_s, u"人员编号"_s}, {u"混合"_s, u"日期+奖金"_s}}))
                    .is(ErrorKind::Refused));
    EXPECT_EQ(told.notices.value(1).text, u"栏目'混合'的加减项设置不正确!"_s);
    EXPECT_EQ(told.notices.value(1).title, u"工资表"_s);
    unchanged();

    // The fill fails half way: the drop and the create go back with it.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_grade RENAME TO WA_grade_gone"_s));
    {
        const wj::test::LogCapture quiet;
        const Status failed = build(BuildKind::Detail, titled({{u"奖金"_s, u"奖金"_s}}));
        EXPECT_FALSE(failed.ok());
        EXPECT_FALSE(failed.is(ErrorKind::Refused));
    }
    // Put back before the builds below; otherwise they would fail for want of WA_grade and prove
    // nothing about their conditions.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_grade_gone RENAME TO WA_grade"_s));
    EXPECT_TRUE(told.notices.value(2).text.startsWith(u"工资表数据生成失败："_s)) << told.notices.value(2).text.toStdString();
    // Longer than the fixed part, so a reason was added; its wording depends on the backend and is
    // not compared.
    EXPECT_GT(told.notices.value(2).text.size(), QString(u"工资表数据生成失败："_s).size()) << "with the database's reason";
    EXPECT_EQ(told.notices.value(2).icon, shell::Notifier::Icon::Critical);
    EXPECT_EQ(told.notices.value(2).title, u"工资表"_s);
    unchanged();

    // A condition on a field the build does not know, or a text on a number field, builds nothing.
    BuildRequest unknown;
    // A field name cannot be bound as a parameter, so the builder has to know it. This one would
    // end the statement and start another.
    unknown.condition = db::Condition::compare(u"cPsn_Num; DROP TABLE WA_psn"_s, db::CompareOp::Equal, u"x"_s);
    {
        const wj::test::LogCapture quiet;
        EXPECT_FALSE(build(BuildKind::Detail, titled({{u"奖金"_s, u"奖金"_s}}), unknown).ok());
        BuildRequest text;
        // iMonth is a number field; a text is turned down instead of being compared or put into
        // the statement.
        text.condition = db::Condition::compare(u"iMonth"_s, db::CompareOp::Equal, u"3 OR 1=1"_s);
        EXPECT_FALSE(build(BuildKind::Detail, titled({{u"奖金"_s, u"奖金"_s}}), text).ok());
        BuildRequest otherCategory;
        otherCategory.condition = db::Condition::compare(u"FG_11"_s, db::CompareOp::Equal, 1);
        EXPECT_FALSE(build(BuildKind::Detail, titled({{u"奖金"_s, u"奖金"_s}}), otherCategory).ok());
    }
    unchanged();
    // Still there, so the DROP inside the field name was not carried out.
    EXPECT_TRUE(db().tableExists(u"WA_psn"_s));
}

TEST_P(WorkTableTest, AColumnsAndDataFollowTheOperatorsRights)
{
    // The operator may see 01 and 0101 and the item 基本工资, nothing of category 002.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'clerk', 0), "
                             "('002', 'clerk', 1)"_s));
    // IauthCls 0 marks a department and 1 an item. The last row grants 奖金 in category 002, and it
    // must not open that item in 001.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) VALUES "
                             "('001', 'clerk', 0, '01'), ('001', 'clerk', 0, '0101'), ('001', 'clerk', 1, ?), "
                             "('002', 'clerk', 1, ?)"_s,
                             {QString::number(item(u"基本工资"_s)), QString::number(item(u"奖金"_s))}));
    // The callback answers whether a user is the account master; here it says no, so the rows
    // above decide.
    setup::DataRights clerk(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    BuildRequest request;
    // false asks for the item rights, true for the department rights.
    request.items = clerk.GetAuthList(false);
    request.departments = clerk.GetAuthList(true);
    const QList<WjbColumn> columns = titled({{u"人员编号"_s, u"人员编号"_s},
                                             {u"姓名"_s, u"姓名"_s},
                                             {u"基本工资"_s, u"基本工资"_s},
                                             {u"基本工资"_s, u"奖金"_s},
                                             {u"实发合计"_s, u"实发合计"_s}});
    ASSERT_OK(build(BuildKind::Detail, columns, request));
    EXPECT_EQ(people(), (QStringList{u"0001/1"_s, u"0001/2"_s, u"0001/3"_s, u"0004/2"_s, u"0004/3"_s, u"0007/1"_s,
                                     u"0007/2"_s, u"0007/3"_s}))
        << "01 and below, not 02";
    BuildRequest narrower = request;
    // With 0101 alone, 0001 in 01 drops out and five of the eight rows remain.
    narrower.departments = shell::AuthList::departments({u"0101"_s});
    ASSERT_OK(build(BuildKind::Detail, columns, narrower));
    EXPECT_EQ(people(), (QStringList{u"0004/2"_s, u"0004/3"_s, u"0007/1"_s, u"0007/2"_s, u"0007/3"_s}));
    const QStringList r = rows();
    // A column without the right stays in the table with null cells, so the numbering of the
    // others does not shift.
    EXPECT_TRUE(r.value(0).endsWith(u"|<null>|<null>"_s)) << r.value(0).toStdString();
    // The person's number and name need no item right. The fourth column is refused for what it
    // shows, 奖金, although its title names a permitted item.
    const QList<bool> allowed{true, true, true, false, false};
    for (int i = 0; i < allowed.size(); ++i)
        EXPECT_EQ(run.facts.columns[i].allowed, allowed[i]) << i;
    // The column titled 基本工资 that shows 奖金 is not allowed, and is known by its title's item.
    ASSERT_TRUE(run.rights.ColAuthFind({}, -1, 3));
    // The entry was looked up by column number 3, since columns 2 and 3 share the title 基本工资.
    EXPECT_FALSE(run.rights.ColAuthAllowed());
    EXPECT_EQ(run.rights.ColAuthItemId(), item(u"基本工资"_s)) << "the item named like the title";
    // The cells of 实发合计 are null here, and null <> 0 is not true in SQL, so the condition would
    // hide every row.
    EXPECT_TRUE(run.gcWjbNonZero.isEmpty()) << "实发合计 is not the operator's";

    // The account master, and a category administrator without right rows, see everything.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'admin', 1)"_s));
    for (const QString& who : {u"master"_s, u"admin"_s}) {
        // master is recognised by the callback, admin by BgrdAdmin = 1 in WA_Auth; neither has a
        // row in WA_Authority.
        setup::DataRights rights(db(), who, u"001"_s, [](const QString& id) { return id == u"master"_s; });
        BuildRequest all;
        all.items = rights.GetAuthList(false);
        all.departments = rights.GetAuthList(true);
        ASSERT_OK(build(BuildKind::Detail, titled({{u"奖金"_s, u"奖金"_s}, {u"实发合计"_s, u"实发合计"_s}}), all));
        EXPECT_EQ(people().size(), 11) << who.toStdString();
        EXPECT_TRUE(run.facts.columns[0].allowed);
        // 实发合计 is the second of these two columns, so the condition follows it to C_1.
        EXPECT_EQ(run.gcWjbNonZero, u"and C_1<>0"_s);
    }
}

TEST_P(WorkTableTest, TheWorkTableIsTheRunsConnectionsOwnAndGoesWithIt)
{
    ASSERT_OK(build(BuildKind::Detail, detailColumns()));
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // The name is known to both connections, but the table exists for the one that built it.
    EXPECT_FALSE(TableExists(other, run.gcWjbTempTable));
    EXPECT_TRUE(TableExists(db(), run.gcWjbTempTable));
    EXPECT_FALSE(TableExists(db(), u"x; DROP TABLE WA_psn"_s));
    // Closing ends the session and its temporary tables with it; the same object is then opened
    // again to look for the table.
    db().close();
    ASSERT_TRUE(scratch().open(db()));
    EXPECT_FALSE(TableExists(db(), run.gcWjbTempTable));
    // DropTable reaches the connection's own table only.
    ASSERT_TRUE(other.execute(u"CREATE TABLE tbl_WjBkeep (x integer)"_s));
    // The table is an ordinary one made by the other connection, so the call must leave it
    // standing.
    DropTable(db(), u"tbl_WjBkeep"_s);
    EXPECT_TRUE(TableExists(db(), u"tbl_WjBkeep"_s));
    other.close();
}

TEST_P(WorkTableTest, TheNameComesFromTheWorkstationsFileAndFitsEveryServer)
{
    wj::test::TempDir dir;
    WorkTableNaming naming;
    naming.iniFile = dir.path() + u"/talwen.ini"_s;
    // Blanks and hyphens become "_" and the result is cut to 30 characters, which ends it at the
    // "f" of "far".
    naming.machine = shell::machineName(u"my host-name with blanks and far more than thirty"_s);
    naming.runTag = u"c2123456"_s;
    int fresh = 0;
    // Gives F1, F2, F3 in turn, so the names below tell how many fragments were used up.
    naming.newFragment = [&]() -> QString { return u"F"_s + QString::number(++fresh); };
    naming.tableExists = [&](const QString& name) { return TableExists(db(), name); };
    ASSERT_TRUE(db().execute(u"CREATE TABLE tbl_WjBF1 (x integer)"_s)) << "a fragment whose table exists is passed over";

    // The first run writes the stem and builds without the machine part.
    EXPECT_EQ(workTableName(naming), u"tbl_WjBF2Ac2123456"_s);
    // The file keeps the stem alone. The "A" and the run tag are added at each call, so runs of
    // one workstation share the stem but not the table.
    EXPECT_EQ(QSettings(naming.iniFile, QSettings::IniFormat).value(u"WjB/WjBTempName"_s).toString(), u"tbl_WjBF2"_s);
    // Later runs put the machine part in front; blanks and hyphens become "_".
    const QString later = workTableName(naming);
    EXPECT_EQ(later, u"my_host_name_with_blanks_and_ftbl_WjBF2Ac2123456"_s);
    EXPECT_EQ(naming.machine.size(), 30);
    run.gcWjbTempTable = later;
    ASSERT_OK(build(BuildKind::Detail, detailColumns()));
    EXPECT_EQ(people().size(), 11);
    // Registers under the shortened machine part, so the name in the register agrees with the one
    // in front of the table name.
    TableUse use(db(), u"001"_s, naming.machine, naming.runTag, {});
    ASSERT_OK(use.RegisterTableUse(1, Viewing));
    EXPECT_EQ(db().scalar(u"SELECT cMachine FROM WATmp_FFBGNKZB"_s).valueOr().toString(), naming.machine);

    // A long machine part is shortened to keep the name within 62 bytes.
    naming.machine = QString(30, u'm');
    // 30 for the machine, 9 for the stem, 1 for "A" and 25 for the tag make 65, three more than
    // allowed, so the machine part is cut to 27.
    naming.runTag = QString(25, u'7');
    const QString cut = workTableName(naming);
    EXPECT_EQ(cut.size(), 62);
    // The stem and tag must survive whole, because they tell one run's table from another's.
    EXPECT_TRUE(cut.endsWith(u"tbl_WjBF2A"_s + QString(25, u'7')));

    // A stored value that is no plain name part is replaced and touches nothing.
    QSettings(naming.iniFile, QSettings::IniFormat).setValue(u"WjB/WjBTempName"_s, u"x; DROP TABLE WA_psn; --"_s);
    // The stored text is thrown away and a new fragment, F3, takes its place in the file as well.
    const QString replaced = workTableName(naming);
    EXPECT_TRUE(replaced.startsWith(u"tbl_WjBF3A"_s)) << replaced.toStdString();
    EXPECT_EQ(QSettings(naming.iniFile, QSettings::IniFormat).value(u"WjB/WjBTempName"_s).toString(), u"tbl_WjBF3"_s);
    EXPECT_TRUE(db().tableExists(u"WA_psn"_s));
    // A machine whose name starts with a digit still gives an identifier.
    naming.machine = u"9pc"_s;
    naming.runTag = u"1"_s;
    // An unquoted SQL identifier may not begin with a digit, hence the "_" in front.
    EXPECT_EQ(workTableName(naming), u"_9pctbl_WjBF3A1"_s);
}

TEST_P(WorkTableTest, MayUseTableCountsTheOtherLiveRuns)
{
    QSet<QString> dead;
    // Looks into dead at each call, so a run can be declared gone in the middle of the test.
    const RunLiveness live = [&](const QString& machine, const QString& tag) {
        return !dead.contains(machine + u'/' + tag);
    };
    TableUse mine(db(), u"001"_s, u"pc-1"_s, u"t1"_s, live);
    TableUse other(db(), u"001"_s, u"pc-2"_s, u"t2"_s, live);
    ASSERT_OK(createReportTables(db()));
    // An error reads as "may not", so a failing query cannot pass for a permission.
    const auto may = [&](int id, int mode) { return mine.MayUseTable(id, mode).valueOr(false); };

    EXPECT_TRUE(may(1, Viewing));
    EXPECT_TRUE(may(-1, Creating));
    EXPECT_TRUE(may(1, Modifying));
    ASSERT_OK(mine.RegisterTableUse(1, Modifying));
    EXPECT_TRUE(may(1, Modifying)) << "its own rows do not count";

    ASSERT_OK(other.RegisterTableUse(1, Viewing));
    EXPECT_TRUE(may(1, Viewing));
    // Two runs may view report 1 together, but a viewer elsewhere bars changing it; report 2 stays
    // free.
    EXPECT_FALSE(may(1, Modifying));
    EXPECT_TRUE(may(2, Modifying));
    ASSERT_OK(other.RegisterTableUse(-1, Creating));
    EXPECT_FALSE(may(-1, Creating));
    // The new registration took the place of the earlier one for report 1, so that report is no
    // longer held by pc-2.
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB WHERE cMachine = 'pc-2'"_s), 1) << "one row per category";

    // The other run is gone: its rows count no more and go at the next registration.
    dead.insert(u"pc-2/t2"_s);
    EXPECT_TRUE(may(-1, Creating));
    ASSERT_OK(mine.RegisterTableUse(3, Viewing));
    // The dead run's row and this run's older one for report 1 are both gone; the row for report 3
    // remains.
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 1);
    mine.ReleaseTableUse();
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0);
}

WJ_INSTANTIATE_DB_TEST(WorkTableTest);

} // namespace
} // namespace wj::reports::test
