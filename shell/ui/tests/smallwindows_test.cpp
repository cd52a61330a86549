/*
 * Tests the boxes shown while work is going on and the routine that gives controls their texts by
 * number. The boxes are driven by calling their timer handler and setters directly, so no event
 * loop has to run. For the texts, a form is built in memory with numbers in dynamic properties or
 * menu captions, LoadFormTexts runs over it, and each control is compared with the string expected
 * for its number.
 */
#include "shell/stringtable.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/loadformtexts.h"
#include "uitestsupport.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using namespace wj::shell::test;

namespace {

TEST(WaitWindows, MessageRunsItsJobOnceAndClosesBeforeWhatFollows)
{
    // Declared before the message because the job holds a reference to it and writes to it when
    // run.
    QStringList steps;
    frmMessage message(
        14,
        [&steps](const std::function<void()>& close) {
            steps << u"load"_s;
            close();
            steps << u"after close"_s;
        },
        {});
    EXPECT_EQ(message.findChild<QLabel*>(u"lblMsg"_s)->text(), u"      系统正在载入数据，请等待...  "_s);
    // A single 20 ms shot that starts only on showing. The message is never shown here, so the
    // test calls t1_Timer itself.
    EXPECT_EQ(message.t1()->interval(), 20);
    EXPECT_TRUE(message.t1()->isSingleShot());
    EXPECT_FALSE(message.t1()->isActive()) << "disabled until the message shows";
    message.t1_Timer();
    EXPECT_EQ(steps, (QStringList{u"load"_s, u"after close"_s}));
    EXPECT_EQ(message.result(), QDialog::Accepted);
    message.t1_Timer();
    EXPECT_EQ(steps.size(), 2) << "the job runs once";

    // A job that forgets to close still ends the message.
    frmMessage silent(5, [](const std::function<void()>&) {}, {});
    // Number 5 has no text, so the label stays empty, yet the job still runs and the result is
    // Accepted.
    EXPECT_TRUE(silent.findChild<QLabel*>(u"lblMsg"_s)->text().isEmpty());
    silent.t1_Timer();
    EXPECT_EQ(silent.result(), QDialog::Accepted);
}

TEST(WaitWindows, ProgressBoxesCountAsTheCallerSays)
{
    frmWait wait;
    wait.StartProgress(3, u"正在导出人员..."_s);
    EXPECT_EQ(wait.caption(), u"正在导出人员..."_s);
    EXPECT_EQ(wait.maximum(), 3);
    EXPECT_EQ(wait.value(), 0);
    // Five steps against a count of 3 give 1, 2, 3, 3, 3.
    for (int i = 0; i < 5; ++i)
        wait.StepProgress();
    EXPECT_EQ(wait.value(), 3) << "more steps than the count keep the bar full";
    // A count of 0 is raised to 1. In Qt, a progress bar with the range 0 to 0 shows a busy
    // indicator instead of a share.
    wait.StartProgress(0, u"x"_s);
    EXPECT_EQ(wait.maximum(), 1);
    wait.show();
    wait.EndProgress();
    EXPECT_FALSE(wait.isVisible());

    // Modes 0 to 2 have a text; 3 and -1 lie just outside on either side and must give an empty
    // one.
    struct Case
    {
        int mode;
        QString text;
    } cases[] = {
        {0, u"系统调入数据，请等待...  "_s},
        {1, u"系统格式化数据，请等待...  "_s},
        {2, u"系统正在将人员信息写入网格，请等待...  "_s},
        {3, QString()},
        {-1, QString()},
    };
    for (const Case& c : cases) {
        frmProgress progress(c.mode);
        EXPECT_EQ(progress.text(), c.text) << c.mode;
        EXPECT_EQ(progress.value(), 0);
        // Values above 100 are cut to 100, so 140 shows a full bar.
        progress.setValue(140);
        EXPECT_EQ(progress.value(), 100);
    }
}

TEST(LoadFormTexts, ControlsTakeTheTextOfTheirNumber)
{
    QWidget form;
    // On the form itself the number sets the window title. The controls are children of the form
    // and are deleted with it.
    form.setProperty("tag", 23);
    auto* label = new QLabel(u"设计时"_s, &form);
    label->setProperty("tag", 33);
    auto* unknown = new QLabel(u"保留"_s, &form);
    unknown->setProperty("tag", 96); // no such string
    auto* notANumber = new QPushButton(u"按钮"_s, &form);
    notANumber->setProperty("tag", u"abc"_s);
    auto* button = new QPushButton(&form);
    // The number may be text with blanks around it: " 9 " counts as 9, while "abc" above leaves
    // the caption alone.
    button->setProperty("tag", u" 9 "_s);
    auto* frame = new QGroupBox(&form);
    frame->setProperty("tag", 17);
    auto* edit = new QLineEdit(&form);
    edit->setProperty("tag", 37);
    // Text and tooltip have separate numbers, so one control can take both.
    edit->setProperty("toolTipTag", 38);
    auto* tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, u"a"_s);
    tabs->addTab(new QWidget, u"b"_s);
    // Numbers go to tabs by position. The 0 leaves the second tab's caption as it was, and the
    // tooltip list may be shorter than the number of tabs.
    tabs->setProperty("tabTags", QVariantList{24, 0});
    tabs->setProperty("tabToolTipTags", QVariantList{25});
    auto* list = new QTreeWidget(&form);
    list->setColumnCount(2);
    list->setProperty("columnTags", QVariantList{33, 36});
    auto* toolbar = new QToolBar(&form);
    QAction* print = toolbar->addAction(u"打印"_s);
    // For a toolbar action the number sets only the tooltip; the caption 打印 stays.
    print->setProperty("tag", 6);
    auto* bar = new QMenuBar(&form);
    // Menus and their items carry the number as their caption, not in a property. A caption that
    // is no number, such as the last item's, is kept.
    QMenu* menu = bar->addMenu(u"1"_s);
    QAction* item = menu->addAction(u"2"_s);
    QAction* separator = menu->addSeparator();
    QAction* own = menu->addAction(u"自有文字"_s);

