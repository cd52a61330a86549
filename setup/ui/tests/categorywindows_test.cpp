/*
 * Drives the payroll category windows against a test database, playing the operator through the
 * widgets' object names and checking dialog results, stored rows, run state and menus. The fixture
 * supplies one environment that the windows share, so what one window leaves in login, grade and
 * the database is what the next one starts from. Messages and questions go to a scripted service
 * that gives prepared answers, so an expectation has to be registered before the step that raises
 * the message. Some windows raise one while being constructed, and there the expectation stands
 * above the window's declaration.
 */
#include "allocation/schema.h"
#include "items/categoryseed.h"
#include "items/schema.h"
#include "payout/schema.h"
#include "setup/categoryopen.h"
#include "setup/seeding.h"
#include "setup/tests/categoryfixture.h"
#include "setup/ui/depttreebinding.h"
#include "setup/ui/frmbopen_f.h"
#include "setup/ui/frmbuildxd.h"
#include "setup/ui/frmnew.h"
#include "setup/ui/frmseldepts.h"
#include "shell/gridtreehelpers.h"
#include "shell/monthwrite.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/windowhelpers.h"
#include "tax/schema.h"
#include "testsupport/screenshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {

// The demo account with every subsystem's seeders, as the module has them once it
// has started; notices go through the message service like the windows' own.
class CategoryWindowsTest : public CategoryTest
{
protected:
    void SetUp() override
    {
        CategoryTest::SetUp();
        wj::items::registerSeeders(registries);
        wj::tax::registerSeeders(registries);
        wj::payout::registerSeeders(registries);
        wj::allocation::registerSeeders(registries);
        // A skip or a fatal failure in the base SetUp leaves only that function, so it is asked
        // for here before the environment and the database are used further.
        if (IsSkipped() || HasFatalFailure())
            return;
        env.registries = &registries;
        env.notifier = &messageNotifier;
        // Counts the request and leaves the business date as it is, so a category that did not fit
        // the date before the call does not fit it afterwards either.
        env.changeBusinessDate = [this] {
            ++dateChanges;
        };
        ASSERT_OK(wj::items::createItemTables(db()));
    }
    wj::shell::ModuleRegistries registries;

