/*
 * Drives the payroll main window as a user and the portal would: its menus and their states, the
 * status bar, the stored placement, the child windows, unloading and the F1 help. The fixture
 * supplies the window and the login, category, gate and message doubles it works with. Tests set
 * the login and category values first and then call the menu functions that work out the item
 * states from them. Changes of activation and deferred deletions take effect through events, so
 * they are processed by hand before the next check. Unload ties the parts together: it closes the
 * child windows, stores the placement and runs the shutdown hook.
 */
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/stringtable.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/mdimain.h"
#include "testsupport/screenshot.h"
#include "testsupport/typing.h"
#include "uitestsupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStatusBar>

#include <QScreen>
#include <QKeyEvent>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using namespace wj::shell::test;
using wj::test::ScriptedMessageService;
using Answer = wj::ui::MessageService::Answer;

namespace {

// Reads a menu back as the list of its actions' object names, so that content and order are
// checked in one comparison.
class MDIMainTest : public MainWindowTest
{
protected:
    // The names under a menu, in order; separators included.
    static QStringList namesUnder(QMenu* menu)
    {
        // An action without an object name adds an empty string. The empty entries in the expected
        // popup lists stand for these places, so they must not be skipped here.
        QStringList names;
        for (QAction* a : menu->actions())
            names.append(a->objectName());
        return names;
    }
};

// A child window that may refuse to close, like a change window with unsaved edits.
class Child : public QWidget
{
public:
    // Once handed to the main window the object belongs to its frame and goes with it when the
    // frame closes.
    explicit Child(bool refuses) : refuse(refuses) {}
    void closeEvent(QCloseEvent* e) override
    {
        // Counted before the decision, so a refusal counts as having been asked too.
        ++asked;
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
    // Public because a test first lets the window refuse and then clears this to let the same
    // window go.
    bool refuse;
    int asked = 0;
};

TEST_F(MDIMainTest, MenusAreLaidOutAsDesignedWithTheirTexts)
{
    auto main = makeMain();
    struct MenuCase
    {
        QString menu;
        QStringList items;
    };
    // The whole menu bar in order, separators included. A hidden menu such as mnuEdit still has
    // its place and its items here; visibility is checked further down.
    const QList<MenuCase> bar = {
        {u"mnuFile"_s,
         {u"mnuNew"_s, u"mnuOpen"_s, u"mnuClose"_s, u"line0"_s, u"mnuRelease"_s, u"line1"_s, u"mnuChange"_s,
          u"mnuChangeTime"_s, u"Line20"_s, u"mnuPageSetup"_s, u"mnuPrint"_s, u"mnuPreview"_s, u"mnuTrans"_s,
          u"Line2"_s, u"mnuReLogin"_s, u"mnuPay"_s, u"mnuExit"_s}},
        {u"mnuEdit"_s, {u"mnuLocate"_s, u"mnuFilter"_s, u"mnuReplace"_s}},
        {u"mnuSet"_s,
         {u"mnuDeptSel"_s, u"Line15"_s, u"mnuGradeSet"_s, u"mnuAppendSet"_s, u"mnuItemSet"_s, u"mnuBNameSet"_s,
          u"Line4"_s, u"mnuAuthSet"_s, u"Line50"_s, u"mnuPsn"_s, u"line14"_s, u"mnuMainTain"_s}},
        {u"mnuBusiness"_s,
         {u"mnuDataChange"_s, u"mnuMoney"_s, u"mnuSDS"_s, u"mnuBankSend"_s, u"mnuFT"_s, u"Line16"_s,
          u"mnuMonthHandle"_s, u"mnuReSettle"_s}},
        {u"mnuSearch"_s,
         {u"mnuTableManager"_s, u"Line7"_s, u"mnuReport"_s, u"MWjFxb"_s, u"mnuUserTable"_s, u"Line8"_s,
          u"mnuPZFind"_s}},
        {u"mnuTools"_s,
         {u"mnuDataReceive"_s, u"Line9"_s, u"mnuPsnCopy"_s, u"Line10"_s, u"mnuGather"_s, u"line11"_s,
          u"mnuNoteBook"_s, u"mnuCalc"_s, u"mnuCalen"_s}},
        {u"mnuSystem"_s, {}},
        {u"mnuWindows"_s,
         {u"mnuTileHorizontal"_s, u"mnuTileVertical"_s, u"mnuCascade"_s, u"mnuArrangeIcon"_s, u"Line21"_s,
          u"mnuDiskTopDisp"_s, u"MnuStateBar"_s}},
        {u"mnuHelp"_s, {u"mnuML"_s, u"mnuIndex"_s, u"Line22"_s, u"mnuWeb"_s, u"Line23"_s, u"mnuAbout"_s}},
    };
    QStringList topNames;
    for (const MenuCase& c : bar) {
        topNames.append(c.menu);
        QAction* top = main->menuAction(c.menu);
        ASSERT_NE(top, nullptr) << c.menu.toStdString();
        EXPECT_EQ(namesUnder(top->menu()), c.items) << c.menu.toStdString();
    }
    // Looks the first menu up through the bar itself as well, so that the menu found by name is
    // shown to be the one on the bar.
    EXPECT_EQ(namesUnder(qobject_cast<QMenu*>(main->menuBar()->actions().first()->menu())), bar[0].items);
    QStringList barNames;
    for (QAction* a : main->menuBar()->actions())
        barNames.append(a->objectName());
    EXPECT_EQ(barNames, topNames);

    // Holds popups and the submenus inside them side by side; each submenu is named by the action
    // that opens it.
    const QList<MenuCase> popups = {
        {u"popper"_s, {u"mnuAddPsn"_s, u"mnuDelPsn"_s, {}, u"mnuPsnEdit"_s, {}, u"mnuPsnRefresh"_s}},
        {u"popper1"_s,
         {u"mnuItemSet1"_s, {}, u"mnuPageEdit"_s, u"mnuCount"_s, u"mnuDoSum"_s, u"mnuItemFilter"_s, u"mnuRefresh"_s,
          u"mnuDynCal"_s, u"mnuSort"_s}},
        {u"mnuSort"_s, {u"mnuSortPsn"_s, u"mnuSortName"_s, u"mnuSortDept"_s, u"mnuSortSel"_s}},
        {u"mnuSortSel"_s, {u"mnuSortAsc"_s, u"mnuSortDes"_s}},
        {u"mnuSortDept"_s, {u"mnuSortDeptAsc"_s, u"mnuSortDeptDes"_s}},
        {u"popper2"_s, {u"mnuSelMoney"_s}},
        {u"popper3"_s, {u"MWjPSbb"_s, u"MWjPSlb"_s}},
        {u"popper4"_s, {u"MWjBankDf"_s, u"MWjBankfile"_s, u"MWjBankDisk"_s}},
        {u"popper5"_s, {u"mnuZD"_s, u"mnuWjKM"_s, u"mnuFLFKM"_s, u"mnuJTBL"_s, u"mnuKMSet"_s}},
        {u"popper7"_s, {u"mnuJKAddPsn"_s, u"mnuJKDelPsn"_s, u"mnuDataIn"_s, u"mnuDateOut"_s}},
        {u"popper9"_s, {u"mnuBigtbr"_s}},
        {u"popper10"_s, {u"mnuTableSort"_s}},
        {u"mnuTableSort"_s, {u"mnuSortFix1"_s, u"mnuSortFix2"_s, u"mnuSortTableSel"_s}},
        {u"mnuSortFix1"_s, {u"mnuSortFix1Asc"_s, u"mnuSortFix1Des"_s}},
        {u"mnuSortFix2"_s, {u"mnuSortFix2Asc"_s, u"mnuSortFix2Des"_s}},
        {u"mnuSortTableSel"_s, {u"mnuSortTableAsc"_s, u"mnuSortTableDes"_s}},
    };
    for (const MenuCase& c : popups) {
        QMenu* menu = main->popupMenu(c.menu);
        // A submenu is not known as a popup of its own, so its menu is taken from the action of
        // that name. If neither exists the pointer is null and the test stops there.
        if (!menu)
            menu = main->menuAction(c.menu) ? main->menuAction(c.menu)->menu() : nullptr;
        ASSERT_NE(menu, nullptr) << c.menu.toStdString();
        EXPECT_EQ(namesUnder(menu), c.items) << c.menu.toStdString();
    }
    // The popup numbers have gaps: asking for one that does not exist gives null, not an empty
    // menu.
    EXPECT_EQ(main->popupMenu(u"popper6"_s), nullptr);

    // Texts, shortcuts, hidden items and check marks.
    struct ItemCase
    {
        QString name;
        QString text;
        QString shortcut;
        bool visible;
        int checked; // -1: no check mark
    };
    // The texts are compared to the letter, including the blank that some of them end with and the
    // square brackets of mnuPageSetup.
    const QList<ItemCase> items = {
        {u"mnuFile"_s, u"文件(&F)"_s, {}, true, -1},
        {u"mnuNew"_s, u"新建工资类别(&N)..."_s, u"Ctrl+N"_s, true, -1},
        {u"mnuOpen"_s, u"打开工资类别(&O)..."_s, u"Ctrl+O"_s, true, -1},
        {u"mnuChange"_s, u"更换操作员(&H) "_s, {}, false, -1},
        {u"mnuPageSetup"_s, u"打印设置[&U]"_s, {}, true, -1},
        {u"mnuPrint"_s, u"打印(&P)"_s, u"Ctrl+P"_s, false, -1},
        {u"mnuPreview"_s, u"打印预览(&V)"_s, {}, false, -1},
        {u"mnuTrans"_s, u"数据输出(&T)"_s, {}, false, -1},
        {u"mnuPay"_s, u"个人纳税所得申报表(&Y)"_s, {}, true, -1},
        {u"mnuEdit"_s, u"编辑(&E)"_s, {}, false, -1},
        {u"mnuAuthSet"_s, u"权限设置(&S)"_s, {}, true, -1},
        {u"mnuMainTain"_s, u"选项(&M) "_s, {}, true, -1},
        {u"mnuReSettle"_s, u"反结账(&J)"_s, {}, true, -1},
        {u"mnuSearch"_s, u"统计分析(&Q) "_s, {}, true, -1},
        {u"mnuUserTable"_s, u"自定义表(&U) "_s, {}, false, -1},
        {u"mnuNoteBook"_s, u"记事簿(&N)"_s, u"F11"_s, true, -1},
        {u"mnuCalc"_s, u"计算器(&C) "_s, u"F9"_s, true, -1},
        {u"mnuCalen"_s, u"会计日历(&D) "_s, u"F7"_s, true, -1},
        {u"mnuSystem"_s, u"系统维护(&M) "_s, {}, false, -1},
        {u"mnuDiskTopDisp"_s, u"桌面(&D)"_s, {}, true, 0},
        {u"MnuStateBar"_s, u"状态栏(&S)"_s, {}, true, 1},
        {u"mnuIndex"_s, u"索引(&S)"_s, {}, false, -1},
        {u"mnuAbout"_s, u"关于衡川工资系统(&A)"_s, {}, true, -1},
        {u"mnuDynCal"_s, u"动态计算(&L)"_s, {}, true, 0},
        {u"mnuSortPsnAsc"_s, u"升序排列"_s, {}, true, -1},
        {u"mnuWjKM"_s, u"应付工资科目(&G)"_s, {}, false, -1},
        {u"mnuKMSet"_s, u"科目设置(&I)"_s, {}, true, -1},
        {u"mnuBigtbr"_s, u"文本标识(&T)"_s, {}, true, 1},
    };
    for (const ItemCase& c : items) {
        SCOPED_TRACE(c.name.toStdString());
        QAction* a = main->menuAction(c.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), c.text);
        // The portable form spells shortcuts the same way on each platform and in each language,
        // so Ctrl+N can be compared as text.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), c.shortcut);
        EXPECT_EQ(a->isVisible(), c.visible);
        EXPECT_EQ(a->isCheckable(), c.checked >= 0);
        // The state is compared just for items that have a check mark; for the others -1 has
        // already required that they cannot be checked.
        if (c.checked >= 0) {
            EXPECT_EQ(a->isChecked(), c.checked == 1);
        }
    }
    for (const QString& sep : {u"line0"_s, u"Line16"_s, u"Line23"_s})
        EXPECT_TRUE(main->menuAction(sep)->isSeparator()) << sep.toStdString();
    // Nothing is left showing a bare text number.
    for (QAction* a : main->findChildren<QAction*>()) {
        // A caption still holding the number of its text would convert to an integer. Going over
        // all the actions also catches items that are missing from the table above.
        bool isNumber = false;
        a->text().toInt(&isNumber);
        EXPECT_FALSE(isNumber) << a->objectName().toStdString() << " shows " << a->text().toStdString();
    }
    EXPECT_EQ(resStringCount(), 98);
}

TEST_F(MDIMainTest, MenuStatesReachTheWindowsMenusAndThePortal)
{
    auto main = makeMain();
    // Both values are set before the call that derives the states. Month 12 is what makes the
    // year-end item usable while no category is open.
    login.giPeriod = login.giMonth = 12;
    main->menus().SetNoGradeMenus();
    EXPECT_FALSE(main->menuAction(u"mnuPsn"_s)->isEnabled());
    // With no category open it is the year-end, shown, and in December usable.
    EXPECT_TRUE(main->menuAction(u"mnuMonthHandle"_s)->isVisible());
    EXPECT_TRUE(main->menuAction(u"mnuMonthHandle"_s)->isEnabled());
    EXPECT_EQ(main->menuAction(u"mnuDeptSel"_s)->text(), u"部门设置(&C)"_s);
    EXPECT_EQ(main->menuAction(u"mnuMonthHandle"_s)->text(), u"年末处理(&M)"_s);
    // The states do not stop at the window's own menus: the double standing for the portal must
    // have been told as well.
    EXPECT_FALSE(mirror.calls.isEmpty());

    // With a category open, current month 3 and last month 2, the same item turns from year-end
    // into month-end, so its text has to be set again and not just its state.
    login.giMonth = 3;
    grade.iLastMonth = 2;
    main->menus().SetGradeMenus();
    EXPECT_TRUE(main->menuAction(u"mnuPsn"_s)->isEnabled());
    EXPECT_TRUE(main->menuAction(u"mnuMonthHandle"_s)->isVisible());
    EXPECT_EQ(main->menuAction(u"mnuMonthHandle"_s)->text(), u"月末处理(&M)"_s);

    // A command whose item is disabled answers the portal with its notice.
    main->menus().LockExclusiveMenus(u"Data"_s);
    messages.expect(u"由于互斥功能正在运行或者系统相关设置步骤未完成，此功能暂时不可用。"_s, Answer::Ok)
        .withTitle(::testing::Eq(u"企业门户"_s))
        .withIcon(wj::ui::MessageService::Icon::Information);
    // The portal's call goes through the same item state as a click would: with the lock in place
    // the notice appears and the gate is never asked to begin.
    main->CallExec(u"WA0301"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(gate.begun.isEmpty());
}

TEST_F(MDIMainTest, WaitMessageLoadsTheWindowOfItsJob)
{
    auto main = makeMain();
    QStringList opened;
    // Both hooks write to one list, so the final comparison also proves the order: the cash list
    // loads while the message is up, the denominations follow it.
    main->registry().add(hooks::CashList, [&opened] { opened << u"frmfq_x"_s; });
    main->registry().add(hooks::Denominations, [&opened, &main] {
        // The denominations are shown after the message has closed.
        const auto* message = main->findChild<QDialog*>(u"frmMessage"_s);
        // The closed dialog can still be found under the main window at this point, and its result
        // tells that it had ended before this hook ran.
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->result(), QDialog::Accepted);
        opened << u"frmfqpme_x"_s;
    });
    QString shownText;
    messages.expectDialog(u"frmMessage"_s, [&shownText](QDialog& d) {
        shownText = d.findChild<QLabel*>(u"lblMsg"_s)->text();
        // Calls the timer's handler directly, so the job runs at once and the test does not depend
        // on time passing. The dialog's own result is returned, which hands on whatever the
        // handler left there.
        static_cast<frmMessage&>(d).t1_Timer();
        return d.result();
    });
    main->CallExec(u"WA0303"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(shownText, u"      系统正在载入数据，请等待...  "_s);
    EXPECT_EQ(opened, (QStringList{u"frmfq_x"_s, u"frmfqpme_x"_s}));
    EXPECT_EQ(gate.begun, QStringList{u"WA0303"_s});
    // After the work is done the item stays disabled, because the window that was opened still
    // holds the menus.
    EXPECT_FALSE(main->menuAction(u"mnuMoney"_s)->isEnabled()) << "the business window holds the menus";
}

TEST_F(MDIMainTest, StatusPanelsAndTheDesktopToggle)
{
    auto main = makeMain();
    QStatusBar* bar = main->findChild<QStatusBar*>(u"sbStatusBar"_s);
    ASSERT_NE(bar, nullptr);
    // The pattern accepts one digit after the name, so other labels in the bar are not counted.
    EXPECT_EQ(bar->findChildren<QLabel*>(QRegularExpression(u"^sbPanel\\d$"_s)).size(), 5);
    main->setPanelText(1, u"账套：(001)演示账套"_s);
    main->setPanelText(3, u"业务日期： 2025-05-15"_s);
    EXPECT_EQ(main->panelText(1), u"账套：(001)演示账套"_s);
    // The last ten characters are the date in the form year-month-day; the label before it may
    // vary without harm.
    EXPECT_EQ(main->panelText(3).right(10), u"2025-05-15"_s);
    EXPECT_EQ(main->panelText(5), u"【衡川软件】"_s);
    EXPECT_FALSE(main->panelText(4).isEmpty()) << "the clock";

    // The desktop starts hidden whatever the stored switch says.
    EXPECT_FALSE(main->desktopVisible());
    // The switch and what is seen differ at the start: the switch is on while the desktop is
    // hidden. The first toggle brings them together, and from then on they change as one.
    EXPECT_TRUE(main->showDesk());
    QLabel* panel5 = bar->findChild<QLabel*>(u"sbPanel5"_s);
    // Sends just the release of the left button, which is enough for the panel to react. sendEvent
    // returns after the handler has run, so the result can be checked straight away.
    const auto click = [](QWidget* w) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    };
    click(panel5);
    EXPECT_TRUE(main->desktopVisible());
    EXPECT_TRUE(main->showDesk());
    EXPECT_TRUE(main->menuAction(u"mnuDiskTopDisp"_s)->isChecked());
    // The menu item undoes what the click on panel 5 did, so both ways lead to the same toggle and
    // keep the same check mark.
    main->menuAction(u"mnuDiskTopDisp"_s)->trigger();
    EXPECT_FALSE(main->desktopVisible());
    EXPECT_FALSE(main->showDesk());
    EXPECT_FALSE(main->menuAction(u"mnuDiskTopDisp"_s)->isChecked());
    // Other panels do nothing.
    click(bar->findChild<QLabel*>(u"sbPanel2"_s));
    EXPECT_FALSE(main->desktopVisible());

    // Needed for the checks below: a child widget does not count as visible until its window is
    // shown, however its own state is set.
    main->show();
    main->menuAction(u"MnuStateBar"_s)->trigger();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(main->menuAction(u"MnuStateBar"_s)->isChecked());
    main->menuAction(u"MnuStateBar"_s)->trigger();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(main->menuAction(u"MnuStateBar"_s)->isChecked());
}

TEST_F(MDIMainTest, PlacementIsKeptPerUserInTwips)
{
    {
        auto main = makeMain();
        // A twip is 1/1440 of an inch, so pixels are twips * dpi / 1440. At 96 dpi the default
        // position 1000 becomes 67 and the default size 6500 becomes 433.
        const double dpi = main->logicalDpiX();
        EXPECT_EQ(main->pos(), QPoint(qRound(1000 * dpi / 1440), qRound(1000 * dpi / 1440))) << "defaults";
        EXPECT_EQ(main->size(), QSize(qRound(6500 * dpi / 1440), qRound(6500 * dpi / 1440)));
        // Back to the normal state before moving, so that the position and size set here are the
        // ones to be stored.
        main->showNormal();
        main->move(150, 90);
        main->resize(800, 600);
        main->sbStatusBar_PanelClick(5);
        ASSERT_TRUE(main->Unload());
    }
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, u"wj"_s, u"工资管理"_s);
    {
        auto main = makeMain();
        const double dpi = main->logicalDpiX();
        // Stored in twips, not pixels: at 96 dpi, 150 * 1440 / 96 gives 2250.
        EXPECT_EQ(stored.value(u"Settings/MainLeft"_s).toDouble(), 150 * 1440 / dpi);
        EXPECT_EQ(stored.value(u"Settings/ShowBackground"_s).toString(), u"1"_s);
        EXPECT_EQ(main->pos(), QPoint(150, 90));
        EXPECT_EQ(main->size(), QSize(800, 600));
        EXPECT_TRUE(main->showDesk());

        // Minimised at the end: the placement stays, the desktop switch is still written.
        main->sbStatusBar_PanelClick(5);
        main->sbStatusBar_PanelClick(5);
        main->show();
        // This position must not survive. Minimised at the end, the window leaves the stored
        // placement alone, and the next start is back at 150, 90.
        main->move(10, 10);
        main->showMinimized();
        ASSERT_TRUE(main->Unload());
    }
    // Reads the file again, as this settings object may still hold the values from before the
    // second unload.
    stored.sync();
    EXPECT_EQ(stored.value(u"Settings/ShowBackground"_s).toString(), u"0"_s);
    auto again = makeMain();
    EXPECT_EQ(again->pos(), QPoint(150, 90));
}

