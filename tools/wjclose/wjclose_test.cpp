/*
 * Runs the payroll closing program as a separate process and checks its exit code, its messages on
 * the error stream and the tables it prints, mostly against stored CSV texts. A typical test loads
 * a scenario onto a fresh server with "--run none", then starts the program again with "--no-load"
 * so the step works on the state the previous run left; the order of the runs within a test
 * therefore matters. Exit code 0 means done, 1 a step refused or declined, 2 arguments or input it
 * cannot use. The kill tests arm a named failpoint, let the program die there and check what the
 * next start finds. Where the tables must be changed between runs, the tests open the account's
 * database directly.
 */
#include "platform/db/suitedatabase.h"
#include "platform/portal/systemadmin.h"
#include "platform/suite/suiteschema.h"
#include "testsupport/dbfixture.h"
#include "testsupport/portalfixture.h"
#include "testsupport/programrun.h"
#include "testsupport/tempdir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

using Outcome = wj::test::ProgramOutcome;

// The program's path comes from the build as the macro WJ_CLOSE_PROGRAM. With the default, empty
// failpoint a run goes through to its exit code; with a name given, the caller expects the outcome
// to be flagged as crashed.
Outcome wjclose(const QStringList& args, const QString& failpoint = {})
{
    return wj::test::runProgram(QStringLiteral(WJ_CLOSE_PROGRAM), args, failpoint);
}

// Gives the path of a file in the closing data's "close" folder. Scenarios are passed to the
// program by this path.
QString data(const QString& name)
{
    return wj::test::testData(u"closing"_s, u"close/"_s + name);
}

// Gives the content rather than the path: the table text that a run's standard output is compared
// with.
QString expected(const QString& name)
{
    return wj::test::readText(data(name));
}

// Fixture for the tests that run once per database backend. server(), serverNamed() and isSqlite()
// come from the base; a test that loops over cases takes a named server for each, so that one
// case's tables cannot leak into the next.
class WjcloseTest : public wj::test::PortalTest
{
protected:
    // Counts the task rows left in the portal's own database. A server that cannot be opened, or a
    // query that fails, gives -1, so a check for 0 fails instead of passing by accident.
    int taskRows(const QString& server)
    {
        // The portal is opened here directly, not through the program, so the count is taken
        // without another program start that might clear the rows itself.
        wj::portal::SystemAdmin admin;
        if (!admin.open(server))
            return -1;
        return admin.database().scalar(u"SELECT count(*) FROM UA_Task"_s).valueOr(-1).toInt();
    }

    // Killed at each failpoint, a step leaves the tables as before (up to the
    // commit) or as after (from it on, the portal's period set by the next
    // start); the next run leaves no task of the dead run and finishes the step.
    void killAtEach(const QStringList& failpoints, const QString& committed, const QString& scenario,
                    const QStringList& step, const QString& before, const QString& after,
                    const QStringList& tables = {})
    {
        // Latches at the failpoint named by committed and stays true, so the list must be in the
        // order the step passes its failpoints. For the month-end, "monthend.marked" still expects
        // the old tables, while "monthend.committed" and the "monthend.done" after it expect the
        // new ones.
        bool afterCommit = false;
        for (const QString& failpoint : failpoints) {
            afterCommit = afterCommit || failpoint == committed;
            SCOPED_TRACE(failpoint.toStdString());
            // A server of its own for each failpoint, with the dot replaced: "monthend.begin"
            // becomes "monthend_begin". The copy is needed because replace() changes the string in
            // place and the loop's reference is const.
            const QString where = serverNamed(QString(failpoint).replace(u'.', u'_'));
            const QStringList at{u"--server"_s, where};
            // Without --no-load the scenario is loaded first. Comparing the print with before
            // proves the starting point, so a later match with before really means that nothing
            // changed.
            const Outcome loaded = wjclose(at + tables + QStringList{u"--run"_s, u"none"_s, scenario});
            ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
            ASSERT_EQ(loaded.out.toStdString(), before.toStdString());

            // The tables argument is not added here: a step that needs another selection than the
            // default must carry its own --tables, as kSummary does. Otherwise the rerun below
            // would print other sections than after holds.
            const Outcome killed = wjclose(at + QStringList{u"--no-load"_s} + step + QStringList{scenario}, failpoint);
            EXPECT_TRUE(killed.crashed) << "not killed: " << killed.err.toStdString();

            // This run does no step, so whatever puts the account in order after the kill happens
            // in the program's start alone.
            const Outcome next = wjclose(at + tables + QStringList{u"--no-load"_s, u"--run"_s, u"none"_s, scenario});
            ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
            EXPECT_EQ(next.out.toStdString(), (afterCommit ? after : before).toStdString());
            EXPECT_EQ(taskRows(where), 0) << "the dead run's task rows are gone";
            // The step is repeated only where the kill undid it. After a commit it is already
            // done, and a month-end run a second time would be refused with exit code 1.
            if (next.out == before) {
                const Outcome again = wjclose(at + QStringList{u"--no-load"_s} + step + QStringList{scenario});
                EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
                EXPECT_EQ(again.out.toStdString(), after.toStdString());
            }
        }
    }
};

