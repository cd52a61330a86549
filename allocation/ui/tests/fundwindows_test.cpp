/*
 * Drives the payable-subject dialogs, the fund accrual window, and the fund composition window
 * with its item picker, as database tests against real widgets. A test seeds tables through the
 * fixture, builds a window on the shared site, calls its slots or clicks its buttons, then
 * compares widget texts, dialog results and table rows. Message boxes and modal dialogs are
 * answered by a ScriptedMessageService, so an expectation has to be queued before the call that
 * raises it. Handlers for modal dialogs run inside that call and operate the inner dialog
 * themselves. The accrual and composition fixtures build on FundWindowTest, and the latter adds a
 * third fund type and some items.
 */
#include "allocation/tests/fundfixture.h"
#include "allocation/ui/frmakmwj_f.h"
#include "allocation/ui/frmamain_f.h"
#include "allocation/ui/frmaxx_f.h"
#include "allocation/ui/frmaze_f.h"
#include "allocation/ui/tests/allocationwindowfixture.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace wj::allocation::test {
namespace {

// The fund windows over the detail window's fixture: types 1 工资分摊 and 2
// 福利费 remembered, departments 01 and 0201 remembered.
class FundWindowTest : public FundFixture<AllocationWindowTest>
{
protected:
    void SetUp() override
    {
        FundFixture::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so
        // without this check the seeding below would run on a fixture that was never finished.
        if (IsSkipped() || HasFatalFailure())
            return;
        welfare();
        remember(u"LX1"_s);
        remember(u"LX2"_s);
    }

    // The detail window's wait message, run at once.
    void expectDetail(ScriptedMessageService& messages)
    {
        // Queue this before the click that opens the detail window. The handler calls the timer
        // slot directly, so the work behind the wait message runs at once and no event loop has to
        // wait for a real timer.
        messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
            auto& message = static_cast<shell::frmMessage&>(d);
            EXPECT_EQ(message.giMsgMode(), 10);
            message.t1_Timer();
            return int(QDialog::Accepted);
        });
    }
};

// --- the two payable-subject dialogs ----------------------------------------------

TEST_P(FundWindowTest, TheTwinSubjectDialogsShowTheirOwnTextsAndSubjectAndWorkOnlyInAnOpenMonth)
{
    // One row holds both codes in separate columns. Different values show that each dialog reads
    // its own: 221101 for wages, 221102 for welfare.
    exec(u"INSERT INTO WA_FT_KM (cWjGradeNum, cYFWj_code, cYFFLF_code) VALUES ('001', '221101', '221102')"_s);
    ScriptedMessageService messages;
    // With 2 as the last month the box, the reference button and the confirm button are enabled;
    // with 3 they are locked and Command2 alone stays usable. The value is set before the dialogs
    // are built, so each pass needs new ones.
    for (int lastMonth : {2, 3}) {
        grade.iLastMonth = lastMonth;
        frmaKMWj_f wages(site);
        frmaKMFLF_f welfare(site);
        // Both dialogs are reached through their common base, so one loop checks the pair and the
        // table lists just what differs between them.
        const struct
        {
            PayableSubjectDialog* dialog;
            QString name, caption, explanation, label, code;
        } cases[] = {
            {&wages, u"frmaKMWj_f"_s, u"应付工资科目"_s,
             u"输入应付工资科目后，工资分摊的贷方科目将全部默认为此科目。"_s, u"应付工资科目为："_s,
             u"221101"_s},
            {&welfare, u"frmaKMFLF_f"_s, u"应付福利费科目"_s,
             u"输入应付福利费科目后，计提福利费的贷方科目将全部默认为此科目。"_s, u"应付福利费科目为："_s,
             u"221102"_s},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name.toStdString() + " last month " + std::to_string(lastMonth));
            EXPECT_EQ(c.dialog->objectName(), c.name);
            EXPECT_EQ(c.dialog->windowTitle(), c.caption);
            EXPECT_EQ(c.dialog->Label1()->text(), c.explanation);
            EXPECT_EQ(c.dialog->Label2()->text(), c.label);
            EXPECT_EQ(c.dialog->Text1()->text(), c.code);
            EXPECT_FALSE(c.dialog->Command3()->icon().isNull());
            EXPECT_TRUE(c.dialog->Command3()->font().bold());
            EXPECT_EQ(c.dialog->Text1()->isEnabled(), lastMonth == 2);
            EXPECT_EQ(c.dialog->Command3()->isEnabled(), lastMonth == 2);
            EXPECT_EQ(c.dialog->Command1()->isEnabled(), lastMonth == 2);
            EXPECT_TRUE(c.dialog->Command2()->isEnabled());
        }
        // Pictures are taken in the enabled pass alone; a second pass would use the same names
        // again.
        if (lastMonth == 2) {
            screenshot(wages, u"frmaKMWj_f"_s);
            screenshot(welfare, u"frmaKMFLF_f"_s);
        }
    }
    // Without the category's row the box is empty.
    exec(u"DELETE FROM WA_FT_KM"_s);
    // A new dialog is built after the delete, because the two in the loop had already filled their
    // boxes from the row.
    EXPECT_TRUE(frmaKMWj_f(site).Text1()->text().isEmpty());
}

