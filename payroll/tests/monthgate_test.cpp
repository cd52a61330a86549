/*
 * Sets up a payroll month in a test database, moves its marks, formulas, rows and summary by hand,
 * and checks what the month gate then says. The first half asks for a verdict on the month and
 * compares the warnings told to the user. The second half reads a stamp of the month, lets writes
 * happen, then vouches for the month inside a transaction and asks whether the stamp is still
 * covered. Steps within a test share one database, so many checks rest on the state the step
 * before them left.
 */
#include "payroll/calcengine.h"
#include "payroll/monthgate.h"
#include "payroll/tests/changewindowfixture.h"
#include "platform/db/transaction.h"
#include "shell/calcstate.h"
#include "shell/monthwrite.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/monthmarks.h"
#include "testsupport/scriptedmessageservice.h" // prints QStrings in failures

namespace wj::payroll::test {
namespace {

using MonthGateTest = ChangeWindowTest;

// Compared whole with what the gate tells, so the blanks and both line breaks are part of the
// expected text.
const QString kNotCalculated =
    u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s;
const QString kNotSummed = u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s;

// The verdict on March (February closed) as the marks and their record stand,
// and what the gate tells.
TEST_P(MonthGateTest, AMonthIsVouchedOnlyCalculatedWithTheSettingsAsTheyStandAndSummed)
{
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    const shell::MonthScope march{u"001"_s, 3, 2024};
    // An ASSERT inside a lambda leaves only the lambda: after a failure here the test still goes
    // on to ask for the verdict.
    const auto calculatedAsTheyStand = [&] { ASSERT_TRUE(recordCalculated(db(), u"001"_s, 3).ok()); };
    struct Case
    {
        const char* what;
        std::function<void()> marks;
        MonthVerdict verdict;
    };
    const Case cases[] = {
        {"calculated and summed", [&] { wj::test::markCalculatedAndSummed(db(), u"001"_s, 3); }, MonthVerdict::Vouched},
        {"calculated, not summed",
         [&] {
             calculatedAsTheyStand();
             // The case before left March summed, so the flag has to be taken back explicitly.
             ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, false));
         },
         MonthVerdict::NotSummed},
        {"neither", [&] { ASSERT_TRUE(shell::ClearMonthMarks(db(), u"001"_s, 3).ok()); }, MonthVerdict::NotCalculated},
        {"both marks without the calculation's record",
         [&] {
             // Both flags are set but no calculation is recorded, so flags alone do not vouch.
             // Keep this case behind the one that clears the marks: earlier cases recorded a
             // calculation in this same database.
             ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
             ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
         },
         MonthVerdict::NotCalculated},
        {"true stored as -1, as older rows hold it",
         [&] {
             wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
             // Overwrites the 1s just set with -1. The verdict must stay the same, so a flag
             // counts as set by being nonzero, not by equalling 1.
             ASSERT_TRUE(db().execute(u"UPDATE WA_State SET bCalBZ = -1, bSumBZ = -1 WHERE iMonth = 3"_s));
         },
         MonthVerdict::Vouched},
        {"a formula changed by a plain UPDATE since",
         [&] {
             wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
             // Goes straight to the table, so both flags stay set. Only comparing the recorded
             // settings with the present ones can turn the verdict.
             ASSERT_TRUE(db().execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                                      "VALUES ('001', 1, '基本工资', 0)"_s));
         },
         MonthVerdict::NotCalculated},
        {"another category's formula changed since",
         [&] {
             ASSERT_TRUE(db().execute(u"DELETE FROM WA_Formula"_s));
             wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
             // The row belongs to 002 while the verdict is asked for 001, so the comparison must
             // be limited to the month's own category.
             ASSERT_TRUE(db().execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                                      "VALUES ('002', 1, '基本工资', 0)"_s));
         },
         MonthVerdict::Vouched},
        {"no row for the month", [&] { ASSERT_TRUE(db().execute(u"DELETE FROM WA_State WHERE iMonth = 3"_s)); },
         MonthVerdict::NotCalculated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Formulas inserted by an earlier case would otherwise still stand when the next one sets
        // its marks.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_Formula"_s));
        ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
        c.marks();
        const Result<MonthVerdict> verdict = monthVerdict(db(), march);
        ASSERT_TRUE(verdict.ok()) << verdict.error().text().toStdString();
        EXPECT_EQ(*verdict, c.verdict);

        shell::test::RecordingNotifier told;
        EXPECT_EQ(monthVouched(db(), march, told), c.verdict == MonthVerdict::Vouched);
        // An unsummed month passes here though monthVouched refuses it: this check asks only about
        // the calculation.
        EXPECT_EQ(monthCalculated(db(), march, told), c.verdict != MonthVerdict::NotCalculated);
        QStringList texts;
        for (const auto& n : told.notices) {
            texts << n.text;
            EXPECT_EQ(n.icon, shell::Notifier::Icon::Warning);
            EXPECT_EQ(n.title, u"工资管理"_s);
        }
        // Both calls above tell the same notifier. NotCalculated makes each of them warn, so its
        // text comes twice; NotSummed is told by monthVouched alone, so once.
        const QStringList expected = c.verdict == MonthVerdict::Vouched     ? QStringList{}
                                     : c.verdict == MonthVerdict::NotSummed ? QStringList{kNotSummed}
                                                                            : QStringList{kNotCalculated, kNotCalculated};
        EXPECT_EQ(texts, expected) << "the summing's warning only where the month is vouched for otherwise";
    }
}

