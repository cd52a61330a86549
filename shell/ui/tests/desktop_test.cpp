/*
 * Checks the shell's desktop in widening circles: the layout arithmetic on its own, then a
 * frmBackground fed by two callbacks of a fixture, then the same window inside the main window,
 * and last the about box and the home page. The window tests call the click and hover handlers
 * directly and read the result back from child widgets found by object name. A clicked label may
 * start a slide, so finishSlide comes before a test looks at the panel's final state. Expected
 * messages and dialogs are scripted before the action that raises them, and verify follows it.
 */
#include "platform/portal/product.h"
#include "platform/portal/ui/desktoppictures.h"
#include "shell/desktop.h"
#include "shell/grade.h"
#include "shell/homepage.h"
#include "shell/loginstate.h"
#include "shell/ui/frmabout.h"
#include "shell/ui/frmbackground.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/usersettings.h"
#include "testsupport/screenshot.h"
#include "testsupport/tempdir.h"
#include "uitestsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using namespace wj::shell::test;
using wj::test::ScriptedMessageService;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {

// --- layout rules ------------------------------------------------------------

TEST(DesktopLayout, NineLabelsSpreadEvenlyOverTheColumn)
{
    // Inputs and results are in twips, so the numbers hold at whatever resolution the tests run.
    struct Case
    {
        int inner, columnTop, labelHeight;
        int gap;
        QList<int> tops;
    };
    // gap = (inner - top - height*9 - 600) / 10 in whole twips (381.5 -> 382); the
    // first at top + gap/2, then every height + gap.
    const Case cases[] = {
        {8000, 1020, 285, 382, {1211, 1878, 2545, 3212, 3879, 4546, 5213, 5880, 6547}},
        {6000, 1020, 285, 182, {1111, 1578, 2045, 2512, 2979, 3446, 3913, 4380, 4847}},
        {10005, 900, 300, 581, {1191, 2072, 2953, 3834, 4715, 5596, 6477, 7358, 8239}},
    };
    // The third case pins the rounding of halves: (10005 - 900 - 2700 - 600) / 10 is 580.5 and
    // must give 581, and 900 + 581/2 is 1190.5 and must give 1191. Halving in integers would start
    // the column one twip too high, and each later label would carry that error along.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        EXPECT_EQ(desktop::gap(c.inner, c.columnTop, c.labelHeight, 9), c.gap);
        EXPECT_EQ(desktop::labelTops(c.inner, c.columnTop, c.labelHeight, 9), c.tops);
    }
}

TEST(DesktopLayout, PanelPlacingAndSlides)
{
    // With labels 285 high, case two would end at 6000 + 3000 = 9000, past the column's 8000, so
    // the panel ends with its label instead: 6000 + 285 - 3000 = 3285. Case three gives 1000 + 285
    // - 3000 = -1715 by the same rule and is held at 60.
    struct Case
    {
        int labelTop, panelHeight, columnBottom, top;
    };
    const Case cases[] = {
        {2000, 3000, 8000, 2000}, // fits below the label's top
        {6000, 3000, 8000, 3285}, // moved up to end with the label
        {1000, 3000, 2000, 60},   // never above 60
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::panelTop(c.labelTop, 285, c.panelHeight, c.columnBottom), c.top) << c.labelTop;

    // Opening starts at 1 and grows by 100, and the last entry has to be exactly the full width,
    // whatever the steps before it came to.
    const QList<int> open = desktop::slideWidths(2500, true);
    ASSERT_EQ(open.size(), 27);
    EXPECT_EQ(open.first(), 1);
    EXPECT_EQ(open[1], 101);
    EXPECT_EQ(open.last(), 2500);
    // Shutting starts one step below the full width. From 2400 down to 100 by hundreds is 24
    // widths, and the closing 1 makes 25.
    const QList<int> shut = desktop::slideWidths(2500, false);
    ASSERT_EQ(shut.size(), 25);
    EXPECT_EQ(shut.first(), 2400);
    EXPECT_EQ(shut.last(), 1);
    // Seven entries share the height as if there were eight, 4400 / 8 = 550. The first label is
    // then centred on the line one row down: 550 less half of 285 is 407.5, cut to 407.
    EXPECT_EQ(desktop::subRowHeight(4400, 7), 550);
    EXPECT_EQ(desktop::subLabelTop(0, 550, 285), 407);
}

