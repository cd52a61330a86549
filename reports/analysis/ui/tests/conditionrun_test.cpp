/*
 * Runs three condition reports from their menu functions, and one of them again from the
 * payroll-table list, through to the result window inside a started module. A test opens an
 * account with two persons, starts the module with installAnalysisWindows, queues a handler for
 * each dialog and then triggers the opening, which returns after the handlers have clicked through
 * both steps. The checks then read the current MDI window, its grid and, for the menu runs, the
 * task log and the result tables. Handlers must be queued before the trigger, and deferred deletes
 * are delivered by hand because the test body runs no event loop of its own.
 */
#include "reports/analysis/ui/analysisinstall.h"
#include "reports/analysis/ui/conditionresultwindow.h"
#include "reports/analysis/ui/conditionsteps.h"
#include "reports/analysis/ui/tests/flexlines.h"
#include "reports/manager/ui/frmselecttable.h"
#include "reports/manager/ui/tests/reportrunfixture.h"
#include "reports/manager/worktable.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/typing.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace wj::reports {
namespace {

using namespace Qt::Literals::StringLiterals;

// Adds a count of the report task's rows in the task log: the menu test expects 1 while a result
// window is open and 0 after it has closed.
class ConditionRunTest : public ReportRunTest
{
protected:
    // The report task as the portal has it registered.
    int reportTasks() { return count(u"SELECT COUNT(*) FROM UA_TaskLog WHERE cFunction_Id = 'WA04011'"_s); }
};

// Each condition report from the main window's menu in a running module: the
// function reaches the opener, the opener the steps the module registered,
// step 2's condition the result window, and closing that window ends the task
// and leaves no result table.
TEST_P(ConditionRunTest, EachReportRunsFromTheMenuToItsResultWindow)
{
    db::SuiteDatabase account;
    // A fatal failure inside openAccount returns from that helper alone; the wrapper makes it end
    // the test too, before anything runs on a half-built account.
    ASSERT_NO_FATAL_FAILURE(openAccount(account, [](wj::test::PayrollMonthBuilder& b) {
        b.department(u"81"_s, u"财务科"_s).department(u"82"_s, u"门市部"_s).personCategory(1, u"职员"_s);
        b.number(u"基本工资"_s);
        b.person(u"0001"_s, u"王小明"_s, u"81"_s, 1, {{u"基本工资"_s, 3000}});
        b.person(u"0002"_s, u"李大为"_s, u"82"_s, 1, {{u"基本工资"_s, 2000}});
        b.sumMonths(3, 3);
    }));
    wj::test::TempDir temp;
    shell::ModuleRun run;
    wj::test::ScriptedMessageService messages;
    ASSERT_NO_FATAL_FAILURE(start(run, temp, installAnalysisWindows));
    shell::MDIMain* main = run.mainWindow();

    // With 部门=财务科 just 0001 counts, so the statistics line is 3,000.00 in total over 1 person,
    // average 3,000.00. Were the condition ignored, the same line would read 5,000.00 and
    // 2,500.00, and `shown` would not be found.
    struct Case
    {
        const char16_t* function;
        const char16_t* step1;
        const char16_t* step2;
        const char16_t* window;
        const char16_t* shown;  // a grid line of 财务科's person
        const char16_t* hidden; // text of 门市部's person the condition keeps out
        bool resultTables;
    } cases[] = {
        {u"WA00007", u"frmTJHZB", u"frmTJHZB1", u"frmTJHZB3", u"财务科|职员|1|", u"门市部", true},
        {u"WA00009", u"frmTJTJB", u"frmTJTJB1", u"frmTJTJB3", u"基本工资|3,000.00|3,000.00", u"2,000.00", true},
        {u"WA00008", u"frmTJMXB", u"frmTJMXB2", u"frmTJMXB3", u"0001|王小明|", u"0002", false},
    };
    for (const Case& c : cases) {
        const QString window = QString::fromUtf16(c.window);
        SCOPED_TRACE(window.toStdString());
        // Queued ahead of CallFunction, which does not come back until the dialogs are through.
        // The returned result() is what the opener sees as the dialog's outcome.
        messages.expectDialog(QString::fromUtf16(c.step1), [](QDialog& d) {
            auto& step = static_cast<ConditionStep1&>(d);
            step.button(u"cmdLToRAll"_s)->click();
            step.button(u"Command5"_s)->click();
            return step.result();
        });
        messages.expectDialog(QString::fromUtf16(c.step2), [](QDialog& d) {
            auto& step = static_cast<ConditionStep2&>(d);
            // The field comes first because the operators offered depend on it. Operator 0 is "="
            // here, as the label 条件：部门=财务科 confirms further down.
            step.chooseField(0, step.Combo1(0)->findText(u"部门"_s));
            step.openOperators(0);
            step.chooseOperator(0, 0);
            step.chooseDept(0, step.Combo2(0)->findText(u"财务科"_s));
            step.Command1()->click();
            return step.result();
        });
        run.CallFunction(QString::fromUtf16(c.function));
        EXPECT_TRUE(messages.verify());

        QMdiSubWindow* sub = main->mdiArea()->currentSubWindow();
        // Without a current sub-window, or with another kind of widget in it, result is null and
        // the assertion below stops the test before it is dereferenced.
        auto* result = sub ? qobject_cast<ConditionResultWindow*>(sub->widget()) : nullptr;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->objectName(), window);
        EXPECT_EQ(result->Label1()->text(), u"条件：部门=财务科"_s);
        const QStringList lines = test::flexLines(result->grid());
        // filter() matches substrings, so a size of 1 means one grid line contains the text: a
        // person listed twice would fail as well as one left out.
        EXPECT_EQ(lines.filter(QString::fromUtf16(c.shown)).size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.filter(QString::fromUtf16(c.hidden)).isEmpty()) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(main->menus().reportTask());
        EXPECT_EQ(reportTasks(), 1);

        // The names are copied now because the window is gone by the time the tables are checked
        // for removal.
        const ResultTables tables = result->tables();
        // The second table is expected for the summary and the statistics but not for the detail.
        EXPECT_EQ(TableExists(run.model(), tables.second), c.resultTables);
        sub->close();
        // close() merely posts the window's deletion. Delivering the deferred deletes here lets
        // the checks below see the state after destruction.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(main->menus().reportTask());
        EXPECT_EQ(reportTasks(), 0);
        EXPECT_TRUE(main->findChildren<ConditionResultWindow*>().isEmpty());
        EXPECT_TRUE(main->findChildren<ConditionStep1*>().isEmpty()) << "step 1 goes with its report";
        EXPECT_FALSE(TableExists(run.model(), tables.first));
        EXPECT_FALSE(TableExists(run.model(), tables.second));
    }
    EXPECT_TRUE(run.LogOff());
}

