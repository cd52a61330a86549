// The module as the portal loads it, every subsystem registered, driven
// through the main window's menus with the scripted operator.

#include "closing/interfacestore.h"
#include "closing/ui/interfacewindows.h"
#include "payout/ui/frmfqpme_x.h"
#include "payroll/ui/conditionrows.h"
#include "payroll/ui/frmdatafilter_c.h"
#include "payroll/ui/frmdatareplace_c.h"
#include "payroll/ui/frmmainwjbd_c.h"
#include "personnel/ui/frmpsnrecord.h"
#include "platform/portal/ui/logindialog.h"
#include "platform/portal/ui/suitedeptarchive.h"
#include "platform/ui/flexgrid.h"
#include "reports/analysis/ui/frmwjfx_z.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/ui/frmselecttable.h"
#include "reports/manager/ui/frmtablemanager.h"
#include "reports/manager/ui/frmwjbdepts.h"
#include "platform/ui/reporttreewidget.h"
#include "setup/categorycommands.h"
#include "shell/accountstore.h"
#include "shell/dispatch.h"
#include "shell/gridtreehelpers.h"
#include "shell/helppages.h"
#include "shell/menumodel.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/windowhelpers.h"
#include "platform/text/gbktext.h"
#include "testsupport/monthmarks.h"
#include "testsupport/otherprogram.h"
#include "testsupport/screenshot.h"
#include "testsupport/textfit.h"
#include "testsupport/typing.h"
#include "testsupport/windowplacing.h"
#include "wj/registermodule.h"
#include "wj/tests/demomarchtest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace wj {
namespace {

using namespace Qt::Literals::StringLiterals;
using Answer = ui::MessageService::Answer;

// The portal's side of the run: the menu it mirrors and each login it is told of.
class PortalSide final : public shell::MenuMirror
{
public:
    explicit PortalSide(shell::ModuleRun& run) : m_run(run) {}
    void SetMenuVisible(const QString& functionId, bool enabled) override { enabledIds[functionId] = enabled; }
    void LoginChanged() override
    {
        portal::PortalLogin* login = m_run.portalLogin();
        heard << (login && login->isLoggedIn() ? login->AccId() + u'/' + login->AccYear() : u"-"_s);
    }
    QHash<QString, bool> enabledIds;
    QStringList heard;

private:
    shell::ModuleRun& m_run;
};

// The demo account's single category 001 with two persons of 财务科, in a
// business month of 2024 whose month before is closed, and every window of
// the module registered as the portal's load does.
class ModuleWindowsTest : public test::PortalTest
{
protected:
    void TearDown() override
    {
        portal::PortalLogin::setLoginDialog({});
        test::PortalTest::TearDown();
    }

    // Settled: the month calculated and summed, as a month-end or a year-end asks.
    void makeAccount(int month, bool settled = false)
    {
        db::SuiteDatabase account;
        ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
        test::PayrollMonthBuilder b(account);
        b.category(u"001"_s, u"测试单位"_s).month(2024, month).lastClosed(2024, month - 1);
        ASSERT_TRUE(account.execute(
            u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum = '001'"_s, {QDate(2024, 1, 1)}));
        b.department(u"0101"_s, u"财务科"_s).personCategory(1, u"职员"_s).number(u"基本工资"_s, 2);
        b.person(u"0001"_s, u"王小明"_s, u"0101"_s, 1, {{u"基本工资"_s, 3200}});
        b.person(u"0002"_s, u"赵丽"_s, u"0101"_s, 1, {{u"基本工资"_s, 4100.5}});
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        m_payItem = b.itemId(u"基本工资"_s);
        if (settled)
            ASSERT_NO_FATAL_FAILURE(test::markCalculatedAndSummed(account, u"001"_s, month));
    }

    void start(shell::ModuleRun& run, const QString& date)
    {
        run.setTempFolder(m_temp.path());
        registerModule(run.registries());
        ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t"_s + date + u'\t' + server() + u'}'))
            << messages.lastText().toStdString();
        run.mainWindow()->resize(1000, 600);
        run.mainWindow()->show();
    }

    // December's account with a bank (its file format, which 文件方式设置
    // needs) and the month's summary the tables and analyses read, started on
    // the 15th.
    void startWithABankAndASummary(shell::ModuleRun& run)
    {
        ASSERT_NO_FATAL_FAILURE(makeAccount(12, true));
        {
            db::SuiteDatabase account;
            ASSERT_TRUE(account.open(loginAt(u"setup"_s, u"sup"_s)->ConnectString()));
            ASSERT_TRUE(account.execute(u"INSERT INTO WA_BankName (i_id, cBank_Name) VALUES (1, '工商银行')"_s));
            ASSERT_TRUE(account.execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iYear, iMonth) "
                                        "VALUES ('001', '0101', 1, 2024, 12)"_s));
        }
        ASSERT_NO_FATAL_FAILURE(start(run, u"2024-12-15"_s));
        ASSERT_TRUE(run.model().execute(
            u"INSERT INTO WA_Bank (cWjGradeNum, i_id, cBank_Name, bBankUse) VALUES ('001', 1, '工商银行', 1)"_s));
        ASSERT_TRUE(run.model().execute(
            u"INSERT INTO WA_Bank_Set (cWjGradeNum, i_id, iSeq, cName) VALUES ('001', 1, 1, '账号')"_s));
    }

    // The first modal window of a table of the table list (统计分析 → 账表管理),
    // answered by `answer`; the list closed after it.
    void openFromTableList(shell::ModuleRun& run, const QString& table, const QString& dialog,
                           test::ScriptedMessageService::Filler answer)
    {
        shell::MDIMain* main = run.mainWindow();
        trigger(run, u"mnuReport"_s);
        auto* list = main->findChild<reports::frmSelectTable*>(u"frmSelectTable"_s);
        ASSERT_TRUE(list);
        const QList<QListWidgetItem*> found = list->List1()->findItems(table, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << table.toStdString();
        list->List1()->setCurrentItem(found.first());
        messages.expectDialog(dialog, std::move(answer));
        list->cmdOK_Click();
        if (auto* still = main->findChild<reports::frmSelectTable*>(u"frmSelectTable"_s))
            still->cmdExit_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The help's pages in the program's folder, where F1 looks for them.
    void helpBesideTheProgram(shell::ModuleRun& run)
    {
        const QString app = m_temp.file(u"app"_s);
        ASSERT_TRUE(QDir().mkpath(app + u"/help"_s));
        for (const shell::HelpPage& page : shell::helpPages()) {
            QFile file(app + u"/help/"_s + page.file);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<html></html>");
        }
        run.login().gcAppPath = app;
    }

    // 增加 in the department archive, the new department's code and name typed.
    static void typeNewDepartment(portal::DeptArchiveDialog& w, const QString& code, const QString& name)
    {
        w.findChild<QPushButton*>(u"cmdAdd"_s)->click();
        w.findChild<QLineEdit*>(u"txtCode"_s)->setText(code);
        w.findChild<QLineEdit*>(u"txtName"_s)->setText(name);
    }

    static void trigger(shell::ModuleRun& run, const QString& menu)
    {
        QAction* action = run.mainWindow()->menuAction(menu);
        ASSERT_TRUE(action) << menu.toStdString();
        ASSERT_TRUE(action->isEnabled()) << menu.toStdString();
        action->trigger();
    }

    // The wait message a window's command shows while the window loads, gone
    // as its timer ends it.
    void expectTheWaitMessage()
    {
        messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
            static_cast<shell::frmMessage&>(d).t1_Timer();
            return int(QDialog::Accepted);
        });
    }

    // 工资变动 through the menu and its wait message.
    payroll::frmMainWjBD_c* openChangeWindow(shell::ModuleRun& run)
    {
        expectTheWaitMessage();
        trigger(run, u"mnuDataChange"_s);
        EXPECT_TRUE(messages.verify());
        return run.mainWindow()->findChild<payroll::frmMainWjBD_c*>();
    }