// A closed month stands as its month-end vouched for it, whatever the settings
// became since; a month without an active row stands as it is (nothing to
// calculate or sum) once no summary stands for it either, and a category
// that names itself is named.
TEST_P(MonthGateTest, AClosedMonthAndAMonthWithoutActiveRowsAreVouchedAsTheyStand)
{
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    // With February's marks gone, only its being closed can vouch for it.
    ASSERT_TRUE(shell::ClearMonthMarks(db(), u"001"_s, 2).ok());
    // The fallback differs from the expected verdict, so a failed read cannot pass for a right
    // answer.
    EXPECT_EQ(monthVerdict(db(), {u"001"_s, 2, 2024}).valueOr(MonthVerdict::NotSummed), MonthVerdict::Vouched)
        << "February is closed";
    EXPECT_EQ(monthVerdict(db(), {u"001"_s, 2, 2023}).valueOr(MonthVerdict::Vouched), MonthVerdict::Vouched)
        << "every month of a year before the closed one";
    // Last closed month 0 of 2024 leaves every month of 2024 open, February included.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 0, iLastYear = 2024 WHERE cWjGradeNum = '001'"_s));
    // Serves the next two checks at once: February gains rows to calculate, and March is left
    // without one.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET iMonth = 2 WHERE iMonth = 3"_s));
    EXPECT_EQ(monthVerdict(db(), {u"001"_s, 2, 2024}).valueOr(MonthVerdict::Vouched), MonthVerdict::NotCalculated)
        << "February reopened, with its rows";

    EXPECT_EQ(monthVerdict(db(), {u"001"_s, 3, 2024}).valueOr(MonthVerdict::NotCalculated), MonthVerdict::Vouched)
        << "March without a row";
    // Has no WHERE: all rows return to March, each flagged, so the month has rows but no active
    // one.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET iMonth = 3, bDCBZ = 1"_s));
    EXPECT_EQ(monthVerdict(db(), {u"001"_s, 3, 2024}).valueOr(MonthVerdict::NotCalculated), MonthVerdict::Vouched)
        << "only persons transferred out or stopped";
    // The summary of the month as it was before they left, whatever the marks say.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iYear, iMonth) "
                             "VALUES ('001', '01', 1, 2024, 3)"_s));
    // The unmarked pass must come first, since the second sets marks that stay. The calculated
    // mark it leaves is also used after the loop.
    for (const bool marked : {false, true}) {
        if (marked)
            wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
        EXPECT_EQ(monthVerdict(db(), {u"001"_s, 3, 2024}).valueOr(MonthVerdict::Vouched), MonthVerdict::NotSummed)
            << "an old summary stands, marks " << marked;
    }
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB"_s));
    ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, false));
    EXPECT_EQ(monthVerdict(db(), {u"001"_s, 3, 2024}).valueOr(MonthVerdict::NotCalculated), MonthVerdict::Vouched)
        << "calculated, not summed, nothing to sum";
    ASSERT_TRUE(shell::ClearMonthMarks(db(), u"001"_s, 3).ok());
    // A single active row is enough to make the month need its calculation again.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = 0, bTFBZ = 0 WHERE cPsn_Num = '0001'"_s));
    EXPECT_EQ(monthVerdict(db(), {u"001"_s, 3, 2024}).valueOr(MonthVerdict::Vouched), MonthVerdict::NotCalculated);

    EXPECT_EQ(monthRefusalText(MonthVerdict::NotSummed, u"002"_s),
              u"工资类别[002]本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s);
    EXPECT_EQ(monthRefusalText(MonthVerdict::Vouched, u"002"_s), QString());
}