// The date lies in May 2024, the month open in golden.json, whose last closed month is April.
// --clear takes item names joined by commas in one argument, and --keep-choice answers in advance,
// as the run has nobody to ask.
const QStringList kMonthEnd = {u"--date"_s, u"2024-05-15"_s, u"--run"_s, u"monthend"_s,
                               u"--clear"_s, u"奖金,备注"_s, u"--keep-choice"_s, u"yes"_s};
// Dated in June, the month after the one that is reopened: the reversal takes a June account back
// to May.
const QStringList kReverse = {u"--date"_s, u"2024-06-15"_s, u"--run"_s, u"reverse"_s};

// Three runs on one server: load and print, close May, then try to close it again. The third
// depends on the second having been stored.
TEST_P(WjcloseTest, TheGoldenMonthEndPrintsTheNextMonthAndARefusalExitsOne)
{
    const QStringList at{u"--server"_s, server()};
    const Outcome none = wjclose(at + QStringList{u"--run"_s, u"none"_s, data(u"golden.json"_s)});
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.out.toStdString(), expected(u"golden.none.csv"_s).toStdString())
        << "the same tables on either backend";

    // --no-load keeps the tables of the run before. The scenario file is still named as an
    // argument, but loading it again would undo whatever an earlier run had done.
    const Outcome closed = wjclose(at + QStringList{u"--no-load"_s} + kMonthEnd + QStringList{data(u"golden.json"_s)});
    ASSERT_EQ(closed.exitCode, 0) << closed.err.toStdString();
    EXPECT_EQ(closed.out.toStdString(), expected(u"golden.monthend.csv"_s).toStdString());
    EXPECT_TRUE(closed.err.contains(u"月末处理完毕！"_s)) << closed.err.toStdString();

    const Outcome again = wjclose(at + QStringList{u"--no-load"_s} + kMonthEnd + QStringList{data(u"golden.json"_s)});
    EXPECT_EQ(again.exitCode, 1);
    // The whole error text is compared, apart from blanks and line ends around it, so a refused
    // run may print no further message.
    EXPECT_EQ(again.err.trimmed(), u"本月已做月结，不能重复处理。"_s);
    EXPECT_EQ(again.out, closed.out) << "the tables are printed all the same";
}

// A month its gate refuses is not closed: the scenario's month loaded as not
// calculated exits 1 with the month-end's own warning and leaves the account
// as loaded. (One loaded unsummed has no summary: the month-end refuses it
// before its gate.)
TEST_P(WjcloseTest, AMonthNotCalculatedIsNotClosed)
{
    // Each key is a flag of the scenario that is set to false, paired with the warning this must
    // bring.
    const struct
    {
        const char* key;
        QString message;
    } cases[] = {
        {"calculated",
         u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s},
        {"summed", u"没有汇总数不能进行月末处理。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        wj::test::TempDir dir;
        // Writes a copy of golden.json with the one flag changed into the temporary directory.
        // Both runs below read it, so the directory has to live until the end of the iteration.
        const QString file =
            wj::test::scenarioWith(data(u"golden.json"_s), {{QString::fromLatin1(c.key), false}}, dir.path());
        ASSERT_FALSE(file.isEmpty());
        const QStringList at{u"--server"_s, serverNamed(QString::fromLatin1(c.key))};
        const Outcome loaded = wjclose(at + QStringList{u"--run"_s, u"none"_s, file});
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
        const Outcome refused = wjclose(at + QStringList{u"--no-load"_s} + kMonthEnd + QStringList{file});
        EXPECT_EQ(refused.exitCode, 1);
        // Both sides are trimmed because the program ends its message with a line break. The
        // blanks and the empty line inside the first message are still compared exactly.
        EXPECT_EQ(refused.err.trimmed(), c.message.trimmed());
        EXPECT_EQ(refused.out, loaded.out) << "nothing closed";
    }
}

TEST_P(WjcloseTest, TheReversalPutsTheJuneAccountBackToMay)
{
    // Loading and reversing are separate runs, so the reversal works on what the database holds
    // and not on anything kept in memory from the load.
    const QStringList at{u"--server"_s, server()};
    ASSERT_EQ(wjclose(at + QStringList{u"--run"_s, u"none"_s, data(u"june.json"_s)}).out.toStdString(),
              expected(u"june.none.csv"_s).toStdString());
    const Outcome reversed = wjclose(at + QStringList{u"--no-load"_s} + kReverse + QStringList{data(u"june.json"_s)});
    ASSERT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
    EXPECT_EQ(reversed.out.toStdString(), expected(u"june.reverse.csv"_s).toStdString());
    // Only the start is fixed, line break included; further lines may follow the success message.
    EXPECT_TRUE(reversed.err.startsWith(u"反结账已成功完成！\n"_s)) << reversed.err.toStdString();
}

TEST_P(WjcloseTest, AKilledMonthEndLeavesTheAccountBeforeOrAfter)
{
    // "monthend.committed" is the first of these at which the closed month must survive the kill;
    // the five before it must leave golden.none.csv's tables.
    killAtEach({u"monthend.begin"_s, u"monthend.deleted"_s, u"monthend.copied"_s, u"monthend.remembered"_s,
                u"monthend.marked"_s, u"monthend.committed"_s, u"monthend.done"_s},
               u"monthend.committed"_s, data(u"golden.json"_s), kMonthEnd, expected(u"golden.none.csv"_s), expected(u"golden.monthend.csv"_s));
}

TEST_P(WjcloseTest, AKilledReversalLeavesTheAccountBeforeOrAfter)
{
    // Four failpoints lie before the commit and expect the June tables again; "reverse.committed"
    // and "reverse.done" expect May.
    killAtEach({u"reverse.begin"_s, u"reverse.persons"_s, u"reverse.rows"_s, u"reverse.marked"_s,
                u"reverse.committed"_s, u"reverse.done"_s},
               u"reverse.committed"_s, data(u"june.json"_s), kReverse, expected(u"june.none.csv"_s), expected(u"june.reverse.csv"_s));
}

// Option and value are two list elements, the table names one comma-joined string. The runs that
// are compared with the year-end texts all need this same selection, or their sections would
// differ.
const QStringList kYearTables = {u"--tables"_s, u"WA_account,WA_psn,WA_WjData,WA_FTInfo,WA_Dept,WA_WjItem"_s};
// kYearTables has to stay at the end: the test of the golden year-end removes the last two
// elements to put another table selection in their place.
const QStringList kYearEnd = QStringList{u"--date"_s, u"2024-12-15"_s, u"--run"_s, u"yearend"_s, u"--clear"_s,
                                         u"奖金"_s, u"--keep-choice"_s, u"yes"_s}
                             + kYearTables;
// The blanks around the text belong to the message. Several tests check that the error output
// starts with it, so dropping the leading ones would break them.
const QString kYearQuestion = u"  年末处理之后,本年工资将不许变动!  "_s;
// Asked before kYearQuestion, and only when this year's year-end was already finished; the tests
// tell a rerun from a first run by it.
const QString kCarryAgainQuestion =
    u"  本年已做过年末处理！再次处理将从本年重新结转下一年度的期初数据，替换上次年末处理结转的数据。  "_s;
// Comes before any question is asked, so a refused run shows neither of the two above.
const QString kNextYearHasData = u"下一年度已有工资数据，不能进行年末处理！"_s;
// In the order a run on PostgreSQL passes them.
const QStringList kYearEndFailpoints{u"yearend.begin"_s,   u"yearend.settings"_s,  u"yearend.rows"_s,
                                     u"yearend.marked"_s,  u"yearend.current"_s,   u"yearend.committed"_s,
                                     u"yearend.done"_s};

// The sections of a printed run ("# " + table and its rows), this year's or
// next year's ("# 2025/…").
QString sections(const QString& out, bool nextYear)
{
    // Collects the kept lines, each with its line break put back, so that this year's part of one
    // print and next year's part of another can be joined and compared with a whole print.
    QString kept;
    bool keep = false;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        // A header switches keeping on or off for the rows below it. With nextYear false, "#
        // WA_psn" gives false == false and is kept, while "# 2025/WA_psn" gives true == false and
        // is dropped; with nextYear true it is the other way round. Lines before the first header
        // are dropped, as keep starts false.
        if (line.startsWith(u"# "_s))
            keep = line.startsWith(u"# 2025/"_s) == nextYear;
        if (keep)
            kept += line + u'\n';
    }
    return kept;
}