    // EXPECT is used because GoogleTest's ASSERT macros return without a value and cannot stand in
    // a function that returns one. An unknown name is reported and the caller gets null.
    template<class W> static W* child(QWidget& window, const QString& name)
    {
        W* w = window.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Raises the tree's own signal in place of a mouse event, so the window need not be shown and
    // the node need not be scrolled into view. ASSERT leaves this helper only; the calling test
    // goes on after an unknown code.
    static void clickNode(QWidget& window, const QString& code)
    {
        auto* tree = child<QTreeWidget>(window, u"TreeView1"_s);
        QTreeWidgetItem* node = wj::shell::findNode(tree, wj::shell::deptKey(code));
        ASSERT_NE(node, nullptr) << code.toStdString();
        Q_EMIT tree->itemClicked(node, 0);
    }
    // A tick here is the node's picture, not a Qt check state. The codes come out in the order
    // deptNodes returns the nodes, and the tests compare whole lists, so that order counts.
    static QStringList ticked(QWidget& window)
    {
        QStringList codes;
        for (QTreeWidgetItem* n : wj::shell::deptNodes(child<QTreeWidget>(window, u"TreeView1"_s)))
            if (wj::shell::nodeImage(n) == u"checked"_s)
                codes << wj::shell::codeOfDeptKey(wj::shell::nodeKey(n));
        return codes;
    }
    static void screenshot(QWidget& window, const QString& name)
    {
        window.show();
        wj::test::screenshot(window, name);
    }
    // The wizard as an operator fills it: name, departments, finish, Yes.
    void fillWizard(frmNew& w, const QString& name, const QStringList& clicks)
    {
        child<QLineEdit>(w, u"txtName"_s)->setText(name);
        child<QPushButton>(w, u"cmdNext"_s)->click();
        for (const QString& code : clicks)
            clickNode(w, code);
        // Registered before the click, because cmdFinish raises this question while click() is
        // still running. When fillWizard returns, the wizard already has the result that its
        // callers read.
        messages.expect(u"是否以 2005-03-15 为当前工资类别的启用日期？  "_s, Answer::Yes)
            .withIcon(Icon::Question)
            .withButtons(wj::ui::MessageService::Buttons::YesNo);
        child<QPushButton>(w, u"cmdFinish"_s)->click();
    }

    wj::test::ScriptedMessageService messages;
    wj::shell::MessageServiceNotifier messageNotifier;
    int dateChanges = 0;
};

TEST_P(CategoryWindowsTest, TheNameBoxTakesWhatTheNameColumnHolds)
{
    // 39 Chinese characters and one Latin letter make 40 characters, though 118 bytes in UTF-8 (39
    // × 3 + 1), so a limit that counted bytes would cut this name short.
    const QString forty = QString(39, u'厂') + u'A';
    frmNew wizard(env);
    auto* box = child<QLineEdit>(wizard, u"txtName"_s);
    box->setText(forty + u'B');
    EXPECT_EQ(box->text(), forty) << "a 41st character cannot be entered";
    fillWizard(wizard, forty + u'B', {u"01"_s});
    ASSERT_EQ(wizard.result(), QDialog::Accepted) << messages.lastText().toStdString();
    EXPECT_EQ(db().scalar(u"SELECT cWjGradeName FROM WA_account WHERE cWjGradeNum = '001'"_s).valueOr().toString(), forty);
}

// Each stage builds on the one before: the category opened is the one the wizard wrote, and
// deleting it leaves the account without any, which is what the menu checks at the end rely on.
TEST_P(CategoryWindowsTest, CreateOpenCloseAndDeleteACategoryThroughTheWindows)
{
    // Create.
    frmNew wizard(env);
    EXPECT_FALSE(child<QPushButton>(wizard, u"cmdFinish"_s)->isEnabled());
    messages.expect(u"工资类别名称不能为空。 "_s, Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"工资管理"_s);
    child<QPushButton>(wizard, u"cmdNext"_s)->click();
    EXPECT_EQ(child<QStackedWidget>(wizard, u"pages"_s)->currentIndex(), 0);

    child<QLineEdit>(wizard, u"txtName"_s)->setText(u"一厂"_s);
    child<QPushButton>(wizard, u"cmdNext"_s)->click();
    EXPECT_EQ(child<QStackedWidget>(wizard, u"pages"_s)->currentIndex(), 1);
    EXPECT_EQ(child<QTreeWidget>(wizard, u"TreeView1"_s)->topLevelItem(0)->text(0), u"一厂"_s);
    clickNode(wizard, u"0301"_s);
    clickNode(wizard, u"01"_s);
    EXPECT_EQ(ticked(wizard), (QStringList{u"01"_s, u"03"_s, u"0301"_s}));
    screenshot(wizard, u"frmNew"_s);

    messages.expect(u"是否以 2005-03-15 为当前工资类别的启用日期？  "_s, Answer::Yes);
    child<QPushButton>(wizard, u"cmdFinish"_s)->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.createdNumber(), u"001"_s);
    EXPECT_EQ(grade.cWjGradeNum, u"001"_s);
    EXPECT_TRUE(login.gbGradeOpen);

    // Exactly the seeded rows: items 1-3 and 6 (tax withheld, no small change),
    // tax parameters and nine brackets, thirteen denominations, twelve months,
    // four fund types, and the departments ticked; no operator's rights yet.
    const QMap<QString, int> rows = rowsOf(u"001"_s);
    // Whole maps are compared, so the tables that must stay empty are listed with 0. A row written
    // to one of them fails the test just as a lacking row elsewhere does.
    const QMap<QString, int> expected = {
        {u"wa_account"_s, 1}, {u"wa_auth"_s, 0},    {u"wa_authority"_s, 0}, {u"wa_currency"_s, 0},
        {u"wa_dept"_s, 3},    {u"wa_ft_sum"_s, 4},  {u"wa_formula"_s, 0},   {u"wa_psn"_s, 0},
        {u"wa_sds"_s, 0},     {u"wa_sds_p"_s, 1},   {u"wa_sds_sl"_s, 9},    {u"wa_selectmoney"_s, 13},
        {u"wa_state"_s, 12},  {u"wa_wjdata"_s, 0},  {u"wa_wjhzb"_s, 0},     {u"wa_wjitem"_s, 4},
    };
    EXPECT_EQ(rows, expected);
    // The ids 1, 2, 3 and 6 have a gap but the order has none: item 6 is the fourth row and gets
    // iOrder 4.
    EXPECT_EQ(ints(u"SELECT iOrder FROM WA_WjItem WHERE cWjGradeNum = '001' AND iWjItem_id = 6"_s),
              QList<int>{4});

