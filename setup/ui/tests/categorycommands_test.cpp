/*
 * Drives the payroll category commands through the hooks of a window registry and checks what each
 * call leaves behind: a notice, a task log, a list of opened windows, changed rows. The first
 * fixture wires the commands to a recording task gate, stub windows and plain members such as
 * otherRun, starts and vouched, which a test sets before it calls a hook. What one call records or
 * changes stays for the next, so the tests take the notice and clear the logs between steps. The
 * second fixture logs several portal runs on to a server and checks which of them count as another
 * run in the same account, then that the commands refuse because of it.
 */
#include "items/schema.h"
#include "platform/portal/portallogin.h"
#include "platform/db/suiterecordset.h"
#include "setup/categoryopen.h"
#include "setup/newgrade.h"
#include "setup/systemstore.h"
#include "setup/tests/categoryfixture.h"
#include "setup/ui/categorycommands.h"
#include "setup/ui/setupwindows.h"
#include "shell/calcstate.h"
#include "testsupport/portalfixture.h"

#include <QDialog>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::shell::Notifier::Icon;

namespace {

// Begins every task it is not told to refuse, and says what was asked.
struct Gate : wj::shell::TaskGate
{
    bool TaskBegin(const QString& id) override
    {
        // Logged before the refusal is decided, so a refused task leaves a "begin" in the log with
        // no "end" after it.
        log << u"begin "_s + id;
        return !refused.contains(id);
    }
    bool TaskEnd(const QString& id) override
    {
        // Does not check that the task was begun. The tests compare the whole log instead, so a
        // missing, doubled or misplaced end shows up there.
        log << u"end "_s + id;
        return true;
    }
    // Grants any right asked for, so no refusal in these tests can come from a missing right.
    bool HasRight(const QString&) override { return true; }
    QStringList log;
    // Ids that TaskBegin turns down. Empty at the start, so a test has to add an id to see a
    // refusal.
    QSet<QString> refused;
};

// The demo account of 2005 with the account row '000', the item tables and
// the month checks of the category windows; no other run in the account.
class CategoryCommandsTest : public CategoryTest
{
protected:
    void SetUp() override
    {
        CategoryTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, and so does a
        // skip. Without this check the code below would go on with a database that may not be
        // there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_OK(wj::items::createItemTables(db()));
        // Set before env is handed to the registrations and to CategoryCommands below, so the gate
        // is already in it when they receive it.
        env.tasks = &gate;
        registerCategoryWindows(registry, env);
        CommandSite site;
        site.registry = &registry;
        // The lambdas read the fixture's members when they are called, not now, so a test can
        // change otherRun or starts after SetUp. A subsystem missing from starts gives a null
        // QDate.
        site.otherRunInAccount = [this] { return otherRun; };
        site.subsystemStart = [this](const QString& subsystem) { return starts.value(subsystem); };
        site.showNewCategory = [this] { showNewGrade(env); };
        site.showOpenOrDelete = [this](int mode) { showOpenOrDelete(env, mode); };
        // Built here and held by pointer because env and site must be filled first. site is moved
        // away and must not be used after this line.
        commands = std::make_unique<CategoryCommands>(env, std::move(site));
        registerCommandHooks(registry, *commands, env);
        // Records the opening but ends no task, unlike the two reversal stubs below. The "end
        // WA0111" the tests expect must therefore come from the command side.
        registry.add(hooks::EndOfMonthProcess, [this] { opened << u"frmEndOfMonthProcess"_s; });
        // The month's gate, the payroll's: here it answers as vouched says and tells its warning.
        registry.add(wj::shell::hooks::MonthVouched, [this] {
            // The hook gives the warning itself. A command that added its own notice after a false
            // answer would make two, and takeNotice would fail.
            if (!vouched)
                env.notifier->notify(u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s, Icon::Warning,
                                     u"工资管理"_s);
            return vouched;
        });
        // The reversal windows end the reversal's task themselves.
        registry.add(hooks::ReverseGradeChooser, [this] {
            opened << u"frmSelGrd"_s;
            env.taskEnd(u"WA0113"_s);
        });
        registry.add(hooks::ReSettle, [this] {
            opened << u"frmReSettle"_s;
            env.taskEnd(u"WA0113"_s);
        });
        // Recorded so that a test can tell whether a command closed the payroll-table list or was
        // refused before it got that far.
        registry.add(wj::shell::hooks::UnloadTableList, [this] { opened << u"frmSelectTable.Unload"_s; });
    }

