#include "payroll/calcengine.h"
#include "payroll/cellwriter.h"
#include "payroll/datareplace.h"
#include "payroll/monthsummary.h"
#include "payroll/pageedit.h"
#include "payroll/tests/changewindowfixture.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/statustexts.h"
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

    shell::Grade grade() const
    {
        shell::Grade g;
        g.cWjGradeNum = u"001"_s;
        g.iLastMonth = 2;
        g.iLastYear = 2024;
        return g;
    }
    shell::LoginContext login() const
    {
        shell::LoginContext l;
        l.giAccYear = 2024;
        l.giMonth = 3;
        return l;
    }

    std::unique_ptr<ChangeWindowData> data;
};

TEST_P(MonthMarksTest, EveryWriteOfAmountsClearsTheMonthsMarksWithTheWrite)
{
    struct Case
    {
        const char* writer;
        std::function<bool()> write; // written
        std::function<bool()> kept;
        QString marks; // afterwards
    };
    const auto cell = [](const CellWriter::Result& r) { return r.saved(); };
    const Case cases[] = {
        {"grid cell",
         [&] { return cell(CellWriter(*data).SaveNumberValue(u"基本工资"_s, u"999"_s, u"0003"_s)); },
         [&] { return pay(u"0003"_s) == 999; }, u"0 0"_s},
        {"one person's calculated value",
         [&] { return cell(CellWriter(*data).SaveNumberValue(u"基本工资"_s, 777.0, u"0001"_s)); },
         [&] { return pay(u"0001"_s) == 777; }, u"0 0"_s},
        // A cell of a person without an active row is refused and writes nothing: the month stays vouched for.
        {"grid cell of a stopped person",
         [&] {
             const CellWriter::Result r = CellWriter(*data).SaveNumberValue(u"基本工资"_s, u"55"_s, u"0004"_s);
             return r.outcome == CellWriter::Outcome::Refused;
         },
         [&] { return pay(u"0004"_s) == 0; }, u"1 1"_s},
        {"data replace",
         [&] {
             const shell::Grade g = grade();
             const shell::LoginContext l = login();
             DataReplace replace(db(), g, l, *data);
             const DataReplace::Outcome out =
                 replace.replace({u"基本工资"_s, u"500"_s, {}, false}, [](const QString&) { return true; });
             return out.SelState == 1;
         },
         [&] { return pay(u"0001"_s) == 500 && pay(u"0002"_s) == 500; }, u"0 0"_s},
        {"page edit",
         [&] {
             PageEdit edit(db(), context(), data->items(), ChangeWindowRights::everything(), 2);
             return edit.load(u"0002"_s) && edit.save({u"88"_s, u""_s, u""_s}, {}) == PageEdit::Saved::Written;
         },
         [&] { return pay(u"0002"_s) == 88; }, u"0 0"_s},
    };
    wj::test::MarksTakenHeard heard(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
        ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
        EXPECT_TRUE(c.write());
        EXPECT_TRUE(c.kept());
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), c.marks);
        EXPECT_EQ(heard.take(), c.marks == u"0 0"_s ? 1 : 0) << "the session is told when the marks went";
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 2), u"1 1"_s) << "another month is left alone";
    }
}

// The other workstation closes March while 数据替换's question is open: the
// replace writes nothing into the closed month and takes no mark.
TEST_P(MonthMarksTest, ADataReplaceRefusesAMonthClosedWhileItsQuestionIsOpen)
{
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    const shell::Grade g = grade();
    const shell::LoginContext l = login();
    DataReplace replace(db(), g, l, *data);
    const DataReplace::Outcome out = replace.replace({u"基本工资"_s, u"500"_s, {}, false}, [&](const QString&) {
        EXPECT_TRUE(other.execute(u"UPDATE WA_account SET iLastMonth = 3 WHERE cWjGradeNum = '001'"_s));
        return true;
    });
    EXPECT_EQ(out.message, u"本月已做月结，不能重复处理。"_s);
    EXPECT_NE(out.SelState, 1);
    EXPECT_EQ(pay(u"0001"_s), 1234.5);
    EXPECT_EQ(pay(u"0003"_s), 300);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s);
}