TEST_P(FundWindowTest, TheSubjectBoxDropsQuotesAndBarsAndTheReferenceFillsIt)
{
    ScriptedMessageService messages;
    frmaKMWj_f dialog(site);
    dialog.show();
    // Eight characters go in and six stay: the quote and the bar are dropped, and the digits
    // around them close up to 221101.
    typeText(dialog.Text1(), u"22'11|01"_s);
    EXPECT_EQ(dialog.Text1()->text(), u"221101"_s);

    QString startedWith;
    // Stands in for the subject reference. It records the value the dialog hands over, which must
    // be the text in the box, and returns a chosen subject that must replace that text.
    site.subjectRef = [&](const QString& value, QWidget*) {
        startedWith = value;
        portal::SubjectRef ref;
        ref.Chosen = true;
        ref.Result = u"221102"_s;
        return ref;
    };
    dialog.Command3_Click();
    EXPECT_EQ(startedWith, u"221101"_s);
    EXPECT_EQ(dialog.Text1()->text(), u"221102"_s);
}

TEST_P(FundWindowTest, ConfirmRefusesABadSubjectWithTheDialogsMessagesAndStaysOpen)
{
    // The long entries probe the limit of 15. The number has 16 digits, one too many. The name has
    // just eight Chinese characters and is refused all the same, so the length is not a plain
    // character count; at two units each it comes to 16. The last two rows are short enough to
    // pass that check and are refused for the kind of subject they name, the first of them under a
    // different title.
    const struct
    {
        PayableKind kind;
        QString typed;
        QString text;
        Icon icon;
        QString title;
    } cases[] = {
        {PayableKind::Wages, u""_s, u"应付工资科目不能为空！"_s, Icon::Information, u"工资分摊"_s},
        {PayableKind::Welfare, u""_s, u"应付福利费科目不能为空！"_s, Icon::Information, u"工资分摊"_s},
        {PayableKind::Wages, u"2211010101010101"_s, u"应付工资科目超过了15位！"_s, Icon::Information,
         u"工资分摊"_s},
        {PayableKind::Welfare, u"应付职工薪酬工资"_s, u"应付福利费科目超过了15位！"_s, Icon::Information,
         u"工资分摊"_s},
        {PayableKind::Wages, u"2211"_s, u"所输科目必须是明细科目"_s, Icon::Warning, u"工资分摊提示信息"_s},
        {PayableKind::Welfare, u"工行存款"_s, u"此科目为受控科目！"_s, Icon::Warning, u"工资分摊"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ScriptedMessageService messages;
        messages.expect(c.text, Answer::Ok).withIcon(c.icon).withTitle(c.title);
        // The base dialog is built directly with the kind from the table, so wages and welfare
        // share one loop without their subclasses.
        PayableSubjectDialog dialog(site, c.kind);
        dialog.Text1()->setText(c.typed);
        dialog.Command1_Click();
        EXPECT_TRUE(messages.verify());
        // A QDialog starts out with the result Rejected, so this shows that confirm did not accept
        // the dialog. It does not show that anything rejected it.
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    }
    // A subject the portal does not know is refused without a word.
    ScriptedMessageService silent;
    // Declared after the loop so that its own message service is the current one; the empty record
    // list then proves that no message was raised for 9999, and the empty table that nothing was
    // stored.
    frmaKMWj_f dialog(site);
    dialog.Text1()->setText(u"9999"_s);
    dialog.Command1_Click();
    EXPECT_TRUE(silent.records().isEmpty());
    EXPECT_TRUE(payableRows().isEmpty());
}

TEST_P(FundWindowTest, ConfirmPutsTheSubjectIntoTheDetailGridAndItsRowsWithoutAVoucher)
{
    ScriptedMessageService messages;
    FrmaFT_q* w = detail(0, false, 3);
    ASSERT_EQ(w->mvar_iJTid, 1);
    ASSERT_EQ(w->gridModel().rowCount(), 2);
    // These rows are added once the detail window is open, so its two grid lines do not come from
    // them. They cover both fund types and, for department 0201, one row with voucher 9 beside one
    // without.
    fundRow({}, u"01"_s, 1, 1, 3);
    fundRow(u"9"_s, u"0201"_s, 2, 1, 3);
    fundRow({}, u"0201"_s, 2, 1, 3);

    frmaKMWj_f dialog(site);
    dialog.show();
    // The subject is entered by name here; confirm has to turn it into its code, 221106, before it
    // is shown and stored.
    dialog.Text1()->setText(u"职工教育经费"_s);
    // Taken before confirm, to check that the dialog is back at its usual height once the progress
    // bar has run to 100 and is hidden again.
    const int normal = dialog.height();
    dialog.Command1_Click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Text1()->text(), u"221106"_s);
    EXPECT_EQ(dialog.height(), normal);
    EXPECT_FALSE(dialog.ProgressBar1()->isVisible());
    EXPECT_EQ(dialog.ProgressBar1()->value(), 100);
    const AllocationGrid& grid = w->gridModel().grid();
    // Counts the credit columns that were checked. Without the count the loop would also pass if
    // the grid had no such column at all.
    int credits = 0;
    for (int c = 0; c < grid.columnCount(); ++c)
        if (grid.isSubjectColumn(c) && !grid.isDebitColumn(c)) {
            ++credits;
            EXPECT_EQ(column(w->SgrdFT(), c), (QStringList{u"221106"_s, u"221106"_s}));
        }
    EXPECT_EQ(credits, 1);
    // Both rows without a voucher take 221106, including the one of type 2, although this is the
    // wages dialog. The row with voucher 9 keeps 221102, since a row already on a voucher must not
    // change.
    EXPECT_EQ(allocationRows(),
              (QStringList{u"- 01 1 1 3 221106"_s, u"9 0201 2 1 3 221102"_s, u"- 0201 2 1 3 221106"_s}));
    EXPECT_EQ(payableRows(), QStringList{u"001 221106 -"_s});
}