    // The one notice the last command gave, then forgets it.
    std::optional<Notices::Notice> takeNotice()
    {
        // Does not stop the test: with two or more notices it reports all their texts, carries on
        // with the first and drops the rest, so the next step starts from an empty list.
        EXPECT_LE(notices.list.size(), 1) << notices.texts().join(u" | "_s).toStdString();
        if (notices.list.isEmpty())
            return std::nullopt;
        const Notices::Notice n = notices.list.takeFirst();
        notices.list.clear();
        return n;
    }
    void expectNotice(const QString& text, Icon icon, const QString& title = u"工资管理"_s)
    {
        const std::optional<Notices::Notice> n = takeNotice();
        // Leaves this helper before n is dereferenced. The calling test still runs on, since a
        // fatal failure returns from the current function alone.
        ASSERT_TRUE(n) << "expected: " << text.toStdString();
        EXPECT_EQ(n->text, text);
        EXPECT_EQ(n->icon, icon);
        EXPECT_EQ(n->title, title);
    }
    // Moves the month and the period together: 2005-02-05 gives day 5 and 2 for giBizMonth,
    // giMonth and giPeriod. A test that needs a period apart from the month sets giPeriod itself.
    void setBizDate(const QDate& date)
    {
        login.giBizYear = date.year();
        login.giBizMonth = date.month();
        login.giBizDay = date.day();
        login.giPeriod = login.giMonth = date.month();
    }

    wj::test::ScriptedMessageService messages;
    Gate gate;
    // The answer of the MonthVouched stub; false also makes it give the warning.
    bool vouched = true;
    wj::shell::WindowRegistry registry;
    // Three answers: true for another run, false for none, empty when it cannot be told. Deletion
    // treats empty like true, while the month-end has a separate notice for it.
    std::optional<bool> otherRun = false;
    QMap<QString, QDate> starts;
    // Names added by the window stubs in the order they were called. Real dialogs do not appear
    // here; they go through messages.
    QStringList opened;
    std::unique_ptr<CategoryCommands> commands;
};

TEST_P(CategoryCommandsTest, NewCategoryWantsDepartmentsAndAMonthPayrollHasNotClosed)
{
    // Period 3 is the month these tests work in. The refusal has to come before a task begins,
    // hence the empty gate log.
    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod = 3"_s));
    registry.call(wj::shell::hooks::NewGrade);
    expectNotice(u"本月已作月末处理，不能新建工资类别。  "_s, Icon::Critical);
    EXPECT_TRUE(gate.log.isEmpty());

    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = 0"_s));
    // The dialog is cancelled, yet the task begun for it must still be ended, as the log below
    // shows.
    messages.expectDialog(u"frmNew"_s, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"新建工资类别"_s);
        return int(QDialog::Rejected);
    });
    registry.call(wj::shell::hooks::NewGrade);
    EXPECT_FALSE(takeNotice());
    EXPECT_EQ(gate.log, (QStringList{u"begin WA01011"_s, u"end WA01011"_s}));
    EXPECT_TRUE(messages.verify());

    // Without departments that is said first, whatever the month.
    gate.log.clear();
    ASSERT_TRUE(db().execute(u"DELETE FROM Department"_s));
    // The month is closed again so that both refusals apply at once. The department notice alone
    // may appear, which fixes the order of the two checks.
    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod = 3"_s));
    registry.call(wj::shell::hooks::NewGrade);
    expectNotice(u"未建立部门，请先建立部门。"_s, Icon::Critical);
    EXPECT_TRUE(gate.log.isEmpty());
}

// Without departments the command says so and offers the department archive:
// declined, or left without a department, it stops; a department kept there
// lets the new category go ahead.
TEST_P(CategoryCommandsTest, NewCategoryWithoutDepartmentsOffersTheArchive)
{
    ASSERT_TRUE(db().execute(u"DELETE FROM Department"_s));
    QStringList offered;
    bool keep = false;
    // Assigned after SetUp has passed env on, so the code that makes the offer must see the
    // fixture's own env and not an earlier copy. The lambda captures locals of this test and is
    // valid for calls made within it.
    env.offerDepartments = [&] {
        offered << noDepartmentsText();
        if (keep)
            EXPECT_TRUE(db().execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) "
                                     "VALUES ('01', '总部', 1, 1)"_s));
        // True is returned even when no department was added, and the first call below must still
        // stop. So the command cannot go by this result; it has to look for a department again
        // after the offer.
        return true;
    };
    registry.call(wj::shell::hooks::NewGrade);
    expectNotice(noDepartmentsText(), Icon::Critical);
    EXPECT_EQ(offered.size(), 1) << "offered after the refusal";
    EXPECT_TRUE(gate.log.isEmpty()) << "still no department: no category begun";

    // From here the offer leaves department '01' behind. The refusal is still told first, as the
    // table is empty when the command starts, and then the dialog opens in the same call.
    keep = true;
    messages.expectDialog(u"frmNew"_s, [](QDialog&) { return int(QDialog::Rejected); });
    registry.call(wj::shell::hooks::NewGrade);
    expectNotice(noDepartmentsText(), Icon::Critical);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(gate.log, (QStringList{u"begin WA01011"_s, u"end WA01011"_s}));
}