    // Close, then open it through the open dialog.
    ReturnToAccountRow(env);
    EXPECT_FALSE(login.gbGradeOpen);
    frmbOpen_f opener(env, frmbOpen_f::OpenMode);
    EXPECT_EQ(opener.windowTitle(), u"打开工资类别"_s);
    auto* list = child<QListWidget>(opener, u"lstGrade"_s);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), u" 001     一厂"_s);
    screenshot(opener, u"frmbOpen_f"_s);
    child<QPushButton>(opener, u"cmdOK"_s)->click();
    EXPECT_EQ(opener.result(), QDialog::Accepted);
    EXPECT_TRUE(login.gbGradeOpen);
    EXPECT_EQ(grade.cWjGradeName, u"一厂"_s);
    EXPECT_FALSE(model.isEnabled(u"mnuNew"_s));

    // Close, then delete it: two questions, and the dialog stays for the next one.
    ReturnToAccountRow(env);
    menus.SetNoGradeMenus();
    frmbOpen_f deleter(env, frmbOpen_f::DeleteMode);
    EXPECT_EQ(deleter.windowTitle(), u"删除工资类别"_s);
    // The later isVisible() check needs the dialog shown first, since one that was never shown is
    // not visible either and could not be told from a closed one.
    deleter.show();
    messages.expect(u"是否删除工资类别 001 ?"_s, Answer::Yes)
        .withIcon(Icon::Question)
        .withTitle(u"工资管理"_s);
    messages.expect(u"工资类别删除后将不能再使用！是否继续删除工资类别 001 ?"_s, Answer::Yes);
    child<QPushButton>(deleter, u"cmdOK"_s)->click();
    EXPECT_TRUE(deleter.isVisible());
    EXPECT_EQ(child<QListWidget>(deleter, u"lstGrade"_s)->count(), 0);
    for (const auto& [table, n] : rowsOf(u"001"_s).asKeyValueRange())
        EXPECT_EQ(n, 0) << table.toStdString();
    EXPECT_FALSE(login.gbHasGrade);
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuRelease"_s));
    EXPECT_TRUE(model.isEnabled(u"mnuMainTain"_s));
    // Comparing with an optional that holds false tells an entry that was switched off from one
    // for which nothing was recorded, where the optional would be empty.
    EXPECT_EQ(mirror.last(u"WA01012"_s), std::optional<bool>(false));
    EXPECT_EQ(mirror.last(u"WA01013"_s), std::optional<bool>(false));
    EXPECT_EQ(mirror.last(u"WA011201"_s), std::optional<bool>(true));
    EXPECT_TRUE(messages.verify());
}

TEST_P(CategoryWindowsTest, CategoryDepartmentsKeepTheUsedOnesAndTheSuperiors)
{
    addAccountRow(u"001"_s, u"一厂"_s);
    ASSERT_TRUE(openCategory(env, u"001"_s));
    ASSERT_TRUE(db().execute(
        u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '03'), ('001', '0301')"_s));
    // This one row for person 0001 is what makes 0301 a used department. 03 has no row of its own
    // and is held only by the ticked 0301 below it.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cDept_Num, iMonth) "
                             "VALUES ('001', '0001', '0301', 3)"_s));
    frmSelDepts dialog(env);
    EXPECT_TRUE(dialog.choice().gbOptCancel);
    EXPECT_EQ(ticked(dialog), (QStringList{u"03"_s, u"0301"_s}));
    messages.expect(u"'一车间'已经被使用，不能取消选择。"_s, Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"工资管理"_s);
    clickNode(dialog, u"0301"_s);
    messages.expect(u"已选择了下级单位，上级单位必须被选择。 "_s, Answer::Ok).withIcon(Icon::Critical);
    clickNode(dialog, u"03"_s);
    clickNode(dialog, u"0402"_s);
    EXPECT_EQ(ticked(dialog), (QStringList{u"03"_s, u"0301"_s, u"04"_s, u"0402"_s}));
    screenshot(dialog, u"frmSelDepts"_s);

    child<QPushButton>(dialog, u"cmdOK"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.choice().gbOptCancel);
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"001"_s),
              (QStringList{u"03"_s, u"0301"_s, u"04"_s, u"0402"_s}));
    // ASSERT, because the next line reads index 3. The entries follow the codes 03, 0301, 04 and
    // 0402, so index 3 carries the name of 0402.
    ASSERT_EQ(dialog.choice().giSelDeptCount(), 4);
    EXPECT_EQ(dialog.choice().gSelDepts[3].name, u"华北销售处"_s);

    // Nothing ticked: refused, nothing written.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_Dept"_s));
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData"_s));
    frmSelDepts empty(env);
    messages.expect(u"请选择单位。 "_s, Answer::Ok).withIcon(Icon::Information);
    child<QPushButton>(empty, u"cmdOK"_s)->click();
    EXPECT_NE(empty.result(), QDialog::Accepted);
    EXPECT_TRUE(wj::shell::gradeDeptCodes(db(), u"001"_s).isEmpty());
    child<QPushButton>(empty, u"cmdCancel"_s)->click();
    EXPECT_TRUE(empty.choice().gbOptCancel);
    EXPECT_TRUE(messages.verify());
}

