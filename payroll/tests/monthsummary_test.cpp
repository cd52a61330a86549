#include "payroll/calcengine.h"
#include "payroll/changewindowstore.h"
#include "payroll/monthgate.h"
#include "payroll/monthsummary.h"
#include "payroll/tests/changewindowfixture.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/writemarks.h"
#include "shell/calcstate.h"
#include "platform/db/transaction.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/logcapture.h"
#include "testsupport/monthmarks.h"
#include "testsupport/scriptedmessageservice.h" // prints QStrings in failures

#include <utility>

namespace wj::payroll::test {
namespace {

using MonthSummaryTest = ChangeWindowTest;

// The month's summary as "dept/grade count pay days note" lines, in key order.
QStringList summaryLines(db::SuiteDatabase& db, wj::test::PayrollMonthBuilder& b, int month)
{
    const QString pay = u"FG_"_s + QString::number(b.itemId(u"基本工资"_s));
    const QString days = u"FG_"_s + QString::number(b.itemId(u"天数"_s));
    const QString note = u"FG_"_s + QString::number(b.itemId(u"备注"_s));
    const auto rows = db.rows(u"SELECT cDept_Num, iPsnGrd_id, iPsnAmt, iYear, "_s + pay + u", "_s + days + u", "_s
                                  + note + u" FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth = ? "
                                           "ORDER BY cDept_Num, iPsnGrd_id"_s,
                              {month});
    EXPECT_TRUE(rows.ok());
    QStringList out;
    for (const auto& r : rows.valueOr())
        out << u"%1/%2 %3 %4 %5 %6 %7"_s.arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(),
                                            QString::number(r[4].toDouble(), 'f', 2), r[5].toString(),
                                            r[6].isNull() ? u"null"_s : r[6].toString());
    return out;
}

// The month's marks seeded and its one formula: 天数 = 7. The item's id.
int sevenDays(db::SuiteDatabase& db, wj::test::PayrollMonthBuilder& b)
{
    EXPECT_TRUE(shell::seedCalcState(db, u"001"_s).ok());
    const int days = b.itemId(u"天数"_s);
    EXPECT_TRUE(db.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum)"
                           " VALUES ('001', ?, '7', 1)"_s,
                           {days}));
    return days;
}

TEST_P(MonthSummaryTest, OneRowPerDepartmentAndPersonCategoryOfTheActiveRows)
{
    auto& b = builder();
    b.person(u"0008"_s, u"吴十"_s, u"01"_s, 2, {{u"基本工资"_s, 0.01}, {u"备注"_s, u"x"_s}});
    b.nullFlag(u"0010"_s, u"郑十"_s, u"01"_s, 1);
    // A row whose department no person of the category has any more still counts.
    b.rowWithoutPerson(u"0009"_s, u"郑一"_s, u"09"_s, 2);
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(b.itemId(u"基本工资"_s))
                             + u" = 0.35 WHERE cPsn_Num = '0009'"_s));
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    // The month's old summary goes, another month's stays.
    for (int month : {2, 3})
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth) "
                                 "VALUES ('001', '77', 1, 5, 2024, ?)"_s,
                                 {month}));
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    shell::test::RecordingTaskGate tasks;
    MonthSummary sum(db(), context(), &tasks);
    EXPECT_EQ(sum.DoSum(data.items()), MonthSummary::Outcome::Summed) << sum.error().toStdString();
    // 01/1: 张三, the row whose stopped flag is Null (clear) and the row without a
    // person-file entry (Null pay counts 0); stopped and transferred rows are neither
    // counted nor summed; an all-Null item sums to 0 and a text item stays Null.
    EXPECT_EQ(summaryLines(db(), b, 3),
              (QStringList{u"01/1 3 2024 1234.50 0 null"_s, u"01/2 1 2024 0.01 0 null"_s,
                           u"02/2 1 2024 -20.00 0 null"_s, u"03/1 1 2024 300.00 0 null"_s,
                           u"09/2 1 2024 0.35 0 null"_s}));
    EXPECT_EQ(summaryLines(db(), b, 2).size(), 1);
    // The summing's task is taken beside the window's, never in its place.
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA0110"_s, u"end WA0110"_s}));
    // Every total equals the month's column sum to the cent.
    for (const ChangeItem& item : data.items()) {
        if (!item.isNumber())
            continue;
        const QString id = QString::number(item.id);
        const auto summed = db().scalar(u"SELECT sum(FG_"_s + id + u") FROM WA_WjHZB WHERE iMonth = 3"_s);
        const auto direct = db().scalar(u"SELECT sum(F_"_s + id +
                                        u") FROM WA_WjData WHERE iMonth = 3 AND coalesce(bTFBZ, 0) = 0"
                                        " AND coalesce(bDCBZ, 0) = 0"_s);
        ASSERT_TRUE(summed.ok() && direct.ok());
        EXPECT_EQ(qRound64(summed.value().toDouble() * 100), qRound64(direct.value().toDouble() * 100))
            << item.name.toStdString();
    }
}