    // 工资分钱清单 through the menu and its wait message; the 票面额设置 it
    // opens after the list is answered by `denominations` (cancelled unless
    // given). The list, the active child window.
    QWidget* openCashList(shell::ModuleRun& run, test::ScriptedMessageService::Filler denominations = {})
    {
        expectTheWaitMessage();
        if (!denominations)
            denominations = [](QDialog& d) {
                static_cast<payout::frmfqpme_x&>(d).cancel();
                return d.result();
            };
        messages.expectDialog(u"frmfqpme_x"_s, std::move(denominations));
        trigger(run, u"mnuMoney"_s);
        return activeChild(run);
    }

    // A fixed-width interface of the category: 人员编号 in bytes 1-4, 基本工资 in 5-12.
    QString saveInterface(shell::ModuleRun& run, const QString& lines)
    {
        const QString path = m_temp.file(u"pay.txt"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.toLatin1());
        file.close();
        closing::InterfaceDef d;
        d.grade = u"001"_s;
        d.name = u"工资接口"_s;
        d.kind = closing::SourceKind::FixedWidth;
        d.fileName = path;
        closing::InterfaceColumn key;
        key.number = 1;
        key.start = 1;
        key.length = 4;
        key.itemName = u"人员编号"_s;
        closing::InterfaceColumn pay;
        pay.number = 2;
        pay.start = 5;
        pay.length = 8;
        pay.decimals = 2;
        pay.itemName = u"基本工资"_s;
        pay.itemId = m_payItem;
        d.keyName = key.itemName;
        d.columns = {key, pay};
        d.operatorName = u"sup"_s;
        const Result<QString> id = closing::InterfaceStore(run.model()).save(d);
        EXPECT_TRUE(id.ok()) << id.error().text().toStdString();
        return id.valueOr();
    }

    // 数据接口管理 through the menu: its list window.
    closing::frmdatajk* openInterfaceList(shell::ModuleRun& run)
    {
        trigger(run, u"mnuDataReceive"_s);
        closing::frmdatajk* list = nullptr;
        for (closing::frmdatajk* l : run.mainWindow()->findChildren<closing::frmdatajk*>())
            if (l->isVisible())
                list = l;
        EXPECT_TRUE(list);
        if (list && list->lvw()->topLevelItemCount() > 0)
            list->lvw()->topLevelItem(0)->setSelected(true);
        return list;
    }

    // The login dialog of 重新注册, filled in for 2025-01-10 as "sup".
    void expectLogOnToNextYear()
    {
        messages.expectDialog(u"LoginDialog"_s, [this](QDialog& d) {
            d.findChild<QLineEdit*>(u"txtPassword"_s)->setText(passwordOf(u"sup"_s));
            d.findChild<QLineEdit*>(u"txtYear"_s)->setText(u"2025"_s);
            d.findChild<QLineEdit*>(u"txtDate"_s)->setText(u"2025-01-10"_s);
            test::screenshot(d, u"relogin-dialog"_s);
            d.findChild<QPushButton*>(u"cmdOK"_s)->click();
            return d.result();
        });
    }

    // A window's own 退出.
    static void exit(QWidget* window)
    {
        QAction* exit = window->findChild<QAction*>(u"exit"_s);
        ASSERT_TRUE(exit);
        exit->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A dialog shown as the operator sees it, placed by the window manager,
    // `prepare` done first, its texts read, then left as Esc leaves it.
    static test::ScriptedMessageService::Filler readTexts(std::function<void(QDialog&)> prepare = {})
    {
        return [prepare](QDialog& d) {
            if (prepare)
                prepare(d);
            test::showPlaced(d);
            EXPECT_EQ(test::cutTexts(d), QStringList()) << d.objectName().toStdString();
            test::screenshot(d, u"texts-"_s + d.objectName());
            d.reject();
            return int(QDialog::Rejected);
        };
    }

    static QWidget* activeChild(shell::ModuleRun& run)
    {
        QMdiSubWindow* sub = run.mainWindow()->mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    test::ScriptedMessageService messages;
    test::TempDir m_temp;
    int m_payItem = 0;
};

WJ_INSTANTIATE_DB_TEST(ModuleWindowsTest);

// 文件 → 重新注册: 取消 keeps the login; after the year-end a log-on to the
// next year takes it without leaving the program, and the category, the
// panels, the menus and the portal follow it.
TEST_P(ModuleWindowsTest, ReLoginFromTheMenuTakesTheNextYearAfterTheYearEnd)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(12, true));
    {
        // The suite's next year, as its own year-end leaves it.
        db::SuiteDatabase next;
        ASSERT_TRUE(test::openDemoAccount(*loginAt(u"setup"_s, u"sup"_s, u"2025"_s), next));
    }
    shell::ModuleRun run;
    PortalSide portal(run);
    run.SetFrmProxy(&portal);
    const auto detach = qScopeGuard([&run] { run.SetFrmProxy(nullptr); });
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-12-15"_s));
    portal::installLoginDialog();
    shell::MDIMain* main = run.mainWindow();
    ASSERT_EQ(portal.heard, QStringList{u"001/2024"_s});

    // 取消 in the login dialog: the run stays as it was, nothing said.
    messages.expectDialog(u"LoginDialog"_s, [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>(u"txtYear"_s)->text(), u"2024"_s);
        d.findChild<QPushButton*>(u"cmdCancel"_s)->click();
        return d.result();
    });
    trigger(run, u"mnuReLogin"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(run.portalLogin()->isLoggedIn());
    EXPECT_EQ(run.portalLogin()->AccYear(), u"2024"_s);
    EXPECT_EQ(run.login().giAccYear, 2024);
    EXPECT_EQ(main->panelText(3), u"业务日期： 2024-12-15"_s);
    EXPECT_EQ(main->windowTitle(), u"工资"_s);

    // The year-end through 月末处理.
    messages.expectDialog(u"frmEndOfMonthProcess"_s, [](QDialog& d) {
        d.findChild<QRadioButton*>(u"Option2"_s)->click();
        d.findChild<QPushButton*>(u"Command1"_s)->click();
        return d.result();
    });
    messages.expect(u"  年末处理之后,本年工资将不许变动!  \n\r  继续年末处理吗？  "_s, Answer::Yes);
    messages.expect(u"  是否选择清零项？  "_s, Answer::No);
    messages.expect(u"年末处理完毕！"_s, Answer::Ok);
    trigger(run, u"mnuMonthHandle"_s);
    ASSERT_TRUE(messages.verify());

    // 重新注册 into 2025, the first month.
    expectLogOnToNextYear();
    trigger(run, u"mnuReLogin"_s);
    ASSERT_TRUE(messages.verify());
    EXPECT_EQ(run.portalLogin()->AccYear(), u"2025"_s);
    EXPECT_EQ(run.login().giAccYear, 2025);
    EXPECT_EQ(run.login().giMonth, 1);
    EXPECT_TRUE(run.login().gbGradeOpen);
    EXPECT_EQ(run.grade().cWjGradeNum, u"001"_s);
    EXPECT_EQ(main->panelText(1), u"账套：(001)测试单位"_s);
    EXPECT_EQ(main->panelText(2), u"操作员： 用户sup(账套主管)"_s);
    EXPECT_EQ(main->panelText(3), u"业务日期： 2025-01-10"_s);
    EXPECT_EQ(main->menuModel().text(u"mnuDeptSel"_s), u"部门设置"_s);
    EXPECT_TRUE(main->menuModel().isEnabled(u"mnuDataChange"_s));
    EXPECT_TRUE(portal.enabledIds.value(u"WA0302"_s));
    EXPECT_FALSE(main->menuModel().isVisible(u"mnuOpen"_s)) << "a single category has no category commands";
    // The portal asks who is logged on now, as after the start-up.
    EXPECT_EQ(portal.heard.last(), u"001/2025"_s);
    // The account database is next year's: its payroll is what the year-end carried.
    EXPECT_EQ(run.model().scalar(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 1"_s).valueOr().toInt(), 2);
    test::screenshot(*main, u"relogin-next-year"_s);

    payroll::frmMainWjBD_c* change = openChangeWindow(run);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->wjbFlex()->rows(), 3);
    exit(change);
    EXPECT_TRUE(run.LogOff());
}

// With several categories the year-end runs with none open; 重新注册 into
// the next year closes the menus of a category and offers the chooser, whose
// category then opens in the new year.
TEST_P(ModuleWindowsTest, ReLoginIntoTheNextYearOffersTheChooserOfSeveralCategories)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(12, true));
    {
        db::SuiteDatabase account;
        ASSERT_TRUE(account.open(loginAt(u"setup"_s, u"sup"_s)->ConnectString()));
        ASSERT_TRUE(account.execute(u"UPDATE WA_account SET bOnlyWjGrade = 0"_s));
        db::SuiteDatabase next;
        ASSERT_TRUE(test::openDemoAccount(*loginAt(u"setup"_s, u"sup"_s, u"2025"_s), next));
    }
    // The chooser opens the account's one category.
    const auto choose = [] {
        return [](QDialog& d) {
            auto* list = d.findChild<QListWidget*>(u"lstGrade"_s);
            EXPECT_TRUE(list && list->count() == 1);
            if (!list || list->count() == 0)
                return int(QDialog::Rejected);
            list->setCurrentRow(0);
            d.findChild<QRadioButton*>(u"optOpen"_s)->setChecked(true);
            d.findChild<QPushButton*>(u"cmdOK"_s)->click();
            return d.result();
        };
    };
    messages.expectDialog(u"frmBuildXD"_s, choose());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-12-15"_s));
    ASSERT_TRUE(run.login().gbGradeOpen);
    portal::installLoginDialog();
    shell::MDIMain* main = run.mainWindow();
    trigger(run, u"mnuClose"_s);
    ASSERT_TRUE(messages.verify());
    ASSERT_FALSE(run.login().gbGradeOpen);