// 部门设置 opened on 04 with 0401 and 0402; the operator unticks 0402, which no
// row uses. Before 确认 another workstation's save gives 0002 a row in 0402:
// 确认 asks again, writes nothing, says why and ticks 0402 again, which now
// stays ticked; the next 确认 saves the category with it.
TEST_P(CategoryWindowsTest, ADepartmentThatReceivesARowWhileTheWindowIsOpenIsKept)
{
    addAccountRow(u"001"_s, u"一厂"_s);
    ASSERT_TRUE(openCategory(env, u"001"_s));
    ASSERT_TRUE(db().execute(
        u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '04'), ('001', '0401'), ('001', '0402')"_s));
    frmSelDepts dialog(env);
    clickNode(dialog, u"0402"_s);
    ASSERT_EQ(ticked(dialog), (QStringList{u"04"_s, u"0401"_s}));

    // A second connection to the same scratch database plays the other workstation, while the
    // window keeps its own connection and its unsaved ticks.
    wj::db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // The lambda does the work of one save in March 2005: a failed insert is returned as the
    // status and so reaches ASSERT_OK, and month.changed() is called only once the row is in.
    ASSERT_OK(wj::shell::writeIntoMonth(other, {u"001"_s, 3, 2005}, [&](wj::shell::MonthWrite& month) -> wj::Status {
        if (const wj::db::ExecResult r = other.execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cDept_Num, iMonth) "
                                                       "VALUES ('001', '0002', '0402', 3)"_s);
            !r)
            return r;
        month.changed();
        return {};
    }));

    const QString kept = u"'华北销售处'已经被使用，不能取消选择。"_s;
    messages.expect(kept, Answer::Ok).withIcon(Icon::Critical);
    child<QPushButton>(dialog, u"cmdOK"_s)->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Though cmdOK was pressed, the choice still reads as cancelled, because nothing was saved; a
    // caller can rely on the flag and need not look at the ticks.
    EXPECT_TRUE(dialog.choice().gbOptCancel);
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"001"_s), (QStringList{u"04"_s, u"0401"_s, u"0402"_s}));
    EXPECT_EQ(ticked(dialog), (QStringList{u"04"_s, u"0401"_s, u"0402"_s}));
    screenshot(dialog, u"frmSelDepts-kept"_s);
    // The first expectation was used up by cmdOK, so the click on the node needs one of its own.
    messages.expect(kept, Answer::Ok).withIcon(Icon::Critical);
    clickNode(dialog, u"0402"_s);
    EXPECT_EQ(ticked(dialog), (QStringList{u"04"_s, u"0401"_s, u"0402"_s})) << "used now: it keeps its tick";

    child<QPushButton>(dialog, u"cmdOK"_s)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"001"_s), (QStringList{u"04"_s, u"0401"_s, u"0402"_s}));
    EXPECT_TRUE(messages.verify());
}