TEST_P(FundWindowTest, WithoutDetailLinesTheDialogSaysSoAndStillKeepsTheSubject)
{
    // No detail window is opened in this test, so there is no grid to fill. The message is
    // information and not a refusal: the dialog is still accepted and the subject is written to
    // the welfare column, leaving the wages column empty.
    ScriptedMessageService messages;
    messages.expect(u"计提福利费无数据！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资分摊"_s);
    frmaKMFLF_f dialog(site);
    dialog.Text1()->setText(u"221102"_s);
    dialog.Command1_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(payableRows(), QStringList{u"001 - 221102"_s});
}

TEST_P(FundWindowTest, AFailingWriteShowsTheDatabasesReasonAndKeepsTheDialogOpen)
{
    ScriptedMessageService messages;
    refuseInserts(u"WA_FT_KM"_s, u"subjects refused"_s);
    // Matches a part of the text, because the message may carry more of the database's wording
    // than the reason given to refuseInserts.
    messages.expect(wj::test::containsText(u"subjects refused"_s), Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"工资分摊"_s);
    frmaKMWj_f dialog(site);
    dialog.Text1()->setText(u"221101"_s);
    dialog.Command1_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(payableRows().isEmpty());
}

// --- the fund accrual window -------------------------------------------------------

class FundAccrualWindowTest : public FundWindowTest
{
protected:
    // Renders each department as name, "<" and parent name, with a tick mark at the end if it is
    // ticked, as in "一车间<生产部 ✓". Every node needs a parent here, so the list must not contain the
    // root.
    static QStringList tree(QTreeWidget* t)
    {
        QStringList out;
        for (QTreeWidgetItem* n : shell::deptNodes(t))
            out << u"%1<%2%3"_s.arg(n->text(0), n->parent()->text(0),
                                    frmaMain_f::isTicked(n) ? u" ✓"_s : u""_s);
        return out;
    }
    // Returns the codes in the order of the tree, not of the clicks. Ticking 01 after 0201 and
    // 0202 therefore still gives 01 first.
    static QStringList ticked(const frmaMain_f& w)
    {
        QStringList out;
        for (QTreeWidgetItem* n : shell::deptNodes(w.TreeView1()))
            if (frmaMain_f::isTicked(n))
                out << shell::codeOfDeptKey(shell::nodeKey(n));
        return out;
    }
};

