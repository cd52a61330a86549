/*
 * Drives the analysis pickers as an operator would: entries are ticked or typed, a button is
 * clicked, then confirmed() and the chosen values are read. Expected messages are scripted before
 * the click that raises them and checked with verify() after it. The first group of tests runs on
 * a fixed forest and item list without a database; the second opens the department and month
 * window over the reports account, with the tree built for the operator's rights.
 */
#include "reports/analysis/ui/analysispickers.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/ui/windowhelpers.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using Icon = ui::MessageService::Icon;
using shell::AuthList;

// 01 总部 (0101 财务科, 0102 人事科), 02 门市.
setup::DeptForest forest()
{
    // A department without a parent hangs under the key "d"; the others take the key made from
    // their parent's code.
    const auto node = [](const QString& code, const QString& name, const QString& parent, int grade) {
        return shell::DeptTreeNode{shell::deptKey(code), parent.isEmpty() ? u"d"_s : shell::deptKey(parent), code,
                                   name, grade};
    };
    return setup::DeptForest({node(u"01"_s, u"总部"_s, {}, 1), node(u"0101"_s, u"财务科"_s, u"01"_s, 2),
                              node(u"0102"_s, u"人事科"_s, u"01"_s, 2), node(u"02"_s, u"门市"_s, {}, 1)});
}

// One "name=image" entry per department in tree order, so a single comparison covers both the
// ticks and the departments left alone.
QStringList images(QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItem* n : shell::deptNodes(tree))
        out << n->text(0) + u'=' + shell::nodeImage(n);
    return out;
}

struct MonthCase
{
    QString begin, end, message;
    int box; // 1 text1, 2 text2
};

// Each range refused with its message (title "输入错误", the dialog's icon), the
// focus back in the named box and nothing confirmed.
template <class Dialog>
void refuseMonths(Dialog& dialog, ScriptedMessageService& messages, Icon icon, const QList<MonthCase>& cases)
{
    // A template, because it needs just the member names both month windows share. The cases go
    // through one window in turn, so each refusal must leave it usable for the next.
    for (const MonthCase& c : cases) {
        dialog.text1()->setText(c.begin);
        dialog.text2()->setText(c.end);
        messages.expect(c.message, ui::MessageService::Answer::Ok).withTitle(u"输入错误"_s).withIcon(icon);
        dialog.cmdOK()->click();
        EXPECT_TRUE(messages.verify()) << c.message.toStdString();
        EXPECT_FALSE(dialog.confirmed());
        EXPECT_EQ(dialog.focusWidget(), c.box == 1 ? dialog.text1() : dialog.text2()) << c.message.toStdString();
    }
}

// The ids differ from the list positions (奖金 is at row 3 with id 8), so a test can tell an id from
// a row.
const QList<ItemRec> kItems{{u"应发合计"_s, 1}, {u"实发合计"_s, 3}, {u"基本工资"_s, 7}, {u"奖金"_s, 8}};