// The first start opens maximised over the restored size of 6500 twips; later
// starts open as the user left the window, maximised or not.
TEST_F(MDIMainTest, FirstOpensMaximisedThenAsTheUserLeftIt)
{
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, u"wj"_s, u"工资管理"_s);
    {
        auto main = makeMain();
        main->show();
        // Lets the window system apply the maximised state; without it the size and state could be
        // read too early.
        QApplication::processEvents();
        EXPECT_TRUE(main->isMaximized());
        EXPECT_EQ(main->frameGeometry().size(), main->screen()->availableGeometry().size());
        wj::test::screenshot(*main, u"main-window-first"_s);
        ASSERT_TRUE(main->Unload());
    }
    stored.sync();
    EXPECT_EQ(stored.value(u"Settings/MainMaximized"_s).toString(), u"1"_s);
    // One pixel at 96 dpi is 15 twips, which is the tolerance. The way through whole pixels costs
    // a little: 6500 becomes 433 pixels, and these are 6495 twips.
    EXPECT_NEAR(stored.value(u"Settings/MainWidth"_s).toDouble(), 6500, 15) << "the restored size stays";
    {
        auto main = makeMain();
        main->show();
        QApplication::processEvents();
        EXPECT_TRUE(main->isMaximized());
        // Leaves the maximised state and then sets a size, so that both the flag and the restored
        // size have changed by the time of the unload.
        main->showNormal();
        main->resize(700, 500);
        ASSERT_TRUE(main->Unload());
    }
    stored.sync();
    EXPECT_EQ(stored.value(u"Settings/MainMaximized"_s).toString(), u"0"_s);
    auto main = makeMain();
    main->show();
    QApplication::processEvents();
    EXPECT_FALSE(main->isMaximized());
    EXPECT_EQ(main->size(), QSize(700, 500));
}

