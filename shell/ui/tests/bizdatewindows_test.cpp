/*
 * Drives the business date dialog and the accounting calendar window as an operator would, through
 * child widgets found by object name. The fixture logs in, opens the demo account, starts the
 * portal services and builds the one BizDateChange that the dialogs work on. What a test did is
 * then read from three places: the dialog's own fields and result, the date in ctx, and the status
 * texts the panel writer leaves in panels.
 */
#include "platform/portal/portallogin.h"
#include "platform/portal/portalservices.h"
#include "platform/suite/demodata.h"
#include "platform/ui/flexgrid.h"
#include "shell/accountschema.h"
#include "shell/bizdate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/frmkjyl.h"
#include "shell/ui/messagenotifier.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "shell/portalcalendar.h"

#include "shell/tests/demoaccount.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {


// "sup" in the demo account of 2024 on 2024-03-15, no category open; the
// dialog's notices go through the scripted message service.
class BizDateWindowsTest : public wj::test::PortalTest
{
protected:
    // The order matters: the account is opened through the login, and the services need both. A
    // failed step ends the set-up through ASSERT, so m_change stays null and the test body does
    // not run. The date is set in ctx by hand, so each test starts from 2024-03-15.
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_login = loginAt(u"pc1"_s, u"sup"_s);
        ASSERT_TRUE(m_login && m_login->isLoggedIn());
        ASSERT_TRUE(wj::test::openDemoAccount(*m_login, m_account));
        ASSERT_TRUE(m_services.Init(*m_login, m_account));
        ctx.giBizYear = 2024;
        ctx.giBizMonth = 3;
        ctx.giBizDay = 15;
        ctx.giAccYear = 2024;
        ctx.giPeriod = 3;
        ctx.giMonth = 3;
        // ctx goes in twice because LoginContext serves both as the session and as the run state.
        m_change = std::make_unique<BizDateChange>(m_account, ctx, ctx, grade, *m_login, m_services, calendar, notifier);
        m_change->setPanelWriter([this](int panel, const QString& text) { panels[panel] = text; });
    }
    // Takes things down in reverse order: m_change was built on the services, the account and the
    // login, so it goes first. This also runs after a set-up that stopped early, hence the check
    // of m_login.
    void TearDown() override
    {
        m_change.reset();
        m_services.Terminate();
        m_account.close();
        if (m_login)
            m_login->ExitLogin();
        PortalTest::TearDown();
    }

    // Searches the whole widget tree below the window. A missing name is reported by name but does
    // not stop the test here, and null is returned.
    template <class W>
    static W* child(QWidget& window, const QString& name)
    {
        W* w = window.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static void click(QWidget& window, const QString& upDown, bool up, int times = 1)
    {
        auto* control = child<UpDown>(window, upDown);
        for (int i = 0; i < times; ++i)
            (up ? control->upButton() : control->downButton())->click();
    }
    static void screenshot(QWidget& window, const QString& name)
    {
        window.show();
        wj::test::screenshot(window, name);
    }

    std::unique_ptr<wj::portal::PortalLogin> m_login;
    wj::db::SuiteDatabase m_account;
    wj::portal::PortalServices m_services;
    // Declared after m_services, which it is built from; members are constructed in this order.
    PortalCalendar calendar{m_services};
    LoginContext ctx;
    Grade grade;
    MessageServiceNotifier notifier;
    wj::test::ScriptedMessageService messages;
    // The last text written to each status panel, by panel number; it stays empty as long as
    // nothing was written.
    QMap<int, QString> panels;
    std::unique_ptr<BizDateChange> m_change;
};

TEST_P(BizDateWindowsTest, ChangeTimeShowsTheDateAndStepsWithinItsLimits)
{
    frmChangeTime_q dialog(*m_change);
    EXPECT_EQ(dialog.windowTitle(), u"更换业务时间"_s);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a fixed border";
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    auto* year = child<QLineEdit>(dialog, u"txtYear"_s);
    auto* month = child<QLineEdit>(dialog, u"txtMonth"_s);
    EXPECT_EQ(year->text(), u"2024"_s);
    EXPECT_EQ(month->text(), u"3"_s);
    EXPECT_EQ(child<QLineEdit>(dialog, u"txtDay"_s)->text(), u"15"_s);
    EXPECT_TRUE(year->isReadOnly());
    EXPECT_FALSE(month->isReadOnly()) << "a month is typed as well as stepped";
    EXPECT_TRUE(child<QLabel>(dialog, u"Label4"_s)->text().isEmpty());
    EXPECT_EQ(child<QPushButton>(dialog, u"cmdOK"_s)->text(), u"确认"_s);
    EXPECT_EQ(child<QPushButton>(dialog, u"cmdCancel"_s)->text(), u"取消"_s);
    screenshot(dialog, u"frmChangeTime_q"_s);

    // 3 and ten steps up would be 13; the month stops at 12 and does not wrap into the next year.
    // Thirteen steps down from there stop at 1 in the same way.
    click(dialog, u"UpDownMonth"_s, true, 10);
    EXPECT_EQ(month->text(), u"12"_s);
    click(dialog, u"UpDownMonth"_s, false, 13);
    EXPECT_EQ(month->text(), u"1"_s);
    // Read-only keeps the keyboard out, but setText still works, which puts the year next to its
    // limit: 2099 and three steps up give 2100, and below, 1901 and three steps down give 1900.
    year->setText(u"2099"_s);
    click(dialog, u"UpDownYear"_s, true, 3);
    EXPECT_EQ(year->text(), u"2100"_s);
    year->setText(u"1901"_s);
    click(dialog, u"UpDownYear"_s, false, 3);
    EXPECT_EQ(year->text(), u"1900"_s);
}

