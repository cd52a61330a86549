// A clerk closes months and years, and confirms settings, through the main
// window's menus: the module as the portal loads it, every subsystem
// registered, with the scripted operator.

#include "closing/closingscenario.h"
#include "payroll/monthgate.h"
#include "payroll/ui/frmmainwjbd_c.h"
#include "personnel/ui/frmpersonitem.h"
#include "personnel/ui/frmpsnrecord.h"
#include "setup/newgrade.h"
#include "setup/ui/setupinstall.h"
#include "shell/menumodel.h"
#include "shell/monthwrite.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "testsupport/accountregistries.h"
#include "testsupport/monthmarks.h"
#include "testsupport/screenshot.h"
#include "wj/registermodule.h"
#include "wj/tests/demomarchtest.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace wj {
namespace {

using namespace Qt::Literals::StringLiterals;
using Answer = ui::MessageService::Answer;

// The portal's side of the run: the menu entries it greys or enables.
class PortalMenu final : public shell::MenuMirror
{
public:
    void SetMenuVisible(const QString& functionId, bool enabled) override { enabledIds[functionId] = enabled; }
    void LoginChanged() override {}
    QHash<QString, bool> enabledIds;
};

// The demo account's category 001 (department 财务科, persons 王小明 and 赵丽
// with a 基本工资) and the module logged on to it.
class ClosingMenusTest : public test::PortalTest
{
protected:
    struct Month
    {
        int month;
        QDate started; // the category's start
        bool earlierMonth; // the persons' rows of the month before, that month closed
    };

    // The month's rows summed and marked as a calculation and 汇总 leave them.
    void makeAccount(const Month& m, bool several = false)
    {
        db::SuiteDatabase account;
        ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
        test::PayrollMonthBuilder b(account);
        const int first = m.earlierMonth ? m.month - 1 : m.month;
        b.category(u"001"_s, u"测试单位"_s).month(2024, first).lastClosed(2024, m.month - 1);
        ASSERT_TRUE(account.execute(u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4, bOnlyWjGrade = ? "
                                    "WHERE cWjGradeNum = '001'"_s,
                                    {m.started, several ? 0 : 1}));
        ASSERT_TRUE(account.execute(u"UPDATE WA_account SET bOnlyWjGrade = ? WHERE cWjGradeNum = '000'"_s,
                                    {several ? 0 : 1}));
        b.department(u"0101"_s, u"财务科"_s).personCategory(1, u"职员"_s).number(u"基本工资"_s, 2);
        b.person(u"0001"_s, u"王小明"_s, u"0101"_s, 1, {{u"基本工资"_s, 3200}});
        b.person(u"0002"_s, u"赵丽"_s, u"0101"_s, 1, {{u"基本工资"_s, 4100.5}});
        if (m.earlierMonth)
            b.copyMonths(m.month);
        b.sumMonths(m.month, m.month);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(test::markCalculatedAndSummed(account, u"001"_s, m.month));
    }