// Each picker hands its own choice back: 选定下级部门 starts as the run state
// says, the wizard's choice is the departments it wrote, and a picker opened
// afterwards starts cancelled with nothing chosen, whatever the one before chose.
TEST_P(CategoryWindowsTest, EachDepartmentPickerHandsBackItsOwnChoice)
{
    // The cases differ in name and department as well as in the flag, because the second runs on
    // the database the first has left, where 一厂 already exists.
    const struct
    {
        bool subDepts;
        QString name;
        QString dept;
    } cases[] = {{false, u"一厂"_s, u"03"_s}, {true, u"二厂"_s, u"04"_s}};
    for (const auto& [subDepts, name, dept] : cases) {
        SCOPED_TRACE(subDepts ? "sub-departments ticked" : "sub-departments not ticked");
        ReturnToAccountRow(env);
        login.gbSelSubDepts = subDepts;

        frmNew wizard(env);
        EXPECT_TRUE(wizard.choice().gbOptCancel);
        EXPECT_EQ(child<QCheckBox>(wizard, u"chkSel"_s)->isChecked(), subDepts);
        fillWizard(wizard, name, {dept});
        ASSERT_EQ(wizard.result(), QDialog::Accepted) << messages.lastText().toStdString();
        const wj::shell::DeptChoice made = wizard.choice();
        EXPECT_FALSE(made.gbOptCancel);
        EXPECT_EQ(made.gbSelSubDepts, subDepts);
        QStringList codes;
        for (const wj::shell::SelDept& d : made.gSelDepts)
            codes << d.code;
        // Sorted because only the set of departments matters here. Its size is left open, since
        // with sub-departments ticked the choice may hold more than the one department clicked.
        codes.sort();
        EXPECT_EQ(codes, wj::shell::gradeDeptCodes(db(), wizard.createdNumber()));
        EXPECT_TRUE(codes.contains(dept));

        // Opened while the wizard object still exists, so a choice shared between the two pickers
        // would show here as one that is not empty.
        frmSelDepts next(env);
        EXPECT_TRUE(next.choice().gbOptCancel);
        EXPECT_TRUE(next.choice().gSelDepts.isEmpty());
        EXPECT_EQ(child<QCheckBox>(next, u"chkSel"_s)->isChecked(), subDepts);
        child<QPushButton>(next, u"cmdCancel"_s)->click();
        EXPECT_TRUE(next.choice().gbOptCancel);
        EXPECT_EQ(wizard.choice().giSelDeptCount(), made.giSelDeptCount()) << "the wizard's choice stays its own";
    }
    EXPECT_TRUE(messages.verify());
}

TEST_P(CategoryWindowsTest, ChooserWithoutCategoriesRunsTheWizard)
{
    messages.expect(u"未建立工资类别！"_s, Answer::Ok)
        .withTitle(u"打开工资类别"_s)
        .withIcon(Icon::Information);
    frmBuildXD chooser(env);
    EXPECT_EQ(chooser.windowTitle(), u"工资管理"_s);
    EXPECT_TRUE(child<QRadioButton>(chooser, u"optNew"_s)->isChecked());
    EXPECT_FALSE(child<QRadioButton>(chooser, u"optOpen"_s)->isEnabled());
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s));
    EXPECT_FALSE(model.isEnabled(u"mnuRelease"_s));
    screenshot(chooser, u"frmBuildXD"_s);

    // Marks month 3, the month of the business date, as closed for payroll. No dialog is
    // registered yet, since the refusal has to come before the wizard.
    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod = 3"_s));
    messages.expect(u"本月已作月末处理，不能新建工资类别。  "_s, Answer::Ok).withIcon(Icon::Critical);
    child<QPushButton>(chooser, u"cmdOK"_s)->click();
    EXPECT_TRUE(chooser.isVisible()) << "the chooser stays";

    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = 0"_s));
    // The chooser runs the wizard as a dialog of its own, so the operator's part is played in this
    // callback, and the value returned is the dialog's result. The cast is to a reference and
    // throws std::bad_cast if some other dialog turns up.
    messages.expectDialog(u"frmNew"_s, [this](QDialog& d) {
        fillWizard(dynamic_cast<frmNew&>(d), u"新厂"_s, {u"02"_s});
        return d.result();
    });
    child<QPushButton>(chooser, u"cmdOK"_s)->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_TRUE(login.gbGradeOpen);
    EXPECT_EQ(grade.cWjGradeNum, u"001"_s);
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"001"_s), QStringList{u"02"_s});
    EXPECT_TRUE(messages.verify());
}