TEST_P(CategoryCommandsTest, OpenAndCloseWaitForTheAllocationDetailWindowButDeleteDoesNot)
{
    addAccountRow(u"001"_s, u"一厂"_s);
    {
        // Stands for a loaded allocation window. Opening and closing are turned down before a task
        // begins or the payroll-table list is unloaded.
        registry.add(wj::shell::hooks::AllocationDetailLoaded, [] { return true; });
        registry.call(wj::shell::hooks::OpenGrade);
        expectNotice(u"工资分摊未退出， 不能删除！"_s, Icon::Information);
        registry.call(wj::shell::hooks::CloseGrade);
        expectNotice(u"工资分摊未退出， 无法关闭工资类别！"_s, Icon::Information);
        EXPECT_TRUE(gate.log.isEmpty());
        EXPECT_TRUE(opened.isEmpty()) << "the payroll-table list stays";

        messages.expectDialog(u"frmbOpen_f"_s, [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), u"删除工资类别"_s);
            return int(QDialog::Rejected);
        });
        // The allocation hook still answers true here, so reaching the dialog proves that deletion
        // is not held up by it.
        registry.call(wj::shell::hooks::DeleteGrade);
        // Open and delete share the dialog frmbOpen_f. The mode tells them apart, 0 for delete and
        // 1 for open, and so does the window title.
        EXPECT_EQ(login.giGradeDlgMode, 0);
        EXPECT_EQ(gate.log, (QStringList{u"begin WA01013"_s, u"end WA01013"_s}));
        registry.remove(wj::shell::hooks::AllocationDetailLoaded);
    }
    gate.log.clear();
    messages.expectDialog(u"frmbOpen_f"_s, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"打开工资类别"_s);
        return int(QDialog::Rejected);
    });
    registry.call(wj::shell::hooks::OpenGrade);
    EXPECT_FALSE(takeNotice());
    EXPECT_EQ(login.giGradeDlgMode, 1);
    EXPECT_EQ(gate.log, (QStringList{u"begin WA01012"_s, u"end WA01012"_s}));

    // A refused task opens nothing.
    gate.log.clear();
    // No dialog is scripted for this call. The lone "begin" in the log shows that a task which was
    // never begun is not ended either.
    gate.refused << u"WA01012"_s;
    registry.call(wj::shell::hooks::OpenGrade);
    EXPECT_EQ(gate.log, QStringList{u"begin WA01012"_s});
    EXPECT_TRUE(messages.verify());
}

TEST_P(CategoryCommandsTest, CloseReturnsToTheAccountRow)
{
    // The currency differs from that of the account row '000', so the return to that row can be
    // seen in cMoney.
    addAccountRow(u"001"_s, u"一厂"_s, 2, u"美元 USD"_s);
    // Must come through opening and closing unchanged, trailing blanks included, while the number,
    // name and currency go back to the account row's.
    grade.cDepLevel = u"22   "_s;
    ASSERT_TRUE(openCategory(env, u"001"_s));
    ASSERT_EQ(grade.cMoney, u"美元 USD"_s);
    // Drops what opening sent, so that the check on WA01011 below sees what closing sent.
    mirror.calls.clear();

    registry.call(wj::shell::hooks::CloseGrade);
    EXPECT_FALSE(takeNotice());
    EXPECT_FALSE(login.gbGradeOpen);
    EXPECT_EQ(grade.cWjGradeNum, u"000"_s);
    EXPECT_EQ(grade.cWjGradeName, u"原始数据"_s);
    EXPECT_EQ(grade.cMoney, u"人民币 RMB"_s);
    EXPECT_EQ(grade.cDepLevel, u"22   "_s);
    EXPECT_EQ(caption, u"工资 V1.0"_s);
    EXPECT_EQ(panels.value(1), u"账套：(001)演示账套"_s);
    EXPECT_FALSE(model.isEnabled(u"mnuClose"_s)) << "the menus of no category open";
    EXPECT_TRUE(model.isEnabled(u"mnuNew"_s));
    EXPECT_EQ(mirror.last(u"WA01011"_s), std::optional<bool>(true));
    EXPECT_EQ(opened, QStringList{u"frmSelectTable.Unload"_s});
    EXPECT_TRUE(gate.log.isEmpty()) << "closing begins no task";
}