TEST_F(MDIMainTest, UnloadAsksEveryChildFirstAndStopsAtARefusal)
{
    auto main = makeMain();
    int hookRuns = 0;
    main->setUnloadHook([&hookRuns] { ++hookRuns; });
    // The order matters: one window that agrees, one that refuses, and one behind it that shows
    // whether the walk went on.
    auto* willing = new Child(false);
    auto* refusing = new Child(true);
    auto* later = new Child(false);
    main->addChildWindow(willing)->show();
    main->addChildWindow(refusing)->show();
    main->addChildWindow(later)->show();
    // Becomes null when the window is deleted, so its end can be checked without touching the
    // freed object.
    QPointer<Child> willingAlive = willing;
    main->sbStatusBar_PanelClick(5);

    // A refusal undoes the whole unload: the login is not marked as unloaded and the hook has not
    // run, so the program can go on working with the windows still open.
    EXPECT_FALSE(main->Unload());
    EXPECT_FALSE(login.gbUnloaded);
    EXPECT_FALSE(main->unloaded());
    EXPECT_EQ(hookRuns, 0);
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_EQ(later->asked, 0) << "the walk stops at the refusal";
    // The window asked before the refusal stays closed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(willingAlive.isNull());
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 3) << "desktop, refusing and later";
    EXPECT_TRUE(main->desktopVisible()) << "the desktop is no child to ask";

    // Closing the main window is the same unload.
    QCloseEvent close;
    // The child still refuses, so the close event must come back ignored; if it were accepted the
    // main window would close over unsaved work.
    QApplication::sendEvent(main.get(), &close);
    EXPECT_FALSE(close.isAccepted());

    // With the refusal lifted the unload goes through, reaches the last window for the first time
    // and runs the hook. Calling it again succeeds without running the hook twice.
    refusing->refuse = false;
    EXPECT_TRUE(main->Unload());
    EXPECT_TRUE(login.gbUnloaded);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(later->asked, 1);
    EXPECT_TRUE(main->Unload()) << "a second unload has nothing left to do";
    EXPECT_EQ(hookRuns, 1);
}

