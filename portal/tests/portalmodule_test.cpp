// The portal's window beside the running module: a window of its own, to
// which none of the module's questions is modal.
#include "payroll/ui/frmmainwjbd_c.h"
#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"
#include "portal/portalwindow.h"
#include "shell/portalports.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"
#include "testsupport/monthmarks.h"
#include "testsupport/screenshot.h"
#include "wj/registermodule.h"
#include "wj/productfacade.h"
#include "wj/tests/demomarchtest.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>

namespace wj {
namespace {

using namespace Qt::Literals::StringLiterals;

// What the module mirrors reaches the portal's window, as clsProductFacade hands it over.
class WindowMirror final : public shell::MenuMirror
{
public:
    explicit WindowMirror(portal::PortalWindow& window) : m_window(window) {}
    void SetMenuVisible(const QString& functionId, bool enabled) override
    {
        m_window.SetMenuVisible(functionId, enabled);
    }

private:
    portal::PortalWindow& m_window;
};

// The demo month of 001 with several categories allowed, March not
// calculated yet; the portal's window, and the module logged on to 001
// through the start-up's chooser.
class PortalModuleTest : public test::DemoMarchTest
{
protected:
    void TearDown() override
    {
        portal::PortalLogin::setLoginDialog({});
        test::DemoMarchTest::TearDown();
    }

    void start(shell::ModuleRun& run, portal::PortalWindow& portalWindow)
    {
        {
            db::SuiteDatabase account;
            ASSERT_TRUE(account.open(loginAt(u"setup"_s, u"sup"_s)->ConnectString()));
            ASSERT_TRUE(account.execute(u"UPDATE WA_account SET bOnlyWjGrade = 0"_s));
            // As the category's wizard leaves it.
            ASSERT_TRUE(shell::seedCalcState(account, u"001"_s).ok());
        }
        portalWindow.setModule(
            {[&run](const QString& id) { run.CallFunction(id); }, [&run] { return run.LogOff(); }, {}});
        portalWindow.show();
        messages.expectDialog(u"frmBuildXD"_s, openTheOnlyCategory);
        test::DemoMarchTest::start(run, [](shell::ModuleRun& r) { registerModule(r.registries()); });
        ASSERT_TRUE(messages.verify());
        ASSERT_TRUE(run.login().gbGradeOpen);
    }

    // The next prompt put on the screen by the real message service, as the
    // program has it (the scripted one is back once it is answered): whileUp
    // runs while the box is up, then the box is answered with `button`.
    // False when no message box came.
    bool onTheScreen(QObject& context, const std::function<void()>& prompt, QMessageBox::StandardButton button,
                     const std::function<void(QMessageBox&)>& whileUp)
    {
        ui::QtMessageService screen;
        const QByteArray unattended = qgetenv("WJ_UNATTENDED");
        qunsetenv("WJ_UNATTENDED");
        ui::MessageService::setCurrent(&screen);
        const auto scripted = qScopeGuard([&] {
            ui::MessageService::setCurrent(&messages);
            if (!unattended.isNull())
                qputenv("WJ_UNATTENDED", unattended);
        });
        bool up = false;
        QTimer::singleShot(0, &context, [&] {
            const QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Whatever is seen, the box is answered: the rest is scripted.
            const auto answer = qScopeGuard([&] {
                ui::MessageService::setCurrent(&messages);
                if (box)
                    box->button(button)->click();
            });
            if (!box)
                return;
            up = true;
            whileUp(*box);
        });
        prompt();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return up;
    }

    // 工资变动 from the portal's tree, through its wait message.
    payroll::frmMainWjBD_c* openChangeWindow(shell::ModuleRun& run, portal::PortalWindow& portalWindow)
    {
        messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
            static_cast<shell::frmMessage&>(d).t1_Timer();
            return int(QDialog::Accepted);
        });
        portalWindow.run(u"WA0302"_s);
        EXPECT_TRUE(messages.verify());
        return run.mainWindow()->findChild<payroll::frmMainWjBD_c*>();
    }
};

WJ_INSTANTIATE_DB_TEST(PortalModuleTest);