// --- the window over a menu double ---------------------------------------------

class DesktopWindowTest : public ::testing::Test
{
protected:
    // The pictures are written to the fixture's own temporary folder, and a failed write stops the
    // test here instead of showing up later as wrong sizes.
    void SetUp() override { ASSERT_TRUE(wj::portal::writeDesktopPictures(res.path())); }

    // The window asks the first callback whether a menu item is enabled and hands the second the
    // item to run. Both capture the fixture, so the window must not outlive it; the tests keep it
    // in a local pointer. Since the set of disabled names is looked up at each question, a test
    // may fill it after the window is made.
    std::unique_ptr<frmBackground> makeDesktop(const QString& folder)
    {
        auto w = std::make_unique<frmBackground>(
            folder, [this](const QString& menu) { return !disabled.contains(menu); },
            [this](const QString& menu) { ran.append(menu); });
        w->resize(900, 620);
        w->show();
        return w;
    }

    ScriptedMessageService messages;
    wj::test::TempDir res;
    // Menu names the first callback reports as disabled; an empty set means that everything may
    // run.
    QSet<QString> disabled;
    // Menu names in the order the window ran them, which lets a test check both what ran and what
    // did not.
    QStringList ran;
};

TEST_F(DesktopWindowTest, LabelsStandWhereTheArrangementPutsThem)
{
    auto w = makeDesktop(res.path());
    QLabel* column = w->findChild<QLabel*>(u"imgCtlMain"_s);
    QLabel* top = w->findChild<QLabel*>(u"imgDesktopTop"_s);
    ASSERT_TRUE(column && top);
    EXPECT_EQ(column->y(), top->height());
    EXPECT_NEAR(column->width(), top->width() * 1.77 / 8.33, 1.0);
    // The expected tops are worked out in twips from the window's real pixel sizes and turned back
    // into pixels by the window's own conversion, so the comparison holds at other resolutions
    // too.
    const QList<int> tops = desktop::labelTops(w->toTwipsY(w->height()), w->toTwipsY(column->y()), 285, 9);
    // Thirteen labels exist but nine are in use; the remaining four must be hidden and disabled so
    // that they can neither be seen nor clicked.
    for (int i = 0; i < 13; ++i) {
        QLabel* label = w->findChild<QLabel*>(u"lblFirstFunction(%1)"_s.arg(i));
        ASSERT_TRUE(label) << i;
        if (i >= 9) {
            EXPECT_TRUE(label->isHidden());
            EXPECT_FALSE(label->isEnabled());
            continue;
        }
        EXPECT_EQ(label->text(), desktopFunctions()[i].caption);
        EXPECT_EQ(label->y(), w->toPixelsY(tops[i])) << i;
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    }
    // Labels 0 and 8 are the two that open a panel in these tests, and each has its arrow.
    EXPECT_TRUE(w->findChild<QLabel*>(u"imgArrow(0)"_s));
    EXPECT_TRUE(w->findChild<QLabel*>(u"imgArrow(8)"_s));
    EXPECT_EQ(w->findChild<QWidget*>(u"linMain(1)"_s)->y() < w->firstLabel(1)->y(), true);
}

