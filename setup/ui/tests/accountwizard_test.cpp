/*
 * Drives the account wizard frmbXD_f against a demo account, once through a complete start-up and
 * once on its own. The start-up tests script the expected dialogs and messages first, then call
 * SetCommandLine, which runs them, and finally compare the account's tables and the login's state.
 * The page tests build the wizard directly over setupLogic() and click its controls. SetUp
 * registers the schema and seeders before it opens the account, and each test works on the
 * fixture's own run and database.
 */
#include "allocation/schema.h"
#include "items/categoryseed.h"
#include "payout/schema.h"
#include "platform/db/suiterecordset.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/portalservices.h"
#include "platform/suite/demodata.h"
#include "platform/ui/flexgrid.h"
#include "setup/seeding.h"
#include "setup/ui/categorycommands.h"
#include "setup/ui/frmbxd_f.h"
#include "setup/ui/setupinstall.h"
#include "shell/accountschema.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/frmkjyl.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "tax/schema.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include "shell/tests/demoaccount.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using Answer = wj::ui::MessageService::Answer;
using Buttons = wj::ui::MessageService::Buttons;
using Icon = wj::ui::MessageService::Icon;

namespace {

// Finds a control by object name and type. A missing one is reported with EXPECT, since ASSERT
// can't be used in a function that returns a value; the result is then null, and callers that
// dereference it directly rely on the control being there.
template <class W>
W* child(QWidget& window, const QString& name)
{
    W* w = window.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Works for push buttons, check boxes and radio buttons alike through QAbstractButton. Qt ignores
// click() on a disabled button, so a click without effect may mean that the page had it disabled.
void click(QWidget& window, const QString& button)
{
    if (auto* b = child<QAbstractButton>(window, button))
        b->click();
}

// A fresh demo account of 2024 before payroll is used, with the module's
// hooks and every subsystem's seeders in place as the module installs them;
// "sup" starts the portal on 2024-03-15.
class AccountWizardTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the fixture is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_run = std::make_unique<wj::shell::ModuleRun>();
        m_run->setTempFolder(m_temp.path());
        wj::shell::ModuleRegistries& registries = m_run->registries();
        // All registrations come before openDemoAccount, which is handed these registries to set
        // the account up with.
        installCategoryWindows(registries);
        installCategoryCommands(registries);
        wj::items::registerSeeders(registries);
        wj::tax::registerSeeders(registries);
        wj::payout::registerSeeders(registries);
        wj::allocation::registerSeeders(registries);

        auto login = loginAt(u"setup"_s, u"sup"_s);
        ASSERT_TRUE(login);
        ASSERT_TRUE(wj::test::openDemoAccount(*login, m_account, &registries));
        // This login only serves to open the account; it ends here so that each test starts the
        // portal with a login of its own.
        login->ExitLogin();
    }
    void TearDown() override
    {
        // m_run is null when SetUp returned early, and a run has a main window only if start-up
        // got that far.
        if (m_run && m_run->mainWindow())
            m_run->LogOff();
        m_run.reset();
        // The wizard's logic was built over the services, the login and the account, so it goes
        // before them; the account is closed last of these.
        m_setup.reset();
        m_services.Terminate();
        m_login.reset();
        m_account.close();
        PortalTest::TearDown();
    }