// 工资变动 → 计算 → 退出: the question whether to sum is up, a real one, modal
// to the change window, and the portal's window still takes clicks. Its close
// box, 注销, 打开工资类别, 关闭工资类别 and 重新注册 all wait: nothing ends,
// closes or switches the category under the question, and the portal keeps
// the category's entries grey. Answered Yes, the month is summed, the window
// goes, and then the portal's close ends the run.
TEST_P(PortalModuleTest, NothingEndsUnderTheChangeWindowsExitQuestion)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    portal::PortalWindow portalWindow;
    WindowMirror mirror(portalWindow);
    shell::ModuleRun run;
    run.SetFrmProxy(&mirror);
    ASSERT_NO_FATAL_FAILURE(start(run, portalWindow));
    const QPointer<payroll::frmMainWjBD_c> change = openChangeWindow(run, portalWindow);
    ASSERT_TRUE(change);
    const QPointer<QWidget> frame = change->parentWidget();
    const QPointer<shell::MDIMain> main = run.mainWindow();
    change->findChild<QAction*>(u"calculate"_s)->trigger();
    ASSERT_TRUE(messages.verify());
    ASSERT_EQ(test::monthMarks(run.model(), u"001"_s, 3), u"1 0"_s);
    const auto portalOffers = [&portalWindow](const QString& functionId) {
        return !portalWindow.itemOf(functionId)->isDisabled();
    };
    ASSERT_FALSE(portalOffers(u"WA01012"_s));

    bool loginAsked = false;
    portal::PortalLogin::setLoginDialog([&loginAsked](portal::PortalLogin&, const QString&) {
        loginAsked = true;
        return false;
    });
    const struct
    {
        const char* what;
        std::function<void()> attempt;
    } attempts[] = {
        {"the portal window's close box", [&] { EXPECT_FALSE(portalWindow.close()); }},
        {"注销", [&] { EXPECT_FALSE(run.LogOff()); }},
        {"打开工资类别", [&] { portalWindow.run(u"WA01012"_s); }},
        {"关闭工资类别", [&] { portalWindow.run(u"WA01014"_s); }},
        {"重新注册", [&] { main->registry().call(shell::hooks::ReLogin); }},
    };
    const auto unchanged = [&] {
        EXPECT_TRUE(portalWindow.isVisible());
        ASSERT_TRUE(main && change && frame);
        EXPECT_EQ(run.mainWindow(), main.data());
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(change->isVisible());
        EXPECT_TRUE(run.login().gbGradeOpen);
        EXPECT_EQ(run.login().gGrade.cWjGradeNum, u"001"_s);
        EXPECT_TRUE(run.model().isOpen());
        EXPECT_FALSE(loginAsked);
        EXPECT_FALSE(portalOffers(u"WA01012"_s));
        EXPECT_FALSE(portalOffers(u"WA01014"_s));
    };

    // Answered Yes: the rest of the closing is scripted.
    const bool asked = onTheScreen(
        portalWindow, [&] { change->findChild<QAction*>(u"exit"_s)->trigger(); }, QMessageBox::Yes,
        [&](QMessageBox& box) {
            EXPECT_EQ(box.text(), u"数据发生变动后尚未进行汇总，是否进行汇总？ "_s);
            EXPECT_EQ(box.parentWidget(), change.data());
            EXPECT_EQ(box.windowModality(), Qt::WindowModal);
            test::screenshot(box, u"change-window-exit-question"_s);
            test::screenshot(portalWindow, u"portal-while-the-change-window-asks"_s);
            for (const auto& a : attempts) {
                SCOPED_TRACE(a.what);
                a.attempt();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                unchanged();
                EXPECT_EQ(QApplication::activeModalWidget(), &box);
            }
        });
    ASSERT_TRUE(asked);
    EXPECT_TRUE(messages.verify());

    // Answered: summed, the window gone, the category's entries back.
    EXPECT_EQ(test::monthMarks(run.model(), u"001"_s, 3), u"1 1"_s);
    EXPECT_GT(run.model().scalar(u"SELECT count(*) FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth = 3"_s)
                  .valueOr()
                  .toInt(),
              0);
    EXPECT_FALSE(change);
    EXPECT_TRUE(portalOffers(u"WA01012"_s));
    EXPECT_TRUE(portalOffers(u"WA01014"_s));
    EXPECT_TRUE(portalWindow.close());
    EXPECT_EQ(run.mainWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main);
}

// The module as the program loads it, libWj.so, beside the portal's window:
// while a question of the portal's own is up (建立年度账's), the module's
// windows are held as under a question of the module's, so its log-off (the
// portal's close, 注销) refuses to tear them down; once it is answered, the
// log-off goes through.
TEST_P(PortalModuleTest, ThePortalsQuestionHoldsTheLoadedModulesWindows)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    portal::PortalWindow portalWindow;
    clsProductFacade module;
    module.SetFrmProxy(&portalWindow);
    portalWindow.setModule(&module);
    portalWindow.show();
    ASSERT_TRUE(module.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
    const auto ended = qScopeGuard([&] {
        portalWindow.setModule(nullptr);
        module.LogOff();
    });
    ASSERT_TRUE(messages.verify());
    // Found by its class's name: the test's own copy of the module's classes is not the one loaded.
    QPointer<QWidget> main;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("wj::shell::MDIMain") && w->isVisible())
            main = w;
    ASSERT_TRUE(main);

    const bool asked = onTheScreen(portalWindow, [&] { portalWindow.makeNextYear(); }, QMessageBox::No,
                                   [&](QMessageBox& box) {
                                       EXPECT_EQ(box.text(), u"从2024年度建立账套[001]的2025年度账吗？"_s);
                                       EXPECT_FALSE(module.LogOff());
                                       EXPECT_FALSE(portalWindow.close());
                                       QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                                       EXPECT_TRUE(main && main->isVisible());
                                       EXPECT_EQ(module.CurrentLogin().accountId, u"001"_s);
                                   });
    ASSERT_TRUE(asked);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(portalWindow.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main);
}

} // namespace
} // namespace wj