    messages.expectDialog(u"frmEndOfMonthProcess"_s, [](QDialog& d) {
        d.findChild<QPushButton*>(u"Command1"_s)->click();
        return d.result();
    });
    messages.expect(u"  年末处理之后,本年工资将不许变动!  \n\r  继续年末处理吗？  "_s, Answer::Yes);
    messages.expect(u"  是否选择清零项？  "_s, Answer::No);
    messages.expect(u"年末处理完毕！"_s, Answer::Ok);
    // With no category open the year-end comes as the portal's command.
    run.CallFunction(u"WA0111"_s);
    ASSERT_TRUE(messages.verify());

    expectLogOnToNextYear();
    messages.expectDialog(u"frmBuildXD"_s, choose());
    trigger(run, u"mnuReLogin"_s);
    ASSERT_TRUE(messages.verify());
    EXPECT_EQ(run.login().giAccYear, 2025);
    EXPECT_TRUE(run.login().gbGradeOpen);
    EXPECT_EQ(run.grade().cWjGradeNum, u"001"_s);
    EXPECT_TRUE(main->menuModel().isVisible(u"mnuOpen"_s));
    EXPECT_TRUE(main->menuModel().isEnabled(u"mnuDataChange"_s));
    EXPECT_EQ(main->panelText(3), u"业务日期： 2025-01-10"_s);
    EXPECT_EQ(main->panelText(1), u"账套：(001)测试单位---(001)测试单位"_s);
    test::screenshot(*main, u"relogin-next-year-chooser"_s);
    EXPECT_TRUE(run.LogOff());
}

// 数据导入, 查看 and the wizard's 完成 open the data window in front of a
// maximised 工资变动, as the active child window.
TEST_P(ModuleWindowsTest, TheDataWindowOpensInFrontOfTheChangeWindow)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    payroll::frmMainWjBD_c* change = openChangeWindow(run);
    ASSERT_TRUE(change);
    ASSERT_EQ(activeChild(run), change);
    ASSERT_TRUE(change->parentWidget()->isMaximized());
    saveInterface(run, u"0001  350000\n0002  410050\n"_s);

    struct Opener
    {
        const char* what;
        std::function<void(closing::frmdatajk&)> open;
    };
    const Opener openers[] = {
        {"数据导入", [](closing::frmdatajk& list) { list.button(u"cmdIn"_s)->click(); }},
        {"查看", [](closing::frmdatajk& list) { list.button(u"cmdlook"_s)->click(); }},
        {"修改 → 完成",
         [this](closing::frmdatajk& list) {
             messages.expectDialog(u"frmjkxd"_s, [](QDialog& d) {
                 for (int i = 0; i < 4 && d.findChild<QPushButton*>(u"cmdFinish"_s)->isHidden(); ++i)
                     d.findChild<QPushButton*>(u"cmdNext"_s)->click();
                 d.findChild<QPushButton*>(u"cmdFinish"_s)->click();
                 return d.result();
             });
             list.button(u"CmdEdit"_s)->click();
         }},
    };
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.what);
        closing::frmdatajk* list = openInterfaceList(run);
        ASSERT_TRUE(list);
        // The list is the active window, as a window manager leaves a window it showed.
        list->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), list);
        o.open(*list);
        EXPECT_TRUE(messages.verify());
        // Hidden, the list hands the activation back to the main window.
        run.mainWindow()->activateWindow();
        QApplication::processEvents();
        QWidget* front = activeChild(run);
        auto* data = qobject_cast<closing::frmjkmain*>(front);
        EXPECT_TRUE(data) << (front ? front->objectName().toStdString() : "no active child window");
        EXPECT_TRUE(data && data->parentWidget()->isMaximized());
        test::screenshot(*run.mainWindow(), u"data-window-in-front"_s);
        // Closing the data window closes the list too, and 工资变动 comes back, maximised.
        if (auto* open = run.mainWindow()->findChild<closing::frmjkmain*>())
            exit(open);
        EXPECT_EQ(activeChild(run), change);
        EXPECT_TRUE(change->parentWidget()->isMaximized());
    }
    exit(change);
    EXPECT_TRUE(run.LogOff());
}

// 数据传递 from the data window writes the month 工资变动 shows: the change
// window shows the amounts written at once, and knows its month changed.
// While the transfer runs (its totals on show) the interface keeps its task:
// another workstation cannot open 数据接口管理 meanwhile.
TEST_P(ModuleWindowsTest, ATransferShowsInTheOpenChangeWindowAndKeepsTheInterfaceTask)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    shell::ModuleRun run;
    run.setWorkstation(u"PC-A"_s);
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    std::unique_ptr<portal::PortalLogin> pcB = loginAt(u"PC-B"_s, u"sup"_s);
    const QString heldByA = u"功能 WA0307 正在工作站“PC-A”上运行，请等它结束后再试。"_s;
    payroll::frmMainWjBD_c* change = openChangeWindow(run);
    ASSERT_TRUE(change);
    ui::FlexGrid* grid = change->wjbFlex();
    const int pay = change->gridModel().ColumnOfCaption(u"基本工资"_s);
    ASSERT_EQ(grid->textMatrix(1, pay), u"3,200.00"_s);
    saveInterface(run, u"0001  350000\n0002  410050\n"_s);

    closing::frmdatajk* list = openInterfaceList(run);
    ASSERT_TRUE(list);
    list->button(u"cmdIn"_s)->click();
    auto* data = run.mainWindow()->findChild<closing::frmjkmain*>();
    ASSERT_TRUE(data);
    messages.expect(test::containsText(u"是否继续？"_s), Answer::Yes);
    messages.expectDialog(u"frmDataXH"_s, [&](QDialog&) {
        EXPECT_FALSE(pcB->Task(portal::PortalLogin::TaskBegin, u"WA0307"_s));
        EXPECT_EQ(pcB->ErrText(), heldByA);
        return int(QDialog::Accepted);
    });
    data->BDataout();
    ASSERT_TRUE(messages.verify());
    EXPECT_FALSE(pcB->Task(portal::PortalLogin::TaskBegin, u"WA0307"_s));
    EXPECT_EQ(pcB->ErrText(), heldByA);
    ASSERT_EQ(run.model()
                  .scalar(u"SELECT F_%1 FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3"_s.arg(m_payItem))
                  .valueOr()
                  .toDouble(),
              3500.0);

    EXPECT_EQ(grid->textMatrix(1, pay), u"3,500.00"_s);
    EXPECT_EQ(grid->textMatrix(2, pay), u"4,100.50"_s);
    EXPECT_TRUE(change->changed()) << "the month is to be calculated again";
    // Closed, the data window gives the front back to 工资变动, maximised.
    exit(data);
    EXPECT_EQ(activeChild(run), change);
    EXPECT_TRUE(change->parentWidget()->isMaximized());
    test::screenshot(*run.mainWindow(), u"change-window-after-transfer"_s);
    // Leaving it asks whether to calculate what the transfer wrote.
    messages.expect(test::containsText(u"是否进行工资计算和汇总"_s), Answer::No);
    exit(change);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(run.LogOff());
}

