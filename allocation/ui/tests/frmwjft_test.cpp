/*
 * Checks the dialog in which the operator picks allocation types, departments, month and options
 * before an allocation. Some tests build frmWjFT directly and call load() before touching its
 * controls; others go through showAllocationDialog, which also ends the task and restores the
 * menus. A confirmed choice is written as short text rows to WA_FTInfo and read back by the next
 * dialog, so many checks compare those rows. Message boxes and nested dialogs are answered from a
 * script queued beforehand.
 */
#include "allocation/ui/tests/allocationwindowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace wj::allocation::test {
namespace {

// Sets up three types in list order, so list item 0 is type 1 and item 2 is type 3.
class AllocationDialogTest : public AllocationWindowTest
{
protected:
    void SetUp() override
    {
        AllocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        type(1, u"工资分摊"_s, "100");
        type(2, u"福利费"_s, "14");
        type(3, u"工会经费"_s, "2");
    }

    // The remembered rows in the order they were written. The order by iId lets a test check the
    // sequence as well as the content.
    QStringList remembered()
    {
        QStringList out;
        for (const auto& r :
             db().rows(u"SELECT cFTInfo FROM WA_FTInfo WHERE cWjGradeNum = '001' ORDER BY iId"_s).valueOr())
            out << r[0].toString();
        return out;
    }
    // Keys of the marked nodes in tree order, parents before children. A key is K and the
    // department code, as K0201; the root has the key A.
    static QStringList marked(const frmWjFT& d)
    {
        QStringList keys;
        for (QTreeWidgetItemIterator it(d.TvwDep()); *it; ++it)
            if (frmWjFT::nodeImage(*it) == frmWjFT::Marked)
                keys << (*it)->data(0, Qt::UserRole).toString();
        return keys;
    }
    static QList<bool> ticks(const frmWjFT& d)
    {
        QList<bool> out;
        for (int i = 0; i < d.LstFTLX()->count(); ++i)
            out << (d.LstFTLX()->item(i)->checkState() == Qt::Checked);
        return out;
    }
};

// Stores a choice with one dialog and reads it with a second, so the second can know it only from
// the database.
TEST_P(AllocationDialogTest, FirstUseThenTheChoiceIsStoredAndShownAgain)
{
    // Two remembered rows that are not choices of this dialog. They must neither tick anything on
    // loading nor be removed when the dialog saves its own.
    remember(u"WI7"_s);
    remember(u"SEY"_s);
    ScriptedMessageService messages;
    frmWjFT first(site, false);
    ASSERT_TRUE(first.load());
    EXPECT_EQ(first.windowTitle(), u"工资分摊"_s);
    EXPECT_EQ(ticks(first), (QList<bool>{false, false, false}));
    EXPECT_TRUE(marked(first).isEmpty());
    EXPECT_TRUE(first.OptDep()->isChecked());
    EXPECT_FALSE(first.ChkMX()->isChecked());
    ASSERT_EQ(first.CobMonth()->count(), 3);
    // The last month offered is the one chosen on opening.
    EXPECT_EQ(first.CobMonth()->currentText(), u"2024.03"_s);
    QTreeWidgetItem* root = first.TvwDep()->topLevelItem(0);
    EXPECT_EQ(root->text(0), u"演示单位"_s);
    EXPECT_EQ(frmWjFT::nodeImage(root), frmWjFT::Root);
    screenshot(first, u"frmWjFT"_s);

    first.LstFTLX()->item(0)->setCheckState(Qt::Checked);
    first.LstFTLX()->item(2)->setCheckState(Qt::Checked);
    // One click on the parent marks its two children too, which gives three BM rows below.
    first.clickNode(first.node(u"K02"_s));
    first.OptPsn()->setChecked(true);
    first.ChkMX()->setChecked(true);
    first.CmdOK()->click();
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_EQ(first.request().month, 3);
    EXPECT_EQ(first.request().style, 1);
    EXPECT_TRUE(first.request().detail);
    // The choice becomes text: items 0 and 2 give LX1 and LX3, the marked nodes BM and their code,
    // then the option button's name and MX1 for the ticked detail box. The rows that were there
    // before stay in front.
    EXPECT_EQ(remembered(), (QStringList{u"WI7"_s, u"SEY"_s, u"LX1"_s, u"LX3"_s, u"BM02"_s, u"BM0201"_s,
                                         u"BM0202"_s, u"OptPsn"_s, u"MX1"_s}));

    frmWjFT again(site, false);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(ticks(again), (QList<bool>{true, false, true}));
    EXPECT_EQ(marked(again), (QStringList{u"K02"_s, u"K0201"_s, u"K0202"_s}));
    EXPECT_TRUE(again.OptPsn()->isChecked());
    EXPECT_TRUE(again.ChkMX()->isChecked());
    EXPECT_TRUE(messages.verify());
}

// Traces one parent with two children. Marking 02 marks 0201 and 0202; unmarking 0201 also unmarks
// 02, since it is no longer complete; marking 0201 again does not bring 02 back.
TEST_P(AllocationDialogTest, MarkingGoesDownAndUnmarkingUp)
{
    ScriptedMessageService messages;
    frmWjFT d(site, false);
    ASSERT_TRUE(d.load());
    d.clickNode(d.TvwDep()->topLevelItem(0));
    EXPECT_TRUE(marked(d).isEmpty()) << "the root does nothing";
    d.clickNode(d.node(u"K02"_s));
    EXPECT_EQ(marked(d), (QStringList{u"K02"_s, u"K0201"_s, u"K0202"_s}));
    d.clickNode(d.node(u"K0201"_s));
    EXPECT_EQ(marked(d), QStringList{u"K0202"_s});
    EXPECT_EQ(frmWjFT::nodeImage(d.TvwDep()->topLevelItem(0)), frmWjFT::Root);
    d.clickNode(d.node(u"K0201"_s));
    EXPECT_EQ(marked(d), (QStringList{u"K0201"_s, u"K0202"_s})) << "marking leaves the parent as it was";
}

TEST_P(AllocationDialogTest, TheMonthsRunFromTheStartToTheMonthAfterTheLastClosed)
{
    struct Case
    {
        QDate start;
        int lastClosed;
        QStringList months;
    };
    // The first list starts in the start month, 3, and ends one after the last closed month, 5 + 1
    // = 6. The second would end in month 13 and stops at 12. The third started in an earlier year,
    // so it begins in January.
    const Case cases[] = {
        {QDate(2024, 3, 10), 5, {u"2024.03"_s, u"2024.04"_s, u"2024.05"_s, u"2024.06"_s}},
        {QDate(2024, 10, 1), 12, {u"2024.10"_s, u"2024.11"_s, u"2024.12"_s}},
        {QDate(2023, 7, 1), 1, {u"2024.01"_s, u"2024.02"_s}},
    };
    ScriptedMessageService messages;
    for (const Case& c : cases) {
        // The account is changed before the dialog is built, because load() reads the start date
        // and the last closed month.
        exec(u"UPDATE WA_account SET dStart_time = ?, iLastMonth = ? WHERE cWjGradeNum = '001'"_s,
             {c.start, c.lastClosed});
        frmWjFT d(site, false);
        ASSERT_TRUE(d.load());
        QStringList months;
        for (int i = 0; i < d.CobMonth()->count(); ++i)
            months << d.CobMonth()->itemText(i);
        EXPECT_EQ(months, c.months) << c.start.toString().toStdString();
        EXPECT_EQ(d.CobMonth()->currentIndex(), d.CobMonth()->count() - 1);
    }
}

// Each refusal must leave the dialog open with its choice, so one dialog goes through all three in
// turn.
TEST_P(AllocationDialogTest, OkRefusesAnEmptyChoiceAndKeepsTheDialogWhenTheSaveFails)
{
    // Starts the dialog with type 2 ticked and department 01 marked, so each of the first two
    // checks needs just one of them taken away.
    remember(u"LX2"_s);
    remember(u"BM01"_s);
    ScriptedMessageService messages;
    frmWjFT d(site, false);
    ASSERT_TRUE(d.load());
    d.LstFTLX()->item(1)->setCheckState(Qt::Unchecked);
    messages.expect(u"请选择至少一种分摊类型！"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资分摊"_s);
    d.CmdOK()->click();
    d.LstFTLX()->item(1)->setCheckState(Qt::Checked);
    // K01 was marked from the remembered row, so this click unmarks it and leaves no department.
    d.clickNode(d.node(u"K01"_s));
    messages.expect(u"请选择进行分摊的部门！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资分摊"_s);
    d.CmdOK()->click();
    EXPECT_TRUE(messages.verify());
    // 0 is the result of a dialog that has not been accepted.
    EXPECT_EQ(d.result(), 0);

    // A statement failing half-way: the message with the reason, the dialog
    // open, the remembered rows as they were.
    const QStringList before = remembered();
    // The option row is written after the type and department rows, so the failure comes when part
    // of the choice is already written. The unchanged rows at the end show that the save is undone
    // as a whole.
    refuseRemembered(u"OptDep"_s, u"options refused"_s);
    d.clickNode(d.node(u"K0201"_s));
    messages.expect(::testing::AllOf(wj::test::containsText(u"保存分摊设置失败："_s),
                                     wj::test::containsText(u"options refused"_s)),
                    Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"工资分摊"_s);
    d.CmdOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(remembered(), before);
}

// Departments outside the operator's rights have no node, but what is remembered about them must
// survive his save.
TEST_P(AllocationDialogTest, RightsLimitTheTreeAndNoneRefusesTheDialog)
{
    remember(u"BM01"_s);
    remember(u"BM0202"_s);
    deptRights = shell::AuthList::departments({u"0201"_s, u"0202"_s});
    ScriptedMessageService messages;
    {
        frmWjFT d(site, false);
        ASSERT_TRUE(d.load());
        QStringList keys;
        for (QTreeWidgetItemIterator it(d.TvwDep()); *it; ++it)
            keys << (*it)->data(0, Qt::UserRole).toString();
        // The parent 02 is not among the rights, so its two children appear without it.
        EXPECT_EQ(keys, (QStringList{u"A"_s, u"K0201"_s, u"K0202"_s}));
        EXPECT_EQ(marked(d), QStringList{u"K0202"_s});
        d.LstFTLX()->item(0)->setCheckState(Qt::Checked);
        // Takes the mark from 0202 and gives it to 0201, so one BM row must go and another come.
        d.clickNode(d.node(u"K0202"_s));
        d.clickNode(d.node(u"K0201"_s));
        d.CmdOK()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // 01, outside the operator's rights, stays remembered.
        EXPECT_EQ(remembered(), (QStringList{u"BM01"_s, u"LX1"_s, u"BM0201"_s, u"OptDep"_s, u"MX0"_s}));
    }

    // With no department at all only the warning is queued: the dialog never opens, yet the task
    // is still ended and the menus restored once.
    deptRights = shell::AuthList::none();
    messages.expect(u"没有访问任何部门的权限！"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资分摊"_s);
    showAllocationDialog(site, false);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(ended(), QStringList{u"WA0306"_s});
    EXPECT_EQ(menusRestored, 1);
}

// The second argument of showAllocationDialog tells whether the detail window opened it. If so,
// that window still owns the task, and cancelling must neither end it nor touch the menus.
TEST_P(AllocationDialogTest, CancelEndsTheTaskUnlessOpenedFromTheDetailWindow)
{
    ScriptedMessageService messages;
    messages.expectDialog(u"frmWjFT"_s, [](QDialog& d) {
        static_cast<frmWjFT&>(d).CmdCancel()->click();
        return d.result();
    });
    showAllocationDialog(site, false);
    EXPECT_EQ(ended(), QStringList{u"WA0306"_s});
    EXPECT_GE(menusRestored, 1);

    // Clears what the first call left, so the checks below see the second call alone.
    tasks.log.clear();
    menusRestored = 0;
    messages.expectDialog(u"frmWjFT"_s, [](QDialog& d) {
        static_cast<frmWjFT&>(d).CmdCancel()->click();
        return d.result();
    });
    showAllocationDialog(site, true);
    EXPECT_TRUE(ended().isEmpty());
    EXPECT_EQ(menusRestored, 0);
    EXPECT_TRUE(messages.verify());
}

TEST_P(AllocationDialogTest, TheTypeListLeftWithReturnReopensTheDialog)
{
    remember(u"LX1"_s);
    int lists = 0;
    // True stands for leaving the type list with 返回, which reopens the dialog; false on the second
    // visit leaves the dialog open as it is.
    site.showTypeList = [&] {
        ++lists;
        exec(u"UPDATE WA_FTName SET cJT_Name = '福利费用' WHERE iJT_id = 2"_s);
        return lists == 1; // 返回 the first time
    };
    ScriptedMessageService messages;
    QStringList seen;
    // Two dialogs are queued because the first closes itself to be reopened. round is captured by
    // value, as the handlers run after the loop has ended.
    for (int round = 0; round < 2; ++round)
        messages.expectDialog(u"frmWjFT"_s, [&, round](QDialog& d) {
            auto& dialog = static_cast<frmWjFT&>(d);
            seen << dialog.LstFTLX()->item(1)->text();
            if (round == 0)
                dialog.LstFTLX()->item(2)->setCheckState(Qt::Checked); // not confirmed: gone on reopening
            else
                EXPECT_EQ(dialog.LstFTLX()->item(2)->checkState(), Qt::Unchecked);
            // Opens the type list from within the dialog. In round 0 this also closes the dialog;
            // in round 1 it stays, so 取消 has to close it.
            dialog.CmdSet()->click();
            if (round == 1)
                dialog.CmdCancel()->click();
            return d.result();
        });
    showAllocationDialog(site, false);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(lists, 2);
    // The name changed in the type list shows on reopening, so the second dialog read the types
    // again.
    EXPECT_EQ(seen, (QStringList{u"福利费"_s, u"福利费用"_s}));
    EXPECT_EQ(ended(), QStringList{u"WA0306"_s});
}

WJ_INSTANTIATE_DB_TEST(AllocationDialogTest);

} // namespace
} // namespace wj::allocation::test