// The other workstation saves 基本工资 of 0001 (5,000, and is told it saved)
// while this one's 数据替换 基本工资 = 基本工资+100 asks its question. The
// replace selects and computes its rows after the question, under the month's
// marks: it reads the save (5,100, or the save stays where the condition no
// longer takes 0001), never 1,334.50 computed from the row it first looked at.
// So too when the rows are evaluated here rather than by the database (a text
// item).
TEST_P(MonthMarksTest, ADataReplaceReadsASaveMadeWhileItsQuestionIsOpen)
{
    const QList<FilterRow> below2000{FilterRow{false, u"基本工资"_s, u"<"_s, u"2000"_s}};
    const struct
    {
        const char* what;
        QString target;
        QString expression;
        QList<FilterRow> conditions;
        QString after0001;
        QString after0003;
    } cases[] = {
        {"every row", u"基本工资"_s, u"基本工资+100"_s, {}, u"5100"_s, u"400"_s},
        {"基本工资 below 2000, as 0001's was when asked", u"基本工资"_s, u"基本工资+100"_s, below2000, u"5000"_s,
         u"400"_s},
        {"a text item, every row", u"备注"_s, u"str(基本工资+100)"_s, {}, u"5100"_s, u"400"_s},
        {"a text item, 基本工资 below 2000", u"备注"_s, u"str(基本工资+100)"_s, below2000, u""_s, u"400"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString column = u"F_"_s + QString::number(builder().itemId(c.target));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + column + u" = NULL"_s));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(builder().itemId(u"基本工资"_s))
                                 + u" = 1234.5 WHERE cPsn_Num = '0001'"_s));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(builder().itemId(u"基本工资"_s))
                                 + u" = 300 WHERE cPsn_Num = '0003'"_s));
        ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
        ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
        db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        ChangeWindowData elsewhere(other, context());
        ASSERT_TRUE(elsewhere.OpenWindowData().ok());
        const shell::Grade g = grade();
        const shell::LoginContext l = login();
        DataReplace replace(db(), g, l, *data);
        bool savedElsewhere = false;
        const DataReplace::Outcome out =
            replace.replace({c.target, c.expression, c.conditions, false}, [&](const QString&) {
                savedElsewhere = CellWriter(elsewhere).SaveNumberValue(u"基本工资"_s, u"5000"_s, u"0001"_s).saved();
                return true;
            });
        EXPECT_TRUE(savedElsewhere);
        EXPECT_EQ(out.SelState, 1) << out.message.toStdString();
        const auto value = [&](const QString& person) {
            const QVariant v =
                db().scalar(u"SELECT "_s + column + u" FROM WA_WjData WHERE iMonth = 3 AND cPsn_Num = ?"_s, {person})
                    .valueOr();
            return c.target == u"备注"_s ? v.toString() : QString::number(v.toDouble());
        };
        EXPECT_EQ(value(u"0001"_s), c.after0001);
        EXPECT_EQ(value(u"0003"_s), c.after0003);
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"0 0"_s);
    }
}

// Another workstation is inside a write of March: it holds the month, with
// the month's marks' row or without one (a month never marked). Every writer
// of the month waits for it; its wait over, the clerk is told the data is in
// use, and nothing of the month changes.
TEST_P(MonthMarksTest, EveryWriterWaitsForAMonthAnotherWorkstationIsWriting)
{
    const QString inUse = shell::rowHeldElsewhereText();
    const struct
    {
        const char* writer;
        std::function<QString()> write; // what the clerk is told
    } cases[] = {
        {"grid cell",
         [&] {
             db::ErrorClass asked = db::ErrorClass::None;
             const CellWriter::Result r = CellWriter(*data, [&](db::ErrorClass c, const QString&) {
                                              asked = c;
                                              return false;
                                          }).SaveNumberValue(u"基本工资"_s, u"999"_s, u"0003"_s);
             // The window's lock decider says it in the module's words.
             return asked == db::ErrorClass::Busy ? inUse : r.message;
         }},
        {"data replace",
         [&] {
             const shell::Grade g = grade();
             const shell::LoginContext l = login();
             return DataReplace(db(), g, l, *data)
                 .replace({u"基本工资"_s, u"500"_s, {}, false}, [](const QString&) { return true; })
                 .message;
         }},
        {"page edit",
         [&] {
             PageEdit edit(db(), context(), data->items(), ChangeWindowRights::everything(), 2);
             if (!edit.load(u"0002"_s))
                 return edit.error();
             return edit.save({u"88"_s, u""_s, u""_s}, {}) == PageEdit::Saved::InUse ? edit.error() : u"saved"_s;
         }},
        {"calculation",
         [&] {
             const CalcResult r = CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas();
             return r.message ? r.message->text : u"calculated"_s;
         }},
        {"summing",
         [&] {
             MonthSummary summary(db(), context(), nullptr);
             return summary.DoSum(data->items()) == MonthSummary::Outcome::Failed ? summary.error() : u"summed"_s;
         }},
    };
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(50)).ok());
    const auto pays = [&] { return QList<double>{pay(u"0001"_s), pay(u"0002"_s), pay(u"0003"_s)}; };
    const QList<double> before = pays();
    for (const bool marksRow : {true, false}) {
        SCOPED_TRACE(marksRow ? "with the month's marks row" : "without it");
        if (!marksRow) {
            const db::ExecResult gone =
                db().execute(u"DELETE FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3"_s);
            ASSERT_TRUE(gone && gone.rowsAffected == 1);
        }
        const QString marks = wj::test::monthMarks(db(), u"001"_s, 3);
        ASSERT_EQ(marks, marksRow ? u"1 1"_s : u"none"_s);
        db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        ASSERT_TRUE(other.begin().ok());
        ASSERT_TRUE(shell::holdMonth(other, u"001"_s, 3).ok());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.writer);
            EXPECT_EQ(c.write(), inUse);
            EXPECT_EQ(pays(), before);
            EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), marks);
        }
        ASSERT_TRUE(other.rollback().ok());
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