// After the start-up every hook a command of the main window reaches is
// registered: a command whose window nobody registered does nothing at all.
// The clerk turned to another program while the import ran, and its closing
// message came up with no window of ours active. It is the person list's: under
// it the list refuses its 退出, its frame's close box, the main window's 退出,
// the portal's 关闭 and 重新注册. A list deleted outright under it is not touched
// again (no report after the message), and the import's tasks end.
TEST_P(ModuleWindowsTest, TheImportsLastMessageHoldsThePersonListWhateverProgramIsInFront)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-31"_s));
    trigger(run, u"mnuPsn"_s);
    const QPointer<personnel::frmPsnrecord> list = run.mainWindow()->findChild<personnel::frmPsnrecord*>();
    ASSERT_TRUE(list);
    const QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(list->parentWidget());
    ASSERT_TRUE(frame);

    // The list's persons out, and back in with one of another category: a line for the report.
    const QString exported = m_temp.file(u"out.txt"_s);
    messages.expectFile(test::ScriptedMessageService::Kind::SaveFile, exported);
    messages.expect(u"人员档案导出完成"_s, Answer::Ok);
    list->button(u"out"_s)->trigger();
    ASSERT_TRUE(messages.verify());
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString persons = text::fromGbk(out.readAll());
    // The date line, then a line a person.
    QStringList other = persons.section(u"\r\n"_s, 1, 1).split(u',');
    ASSERT_GT(other.size(), 5) << persons.toStdString();
    other[2] = u"002"_s;
    other[3] = u"0009"_s;
    other[4] = u"孙七"_s;
    QFile in(m_temp.file(u"in.TXT"_s));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(text::toGbk(QString(persons + other.join(u',') + u"\r\n"_s)));
    in.close();

    messages.expectFile(test::ScriptedMessageService::Kind::OpenFile, in.fileName());
    messages.expect(u"人员档案导入过程完毕"_s, Answer::Ok).whileShown([&] {
        const auto elsewhere = test::turnToAnotherProgram();
        EXPECT_EQ(messages.records().constLast().window, list.data());
        exit(list);
        EXPECT_TRUE(list);
        EXPECT_FALSE(frame->close());
        EXPECT_FALSE(run.mainWindow()->close());
        EXPECT_FALSE(run.LogOff());
        run.ReLogin();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(run.mainWindow()->isVisible());
        test::screenshot(*run.mainWindow(), u"import-message-holds-the-list"_s);
        delete frame.data();
    });
    list->button(u"In"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(list);
    EXPECT_EQ(messages.records().constLast().text, u"人员档案导入过程完毕"_s);
    for (const QString& task : {u"WA03011"_s, u"WA03013"_s}) {
        EXPECT_TRUE(run.taskGate()->TaskBegin(task)) << task.toStdString();
        run.taskGate()->TaskEnd(task);
    }
    EXPECT_TRUE(run.LogOff());
}

// 数据替换 ends in "…条记录被替换，是否重新计算？" while the clerk is in another
// program. The dialog and the question are 工资变动's: under them it refuses its
// 退出, its frame's close box, the main window's 退出 and the portal's 关闭. A
// window deleted under the question is not touched again: no calculation, and
// its dialog not freed twice.
TEST_P(ModuleWindowsTest, TheReplacesQuestionHoldsTheChangeWindowWhateverProgramIsInFront)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-31"_s));
    const QPointer<payroll::frmMainWjBD_c> change = openChangeWindow(run);
    ASSERT_TRUE(change);
    const QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(change->parentWidget());
    ASSERT_TRUE(frame);

    const auto refusesEveryClose = [&] {
        const auto elsewhere = test::turnToAnotherProgram();
        exit(change);
        EXPECT_TRUE(change);
        EXPECT_FALSE(frame->close());
        EXPECT_FALSE(run.mainWindow()->close());
        EXPECT_FALSE(run.LogOff());
        EXPECT_TRUE(change && change->isVisible());
    };
    messages.expectDialog(u"frmDataReplace_c"_s, [&](QDialog& d) {
        auto& replace = static_cast<payroll::frmDataReplace_c&>(d);
        refusesEveryClose();
        replace.Combo4()->setCurrentIndex(0);
        replace.Text4()->setPlainText(u"2000"_s);
        replace.okClicked();
        return d.result();
    });
    messages.expect(u"数据替换后将不可恢复。   \r是否继续？"_s, Answer::Yes);
    messages.expect(u"2 条记录被替换，是否重新计算？"_s, Answer::Yes).whileShown([&] {
        EXPECT_EQ(messages.records().constLast().window, change.data());
        refusesEveryClose();
        test::screenshot(*run.mainWindow(), u"replace-question-holds-the-change-window"_s);
        delete frame.data();
    });
    QAction* replace = change->findChild<QAction*>(u"replace"_s);
    ASSERT_TRUE(replace);
    replace->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(change);
    EXPECT_EQ(messages.records().constLast().text, u"2 条记录被替换，是否重新计算？"_s);
    // The replace wrote; the calculation the answer asked for did not run for a window gone.
    EXPECT_EQ(run.model().scalar(u"SELECT count(*) FROM WA_WjData WHERE F_"_s + QString::number(m_payItem)
                                 + u" = 2000"_s).valueOr().toInt(), 2);
    EXPECT_TRUE(run.LogOff());
}

TEST_P(ModuleWindowsTest, EveryHookTheCommandsReachIsRegistered)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    const QStringList registered = run.mainWindow()->registry().names();
    for (const QString& name : shell::Dispatcher::reachableHooks())
        EXPECT_TRUE(registered.contains(name)) << name.toStdString();
    EXPECT_TRUE(run.LogOff());
}

// 部门设置 of the single category, as the portal's entry sends it, keeps the
// suite's department archive under "AS021"; a department added there is the
// category's once the archive closes.
TEST_P(ModuleWindowsTest, DepartmentSettingsKeepTheArchiveAndRefillTheSingleCategory)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    const auto archiveTasks = [this] {
        return count(u"SELECT count(*) FROM UA_TaskLog WHERE cFunction_Id = 'AS021'"_s);
    };
    int tasksWhileOpen = -1;
    messages.expectDialog(u"DeptArchiveDialog"_s, [&](QDialog& d) {
        tasksWhileOpen = archiveTasks();
        auto& w = static_cast<portal::DeptArchiveDialog&>(d);
        w.select(u"05"_s);
        typeNewDepartment(w, u"06"_s, u"后勤部"_s);
        w.findChild<QPushButton*>(u"cmdSave"_s)->click();
        EXPECT_EQ(w.currentCode(), u"06"_s);
        w.findChild<QPushButton*>(u"cmdExit"_s)->click();
        return d.result();
    });
    run.CallFunction(u"WA0201"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(tasksWhileOpen, 1);
    EXPECT_EQ(archiveTasks(), 0);
    EXPECT_TRUE(shell::gradeDeptCodes(run.model(), u"001"_s).contains(u"06"_s));
    EXPECT_TRUE(run.LogOff());
}

