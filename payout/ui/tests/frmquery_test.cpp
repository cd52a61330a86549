/*
 * Checks the person filter dialog, which picks the persons the cash lists are made for. load fills
 * the department tree and the person grid; tree nodes and Check1 decide who is listed, and the
 * marks decide who is taken. Confirming hands the marked numbers over in state.strConditionFQ and
 * sets state.IsNotfq, while the close box clears that flag.
 */
#include "payout/ui/tests/cashwindowfixture.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

namespace wj::payout::test {
namespace {

using Icon = ui::MessageService::Icon;
using Answer = ui::MessageService::Answer;
using wj::test::ScriptedMessageService;

using PersonFilterDialog = CashWindowTest;

TEST_P(PersonFilterDialog, ListsEveryoneMarkedAndHandsBackTheMarkedNumbers)
{
    payEveryone();
    // 002 alone is given this account number, so that Command1 has somebody to tell apart: its
    // click clears the mark in that row and no other.
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cAccount = '6222' WHERE cPsn_Num = '002'"_s));
    ScriptedMessageService messages;
    auto q = query();
    q->load();
    q->show();
    EXPECT_TRUE(q->Check1()->isChecked());
    EXPECT_FALSE(q->chkSel()->isChecked());
    QTreeWidgetItem* root = q->TreeView1()->topLevelItem(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(0), u"演示单位"_s);
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(shell::nodeImage(root->child(0)), u"checked"_s);
    ui::FlexGrid* grid = q->MSGrid2();
    EXPECT_EQ(grid->textMatrix(0, 0), u"选择"_s);
    EXPECT_EQ(grid->textMatrix(0, 6), u"银行账号"_s);
    EXPECT_TRUE(grid->isColumnHidden(4));
    EXPECT_EQ(column(grid, 0), QStringList(4, u"√"_s));
    EXPECT_EQ(column(grid, 2), (QStringList{u"001"_s, u"002"_s, u"003"_s, u"004"_s}));
    screenshot(*q, u"frmQuery"_s);

    q->findChild<QPushButton*>(u"Command1"_s)->click();
    EXPECT_EQ(column(grid, 0), (QStringList{u"√"_s, u""_s, u"√"_s, u"√"_s}));
    q->findChild<QPushButton*>(u"AllCancel"_s)->click();
    messages.expect(u"请至少选择一个人！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"查询"_s);
    q->findChild<QPushButton*>(u"cmdOK"_s)->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(q->isVisible());

    // The refused confirmation left the dialog open, so the same one goes on. The rows are marked
    // in reverse, yet the numbers come back in grid order.
    q->toggleMark(2);
    q->toggleMark(1);
    q->findChild<QPushButton*>(u"cmdOK"_s)->click();
    EXPECT_EQ(state.strConditionFQ, (QStringList{u"001"_s, u"002"_s}));
    EXPECT_TRUE(state.IsNotfq);
    EXPECT_FALSE(q->isVisible());
}

TEST_P(PersonFilterDialog, TreeClicksAndSelectAllMoveThePersons)
{
    payEveryone();
    ScriptedMessageService messages;
    auto q = query();
    q->load();
    q->Check1()->click();
    EXPECT_FALSE(q->Check1()->isChecked());
    // An emptied grid keeps one blank row, which reads as a single empty string.
    EXPECT_EQ(column(q->MSGrid2(), 2), QStringList{QString()});
    // Node keys are d plus the department code; a click on 01 brings in the persons of the
    // departments below it, such as 0101.
    q->clickNode(u"d01"_s);
    EXPECT_EQ(column(q->MSGrid2(), 2), (QStringList{u"001"_s, u"002"_s, u"003"_s}));
    EXPECT_EQ(shell::nodeImage(shell::findNode(q->TreeView1(), u"d0101"_s)), u"checked"_s);
    EXPECT_EQ(shell::nodeImage(shell::findNode(q->TreeView1(), u"d02"_s)), u"closed"_s);
    q->Check1()->click();
    EXPECT_EQ(column(q->MSGrid2(), 2).size(), 4);
    // The close box: the cash list does not recompute.
    state.IsNotfq = true;
    q->show();
    q->close();
    EXPECT_FALSE(state.IsNotfq);
}

TEST_P(PersonFilterDialog, WithoutRightsItSaysSoAndListsNothing)
{
    payEveryone();
    ScriptedMessageService messages;
    messages.expect(u"你没有任何部门的访问权限！"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资管理"_s);
    PersonFilterContext c;
    c.grade = u"001"_s;
    c.giMonth = 3;
    c.iPsn_len = 3;
    // With no department open to the operator, load warns and leaves out even the tree's root.
    c.rights = shell::AuthList::none();
    auto q = query(c);
    q->load();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(q->TreeView1()->topLevelItemCount(), 0);
    EXPECT_EQ(column(q->MSGrid2(), 2), QStringList{QString()});
}

WJ_INSTANTIATE_DB_TEST(PersonFilterDialog);

} // namespace
} // namespace wj::payout::test