    // The fields are separated by tabs: account, year, user, password, business date and server.
    // The date 2024-03-15 is the one the wizard offers and the later checks expect.
    QString commandLine() const
    {
        return u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}';
    }
    wj::shell::ModuleRun& run() { return *m_run; }

    // The wizard's logic outside a start-up, over a login of our own.
    AccountSetup& setupLogic()
    {
        m_login = loginAt(u"pc1"_s, u"sup"_s);
        EXPECT_TRUE(m_services.Init(*m_login, m_account));
        // No start-up fills the context in this case, so the business date is set by hand to the
        // same 2024-03-15 that commandLine() uses.
        m_ctx.giBizYear = 2024;
        m_ctx.giBizMonth = 3;
        m_ctx.giBizDay = 15;
        m_ctx.gcLocalCurName = m_localName;
        // A test that clears m_localName before this call gets a context with neither a name nor a
        // code for the local currency.
        m_ctx.gcLocalCurCode = m_localName.isEmpty() ? QString() : u"RMB"_s;
        m_setup = std::make_unique<AccountSetup>(m_account, m_ctx, m_ctx, m_grade, *m_login, m_services,
                                                 m_notifier, m_run->registries());
        return *m_setup;
    }

    // Rows of '001' in every table of the module that has a category number.
    QMap<QString, int> rowsOf(const QString& number)
    {
        QMap<QString, int> rows;
        // The tables are found through the database itself, so a new WA table with a category
        // number is counted without a change here. The keys are in lower case, so lookups such as
        // wa_state don't depend on how the database spells its names.
        for (const QString& t : m_account.tables())
            if (t.left(2).toUpper() == u"WA"_s && m_account.columnExists(t, u"cWjGradeNum"_s))
                rows.insert(
                    t.toLower(),
                    m_account.scalar(u"SELECT count(*) FROM "_s + t + u" WHERE cWjGradeNum = ?"_s, {number})
                        .valueOr()
                        .toInt());
        return rows;
    }
    int count(const QString& sql) { return m_account.scalar(sql).valueOr().toInt(); }
    // Number 200 reads dSubSysUsed and every other number reads iModiPeri, both from the WA row of
    // the portal's administration database, not from the account.
    QString systemParameter(int number)
    {
        return admin()
            .database()
            .scalar(number == 200
                        ? u"SELECT dSubSysUsed FROM UA_Account_sub WHERE cAcc_Id = '001' AND iYear = 2024 "
                          "AND cSub_Id = 'WA'"_s
                        : u"SELECT iModiPeri FROM UA_Account_sub WHERE cAcc_Id = '001' AND iYear = 2024 "
                          "AND cSub_Id = 'WA'"_s)
            .valueOr()
            .toString();
    }

    wj::db::SuiteDatabase m_account;
    wj::test::TempDir m_temp;
    std::unique_ptr<wj::shell::ModuleRun> m_run;
    wj::test::ScriptedMessageService messages;

    std::unique_ptr<wj::portal::PortalLogin> m_login;
    wj::portal::PortalServices m_services;
    wj::shell::LoginContext m_ctx;
    wj::shell::Grade m_grade;
    wj::shell::MessageServiceNotifier m_notifier;
    QString m_localName = u"人民币"_s;
    std::unique_ptr<AccountSetup> m_setup;
};

