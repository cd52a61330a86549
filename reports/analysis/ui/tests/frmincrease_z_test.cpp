/*
 * Drives three nested option dialogs as a user would: frmIncrease_Z picks an item and a
 * department, frmWjZESet_Z defines the wage total as plus and minus items, and frmItemsZE_Z picks
 * the items of one side. They work on one AnalysisSelection, and the tests check that it changes
 * on confirmation and stays as it was after an exit. Nested dialogs are answered by handlers
 * queued in a ScriptedMessageService, so their expectations must be in place before the click that
 * opens the outermost one. prepare() comes before each show of frmIncrease_Z.
 */
#include "reports/analysis/analysispickers.h"
#include "reports/analysis/ui/frmincrease_z.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/ui/windowhelpers.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using shell::AuthList;

// The order matters as much as the ids: lists are filled in this candidate order and tests pick by
// position, so index 3 is 奖金 with id 8.
const QList<ItemRec> kItems{{u"应发合计"_s, 1}, {u"实发合计"_s, 3}, {u"基本工资"_s, 7}, {u"奖金"_s, 8}};

// Reads a list from top to bottom, so a comparison checks the order as well as the contents.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

// Puts item and department into one string, such as "奖金#8 0101/财务科", so a single comparison shows
// whether either has changed. With all departments the code is empty: "工资总额#0 /全部".
QString chosen(const AnalysisSelection& sel)
{
    return sel.gSelItem.name + u'#' + QString::number(sel.gSelItem.iWjItem_id) + u' ' + sel.gSelDept.code + u'/'
        + sel.gSelDept.name;
}

// frmItemsZE_Z as the filler meets it: the entry named moved to the chosen side, then 确 认.
int chooseAndConfirm(QDialog& d, const QString& name)
{
    // A cast to a reference throws if some other dialog was opened, which ends the test instead of
    // going on with a wrong window.
    auto& items = dynamic_cast<frmItemsZE_Z&>(d);
    const QList<QListWidgetItem*> found = items.lstFieldAvailable()->findItems(name, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << name.toStdString();
    // EXPECT_EQ does not stop the function, so the empty list has to be caught before first() is
    // called on it.
    if (found.isEmpty())
        return QDialog::Rejected;
    items.lstFieldAvailable()->setCurrentItem(found.first());
    items.cmdMoveFields(1)->click();
    items.cmdOK()->click();
    return items.result();
}

// 01 总部 (0101 财务科), 02 门市 of category 001.
class IncreaseWindowTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        sel.gAllItems = kItems;
        sel.gSelDept = {u"总部"_s, 1, u"01"_s};
        // This item is not in kItems, so finding it in the selection later proves that nothing was
        // written.
        sel.gSelItem = {u"之前"_s, 99};
        // Built with rights to all departments; a test can narrow sel.depts afterwards while the
        // tree still offers the rest.
        const Result<setup::DeptForest> f = analysisDeptForest(db(), u"001"_s, u"22"_s, AuthList::all());
        ASSERT_TRUE(f.ok());
        forest = f.valueOr();
    }
    // Finds a tree entry by the department code kept in its user data, since the visible text need
    // not be the code. Gives null when no entry has the code.
    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& code)
    {
        for (QTreeWidgetItem* n : shell::deptNodes(tree))
            if (n->data(0, Qt::UserRole).toString() == code)
                return n;
        return nullptr;
    }

    // The dialogs work on this object itself: changes made here after construction reach them, and
    // their results are read back from it.
    AnalysisSelection sel;
    setup::DeptForest forest;
};