TEST_F(MDIMainTest, AFailingShutdownStepDoesNotStopTheUnload)
{
    auto main = makeMain();
    // The error must not leave Unload: it still returns true and marks the login as unloaded, so a
    // failing hook cannot keep the program open.
    main->setUnloadHook([] { throw std::runtime_error("database already gone"); });
    EXPECT_TRUE(main->Unload());
    EXPECT_TRUE(login.gbUnloaded);
}

TEST_F(MDIMainTest, WindowMenuListsAndArrangesTheChildWindows)
{
    auto main = makeMain();
    main->resize(900, 700);
    main->show();
    QList<QMdiSubWindow*> subs;
    for (const QString& title : {u"人员档案"_s, u"工资变动"_s}) {
        auto* w = new QWidget;
        w->setWindowTitle(title);
        QMdiSubWindow* sub = main->addChildWindow(w);
        sub->resize(200, 150);
        // Both windows start at the same place and size, so that any difference found later comes
        // from the arranging.
        sub->move(0, 0);
        sub->show();
        subs.append(sub);
    }
    QMenu* windows = main->menuAction(u"mnuWindows"_s)->menu();
    // The list of windows is filled when the menu is about to show. Emitting the signal does that
    // without opening the menu on the screen.
    Q_EMIT windows->aboutToShow();
    QStringList listed;
    for (QAction* a : windows->actions()) {
        // The entries of the list share one object name, which tells them from the fixed items of
        // the menu.
        if (a->objectName() == u"mnuWindowList"_s)
            listed.append(a->text());
    }
    EXPECT_EQ(listed, (QStringList{u"&1 人员档案"_s, u"&2 工资变动"_s}));

    main->menuAction(u"mnuTileVertical"_s)->trigger();
    EXPECT_NE(subs[0]->geometry().topLeft(), subs[1]->geometry().topLeft());
    // Tiled windows must not overlap at all. Cascaded ones, checked next, must overlap and still
    // differ in their corner.
    EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));

    main->menuAction(u"mnuCascade"_s)->trigger();
    EXPECT_TRUE(subs[0]->geometry().intersects(subs[1]->geometry()));
    EXPECT_NE(subs[0]->geometry().topLeft(), subs[1]->geometry().topLeft());

    // Choosing a listed window activates it.
    Q_EMIT windows->aboutToShow();
    // actions() returns a list of its own, so triggering an entry inside the loop does not disturb
    // the walk.
    for (QAction* a : windows->actions()) {
        if (a->text() == u"&1 人员档案"_s)
            a->trigger();
    }
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), subs[0]);
}