// Takes the default single category through all four pages, then checks what was written to the
// account and the portal, and last that the running main window works with it.
TEST_P(AccountWizardTest, NewAccountGoesThroughTheWizardIntoItsSingleCategory)
{
    messages.expectDialog(u"frmbXD_f"_s, [](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, u"optSingle"_s)->isChecked());
        EXPECT_EQ(child<QComboBox>(d, u"cboMoney"_s)->currentText(), u"人民币 RMB"_s);
        // Four clicks on cmdNext finish the wizard: three lead from page 0 to page 3, and the
        // fourth completes it and raises the date question scripted below.
        click(d, u"cmdNext"_s);
        click(d, u"chkTax"_s);
        click(d, u"cmdNext"_s);
        click(d, u"chkInteger"_s);
        click(d, u"cmdNext"_s);
        EXPECT_EQ(child<QComboBox>(d, u"cboMonth"_s)->currentText(), u" 2024-03"_s);
        EXPECT_EQ(child<QLineEdit>(d, u"txtDay"_s)->text(), u"15"_s);
        click(d, u"cmdNext"_s);
        return d.result();
    });
    messages.expect(u"是否以 2024-03-15 为当前工资类别的启用日期？  "_s, Answer::Yes)
        .withIcon(Icon::Question)
        .withButtons(Buttons::YesNo)
        .withTitle(u"工资管理"_s);
    ASSERT_TRUE(run().SetCommandLine(commandLine())) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.verify());

    // '000' is the account's own row with the wizard's choices; '001' is the single category made
    // from them.
    const std::optional<wj::shell::AccountRow> account = wj::shell::readAccountRow(m_account, u"000"_s);
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->bOnlyWjGrade);
    EXPECT_EQ(account->dStart_time, QDate(2024, 3, 15));
    EXPECT_EQ(account->grade.cMoney, u"人民币 RMB"_s);
    EXPECT_TRUE(account->grade.bMinus_tax);
    EXPECT_TRUE(account->grade.bInteger);
    // The unit was not chosen by hand: ticking chkInteger preselects optJiao, whose value is 2.
    EXPECT_EQ(account->grade.iInteger_DW, 2);
    // The account starts in March, so the last month counted as done is 3 - 1 = 2.
    EXPECT_EQ(account->grade.iLastMonth, 2);
    const std::optional<wj::shell::AccountRow> single = wj::shell::readAccountRow(m_account, u"001"_s);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->grade.cWjGradeName, u"测试单位"_s);

    // Seeded once, with small change and withheld tax: items 1 to 6.
    const QMap<QString, int> rows = rowsOf(u"001"_s);
    EXPECT_EQ(rows.value(u"wa_account"_s), 1);
    // One row for each month of the year, the months before the start included.
    EXPECT_EQ(rows.value(u"wa_state"_s), 12);
    EXPECT_EQ(rows.value(u"wa_wjitem"_s), 6);
    EXPECT_EQ(rows.value(u"wa_ft_sum"_s), 4);

    EXPECT_EQ(m_account.scalar(u"SELECT cValue FROM AccInformation WHERE cName = 'dWAStartDate'"_s)
                  .valueOr()
                  .toString(),
              u"2024-03-15"_s);
    // Two flagged periods with 2 as the highest: January and February are closed for payroll,
    // while March, the starting month, stays open.
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_mend WHERE bflag_WA <> 0"_s), 2);
    EXPECT_EQ(count(u"SELECT max(iperiod) FROM GL_mend WHERE bflag_WA <> 0"_s), 2);
    // The portal gets the first day of the starting month, although the account itself keeps
    // 2024-03-15. Only the first ten characters are parsed, which drops a time part if the
    // database returns one.
    EXPECT_EQ(QDate::fromString(systemParameter(200).left(10), Qt::ISODate), QDate(2024, 3, 1));
    EXPECT_EQ(systemParameter(202), u"2"_s);

    // Start-up went on into the single category.
    const wj::shell::LoginContext& ctx = m_run->login();
    // ctx is a reference to the run's login, so the check of giBizDay further down sees what the
    // date command changes.
    EXPECT_TRUE(ctx.gbStartOk);
    EXPECT_TRUE(ctx.gbOnlyGrade);
    EXPECT_TRUE(ctx.gbGradeOpen);
    EXPECT_EQ(m_run->grade().cWjGradeNum, u"001"_s);
    wj::shell::MDIMain* main = run().mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->panelText(3), u"业务日期： 2024-03-15"_s);
    namespace h = wj::shell::hooks;
    for (const auto& hook : {h::NewGrade, h::OpenGrade, h::CloseGrade, h::DeleteGrade, h::MonthEnd, h::ReverseMonthEnd})
        EXPECT_TRUE(main->registry().has(hook)) << hook.name.toString().toStdString();

    // The business date changes through the main window's command.
    messages.expectDialog(u"frmChangeTime_q"_s, [](QDialog& d) {
        EXPECT_EQ(child<QLabel>(d, u"Label4"_s)->text(), u"当前已处理到 2024 年 03 月。"_s);
        // Only the day is replaced; the month stays March, so both the panel and the context must
        // show 2024-03-20.
        child<QLineEdit>(d, u"txtDay"_s)->setText(u"20"_s);
        click(d, u"cmdOK"_s);
        return d.result();
    });
    main->dispatcher().Run(u"mnuChangeTime"_s);
    EXPECT_EQ(main->panelText(3), u"业务日期： 2024-03-20"_s);
    EXPECT_EQ(ctx.giBizDay, 20);

    messages.expectDialog(u"frmKJYL"_s, [](QDialog& d) {
        auto& calendar = dynamic_cast<wj::shell::frmKJYL&>(d);
        // Row 12 is December, and its column 2 holds the period's last day.
        EXPECT_EQ(calendar.grid()->textMatrix(12, 2), u"2024.12.31"_s);
        return int(QDialog::Accepted);
    });
    main->dispatcher().Run(u"mnuCalen"_s);
    EXPECT_TRUE(messages.verify());
}

