/*
 * Tests how ticked departments and persons become the choice handed to a payroll table. The
 * picker's rules are played first on a forest made by hand, without a database; the other tests
 * run DeptChoiceLogic on the fixture's tables. That object is loaded first, then clicked, then
 * confirmed: load() takes over the remembered ticks, the ticks decide which persons are listed,
 * and confirm() answers with an outcome and either a message or the choice.
 */
#include "reports/manager/deptchoice.h"
#include "reports/manager/tests/reportsfixture.h"
#include "setup/deptpicker.h"

namespace wj::reports::test {
namespace {

// 01 总部 (0101 财务科, 0102 人事科 (010201 档案组)), 02 门市; rule 222. Persons of
// month 3: 0001 in 01, 12345 in 0101, 7 in 010201, 0004 in 02; 0005 in 0101
// with pay stopped, 0006 in 01 without a row in month 3.
class DeptChoiceTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so this one has to stop by
        // itself before it uses the builder.
        if (IsSkipped())
            return;
        // The last argument is the level, which comes back in the confirmed choice, as in "0102
        // 人事科 2".
        dept(u"0102"_s, u"人事科"_s, 2);
        dept(u"010201"_s, u"档案组"_s, 3);
        // The month set here applies to the persons added after it. The later switch to month 2 is
        // what leaves 0006 without a row in month 3.
        builder->month(2005, 3);
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1);
        builder->person(u"12345"_s, u"李四"_s, u"0101"_s, 1);
        builder->person(u"7"_s, u"王五"_s, u"010201"_s, 1);
        builder->person(u"0004"_s, u"赵六"_s, u"02"_s, 1);
        builder->stopped(u"0005"_s, u"钱七"_s, u"0101"_s, 1);
        builder->month(2005, 2).person(u"0006"_s, u"孙八"_s, u"01"_s, 1);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    }

    // Category 001, table 1 and workstation pc-1 are the keys under which the choice is
    // remembered. A test for another table changes tableId in its copy.
    DeptChoiceContext context() const { return {u"001"_s, 1, u"pc-1"_s, 3, 4, u"222"_s}; }

    // Gives the stored person numbers in list order, with √ after each one that is chosen, so one
    // comparison covers both the listing and the ticks.
    static QStringList listed(const DeptChoiceLogic& d)
    {
        QStringList out;
        for (int r = 0; r < d.persons().rows().size(); ++r)
            out << d.persons().person(r).storedNum + (d.persons().rows()[r].chosen ? u"√"_s : QString());
        return out;
    }
};

// Each line: the 选定下级部门 state, a click, and the ticks after it.
struct Click
{
    bool subDepts;
    QString code;
    // The whole selection after the click in tree order, not only what the click changed.
    QStringList ticked;
};

TEST(DeptPickerRules, TheTwoPayrollTableDialogsTickAndUntickByTheirOwnRules)
{
    // Each entry has its key, its parent's key, code, name and level. The top departments name "d"
    // as parent, which is no entry itself.
    const setup::DeptForest forest({{u"d01"_s, u"d"_s, u"01"_s, u"总部"_s, 1},
                                    {u"d0101"_s, u"d01"_s, u"0101"_s, u"财务科"_s, 2},
                                    {u"d0102"_s, u"d01"_s, u"0102"_s, u"人事科"_s, 2},
                                    {u"d010201"_s, u"d0102"_s, u"010201"_s, u"档案组"_s, 3},
                                    {u"d02"_s, u"d"_s, u"02"_s, u"门市"_s, 1}});
    // One picker plays the whole list, so each click starts from the ticks the previous one left
    // and the order of the lines matters.
    const auto play = [&](setup::DeptPicker::Rules rules, const QList<Click>& clicks) {
        setup::DeptPicker p(forest, rules);
        for (const Click& c : clicks) {
            SCOPED_TRACE(c.code.toStdString() + (c.subDepts ? " with sub-departments" : ""));
            p.setSubDepts(c.subDepts);
            EXPECT_TRUE(p.click(c.code).isEmpty());
            EXPECT_EQ(p.selected(), c.ticked);
        }
    };
    {
        SCOPED_TRACE("signature sheet");
        // With the sub-department state off a tick touches the clicked code alone: 010201 is
        // ticked without 0102 or 01. With it on, 0102 brings its superior 01 and its child 010201
        // along.
        play(setup::DeptPicker::Rules::SignatureSheet,
             {{true, u"0102"_s, {u"01"_s, u"0102"_s, u"010201"_s}},
              {true, u"0102"_s, {u"01"_s}}, // a ticked child: the subtree goes, the parent stays
              {false, u"0101"_s, {u"01"_s, u"0101"_s}},
              {false, u"0101"_s, {}}, // no ticked child: the superiors go with it
              {false, u"010201"_s, {u"010201"_s}},
              {false, u"02"_s, {u"010201"_s, u"02"_s}},
              {true, u"010201"_s, {u"02"_s}}});
    }
    {
        SCOPED_TRACE("pay slips");
        // Here superiors are ticked even with the state off. In the last line unticking 010201
        // also takes 0102 and 01 above it, while 0101 beside them and 02 stay.
        play(setup::DeptPicker::Rules::PaySlips,
             {{false, u"0102"_s, {u"01"_s, u"0102"_s, u"010201"_s}}, // superiors and direct children
              {false, u"01"_s, {}},
              {false, u"02"_s, {u"02"_s}},
              {true, u"01"_s, {u"01"_s, u"0101"_s, u"0102"_s, u"010201"_s, u"02"_s}},
              {true, u"010201"_s, {u"0101"_s, u"02"_s}}});
    }
}