TEST_P(CategoryCommandsTest, DeleteIsRefusedWhileAnotherRunWorksInTheAccount)
{
    // The empty answer is tried as well: when it cannot be told whether another run is at work,
    // deletion is refused with the same notice as when there is one.
    for (const std::optional<bool> other : {std::optional<bool>(true), std::optional<bool>()}) {
        otherRun = other;
        registry.call(wj::shell::hooks::DeleteGrade);
        expectNotice(u"有用户正在使用本账套，不能删除。 "_s, Icon::Critical);
    }
    EXPECT_TRUE(gate.log.isEmpty());
    EXPECT_TRUE(messages.verify());
}

TEST_P(CategoryCommandsTest, DeleteClosesThePayrollMonthOnceEveryCategoryLeftHasClosedIt)
{
    struct Case
    {
        const char* what;
        QList<std::pair<QString, int>> left; // number, last closed month
        bool closes;
    };
    // The month in question is 3. With 001 at 2 and 002 at 3 it stays open, as 2 is behind. The
    // summary 998 does not count as a category, so having it alone is like having none, and with
    // none left the month is not closed, although no category is behind.
    const Case cases[] = {
        {"the one left has closed the month", {{u"002"_s, 3}}, true},
        {"one of two is behind", {{u"001"_s, 2}, {u"002"_s, 3}}, false},
        {"only the summary is left", {{u"998"_s, 3}}, false},
        {"the demonstration data counts", {{u"999"_s, 3}}, true},
        {"none is left", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the account row '000' and clears what the case before left, the ledger flag and
        // the recorded parameters included.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_account WHERE cWjGradeNum <> '000'"_s));
        ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = 0"_s));
        parameters.clear();
        for (const auto& [number, last] : c.left)
            addAccountRow(number, u"类别"_s + number, last);
        messages.allowUnexpectedMessages(Answer::Ok);
        // The dialog is cancelled and nothing is deleted, yet the month may still be closed: the
        // check of the categories left follows the dialog whatever its outcome.
        messages.expectDialog(u"frmbOpen_f"_s, [](QDialog&) { return int(QDialog::Rejected); });
        registry.call(wj::shell::hooks::DeleteGrade);
        EXPECT_EQ(payrollClosedInLedger(db(), 3), c.closes);
        // Expected once, carrying the month 3, when the month closes. When it stays open the
        // parameter list must be empty, so the portal is told nothing.
        const QList<QPair<int, QVariant>> told = {{202, 3}};
        EXPECT_EQ(parameters, (c.closes ? told : QList<QPair<int, QVariant>>()));
        EXPECT_TRUE(messages.verify());
    }
}

TEST_P(CategoryCommandsTest, DeletingTheCategoryThatWasBehindTellsThePortal)
{
    addAccountRow(u"001"_s, u"一厂"_s, 3);
    addAccountRow(u"002"_s, u"二厂"_s, 2);
    messages.expectDialog(u"frmbOpen_f"_s, [](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(u"lstGrade"_s);
        // Rows count from 0, so row 1 is category 002, the one closed up to month 2. Once it is
        // gone, 001 with month 3 is the one left and the month can close.
        list->setCurrentRow(1);
        d.findChild<QPushButton*>(u"cmdOK"_s)->click();
        return int(QDialog::Rejected);
    });
    // Both questions are scripted before the hook is called, because the click on cmdOK inside the
    // dialog raises them. Deletion needs a Yes to each.
    messages.expect(u"是否删除工资类别 002 ?"_s, Answer::Yes);
    messages.expect(u"工资类别删除后将不能再使用！是否继续删除工资类别 002 ?"_s, Answer::Yes);
    registry.call(wj::shell::hooks::DeleteGrade);
    EXPECT_FALSE(wj::shell::readAccountRow(db(), u"002"_s));
    EXPECT_TRUE(payrollClosedInLedger(db(), 3));
    const QList<QPair<int, QVariant>> told = {{202, 3}};
    EXPECT_EQ(parameters, told);
    EXPECT_EQ(gate.log, (QStringList{u"begin WA01013"_s, u"end WA01013"_s}));
    EXPECT_TRUE(messages.verify());
}

TEST_P(CategoryCommandsTest, MonthEndChecksEachConditionInItsOrder)
{
    // The steps below lift one obstacle at a time, so each notice shows which check speaks next.
    // The first is a last closed month of 3 when month 3 is to be closed.
    addAccountRow(u"001"_s, u"一厂"_s, 3);
    ASSERT_TRUE(openCategory(env, u"001"_s)) << notices.texts().join(u' ').toStdString();
    // Opening the category may give notices of its own, which would otherwise be taken for the
    // command's.
    notices.list.clear();

    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"本月已做月结，不能重复处理。"_s, Icon::Information);

    // Only the month after the last closed one can be closed, as the database
    // holds it: another workstation may have moved it since the log-on.
    const auto closedThrough = [this](int month) {
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = ? WHERE cWjGradeNum = '001'"_s, {month}));
    };
    // With month 1 closed last, 2 would be next, so the business month 3 is ahead of it. With 2
    // closed last, as further down, 3 is next and the check on persons is reached.
    closedThrough(1);
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"该工资类别业务日期月份超前，请重新选择业务日期！"_s, Icon::Information);
    EXPECT_EQ(grade.iLastMonth, 1) << "the copy brought up to the database";

    closedThrough(2);
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"没有人员不能进行月末处理。"_s, Icon::Critical);

    ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name) VALUES ('001', '0001', '王伟')"_s));
    // Both flags are 0, so this person counts as paid in month 3 and the month needs totals.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iMonth, bDCBZ, bTFBZ) "
                             "VALUES ('001', '0001', '王伟', 3, 0, 0)"_s));
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"没有汇总数不能进行月末处理。"_s, Icon::Critical);

    // A month nobody is paid in needs no totals: the month's gate speaks next.
    for (const QString& flag : {u"bDCBZ"_s, u"bTFBZ"_s}) {
        // Either flag alone frees the month from needing totals. It is set back at the end of the
        // pass so that the second flag is tried without the first.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + flag + u" = 1"_s));
        // Gives the command a known place to stop: this warning, instead of the one about missing
        // totals, proves that the totals check was passed.
        vouched = false;
        registry.call(wj::shell::hooks::MonthEnd);
        expectNotice(u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s, Icon::Warning);
        vouched = true;
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + flag + u" = 0"_s));
    }

    // Totals of month 2 do not serve for month 3; the refusal stays until a row for month 3 is
    // there.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, iMonth) VALUES ('001', 2)"_s));
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"没有汇总数不能进行月末处理。"_s, Icon::Critical);

    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, iMonth) VALUES ('001', 3)"_s));
    // Changes giPeriod alone. With month 2 closed last, a check of period 12 would find it ahead,
    // so the notice about the year shows that the earlier month check does not go by giPeriod.
    login.giPeriod = 12;
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"请进行结转上年数据操作。  "_s, Icon::Information);
    login.giPeriod = 3;

    vouched = false;
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s, Icon::Warning);

    vouched = true;
    otherRun = true;
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"有用户正在使用本账套，不能进行月末处理。 "_s, Icon::Critical);

    // Not knowing about other runs also stops the month-end, but with a notice different from the
    // one for a run that was found.
    otherRun.reset();
    registry.call(wj::shell::hooks::MonthEnd);
    expectNotice(u"无法进行此项操作。  "_s, Icon::Critical);
    EXPECT_TRUE(gate.log.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // Nothing stands in the way any more. The task is begun, the window opened and the task ended;
    // the refusals before this had left both logs empty.
    otherRun = false;
    registry.call(wj::shell::hooks::MonthEnd);
    EXPECT_FALSE(takeNotice());
    EXPECT_EQ(opened, QStringList{u"frmEndOfMonthProcess"_s});
    EXPECT_EQ(gate.log, (QStringList{u"begin WA0111"_s, u"end WA0111"_s}));
}