// 增加 in the department archive reads what names a department only once no
// payroll writer holds an open month: while another workstation's save holds
// March, the archive is told the data is in use and writes nothing; once the
// save is through, the same 保存 adds the department.
TEST_P(ModuleWindowsTest, TheDepartmentArchiveWaitsForAPayrollWriterHoldingTheMonth)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3, true));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    ASSERT_TRUE(run.model().setLockWait(std::chrono::milliseconds(200)).ok());
    db::SuiteDatabase other;
    ASSERT_TRUE(other.open(run.model().connection()));
    const auto departments = [&] { return other.scalar(u"SELECT count(*) FROM Department"_s).valueOr().toInt(); };
    const int before = departments();
    messages.expectDialog(u"DeptArchiveDialog"_s, [&](QDialog& d) {
        auto& w = static_cast<portal::DeptArchiveDialog&>(d);
        w.select(QString());
        typeNewDepartment(w, u"06"_s, u"后勤部"_s);
        const Result<shell::MonthWritten> saved =
            shell::writeIntoMonth(other, {u"001"_s, 3, 2024}, [&](shell::MonthWrite&) -> Status {
                messages.expect(u"数据正被其他工作站使用，请稍后再试。"_s, Answer::Ok).withTitle(u"部门档案"_s);
                w.findChild<QPushButton*>(u"cmdSave"_s)->click();
                EXPECT_TRUE(messages.verify());
                return {};
            });
        EXPECT_TRUE(saved.ok());
        EXPECT_EQ(departments(), before) << "nothing added while the month was held";
        w.findChild<QPushButton*>(u"cmdSave"_s)->click();
        EXPECT_EQ(w.currentCode(), u"06"_s);
        w.findChild<QPushButton*>(u"cmdExit"_s)->click();
        return d.result();
    });
    run.CallFunction(u"WA0201"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(departments(), before + 1);
    EXPECT_TRUE(run.LogOff());
}

// A category opens on a month its gate no longer vouches for (a setting
// changed while no category was open, a month calculated and not summed):
// the main window's status bar says so in the gate's words, on one line,
// whether the chooser, 打开工资类别 or the start-up of the single category
// opened it. A month the gate vouches for opens without a word.
TEST_P(ModuleWindowsTest, ACategoryOpenedOnAMonthItsGateRefusesSaysSoInTheStatusBar)
{
    const QString notCalculated =
        u"本月未进行'工资变动'功能或数据有变化，请先进入'工资变动'重新计算数据，否则数据可能不正确。"_s;
    const QString notSummed = u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s;
    ASSERT_NO_FATAL_FAILURE(makeAccount(3, true));
    db::SuiteDatabase account;
    ASSERT_TRUE(account.open(loginAt(u"setup"_s, u"sup"_s)->ConnectString()));
    ASSERT_TRUE(account.execute(u"UPDATE WA_account SET bOnlyWjGrade = 0"_s));
    const QString decimals = u"UPDATE WA_WjtblSet SET iDecimal = 3 WHERE cSetWjItemName = '基本工资'"_s;
    {
        messages.expectDialog(u"frmBuildXD"_s, openTheOnlyCategory);
        shell::ModuleRun run;
        ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
        ASSERT_TRUE(messages.verify());
        QStatusBar* bar = run.mainWindow()->statusBar();
        ASSERT_TRUE(run.login().gbGradeOpen);
        EXPECT_NE(bar->currentMessage(), notCalculated);
        EXPECT_NE(bar->currentMessage(), notSummed);
        struct Case
        {
            const char* what;
            QString meanwhile; // with no category open
            QString said;
        };
        const Case cases[] = {
            {"as the month was calculated and summed", {}, {}},
            {"an item's decimals changed with no category open", decimals, notCalculated},
            {"calculated again, not summed", u"UPDATE WA_State SET bSumBZ = 0"_s, notSummed},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            trigger(run, u"mnuClose"_s);
            ASSERT_FALSE(run.login().gbGradeOpen);
            ASSERT_NO_FATAL_FAILURE(test::markCalculatedAndSummed(account, u"001"_s, 3));
            if (!c.meanwhile.isEmpty()) {
                ASSERT_TRUE(account.execute(c.meanwhile));
            }
            bar->clearMessage();
            messages.expectDialog(u"frmbOpen_f"_s, openTheOnlyCategory);
            trigger(run, u"mnuOpen"_s);
            ASSERT_TRUE(messages.verify());
            ASSERT_TRUE(run.login().gbGradeOpen);
            EXPECT_EQ(bar->currentMessage(), c.said);
        }
        test::screenshot(*run.mainWindow(), u"category-opened-unsummed"_s);
        EXPECT_TRUE(run.LogOff());
    }
    // The single category opens with the start-up.
    ASSERT_TRUE(account.execute(u"UPDATE WA_account SET bOnlyWjGrade = 1"_s));
    ASSERT_NO_FATAL_FAILURE(test::markCalculatedAndSummed(account, u"001"_s, 3));
    ASSERT_TRUE(account.execute(u"UPDATE WA_WjtblSet SET iDecimal = 2 WHERE cSetWjItemName = '基本工资'"_s));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    ASSERT_TRUE(run.login().gbGradeOpen);
    EXPECT_EQ(run.mainWindow()->statusBar()->currentMessage(), notCalculated)
        << "recorded with 3 decimals, opened with 2";
    EXPECT_TRUE(run.LogOff());
}

// Where the help hands a page to the browser.
class PageCatcher : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void open(const QUrl& url) { pages << url.fileName(); }

public:
    QStringList take() { return std::exchange(pages, {}); }
    QStringList pages;
};

// A window in the main window's area leaves with its frame, whichever of its
// buttons closes it: no empty child is left behind and the main window's
// title is its own again.
TEST_P(ModuleWindowsTest, EveryHostedWindowsExitClosesItsFrame)
{
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(startWithABankAndASummary(run));
    shell::MDIMain* main = run.mainWindow();
    const QString title = main->windowTitle();
    ASSERT_EQ(title, u"工资"_s);
    const auto childWindows = [main] {
        QStringList shown;
        for (QMdiSubWindow* sub : main->mdiArea()->subWindowList())
            if (sub->isVisible() && sub->widget() != main->desktop())
                shown << sub->windowTitle();
        return shown;
    };
    // The window's own button of that caption: a toolbar's (its caption or,
    // with the captions switched off, its key), else a push button.
    const auto press = [](QWidget* window, const QString& caption) {
        for (QAction* a : window->findChildren<QAction*>())
            if ((a->text().remove(u'&') == caption || a->toolTip() == caption) && a->isEnabled()) {
                a->trigger();
                return true;
            }
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text().remove(u'&') == caption && b->isEnabled()) {
                b->click();
                return true;
            }
        return false;
    };
    const auto tableFromPortal = [&](const QString& functionId, const QString& picker) {
        return [&, functionId, picker]() -> QWidget* {
            messages.expectDialog(picker, [](QDialog& d) {
                auto& p = static_cast<reports::frmWjBDepts_Z&>(d);
                p.clickDept(u"0101"_s);
                p.cmdOK_Click();
                return p.result();
            });
            run.CallFunction(functionId);
            return activeChild(run);
        };
    };

    struct Row
    {
        const char* window;
        std::function<QWidget*()> open;
        QString button = u"退出"_s;
    };
    const Row rows[] = {
        {"自定义报表, a new one",
         [&]() -> QWidget* {
             trigger(run, u"mnuTableManager"_s);
             auto* manager = main->findChild<reports::frmTableManager*>();
             if (!manager || !manager->SuiteReportTree()->selectFolder(reports::kUserFolder))
                 return nullptr;
             manager->nodeSelected();
             manager->cmdNew()->click();
             return activeChild(run);
         }},
        {"工资变动", [&] { return static_cast<QWidget*>(openChangeWindow(run)); }},
        {"人员档案",
         [&] {
             trigger(run, u"mnuPsn"_s);
             return activeChild(run);
         }},
        {"工资分钱清单", [&] { return openCashList(run); }},
        {"银行代发",
         [&] {
             trigger(run, u"mnuBankSend"_s);
             return activeChild(run);
         }},
        {"工资发放签名表", tableFromPortal(u"WA00004"_s, u"frmWjBDepts_Z"_s)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        QWidget* window = row.open();
        ASSERT_TRUE(window);
        QApplication::processEvents();
        ASSERT_EQ(childWindows().size(), 1);
        EXPECT_NE(main->windowTitle(), title) << "the window maximised names itself in the title";
        ASSERT_TRUE(press(window, row.button)) << window->objectName().toStdString();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(childWindows(), QStringList());
        EXPECT_EQ(main->windowTitle(), title);
        EXPECT_TRUE(messages.verify());
        test::screenshot(*main, u"hosted-exit-"_s + QString::fromUtf8(row.window));
    }
    EXPECT_TRUE(run.LogOff());
}