// Account 001's database of a year on a server the program made.
bool openYear(const QString& server, int year, wj::db::SuiteDatabase& db)
{
    wj::portal::SystemAdmin admin;
    // The portal must be open before its location can be asked for, which the order of the &&
    // guarantees. The portal object ends with this function, while db stays open for the caller.
    return admin.open(server)
           && db.open(admin.location().accountConnection(admin.location().defaultAccountDatabase(u"001"_s, year)));
}

// The payroll column of an item of the account.
QString itemColumn(wj::db::SuiteDatabase& db, const QString& item)
{
    // The column is named after the item's number, which is looked up by name in this very
    // database: an item with id 7 would be "F_7". If the name is not found, the result is the bare
    // "F_".
    return u"F_"_s
           + db.scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {item}).valueOr().toString();
}

// Next year as the portal makes it, before the module ever entered it (the
// demo's 2025): the suite's tables and no payroll table. Printing is no
// failure: its suite tables follow this year's, its payroll tables are not there.
TEST_P(WjcloseTest, ANextYearWithoutPayrollTablesIsPrintedAsItStands)
{
    // Loads this year first, then gives 2025 its suite tables by hand, then prints again; the
    // second print must be the first with next year's sections added behind it.
    const QStringList at{u"--server"_s, server()};
    const QStringList none{u"--run"_s, u"none"_s, data(u"golden.json"_s)};
    const Outcome loaded = wjclose(at + none);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    {
        // The block ends the connection before the program is started on the same database.
        wj::db::SuiteDatabase next;
        ASSERT_TRUE(openYear(server(), 2025, next)) << next.lastError().toStdString();
        // Guards the premise: with a payroll table already there, the test would no longer show
        // how a year without any is printed.
        ASSERT_FALSE(next.tableExists(u"WA_WjtblSet"_s));
        const wj::Status made = wj::suite::createAccountTables(next);
        ASSERT_TRUE(made.ok()) << made.error().text().toStdString();
    }
    const Outcome printed = wjclose(at + QStringList{u"--no-load"_s} + none);
    EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    // A missing payroll table must not even cause a warning, so the error output has to be empty.
    EXPECT_EQ(printed.err.toStdString(), "");
    EXPECT_TRUE(printed.out.startsWith(loaded.out)) << "this year as it was";
    EXPECT_TRUE(printed.out.contains(u"\n# 2025/GL_mend\n"_s)) << printed.out.toStdString();
    EXPECT_FALSE(printed.out.contains(u"# 2025/WA_"_s)) << printed.out.toStdString();
}