// Cancels on the second page, after one step forward, and expects that start-up fails and no
// account row was written.
TEST_P(AccountWizardTest, CancelStopsTheStartUp)
{
    messages.expectDialog(u"frmbXD_f"_s, [](QDialog& d) {
        click(d, u"cmdNext"_s);
        click(d, u"cmdCancel"_s);
        return d.result();
    });
    // The portal ends next: the operator is told why first.
    messages.expect(wj::shell::ModuleRun::accountNotSetUpText(), Answer::Ok)
        .withTitle(u"工资管理"_s);
    EXPECT_FALSE(run().SetCommandLine(commandLine()));
    EXPECT_FALSE(m_run->login().gbStartOk);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account"_s), 0);
    EXPECT_TRUE(messages.verify());
}

// Enters a start date after the login date, sees the wizard refuse it, corrects it and finishes in
// the same dialog.
TEST_P(AccountWizardTest, StartAfterTheLoginDateIsRefusedOnItsPage)
{
    bool stayed = false;
    messages.expectDialog(u"frmbXD_f"_s, [&stayed](QDialog& d) {
        auto& wizard = dynamic_cast<frmbXD_f&>(d);
        for (int i = 0; i < 3; ++i)
            click(d, u"cmdNext"_s);
        // The list begins with the login's month, so index 1 is April: 2024-04-01 lies after the
        // login date 2024-03-15 and is refused.
        child<QComboBox>(d, u"cboMonth"_s)->setCurrentIndex(1);
        child<QLineEdit>(d, u"txtDay"_s)->setText(u"01"_s);
        click(d, u"cmdNext"_s);
        // Recorded while the dialog is open, because it no longer exists when SetCommandLine
        // returns; the test checks the flag afterwards.
        stayed = wizard.page() == 3 && !wizard.finished() && d.result() != QDialog::Accepted;
        child<QComboBox>(d, u"cboMonth"_s)->setCurrentIndex(0);
        child<QLineEdit>(d, u"txtDay"_s)->setText(u"15"_s);
        click(d, u"cmdNext"_s);
        return d.result();
    });
    messages.expect(u"登录日期不能超前工资管理系统启用日期,请重新登录！"_s, Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"工资管理系统"_s);
    messages.expect(u"是否以 2024-03-15 为当前工资类别的启用日期？  "_s, Answer::Yes);
    EXPECT_TRUE(run().SetCommandLine(commandLine()));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(run().portalLogin()->isLoggedIn());
    EXPECT_TRUE(messages.verify());
}

// Declines the date for a single category, goes back and finishes with multiple categories. The
// account must then carry no trace of the declined choice: no single-category flag and no '001'
// row.
TEST_P(AccountWizardTest, MultipleCategoriesAfterASingleDeclinedWriteNoFirstCategory)
{
    messages.expectDialog(u"frmbXD_f"_s, [](QDialog& d) {
        for (int i = 0; i < 4; ++i)
            click(d, u"cmdNext"_s);
        // "No": back to the first page for multiple categories.
        for (int i = 0; i < 3; ++i)
            click(d, u"cmdPrev"_s);
        click(d, u"optMulti"_s);
        for (int i = 0; i < 4; ++i)
            click(d, u"cmdNext"_s);
        return d.result();
    });
    // The date question is expected once, from the declined single category; finishing with
    // multiple categories does not ask it.
    messages.expect(u"是否以 2024-03-15 为当前工资类别的启用日期？  "_s, Answer::No);
    messages.expect(u"未建立工资类别！"_s, Answer::Ok);
    // The chooser is closed without opening a category, which is why gbGradeOpen is false and the
    // run stays on '000' below.
    messages.expectDialog(u"frmBuildXD"_s, [](QDialog&) { return int(QDialog::Rejected); });
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    EXPECT_TRUE(messages.verify());

    const std::optional<wj::shell::AccountRow> account = wj::shell::readAccountRow(m_account, u"000"_s);
    ASSERT_TRUE(account);
    EXPECT_FALSE(account->bOnlyWjGrade);
    EXPECT_FALSE(wj::shell::readAccountRow(m_account, u"001"_s));
    const QMap<QString, int> rows = rowsOf(u"001"_s);
    EXPECT_EQ(rows.value(u"wa_state"_s), 12) << "'001' is seeded for the first category";
    // Three items here against six in the first test, because neither tax nor small change was
    // ticked.
    EXPECT_EQ(rows.value(u"wa_wjitem"_s), 3);
    EXPECT_FALSE(m_run->login().gbOnlyGrade);
    EXPECT_FALSE(m_run->login().gbGradeOpen);
    EXPECT_EQ(m_run->grade().cWjGradeNum, u"000"_s);
}