// 郑十's stopped flag is Null, which counts as clear: the month's calculation computes
// his row and the change window counts it, as the summing does above.
TEST_P(MonthSummaryTest, ARowWhoseFlagIsNullIsCalculatedAndCounted)
{
    builder().nullFlag(u"0010"_s, u"郑十"_s, u"01"_s, 1);
    ASSERT_TRUE(builder().ok()) << builder().error().toStdString();
    const int days = sevenDays(db(), builder());
    const CalcResult r = CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas();
    ASSERT_TRUE(r.ok) << (r.message ? r.message->text.toStdString() : std::string());
    QStringList calculated;
    for (const auto& row : db().rows(u"SELECT cPsn_Num FROM WA_WjData WHERE iMonth = 3 AND F_"_s +
                                     QString::number(days) + u" = 7 ORDER BY cPsn_Num"_s)
                               .valueOr())
        calculated << row[0].toString();
    EXPECT_EQ(calculated, (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0007"_s, u"0010"_s}));
    EXPECT_EQ(ChangeWindowStore(db(), context()).activeRowCount().valueOr(), 5);
    // A single person's run takes his row too.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(days) + u" = 0"_s));
    ASSERT_TRUE(
        CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas(u"0010"_s).ok);
    EXPECT_EQ(
        db().scalar(u"SELECT F_"_s + QString::number(days) + u" FROM WA_WjData WHERE cPsn_Num = '0010'"_s)
            .valueOr()
            .toInt(),
        7);
}

// The calculation writes its rows back with SQLite's triggers off for the
// whole connection: a write to another table with write marks made
// meanwhile (here from its progress) is marked all the same.
TEST_P(MonthSummaryTest, AWriteWhileTheCalculationHasTheTriggersOffIsMarked)
{
    ASSERT_TRUE(builder().ok()) << builder().error().toStdString();
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum)"
                             " VALUES ('001', ?, '7', 1)"_s,
                             {builder().itemId(u"天数"_s)}));
    ASSERT_TRUE(db().createTable(db::writemarks::marksDef()));
    ASSERT_TRUE(db::writemarks::arm(db(), {}, {u"WA_WjData"_s, u"WA_psn"_s}).ok());
    bool wrote = false;
    CalcEngine::Settings settings{u"001"_s, 3, QDate(2024, 3, 20), {}, {}};
    settings.progress = [&](int) {
        if (!std::exchange(wrote, true))
            EXPECT_TRUE(db().execute(u"UPDATE WA_psn SET cMemo = 'x' WHERE cPsn_Num = '0001'"_s));
    };
    const CalcResult r = CalcEngine(db(), settings).CalculateByFormulas();
    ASSERT_TRUE(r.ok) << (r.message ? r.message->text.toStdString() : std::string());
    ASSERT_TRUE(wrote);
    EXPECT_EQ(db::writemarks::written(db(), {}, {u"WA_WjData"_s, u"WA_psn"_s}).valueOr(),
              (QSet<QString>{u"wa_wjdata"_s, u"wa_psn"_s}));
}