// However a business window opens, and whichever window was maximised before
// it, it comes maximised to the front, also when another top-level window (a
// list that opened it) was the active one and the main window becomes active
// again after it; shown again, an open one comes back.
TEST_F(MDIMainTest, AShownChildWindowComesMaximisedToTheFront)
{
    auto main = makeMain();
    main->resize(900, 700);
    main->show();
    // A separate top-level window without a parent, used to take the activation away from the main
    // window.
    QWidget list;
    list.show();
    QList<QWidget*> windows;
    for (const QString& title : {u"工资变动"_s, u"数据接口"_s, u"人员档案"_s}) {
        SCOPED_TRACE(title.toStdString());
        auto* w = new QWidget;
        w->setWindowTitle(title);
        auto* field = new QLineEdit(w);
        field->setFocus();
        // The second loads in its frame before it is shown, as the report windows do.
        if (windows.size() == 1)
            main->addChildWindow(w);
        // The three rounds differ: the first window is new, the second already has its frame
        // before it is shown, and the third is shown while the list is the active window.
        const bool fromList = windows.size() == 2;
        (fromList ? static_cast<QWidget*>(&list) : main.get())->activateWindow();
        QApplication::processEvents();
        QMdiSubWindow* sub = main->showChildWindow(w);
        // The list goes away and the main window becomes active again, which is when another child
        // could be brought back to the front; the checks after this must still find the new one
        // there.
        if (fromList) {
            list.hide();
            main->activateWindow();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), main.get());
        }
        EXPECT_EQ(sub->widget(), w);
        EXPECT_EQ(main->mdiArea()->activeSubWindow(), sub);
        EXPECT_TRUE(sub->isMaximized());
        windows.append(w);
    }
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 4) << "the desktop and three windows, each framed once";
    // Showing an open window again must reuse its frame, so the count stays at four.
    main->showChildWindow(windows[0]);
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->widget(), windows[0]);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 4);

    // Closed, the window in front hands the front to another, maximised, also
    // while another top-level window is the active one.
    windows[0]->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMdiSubWindow* back = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(back);
    // Which of the two comes forward is left open; it just must not be the desktop, and it must be
    // maximised.
    EXPECT_TRUE(back->widget() == windows[1] || back->widget() == windows[2]);
    EXPECT_TRUE(back->isMaximized());
    // Remembers the window that is then left, as it is the one expected in front after the next
    // close.
    QWidget* last = back->widget() == windows[1] ? windows[2] : windows[1];
    list.show();
    list.activateWindow();
    QApplication::processEvents();
    // The frame is deleted with the events sent next, so the pointer has to be fetched anew before
    // it is used again.
    back->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    back = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->widget(), last);
    EXPECT_TRUE(back->isMaximized());
}