// Six situations on one server, each building on the one before: loaded, refused in November,
// carried, declined, carried again, and refused once next year has been worked on. A step moved or
// left out changes what the later ones find.
TEST_P(WjcloseTest, TheGoldenYearEndCarriesIntoNextYearAndRefusalsExitOne)
{
    const QStringList at{u"--server"_s, server()};
    const QString scenario = data(u"yearend.json"_s);
    const Outcome none = wjclose(at + QStringList{u"--run"_s, u"none"_s} + kYearTables + QStringList{scenario});
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.out.toStdString(), expected(u"yearend.none.csv"_s).toStdString());

    // Only the date is wrong here: the same account accepts the year-end dated in December below.
    // The refusal must come before any write, which the unchanged tables show.
    const Outcome november = wjclose(at + QStringList{u"--no-load"_s, u"--date"_s, u"2024-11-15"_s, u"--run"_s,
                                                      u"yearend"_s}
                                     + kYearTables + QStringList{scenario});
    EXPECT_EQ(november.exitCode, 1);
    EXPECT_TRUE(november.err.contains(u"年末处理只能在12月进行！"_s)) << november.err.toStdString();
    EXPECT_EQ(november.out, none.out) << "nothing written";

    const Outcome carried = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario});
    ASSERT_EQ(carried.exitCode, 0) << carried.err.toStdString();
    EXPECT_EQ(carried.out.toStdString(), expected(u"yearend.yearend.csv"_s).toStdString())
        << "the same tables on either backend";
    // The question is printed although nobody is there to answer it, so the order of the messages
    // can be checked: question first, completion last.
    EXPECT_TRUE(carried.err.startsWith(kYearQuestion)) << carried.err.toStdString();
    EXPECT_TRUE(carried.err.endsWith(u"年末处理完毕！\n"_s)) << carried.err.toStdString();

    // A finished year-end run again says so first; declined, nothing changes.
    const Outcome declined =
        wjclose(at + QStringList{u"--no-load"_s, u"--carry-again"_s, u"no"_s} + kYearEnd + QStringList{scenario});
    // Declining counts as a refusal, exit code 1. The run stops at the first question, so the
    // second one must not appear in its output.
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_TRUE(declined.err.startsWith(kCarryAgainQuestion)) << declined.err.toStdString();
    EXPECT_FALSE(declined.err.contains(kYearQuestion)) << declined.err.toStdString();
    EXPECT_EQ(declined.out, carried.out);

    // Carried again onto an untouched next year: the same tables, '998' too,
    // although the first run took it out of this year after carrying it.
    const Outcome again = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario});
    // No --carry-again is given here and the run goes through, so without the option the question
    // counts as accepted.
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.startsWith(kCarryAgainQuestion)) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(u"\n"_s + kYearQuestion)) << again.err.toStdString();
    EXPECT_TRUE(again.err.endsWith(u"年末处理完毕！\n"_s)) << again.err.toStdString();
    EXPECT_EQ(again.out.toStdString(), carried.out.toStdString());

    // Next year's January calculated there since: refused, nothing written.
    {
        wj::db::SuiteDatabase next;
        ASSERT_TRUE(openYear(server(), 2025, next)) << next.lastError().toStdString();
        // Without a WHERE clause the flag is set in all of next year's state rows. The change is
        // made behind the program's back, as if the month had been calculated there.
        ASSERT_TRUE(next.execute(u"UPDATE WA_State SET bCalBZ = 1"_s));
    }
    // WA_State is printed as well, so that a refused run which reset the flag would be noticed.
    // The scenario already closes this list, so it must come last in a command line.
    const QStringList withStates{u"--tables"_s, u"WA_account,WA_psn,WA_WjData,WA_State"_s, scenario};
    const Outcome before = wjclose(at + QStringList{u"--no-load"_s, u"--run"_s, u"none"_s} + withStates);
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();
    // Taking two elements off the end removes "--tables" and its value, since kYearTables comes
    // last in kYearEnd. withStates then supplies the only --tables and the scenario.
    QStringList rerun = kYearEnd;
    rerun.removeLast(); // the year's tables, the states among them instead
    rerun.removeLast();
    const Outcome refused = wjclose(at + QStringList{u"--no-load"_s} + rerun + withStates);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.endsWith(kNextYearHasData + u'\n')) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(kCarryAgainQuestion) || refused.err.contains(kYearQuestion))
        << "refused before any question: " << refused.err.toStdString();
    EXPECT_EQ(refused.out.toStdString(), before.out.toStdString()) << "nothing written";
}

