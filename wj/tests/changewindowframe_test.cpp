// 工资变动 in the real main window: its toolbar runs the main window's
// commands on it, and the window menu arranges it without shrinking it.

#include "payroll/ui/frmmainwjbd_c.h"
#include "platform/ui/flexgrid.h"
#include "shell/ui/frmmessage.h"
#include "testsupport/screenshot.h"
#include "wj/registermodule.h"
#include "wj/tests/demomarchtest.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace wj {
namespace {

using namespace Qt::Literals::StringLiterals;

class ChangeWindowFrameTest : public test::DemoMarchTest
{
protected:
    void TearDown() override
    {
        if (m_run.mainWindow()) {
            // 工资变动 leaves by its own 退出: the main window's unload does not close it.
            messages.allowUnexpectedMessages(ui::MessageService::Answer::No);
            if (auto* change = m_run.mainWindow()->findChild<payroll::frmMainWjBD_c*>())
                if (QAction* exit = change->findChild<QAction*>(u"exit"_s))
                    exit->trigger();
            EXPECT_TRUE(m_run.LogOff());
        }
        test::DemoMarchTest::TearDown();
    }

    void trigger(const QString& menu)
    {
        QAction* action = m_run.mainWindow()->menuAction(menu);
        ASSERT_TRUE(action) << menu.toStdString();
        ASSERT_TRUE(action->isEnabled()) << menu.toStdString();
        action->trigger();
    }

    // 工资变动 through the menu and its wait message, maximised as it opens.
    payroll::frmMainWjBD_c* openChangeWindow()
    {
        makeAccount();
        {
            // 应发合计 from the pay: with a formula, the page edit is offered.
            db::SuiteDatabase account;
            EXPECT_TRUE(account.open(loginAt(u"setup"_s, u"sup"_s)->ConnectString()));
            EXPECT_TRUE(account.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, "
                                        "iFormulaNum) VALUES ('001', 1, '基本工资', 0)"_s));
        }
        start(m_run, [](shell::ModuleRun& run) { registerModule(run.registries()); });
        messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
            static_cast<shell::frmMessage&>(d).t1_Timer();
            return int(QDialog::Accepted);
        });
        trigger(u"mnuDataChange"_s);
        EXPECT_TRUE(messages.verify());
        return m_run.mainWindow()->findChild<payroll::frmMainWjBD_c*>();
    }

    shell::ModuleRun m_run;
};

WJ_INSTANTIATE_DB_TEST(ChangeWindowFrameTest);

// The toolbar's 编辑 opens the page edit on the current person, as the
// right-click 页编辑 does.
TEST_P(ChangeWindowFrameTest, TheToolbarsEditButtonOpensThePageEdit)
{
    payroll::frmMainWjBD_c* change = openChangeWindow();
    ASSERT_TRUE(change);
    change->wjbFlex()->setRow(2);
    auto* edit = change->findChild<QAction*>(u"DataInput"_s);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(edit->isEnabled());
    auto* button = qobject_cast<QToolButton*>(change->findChild<QToolBar*>()->widgetForAction(edit));
    ASSERT_TRUE(button);
    QString shown;
    messages.expectDialog(u"frmDataInput"_s, [&shown](QDialog& d) {
        if (auto* name = d.findChild<QLabel*>(u"lblPsnName"_s))
            shown = name->text();
        return int(QDialog::Rejected);
    });
    button->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(shown, u"赵丽"_s) << "the person of the current row";
}

// 窗口 → 桌面 leaves 工资变动 as it was, maximised in front; 层叠 and 平铺
// never make it smaller than a business window's least size, where its
// toolbar and grid still show.
TEST_P(ChangeWindowFrameTest, TheWindowMenuNeverShrinksTheChangeWindow)
{
    payroll::frmMainWjBD_c* change = openChangeWindow();
    ASSERT_TRUE(change);
    auto* sub = qobject_cast<QMdiSubWindow*>(change->parentWidget());
    ASSERT_TRUE(sub && sub->isMaximized());
    QMdiArea* area = m_run.mainWindow()->mdiArea();
    const QRect maximised = sub->geometry();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(m_run.mainWindow()->desktopVisible() ? "desktop hidden" : "desktop shown");
        trigger(u"mnuDiskTopDisp"_s);
        QApplication::processEvents();
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->geometry(), maximised);
        EXPECT_EQ(area->currentSubWindow(), sub);
    }
    const QSize least(ui::FlexGrid::twipsToPixels(6000, change->logicalDpiX()),
                      ui::FlexGrid::twipsToPixels(3000, change->logicalDpiY()));
    for (const QString& menu : {u"mnuCascade"_s, u"mnuTileHorizontal"_s, u"mnuTileVertical"_s}) {
        SCOPED_TRACE(menu.toStdString());
        trigger(menu);
        QApplication::processEvents();
        EXPECT_GE(change->width(), least.width());
        EXPECT_GE(change->height(), least.height());
        EXPECT_TRUE(change->wjbFlex()->isVisible());
        test::screenshot(*m_run.mainWindow(), u"change-window-"_s + menu);
        sub->showMaximized();
    }
}

} // namespace
} // namespace wj