// The clerk goes to another program and back while the widget that had the
// focus in the window in front closed meanwhile (an editor that ends as the
// focus leaves) or went grey (a step holding the window still): the window
// stays in front, maximised over the desktop, with the keyboard focus in it.
TEST_F(MDIMainTest, TheWindowInFrontStaysThereWhenTheProgramIsActiveAgain)
{
    auto main = makeMain();
    main->resize(900, 700);
    main->show();
    // The desktop is shown on purpose: as another window of the same area it could come to the
    // front when the main window is active again.
    main->menuAction(u"mnuDiskTopDisp"_s)->trigger();
    ASSERT_TRUE(main->desktopVisible());
    QMdiArea* area = main->mdiArea();
    // Plays the other program: activating it takes the activation and the focus from the main
    // window.
    QWidget elsewhere;
    const struct
    {
        const char* what;
        // Runs while the other window is active, so whatever had the focus can no longer take it
        // when the main window returns.
        std::function<void(QWidget& window, QWidget& editor)> meanwhile;
        bool focusInside; // a grey window takes no focus: its frame has it
    } cases[] = {
        {"its editor closed", [](QWidget&, QWidget& editor) { editor.hide(); }, true},
        {"its editor greyed", [](QWidget&, QWidget& editor) { editor.setEnabled(false); }, true},
        {"the window greyed", [](QWidget& window, QWidget&) { window.setEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* w = new QWidget;
        w->setWindowTitle(u"工资变动"_s);
        // The plain field is the one left over for the focus when the editor is hidden or
        // disabled.
        auto* field = new QLineEdit(w);
        auto* editor = new QLineEdit(w);
        editor->move(0, field->height());
        wj::test::activate(*main);
        QMdiSubWindow* sub = main->showChildWindow(w);
        editor->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), editor);

        wj::test::activate(elsewhere);
        // This must stand between the two activations; done earlier or later, the focus would
        // leave the editor in the ordinary way and the case would prove nothing.
        c.meanwhile(*w, *editor);
        wj::test::activate(*main);

        EXPECT_EQ(area->currentSubWindow(), sub);
        EXPECT_TRUE(sub->isMaximized()) << sub->windowState();
        // In stacking order the topmost window comes last in the list.
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).constLast(), sub) << "the desktop lies over it";
        QWidget* focus = QApplication::focusWidget();
        // With the editor gone the focus goes to the field beside it. When the whole window is
        // disabled no widget in it can take the focus, so the frame has it.
        EXPECT_EQ(focus, c.focusInside ? static_cast<QWidget*>(field) : sub)
            << (focus ? focus->metaObject()->className() : "no focus");
        // Closed and deleted before the next round, so that each case starts with the desktop as
        // the sole other window.
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// F1 in a window of the run opens the page of its context, else the page its
// name (or that of the window it lies in) is listed under, else the contents;
// a dialog shown without an owner is the run's too; a window of another main
// window is left alone.
TEST_F(MDIMainTest, F1OpensThePageOfTheWindowOrTheContents)
{
    // The folder does not exist, so no page can be opened, and the warning names the file that was
    // looked for. The test reads the chosen page from that text.
    login.gcAppPath = u"/nonexistent/wj"_s;
    auto main = makeMain();
    // The dialogs owned by the main window are declared after it and so destroyed before it. The
    // other way round, the main window would delete objects that live on the stack.
    QDialog monthEnd(main.get());
    monthEnd.setProperty("helpContextId", 36310100);
    auto* field = new QLineEdit(&monthEnd);
    QDialog plain(main.get());
    QDialog ownerless;
    // Has neither an owner nor a context, so its page can be found through its object name alone.
    QDialog chooser;
    chooser.setObjectName(u"frmSelGrd"_s);
    auto* list = new QLineEdit(&chooser);
    QDialog inChange(main.get());
    inChange.setObjectName(u"frmMainWjBD_c"_s);
    // Has a name of its own but gets the page of the window that owns it, so the search goes on
    // upwards.
    QDialog replace(&inChange);
    replace.setObjectName(u"frmDataReplace_c"_s);
    // The dialog below carries the same context as monthEnd. That it opens nothing can therefore
    // come from its owner alone.
    QMainWindow other;
    QDialog elsewhere(&other);
    elsewhere.setProperty("helpContextId", 36310100);
    struct Case
    {
        const char* what;
        QWidget* pressed;
        QString page; // empty: nothing opens
    };
    const Case cases[] = {
        {"a field of a window with a context", field, u"closing.html"_s},
        {"a window of the run without one", &plain, u"index.html"_s},
        {"the main window itself", main.get(), u"index.html"_s},
        {"the desktop", main->desktop(), u"month.html"_s},
        {"a dialog without an owner", &ownerless, u"index.html"_s},
        {"a window listed by its name", list, u"closing.html"_s},
        {"a dialog of a listed window", &replace, u"payroll.html"_s},
        {"a window of another main window", &elsewhere, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.pressed);
        // An empty page means that no message is scripted for this case.
        if (!c.page.isEmpty())
            messages.expect(QString(u"帮助文件不存在：/nonexistent/wj/help/"_s + c.page), Answer::Ok)
                .withIcon(wj::ui::MessageService::Icon::Warning);
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // Sent to the widget itself, so the case does not depend on which window is active or has
        // the focus.
        QCoreApplication::sendEvent(c.pressed, &f1);
        EXPECT_TRUE(messages.verify());
    }
}