TEST(AnalysisPickerWindowsTest, DepartmentPickersTickKeepTheirStateAndEnableConfirm)
{
    ScriptedMessageService messages;
    frmDepts_Z z(forest(), u"演示单位"_s, false, false);
    // prepare comes before show: its argument decides whether the classified departments box is
    // offered in this run.
    z.prepare(true);
    z.show();
    EXPECT_EQ(z.windowTitle(), u"选择分析部门"_s);
    EXPECT_TRUE(z.checkclass()->isVisible()) << "kind 7 shows 按分类部门统计表";
    EXPECT_FALSE(z.cmdOK()->isEnabled());
    z.clickNode(u"0101"_s);
    EXPECT_TRUE(z.cmdOK()->isEnabled());
    z.clickNode(u"02"_s);
    // In this mode a tick stays on the clicked department: 总部 remains closed although 财务科 below it
    // is checked. The second picker further down differs.
    EXPECT_EQ(images(z.TreeView1()), (QStringList{u"总部=closed"_s, u"财务科=checked"_s, u"人事科=closed"_s,
                                                  u"门市=checked"_s}));
    wj::test::screenshot(z, u"frmDepts_Z"_s);
    z.checkclass()->setChecked(true);
    z.cmdOK()->click();
    EXPECT_TRUE(z.confirmed());
    EXPECT_FALSE(z.isVisible());
    EXPECT_TRUE(z.Checkclass());
    // The choice is read after the window has hidden itself; it holds the two ticked departments
    // and not the parent 总部.
    ASSERT_EQ(z.gSelDepts().size(), 2);
    EXPECT_EQ(z.gSelDepts()[0].code, u"0101"_s);
    EXPECT_EQ(z.gSelDepts()[1].name, u"门市"_s);

    // Shown again: the ticks stand; unticking the last disables 确 认.
    z.prepare(false);
    // Preparing again clears the confirmation but not the ticks, so the earlier choice is offered
    // once more.
    EXPECT_FALSE(z.checkclass()->isVisible());
    EXPECT_FALSE(z.confirmed());
    EXPECT_EQ(images(z.TreeView1()).value(1), u"财务科=checked"_s);
    z.clickNode(u"0101"_s);
    z.clickNode(u"02"_s);
    EXPECT_FALSE(z.cmdOK()->isEnabled());

    // frmDepts_Z2: 选定下级部门 ticked and hidden, a leaf ticks its line, 确 认 default while ticked.
    frmDepts_Z z2(forest(), u"演示单位"_s, true, false);
    z2.prepare(false);
    z2.show();
    EXPECT_EQ(z2.objectName(), u"frmDepts_Z2"_s);
    EXPECT_TRUE(z2.chkSel()->isChecked());
    EXPECT_FALSE(z2.chkSel()->isVisible());
    EXPECT_FALSE(z2.cmdOK()->isDefault());
    z2.clickNode(u"0102"_s);
    // Here the tick on 0102 also marks its parent 01, while the sibling 0101 and the other branch
    // 02 stay closed.
    EXPECT_EQ(images(z2.TreeView1()), (QStringList{u"总部=checked"_s, u"财务科=closed"_s, u"人事科=checked"_s,
                                                   u"门市=closed"_s}));
    EXPECT_TRUE(z2.cmdOK()->isDefault());
    wj::test::screenshot(z2, u"frmDepts_Z2"_s);
    z2.cmdClose()->click();
    EXPECT_FALSE(z2.confirmed());
    EXPECT_TRUE(messages.verify());
}

TEST(AnalysisPickerWindowsTest, ItemPickers)
{
    ScriptedMessageService messages;
    frmItemsSel_Z items(kItems, 0);
    items.show();
    EXPECT_FALSE(items.cmdOK()->isEnabled());
    for (int r : {0, 2, 3})
        items.lstFieldAvailable()->item(r)->setSelected(true);
    // NoUpdate moves the current row without touching the selection; a plain setCurrentRow could
    // replace the three selected rows.
    items.lstFieldAvailable()->setCurrentRow(3, QItemSelectionModel::NoUpdate);
    items.cmdMoveFields(1)->click();
    QStringList chosen;
    for (int r = 0; r < items.lstFieldsSelected()->count(); ++r)
        chosen << items.lstFieldsSelected()->item(r)->text();
    // The rows arrive from the bottom up: 3, 2 and 0 give 奖金, 基本工资, 应发合计.
    EXPECT_EQ(chosen, (QStringList{u"奖金"_s, u"基本工资"_s, u"应发合计"_s}));
    EXPECT_TRUE(items.cmdOK()->isEnabled());
    EXPECT_FALSE(items.cmdMoveFields(1)->isEnabled()) << "nothing selected on the left";
    // Dropping the first chosen entry after the last.
    items.lstFieldsSelected()->setCurrentRow(0);
    // Position 3 is one past the last of the three entries, so 奖金 moves from row 0 to row 2.
    items.dropOn(3);
    EXPECT_EQ(items.lstFieldsSelected()->item(2)->text(), u"奖金"_s);
    wj::test::screenshot(items, u"frmItemsSel_Z"_s);
    items.cmdOK()->click();
    ASSERT_TRUE(items.confirmed());
    // The result keeps the order of the right-hand list, so the entry dropped last is at index 2
    // with its item id 8.
    EXPECT_EQ(items.gSelItems().value(2).iWjItem_id, 8);

    // Kind 6 starts with 实发合计 and refuses without it.
    frmItemsSel_Z six(kItems, 6);
    EXPECT_EQ(six.lstFieldsSelected()->item(0)->text(), u"实发合计"_s);
    // The preset entry has to leave and another has to come in: an empty list would leave 确 认
    // disabled, as at the start of this test, and the check for 实发合计 would not be reached.
    six.cmdMoveFields(3)->click();
    six.lstFieldAvailable()->item(0)->setSelected(true);
    six.lstFieldAvailable()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    six.cmdMoveFields(1)->click();
    messages.expect(u"实发合计为必选项。"_s, ui::MessageService::Answer::Ok)
        .withTitle(u"工资分析表"_s)
        .withIcon(Icon::Information);
    six.cmdOK()->click();
    EXPECT_FALSE(six.confirmed());

    // The name occurs twice, at index 1 with id 3 and at index 4 with id 30, which shows which of
    // the two is preselected.
    frmOneItemSel_Z one(kItems + QList<ItemRec>{{u"实发合计"_s, 30}}, 2);
    EXPECT_EQ(one.cmb()->currentIndex(), 4) << "the last 实发合计";
    EXPECT_EQ(one.helpContext(), 5008);
    EXPECT_EQ(one.Text1()->toPlainText(), u"请选择所要分析的工资项目。"_s);
    one.show();
    wj::test::screenshot(one, u"frmOneItemSel_Z"_s);
    one.cmb()->setCurrentIndex(2);
    // accept() closes the dialog without the button, so a caller must ask confirmed() and not rely
    // on the dialog having been accepted.
    one.accept();
    EXPECT_FALSE(one.confirmed()) << "only 确认 confirms";
    EXPECT_TRUE(messages.verify());
}