TEST_P(DeptChoiceTest, TheDepartmentDialogStartsFromThisWorkstationsChoiceWithinTheRights)
{
    TableDefinitions definitions(db());
    ASSERT_OK(definitions.rememberDepts(u"001"_s, 1, u"pc-1"_s, {u"01"_s, u"0102"_s}));
    // The choice of pc-2 is there to be ignored: 02 must not be ticked for pc-1.
    ASSERT_OK(definitions.rememberDepts(u"001"_s, 1, u"pc-2"_s, {u"02"_s}));
    DeptChoiceLogic all(db(), DeptChoiceLogic::Dialog::Departments, context(), shell::AuthList::all());
    ASSERT_OK(all.load());
    EXPECT_EQ(all.forest().codes(), (QStringList{u"01"_s, u"0101"_s, u"0102"_s, u"010201"_s, u"02"_s}));
    EXPECT_EQ(all.picker().selected(), (QStringList{u"01"_s, u"0102"_s}));

    // A department outside the rights is neither shown nor ticked; one whose
    // parent is not shown hangs under the root.
    DeptChoiceLogic some(db(), DeptChoiceLogic::Dialog::Departments, context(),
                         shell::AuthList::departments({u"0102"_s, u"02"_s}));
    ASSERT_OK(some.load());
    EXPECT_EQ(some.forest().codes(), (QStringList{u"0102"_s, u"02"_s}));
    EXPECT_TRUE(some.forest().parent(u"0102"_s).isEmpty());
    // 01 was remembered as well but lies outside the rights, so only 0102 is left ticked.
    EXPECT_EQ(some.picker().selected(), QStringList{u"0102"_s});

    DeptChoiceLogic none(db(), DeptChoiceLogic::Dialog::Departments, context(), shell::AuthList::none());
    // Loading without any right still succeeds. The lack shows in noRights() and in the empty
    // forest, and confirming answers NoneChosen, where the person dialog answers NoDepartments.
    ASSERT_OK(none.load());
    EXPECT_TRUE(none.noRights());
    EXPECT_TRUE(none.forest().isEmpty());
    const DeptChoiceLogic::Confirmation nothing = none.confirm(u"工资发放签名表"_s);
    EXPECT_EQ(nothing.outcome, DeptChoiceLogic::Confirmation::Outcome::NoneChosen);
    EXPECT_EQ(nothing.message, u"未选择部门。"_s);
    EXPECT_EQ(nothing.title, u"工资表"_s);
}

TEST_P(DeptChoiceTest, ConfirmingRemembersTheChoiceAndHandsItBack)
{
    DeptChoiceLogic d(db(), DeptChoiceLogic::Dialog::Departments, context(), shell::AuthList::all());
    ASSERT_OK(d.load());
    d.clickDept(u"02"_s);
    d.clickDept(u"0102"_s);
    // Turned on after the clicks, the state ticks nothing more; it only makes confirm() add what
    // lies below the ticked departments.
    d.setSubDepts(true);
    const DeptChoiceLogic::Confirmation c = d.confirm(u"工资发放签名表"_s);
    ASSERT_EQ(c.outcome, DeptChoiceLogic::Confirmation::Outcome::Done);
    EXPECT_FALSE(c.choice.gbOptCancel);
    EXPECT_TRUE(c.choice.gbSelSubDepts);
    QStringList chosen;
    for (const shell::SelDept& s : c.choice.gSelDepts)
        chosen << s.code + u' ' + s.name + u' ' + QString::number(s.level);
    // Walked from the root; with sub-departments, what lies below follows.
    EXPECT_EQ(chosen, (QStringList{u"0102 人事科 2"_s, u"02 门市 1"_s, u"010201 档案组 3"_s}));
    // Only the ticks are remembered. 010201 was added to the handed choice and does not appear
    // here.
    EXPECT_EQ(TableDefinitions(db()).rememberedDepts(u"001"_s, 1, u"pc-1"_s, shell::AuthList::all()).valueOr(),
              (QStringList{u"0102"_s, u"02"_s}));
}