TEST_P(WjcloseTest, NoNextYearOrOneWithItsOwnRowsIsRefused)
{
    struct Case
    {
        const char* what;
        QJsonValue nextYear;
        QString message;
    };
    // One January row of next year for person 0100, enough to make next year count as having
    // payroll data of its own.
    QJsonObject own{{u"rows"_s, QJsonArray{QJsonObject{{u"month"_s, 1}, {u"number"_s, u"0100"_s}}}}};
    // The value replaces the scenario's nextYear entry: false means that no next year is made at
    // all, the object makes one with rows in it.
    const QList<Case> cases = {
        {"none", QJsonValue(false), u"未建下一年的年度账，不能进行年末处理！  "_s},
        {"its own rows", own, u"下一年度已有工资数据，不能进行年末处理！"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wj::test::TempDir dir;
        const QString file = wj::test::scenarioWith(data(u"yearend.json"_s), {{u"nextYear"_s, c.nextYear}}, dir.path());
        ASSERT_FALSE(file.isEmpty());
        // The case's text also names the server, blanks replaced: "its own rows" becomes
        // "its_own_rows".
        const QStringList at{u"--server"_s, serverNamed(QString::fromLatin1(c.what).replace(u' ', u'_'))};
        const Outcome loaded = wjclose(at + QStringList{u"--run"_s, u"none"_s} + kYearTables + QStringList{file});
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
        const Outcome refused = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{file});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(c.message)) << refused.err.toStdString();
        EXPECT_EQ(refused.out, loaded.out) << "nothing written";
    }
}

// Killed at each failpoint, the year-end leaves both years as before or as
// after; on SQLite, killed between its two commits, next year is complete
// and the next run finishes this year without a question.
TEST_P(WjcloseTest, AKilledYearEndLeavesBothYearsBeforeOrAfterOrForTheNextRunToFinish)
{
    const QString scenario = data(u"yearend.json"_s);
    const QString before = expected(u"yearend.none.csv"_s);
    const QString after = expected(u"yearend.yearend.csv"_s);
    // The state between SQLite's two commits, put together from two stored texts: this year's
    // sections as loaded and next year's as carried. It relies on this year's sections being
    // printed first.
    const QString between = sections(before, false) + sections(after, true);
    for (const QString& failpoint : kYearEndFailpoints) {
        SCOPED_TRACE(failpoint.toStdString());
        const bool committed = failpoint == u"yearend.committed"_s || failpoint == u"yearend.done"_s;
        // On SQLite both "yearend.committed" and "yearend.current" fall between the two commits.
        // On PostgreSQL "yearend.current" still lies before the single commit, so a kill there
        // must leave everything as loaded.
        const bool halfway =
            isSqlite() && (failpoint == u"yearend.committed"_s || failpoint == u"yearend.current"_s);
        const QString where = serverNamed(QString(failpoint).replace(u'.', u'_'));
        const QStringList at{u"--server"_s, where};
        const Outcome loaded = wjclose(at + QStringList{u"--run"_s, u"none"_s} + kYearTables + QStringList{scenario});
        ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
        ASSERT_EQ(loaded.out.toStdString(), before.toStdString());

        const Outcome killed = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario}, failpoint);
        EXPECT_TRUE(killed.crashed) << "not killed: " << killed.err.toStdString();

        const Outcome next =
            wjclose(at + QStringList{u"--no-load"_s, u"--run"_s, u"none"_s} + kYearTables + QStringList{scenario});
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        // halfway is tested first because "yearend.committed" sets both flags on SQLite. So that
        // failpoint expects between on SQLite and after on PostgreSQL, "yearend.current" expects
        // between and before, and "yearend.done" expects after on both.
        const QString expectedNow = halfway ? between : committed ? after : before;
        EXPECT_EQ(next.out.toStdString(), expectedNow.toStdString());
        EXPECT_EQ(taskRows(where), 0) << "the dead run's task rows are gone";

        // Finished, the next run is a rerun: it asks, and carries this year as
        // it is now, keeping the '998' the first run brought and took out.
        const bool finished = committed && !halfway;
        // Run for all failpoints, unlike in killAtEach: a finished year-end may be repeated, and
        // from any of the three states the result has to be the same tables.
        const Outcome again = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario});
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(again.out.toStdString(), after.toStdString());
        if (halfway)
            EXPECT_FALSE(again.err.contains(kYearQuestion)) << "finished without asking";
        else
            EXPECT_TRUE(again.err.contains(kYearQuestion)) << again.err.toStdString();
        // Checks both directions at once: the carry-again question must open the output after a
        // finished run and must not open it after an undone or half-finished one.
        EXPECT_EQ(again.err.startsWith(kCarryAgainQuestion), finished) << again.err.toStdString();
    }
}