// The booking form covers figures read at the generation it vouches for:
// every change of the marks and every write that takes them moves it, a
// write into a month whose marks were clear already too.
TEST_P(MonthGateTest, ABookingCoversOnlyFiguresReadWhereTheMonthStillStands)
{
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    const shell::MonthScope march{u"001"_s, 3, 2024};
    const auto stamp = [&] { return monthStamp(db(), march).valueOr({}); };
    // Can refuse at two points: vouchMonth when the month itself no longer stands, or covers, with
    // the caller's text, when the month stands but the stamp is older.
    const auto covered = [&](const MonthStamp& read) -> Status {
        db::Transaction booking(db());
        const Result<VouchedMonth> vouched = vouchMonth(booking, march);
        if (!vouched.ok())
            return vouched.error();
        return vouched->covers(read, u"changed"_s);
    };
    const auto write = [&] {
        ASSERT_TRUE(shell::writeIntoMonth(db(), march, [&](shell::MonthWrite& w) -> Status {
                        // Declares that figures changed, which is what takes the marks; the UPDATE
                        // itself sets each name to its own value.
                        w.changed();
                        return db().execute(u"UPDATE WA_WjData SET cPsn_Name = cPsn_Name WHERE iMonth = 3"_s);
                    }).ok());
    };
    const MonthStamp read = stamp();
    ASSERT_TRUE(read.generation);
    EXPECT_OK(covered(read));
    EXPECT_FALSE(covered({}).ok()) << "a view not read from the month";

    write();
    // The write took the marks, so this refusal comes from vouchMonth, before the stamp is
    // compared.
    EXPECT_TRUE(covered(read).is(ErrorKind::Refused)) << "refused as the month-end's warning";
    const MonthStamp afterWrite = stamp();
    // If this write did not move the generation, a view read between the two writes would count as
    // current once the month is calculated and summed again.
    write();
    EXPECT_NE(stamp(), afterWrite) << "a write into a month whose marks were clear already";
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    const MonthStamp now = stamp();
    EXPECT_OK(covered(now));
    // The month is vouched for again, so only the older generation in the stamp can refuse it now.
    const Status changed = covered(read);
    ASSERT_TRUE(changed.is(ErrorKind::Refused));
    EXPECT_EQ(changed.error().text(), u"changed"_s);
}

// What a bank file prints of a person (an account) is no figure: its write
// leaves the marks as they are, yet no view read before it is covered. A
// stamp names its category and month: one of another is refused with the
// month it shows, even at a generation equal to this month's.
TEST_P(MonthGateTest, AStampBelongsToItsMonthAndEveryWriteMovesIt)
{
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    // Gives category 002 a March row, which the UPDATE in the loop below needs in order to set its
    // generation.
    ASSERT_TRUE(shell::seedCalcState(db(), u"002"_s).ok());
    const shell::MonthScope march{u"001"_s, 3, 2024};
    const auto covered = [&](const MonthStamp& read) -> Status {
        db::Transaction booking(db());
        const Result<VouchedMonth> vouched = vouchMonth(booking, march);
        if (!vouched.ok())
            return vouched.error();
        return vouched->covers(read, u"changed"_s);
    };
    const MonthStamp read = monthStamp(db(), march).valueOr({});
    // Never calls changed() on its MonthWrite, so the marks stay, while writeIntoMonth still moves
    // the generation.
    ASSERT_TRUE(shell::writeIntoMonth(db(), march, [&](shell::MonthWrite&) -> Status {
                    return db().execute(u"UPDATE WA_psn SET cAccount = '6222999' WHERE cWjGradeNum = '001'"_s);
                }).ok());
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 3), u"1 1"_s) << "no figure changed";
    const Status changed = covered(read);
    ASSERT_TRUE(changed.is(ErrorKind::Refused));
    EXPECT_EQ(changed.error().text(), u"changed"_s);

    const qint64 now = monthStamp(db(), march).valueOr({}).generation.value_or(-1);
    const struct
    {
        const char* what;
        shell::MonthScope month;
        QString text;
    } others[] = {
        {"February", {u"001"_s, 2, 2024}, u"所显示的是2月的工资数据，不是本月（3月）的数据，请重新打开后再试。"_s},
        {"another category's March",
         {u"002"_s, 3, 2024},
         u"所显示的是工资类别[002]3月的工资数据，不是工资类别[001]本月（3月）的数据，请重新打开后再试。"_s},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        // Makes the generations equal, so only the category and month within the stamp can tell it
        // from March's own.
        ASSERT_TRUE(db().execute(u"UPDATE WA_State SET iGeneration = ? WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                                 {now, other.month.category, other.month.month}));
        const Result<MonthStamp> stamp = monthStamp(db(), other.month);
        ASSERT_OK(stamp);
        ASSERT_EQ(stamp->generation, now);
        const Status refused = covered(*stamp);
        ASSERT_TRUE(refused.is(ErrorKind::Refused));
        // The text is the gate's own, not the "changed" passed in. It names the categories only
        // where they differ.
        EXPECT_EQ(refused.error().text(), other.text);
    }
}

WJ_INSTANTIATE_DB_TEST(MonthGateTest);

} // namespace
} // namespace wj::payroll::test