TEST(AnalysisPickerWindowsTest, OneItemPickerF1OpensTheKindsHelpPage)
{
    ScriptedMessageService messages;
    const wj::test::TempDir app;
    struct Case
    {
        int kind;
        QString page; // empty: F1 opens nothing
    };
    // Every analysis' help is on the tables' and analyses' page.
    for (const Case& c : {Case{1, u"reports.html"_s}, Case{8, u"reports.html"_s}, Case{3, QString()}}) {
        // The application folder is an empty temporary one. The page is therefore missing, and the
        // warning names the path that F1 would have opened, which is how the test learns the page.
        frmOneItemSel_Z one(kItems, c.kind, app.path());
        one.show();
        if (!c.page.isEmpty())
            messages.expect(QString(u"帮助文件不存在："_s + app.file(u"help/"_s + c.page)),
                            ui::MessageService::Answer::Ok)
                .withIcon(Icon::Warning);
        // F1 pressed in the item list reaches the dialog.
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the message can be verified on the next
        // line.
        QCoreApplication::sendEvent(one.cmb(), &f1);
        EXPECT_TRUE(messages.verify()) << c.kind;
        EXPECT_TRUE(one.isVisible()) << "the dialog stays open";
    }
}

TEST(AnalysisPickerWindowsTest, MonthPickerChecksInOrderAndKeepsTheFocus)
{
    ScriptedMessageService messages;
    frmBEMonth_Z months(1, 6, 6);
    months.show();
    wj::test::screenshot(months, u"frmBEMonth_Z"_s);
    // Each case reaches a different check. "01" is refused although it means month 1, and an empty
    // end is no month. 1 to 7 passes 6, the last month here. 5 to 3 holds two valid months, so
    // only their order is wrong and the first box is blamed.
    refuseMonths(months, messages, Icon::None,
                 {
                     {u"01"_s, u"6"_s, u"起始分析月份无效。"_s, 1},
                     {u"1"_s, u""_s, u"终止分析月份无效。"_s, 2},
                     {u"1"_s, u"7"_s, u"终止分析月份超过了工资数据最后有效月份。"_s, 2},
                     {u"5"_s, u"3"_s, u"起始分析月份超过了终止分析月份。"_s, 1},
                 });
    // A range of one month is accepted, so the start may equal the end.
    months.text1()->setText(u"4"_s);
    months.text2()->setText(u"4"_s);
    months.cmdOK()->click();
    EXPECT_TRUE(months.confirmed());
    EXPECT_EQ(months.giAnaBeginMonth(), 4);
    EXPECT_EQ(months.giAnaEndMonth(), 4);
}

class DeptMonthWindowTest : public ReportsTest
{
protected:
    // Inside these tests this member hides the free forest() above. It reads the departments the
    // given rights allow. A failed read is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    setup::DeptForest forest(const AuthList& rights)
    {
        const Result<setup::DeptForest> f = analysisDeptForest(db(), u"001"_s, u"22"_s, rights);
        EXPECT_TRUE(f.ok());
        return f.valueOr();
    }
    // Finds a department by the code stored with its entry, not by its shown name; nullptr when
    // the tree does not hold it.
    static QTreeWidgetItem* node(QTreeWidget* tree, const QString& code)
    {
        for (QTreeWidgetItem* n : shell::deptNodes(tree))
            if (n->data(0, Qt::UserRole).toString() == code)
                return n;
        return nullptr;
    }
};