TEST_P(IncreaseWindowTest, FirstTotalAsksForTheDefinitionOnceAndTheTreesRootGivesAll)
{
    ScriptedMessageService messages;
    frmIncrease_Z dialog(db(), sel, forest, u"演示单位"_s, u"工资类别一"_s);
    dialog.prepare();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"分析表选项-(工资类别：工资类别一)"_s);
    EXPECT_TRUE(dialog.Option1(1)->isChecked());
    EXPECT_TRUE(dialog.Option2(0)->isChecked());
    EXPECT_EQ(dialog.cmb1()->count(), 4);
    EXPECT_EQ(dialog.cmb1()->currentText(), u"应发合计"_s);
    EXPECT_EQ(dialog.cmbDept()->currentText(), u"总部"_s);
    EXPECT_FALSE(dialog.TreeView1()->isVisible());

    // First use of 工资总额: the definition is asked for with 应发合计; 退 出 there sets nothing.
    messages.expectDialog(u"frmWjZESet_Z"_s, [](QDialog& d) {
        auto& set = dynamic_cast<frmWjZESet_Z&>(d);
        EXPECT_EQ(texts(set.lstPlus()), QStringList{u"应发合计"_s});
        EXPECT_EQ(set.lstMinus()->count(), 0);
        set.cmdExit()->click();
        return set.result();
    });
    // Confirming opens the definition first. As that is left without a result, the confirmation is
    // dropped and the earlier selection stays.
    dialog.cmdOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(dialog.confirmed());
    EXPECT_TRUE(dialog.isVisible()) << "frmIncrease_Z stays open";
    EXPECT_FALSE(sel.gbTotalItemsSet);
    EXPECT_EQ(chosen(sel), u"之前#99 01/总部"_s);

    // 设 置 with a minus item; its side dialog left once, then confirmed.
    messages.expectDialog(u"frmWjZESet_Z"_s, [](QDialog& d) {
        auto& set = dynamic_cast<frmWjZESet_Z&>(d);
        set.cmdminus()->click();
        EXPECT_EQ(set.lstMinus()->count(), 0) << "a side left keeps what it had";
        set.cmdminus()->click();
        EXPECT_EQ(texts(set.lstMinus()), QStringList{u"奖金"_s});
        set.cmdOK()->click();
        return set.result();
    });
    messages.expectDialog(u"frmItemsZE_Z"_s, [](QDialog& d) {
        auto& items = dynamic_cast<frmItemsZE_Z&>(d);
        // Moves everything across before leaving, so there is a change that the exit has to throw
        // away.
        items.cmdMoveFields(0)->click();
        items.findChild<QPushButton*>(u"cmdClose"_s)->click();
        return items.result();
    });
    messages.expectDialog(u"frmItemsZE_Z"_s, [](QDialog& d) { return chooseAndConfirm(d, u"奖金"_s); });
    // Starts from the other option, so that the switch to 工资总额 checked below can come only from 设
    // 置.
    dialog.Option1(0)->setChecked(true);
    dialog.Command1()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(dialog.Option1(1)->isChecked()) << "设 置 chooses 工资总额";
    EXPECT_TRUE(sel.gbTotalItemsSet);
    ASSERT_EQ(sel.gTotalSubItems.size(), 1);
    EXPECT_EQ(sel.gTotalSubItems[0].iWjItem_id, 8);

    // Not asked for again; the tree's root is every department.
    dialog.cmbDept()->showPopup();
    EXPECT_TRUE(dialog.TreeView1()->isVisible()) << "dropping the list shows the tree";
    EXPECT_TRUE(dialog.Option2(1)->isChecked());
    EXPECT_GE(dialog.TreeView1()->y(), dialog.cmbDept()->geometry().bottom());
    wj::test::screenshot(dialog, u"frmIncrease_Z_tree"_s);
    // Emitting the signal stands for a mouse click. The root carries the unit's name, but
    // confirming it stores an empty code and the name 全部.
    Q_EMIT dialog.TreeView1()->itemClicked(dialog.TreeView1()->topLevelItem(0), 0);
    EXPECT_EQ(dialog.cmbDept()->currentText(), u"演示单位"_s);
    EXPECT_FALSE(dialog.TreeView1()->isVisible());
    // No dialog is expected here, so this passes only because the total was defined above.
    dialog.cmdOK()->click();
    EXPECT_TRUE(messages.verify());
    ASSERT_TRUE(dialog.confirmed());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(chosen(sel), u"工资总额#0 /全部"_s);

    // Shown again with the earlier choices; focus on cmb1 picks 任选分析项目.
    dialog.prepare();
    dialog.show();
    EXPECT_EQ(dialog.cmbDept()->currentText(), u"演示单位"_s);
    // The event is sent directly, so the result does not depend on the window system giving the
    // window real focus.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(dialog.cmb1(), &focus);
    EXPECT_TRUE(dialog.Option1(0)->isChecked());
    dialog.cmb1()->setCurrentIndex(3);
    dialog.showTree();
    // A department below the top level, found by its code, has to end up in the selection with its
    // own code and name.
    Q_EMIT dialog.TreeView1()->itemClicked(node(dialog.TreeView1(), u"0101"_s), 0);
    dialog.cmdOK()->click();
    ASSERT_TRUE(dialog.confirmed());
    EXPECT_EQ(chosen(sel), u"奖金#8 0101/财务科"_s);

    // 退 出 and the frame's close: not confirmed, hidden, the selection kept.
    for (const bool byFrame : {false, true}) {
        dialog.prepare();
        dialog.show();
        // Changes a choice before leaving, so that keeping the selection is more than having
        // nothing to save.
        dialog.Option2(0)->setChecked(true);
        if (byFrame)
            dialog.close();
        else
            dialog.cmdClose()->click();
        EXPECT_FALSE(dialog.confirmed());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(chosen(sel), u"奖金#8 0101/财务科"_s);
    }
}