TEST_P(MonthSummaryTest, KeepsTheOldSummaryWhenItCannotSum)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth) "
                             "VALUES ('001', '77', 1, 5, 2024, ?)"_s,
                             {3}));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth) "
                             "VALUES ('001', '77', 1, 5, 2024, ?)"_s,
                             {4}));
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    const QStringList before3 = summaryLines(db(), builder(), 3);

    // A month without rows: summed as the empty month it is, its old summary gone.
    ChangeWindowContext april = context();
    april.month = 4;
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    MonthSummary empty(db(), april, nullptr);
    EXPECT_EQ(empty.DoSum(data.items()), MonthSummary::Outcome::NoRows);
    EXPECT_TRUE(summaryLines(db(), builder(), 4).isEmpty());
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 4), u"0 1"_s);

    // A failure after the delete: an item whose summary column is missing.
    QList<ChangeItem> broken = data.items();
    broken.append(ChangeItem{999, u"无此列"_s, 0, 10, 2});
    MonthSummary failing(db(), context(), nullptr);
    EXPECT_EQ(failing.DoSum(broken), MonthSummary::Outcome::Failed);
    EXPECT_FALSE(failing.error().isEmpty());
    EXPECT_EQ(summaryLines(db(), builder(), 3), before3);

    // "WA0110" refused: nothing done, "WA0302" held throughout.
    shell::test::RecordingTaskGate tasks;
    tasks.refusedTasks.insert(u"WA0110"_s);
    tasks.running.insert(u"WA0302"_s);
    MonthSummary refused(db(), context(), &tasks);
    EXPECT_EQ(refused.DoSum(data.items()), MonthSummary::Outcome::Refused);
    EXPECT_EQ(summaryLines(db(), builder(), 3), before3);
    EXPECT_TRUE(tasks.running.contains(u"WA0302"_s));
    EXPECT_EQ(tasks.log, QStringList{u"begin WA0110"_s});
}