TEST_P(FundAccrualWindowTest, OpensOnTheBusinessMonthWithTheCategorysDepartmentsAndTheLastChoiceTicked)
{
    // The second row belongs to another category. Department 01 must stay unticked in the tree
    // below, which shows that the remembered choice is read for category 001 alone.
    exec(u"INSERT INTO WA_FTDept (cWjGradeNum, cDept_Num) VALUES ('001', '0201'), ('002', '01')"_s);
    ScriptedMessageService messages;
    frmaMain_f w(site);
    EXPECT_EQ(w.windowTitle(), u"经费计提"_s);
    EXPECT_EQ(w.cboMonth()->count(), 12);
    EXPECT_EQ(w.cboMonth()->itemText(0), u"一月"_s);
    EXPECT_EQ(w.cboMonth()->itemText(11), u"十二月"_s);
    EXPECT_EQ(w.cboMonth()->currentText(), u"三月"_s);
    EXPECT_EQ(w.iMonth, 3);
    EXPECT_EQ(w.cMonth, u"三月"_s);
    // The month is the list index plus one, so index 10 gives 11. Both the number and the name
    // must follow the box at once.
    w.cboMonth()->setCurrentIndex(10);
    EXPECT_EQ(w.iMonth, 11);
    EXPECT_EQ(w.cMonth, u"十一月"_s);
    w.cboMonth()->setCurrentIndex(2);

    QTreeWidgetItem* root = w.TreeView1()->topLevelItem(0);
    EXPECT_EQ(root->text(0), u"演示单位"_s);
    EXPECT_EQ(shell::nodeKey(root), u"d"_s);
    EXPECT_EQ(tree(w.TreeView1()), (QStringList{u"办公室<演示单位"_s, u"生产部<演示单位"_s,
                                                u"一车间<生产部 ✓"_s, u"二车间<生产部"_s}));
    // The ticked department lies one level down, so its parent has to be open for the tick to be
    // seen.
    EXPECT_TRUE(w.node(u"0201"_s)->parent()->isExpanded());
    EXPECT_EQ(w.cmdSum()->text(), u"经费总额及计提基数"_s);
    w.show();
    screenshot(w, u"frmaMain_f"_s);
}