TEST_P(CategoryCommandsTest, TheYearEndPathRefusesOnlyAnotherWorkstation)
{
    // No category open, or single-category mode in period 12: the dialog
    // carries the year-end and checks the categories itself. The account row
    // has no persons, totals or calculation state, and no month is open.
    struct Case
    {
        bool open;
        bool single;
        int period;
    };
    // The first two cases have no category open, so the period makes no difference. The third has
    // one open, but in single-category mode and period 12, which takes the same path.
    for (const Case c : {Case{false, false, 5}, Case{false, false, 12}, Case{true, true, 12}}) {
        SCOPED_TRACE(testing::Message() << "open " << c.open << " single " << c.single << " period " << c.period);
        login.gbGradeOpen = c.open;
        login.gbOnlyGrade = c.single;
        login.giPeriod = login.giMonth = c.period;
        // In period 12 this equals the month to be closed. That must not bring the notice that the
        // month is already closed, as it would for an open category in an ordinary month.
        grade.iLastMonth = 12;
        opened.clear();
        gate.log.clear();
        // The same state is tried with and without another run, so nothing else can account for
        // the refusal. It also leaves no task behind, as the log holds a single pair afterwards.
        otherRun = true;
        registry.call(wj::shell::hooks::MonthEnd);
        expectNotice(u"有用户正在使用本账套，不能进行月末处理。 "_s, Icon::Critical);
        EXPECT_TRUE(opened.isEmpty());
        otherRun = false;
        registry.call(wj::shell::hooks::MonthEnd);
        EXPECT_FALSE(takeNotice());
        EXPECT_EQ(opened, QStringList{u"frmEndOfMonthProcess"_s});
        EXPECT_EQ(gate.log, (QStringList{u"begin WA0111"_s, u"end WA0111"_s}));
    }
}

