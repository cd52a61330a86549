#include "payroll/cellwriter.h"
#include "payroll/datareplace.h"
#include "payroll/pageedit.h"
#include "payroll/tests/changewindowfixture.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "testsupport/monthmarks.h"

#include <functional>

namespace wj::payroll::test {
namespace {

// The change window's writes of amounts: March is calculated and summed
// before each, February too.
class MonthMarksTest : public ChangeWindowTest
{
protected:
    void SetUp() override
    {
        ChangeWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 2);
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
        data = std::make_unique<ChangeWindowData>(db(), context());
        ASSERT_TRUE(data->OpenWindowData().ok());
    }

    double pay(const QString& person)
    {
        return db().scalar(u"SELECT F_"_s + QString::number(builder().itemId(u"基本工资"_s))
                               + u" FROM WA_WjData WHERE iMonth = 3 AND cPsn_Num = ?"_s,
                           {person})
            .valueOr()
            .toDouble();
    }

    std::unique_ptr<ChangeWindowData> data;
};

TEST_P(MonthMarksTest, EveryWriteOfAmountsClearsTheMonthsMarksWithTheWrite)
{
    struct Case
    {
        const char* writer;
        std::function<bool()> write;
        std::function<bool()> kept;
        QString marks; // afterwards
    };
    const Case cases[] = {
        {"grid cell", [&] { return CellWriter(*data).SaveNumberValue(u"基本工资"_s, u"999"_s, u"0003"_s).saved(); },
         [&] { return pay(u"0003"_s) == 999; }, u"0 0"_s},
        {"one person's calculated value",
         [&] { return CellWriter(*data).SaveNumberValue(u"基本工资"_s, 777.0, u"0001"_s).saved(); },
         [&] { return pay(u"0001"_s) == 777; }, u"0 0"_s},
        // A cell of a person without an active row is refused and writes nothing: the month stays vouched for.
        {"grid cell of a stopped person",
         [&] {
             return CellWriter(*data).SaveNumberValue(u"基本工资"_s, u"55"_s, u"0004"_s).outcome
                 == CellWriter::Outcome::Refused;
         },
         [&] { return pay(u"0004"_s) == 0; }, u"1 1"_s},
        {"data replace",
         [&] {
             shell::Grade grade;
             grade.cWjGradeNum = u"001"_s;
             grade.iLastMonth = 2;
             grade.iLastYear = 2024;
             shell::LoginContext login;
             login.giAccYear = 2024;
             login.giMonth = 3;
             DataReplace replace(db(), grade, login, *data);
             return replace.replace({u"基本工资"_s, u"500"_s, {}, false}, [](const QString&) { return true; })
                        .SelState
                 == 1;
         },
         [&] { return pay(u"0001"_s) == 500 && pay(u"0002"_s) == 500; }, u"0 0"_s},
        {"page edit",
         [&] {
             PageEdit edit(db(), context(), data->items(), ChangeWindowRights::everything(), 2);
             return edit.load(u"0002"_s) && edit.save({u"88"_s, u""_s, u""_s}, {}) == PageEdit::Saved::Written;
         },
         [&] { return pay(u"0002"_s) == 88; }, u"0 0"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
        ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
        EXPECT_TRUE(c.write());
        EXPECT_TRUE(c.kept());
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), c.marks);
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 2), u"1 1"_s) << "another month is left alone";
    }
}

// Marks that cannot be cleared keep the cell out: the operator is told, the
// month keeps what it had.
TEST_P(MonthMarksTest, ACellWhoseMarksCannotBeClearedIsNotWritten)
{
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_State"_s));
    const CellWriter::Result r = CellWriter(*data).SaveNumberValue(u"基本工资"_s, u"999"_s, u"0003"_s);
    EXPECT_EQ(r.outcome, CellWriter::Outcome::Abandoned);
    EXPECT_TRUE(r.message.contains(u"WA_State"_s, Qt::CaseInsensitive)) << r.message.toStdString();
    EXPECT_EQ(pay(u"0003"_s), 300);
}

WJ_INSTANTIATE_DB_TEST(MonthMarksTest);

} // namespace
} // namespace wj::payroll::test