TEST_P(FundAccrualWindowTest, TickingADepartmentUnticksItsAncestorsAndDescendants)
{
    ScriptedMessageService messages;
    frmaMain_f w(site);
    // The steps build on each other, each starting from the ticks the last one left. Before the
    // fifth, 01, 0201 and 0202 are ticked; clicking 02 removes its two children and leaves 01,
    // which is on another branch. An empty code stands for the root.
    const struct
    {
        QString click;
        QStringList after;
    } steps[] = {
        {u"02"_s, {u"02"_s}},
        {u"0201"_s, {u"0201"_s}},            // its parent gives way
        {u"0202"_s, {u"0201"_s, u"0202"_s}}, // siblings stay
        {u"01"_s, {u"01"_s, u"0201"_s, u"0202"_s}},
        {u"02"_s, {u"01"_s, u"02"_s}}, // its sub-departments give way
        {u"02"_s, {u"01"_s}},          // a ticked one is unticked
        {u""_s, {u"01"_s}},            // the root does nothing
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.click.toStdString());
        w.clickNode(s.click.isEmpty() ? w.TreeView1()->topLevelItem(0) : w.node(s.click));
        EXPECT_EQ(ticked(w), s.after);
    }
}

TEST_P(FundAccrualWindowTest, ACategoryWithoutDepartmentsIsToldSo)
{
    exec(u"DELETE FROM WA_Dept WHERE cWjGradeNum = '001'"_s);
    ScriptedMessageService messages;
    // The tree is filled in the window's constructor, so the message has to be scripted before the
    // window is built. The root stays, without children.
    messages.expect(u"未设置部门，请先设置部门！"_s, Answer::Ok)
        .withIcon(Icon::Information)
        .withTitle(u"工资分摊"_s);
    frmaMain_f w(site);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w.TreeView1()->topLevelItemCount(), 1);
    EXPECT_EQ(w.TreeView1()->topLevelItem(0)->childCount(), 0);
}

TEST_P(FundAccrualWindowTest, ConfirmRefusesNoDepartmentAndAMonthAheadAndTheWindowStays)
{
    ScriptedMessageService messages;
    frmaMain_f w(site);
    w.show();
    messages.expect(u"未选择部门。"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资分摊"_s);
    w.cmdOK_Click();
    EXPECT_TRUE(messages.verify());

    w.clickNode(w.node(u"01"_s));
    // Index 3 is April, one month past the business month of March.
    w.cboMonth()->setCurrentIndex(3);
    messages.expect(u"月份超前！当前月没有工资数据。"_s, Answer::Ok)
        .withIcon(Icon::Information)
        .withTitle(u"工资分摊"_s);
    w.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(site.detail.isNull());
    // The refused month does not keep the department choice from being stored, but no detail
    // window opens and the task is not ended.
    EXPECT_EQ(chosenRows(), QStringList{u"01"_s});
    EXPECT_TRUE(ended().isEmpty());
}

TEST_P(FundAccrualWindowTest, TheOpenMonthAsksToRecomputeThenOpensTheDetailByDepartmentsWithoutItems)
{
    // Two rows for the same department, type and month, one without a voucher and one with voucher
    // 9. Answering No to the recompute question must leave both, which the row count below checks.
    fundRow({}, u"01"_s, 1, 1, 3);
    fundRow(u"9"_s, u"01"_s, 1, 1, 3);
    ScriptedMessageService messages;
    frmaMain_f w(site);
    w.show();
    w.clickNode(w.node(u"01"_s));
    w.clickNode(w.node(u"0201"_s));
    messages.expect(u"是否重算数据？"_s, Answer::No)
        .withIcon(Icon::Information)
        .withTitle(u"工资分摊"_s)
        .withButtons(ui::MessageService::Buttons::YesNo);
    // Queued after the question, in the order in which the two appear: first the answer about
    // recomputing, then the wait message of the detail window.
    expectDetail(messages);
    w.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.departments().giSelDeptCount(), 2);
    // The array counts from zero, so index 1 is the second department, 0201.
    EXPECT_EQ(w.departments().gSelDepts[1].name, u"一车间"_s);
    EXPECT_EQ(allocationRows().size(), 2);
    EXPECT_EQ(chosenRows(), (QStringList{u"01"_s, u"0201"_s}));
    ASSERT_FALSE(site.detail.isNull());
    EXPECT_EQ(site.detail->iMonth, 3);
    EXPECT_EQ(site.detail->iFPStyle, 0);
    EXPECT_FALSE(site.detail->iMXtoItem);
    EXPECT_TRUE(site.detail->button(8)->isEnabled());
    // The detail window holds the task now.
    EXPECT_TRUE(ended().isEmpty());
    EXPECT_EQ(menusRestored, 0);
}