TEST_P(IncreaseWindowTest, ADepartmentNoLongerPermittedIsRefusedAndTheDialogStays)
{
    ScriptedMessageService messages;
    // Marks the total as defined; otherwise the confirmation would ask for the definition before
    // it got to the department.
    sel.gbTotalItemsSet = true;
    frmIncrease_Z dialog(db(), sel, forest, u"演示单位"_s, u"工资类别一"_s);
    dialog.prepare();
    dialog.show();
    // The rights shrink after the dialog was built, so its tree still offers 02 and the refusal
    // has to come at the confirmation.
    sel.depts = AuthList::departments({u"01"_s});
    Q_EMIT dialog.TreeView1()->itemClicked(node(dialog.TreeView1(), u"02"_s), 0);
    // Just the start of the message is compared, because the reason after it is free to vary.
    messages
        .expect(::testing::Truly([](const QString& t) { return t.startsWith(u"工资分析数据读取失败："_s); }),
                ui::MessageService::Answer::Ok)
        .withTitle(u"工资分析表"_s)
        .withIcon(ui::MessageService::Icon::Critical);
    dialog.cmdOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(dialog.confirmed());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(chosen(sel), u"之前#99 01/总部"_s);
}

WJ_INSTANTIATE_DB_TEST(IncreaseWindowTest);