TEST_F(MDIMainTest, ScreenshotShowsMenusStatusBarAndChineseTexts)
{
    // Without such a font the texts would be drawn as empty boxes and the pictures would be
    // worthless, so the test stops here.
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        << "no CJK font: run scripts/setup";
    auto main = makeMain();
    main->setWindowTitle(u"工资"_s);
    main->setPanelText(1, u"账套：(001)演示账套"_s);
    main->setPanelText(2, u"操作员： demo(账套主管)"_s);
    main->setPanelText(3, u"业务日期： 2025-05-15"_s);
    login.giMonth = 5;
    grade.iLastMonth = 4;
    main->menus().SetGradeMenus();
    main->resize(900, 560);
    main->show();
    auto* child = new QWidget;
    child->setWindowTitle(u"人员档案-(工资类别：正式人员)"_s);
    // The geometry is set on the returned frame, not on the widget inside it; the frame is also
    // what has to be shown.
    main->addChildWindow(child)->setGeometry(20, 20, 420, 260);
    child->parentWidget()->show();
    main->sbStatusBar_PanelClick(5);

    // Grabbed before any menu is opened, so the pixel checks at the end see the bare window.
    const QImage shot = main->grab().toImage();
    wj::test::screenshot(*main, u"mdimain"_s);
    QMenu* business = main->menuAction(u"mnuBusiness"_s)->menu();
    // popup returns at once, where exec would wait for a choice and hold the test.
    business->popup(main->mapToGlobal(QPoint(80, 30)));
    wj::test::screenshot(*business, u"mdimain_menu"_s);
    business->hide();
    QMenu* popper1 = main->popupMenu(u"popper1"_s);
    popper1->popup(main->mapToGlobal(QPoint(200, 200)));
    wj::test::screenshot(*popper1, u"mdimain_popper1"_s);
    popper1->hide();
    QMenu* popper10 = main->popupMenu(u"popper10"_s);
    popper10->popup(main->mapToGlobal(QPoint(200, 200)));
    wj::test::screenshot(*popper10, u"mdimain_popper10"_s);
    // The submenus are opened one after the other while their parent stays open, and are then
    // hidden from the innermost outwards.
    QMenu* tableSort = main->menuAction(u"mnuTableSort"_s)->menu();
    tableSort->popup(main->mapToGlobal(QPoint(300, 200)));
    wj::test::screenshot(*tableSort, u"mdimain_popper10_sort"_s);
    QMenu* bySelected = main->menuAction(u"mnuSortTableSel"_s)->menu();
    bySelected->popup(main->mapToGlobal(QPoint(400, 200)));
    wj::test::screenshot(*bySelected, u"mdimain_popper10_column"_s);
    bySelected->hide();
    tableSort->hide();
    popper10->hide();

    // The menu bar and status bar are drawn: their area is not a single colour.
    const auto uniform = [&shot](const QRect& r) {
        const QRgb first = shot.pixel(r.topLeft());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (shot.pixel(x, y) != first)
                    return false;
        return true;
    };
    // Widget geometry is in logical units and the image in device pixels. At a ratio of 2 an area
    // of 900 by 20 covers 1800 by 40 pixels, so both corner and size are scaled.
    const qreal ratio = shot.devicePixelRatio();
    const QRect menuArea = main->menuBar()->geometry();
    const QRect statusArea = main->statusBar()->geometry();
    EXPECT_FALSE(uniform(QRect(menuArea.topLeft() * ratio, menuArea.size() * ratio)));
    EXPECT_FALSE(uniform(QRect(statusArea.topLeft() * ratio, statusArea.size() * ratio)));
}

} // namespace