TEST_P(DeptMonthWindowTest, TheTreeDropsUnderTheListAndTheChoiceIsReadAgain)
{
    ScriptedMessageService messages;
    frmDeptBEMonth_Z dialog(db(), AuthList::all(), forest(AuthList::all()), u"演示单位"_s, {u"总部"_s, 1, u"01"_s},
                            1, 3, 3);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"分析月份选择"_s);
    // The list holds a single entry, the remembered department; the real choice is made in the
    // tree.
    ASSERT_EQ(dialog.cmbDept()->count(), 1);
    EXPECT_EQ(dialog.cmbDept()->currentText(), u"总部"_s);
    EXPECT_EQ(dialog.text2()->text(), u"3"_s);
    EXPECT_FALSE(dialog.TreeView1()->isVisible());
    wj::test::screenshot(dialog, u"frmDeptBEMonth_Z"_s);

    dialog.cmbDept()->showPopup();
    EXPECT_TRUE(dialog.TreeView1()->isVisible()) << "dropping the list shows the tree";
    EXPECT_GE(dialog.TreeView1()->y(), dialog.cmbDept()->geometry().bottom());
    EXPECT_EQ(dialog.TreeView1()->topLevelItem(0)->text(0), u"演示单位"_s);
    wj::test::screenshot(dialog, u"frmDeptBEMonth_Z_tree"_s);

    // The root changes nothing; a department becomes the entry and the tree goes.
    Q_EMIT dialog.TreeView1()->itemClicked(dialog.TreeView1()->topLevelItem(0), 0);
    EXPECT_EQ(dialog.cmbDept()->currentText(), u"总部"_s);
    QTreeWidgetItem* finance = node(dialog.TreeView1(), u"0101"_s);
    ASSERT_TRUE(finance);
    Q_EMIT dialog.TreeView1()->itemClicked(finance, 0);
    EXPECT_EQ(dialog.cmbDept()->currentText(), u"财务科"_s);
    EXPECT_EQ(dialog.cmbDept()->currentData().toString(), u"0101"_s);
    EXPECT_FALSE(dialog.TreeView1()->isVisible());

    // The month checks, with the information icon.
    refuseMonths(dialog, messages, Icon::Information,
                 {
                     {u" 1"_s, u"3"_s, u"起始分析月份无效。"_s, 1},
                     {u"1"_s, u"13"_s, u"终止分析月份无效。"_s, 2},
                     {u"4"_s, u"4"_s, u"起始分析月份超过了工资数据最后有效月份。"_s, 1},
                     {u"3"_s, u"2"_s, u"起始分析月份超过了终止分析月份。"_s, 1},
                 });
    dialog.text1()->setText(u"2"_s);
    dialog.text2()->setText(u"3"_s);
    dialog.cmdOK()->click();
    ASSERT_TRUE(dialog.confirmed());
    EXPECT_EQ(dialog.gSelDept().code, u"0101"_s);
    // The code and level are those of 财务科, picked in the tree, and no longer those of 总部 with
    // which the window was opened.
    EXPECT_EQ(dialog.gSelDept().level, 2);
    EXPECT_EQ(dialog.giAnaBeginMonth(), 2);
    EXPECT_EQ(dialog.giAnaEndMonth(), 3);
}

TEST_P(DeptMonthWindowTest, RightsLimitTheTreeAndARemovedDepartmentIsRefused)
{
    ScriptedMessageService messages;
    const AuthList rights = AuthList::departments({u"02"_s});
    // The remembered department is one the operator no longer may see.
    frmDeptBEMonth_Z dialog(db(), rights, forest(rights), u"演示单位"_s, {u"总部"_s, 1, u"01"_s}, 1, 3, 3);
    dialog.show();
    QStringList offered;
    for (QTreeWidgetItem* n : shell::deptNodes(dialog.TreeView1()))
        offered << n->text(0);
    EXPECT_EQ(offered, QStringList{u"门市"_s});
    // The entry still names 01, which the rights exclude, so confirming has to fail. Only the
    // beginning of the message is compared; the rest is left open.
    messages
        .expect(::testing::Truly([](const QString& t) { return t.startsWith(u"工资分析数据读取失败："_s); }),
                ui::MessageService::Answer::Ok)
        .withTitle(u"工资分析表"_s)
        .withIcon(Icon::Critical);
    dialog.cmdOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(dialog.confirmed()) << "the dialog stays open";

    // A refusal is not final: choosing a permitted department in the same window lets the next
    // click confirm.
    Q_EMIT dialog.TreeView1()->itemClicked(node(dialog.TreeView1(), u"02"_s), 0);
    dialog.cmdOK()->click();
    ASSERT_TRUE(dialog.confirmed());
    EXPECT_EQ(dialog.gSelDept().name, u"门市"_s);
}

// TEST_P bodies run only when instantiated. The tests of the first group are plain TESTs and need
// no entry here.
WJ_INSTANTIATE_DB_TEST(DeptMonthWindowTest);

} // namespace
} // namespace wj::reports::test