// The payroll-table list closes itself before a condition report and is
// deleted on close. A dialog of the opening whose event loop processes that
// deferred delete leaves the opening, and the view that was clicked, with a
// list that still lives: it goes once the opening has returned.
TEST_P(ConditionRunTest, TheListClosedByItsOpeningGoesOnlyOnceTheOpeningReturned)
{
    db::SuiteDatabase account;
    // 6500 and 2000 lie on either side of the 6000 typed in step 2, so 0001 stays and 0002 drops
    // out.
    ASSERT_NO_FATAL_FAILURE(openAccount(account, [](wj::test::PayrollMonthBuilder& b) {
        b.department(u"81"_s, u"财务科"_s).department(u"82"_s, u"门市部"_s).personCategory(1, u"职员"_s);
        b.number(u"基本工资"_s);
        b.person(u"0001"_s, u"王小明"_s, u"81"_s, 1, {{u"基本工资"_s, 6500}});
        b.person(u"0002"_s, u"李大为"_s, u"82"_s, 1, {{u"基本工资"_s, 2000}});
        b.sumMonths(3, 3);
    }));
    wj::test::TempDir temp;
    shell::ModuleRun run;
    wj::test::ScriptedMessageService messages;
    ASSERT_NO_FATAL_FAILURE(start(run, temp, installAnalysisWindows));
    shell::MDIMain* main = run.mainWindow();

    // Two ways to open the selected table: the list's button and a double click on the entry. Both
    // must keep the list alive in the same way.
    struct Case
    {
        const char* how;
        std::function<void(frmSelectTable&)> open;
    } cases[] = {
        {"查 看", [](frmSelectTable& list) { QTest::mouseClick(list.cmdOK(), Qt::LeftButton); }},
        {"double click",
         [](frmSelectTable& list) {
             // visualItemRect() is in viewport coordinates, so the double click goes to the
             // viewport and not to the list widget itself.
             QListWidget* names = list.List1();
             wj::test::doubleClick(names->viewport(), names->visualItemRect(names->currentItem()).center());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        run.CallFunction(u"WA04011"_s);
        // A QPointer turns null when its object is destroyed, which is how the test sees when the
        // list really goes.
        QPointer<frmSelectTable> list = main->findChild<frmSelectTable*>();
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        const QList<QListWidgetItem*> detail = list->List1()->findItems(u"条件明细表"_s, Qt::MatchExactly);
        ASSERT_EQ(detail.size(), 1);
        list->List1()->setCurrentItem(detail.first());

        bool listLivedThroughTheSteps = true;
        // Delivers pending deletes in the middle of a step, as a dialog's own event loop might.
        // The flag is sticky: once the list has been found dead, a later call cannot set it back
        // to true.
        const auto deleteLaterNow = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            listLivedThroughTheSteps = listLivedThroughTheSteps && !list.isNull();
        };
        messages.expectDialog(u"frmTJMXB"_s, [&](QDialog& d) {
            deleteLaterNow();
            auto& step = static_cast<ConditionStep1&>(d);
            step.button(u"cmdLToRAll"_s)->click();
            step.button(u"Command5"_s)->click();
            return step.result();
        });
        messages.expectDialog(u"frmTJMXB2"_s, [&](QDialog& d) {
            deleteLaterNow();
            auto& step = static_cast<ConditionStep2&>(d);
            step.chooseField(0, step.Combo1(0)->findText(u"基本工资"_s));
            step.openOperators(0);
            const QList<QListWidgetItem*> greater = step.List1(0)->findItems(u">"_s, Qt::MatchExactly);
            EXPECT_EQ(greater.size(), 1);
            // EXPECT_EQ does not stop the handler, so an empty search passes -1 instead of calling
            // first() on an empty list.
            step.chooseOperator(0, greater.isEmpty() ? -1 : step.List1(0)->row(greater.first()));
            for (const QChar key : u"6000"_s)
                step.typeKey(0, key);
            step.Command1()->click();
            return step.result();
        });
        c.open(*list);
        // Both scripted dialogs must have appeared during the opening; the flag alone would stay
        // true if neither step had run.
        EXPECT_TRUE(messages.verify());
        EXPECT_TRUE(listLivedThroughTheSteps);
        EXPECT_EQ(shell::waitingWindow(), nullptr) << "the hourglass is off";

        QMdiSubWindow* sub = main->mdiArea()->currentSubWindow();
        auto* result = sub ? qobject_cast<ConditionResultWindow*>(sub->widget()) : nullptr;
        ASSERT_TRUE(result);
        const QStringList lines = test::flexLines(result->grid());
        EXPECT_EQ(lines.filter(u"0001|王小明|"_s).size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.filter(u"0002"_s).isEmpty()) << lines.join(u'\n').toStdString();
        // The same delivery that had to spare the list during the steps must now destroy it, as
        // the opening has returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(list.isNull()) << "the list goes once the opening has returned";
        // The result window goes before the next way of opening is tried, so the next pass cannot
        // mistake it for its own.
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(run.LogOff());
}

// A TEST_P suite has no runnable tests until it is instantiated with its parameters.
WJ_INSTANTIATE_DB_TEST(ConditionRunTest);

} // namespace
} // namespace wj::reports