TEST_P(FundAccrualWindowTest, AClosedMonthOpensTheDetailWithoutVouchersAndReadOnly)
{
    ScriptedMessageService messages;
    frmaMain_f w(site);
    w.clickNode(w.node(u"01"_s));
    // Index 1 is February, before the open month. Just the wait message is scripted, as a closed
    // month is opened without the recompute question.
    w.cboMonth()->setCurrentIndex(1);
    expectDetail(messages);
    w.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    ASSERT_FALSE(site.detail.isNull());
    FrmaFT_q* d = site.detail;
    EXPECT_EQ(d->iMonth, 2);
    EXPECT_FALSE(d->button(8)->isEnabled());
    EXPECT_FALSE(d->button(9)->isEnabled());
    EXPECT_TRUE(d->button(5)->isEnabled());
    EXPECT_TRUE(d->gridModel().isReadOnly());
    screenshot(*d, u"FrmaFT_q_closedmonth"_s);
    // Another type stays read-only too.
    d->cboFTName()->setCurrentIndex(1);
    EXPECT_TRUE(d->gridModel().isReadOnly());
    EXPECT_FALSE(d->button(8)->isEnabled());
}

TEST_P(FundAccrualWindowTest, LeavingOtherThanByConfirmGivesBackTheTaskAndMenus)
{
    ScriptedMessageService messages;
    frmaMain_f w(site);
    w.show();
    w.cmdExit()->click();
    // One entry and a count of one also show that the exit button does not end the task or restore
    // the menus twice.
    EXPECT_EQ(ended(), QStringList{u"WA0306"_s});
    EXPECT_EQ(menusRestored, 1);
}

// --- the fund composition and its item picker ---------------------------------------

class FundCompositionWindowTest : public FundWindowTest
{
protected:
    void SetUp() override
    {
        FundWindowTest::SetUp();
        // The check is needed again here: the early return in the base SetUp leaves that function
        // only, and this one would go on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Type 500 gets no items, so tests can use it as an empty composition. Type 1 has items 7
        // and 8 on the plus side and 6 on the minus side; type 2 has item 3 on the plus side.
        type(500, u"工会经费"_s, "2", 3);
        fundItem(1, true, 7);
        fundItem(1, true, 8);
        fundItem(1, false, 6);
        fundItem(2, true, 3);
    }
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

TEST_P(FundCompositionWindowTest, ListsTheTypesAndShowsEachTypesItemsBesideItsLabel)
{
    ScriptedMessageService messages;
    FrmaZE_f w(site);
    ASSERT_TRUE(w.load());
    EXPECT_EQ(w.windowTitle(), u"经费构成设置"_s);
    EXPECT_EQ(texts(w.List1()), (QStringList{u"应付工资总额"_s, u"福利费基数"_s, u"工会经费基数"_s}));
    EXPECT_EQ(w.List1()->currentRow(), 0);
    // The label depends on the type: the first one defines the fund total itself, the others the
    // base their accrual is computed from.
    EXPECT_EQ(w.Label3()->text(), u"经费总额 ="_s);
    EXPECT_EQ(texts(w.List2()), (QStringList{u"基本工资"_s, u"奖金"_s}));
    EXPECT_EQ(texts(w.List3()), QStringList{u"代扣税"_s});
    w.show();
    screenshot(w, u"FrmaZE_f"_s);

    w.List1()->setCurrentRow(1);
    EXPECT_EQ(w.Label3()->text(), u"计提基数 ="_s);
    EXPECT_EQ(texts(w.List2()), QStringList{u"实发合计"_s});
    EXPECT_TRUE(texts(w.List3()).isEmpty());
    // Type 500 has no items, so this selection must clear what type 2 left in the list.
    w.List1()->setCurrentRow(2);
    EXPECT_TRUE(texts(w.List2()).isEmpty());
}

TEST_P(FundCompositionWindowTest, ThePickerMovesItemsAndSelectsAsTheOldOneDid)
{
    ScriptedMessageService messages;
    FrmaZE_f w(site);
    ASSERT_TRUE(w.load());
    // Opens the plus side of type 1. The left list offers the items not yet on this side, so 代扣税
    // appears there although it is already chosen on the minus side; the clash is raised at
    // confirm and not while moving.
    frmaXX_f picker(w.composition(), 1, true, FundAccrualStore(db()).numberItems(u"001"_s).valueOr(), &w);
    EXPECT_EQ(picker.windowTitle(), u"选择项目"_s);
    EXPECT_EQ(picker.Label1()->text(), u"请选择相加项目："_s);
    EXPECT_EQ(texts(picker.List1()), (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"本月扣零"_s,
                                                  u"上月扣零"_s, u"代扣税"_s}));
    EXPECT_EQ(texts(picker.List2()), (QStringList{u"基本工资"_s, u"奖金"_s}));
    EXPECT_EQ(picker.List1()->currentRow(), 0);
    picker.show();
    screenshot(picker, u"frmaXX_f"_s);