// Every dialog the main window's commands open, shown at its own size: each
// caption, label, title and header shows whole with the platform's fonts.
TEST_P(ModuleWindowsTest, EveryDialogShowsItsTextsWhole)
{
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(startWithABankAndASummary(run));
    portal::installLoginDialog();
    const auto read = [](std::function<void(QDialog&)> prepare = {}) { return readTexts(std::move(prepare)); };
    const auto inDialog = [&](const QString& menu, const QString& dialog,
                              std::function<void(QDialog&)> prepare = {}) -> std::function<void()> {
        return [&, menu, dialog, prepare] {
            messages.expectDialog(dialog, read(prepare));
            trigger(run, menu);
        };
    };
    const auto fromTableList = [&](const QString& table, const QString& dialog) -> std::function<void()> {
        return [&, table, dialog] { openFromTableList(run, table, dialog, read()); };
    };
    const auto fromAnalysis = [&](int kind, const QString& dialog) -> std::function<void()> {
        return [&, kind, dialog] {
            messages.expectDialog(u"frmWjFX_Z"_s, [kind, check = read()](QDialog& d) {
                check(d);
                static_cast<reports::frmWjFX_Z&>(d).RunAnalysis(kind);
                d.reject();
                return d.result();
            });
            messages.expectDialog(dialog, read());
            trigger(run, u"MWjFxb"_s);
        };
    };
    const auto clickOption2 = [](QDialog& d) { d.findChild<QRadioButton*>(u"Option2"_s)->click(); };
    struct Row
    {
        const char* window;
        std::function<void()> open;
    };
    const Row rows[] = {
        {"工资项目设置", inDialog(u"mnuItemSet"_s, u"frmItemSet"_s)},
        {"人员类别设置", inDialog(u"mnuGradeSet"_s, u"frmgrade_x"_s)},
        {"人员附加信息设置", inDialog(u"mnuAppendSet"_s, u"frmAddMsg"_s)},
        {"银行名称设置", inDialog(u"mnuBNameSet"_s, u"frmBankNameSet"_s)},
        {"权限设置", inDialog(u"mnuAuthSet"_s, u"frmAuthority"_s)},
        {"选项", inDialog(u"mnuMainTain"_s, u"frmbztsz_f"_s)},
        {"扣缴个人所得税", inDialog(u"mnuSDS"_s, u"frmSDMain_f"_s)},
        {"工资分摊", inDialog(u"mnuFT"_s, u"frmWjFT"_s)},
        {"凭证查询", inDialog(u"mnuPZFind"_s, u"frmPZSearch"_s)},
        {"月末处理", inDialog(u"mnuMonthHandle"_s, u"frmEndOfMonthProcess"_s)},
        {"年末处理", inDialog(u"mnuMonthHandle"_s, u"frmEndOfMonthProcess"_s, clickOption2)},
        {"反结账", inDialog(u"mnuReSettle"_s, u"frmReSettle"_s)},
        {"更改业务时间", inDialog(u"mnuChangeTime"_s, u"frmChangeTime_q"_s)},
        {"会计日历", inDialog(u"mnuCalen"_s, u"frmKJYL"_s)},
        {"重新注册", inDialog(u"mnuReLogin"_s, u"LoginDialog"_s)},
        {"票面额设置",
         [&] {
             if (QWidget* left = openCashList(run, read()))
                 shell::closeWindow(left);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
        {"文件方式设置",
         [&] {
             trigger(run, u"mnuBankSend"_s);
             QWidget* bank = activeChild(run);
             ASSERT_TRUE(bank);
             messages.expectDialog(u"frmfileset"_s, read());
             bank->findChild<QAction*>(u"FileSet"_s)->trigger();
             shell::closeWindow(bank);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
        {"工资发放签名表's picker", fromTableList(u"工资发放签名表"_s, u"frmWjBDepts_Z"_s)},
        {"工资发放条's picker", fromTableList(u"工资发放条"_s, u"frmWjBDeptsDetail"_s)},
        {"部门工资汇总表's picker", fromTableList(u"部门工资汇总表"_s, u"frmSelectDepartment"_s)},
        {"条件汇总表", fromTableList(u"条件汇总表"_s, u"frmTJHZB"_s)},
        {"条件统计表", fromTableList(u"条件统计表"_s, u"frmTJTJB"_s)},
        {"条件明细表", fromTableList(u"条件明细表"_s, u"frmTJMXB"_s)},
        {"选择栏目", fromTableList(u"工资变动明细表"_s, u"frmXZLM"_s)},
        {"选择分析部门", fromAnalysis(0, u"frmDepts_Z"_s)},
        {"分析月份选择", fromAnalysis(4, u"frmBEMonth_Z"_s)},
        {"工资增长情况", fromAnalysis(3, u"frmIncrease_Z"_s)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        row.open();
        EXPECT_TRUE(messages.verify());
    }
    EXPECT_TRUE(run.LogOff());
}

// 工资项目设置 as its menu command opens it, in the one category of a
// single-category account and in one of several: its 公式设置 page, opened by
// a click on its tab, shows every key of the operator and the digit pad whole
// ("and", ">=", "<=", "<>", "00") with the X server's fonts, as the window
// manager places the dialog, and still when the window manager gives the
// dialog a size of its own, as a clerk's desktop gave it 566 × 407.
TEST_P(ModuleWindowsTest, TheFormulaPadFromTheMenuShowsEveryCaptionWhole)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    const auto readPads = [](QDialog& d, const QString& mode) -> int {
        test::showPlaced(d);
        auto* tabs = d.findChild<QTabWidget*>(u"SSTab1"_s);
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        test::waitPlaced(d);
        EXPECT_EQ(tabs->currentIndex(), 1);
        for (const auto& [placed, size] : {std::pair{"as placed", QSize()}, std::pair{"566 x 407", QSize(566, 407)}}) {
            SCOPED_TRACE(placed);
            if (size.isValid())
                test::resizeByWindowManager(d, size);
            for (const QString& name : {u"operatorPad"_s, u"digitPad"_s}) {
                SCOPED_TRACE(name.toStdString());
                auto* pad = d.findChild<QGroupBox*>(name);
                if (pad->isHidden()) {
                    QPushButton* swap = d.findChild<QPushButton*>(name == u"digitPad" ? u"operatorPadSwap"_s : u"digitPadSwap"_s);
                    QTest::mouseClick(swap, Qt::LeftButton);
                    test::waitPlaced(d);
                }
                EXPECT_TRUE(pad->isVisible());
                EXPECT_EQ(test::cutTexts(d), QStringList());
                EXPECT_EQ(test::captionsPaintedToTheEdge(*pad), QStringList()) << "as the platform paints them";
                test::screenshot(d, u"formula-pad-"_s + mode + (size.isValid() ? u"-resized-"_s : u"-"_s) + name);
            }
        }
        d.reject();
        return int(QDialog::Rejected);
    };
    for (const bool several : {false, true}) {
        const QString mode = several ? u"several"_s : u"single"_s;
        SCOPED_TRACE(mode.toStdString());
        if (several) {
            db::SuiteDatabase account;
            ASSERT_TRUE(account.open(loginAt(u"setup"_s, u"sup"_s)->ConnectString()));
            ASSERT_TRUE(account.execute(u"UPDATE WA_account SET bOnlyWjGrade = 0"_s));
            messages.expectDialog(u"frmBuildXD"_s, openTheOnlyCategory);
        }
        shell::ModuleRun run;
        ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
        ASSERT_EQ(run.login().gbOnlyGrade, !several);
        messages.expectDialog(u"frmItemSet"_s, [&](QDialog& d) { return readPads(d, mode); });
        trigger(run, u"mnuItemSet"_s);
        EXPECT_TRUE(messages.verify());
        EXPECT_TRUE(run.LogOff());
    }
}

// Every dialog a window opens from its own buttons, opened as the clerk opens
// it and placed by the window manager: 工资变动's 页编辑, 数据替换 and 数据筛选,
// whose condition pad shows each operator whole in its list and, chosen, in
// its box; 工资分钱清单's 人员过滤.
TEST_P(ModuleWindowsTest, EveryDialogOfAWindowShowsItsTextsWhole)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    {
        // 应发合计 from the pay: with a formula, the page edit is offered; the
        // month calculated and summed with it, as 工资分钱清单 asks.
        db::SuiteDatabase account;
        ASSERT_TRUE(account.open(loginAt(u"setup"_s, u"sup"_s)->ConnectString()));
        ASSERT_TRUE(account.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                                    "VALUES ('001', 1, '基本工资', 0)"_s));
        ASSERT_NO_FATAL_FAILURE(test::markCalculatedAndSummed(account, u"001"_s, 3));
    }
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    const auto conditionPad = [](QDialog& d) -> int {
        test::showPlaced(d);
        payroll::ConditionRows& rows = static_cast<payroll::frmDataFilter_c&>(d).conditions();
        QComboBox* field = rows.fieldBox(0);
        const int pay = field->findText(u"基本工资"_s);
        field->setCurrentIndex(pay);
        Q_EMIT field->activated(pay);
        QLineEdit* op = rows.operatorBox(0);
        QListWidget* list = rows.operatorList(0);
        QTest::mouseClick(op, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        EXPECT_GT(list->count(), 0);
        EXPECT_EQ(test::entriesNotShownWhole(*list), QStringList());
        EXPECT_EQ(test::cutTexts(d), QStringList());
        test::screenshot(*list, u"texts-frmDataFilter_c-operators"_s);
        for (int i = 0; i < list->count(); ++i) {
            if (!list->isVisible())
                QTest::mouseClick(op, Qt::LeftButton);
            const QString chosen = list->item(i)->text();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            EXPECT_EQ(op->text(), chosen);
            EXPECT_TRUE(test::holdsWhole(*op, chosen)) << chosen.toStdString();
        }
        test::screenshot(d, u"texts-frmDataFilter_c"_s);
        d.reject();
        return int(QDialog::Rejected);
    };
    // The window that holds the dialog's button, opened through its menu
    // command; its button, pressed as the clerk presses it.
    struct Row
    {
        const char* window;
        QString dialog;
        test::ScriptedMessageService::Filler read;
        std::function<QWidget*()> host;
        std::function<void(QWidget&)> press;
    };
    const auto cashList = [&] { return openCashList(run); };
    const auto changeWindow = [&]() -> QWidget* { return openChangeWindow(run); };
    const auto toolbarButton = [](const QString& name) {
        return [name](QWidget& window) {
            QAction* button = window.findChild<QAction*>(name);
            ASSERT_TRUE(button && button->isEnabled()) << name.toStdString();
            button->trigger();
        };
    };
    const Row rows[] = {
        {"人员过滤", u"frmQuery"_s, readTexts(), cashList,
         [](QWidget& cash) {
             auto* tabs = cash.findChild<QTabWidget*>();
             QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
             auto* filter = cash.findChild<QPushButton*>(u"Command1"_s);
             ASSERT_TRUE(filter && filter->isVisible());
             QTest::mouseClick(filter, Qt::LeftButton);
         }},
        {"页编辑", u"frmDataInput"_s, readTexts(), changeWindow, toolbarButton(u"DataInput"_s)},
        {"数据替换", u"frmDataReplace_c"_s, readTexts(), changeWindow, toolbarButton(u"replace"_s)},
        {"数据筛选", u"frmDataFilter_c"_s, conditionPad, changeWindow, toolbarButton(u"datafilter"_s)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        const QPointer<QWidget> host = row.host();
        ASSERT_TRUE(host);
        messages.expectDialog(row.dialog, row.read);
        row.press(*host);
        EXPECT_TRUE(messages.verify());
        if (host)
            exit(host);
        EXPECT_TRUE(messages.verify());
    }
    EXPECT_TRUE(run.LogOff());
}

// F1, pressed as the clerk presses it, in each window the main window's
// commands open, opens the page of the window's topic, or the contents where
// it names none; 工资变动's 帮助 opens its page too. Every page of the help is
// reached so from a window or a command that names its topic.
TEST_P(ModuleWindowsTest, F1InEveryWindowOpensItsPage)
{
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(startWithABankAndASummary(run));
    portal::installLoginDialog();
    shell::MDIMain* main = run.mainWindow();
    // The pages beside the program, caught where the desktop would open them.
    ASSERT_NO_FATAL_FAILURE(helpBesideTheProgram(run));
    PageCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });

    // Where the clerk types: the widget that has the focus once the window is
    // shown and active, as the program leaves it (the window itself when none has).
    const auto pressF1AtFocus = [](QWidget& window) {
        test::activate(window);
        QWidget* at = QApplication::focusWidget();
        if (!at || (at != &window && !window.isAncestorOf(at)))
            at = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(at, Qt::Key_F1);
    };
    // Where the clerk types in a shown child window: the first control that takes the focus.
    const auto pressF1In = [main](QWidget* window) {
        test::activate(*main);
        QWidget* at = window;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus) {
                w->setFocus();
                at = w;
                break;
            }
        QTest::keyClick(at, Qt::Key_F1);
    };
    // F1 in a modal window (after prepare), then it is left as Esc leaves it.
    const auto f1ThenEsc = [&](std::function<void(QDialog&)> prepare = {}) {
        return [&, prepare](QDialog& d) {
            if (prepare)
                prepare(d);
            pressF1AtFocus(d);
            d.reject();
            return d.result();
        };
    };
    // A modal window of a command.
    const auto inDialog = [&](const QString& menu, const QString& dialog,
                              std::function<void(QDialog&)> prepare = {}) -> std::function<void()> {
        return [&, menu, dialog, prepare] {
            messages.expectDialog(dialog, f1ThenEsc(prepare));
            trigger(run, menu);
        };
    };
    // The first modal window of a table of the table list.
    const auto fromTableList = [&](const QString& table, const QString& dialog) -> std::function<void()> {
        return [&, table, dialog] { openFromTableList(run, table, dialog, f1ThenEsc()); };
    };
    // The first modal window of a table the portal opens by its function id.
    const auto fromPortal = [&](const QString& functionId, const QString& dialog) -> std::function<void()> {
        return [&, functionId, dialog] {
            messages.expectDialog(dialog, f1ThenEsc());
            run.CallFunction(functionId);
        };
    };
    // The first modal window of an analysis of 工资分析表.
    const auto fromAnalysis = [&](int kind, const QString& dialog) -> std::function<void()> {
        return [&, kind, dialog] {
            messages.expectDialog(u"frmWjFX_Z"_s, [kind](QDialog& d) {
                static_cast<reports::frmWjFX_Z&>(d).RunAnalysis(kind);
                d.reject();
                return d.result();
            });
            messages.expectDialog(dialog, f1ThenEsc());
            trigger(run, u"MWjFxb"_s);
        };
    };
    // A window the command leaves open: F1 in it, then it closes.
    const auto inWindow = [&](std::function<QWidget*()> open) -> std::function<void()> {
        return [&, open] {
            QWidget* window = open();
            ASSERT_TRUE(window);
            pressF1In(window);
            shell::closeWindow(window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
    };
    const auto child = [&](const QString& menu) {
        return [&, menu]() -> QWidget* {
            trigger(run, menu);
            return activeChild(run);
        };
    };
    const auto clickOption2 = [](QDialog& d) { d.findChild<QRadioButton*>(u"Option2"_s)->click(); };

    struct Row
    {
        const char* window;
        std::function<void()> press;
        QString page;
    };
    const Row rows[] = {
        {"the desktop",
         [&] {
             if (!main->desktopVisible())
                 main->sbStatusBar_PanelClick(5);
             pressF1AtFocus(*main);
         },
         u"month.html"_s},
        {"the main window, nothing open, the desktop hidden",
         [&] {
             main->sbStatusBar_PanelClick(5);
             ASSERT_FALSE(main->desktopVisible());
             pressF1AtFocus(*main);
         },
         u"index.html"_s},
        {"工资变动", inWindow([&] { return static_cast<QWidget*>(openChangeWindow(run)); }), u"payroll.html"_s},
        {"工资变动's 帮助",
         [&] {
             payroll::frmMainWjBD_c* change = openChangeWindow(run);
             ASSERT_TRUE(change);
             change->findChild<QAction*>(u"help"_s)->trigger();
             exit(change);
         },
         u"payroll.html"_s},
        {"人员档案", inWindow(child(u"mnuPsn"_s)), u"personnel.html"_s},
        {"工资分钱清单", inWindow([&] { return openCashList(run); }), u"payout.html"_s},
        {"票面额设置",
         [&] {
             if (QWidget* left = openCashList(run, f1ThenEsc()))
                 shell::closeWindow(left);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         u"payout.html"_s},
        {"文件方式设置",
         [&] {
             trigger(run, u"mnuBankSend"_s);
             QWidget* bank = activeChild(run);
             ASSERT_TRUE(bank);
             messages.expectDialog(u"frmfileset"_s, f1ThenEsc());
             bank->findChild<QAction*>(u"FileSet"_s)->trigger();
             shell::closeWindow(bank);
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         u"payout.html"_s},
        {"数据接口管理", inWindow([&] { return static_cast<QWidget*>(openInterfaceList(run)); }), u"interface.html"_s},
        {"工资发放签名表's picker", fromTableList(u"工资发放签名表"_s, u"frmWjBDepts_Z"_s), u"reports.html"_s},
        {"工资发放条's picker", fromTableList(u"工资发放条"_s, u"frmWjBDeptsDetail"_s), u"reports.html"_s},
        {"工资发放签名表's picker from the portal", fromPortal(u"WA00004"_s, u"frmWjBDepts_Z"_s), u"reports.html"_s},
        {"工资发放条's picker from the portal", fromPortal(u"WA00005"_s, u"frmWjBDeptsDetail"_s), u"reports.html"_s},
        {"部门工资汇总表's picker", fromTableList(u"部门工资汇总表"_s, u"frmSelectDepartment"_s), u"reports.html"_s},
        {"条件汇总表's first step", fromTableList(u"条件汇总表"_s, u"frmTJHZB"_s), u"reports.html"_s},
        {"条件统计表's first step", fromTableList(u"条件统计表"_s, u"frmTJTJB"_s), u"reports.html"_s},
        {"条件明细表's first step", fromTableList(u"条件明细表"_s, u"frmTJMXB"_s), u"reports.html"_s},
        {"选择栏目", fromTableList(u"工资变动明细表"_s, u"frmXZLM"_s), u"reports.html"_s},
        {"选择分析部门", fromAnalysis(0, u"frmDepts_Z"_s), u"reports.html"_s},
        {"分析月份选择", fromAnalysis(4, u"frmBEMonth_Z"_s), u"reports.html"_s},
        {"工资增长情况's options", fromAnalysis(3, u"frmIncrease_Z"_s), u"reports.html"_s},
        {"工资表", inWindow([&] {
             trigger(run, u"mnuReport"_s);
             return main->findChild<QWidget*>(u"frmSelectTable"_s);
         }),
         u"reports.html"_s},
        {"选项", inDialog(u"mnuMainTain"_s, u"frmbztsz_f"_s), u"setup.html"_s},
        {"人员附加信息设置", inDialog(u"mnuAppendSet"_s, u"frmAddMsg"_s), u"setup.html"_s},
        {"权限设置", inDialog(u"mnuAuthSet"_s, u"frmAuthority"_s), u"setup.html"_s},
        {"扣缴个人所得税", inDialog(u"mnuSDS"_s, u"frmSDMain_f"_s), u"tax.html"_s},
        {"凭证查询", inDialog(u"mnuPZFind"_s, u"frmPZSearch"_s), u"allocation.html"_s},
        {"月末处理", inDialog(u"mnuMonthHandle"_s, u"frmEndOfMonthProcess"_s), u"closing.html"_s},
        {"月末处理, 年末处理 chosen", inDialog(u"mnuMonthHandle"_s, u"frmEndOfMonthProcess"_s, clickOption2),
         u"yearend.html"_s},
        {"反结账", inDialog(u"mnuReSettle"_s, u"frmReSettle"_s), u"closing.html"_s},
        {"反结账's category chooser",
         [&] {
             messages.expectDialog(u"frmSelGrd"_s, [](QDialog& d) {
                 QTest::keyClick(&d, Qt::Key_F1);
                 return int(QDialog::Rejected);
             });
             main->registry().call(setup::hooks::ReverseGradeChooser);
         },
         u"closing.html"_s},
        {"更改业务时间", inDialog(u"mnuChangeTime"_s, u"frmChangeTime_q"_s), u"businessdate.html"_s},
        {"会计日历", inDialog(u"mnuCalen"_s, u"frmKJYL"_s), u"businessdate.html"_s},
        {"计算器",
         [&] {
             trigger(run, u"mnuCalc"_s);
             auto* calculator = main->findChild<QDialog*>(u"CalculatorDialog"_s);
             ASSERT_TRUE(calculator);
             pressF1AtFocus(*calculator);
             calculator->close();
         },
         u"tools.html"_s},
        {"重新注册's login",
         [&] {
             messages.expectDialog(u"LoginDialog"_s, [](QDialog& d) {
                 QTest::keyClick(&d, Qt::Key_F1);
                 d.findChild<QPushButton*>(u"cmdCancel"_s)->click();
                 return d.result();
             });
             trigger(run, u"mnuReLogin"_s);
         },
         u"workstations.html"_s},
    };
    QSet<QString> reached;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        row.press();
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(catcher.take(), QStringList{row.page});
        reached.insert(row.page);
    }
    for (const shell::HelpPage& page : shell::helpPages())
        EXPECT_TRUE(reached.contains(page.file)) << page.file.toStdString() << " is reached from no window";
    EXPECT_TRUE(run.LogOff());
}

// 数据接口管理 sent from the portal, whose window has the keyboard: the list
// takes it, so that F1 opens its page at once, before any click. (An X server
// leaves the keyboard where it is when a window is shown.)
TEST_P(ModuleWindowsTest, TheInterfaceListFromThePortalTakesTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount(3));
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"2024-03-15"_s));
    ASSERT_NO_FATAL_FAILURE(helpBesideTheProgram(run));
    PageCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });
    QWidget portalWindow;
    portalWindow.setWindowTitle(u"企业门户"_s);
    portalWindow.resize(300, 400);
    portalWindow.show();
    portalWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&portalWindow));

    run.CallFunction(u"WA0307"_s);
    EXPECT_TRUE(messages.verify());
    QPointer<closing::frmdatajk> list;
    for (closing::frmdatajk* l : run.mainWindow()->findChildren<closing::frmdatajk*>())
        if (l->isVisible())
            list = l;
    ASSERT_TRUE(list);
    const auto closed = qScopeGuard([&] {
        if (list)
            shell::closeWindow(list);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_TRUE(QTest::qWaitForWindowActive(list));
    QWidget* keyboard = QApplication::focusWidget();
    ASSERT_TRUE(keyboard && list->isAncestorOf(keyboard));
    QTest::keyClick(keyboard, Qt::Key_F1);
    EXPECT_EQ(catcher.take(), QStringList{u"interface.html"_s});
}

} // namespace
} // namespace wj

#include "modulewindows_test.moc"