TEST_P(CategoryCommandsTest, ReversalRefusesWhatTheLedgerOrTheSummaryHasClosed)
{
    addAccountRow(u"001"_s, u"一厂"_s, 2);
    const QString title = u"反结账"_s;
    ASSERT_TRUE(openCategory(env, u"001"_s));
    registry.call(wj::shell::hooks::ReverseMonthEnd);
    expectNotice(u"在进行此操作前，请关闭所有工资类别！"_s, Icon::Information);

    // Cleared directly rather than through the close command, since the flag is what the reversal
    // looks at here.
    login.gbGradeOpen = false;
    // A ledger started in January covers period 2, so its closing flag there blocks the reversal.
    starts[u"GL"_s] = QDate(2005, 1, 1);
    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag = 1 WHERE iperiod = 2"_s));
    registry.call(wj::shell::hooks::ReverseMonthEnd);
    expectNotice(u"总账系统已结账，不能进行反结账处理！"_s, Icon::Critical, title);

    // The ledger started after that period: its flag does not count.
    starts[u"GL"_s] = QDate(2005, 4, 1);
    starts[u"CA"_s] = QDate(2005, 1, 1);
    // The flag is -1 here and 1 in the ledger case above; both must be read as closed.
    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_CA = -1 WHERE iperiod = 2"_s));
    registry.call(wj::shell::hooks::ReverseMonthEnd);
    expectNotice(u"成本系统已结账，不能进行反结账处理！"_s, Icon::Critical, title);

    // The flag of period 2 stays set in the table, but without a start date for CA it no longer
    // counts, and the next check is reached.
    starts.remove(u"CA"_s);
    // A row under the summary number 998 for month 3, the business month, is enough to refuse,
    // though the ledger flags above were on period 2.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, iMonth) VALUES ('998', '0001', 3)"_s));
    registry.call(wj::shell::hooks::ReverseMonthEnd);
    expectNotice(u"已进行工资类别汇总的月份不能进行反结账处理!"_s, Icon::Critical, title);
    EXPECT_TRUE(gate.log.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // In January the summary row of month 3 no longer blocks. This refusal comes after the task
    // was begun, unlike those above, so the log must show it ended as well.
    setBizDate(QDate(2005, 1, 10));
    registry.call(wj::shell::hooks::ReverseMonthEnd);
    expectNotice(u"当前月份数据不能进行反结账处理！"_s, Icon::Critical, title);
    EXPECT_EQ(gate.log, (QStringList{u"begin WA0113"_s, u"end WA0113"_s}));
}

TEST_P(CategoryCommandsTest, ReversalOpensTheChooserOrTheSingleCategorysWindow)
{
    struct Case
    {
        const char* what;
        bool single;
        QDate start;
        QDate bizDate;
        QString window; // empty: refused
    };
    // Month 2 is closed last. In single-category mode the business months 2 and 3 (2 + 1) open the
    // window, and 4 lies beyond. A category that starts in March is refused in March. With
    // multiple categories the chooser opens instead.
    const Case cases[] = {
        {"multiple categories", false, QDate(2005, 1, 1), QDate(2005, 3, 15), u"frmSelGrd"_s},
        {"the month after the last closed", true, QDate(2005, 1, 1), QDate(2005, 3, 15), u"frmReSettle"_s},
        {"the last closed month", true, QDate(2005, 1, 1), QDate(2005, 2, 5), u"frmReSettle"_s},
        {"beyond the month after the last closed", true, QDate(2005, 1, 1), QDate(2005, 4, 1), {}},
        {"the single category's start month", true, QDate(2005, 3, 1), QDate(2005, 3, 15), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_account WHERE cWjGradeNum = '001'"_s));
        addAccountRow(u"001"_s, u"一厂"_s, 2);
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET dStart_time = ? WHERE cWjGradeNum = '001'"_s, {c.start}));
        login.gbOnlyGrade = c.single;
        // In multiple-category mode an open category would be refused at once, so the open flag is
        // set in the single-category cases alone.
        login.gbGradeOpen = c.single;
        setBizDate(c.bizDate);
        opened.clear();
        gate.log.clear();

        registry.call(wj::shell::hooks::ReverseMonthEnd);
        if (c.window.isEmpty()) {
            expectNotice(u"当前月份数据不能进行反结账处理！"_s, Icon::Critical, u"反结账"_s);
            EXPECT_TRUE(opened.isEmpty());
        } else {
            EXPECT_FALSE(takeNotice());
            EXPECT_EQ(opened, QStringList{c.window});
        }
        // The same pair is expected either way: the window stub ends the task when a window opens,
        // and the command ends it when it refuses. A second end would fail here.
        EXPECT_EQ(gate.log, (QStringList{u"begin WA0113"_s, u"end WA0113"_s}));
    }
}

TEST_P(CategoryCommandsTest, TheSingleCategorysDepartmentRefillKeepsTheOldOnesWhenItFails)
{
    // Sorted and trimmed, so that two readings can be compared as lists whatever the order or
    // padding of the stored codes.
    const auto depts = [this] {
        QStringList codes;
        wj::db::SuiteRecordset rs =
            db().openRecordset(u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = '001' ORDER BY cDept_Num"_s);
        for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
            codes << rs.value(0).toString().trimmed();
        return codes;
    };
    ASSERT_TRUE(registry.call(wj::shell::hooks::FillSingleGradeDepts));
    EXPECT_FALSE(takeNotice());
    const QStringList all = depts();
    // Without at least one department, the comparison at the end would hold even if the refill had
    // lost them all.
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.size(), db().scalar(u"SELECT count(*) FROM Department"_s).valueOr().toInt());

    // The archive cannot be read: the failure is told and no department is lost.
    ASSERT_TRUE(db().execute(u"ALTER TABLE Department RENAME TO Department_gone"_s));
    // The call still returns true, so a failed refill can be seen in the notice but not in this
    // result.
    ASSERT_TRUE(registry.call(wj::shell::hooks::FillSingleGradeDepts));
    const std::optional<Notices::Notice> n = takeNotice();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->icon, Icon::Critical);
    // Removing the old rows and then failing to read the archive would leave this list empty
    // unless the removal were undone.
    EXPECT_EQ(depts(), all);
}

TEST_P(CategoryCommandsTest, ReversalEndsItsTaskItselfOnlyWhenNoWindowIsRegistered)
{
    addAccountRow(u"001"_s, u"一厂"_s, 2);
    setBizDate(QDate(2005, 3, 15));
    for (bool single : {false, true}) {
        SCOPED_TRACE(single);
        login.gbOnlyGrade = login.gbGradeOpen = single;
        // The stub would have ended the task. With it removed, the command has to do so, or the
        // task would stay open. March is the month after the last closed one, so the
        // single-category pass is not refused for its month.
        registry.remove(single ? hooks::ReSettle : hooks::ReverseGradeChooser);
        opened.clear();
        gate.log.clear();
        registry.call(wj::shell::hooks::ReverseMonthEnd);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(gate.log, (QStringList{u"begin WA0113"_s, u"end WA0113"_s}));
    }
}

WJ_INSTANTIATE_DB_TEST(CategoryCommandsTest);

// Two portals of the same operator on one computer, and one elsewhere.
class OtherRunTest : public wj::test::PortalTest
{
protected:
    // Logs on to account 001, with station and tag set before Login. The year also makes the date,
    // "2024" giving 2024-03-15. A failed log-on is reported with its error text, but the object is
    // returned all the same.
    std::unique_ptr<wj::portal::PortalLogin> portalAt(const QString& station, const QString& tag,
                                                      const QString& year = u"2024"_s)
    {
        auto login = std::make_unique<wj::portal::PortalLogin>();
        login->setWorkstation(station);
        login->setRunTag(tag);
        EXPECT_TRUE(login->Login(u"WA"_s, u"001"_s, year, u"sup"_s, passwordOf(u"sup"_s), year + u"-03-15"_s,
                                 server()))
            << login->ErrText().toStdString();
        return login;
    }
    static std::optional<bool> othersIn(wj::portal::PortalLogin& ours)
    {
        // The run's own workstation and tag go along so that its own tasks can be left out. The
        // workstation alone would not do, as two portals on one computer share it.
        return SystemStore(ours.SysDatabase())
            .otherRunInAccount(ours.AccId(), ours.AccYear().toInt(), ours.workstation(), ours.runTag());
    }
    // A window that opens where a refusal belongs fails the test instead of waiting.
    wj::test::ScriptedMessageService messages;
};

TEST_P(OtherRunTest, AnotherPortalOnTheSameComputerCountsAsAnotherWorkstation)
{
    using wj::portal::PortalLogin;
    // Same workstation, different tags: the tag alone tells these two runs apart.
    auto ours = portalAt(u"pc1"_s, u"11-aaaa"_s);
    auto second = portalAt(u"pc1"_s, u"11-bbbb"_s);
    EXPECT_EQ(othersIn(*ours), std::optional<bool>(false)) << "a run without a task does not count";

    ASSERT_TRUE(ours->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    EXPECT_EQ(othersIn(*ours), std::optional<bool>(false)) << "our own task";

    ASSERT_TRUE(second->Task(PortalLogin::TaskBegin, u"WA0301"_s));
    EXPECT_EQ(othersIn(*ours), std::optional<bool>(true));
    EXPECT_EQ(othersIn(*second), std::optional<bool>(true)) << "and the other way round";

    // The commands refuse, seen from our run.
    wj::shell::LoginContext login;
    login.giMonth = login.giPeriod = 3;
    wj::shell::Grade grade;
    Notices notices;
    CategoryEnv env;
    // env.tasks is not set, because both commands called here are refused before a task would
    // begin.
    env.db = &db();
    env.login = &login;
    env.grade = &grade;
    env.notifier = &notices;
    CommandSite site;
    site.otherRunInAccount = [&ours] { return othersIn(*ours); };
    // The first fixture leaves this out, and its month-end notice names no workstation. Here the
    // name is added in brackets. It is pc1, our own computer too, since the other run sits on the
    // same one.
    site.otherRunStation = [&ours] {
        return SystemStore(ours->SysDatabase())
            .otherRunStation(ours->AccId(), ours->AccYear().toInt(), ours->workstation(), ours->runTag());
    };
    CategoryCommands commands(env, site);
    wj::shell::WindowRegistry registry;
    registerCommandHooks(registry, commands, env);
    registry.call(wj::shell::hooks::DeleteGrade);
    registry.call(wj::shell::hooks::MonthEnd);
    // The month-end names the workstation in use.
    EXPECT_EQ(notices.texts(), (QStringList{u"有用户正在使用本账套，不能删除。 "_s,
                                            u"有用户正在使用本账套，不能进行月末处理。（工作站：pc1）"_s}));

    // Ending the task is enough to stop counting; the second portal is still logged on.
    ASSERT_TRUE(second->Task(PortalLogin::TaskEnd, u"WA0301"_s));
    EXPECT_EQ(othersIn(*ours), std::optional<bool>(false));

    // Has the same tag as our run but another workstation, so a run is ours only when both match.
    auto elsewhere = portalAt(u"pc2"_s, u"11-aaaa"_s);
    ASSERT_TRUE(elsewhere->Task(PortalLogin::TaskBegin, u"WA0303"_s));
    EXPECT_EQ(othersIn(*ours), std::optional<bool>(true)) << "another computer, whatever its tag";
    // WA0303 is not ended by a call of its own. Logging off must clear it, or the last check below
    // would still find another run.
    elsewhere->ExitLogin();

    // Same account number, but the task belongs to 2025 while our run asks for 2024, so it must
    // not count.
    auto nextYear = portalAt(u"pc3"_s, u"22-cccc"_s, u"2025"_s);
    ASSERT_TRUE(nextYear->Task(PortalLogin::TaskBegin, u"WA0301"_s));
    EXPECT_EQ(othersIn(*ours), std::optional<bool>(false)) << "another account year";
}

WJ_INSTANTIATE_DB_TEST(OtherRunTest);

} // namespace
