#include "testsupport/dbfixture.h"
#include "testsupport/programrun.h"
#include "testsupport/tempdir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

using Outcome = wj::test::ProgramOutcome;

Outcome wjcalc(const QStringList& args)
{
    return wj::test::runProgram(QStringLiteral(WJ_CALC_PROGRAM), args, {}, 60000);
}

QString expected(const QString& name)
{
    return wj::test::readText(wj::test::testData(u"payroll"_s, u"calc/"_s + name));
}

class WjcalcTest : public wj::test::DbTest
{
};

TEST_P(WjcalcTest, PrintsTheStoredValuesOfAScenario)
{
    const QString scenario = wj::test::testData(u"payroll"_s, u"calc/b.json"_s);
    const Outcome r = wjcalc({u"--db"_s, scratch().connection(), u"--today"_s, u"2024-05-20"_s, scenario});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), expected(u"b.csv"_s).toStdString());
}

TEST_P(WjcalcTest, ARefusedCalculationExitsOneWithTheMessageAndTheValues)
{
    const QString scenario = wj::test::testData(u"payroll"_s, u"calc/e-divide.json"_s);
    const Outcome r = wjcalc({u"--db"_s, scratch().connection(), u"--mode"_s, u"check"_s, scenario});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), u"计算异常[第3条公式被终止]"_s);
    EXPECT_EQ(r.out.toStdString(), expected(u"e-divide.csv"_s).toStdString());
}

WJ_INSTANTIATE_DB_TEST(WjcalcTest);

TEST(Wjcalc, AnUnreadableScenarioExitsTwo)
{
    wj::test::TempDir dir;
    QFile f(dir.file(u"bad.json"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"year\": 2024");
    f.close();
    EXPECT_EQ(wjcalc({f.fileName()}).exitCode, 2);
    EXPECT_EQ(wjcalc({u"--mode"_s, u"weekly"_s, f.fileName()}).exitCode, 2);
}

// A name where an id belongs, a department nobody defined, a width the item
// set-up refuses: each an unreadable scenario, named on standard error, and
// nothing calculated.
TEST(Wjcalc, AWrongTypeAnUnknownReferenceOrARefusedWidthExitsTwoNamingIt)
{
    const QByteArray good =
        R"({"year": 2024, "month": 5, "departments": [{"code": "01", "name": "办公室"}],
            "personCategories": [{"id": 1, "name": "工人"}],
            "items": [{"id": 7, "name": "奖金", "length": 10, "decimals": 2}],
            "persons": [{"number": "P1", "dept": "01", "category": 1, "values": {"奖金": 100}}]})";
    const struct
    {
        const char* from;
        const char* to;
        const char* named;
    } cases[] = {
        {R"("category": 1)", R"("category": "工人")", "person P1: category: a whole number expected"},
        {R"("dept": "01", "category")", R"("dept": "09", "category")", "person P1: dept 09 is not among the departments"},
        {R"("length": 10)", R"("length": 37)", "item 奖金: length 37: a number item is 2 to 16 long"},
    };
    wj::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        QByteArray json = good;
        ASSERT_TRUE(json.contains(c.from));
        json.replace(c.from, c.to);
        QFile f(dir.file(u"scenario.json"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.close();
        const Outcome r = wjcalc({f.fileName()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