    LoadFormTexts(&form);

    EXPECT_EQ(form.windowTitle(), u"业务处理(&D)"_s);
    EXPECT_EQ(label->text(), u"人员编号"_s);
    EXPECT_EQ(unknown->text(), u"保留"_s);
    EXPECT_EQ(notANumber->text(), u"按钮"_s);
    EXPECT_EQ(button->text(), u"退出(&X)"_s);
    EXPECT_EQ(frame->title(), u"设置(&S)"_s);
    EXPECT_EQ(edit->text(), u"部门"_s);
    EXPECT_EQ(edit->toolTip(), u"选择列"_s);
    EXPECT_EQ(tabs->tabText(0), u"人员档案(&P)"_s);
    EXPECT_EQ(tabs->tabText(1), u"b"_s);
    EXPECT_EQ(tabs->tabToolTip(0), u"工资变动(&C)"_s);
    EXPECT_EQ(list->headerItem()->text(0), u"人员编号"_s);
    EXPECT_EQ(list->headerItem()->text(1), u"人员姓名"_s);
    EXPECT_EQ(print->text(), u"打印"_s);
    EXPECT_EQ(print->toolTip(), u"打印(&P)"_s);
    EXPECT_EQ(menu->title(), u"文件(&F)"_s);
    EXPECT_EQ(item->text(), u"新建工资类别(&N)..."_s);
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_EQ(own->text(), u"自有文字"_s);

    // Applying twice changes nothing more.
    LoadFormTexts(&form);
    // The first run replaced the caption "2" with words, so the second finds no number there and
    // leaves it.
    EXPECT_EQ(item->text(), u"新建工资类别(&N)..."_s);
    // A null form must be accepted; the test only needs the call to return.
    LoadFormTexts(nullptr);
}

} // namespace