    picker.List1()->setCurrentRow(2);
    picker.cmdRight()->click();
    EXPECT_EQ(texts(picker.List2()).last(), u"实发合计"_s);
    EXPECT_EQ(picker.List1()->currentRow(), 0); // the first of the list it left
    // The right list now reads 基本工资, 奖金, 实发合计, so row 1 is 奖金. A moved item goes to the end of the
    // receiving list, not back to its old place.
    picker.List2()->setCurrentRow(1);
    picker.cmdLeft()->click();
    EXPECT_EQ(texts(picker.List1()).last(), u"奖金"_s);
    EXPECT_EQ(picker.List2()->currentRow(), 0);
    picker.cmdAllLeft()->click();
    EXPECT_EQ(picker.List2()->count(), 0);
    EXPECT_EQ(picker.List1()->currentRow(), 0); // the first of the receiving list
    picker.cmdAllRight()->click();
    EXPECT_EQ(picker.List1()->count(), 0);
    EXPECT_EQ(picker.List2()->currentRow(), 0);

    // Every item on the plus side clashes with 代扣税 on the minus side.
    messages.expect(u"加项、减项不能重复。 "_s, Answer::Ok)
        .withIcon(Icon::Information)
        .withTitle(u"工资分摊"_s);
    picker.cmdOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(picker.result(), int(QDialog::Rejected));

    // An item of the other side is still offered; with every item chosen the
    // right list's first is selected.
    frmaXX_f full(w.composition(), 2, false, {{3, u"实发合计"_s, 2}}, &w);
    EXPECT_EQ(full.Label1()->text(), u"请选择相减项目："_s);
    EXPECT_EQ(full.List1()->count(), 1);
    frmaXX_f none(w.composition(), 1, false, {{6, u"代扣税"_s, 2}}, &w);
    EXPECT_EQ(none.List1()->count(), 0);
    EXPECT_EQ(none.List2()->currentRow(), 0);
}

TEST_P(FundCompositionWindowTest, ChosenItemsReachTheDatabaseOnlyThroughConfirm)
{
    ScriptedMessageService messages;
    // The first window lives in its own block, so it is gone before the second one loads. The
    // second must then start from the stored rows, without the item picked and cancelled here.
    const QStringList before = fundRows();
    {
        FrmaZE_f w(site);
        ASSERT_TRUE(w.load());
        w.List1()->setCurrentRow(2);
        messages.expectDialog(u"frmaXX_f"_s, [](QDialog& d) {
            auto& picker = static_cast<frmaXX_f&>(d);
            EXPECT_EQ(picker.Label1()->text(), u"请选择相减项目："_s);
            picker.List1()->setCurrentRow(0);
            picker.cmdRight()->click();
            picker.cmdOK()->click();
            // Returns the picker's own result, not a fixed Accepted, so the choice is taken over
            // only if the picker's confirm button really accepted it.
            return d.result();
        });
        w.cmdMinus()->click();
        EXPECT_EQ(texts(w.List3()), QStringList{u"应发合计"_s});
        w.cmdCancel()->click();
    }
    EXPECT_EQ(fundRows(), before);

    FrmaZE_f w(site);
    ASSERT_TRUE(w.load());
    w.List1()->setCurrentRow(2);
    messages.expectDialog(u"frmaXX_f"_s, [](QDialog& d) {
        auto& picker = static_cast<frmaXX_f&>(d);
        picker.cmdAllRight()->click();
        // Type 500 starts empty, so all eight items move over in their listed order and row 5 is
        // the sixth, item 6. Taking it back leaves seven, which become the rows 1 to 5, 7 and 8 of
        // type 500.
        picker.List2()->setCurrentRow(5); // 代扣税
        picker.cmdLeft()->click();
        picker.cmdOK()->click();
        return d.result();
    });
    w.cmdPlus()->click();
    EXPECT_EQ(w.List2()->count(), 7);
    w.cmdOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(fundRows(),
              (QStringList{u"1 + 7"_s, u"1 + 8"_s, u"1 - 6"_s, u"2 + 3"_s, u"500 + 1"_s, u"500 + 2"_s,
                           u"500 + 3"_s, u"500 + 4"_s, u"500 + 5"_s, u"500 + 7"_s, u"500 + 8"_s}));
}

