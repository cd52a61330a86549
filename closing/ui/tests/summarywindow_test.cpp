/*
 * Tests the category summary dialog frmHZwj against a test database, with a scripted message
 * service answering its boxes. Each test builds a ClosingSite from the fixture's members, opens
 * the dialog directly or through the window registry, and then checks what it left behind, such as
 * the task log, the stored ticks and the summed rows. Replies must be scripted before the action
 * that raises them, because the boxes are answered inside that call.
 */
#include "closing/tests/summaryfixture.h"
#include "closing/ui/closingwindows.h"
#include "closing/ui/tests/windowtesting.h"
#include "shell/windowregistry.h"
#include "testsupport/scriptedmessageservice.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::closing;
using namespace wj::closing::test;
using Answer = wj::ui::MessageService::Answer;
using Buttons = wj::ui::MessageService::Buttons;
using Icon = wj::ui::MessageService::Icon;

namespace {

const QString kCaption = u"工资类别汇总-(工资类别：原始数据)"_s;

class SummaryWindowTest : public SummaryTest
{
protected:
    ClosingSite site()
    {
        ClosingSite s;
        s.db = &db();
        s.login = &ctx;
        s.tasks = &tasks;
        s.registries = &registries;
        return s;
    }
    // Finds a category by the number kept in its user data, as the visible text also carries the
    // name, such as [001]汇总示例. Gives null for a missing list or number; the tests use the result
    // unchecked.
    QListWidgetItem* entry(frmHZwj& dialog, const QString& number)
    {
        auto* list = dialog.findChild<QListWidget*>(u"List1"_s);
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == number)
                return list->item(i);
        return nullptr;
    }

    wj::test::ScriptedMessageService messages;
    Tasks tasks;
};

TEST_P(SummaryWindowTest, ListsTheCategoriesTickedFromTheLastSummaryAndSumsTheTickedOnes)
{
    frmHZwj dialog(site());
    EXPECT_EQ(dialog.windowTitle(), kCaption);
    EXPECT_EQ(dialog.property("helpContextId").toInt(), 36110000);
    EXPECT_EQ(dialog.findChild<QLabel*>(u"Label1"_s)->text(), u"请选择要汇总的工资类别："_s);
    auto* list = dialog.findChild<QListWidget*>(u"List1"_s);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), u"[001]汇总示例"_s);
    EXPECT_EQ(list->item(1)->text(), u"[002]临时工"_s);
    EXPECT_EQ(entry(dialog, u"001"_s)->checkState(), Qt::Unchecked);
    EXPECT_EQ(entry(dialog, u"002"_s)->checkState(), Qt::Checked);
    auto* confirm = dialog.findChild<QPushButton*>(u"Command1"_s);
    EXPECT_EQ(confirm->text(), u"确认"_s);
    EXPECT_TRUE(confirm->isDefault());
    EXPECT_EQ(dialog.findChild<QPushButton*>(u"Command2"_s)->text(), u"取消"_s);
    auto* busy = dialog.findChild<QProgressBar*>(u"Animation1"_s);
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isHidden());
    shoot(dialog, u"frmHZwj"_s);
    // Shown by hand just for the picture and hidden again before the summary runs.
    busy->show();
    shoot(dialog, u"frmHZwj_busy"_s);
    busy->hide();

    entry(dialog, u"001"_s)->setCheckState(Qt::Checked);
    messages.expect(u"注意：计算公式需要重新设置！"_s, Answer::Ok)
        .withButtons(Buttons::OkCancel)
        .withIcon(Icon::Question)
        .withTitle(kCaption);
    dialog.Command1_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The whole log is compared, so it also shows that the dialog asked for no TaskBegin.
    EXPECT_EQ(tasks.log, QStringList{u"end WA0108"_s}) << "the task ends when the dialog unloads";
    EXPECT_EQ(ticks(), (QStringList{u"001"_s, u"002"_s}));
    // Category 998 receives the sum: two rows for month 5.
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM WA_WjData WHERE cWjGradeNum = '998' AND iMonth = 5"_s).valueOr().toInt(),
              2);
}

TEST_P(SummaryWindowTest, AConflictOffersItsHelpPageAndKeepsTheDialogOpen)
{
    // Puts person 0001 in department 02 in category 002 alone, so ticking 001 as well brings two
    // departments for one person together.
    exec(u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cWjGradeNum = '002' AND cPsn_Num = '0001'"_s);
    // No help page exists under this path, so the Help answer leads to a message naming the page.
    ctx.gcAppPath = u"/nonexistent/wj"_s;
    frmHZwj dialog(site());
    entry(dialog, u"001"_s)->setCheckState(Qt::Checked);
    messages
        .expect(u"所选工资类别中有人员编号、人员姓名相同\r部门不同的情况，不允许汇总！"_s, Answer::Help)
        .withButtons(Buttons::OkHelp)
        .withIcon(Icon::Critical)
        .withTitle(kCaption);
    messages.expect(wj::test::containsText(u"help/closing.html"_s), Answer::Ok);
    dialog.Command1_Click();
    EXPECT_TRUE(messages.verify());
    // QDialog::Rejected is 0 too, so the empty task log on the next line is what tells an open
    // dialog from a cancelled one.
    EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
    EXPECT_TRUE(tasks.log.isEmpty());
    EXPECT_EQ(ticks(), QStringList{u"002"_s}) << "nothing written";
    // Leaving by cancel ends the task once, just as confirming does.
    dialog.reject();
    EXPECT_EQ(tasks.log, QStringList{u"end WA0108"_s});
}

TEST_P(SummaryWindowTest, IsRegisteredAsTheCategorySummaryWindow)
{
    shell::WindowRegistry registry;
    registerClosingWindows(registry, site());
    EXPECT_TRUE(registry.has(shell::hooks::GradeSummary));
    messages.expectDialog(u"frmHZwj"_s, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), kCaption);
        d.reject();
        return d.result();
    });
    registry.call(shell::hooks::GradeSummary);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(tasks.log, QStringList{u"end WA0108"_s});
}

WJ_INSTANTIATE_DB_TEST(SummaryWindowTest);

} // namespace