// Walks the wizard page by page without a start-up and checks its controls, the step pictures, the
// help ids and the choice it collects.
TEST_P(AccountWizardTest, PagesStepThroughTheirControls)
{
    frmbXD_f wizard(setupLogic(), m_ctx);
    EXPECT_EQ(wizard.windowTitle(), u"建立工资套"_s);
    // At 96 dpi one pixel is 15 twips, which gives 7215 / 15 = 481 by 4230 / 15 = 282; using the
    // window's own dpi keeps the check valid on other screens.
    EXPECT_EQ(wizard.size(), QSize(wj::ui::FlexGrid::twipsToPixels(7215, wizard.logicalDpiX()),
                                   wj::ui::FlexGrid::twipsToPixels(4230, wizard.logicalDpiY())));
    auto* title = child<QLabel>(wizard, u"lblTitle"_s);
    EXPECT_EQ(title->text(), u"欢迎进入衡川天地"_s);
    EXPECT_EQ(title->palette().color(QPalette::WindowText).red(), 0xd0);
    const QStringList captions = {u"参数设置"_s, u"扣税设置"_s, u"扣零设置"_s, u"人员编码"_s};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(child<QLabel>(wizard, u"lblStep%1"_s.arg(i + 1))->text(), captions[i]);
    EXPECT_EQ(child<QComboBox>(wizard, u"cboMoney"_s)->count(), 2);
    EXPECT_FALSE(child<QComboBox>(wizard, u"cboMoney"_s)->isEditable()) << "only the portal's currencies";
    auto* prev = child<QPushButton>(wizard, u"cmdPrev"_s);
    auto* next = child<QPushButton>(wizard, u"cmdNext"_s);
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_EQ(next->text(), u"下一步"_s);
    wizard.show();
    wj::test::screenshot(wizard, u"frmbXD_f"_s);

    // The current step blinks; the others keep their picture.
    EXPECT_EQ(wizard.stepTimer()->interval(), 300);
    EXPECT_TRUE(wizard.stepTimer()->isActive());
    // A step has three looks: lit while current, waiting before its turn and passed once left. The
    // images are kept so that each can be told from the others.
    const QImage lit = child<QLabel>(wizard, u"imgStep1"_s)->pixmap().toImage();
    const QImage waiting = child<QLabel>(wizard, u"imgStep2"_s)->pixmap().toImage();
    // Called directly, so the test does not have to wait for the 300 ms timer.
    wizard.tmrStep_Timer();
    EXPECT_NE(child<QLabel>(wizard, u"imgStep1"_s)->pixmap().toImage(), lit);
    EXPECT_EQ(child<QLabel>(wizard, u"imgStep2"_s)->pixmap().toImage(), waiting);

    next->click();
    EXPECT_EQ(wizard.page(), 1);
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_EQ(wizard.property("helpContextId").toInt(), 36010002);
    const QImage passed = child<QLabel>(wizard, u"imgStep1"_s)->pixmap().toImage();
    EXPECT_NE(passed, lit);
    EXPECT_NE(passed, waiting);

    next->click();
    EXPECT_EQ(wizard.property("helpContextId").toInt(), 36010003);
    auto* integer = child<QCheckBox>(wizard, u"chkInteger"_s);
    const QStringList units = {u"optYuan"_s, u"optJiao"_s, u"optFen"_s};
    // The units depend on chkInteger and stay disabled until it is ticked.
    for (const QString& u : units)
        EXPECT_FALSE(child<QRadioButton>(wizard, u)->isEnabled());
    integer->click();
    for (const QString& u : units)
        EXPECT_TRUE(child<QRadioButton>(wizard, u)->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(wizard, u"optJiao"_s)->isChecked());
    // Ticking preselects optJiao, which is 2, and optYuan is 1; after unticking, no unit is
    // checked and the value is 0.
    EXPECT_EQ(wizard.choice().roundingUnit, 2);
    integer->click();
    for (const QString& u : units) {
        EXPECT_FALSE(child<QRadioButton>(wizard, u)->isEnabled());
        EXPECT_FALSE(child<QRadioButton>(wizard, u)->isChecked());
    }
    EXPECT_EQ(wizard.choice().roundingUnit, 0);
    integer->click();
    child<QRadioButton>(wizard, u"optYuan"_s)->click();
    EXPECT_EQ(wizard.choice().roundingUnit, 1);
    wj::test::screenshot(wizard, u"frmbXD_f-page3"_s);

    next->click();
    EXPECT_EQ(wizard.page(), 3);
    EXPECT_EQ(next->text(), u"完成"_s);
    EXPECT_EQ(wizard.property("helpContextId").toInt(), 36010004);
    auto* length = child<QLineEdit>(wizard, u"txtPsnLen"_s);
    EXPECT_TRUE(length->isReadOnly());
    EXPECT_EQ(length->text(), u"10"_s);
    auto* upDown = child<wj::shell::UpDown>(wizard, u"UpDownPsnLen"_s);
    // 10 is the upper bound, so the click changes nothing.
    upDown->upButton()->click();
    EXPECT_EQ(length->text(), u"10"_s);
    // Twelve steps down from 10 would give -2; the control stops at its lower bound 1.
    for (int i = 0; i < 12; ++i)
        upDown->downButton()->click();
    EXPECT_EQ(length->text(), u"1"_s);
    EXPECT_EQ(wizard.choice().psnLen, 1);
    // From March to December that is 12 - 3 + 1 = 10 months: none before the business month is
    // offered.
    EXPECT_EQ(child<QComboBox>(wizard, u"cboMonth"_s)->count(), 10) << "March to December";
    wj::test::screenshot(wizard, u"frmbXD_f-page4"_s);

    prev->click();
    EXPECT_EQ(wizard.page(), 2);
    EXPECT_EQ(next->text(), u"下一步"_s);

    // Set to true first, so that finding it false proves that cancelling cleared it.
    m_ctx.gbStartOk = true;
    child<QPushButton>(wizard, u"cmdCancel"_s)->click();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_FALSE(wizard.finished());
    EXPECT_FALSE(m_ctx.gbStartOk);
    EXPECT_FALSE(wizard.stepTimer()->isActive());
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account"_s), 0);
}

TEST_P(AccountWizardTest, NoCurrencyKeepsTheFirstPage)
{
    // Both sources of a currency have to go: the rows of foreigncurrency and the local name. The
    // name must be cleared before setupLogic(), which copies it into the context.
    ASSERT_TRUE(m_account.execute(u"DELETE FROM foreigncurrency"_s));
    m_localName.clear();
    frmbXD_f wizard(setupLogic(), m_ctx);
    messages.expect(u"工资账币别不能为空，请输入工资账币别。"_s, Answer::Ok)
        .withIcon(Icon::Information)
        .withTitle(u"建立工资账"_s);
    click(wizard, u"cmdNext"_s);
    // The refused step leaves the wizard where it was, so the operator can still choose a currency
    // or cancel.
    EXPECT_EQ(wizard.page(), 0);
    EXPECT_EQ(wizard.property("helpContextId").toInt(), 36010002);
    EXPECT_TRUE(messages.verify());
}

// TEST_P only defines the tests; without this line none of them would be run against a database.
WJ_INSTANTIATE_DB_TEST(AccountWizardTest);

} // namespace