    void start(shell::ModuleRun& run, const QDate& date)
    {
        run.setTempFolder(m_temp.path());
        registerModule(run.registries());
        ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t"_s + date.toString(u"yyyy-MM-dd"_s) + u'\t'
                                       + server() + u'}'))
            << messages.lastText().toStdString();
        run.mainWindow()->resize(1000, 600);
        run.mainWindow()->show();
    }

    static void trigger(shell::ModuleRun& run, const QString& menu)
    {
        QAction* action = run.mainWindow()->menuAction(menu);
        ASSERT_TRUE(action) << menu.toStdString();
        ASSERT_TRUE(action->isEnabled()) << menu.toStdString();
        action->trigger();
    }

    // 工资变动 through the menu and its wait message.
    payroll::frmMainWjBD_c* openChangeWindow(shell::ModuleRun& run)
    {
        messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
            static_cast<shell::frmMessage&>(d).t1_Timer();
            return int(QDialog::Accepted);
        });
        trigger(run, u"mnuDataChange"_s);
        EXPECT_TRUE(messages.verify());
        return run.mainWindow()->findChild<payroll::frmMainWjBD_c*>();
    }

    // A window's toolbar button.
    static void press(QWidget* window, const QString& button)
    {
        QAction* action = window->findChild<QAction*>(button);
        ASSERT_TRUE(action) << button.toStdString();
        action->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 人员档案 → 修改: every person of the list ticked 调出 and saved on the card.
    void transferEveryoneOut(shell::ModuleRun& run, int persons)
    {
        trigger(run, u"mnuPsn"_s);
        QMdiSubWindow* frame = run.mainWindow()->mdiArea()->activeSubWindow();
        auto* list = frame ? qobject_cast<personnel::frmPsnrecord*>(frame->widget()) : nullptr;
        ASSERT_TRUE(list);
        messages.expectDialog(u"frmpersonitem"_s, [&](QDialog& d) {
            auto& card = static_cast<personnel::frmpersonitem&>(d);
            for (int i = 0; i < persons; ++i) {
                auto* out = card.findChild<QCheckBox*>(u"chkOut"_s);
                EXPECT_FALSE(out->isChecked());
                out->setChecked(true);
                messages.expect(u"    写入该人员档案信息吗？"_s, Answer::Ok);
                card.cmdOK_Click();
            }
            return int(QDialog::Rejected);
        });
        list->button(u"edit"_s)->trigger();
        ASSERT_TRUE(messages.verify());
        list->button(u"exit"_s)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 月末处理 through the menu: the month-end dialog confirmed, nothing cleared.
    void closeMonth(shell::ModuleRun& run)
    {
        messages.expectDialog(u"frmEndOfMonthProcess"_s, [](QDialog& d) {
            EXPECT_TRUE(d.findChild<QRadioButton*>(u"Option1"_s)->isChecked());
            d.findChild<QPushButton*>(u"Command1"_s)->click();
            return d.result();
        });
        messages.expect(u"  月末处理之后,本月工资将不许变动!  \n\r  继续月末处理吗？  "_s, Answer::Yes);
        messages.expect(u"  是否选择清零项？  "_s, Answer::No);
        messages.expect(u"月末处理完毕！"_s, Answer::Ok);
        trigger(run, u"mnuMonthHandle"_s);
    }

    // 选项 → 确定 with nothing changed: the month keeps its marks and its
    // generation, and the status bar tells the clerk nothing.
    void confirmOptionsKeepsTheMarks(shell::ModuleRun& run, const shell::MonthScope& scope)
    {
        db::SuiteDatabase& account = run.model();
        const Result<payroll::MonthStamp> before = payroll::monthStamp(account, scope);
        ASSERT_TRUE(before.ok());
        ASSERT_EQ(test::monthMarks(account, scope.category, scope.month), u"1 1"_s);
        QStatusBar* bar = run.mainWindow()->statusBar();
        bar->clearMessage();
        messages.expectDialog(u"frmbztsz_f"_s, [](QDialog& d) {
            d.findChild<QPushButton*>(u"cmdOK"_s)->click();
            return d.result();
        });
        trigger(run, u"mnuMainTain"_s);
        ASSERT_TRUE(messages.verify());
        EXPECT_EQ(test::monthMarks(account, scope.category, scope.month), u"1 1"_s);
        EXPECT_EQ(payroll::monthStamp(account, scope).valueOr({}), before.value());
        EXPECT_NE(bar->currentMessage(), shell::marksClearedNotice());
    }

    int count(shell::ModuleRun& run, const QString& sql, const QVariantList& params = {})
    {
        return run.model().scalar(sql, params).valueOr().toInt();
    }

    test::ScriptedMessageService messages;
    test::TempDir m_temp;
};

WJ_INSTANTIATE_DB_TEST(ClosingMenusTest);

// Every person 调出 after the month was summed: 工资变动's 汇总 empties the
// summary, and 月末处理 closes the month with nobody carried and nothing booked,
// in a category's first month, in a January, and with an earlier month whose
// persons were paid.
TEST_P(ClosingMenusTest, AMonthEveryoneLeftAfterItsSummingClosesThroughTheMenus)
{
    const QList<std::pair<const char*, Month>> cases = {
        {"the category's first month", {3, QDate(2024, 3, 1), false}},
        {"a January", {1, QDate(2024, 1, 1), false}},
        {"an earlier month paid", {5, QDate(2024, 1, 1), true}},
    };
    for (const auto& [what, m] : cases) {
        SCOPED_TRACE(what);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(makeAccount(m));
        shell::ModuleRun run;
        ASSERT_NO_FATAL_FAILURE(start(run, QDate(2024, m.month, 15)));
        ASSERT_TRUE(run.login().gbGradeOpen);
        ASSERT_NO_FATAL_FAILURE(transferEveryoneOut(run, 2));
        ASSERT_EQ(count(run, u"SELECT count(*) FROM WA_WjData WHERE iMonth = ? AND bDCBZ = 0"_s, {m.month}), 0);

        payroll::frmMainWjBD_c* change = openChangeWindow(run);
        ASSERT_TRUE(change);
        messages.expect(u"  没有本月工资数据，不能生成汇总表！  "_s, Answer::Ok);
        press(change, u"DoSum"_s);
        ASSERT_TRUE(messages.verify());
        EXPECT_EQ(count(run, u"SELECT count(*) FROM WA_WjHZB WHERE iMonth = ?"_s, {m.month}), 0);
        test::screenshot(*run.mainWindow(), u"change-window-everyone-left"_s);
        press(change, u"exit"_s);
        ASSERT_TRUE(messages.verify());

        closeMonth(run);
        ASSERT_TRUE(messages.verify());
        EXPECT_EQ(count(run, u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), m.month);
        EXPECT_EQ(count(run, u"SELECT count(*) FROM WA_WjData WHERE iMonth = ?"_s, {m.month + 1}), 0)
            << "nobody is carried into the next month";
        ASSERT_TRUE(run.model().tableExists(u"GL_accvouch"_s));
        EXPECT_EQ(count(run, u"SELECT count(*) FROM GL_accvouch"_s), 0) << "nothing booked";
        EXPECT_TRUE(run.LogOff());
    }
}

// With several categories the year-end is 业务处理's 年末处理 while no
// category is open, in December, and the portal's entry follows it; it opens
// the month-end dialog with 年末处理 chosen.
TEST_P(ClosingMenusTest, TheYearEndIsOfferedWithNoCategoryOpenInDecember)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount({12, QDate(2024, 1, 1), true}, true));
    {
        // The suite's next year, as its own year-end leaves it.
        db::SuiteDatabase next;
        ASSERT_TRUE(test::openDemoAccount(*loginAt(u"setup"_s, u"sup"_s, u"2025"_s), next));
    }
    shell::ModuleRun run;
    PortalMenu portal;
    run.SetFrmProxy(&portal);
    const auto detach = qScopeGuard([&run] { run.SetFrmProxy(nullptr); });
    // The chooser at the start-up left without a category.
    messages.expectDialog(u"frmBuildXD"_s, [](QDialog&) { return int(QDialog::Rejected); });
    ASSERT_NO_FATAL_FAILURE(start(run, QDate(2024, 12, 15)));
    ASSERT_TRUE(messages.verify());
    ASSERT_FALSE(run.login().gbGradeOpen);

    const shell::MenuModel& menus = run.mainWindow()->menuModel();
    EXPECT_TRUE(menus.isVisible(u"mnuMonthHandle"_s));
    EXPECT_TRUE(menus.isEnabled(u"mnuMonthHandle"_s));
    EXPECT_EQ(menus.text(u"mnuMonthHandle"_s), u"年末处理(&M)"_s);
    EXPECT_TRUE(portal.enabledIds.value(u"WA0111"_s));
    QAction* yearEnd = run.mainWindow()->menuAction(u"mnuMonthHandle"_s);
    ASSERT_TRUE(yearEnd);
    for (QObject* o : yearEnd->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            menu->popup(run.mainWindow()->mapToGlobal(QPoint(120, 30)));
            test::screenshot(*menu, u"business-menu-year-end"_s);
            menu->hide();
        }

    messages.expectDialog(u"frmEndOfMonthProcess"_s, [](QDialog& d) {
        EXPECT_TRUE(d.findChild<QRadioButton*>(u"Option2"_s)->isChecked());
        EXPECT_FALSE(d.findChild<QRadioButton*>(u"Option1"_s)->isVisible());
        test::screenshot(d, u"frmEndOfMonthProcess_no_category"_s);
        d.findChild<QPushButton*>(u"Command1"_s)->click();
        return d.result();
    });
    messages.expect(u"  年末处理之后,本年工资将不许变动!  \n\r  继续年末处理吗？  "_s, Answer::Yes);
    messages.expect(u"  是否选择清零项？  "_s, Answer::No);
    messages.expect(u"年末处理完毕！"_s, Answer::Ok);
    trigger(run, u"mnuMonthHandle"_s);
    ASSERT_TRUE(messages.verify());
    db::SuiteDatabase next;
    ASSERT_TRUE(next.open(loginAt(u"setup"_s, u"sup"_s, u"2025"_s)->ConnectString()));
    EXPECT_EQ(next.scalar(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 1"_s).valueOr().toInt(), 2);
    EXPECT_TRUE(run.LogOff());
}

// A category the 新建工资类别 wizard made, calculated and summed: 选项 → 确定
// with nothing changed, and 工资变动's 编辑 → 取消 with nothing typed, leave
// the month's marks and its generation, and tell the clerk nothing.
TEST_P(ClosingMenusTest, ConfirmingNothingChangedOnANewCategoryTakesNoMark)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount({3, QDate(2024, 1, 1), false}, true));
    shell::ModuleRun run;
    messages.expectDialog(u"frmBuildXD"_s, [](QDialog&) { return int(QDialog::Rejected); });
    ASSERT_NO_FATAL_FAILURE(start(run, QDate(2024, 3, 15)));
    ASSERT_TRUE(messages.verify());
    const setup::NewGradeOutcome made = setup::CreateGrade(setup::categoryEnv(run), u"二厂"_s, {u"0101"_s});
    ASSERT_EQ(made.number, u"002"_s);
    ASSERT_TRUE(made.opened);
    db::SuiteDatabase& account = run.model();
    // A person of the new category, as the card and the month's row hold him.
    ASSERT_TRUE(account.execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                "VALUES ('002', '0003', '孙强', '0101', 1)"_s));
    ASSERT_TRUE(account.execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                "iYear, iMonth, iAccMonth, bTFBZ, bDCBZ) "
                                "VALUES ('002', '0003', '孙强', '0101', 1, 2024, 3, 3, 0, 0)"_s));
    ASSERT_NO_FATAL_FAILURE(test::markCalculatedAndSummed(account, u"002"_s, 3));
    const shell::MonthScope scope{u"002"_s, 3, 2024};
    const Result<payroll::MonthStamp> before = payroll::monthStamp(account, scope);
    ASSERT_TRUE(before.ok());
    QStatusBar* bar = run.mainWindow()->statusBar();
    ASSERT_NO_FATAL_FAILURE(confirmOptionsKeepsTheMarks(run, scope));

    payroll::frmMainWjBD_c* change = openChangeWindow(run);
    ASSERT_TRUE(change);
    messages.expectDialog(u"frmDataInput"_s, [](QDialog& d) {
        test::screenshot(d, u"frmDataInput_cancelled"_s);
        d.findChild<QPushButton*>(u"cmdCancel"_s)->click();
        return d.result();
    });
    press(change, u"DataInput"_s);
    ASSERT_TRUE(messages.verify());
    EXPECT_EQ(test::monthMarks(account, u"002"_s, 3), u"1 1"_s);
    EXPECT_EQ(payroll::monthStamp(account, scope).valueOr({}), before.value());
    // 退出 has nothing to ask.
    press(change, u"exit"_s);
    ASSERT_TRUE(messages.verify());
    EXPECT_NE(bar->currentMessage(), shell::marksClearedNotice());
    EXPECT_TRUE(run.LogOff());
}

// A category the closing scenarios' loader (wjclose) made, its month
// calculated and summed: 选项 → 确定 with nothing changed leaves the month's
// marks, as on a category the wizard made.
TEST_P(ClosingMenusTest, ConfirmingNothingChangedOnALoadedCategoryTakesNoMark)
{
    {
        db::SuiteDatabase account;
        ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
        QFile file(test::testData(u"closing"_s, u"close/golden.json"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        const std::optional<closing::ClosingScenario> scenario = closing::ClosingScenario::fromJson(file.readAll(), &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        const shell::ModuleRegistries registries = test::accountRegistries();
        const Status loaded = closing::loadClosingScenario(account, admin().database(), u"001"_s, registries, *scenario);
        ASSERT_TRUE(loaded.ok()) << loaded.error().text().toStdString();
        ASSERT_EQ(test::monthMarks(account, u"001"_s, 5), u"1 1"_s);
    }
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, QDate(2024, 5, 15)));
    ASSERT_TRUE(messages.verify());
    ASSERT_NO_FATAL_FAILURE(confirmOptionsKeepsTheMarks(run, {u"001"_s, 5, 2024}));
    EXPECT_TRUE(run.LogOff());
}

} // namespace
} // namespace wj