TEST_F(DesktopWindowTest, LabelZeroOpensAndClosesItsPanelAndEightMovesIt)
{
    auto w = makeDesktop(res.path());
    QWidget* panel = w->panel();
    w->lblFirstFunction_Click(0);
    EXPECT_TRUE(w->sliding());
    EXPECT_TRUE(panel->isVisible());
    // Right after the click the panel is still at the start of its slide, a width of a few pixels
    // at most; finishSlide then takes it to the end without waiting for the timer.
    EXPECT_LT(panel->width(), 10);
    w->finishSlide();
    QLabel* picture = w->findChild<QLabel*>(u"imgCtlRight(0)"_s);
    EXPECT_EQ(panel->width(), picture->width());
    EXPECT_EQ(picture->x(), 0);
    EXPECT_EQ(w->selected(), 0);
    EXPECT_EQ(w->secondLabel(0)->text(), u"· 部门设置"_s);
    EXPECT_EQ(w->secondLabel(6)->text(), u"· 选项"_s);
    EXPECT_EQ(w->secondLabel(0)->toolTip(), u" 部门设置"_s);
    // Label 0 fills seven entries, 0 to 6, so the next label must be hidden. Label 8 has three,
    // and the entries left over from label 0 must disappear when the panel changes hands.
    EXPECT_TRUE(w->secondLabel(7)->isHidden());
    const QPoint atZero = panel->pos();

    // Label 8 while 0's panel is open: moved at once, no slide.
    w->lblFirstFunction_Click(8);
    EXPECT_FALSE(w->sliding());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), picture->width());
    EXPECT_NE(panel->pos(), atZero);
    EXPECT_EQ(w->selected(), 8);
    EXPECT_EQ(w->panelOwner(), 8);
    EXPECT_EQ(w->secondLabel(2)->text(), u"· 工资类别汇总"_s);
    EXPECT_TRUE(w->secondLabel(3)->isHidden());

    // Label 8 again: slides shut, nothing selected.
    w->lblFirstFunction_Click(8);
    EXPECT_TRUE(w->sliding());
    w->finishSlide();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(w->selected(), -1);
    EXPECT_FALSE(w->panelOpen());
    // And 0 opens by sliding again.
    w->lblFirstFunction_Click(0);
    EXPECT_TRUE(w->sliding());
    w->finishSlide();
    EXPECT_TRUE(panel->isVisible());
    // Opening, moving and shutting the panel are no commands: nothing may have reached the run
    // callback.
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(DesktopWindowTest, TheSlideRunsOnItsTimer)
{
    auto w = makeDesktop(res.path());
    w->lblFirstFunction_Click(0);
    QElapsedTimer waited;
    waited.start();
    // Here the slide runs on real events instead of finishSlide. The limit of five seconds turns a
    // slide that never ends into a failed check rather than a hanging test.
    while (w->sliding() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(w->sliding());
    EXPECT_EQ(w->panel()->width(), w->findChild<QLabel*>(u"imgCtlRight(0)"_s)->width());
}

TEST_F(DesktopWindowTest, CommandsRunOnlyWhileTheirItemIsEnabled)
{
    auto w = makeDesktop(QString()); // no pictures: the labels still work
    // Three labels are clicked but two commands arrive: mnuMoney is disabled, so its click is
    // dropped without a message, and the others keep their order.
    disabled = {u"mnuMoney"_s, u"mnuGradeSet"_s};
    w->lblFirstFunction_Click(1);
    w->lblFirstFunction_Click(2);
    w->lblFirstFunction_Click(7);
    EXPECT_EQ(ran, (QStringList{u"mnuDataChange"_s, u"mnuMonthHandle"_s}));
    // A label without a list stays selected when clicked again.
    EXPECT_EQ(w->selected(), 7);
    w->lblFirstFunction_Click(7);
    EXPECT_EQ(w->selected(), 7);

    ran.clear();
    w->lblFirstFunction_Click(0);
    w->finishSlide();
    w->lblSecondFunction2_Click(1); // 人员类别设置, disabled
    EXPECT_TRUE(ran.isEmpty());
    // A disabled entry runs nothing, yet choosing it still shuts the panel, which is hidden once
    // the slide has ended. That is why the next step has to open it again.
    w->finishSlide();
    EXPECT_TRUE(w->panel()->isHidden());
    w->lblFirstFunction_Click(0);
    w->finishSlide();
    w->lblSecondFunction2_Click(5);
    // The command has already run at this point, before the shutting slide is brought to its end.
    EXPECT_EQ(ran, QStringList{u"mnuPsn"_s});
    w->finishSlide();
    EXPECT_TRUE(w->panel()->isHidden());
    EXPECT_EQ(w->selected(), -1);
    EXPECT_TRUE(messages.records().isEmpty());
}

TEST_F(DesktopWindowTest, HoverAndSelectionColours)
{
    auto w = makeDesktop(res.path());
    // Reads the palette at each call, so every check sees the colour as it is after the latest
    // hover or click.
    const auto color = [&](int i) { return w->firstLabel(i)->palette().color(QPalette::WindowText); };
    EXPECT_EQ(color(3), QColor(Qt::white));
    w->hoverFirst(3);
    EXPECT_EQ(color(3), frmBackground::hoverColor());
    w->hoverFirst(4);
    EXPECT_EQ(color(3), QColor(Qt::white));
    EXPECT_EQ(color(4), QColor(0, 255, 255));
    w->lblFirstFunction_Click(4);
    EXPECT_EQ(color(4), QColor(149, 169, 157));
    // The selected colour outranks hovering: label 4 keeps it when the mouse leaves, while label
    // 5, merely hovered, falls back to white.
    w->hoverNone();
    EXPECT_EQ(color(4), QColor(149, 169, 157));
    w->hoverFirst(5);
    w->hoverNone();
    EXPECT_EQ(color(5), QColor(Qt::white));

    w->lblFirstFunction_Click(0);
    w->finishSlide();
    w->hoverSecond(2);
    // The pointer to entry 2 is kept so that the same label can be checked again after the hover
    // has moved to entry 3; it must lose both its white text and its filled background.
    QLabel* on = w->secondLabel(2);
    EXPECT_EQ(on->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(on->autoFillBackground());
    EXPECT_EQ(on->palette().color(QPalette::Window), frmBackground::highlightColor());
    w->hoverSecond(3);
    EXPECT_EQ(on->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_FALSE(on->autoFillBackground());
    wj::test::screenshot(*w, u"frmbackground_panel"_s);
}

// --- in the main window --------------------------------------------------------

class DesktopInMainTest : public MainWindowTest
{
};

// The state is switched in the main window's menu model, not in the desktop, so this shows that
// the desktop asks the menus at the time of the click. Disabled, neither the hook nor the gate is
// reached; enabled, the same click opens the list once and the gate sees WA0301.
TEST_F(DesktopInMainTest, DesktopCommandsGoThroughTheMenuStates)
{
    auto main = makeMain();
    auto* desk = qobject_cast<frmBackground*>(main->desktop());
    ASSERT_TRUE(desk);
    int opened = 0;
    main->registry().add(hooks::PersonnelList, [&] { ++opened; });
    main->menuModel().setEnabled(u"mnuPsn"_s, false);
    desk->lblFirstFunction_Click(0);
    desk->finishSlide();
    desk->lblSecondFunction2_Click(5);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(gate.begun.isEmpty());

    main->menuModel().setEnabled(u"mnuPsn"_s, true);
    desk->lblFirstFunction_Click(0);
    desk->finishSlide();
    desk->lblSecondFunction2_Click(5);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(gate.begun, QStringList{u"WA0301"_s});
    desk->finishSlide();
    EXPECT_TRUE(desk->panel()->isHidden());
    EXPECT_TRUE(messages.records().isEmpty());
}

TEST_F(DesktopInMainTest, TogglingTwiceLeavesItHidden)
{
    auto main = makeMain();
    EXPECT_FALSE(main->desktopVisible());
    main->sbStatusBar_PanelClick(5);
    EXPECT_TRUE(main->desktopVisible());
    // The visible window, the switch and the menu's check mark have to move together, and the
    // second click must bring all three back.
    EXPECT_TRUE(main->showDesk());
    main->sbStatusBar_PanelClick(5);
    EXPECT_FALSE(main->desktopVisible());
    EXPECT_FALSE(main->showDesk());
    EXPECT_FALSE(main->menuModel().isChecked(u"mnuDiskTopDisp"_s));
}

// --- about box and home page ---------------------------------------------------

TEST_F(DesktopInMainTest, AboutBoxCaptionsAndSystemInformation)
{
    auto main = makeMain();
    QStringList shown;
    messages.expectDialog(u"frmAbout"_s, [&](QDialog& about) {
        EXPECT_EQ(about.windowTitle(), wj::portal::productTitle());
        EXPECT_EQ(about.findChild<QLabel*>(u"Label1"_s)->text(), wj::portal::productTitle() + u"-工资"_s);
        EXPECT_EQ(about.findChild<QLabel*>(u"Label2"_s)->text(), u"For "_s + QSysInfo::prettyProductName());
        EXPECT_EQ(about.findChild<QPushButton*>(u"cmdOK"_s)->text(), u"确定"_s);
        EXPECT_TRUE(about.findChild<QPushButton*>(u"cmdOK"_s)->isDefault());
        EXPECT_EQ(about.findChild<QPushButton*>(u"cmdSysInfo"_s)->text(), u"系统信息(&S)..."_s);
        EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
        // This click opens frmSysInfo while the handler of frmAbout is still running, so the
        // second dialog's expectation must be in place before mnuAbout is run below.
        about.findChild<QPushButton*>(u"cmdSysInfo"_s)->click();
        wj::test::screenshot(about, u"frmabout"_s);
        return int(QDialog::Accepted);
    });
    messages.expectDialog(u"frmSysInfo"_s, [&](QDialog& info) {
        for (QLabel* l : info.findChildren<QLabel*>())
            shown.append(l->text());
        wj::test::screenshot(info, u"frmsysinfo"_s);
        return int(QDialog::Accepted);
    });
    main->dispatcher().Run(u"mnuAbout"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(shown.contains(QSysInfo::prettyProductName()));
    EXPECT_TRUE(shown.contains(moduleVersion()));

    // With a database the run adds its backend, version and folder; empty values are left out.
    const QList<SystemInfoLine> lines =
        collectSystemInfo({u"SQLite"_s, u"3.40.1"_s, u"/data/wa"_s, moduleVersion()});
    QStringList captions;
    for (const SystemInfoLine& l : lines)
        captions << l.caption;
    for (const QString& c : {u"操作系统"_s, u"数据库"_s, u"数据库版本"_s, u"数据文件夹"_s, u"工资管理版本"_s})
        EXPECT_TRUE(captions.contains(c)) << c.toStdString();
    // Each of the four values passed above accounts for one line, so with all of them empty the
    // list is four shorter.
    EXPECT_EQ(collectSystemInfo({}).size() + 4, lines.size());
}

TEST_F(DesktopInMainTest, NothingReadableGivesTheWarning)
{
    // The box gets its list from a callback, so an empty list can be forced here; the button then
    // gives a warning instead of opening frmSysInfo.
    frmAbout about(u"SQLite"_s, [] { return QList<SystemInfoLine>{}; });
    EXPECT_EQ(about.findChild<QLabel*>(u"Label6"_s)->text(), u"SQLite"_s);
    messages.expect(u"工资管理检测不到本机的系统信息！"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资管理"_s);
    about.findChild<QPushButton*>(u"cmdSysInfo"_s)->click();
    EXPECT_TRUE(messages.verify());
}

TEST_F(DesktopInMainTest, HomePageGoesToTheBrowserOnlyForWebAndFileAddresses)
{
    const QString refused = u"本功能需要安装 Microsoft Internet Explorer 4.0或以上版本。  "_s;
    struct Case
    {
        QString configured;
        bool browserAnswers;
        bool handed;
    };
    // The refused addresses are paired with a browser that would answer, which shows that the
    // address itself is turned down before the opener is called. The fourth case is the reverse:
    // the address is handed over, the browser fails, and the same message follows.
    const Case cases[] = {
        {u"https://example.com/wa/"_s, true, true},
        {u"http://intranet.local/index.html"_s, true, true},
        {u"file:///opt/wa/help/index.html"_s, true, true},
        {u"https://example.com/"_s, false, true},
        {u"javascript:alert(1)"_s, true, false},
        {u"ftp://example.com/"_s, true, false},
        {u"index.html"_s, true, false},
    };
    auto main = makeMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured.toStdString());
        QList<QUrl> handed;
        // Set anew in each round because the opener refers to this round's list and case; one kept
        // from an earlier round would point at variables that are gone.
        main->setUrlOpener([&](const QUrl& url) {
            handed.append(url);
            return c.browserAnswers;
        });
        // One main window serves all the cases, so the address has to be read from the settings at
        // each run of mnuWeb.
        userSettings()->setValue(u"Settings/HomePage"_s, c.configured);
        if (!c.handed || !c.browserAnswers)
            messages.expect(refused, Answer::Ok).withTitle(u"工资管理"_s);
        main->dispatcher().Run(u"mnuWeb"_s);
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(handed.size(), c.handed ? 1 : 0);
        if (c.handed && !handed.isEmpty()) {
            EXPECT_EQ(handed.first(), QUrl(c.configured));
        }
    }
}

TEST(HomePage, DefaultIsTheHelpFoldersIndexPage)
{
    // Without a configured address the application folder gives the page, and blanks around a
    // configured one are dropped. With neither, the result must not count as openable.
    EXPECT_EQ(homePageAddress(QString(), u"/opt/wa"_s), QUrl::fromLocalFile(u"/opt/wa/help/index.html"_s));
    EXPECT_EQ(homePageAddress(u" https://example.com/ "_s, u"/opt/wa"_s), QUrl(u"https://example.com/"_s));
    EXPECT_FALSE(isOpenableAddress(homePageAddress(QString(), QString())));
}

} // namespace