// The last argument separates the two categories: 001 with 1 is reported as having reached
// February 2005 and is refused in March, while 002 with 2 opens. The refusal must leave the
// chooser usable for that second try.
TEST_P(CategoryWindowsTest, ChooserOffersAnotherDateWhenTheCategoryDoesNotFitIt)
{
    addAccountRow(u"001"_s, u"一厂"_s, 1);
    addAccountRow(u"002"_s, u"二厂"_s, 2);
    frmBuildXD chooser(env);
    chooser.show();
    auto* list = child<QListWidget>(chooser, u"lstGrade"_s);
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(child<QRadioButton>(chooser, u"optOpen"_s)->isChecked());

    messages.expect(u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到2005 年 02 月。"_s,
                    Answer::Ok);
    child<QPushButton>(chooser, u"cmdOK"_s)->click();
    EXPECT_TRUE(chooser.isVisible()) << "the operator may choose again";
    EXPECT_EQ(dateChanges, 1);
    // Chosen and open are separate states: after the refusal grade already names 001, but no
    // category is open.
    EXPECT_TRUE(login.gbGradeChosen);
    EXPECT_FALSE(login.gbGradeOpen);
    EXPECT_EQ(grade.cWjGradeNum, u"001"_s) << "the change of date works on the chosen category";

    list->setCurrentRow(1);
    child<QPushButton>(chooser, u"cmdOK"_s)->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_TRUE(login.gbGradeOpen);
    EXPECT_EQ(grade.cWjGradeNum, u"002"_s);
    EXPECT_FALSE(model.isEnabled(u"mnuNew"_s));
    EXPECT_TRUE(messages.verify());
}

TEST_P(CategoryWindowsTest, WithoutDepartmentsNoCategoryIsStarted)
{
    ASSERT_TRUE(db().execute(u"DELETE FROM Department"_s));
    const QString none = u"未建立部门，请先建立部门。"_s;

    messages.expect(u"未建立工资类别！"_s, Answer::Ok);
    frmBuildXD chooser(env);
    // No dialog is registered, since the chooser has to stop at this message. The number staying
    // at 000 shows that no category was chosen or created.
    messages.expect(none, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资管理"_s);
    child<QPushButton>(chooser, u"cmdOK"_s)->click();
    EXPECT_EQ(grade.cWjGradeNum, u"000"_s);

    messages.expect(none, Answer::Ok).withIcon(Icon::Critical);
    frmNew wizard(env);
    EXPECT_EQ(child<QTreeWidget>(wizard, u"TreeView1"_s)->topLevelItemCount(), 0);
    // Switched on by hand, so that the check after cmdCancel proves that cancelling turns it off,
    // not that it was off all along.
    model.setEnabled(u"mnuOpen"_s, true);
    child<QPushButton>(wizard, u"cmdCancel"_s)->click();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_FALSE(model.isEnabled(u"mnuOpen"_s)) << "nothing to open without a category";
    EXPECT_FALSE(model.isEnabled(u"mnuRelease"_s));
    EXPECT_TRUE(model.isEnabled(u"mnuNew"_s));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account"_s), 1);
    EXPECT_TRUE(messages.verify());
}

// The chooser's wizard offers the department archive after its refusal; a
// department kept there lets the wizard start.
TEST_P(CategoryWindowsTest, TheChoosersWizardOffersTheArchiveWithoutDepartments)
{
    ASSERT_TRUE(db().execute(u"DELETE FROM Department"_s));
    env.offerDepartments = [this] {
        EXPECT_TRUE(db().execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) "
                                 "VALUES ('01', '总部', 1, 1)"_s));
        return true;
    };
    messages.expect(u"未建立工资类别！"_s, Answer::Ok);
    frmBuildXD chooser(env);
    messages.expect(u"未建立部门，请先建立部门。"_s, Answer::Ok).withIcon(Icon::Critical);
    messages.expectDialog(u"frmNew"_s, [](QDialog&) { return int(QDialog::Rejected); });
    child<QPushButton>(chooser, u"cmdOK"_s)->click();
    EXPECT_TRUE(messages.verify());
}

TEST_P(CategoryWindowsTest, CancellingTheChooserReturnsToTheAccountRow)
{
    addAccountRow(u"001"_s, u"一厂"_s);
    // Set by hand without opening the category, to see what rejecting alone resets: the number
    // goes back to 000, while cDepLevel is kept, trailing spaces included.
    grade.cWjGradeNum = u"001"_s;
    grade.cDepLevel = u"22   "_s;
    frmBuildXD chooser(env);
    chooser.reject();
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
    EXPECT_EQ(grade.cWjGradeNum, u"000"_s);
    EXPECT_EQ(grade.cDepLevel, u"22   "_s);
    EXPECT_FALSE(login.gbGradeOpen);
}

// TEST_P only defines the test bodies; without an instantiation GoogleTest has no parameter values
// to run them with.
WJ_INSTANTIATE_DB_TEST(CategoryWindowsTest);

} // namespace