// A year-end run again after a finished one, with a December amount changed
// in between: next year holds the new value, and a kill at each failpoint of
// the rerun leaves both years as before it or as after it (on SQLite, killed
// between its two commits, for the next run to finish without a question).
TEST_P(WjcloseTest, AKilledRerunOfTheYearEndLeavesBothYearsBeforeOrAfter)
{
    const QString scenario = data(u"yearend.json"_s);
    const QString firstCarry = expected(u"yearend.yearend.csv"_s);
    // Prints the stored state without loading or running a step; the server is put in front by the
    // caller.
    const QStringList print = QStringList{u"--no-load"_s, u"--run"_s, u"none"_s} + kYearTables + QStringList{scenario};
    // A server carried once, then 0001's December 基本工资 changed to 12345.00.
    const auto carriedOnce = [&](const QString& name) -> QString {
        // The checks in this lambda are EXPECT, not ASSERT, because a fatal assertion needs a
        // function that returns nothing. A year that cannot be opened gives an empty name instead,
        // which the callers assert against.
        const QString where = serverNamed(name);
        const QStringList at{u"--server"_s, where};
        const Outcome loaded = wjclose(at + QStringList{u"--run"_s, u"none"_s} + kYearTables + QStringList{scenario});
        EXPECT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
        const Outcome carried = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario});
        EXPECT_EQ(carried.exitCode, 0) << carried.err.toStdString();
        EXPECT_EQ(carried.out.toStdString(), firstCarry.toStdString());
        wj::db::SuiteDatabase account;
        if (!openYear(where, 2024, account))
            return {};
        // The column is looked up in the same database, as item numbers need not agree between
        // years. The update comes after the carry, so next year still holds the old amount until
        // the rerun.
        EXPECT_TRUE(account.execute(u"UPDATE WA_WjData SET "_s + itemColumn(account, u"基本工资"_s)
                                    + u" = 12345 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iMonth = 12"_s));
        return where;
    };

    // The rerun undisturbed: next year's 0001 holds the new amount.
    const QString reference = carriedOnce(u"rerun"_s);
    ASSERT_FALSE(reference.isEmpty());
    // Taken after the amount was changed, so it is the state a killed rerun must fall back to, not
    // the one the first carry printed.
    const QString before = wjclose(QStringList{u"--server"_s, reference} + print).out;
    const Outcome rerun = wjclose(QStringList{u"--server"_s, reference, u"--no-load"_s} + kYearEnd + QStringList{scenario});
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
    EXPECT_TRUE(rerun.err.startsWith(kCarryAgainQuestion)) << rerun.err.toStdString();
    // The expected result comes from this undisturbed rerun and not from a stored text, which
    // holds the amount before the change.
    const QString after = rerun.out;
    const QString nextBefore = sections(before, true);
    const QString nextAfter = sections(after, true);
    EXPECT_TRUE(nextAfter.contains(u",0001,"_s) && nextAfter.contains(u",12345.00,"_s)) << nextAfter.toStdString();
    EXPECT_FALSE(nextBefore.contains(u",12345.00,"_s)) << nextBefore.toStdString();
    EXPECT_EQ(sections(after, false), sections(before, false)) << "this year's part was done by the first run";
    // As the check above finds this year's part unchanged by the rerun, this text equals after. A
    // kill between the commits therefore shows the finished tables, and what still tells it apart
    // is the next run finishing without a question.
    const QString between = sections(before, false) + sections(after, true);

    for (const QString& failpoint : kYearEndFailpoints) {
        SCOPED_TRACE(failpoint.toStdString());
        const bool committed = failpoint == u"yearend.committed"_s || failpoint == u"yearend.done"_s;
        const bool halfway =
            isSqlite() && (failpoint == u"yearend.committed"_s || failpoint == u"yearend.current"_s);
        // Each failpoint gets a server carried and changed anew, because a rerun that was killed
        // or finished could not serve as the starting point of the next.
        const QString where = carriedOnce(u"rerun_"_s + QString(failpoint).replace(u'.', u'_'));
        ASSERT_FALSE(where.isEmpty());
        const QStringList at{u"--server"_s, where};
        // The new server must print exactly what the reference did, or comparing with the
        // reference's before and after would mean nothing.
        ASSERT_EQ(wjclose(at + print).out.toStdString(), before.toStdString());

        const Outcome killed = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario}, failpoint);
        EXPECT_TRUE(killed.crashed) << "not killed: " << killed.err.toStdString();

        const Outcome next = wjclose(at + print);
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(next.out.toStdString(), (halfway ? between : committed ? after : before).toStdString());
        EXPECT_EQ(taskRows(where), 0) << "the dead run's task rows are gone";

        // From each state the next year-end must arrive at the reference's tables, new amount
        // included.
        const Outcome again = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario});
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(again.out.toStdString(), after.toStdString());
        if (halfway)
            EXPECT_FALSE(again.err.contains(kYearQuestion)) << "finished without asking";
    }

    // Next year's January amount typed there since the carry: the rerun, with
    // a kill armed at each of its failpoints, is refused before any and
    // leaves both years as they are.
    const QString refusedAt = carriedOnce(u"rerun_refused"_s);
    ASSERT_FALSE(refusedAt.isEmpty());
    {
        // The connection is closed at the end of this block, before the program prints the same
        // database.
        wj::db::SuiteDatabase next;
        ASSERT_TRUE(openYear(refusedAt, 2025, next)) << next.lastError().toStdString();
        ASSERT_TRUE(next.execute(u"UPDATE WA_WjData SET "_s + itemColumn(next, u"奖金"_s)
                                 + u" = 5000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s));
    }
    const QStringList at{u"--server"_s, refusedAt};
    const QString typed = wjclose(at + print).out;
    ASSERT_TRUE(sections(typed, true).contains(u",5000.00,"_s)) << typed.toStdString();
    // One server serves all failpoints here, since a refusal changes nothing; the comparison with
    // typed in each round checks just that.
    for (const QString& failpoint : kYearEndFailpoints) {
        SCOPED_TRACE(failpoint.toStdString());
        const Outcome refused = wjclose(at + QStringList{u"--no-load"_s} + kYearEnd + QStringList{scenario}, failpoint);
        // The armed kill must not fire: the refusal comes before the first failpoint is reached.
        EXPECT_FALSE(refused.crashed) << refused.err.toStdString();
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(kNextYearHasData)) << refused.err.toStdString();
        EXPECT_EQ(refused.out.toStdString(), typed.toStdString());
        EXPECT_EQ(taskRows(refusedAt), 0);
    }
}