// Another workstation holds the category's row (its month-end is under way):
// the calculation and the summing wait once, then say so in the module's
// words; the database's reason goes to the log.
TEST_P(MonthSummaryTest, ACalculationAndASummingMetByAHeldRowSayWhyInTheModulesWords)
{
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
    db::Transaction hold(other);
    ASSERT_TRUE(other.execute(u"UPDATE WA_account SET iLastYear = iLastYear WHERE cWjGradeNum = '001'"_s));
    wj::test::LogCapture log;
    const CalcResult calculated =
        CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas();
    EXPECT_FALSE(calculated.ok);
    ASSERT_TRUE(calculated.message);
    EXPECT_EQ(calculated.message->text, u"数据正被其他工作站使用，请稍后再试。"_s);
    MonthSummary sum(db(), context(), nullptr);
    EXPECT_EQ(sum.DoSum(data.items()), MonthSummary::Outcome::Failed);
    EXPECT_EQ(sum.error(), u"数据正被其他工作站使用，请稍后再试。"_s);
    EXPECT_TRUE(log.contains(u"wj.payroll"_s, u"calculation stopped"_s)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.payroll"_s, u"summing stopped"_s)) << log.dump();
}

// "calculated summed" as 0/1 for the month's row.
void setMarks(db::SuiteDatabase& db, const QString& marks)
{
    ASSERT_TRUE(shell::SetCalcFlag(db, u"001"_s, 3, marks.at(0) == u'1'));
    ASSERT_TRUE(shell::SetSumFlag(db, u"001"_s, 3, marks.at(2) == u'1'));
}

// Every run that computes rows leaves the month unsummed in its own
// transaction: the summary holds the totals from before it. A run over the
// month and a data check that reached every active row vouch for the
// calculation; one person's run and a check under a filter leave that mark as
// they found it. The summing marks the month summed the same way.
// A run that fails changes neither mark.
TEST_P(MonthSummaryTest, ACalculationLeavesTheMonthUnsummedAndTheSummingMarksItSummed)
{
    const int days = sevenDays(db(), builder());
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    CalcEngine engine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}});
    const struct
    {
        const char* step;
        QString before;
        std::function<bool()> run;
        QString after;
    } cases[] = {
        {"the month", u"1 1"_s, [&] { return engine.CalculateByFormulas().ok; }, u"1 0"_s},
        {"the month, not calculated before", u"0 1"_s, [&] { return engine.CalculateByFormulas().ok; }, u"1 0"_s},
        {"one person", u"1 1"_s, [&] { return engine.CalculateByFormulas(u"0001"_s).ok; }, u"1 0"_s},
        {"one person of a month not calculated", u"0 1"_s, [&] { return engine.CalculateByFormulas(u"0001"_s).ok; },
         u"0 0"_s},
        {"the data check of every active row", u"0 1"_s,
         [&] { return engine.CalculateRows({u"0001"_s, u"0002"_s, u"0003"_s, u"0007"_s}).ok; }, u"1 0"_s},
        {"the data check under a filter", u"0 1"_s, [&] { return engine.CalculateRows({u"0001"_s, u"0002"_s}).ok; },
         u"0 0"_s},
        {"the data check under a filter of a calculated month", u"1 1"_s,
         [&] { return engine.CalculateRows({u"0001"_s, u"0002"_s}).ok; }, u"1 0"_s},
        {"the summing", u"1 0"_s,
         [&] { return MonthSummary(db(), context(), nullptr).DoSum(data.items()) == MonthSummary::Outcome::Summed; },
         u"1 1"_s},
        {"the summing of a month not calculated", u"0 0"_s,
         [&] { return MonthSummary(db(), context(), nullptr).DoSum(data.items()) == MonthSummary::Outcome::Summed; },
         u"0 1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        setMarks(db(), c.before);
        EXPECT_TRUE(c.run());
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), c.after);
    }

    // A summing that cannot sum and a run whose formula fails leave the marks.
    setMarks(db(), u"1 0"_s);
    QList<ChangeItem> broken = data.items();
    broken.append(ChangeItem{999, u"无此列"_s, 0, 10, 2});
    EXPECT_EQ(MonthSummary(db(), context(), nullptr).DoSum(broken), MonthSummary::Outcome::Failed);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 0"_s);
    setMarks(db(), u"1 1"_s);
    ASSERT_TRUE(db().execute(u"UPDATE WA_Formula SET cWjItemFormula = '没有这个项目*2'"_s));
    EXPECT_FALSE(engine.CalculateByFormulas().ok);
    EXPECT_FALSE(engine.CalculateByFormulas(u"0001"_s).ok);
    EXPECT_FALSE(engine.CalculateRows({u"0001"_s}).ok);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s);
}

