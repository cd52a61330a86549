// The closing writes that make a month's rows leave their statistics to the
// calculation that reads them: the operator waits for no analysis of a year
// of payroll rows, and the new month's calculation is planned on its rows
// (reckoning a fresh month at a row, it re-read the person file for every
// row of it).
#include "closing/monthend.h"
#include "closing/tests/closingfixture.h"
#include "closing/tests/yearendfixture.h"
#include "payroll/calcengine.h"
#include "payroll/monthrows.h"
#include "shell/monthstatistics.h"
#include "platform/db/statistics.h"
#include "testsupport/tablestatistics.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::closing;
using namespace wj::closing::test;

namespace {

constexpr int kPersons = int(db::kAnalysedWrite);

// The tables' reckonings, in order.
QList<double> reckoned(db::SuiteDatabase& d, const QStringList& tables)
{
    QList<double> out;
    for (const QString& table : tables)
        out << wj::test::reckonedRows(d, table);
    return out;
}

// The month calculated, 应发合计 = 基本工资; then the planner reckons the tables at the rows they hold.
void expectAnalysedByTheCalculation(db::SuiteDatabase& d, int month, const QStringList& tables)
{
    ASSERT_TRUE(d.execute(u"DELETE FROM WA_Formula WHERE cWjGradeNum = '001'"_s));
    ASSERT_TRUE(d.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum)"
                          " VALUES ('001', ?, '基本工资', 0)"_s,
                          QVariantList{int(payroll::GrossPay)}));
    payroll::CalcEngine::Settings s;
    s.category = u"001"_s;
    s.month = month;
    const payroll::CalcResult calculated = payroll::CalcEngine(d, s).CalculateByFormulas();
    ASSERT_TRUE(calculated.ok) << (calculated.message ? calculated.message->text.toStdString() : "");
    for (const QString& table : tables)
        EXPECT_EQ(wj::test::reckonedRows(d, table), d.scalar(u"SELECT count(*) FROM "_s + table).valueOr().toDouble())
            << table.toStdString();
}

using MonthEndAnalysedTest = ClosingTest;

// May holds a thousand persons more; the month-end writes June without
// analysing it, and June's calculation gathers what it needs.
TEST_P(MonthEndAnalysedTest, TheNewMonthsRowsAreAnalysedByItsCalculation)
{
    builder->persons(kPersons);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    // The server's own upkeep would analyse the tables in its own time.
    for (const QString& table : {u"WA_psn"_s, u"WA_WjData"_s})
        ASSERT_TRUE(db().execute(u"ALTER TABLE "_s + table + u" SET (autovacuum_enabled = false)"_s));
    const QList<double> before = reckoned(db(), {u"WA_psn"_s, u"WA_WjData"_s});
    const MonthEndOutcome out = MonthEnd(db(), login, login, calendar, &portal).run(MonthEndAnswers{});
    ASSERT_EQ(out.kind, MonthEndOutcome::Kind::Closed) << out.message.text.toStdString();
    EXPECT_EQ(reckoned(db(), {u"WA_psn"_s, u"WA_WjData"_s}), before) << "the month-end analysed";
    expectAnalysedByTheCalculation(db(), 6, {u"WA_psn"_s, u"WA_WjData"_s});
}

using YearEndAnalysedTest = YearEndTest;

// The closing scenario's rows, analysed as the loader wrote them.
TEST_P(YearEndAnalysedTest, TheLoadedYear)
{
    load(u"yearend.json"_s);
    for (const QString& table : {u"WA_psn"_s, u"WA_WjData"_s})
        EXPECT_EQ(wj::test::reckonedRows(cur, table), cur.scalar(u"SELECT count(*) FROM "_s + table).valueOr().toDouble())
            << table.toStdString();
}

// The scenario with a thousand persons more: next year's carried rows are
// left to the server's upkeep and to January's first reader, which gathers
// their statistics before it plans (next year's account here lacks the
// suite's tables a calculation reads: the step it takes first stands for it).
TEST_P(YearEndAnalysedTest, TheCarriedYearIsAnalysedByItsFirstCalculation)
{
    QFile f(wj::test::testData(u"closing"_s, u"close/yearend.json"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    std::optional<ClosingScenario> s = ClosingScenario::fromJson(f.readAll(), &error);
    ASSERT_TRUE(s) << error.toStdString();
    for (int i = 1; i <= kPersons; ++i) {
        payroll::CalcScenario::Person p;
        p.number = u"P"_s + QString::number(i).rightJustified(4, u'0');
        p.name = u"员工"_s + QString::number(i);
        p.dept = u"01"_s;
        p.category = 1;
        p.values = {{u"基本工资"_s, u"1000"_s}};
        s->calc.persons << p;
    }
    ASSERT_OK(loadClosingScenario(cur, admin().database(), u"001"_s, registries, *s));
    ctx.gbOnlyGrade = s->singleCategory;
    Prompts prompts;
    prompts.answers = {true, false};
    ASSERT_TRUE(carry().confirm(prompts, {}));
    shell::freshenMonthStatistics(nextDb, u"001"_s, 1);
    for (const QString& table : {u"WA_psn"_s, u"WA_WjData"_s})
        EXPECT_EQ(wj::test::reckonedRows(nextDb, table),
                  nextDb.scalar(u"SELECT count(*) FROM "_s + table).valueOr().toDouble())
            << table.toStdString();
}

WJ_INSTANTIATE_POSTGRES_TEST(MonthEndAnalysedTest);
WJ_INSTANTIATE_POSTGRES_TEST(YearEndAnalysedTest);

} // namespace