// Instantiates the whole fixture for the backends. Google Test also includes the tests of it that
// are defined further down, so new ones may stand on either side of this line.
WJ_INSTANTIATE_DB_TEST(WjcloseTest);

// Two categories over one item list: the chooser offers only the category
// closed the month before, and the portal's period follows the ledger.
TEST(Wjclose, SeveralCategoriesReverseTheChosenOneAndThePortalFollowsTheLedger)
{
    // A plain test without the fixture: it runs once, on a server inside its own temporary
    // directory.
    wj::test::TempDir dir;
    const QStringList at{u"--server"_s, dir.file(u"wa"_s)};
    const QString two = data(u"two.json"_s);
    const Outcome loaded = wjclose(at + QStringList{u"--tables"_s, u"WA_account,WA_WjData"_s, two});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    EXPECT_TRUE(loaded.out.contains(u"\n002,二类,0,0,2024-01-01,0,人民币 RMB,0,0,0,0,4,4,2024\n"_s)) << loaded.out.toStdString();
    EXPECT_TRUE(loaded.out.contains(u"\n002,0101,李一,01,1,2024,6,6,0,0,,0.00,0.00,0.00,0.00,0.00,0.00,700.00,,,,二类\n"_s))
        << "the second category lists 基本工资 and 备注 only";

    // Ends with "--category", so its value has to be the very next argument: the callers append
    // the number first and the scenario after it.
    const QStringList reverse = {u"--no-load"_s, u"--date"_s, u"2024-06-15"_s, u"--run"_s, u"reverse"_s,
                                 u"--tables"_s, u"portal"_s, u"--category"_s};
    const Outcome refused = wjclose(at + reverse + QStringList{u"002"_s, two});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.trimmed(), u"工资类别[002]不能进行反结账处理！"_s);
    // Runs on the server the refused attempt left, so it also shows that asking for 002 did not
    // stand in the way of 001.
    const Outcome reversed = wjclose(at + reverse + QStringList{u"001"_s, two});
    EXPECT_EQ(reversed.exitCode, 0) << reversed.err.toStdString();
    // With "--tables portal" the print consists of this one section, so the output can be compared
    // as a whole.
    EXPECT_EQ(reversed.out, u"# portal\nperiod\n4\n"_s);
}