TEST_P(FundCompositionWindowTest, EditOpensTheTypeListAndListsTheTypesAgain)
{
    ScriptedMessageService messages;
    FrmaZE_f w(site);
    ASSERT_TRUE(w.load());
    w.List1()->setCurrentRow(1);
    int opened = 0;
    // Plays the part of the type list window: it renames type 2 and adds a type while the edit
    // click is still running. The composition window has to read the types again afterwards to
    // show either change.
    site.showTypeList = [&] {
        ++opened;
        exec(u"UPDATE WA_FTName SET cJT_Name = '职工福利' WHERE iJT_id = 2"_s);
        type(7, u"教育经费"_s, "1.5", 4);
        return true;
    };
    w.cmdEdit()->click();
    EXPECT_EQ(opened, 1);
    // Type 7 comes after type 500, so the list does not follow the type number. The selected row
    // and its items must survive the reload.
    EXPECT_EQ(texts(w.List1()),
              (QStringList{u"应付工资总额"_s, u"职工福利基数"_s, u"工会经费基数"_s, u"教育经费基数"_s}));
    EXPECT_EQ(w.List1()->currentRow(), 1);
    EXPECT_EQ(texts(w.List2()), QStringList{u"实发合计"_s});
}

TEST_P(FundCompositionWindowTest, AFailingSaveIsToldAndWritesNothing)
{
    ScriptedMessageService messages;
    FrmaZE_f w(site);
    ASSERT_TRUE(w.load());
    // Set after loading, so that the failure comes from the save. The four rows from SetUp must
    // still be there afterwards, whatever the save had done before the insert was refused.
    refuseInserts(u"WA_FT_Sum"_s, u"fund rows refused"_s);
    messages.expect(wj::test::containsText(u"fund rows refused"_s), Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"工资分摊"_s);
    w.cmdOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    EXPECT_EQ(fundRows().size(), 4);
}

TEST_P(FundWindowTest, TheSumButtonOpensTheCompositionModally)
{
    ScriptedMessageService messages;
    // This test uses the plain fixture, so there are two types and not the three of the
    // composition tests. The check inside the handler counts only if the dialog opens, which is
    // what verify confirms.
    messages.expectDialog(u"FrmaZE_f"_s, [](QDialog& d) {
        EXPECT_EQ(static_cast<FrmaZE_f&>(d).List1()->count(), 2);
        return int(QDialog::Rejected);
    });
    frmaMain_f w(site);
    w.cmdSum()->click();
    EXPECT_TRUE(messages.verify());
}

// Parameterised tests run only for a suite that is instantiated, and a derived fixture does not
// take this over from its base, so each of the three classes needs its own line.
WJ_INSTANTIATE_DB_TEST(FundWindowTest);
WJ_INSTANTIATE_DB_TEST(FundAccrualWindowTest);
WJ_INSTANTIATE_DB_TEST(FundCompositionWindowTest);

} // namespace
} // namespace wj::allocation::test