TEST_P(DeptChoiceTest, ThePersonDialogListsTheMonthsPersonsOfTheTickedDepartments)
{
    // The choice is stored for table 2, so the context below has to name table 2 as well to find
    // it.
    ASSERT_OK(TableDefinitions(db()).rememberDepts(u"001"_s, 2, u"pc-1"_s, {u"01"_s, u"010201"_s}));
    DeptChoiceContext c = context();
    c.tableId = 2;
    DeptChoiceLogic d(db(), DeptChoiceLogic::Dialog::Persons, c, shell::AuthList::all());
    ASSERT_OK(d.load());
    // Each ticked department's persons are removed and listed again: 7 once.
    EXPECT_EQ(listed(d), (QStringList{u"0001√"_s, u"12345√"_s, u"7√"_s}));
    // Shown fitted to four bytes, kept as stored.
    EXPECT_EQ(d.persons().person(1).shownNum, u"2345"_s);
    // A short number is filled with zeros on the left, and a long one, such as 12345 above, keeps
    // its last four characters.
    EXPECT_EQ(d.persons().person(2).shownNum, u"0007"_s);
    EXPECT_EQ(d.persons().person(1).storedNum, u"12345"_s);
    EXPECT_EQ(d.persons().person(1).deptName, u"财务科"_s);

    // Unticking 01 (no ticked direct child) removes its whole prefix, 010201's person included.
    d.clickDept(u"01"_s);
    EXPECT_TRUE(listed(d).isEmpty());
    // The tick of 010201 stays although its person has left the list, so ticks and persons can
    // differ. Confirming goes by the persons and answers NoPerson.
    EXPECT_TRUE(d.picker().isSelected(u"010201"_s));
    const DeptChoiceLogic::Confirmation nobody = d.confirm(u"工资发放条"_s);
    EXPECT_EQ(nobody.outcome, DeptChoiceLogic::Confirmation::Outcome::NoPerson);
    EXPECT_EQ(nobody.message, u"请至少选择一个人！"_s);
    EXPECT_EQ(nobody.title, u"工资发放条"_s);

    // 全选 ticks every department in tree order and lists each again.
    d.setAllDepts(true);
    EXPECT_EQ(listed(d), (QStringList{u"0001√"_s, u"12345√"_s, u"7√"_s, u"0004√"_s}));
    // Rows count from 0, so these two untick 12345 and 0004 and leave 0001 and 7.
    d.persons().toggle(1);
    d.persons().toggle(3);
    DeptChoiceLogic::Confirmation two = d.confirm(u"工资发放条"_s);
    ASSERT_EQ(two.outcome, DeptChoiceLogic::Confirmation::Outcome::Done);
    EXPECT_EQ(two.persons, (QStringList{u"0001"_s, u"7"_s}));
    // 全 消: persons listed, none ticked: everybody.
    d.persons().chooseAll(false);
    // An empty list in a Done answer stands for all the listed persons. A reader must not take it
    // for nobody, which has its own outcome.
    EXPECT_TRUE(d.confirm(u"工资发放条"_s).persons.isEmpty());
    d.setAllDepts(false);
    EXPECT_TRUE(d.picker().selected().isEmpty());
    EXPECT_TRUE(listed(d).isEmpty());

    // No department right: nothing to choose from.
    DeptChoiceLogic none(db(), DeptChoiceLogic::Dialog::Persons, c, shell::AuthList::none());
    // The same context without rights: the answer is NoDepartments, before any question of
    // persons.
    ASSERT_OK(none.load());
    const DeptChoiceLogic::Confirmation empty = none.confirm(u"工资发放条"_s);
    EXPECT_EQ(empty.outcome, DeptChoiceLogic::Confirmation::Outcome::NoDepartments);
    EXPECT_EQ(empty.message, u"无部门可选。"_s);
    EXPECT_EQ(empty.title, u"工资表"_s);
}

WJ_INSTANTIATE_DB_TEST(DeptChoiceTest);

} // namespace
} // namespace wj::reports::test