TEST_P(BizDateWindowsTest, RefusalKeepsTheDialogOpenWithTheCaretWhereTheFaultIs)
{
    frmChangeTime_q dialog(*m_change);
    dialog.show();
    child<QLineEdit>(dialog, u"txtMonth"_s)->setText(u"2"_s);
    auto* day = child<QLineEdit>(dialog, u"txtDay"_s);
    // February 2024 has 29 days, so the 30th is refused and the 29th, tried further down, is
    // accepted.
    day->setText(u"30"_s);
    // The answer must be scripted before the click, since the message comes up while the click is
    // being handled.
    messages.expect(u"日期输入不合法，请重新输入。  "_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资管理"_s);
    child<QPushButton>(dialog, u"cmdOK"_s)->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), day);
    EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor) << "the pointer is back";
    // The refusal comes before the session is touched: the month is still March although the field
    // says 2.
    EXPECT_EQ(ctx.giMonth, 3);

    // Only the day is corrected; the typed month has to survive the refusal for February to be
    // taken here.
    day->setText(u"29"_s);
    child<QPushButton>(dialog, u"cmdOK"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ctx.giMonth, 2);
    EXPECT_EQ(panels.value(3), u"业务日期： 2024-02-29"_s);
}

TEST_P(BizDateWindowsTest, ATypedMonthIsTakenAndOnlyDigitsGoIn)
{
    frmChangeTime_q dialog(*m_change);
    dialog.show();
    auto* month = child<QLineEdit>(dialog, u"txtMonth"_s);
    month->setFocus();
    month->selectAll();
    // With the old 3 selected, the letter is dropped and the 7 replaces the selection.
    QTest::keyClicks(month, u"a7"_s);
    EXPECT_EQ(month->text(), u"7"_s);
    // The caret stands behind the 7, so the 1 makes 71 and the 2 no longer fits. The backspace
    // then leaves 7, a month that can be confirmed.
    QTest::keyClicks(month, u"12"_s);
    EXPECT_EQ(month->text(), u"71"_s) << "two digits at most";
    QTest::keyClick(month, Qt::Key_Backspace);
    screenshot(dialog, u"frmChangeTime_q-typed"_s);
    child<QPushButton>(dialog, u"cmdOK"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ctx.giMonth, 7);
    EXPECT_EQ(panels.value(3), u"业务日期： 2024-07-15"_s);
}

TEST_P(BizDateWindowsTest, CancelChangesNothing)
{
    frmChangeTime_q dialog(*m_change);
    child<QLineEdit>(dialog, u"txtMonth"_s)->setText(u"6"_s);
    child<QPushButton>(dialog, u"cmdCancel"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(ctx.giMonth, 3);
    // Both the month worked in and the month of the business date are checked, and the empty
    // panels show that the writer was not called either.
    EXPECT_EQ(ctx.giBizMonth, 3);
    EXPECT_TRUE(panels.isEmpty());
}

TEST_P(BizDateWindowsTest, CalendarListsTheTwelvePeriods)
{
    frmKJYL window(m_services.Calendar());
    EXPECT_EQ(window.windowTitle(), u"会计日历"_s);
    wj::ui::FlexGrid* grid = window.grid();
    // One heading row and twelve periods, so the row number equals the period number: row 2 is
    // February with its leap day, row 12 is December.
    ASSERT_EQ(grid->rows(), 13);
    ASSERT_EQ(grid->cols(), 3);
    EXPECT_EQ(grid->textMatrix(0, 0), u"期间"_s);
    EXPECT_EQ(grid->textMatrix(0, 1), u"开始日期"_s);
    EXPECT_EQ(grid->textMatrix(0, 2), u"结束日期"_s);
    EXPECT_EQ(grid->textMatrix(2, 0), u"02"_s);
    EXPECT_EQ(grid->textMatrix(2, 2), u"2024.02.29"_s);
    EXPECT_EQ(grid->textMatrix(12, 1), u"2024.12.01"_s);
    const int dpi = grid->logicalDpiX();
    // Widths are given in twips, 1440 to the inch: at 96 dpi, 500 twips are about 33 pixels and
    // 1080 are 72. They are lower bounds, as a wider font may need more.
    EXPECT_GE(grid->columnWidth(0), wj::ui::FlexGrid::twipsToPixels(500, dpi));
    EXPECT_GE(grid->columnWidth(2), wj::ui::FlexGrid::twipsToPixels(1080, dpi));
    EXPECT_GT(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(u"2024.02.29"_s)) << "no date is cut short";
    // The current cell starts on the first period, below the heading row.
    EXPECT_EQ(grid->row(), 1);
    EXPECT_EQ(grid->col(), 1);
    auto* exit = child<QPushButton>(window, u"Command1"_s);
    EXPECT_EQ(exit->text(), u"退出"_s);
    EXPECT_TRUE(exit->isDefault());
    screenshot(window, u"frmKJYL"_s);
    exit->click();
    EXPECT_FALSE(window.isVisible());
}

// The TEST_P bodies above run only through this instantiation, once for each parameter it
// supplies.
WJ_INSTANTIATE_DB_TEST(BizDateWindowsTest);

} // namespace