TEST(Wjclose, ReadsTheCalculationsScenariosAndRefusesWhatItCannotRead)
{
    wj::test::TempDir dir;
    const QStringList at{u"--server"_s, dir.file(u"wa"_s)};
    // A scenario written for the calculation's tests loads here too. No --tables is given, so this
    // also checks which sections the default print starts and ends with.
    const Outcome calc = wjclose(at + QStringList{wj::test::testData(u"payroll"_s, u"calc/a.json"_s)});
    EXPECT_EQ(calc.exitCode, 0) << calc.err.toStdString();
    EXPECT_TRUE(calc.out.startsWith(u"# WA_account\n"_s));
    EXPECT_TRUE(calc.out.contains(u"\n# WA_WjData\n"_s));
    EXPECT_TRUE(calc.out.endsWith(u"# portal\nperiod\n4\n"_s)) << calc.out.right(60).toStdString();

    QFile bad(dir.file(u"bad.json"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // lastClosed is a string where a month number is expected. The file is closed before any run
    // so that its content is on disk when the program reads it.
    bad.write(R"({"year": 2024, "month": 5, "lastClosed": "four"})");
    bad.close();
    const QString golden = data(u"golden.json"_s);
    struct Case
    {
        const char* what;
        QStringList args;
    };
    // Input that cannot be used must give exit code 2, unlike a step's own refusal with 1. 津贴 is
    // unknown to the account, while 代扣税 exists but is not offered for clearing; 2024-13-01 has a
    // month 13. Each case gets a server named after its text.
    for (const Case& c : QList<Case>{{"a value of the wrong type", {bad.fileName()}},
                                     {"a step that does not exist", {u"--run"_s, u"weekly"_s, golden}},
                                     {"an item the account lacks", {u"--run"_s, u"none"_s, u"--clear"_s, u"津贴"_s, golden}},
                                     {"an item the category does not offer",
                                      {u"--date"_s, u"2024-05-15"_s, u"--run"_s, u"monthend"_s, u"--clear"_s,
                                       u"代扣税,奖金,备注"_s, golden}},
                                     {"a date that is none", {u"--date"_s, u"2024-13-01"_s, golden}},
                                     {"no scenario", {}}}) {
        const Outcome r = wjclose(QStringList{u"--server"_s, dir.file(QString::fromUtf8(c.what))} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.what;
    }
    // The refusal names the item, and the month stays open.
    const QString where = dir.file(u"offered"_s);
    // The same bad --clear as above, on a server with a known name so that its state can be looked
    // at afterwards. One item not offered stops the whole step, although the other two would be
    // accepted.
    const Outcome offered = wjclose({u"--server"_s, where, u"--date"_s, u"2024-05-15"_s, u"--run"_s, u"monthend"_s,
                                     u"--clear"_s, u"代扣税,奖金,备注"_s, golden});
    EXPECT_EQ(offered.exitCode, 2);
    EXPECT_TRUE(offered.err.contains(u"代扣税"_s)) << offered.err.toStdString();
    // An item that is offered must not be blamed along with the one that is not.
    EXPECT_FALSE(offered.err.contains(u"奖金"_s)) << offered.err.toStdString();
    const Outcome still = wjclose({u"--server"_s, where, u"--no-load"_s, u"--run"_s, u"none"_s, u"--tables"_s,
                                   u"WA_account"_s, golden});
    EXPECT_EQ(still.exitCode, 0) << still.err.toStdString();
    EXPECT_TRUE(still.out.contains(u"\n001,月结示例,0,1,2024-01-01,0,人民币 RMB,0,0,1,2,4,4,2024\n"_s))
        << "April still the last closed month: " << still.out.toStdString();

    // Listing needs neither a server nor a scenario.
    const Outcome listed = wjclose({u"--list-failpoints"_s});
    EXPECT_EQ(listed.exitCode, 0);
    // Compared as a complete list in this order, so a failpoint added, renamed or moved in the
    // program has to be changed here as well as in the list of its kill test.
    EXPECT_EQ(listed.out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{u"monthend.begin"_s, u"monthend.deleted"_s, u"monthend.copied"_s, u"monthend.remembered"_s,
                           u"monthend.marked"_s, u"monthend.committed"_s, u"monthend.done"_s, u"yearend.begin"_s,
                           u"yearend.settings"_s, u"yearend.rows"_s, u"yearend.marked"_s, u"yearend.current"_s,
                           u"yearend.committed"_s, u"yearend.done"_s, u"reverse.begin"_s,
                           u"reverse.persons"_s, u"reverse.rows"_s, u"reverse.marked"_s, u"reverse.committed"_s,
                           u"reverse.done"_s, u"summary.begin"_s, u"summary.ticks"_s, u"summary.rows"_s,
                           u"summary.checked"_s, u"summary.defaults"_s, u"summary.done"_s}));
}

// The two adjacent literals join into one string of twelve table names; the comma at the end of
// the first keeps WA_WjItem and WA_Formula apart.
const QStringList kSummaryTables = {u"--tables"_s, u"WA_account,WA_psn,WA_WjData,WA_WjHZB,WA_Dept,WA_WjItem,"
                                                 "WA_Formula,WA_FT_Sum,WA_SDS_p,WA_SDS_SL,WA_SelectMoney,WA_State"_s};
// The categories are given by their three-digit numbers; "1,2" is rejected with exit code 2 in the
// test below. The tables travel with the step, as killAtEach does not add them to it.
const QStringList kSummary = QStringList{u"--date"_s, u"2024-05-15"_s, u"--run"_s, u"summary"_s, u"--summarise"_s,
                                         u"001,002"_s}
                             + kSummaryTables;

TEST_P(WjcloseTest, TheCategorySummaryBuildsTheSummaryCategoryAndACancelledOverwriteExitsOne)
{
    const QStringList at{u"--server"_s, server()};
    const QString scenario = data(u"summary.json"_s);
    const Outcome none = wjclose(at + kSummaryTables + QStringList{u"--run"_s, u"none"_s, scenario});
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.out.toStdString(), expected(u"summary.none.csv"_s).toStdString());

    const Outcome summed = wjclose(at + QStringList{u"--no-load"_s} + kSummary + QStringList{scenario});
    ASSERT_EQ(summed.exitCode, 0) << summed.err.toStdString();
    EXPECT_EQ(summed.out.toStdString(), expected(u"summary.summary.csv"_s).toStdString())
        << "the same tables on either backend";
    // The note on the formulas is the only message of the first summary: with no summarised data
    // there yet, it does not ask about overwriting.
    EXPECT_EQ(summed.err.trimmed(), u"注意：计算公式需要重新设置！"_s);
    EXPECT_EQ(taskRows(server()), 0) << "WA0108 ended";

    // Now the summary exists, so the overwrite question comes up and is answered with no. That is
    // a cancelled step, exit code 1, with the first summary's tables kept.
    const Outcome kept =
        wjclose(at + QStringList{u"--no-load"_s} + kSummary + QStringList{u"--overwrite"_s, u"no"_s, scenario});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_EQ(kept.err.trimmed(), u"汇总工资类别已有数据，覆盖吗！"_s) << "the ticks are as stored: no formula question";
    EXPECT_EQ(kept.out, summed.out);

    const Outcome bad = wjclose(at + QStringList{u"--no-load"_s, u"--run"_s, u"summary"_s, u"--summarise"_s, u"1,2"_s,
                                                 scenario});
    EXPECT_EQ(bad.exitCode, 2) << bad.err.toStdString();
}

TEST_P(WjcloseTest, AKilledCategorySummaryLeavesTheAccountBeforeOrAfter)
{
    // "summary.done" is both the last failpoint and the first that expects the new tables; a kill
    // at "summary.defaults" must still leave the old ones. The table selection is passed
    // separately too, since the loading and checking runs do not include the step's arguments.
    killAtEach({u"summary.begin"_s, u"summary.ticks"_s, u"summary.rows"_s, u"summary.checked"_s, u"summary.defaults"_s,
                u"summary.done"_s},
               u"summary.done"_s, data(u"summary.json"_s), kSummary,
               expected(u"summary.none.csv"_s), expected(u"summary.summary.csv"_s), kSummaryTables);
}

} // namespace
