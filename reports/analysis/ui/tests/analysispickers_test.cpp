#include "reports/analysis/ui/analysispickers.h"
#include "shell/ui/windowhelpers.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QCheckBox>
#include <QComboBox>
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

// 01 总部 (0101 财务科, 0102 人事科), 02 门市.
setup::DeptForest forest()
{
    const auto node = [](const QString& code, const QString& name, const QString& parent, int grade) {
        return shell::DeptTreeNode{shell::deptKey(code), parent.isEmpty() ? u"d"_s : shell::deptKey(parent), code,
                                   name, grade};
    };
    return setup::DeptForest({node(u"01"_s, u"总部"_s, {}, 1), node(u"0101"_s, u"财务科"_s, u"01"_s, 2),
                              node(u"0102"_s, u"人事科"_s, u"01"_s, 2), node(u"02"_s, u"门市"_s, {}, 1)});
}

QStringList images(QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItem* n : shell::deptNodes(tree))
        out << n->text(0) + u'=' + shell::nodeImage(n);
    return out;
}

const QList<ItemRec> kItems{{u"应发合计"_s, 1}, {u"实发合计"_s, 3}, {u"基本工资"_s, 7}, {u"奖金"_s, 8}};

TEST(AnalysisPickerWindowsTest, DepartmentPickersTickKeepTheirStateAndEnableConfirm)
{
    ScriptedMessageService messages;
    frmDepts_Z z(forest(), u"演示单位"_s, false, false);
    z.prepare(true);
    z.show();
    EXPECT_EQ(z.windowTitle(), u"选择分析部门"_s);
    EXPECT_TRUE(z.checkclass()->isVisible()) << "kind 7 shows 按分类部门统计表";
    EXPECT_FALSE(z.cmdOK()->isEnabled());
    z.clickNode(u"0101"_s);
    EXPECT_TRUE(z.cmdOK()->isEnabled());
    z.clickNode(u"02"_s);
    EXPECT_EQ(images(z.TreeView1()), (QStringList{u"总部=closed"_s, u"财务科=checked"_s, u"人事科=closed"_s,
                                                  u"门市=checked"_s}));
    wj::test::screenshot(z, u"frmDepts_Z"_s);
    z.checkclass()->setChecked(true);
    z.cmdOK()->click();
    EXPECT_TRUE(z.confirmed());
    EXPECT_FALSE(z.isVisible());
    EXPECT_TRUE(z.Checkclass());
    ASSERT_EQ(z.gSelDepts().size(), 2);
    EXPECT_EQ(z.gSelDepts()[0].code, u"0101"_s);
    EXPECT_EQ(z.gSelDepts()[1].name, u"门市"_s);

    // Shown again: the ticks stand; unticking the last disables 确 认.
    z.prepare(false);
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
    items.lstFieldAvailable()->setCurrentRow(3, QItemSelectionModel::NoUpdate);
    items.cmdMoveFields(1)->click();
    QStringList chosen;
    for (int r = 0; r < items.lstFieldsSelected()->count(); ++r)
        chosen << items.lstFieldsSelected()->item(r)->text();
    EXPECT_EQ(chosen, (QStringList{u"奖金"_s, u"基本工资"_s, u"应发合计"_s}));
    EXPECT_TRUE(items.cmdOK()->isEnabled());
    EXPECT_FALSE(items.cmdMoveFields(1)->isEnabled()) << "nothing selected on the left";
    // Dropping the first chosen entry after the last.
    items.lstFieldsSelected()->setCurrentRow(0);
    items.dropOn(3);
    EXPECT_EQ(items.lstFieldsSelected()->item(2)->text(), u"奖金"_s);
    wj::test::screenshot(items, u"frmItemsSel_Z"_s);
    items.cmdOK()->click();
    ASSERT_TRUE(items.confirmed());
    EXPECT_EQ(items.gSelItems().value(2).iWjItem_id, 8);

    // Kind 6 starts with 实发合计 and refuses without it.
    frmItemsSel_Z six(kItems, 6);
    EXPECT_EQ(six.lstFieldsSelected()->item(0)->text(), u"实发合计"_s);
    six.cmdMoveFields(3)->click();
    six.lstFieldAvailable()->item(0)->setSelected(true);
    six.lstFieldAvailable()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    six.cmdMoveFields(1)->click();
    messages.expect(u"实发合计为必选项。"_s, ui::MessageService::Answer::Ok)
        .withTitle(u"工资分析表"_s)
        .withIcon(Icon::Information);
    six.cmdOK()->click();
    EXPECT_FALSE(six.confirmed());

    frmOneItemSel_Z one(kItems + QList<ItemRec>{{u"实发合计"_s, 30}}, 2);
    EXPECT_EQ(one.cmb()->currentIndex(), 4) << "the last 实发合计";
    EXPECT_EQ(one.helpContext(), 5008);
    EXPECT_EQ(one.Text1()->toPlainText(), u"请选择所要分析的工资项目。"_s);
    one.show();
    wj::test::screenshot(one, u"frmOneItemSel_Z"_s);
    one.cmb()->setCurrentIndex(2);
    one.accept();
    EXPECT_FALSE(one.confirmed()) << "only 确认 confirms";
    EXPECT_TRUE(messages.verify());
}

TEST(AnalysisPickerWindowsTest, MonthPickerChecksInOrderAndKeepsTheFocus)
{
    ScriptedMessageService messages;
    frmBEMonth_Z months(1, 6, 6);
    months.show();
    wj::test::screenshot(months, u"frmBEMonth_Z"_s);
    struct Case
    {
        QString begin, end, message;
        QLineEdit* focus;
    };
    const QList<Case> cases{
        {u"01"_s, u"6"_s, u"起始分析月份无效。"_s, months.text1()},
        {u"1"_s, u""_s, u"终止分析月份无效。"_s, months.text2()},
        {u"1"_s, u"7"_s, u"终止分析月份超过了工资数据最后有效月份。"_s, months.text2()},
        {u"5"_s, u"3"_s, u"起始分析月份超过了终止分析月份。"_s, months.text1()},
    };
    for (const Case& c : cases) {
        months.text1()->setText(c.begin);
        months.text2()->setText(c.end);
        messages.expect(c.message, ui::MessageService::Answer::Ok).withTitle(u"输入错误"_s).withIcon(Icon::None);
        months.cmdOK()->click();
        EXPECT_TRUE(messages.verify()) << c.message.toStdString();
        EXPECT_FALSE(months.confirmed());
        EXPECT_EQ(months.focusWidget(), c.focus) << c.message.toStdString();
    }
    months.text1()->setText(u"4"_s);
    months.text2()->setText(u"4"_s);
    months.cmdOK()->click();
    EXPECT_TRUE(months.confirmed());
    EXPECT_EQ(months.giAnaBeginMonth(), 4);
    EXPECT_EQ(months.giAnaEndMonth(), 4);
}

} // namespace
} // namespace wj::reports::test