// 检查 under a 数据筛选 filter that leaves out an active row (王五, and the row
// whose person was deleted) computes the rows it lists but leaves the month's
// calculated mark as it was, and its result says so: after a formula change
// the month stays uncalculated for the month's gate until every row is computed.
TEST_P(MonthSummaryTest, ADataCheckThatLeavesOutAnActiveRowLeavesTheCalculatedMarkAndSaysSo)
{
    const int days = sevenDays(db(), builder());
    CalcEngine engine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}});
    ASSERT_TRUE(engine.CalculateByFormulas().ok);
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    ASSERT_EQ(MonthSummary(db(), context(), nullptr).DoSum(data.items()), MonthSummary::Outcome::Summed);
    const shell::MonthScope march{u"001"_s, 3, 2024};
    const auto verdict = [&] { return monthVerdict(db(), march).valueOr(MonthVerdict::Vouched); };
    ASSERT_EQ(verdict(), MonthVerdict::Vouched);

    ASSERT_TRUE(db().execute(u"UPDATE WA_Formula SET cWjItemFormula = '8' WHERE iWjItem_id = ?"_s, {days}));
    EXPECT_EQ(verdict(), MonthVerdict::NotCalculated);
    const CalcResult filtered = engine.CalculateRows({u"0001"_s, u"0002"_s});
    EXPECT_TRUE(filtered.ok);
    EXPECT_FALSE(filtered.monthCalculated);
    EXPECT_FALSE(filtered.message);
    EXPECT_EQ(CalcEngine::partialCheckNotice().text, u"本次数据检查未包括本月的全部人员，本月的计算标志保持不变。"_s);
    EXPECT_EQ(db().scalar(u"SELECT F_"_s + QString::number(days) + u" FROM WA_WjData WHERE cPsn_Num = '0001'"_s)
                  .valueOr()
                  .toInt(),
              8)
        << "the rows it lists are computed";
    EXPECT_EQ(verdict(), MonthVerdict::NotCalculated) << "王五 still holds 7";

    const CalcResult whole = engine.CalculateRows({u"0001"_s, u"0002"_s, u"0003"_s, u"0007"_s});
    EXPECT_TRUE(whole.ok);
    EXPECT_TRUE(whole.monthCalculated);
    EXPECT_EQ(verdict(), MonthVerdict::NotSummed);
}

// Another workstation holds a person's row (its save is under way): the
// calculation waits once, then says so in the module's words and changes
// nothing; so does the summing over a summary row held elsewhere. The
// database's reason goes to the log.
TEST_P(MonthSummaryTest, ACalculationAndASummingMetByAHeldPersonOrSummaryRowSaySoAndChangeNothing)
{
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    const QString days = u"F_"_s + QString::number(builder().itemId(u"天数"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum)"
                             " VALUES ('001', ?, '7', 1)"_s,
                             {builder().itemId(u"天数"_s)}));
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    ASSERT_EQ(MonthSummary(db(), context(), nullptr).DoSum(data.items()), MonthSummary::Outcome::Summed);
    setMarks(db(), u"1 1"_s);
    const QStringList summary = summaryLines(db(), builder(), 3);
    const auto daysSum = [&] { return db().scalar(u"SELECT sum("_s + days + u") FROM WA_WjData"_s).valueOr().toInt(); };
    const int daysBefore = daysSum();

    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
    const QString busy = u"数据正被其他工作站使用，请稍后再试。"_s;
    {
        wj::test::LogCapture log;
        db::Transaction hold(other);
        ASSERT_TRUE(other.execute(u"UPDATE WA_WjData SET "_s + days + u" = "_s + days
                                  + u" WHERE cPsn_Num = '0002' AND iMonth = 3"_s));
        const CalcResult calculated =
            CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas();
        EXPECT_FALSE(calculated.ok);
        ASSERT_TRUE(calculated.message);
        EXPECT_EQ(calculated.message->text, busy);
        EXPECT_TRUE(log.contains(u"wj.payroll"_s, u"calculation stopped"_s)) << log.dump();
    }
    EXPECT_EQ(daysSum(), daysBefore);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s);
    setMarks(db(), u"1 0"_s);
    {
        wj::test::LogCapture log;
        db::Transaction hold(other);
        ASSERT_TRUE(other.execute(u"UPDATE WA_WjHZB SET iPsnAmt = iPsnAmt WHERE iMonth = 3"_s));
        MonthSummary sum(db(), context(), nullptr);
        EXPECT_EQ(sum.DoSum(data.items()), MonthSummary::Outcome::Failed);
        EXPECT_EQ(sum.error(), busy);
        EXPECT_TRUE(log.contains(u"wj.payroll"_s, u"summing stopped"_s)) << log.dump();
    }
    EXPECT_EQ(summaryLines(db(), builder(), 3), summary);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 0"_s);
}

WJ_INSTANTIATE_DB_TEST(MonthSummaryTest);

} // namespace
} // namespace wj::payroll::test