// Needs no database: both dialogs work from the selection alone, so this is a plain TEST.
TEST(TotalDefinitionWindowsTest, SidesChosenInCandidateOrderAndExitUndoesThemAll)
{
    ScriptedMessageService messages;
    AnalysisSelection sel;
    sel.gAllItems = kItems;
    // Shares entries with kItems on purpose, so a definition that wrote to the wrong list would
    // show up at the end.
    sel.gSelItems = {kItems[1], kItems[3]}; // another analysis's columns
    frmWjZESet_Z set(sel);
    set.show();
    EXPECT_EQ(set.windowTitle(), u"工资总额设置"_s);
    EXPECT_EQ(texts(set.lstPlus()), QStringList{u"应发合计"_s});
    EXPECT_TRUE(set.cmdOK()->isDefault());
    wj::test::screenshot(set, u"frmWjZESet_Z"_s);

    // The plus side: the chosen list in candidate order, every move button by its rule, 确 认 always enabled.
    messages.expectDialog(u"frmItemsZE_Z"_s, [](QDialog& d) {
        auto& items = dynamic_cast<frmItemsZE_Z&>(d);
        EXPECT_EQ(items.windowTitle(), u"工资总额设置选项"_s);
        EXPECT_EQ(items.Title()->text(), u"请从左边项目中选择若干相加项"_s);
        EXPECT_EQ(items.lstFieldsSelected()->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(texts(items.lstFieldsSelected()), QStringList{u"应发合计"_s});
        // The left side offers the candidates that are not yet chosen.
        EXPECT_EQ(texts(items.lstFieldAvailable()), (QStringList{u"实发合计"_s, u"基本工资"_s, u"奖金"_s}));
        items.lstFieldAvailable()->item(2)->setSelected(true);
        // The Select flag makes the row current while keeping the selection; the list then has
        // both, as after a real click.
        items.lstFieldAvailable()->setCurrentRow(2, QItemSelectionModel::Select);
        items.cmdMoveFields(1)->click();
        items.show();
        wj::test::screenshot(items, u"frmItemsZE_Z"_s);
        items.cmdMoveFields(3)->click();
        // With the chosen side empty there is nothing to move back, so both buttons for that
        // direction are disabled.
        EXPECT_FALSE(items.cmdMoveFields(3)->isEnabled());
        EXPECT_FALSE(items.cmdMoveFields(2)->isEnabled());
        EXPECT_TRUE(items.cmdOK()->isEnabled()) << "an empty side can be confirmed";
        items.cmdMoveFields(0)->click();
        // "<<" appended the chosen entries to the left in their order.
        EXPECT_EQ(texts(items.lstFieldsSelected()),
                  (QStringList{u"实发合计"_s, u"基本工资"_s, u"应发合计"_s, u"奖金"_s}));
        // Drags 奖金 from the last place to index 1, which pushes 基本工资 and 应发合计 down by one.
        items.lstFieldsSelected()->setCurrentRow(3);
        items.dropOn(1);
        items.cmdOK()->click();
        return items.result();
    });
    set.cmdplus()->click();
    EXPECT_TRUE(messages.verify());
    const QStringList dragged{u"实发合计"_s, u"奖金"_s, u"基本工资"_s, u"应发合计"_s};
    EXPECT_EQ(texts(set.lstPlus()), dragged);

    // Shown again, the side lists in candidate order whatever the order chosen.
    messages.expectDialog(u"frmItemsZE_Z"_s, [](QDialog& d) {
        auto& items = dynamic_cast<frmItemsZE_Z&>(d);
        EXPECT_EQ(texts(items.lstFieldsSelected()),
                  (QStringList{u"应发合计"_s, u"实发合计"_s, u"基本工资"_s, u"奖金"_s}));
        // Empties the side and leaves, so the dragged order must survive a discarded change.
        items.cmdMoveFields(3)->click();
        items.findChild<QPushButton*>(u"cmdClose"_s)->click();
        return items.result();
    });
    // Answers the minus button. 基本工资 is on the plus side already and is still offered here, so the
    // sides do not exclude each other.
    messages.expectDialog(u"frmItemsZE_Z"_s, [](QDialog& d) { return chooseAndConfirm(d, u"基本工资"_s); });
    set.cmdplus()->click();
    EXPECT_EQ(texts(set.lstPlus()), dragged) << "a side left keeps what it had";
    set.cmdminus()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(texts(set.lstMinus()), QStringList{u"基本工资"_s});

    // 退 出: both sides as at load, the confirmed changes above included.
    set.cmdExit()->click();
    EXPECT_FALSE(set.confirmed());
    EXPECT_FALSE(sel.gbTotalItemsSet);
    // The plus side had grown to four items and is back to the single default one, 应发合计 with id 1.
    ASSERT_EQ(sel.gTotalAddItems.size(), 1);
    EXPECT_EQ(sel.gTotalAddItems[0].iWjItem_id, 1);
    EXPECT_TRUE(sel.gTotalSubItems.isEmpty());
    EXPECT_EQ(sel.gSelItems, (QList<ItemRec>{kItems[1], kItems[3]})) << "the other analyses' items are not touched";
}

} // namespace
} // namespace wj::reports::test
