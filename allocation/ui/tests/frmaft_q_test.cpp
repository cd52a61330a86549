/*
 * Exercises the allocation detail window from loading to closing: what the grid shows for a type,
 * who may make vouchers and when, how subject cells are checked, and what ends up in the database.
 * Most tests open the window through detail(), act on its buttons or methods and compare grid text
 * with rows read by SQL. Dialogs opened on the way are answered by scripts set beforehand, in the
 * order in which they open, including those nested in one another. The voucher tests go on through
 * the real voucher dialog to the ledger, and the last one reaches the same window through the
 * registry's hooks.
 */
#include "allocation/bookedallocation.h"
#include "allocation/ui/allocationinstall.h"
#include "allocation/ui/frmaddftname.h"
#include "allocation/ui/frmjtbl.h"
#include "allocation/ui/frmwjsumcfg.h"
#include "allocation/ui/tests/allocationwindowfixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/groupheaderview.h"
#include "platform/ui/voucherdialog.h"
#include "shell/printrun.h"
#include "shell/printstore.h"
#include "shell/ui/mdimain.h"
#include "shell/windowregistry.h"
#include "testsupport/monthmarks.h"
#include "testsupport/pdftext.h"
#include "testsupport/tempdir.h"
#include "testsupport/windowplacing.h"

#include <QAction>
#include <QFontMetrics>
#include <QStyle>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace wj::allocation::test {
namespace {

// Works on 福利费 at 14% and 工资分摊 at 100%. Toolbar buttons go by number: 1 prints, 2 previews, 5 is
// 重选, 8 is 制单 and 9 is 批制.
class DetailWindowTest : public AllocationWindowTest
{
protected:
    void SetUp() override
    {
        AllocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        welfare();
        // The order of remembering is the order of the type box: 福利费 comes first and is the type
        // shown on opening, although its id is 2.
        remember(u"LX2"_s);
        remember(u"LX1"_s);
    }

    // Returns grid column numbers, counted from 0 with the leading department and category columns
    // included.
    static QList<int> hidden(const FrmaFT_q* w)
    {
        QList<int> out;
        for (int c = 0; c < w->SgrdFT()->cols(); ++c)
            if (w->SgrdFT()->isColumnHidden(c))
                out << c;
        return out;
    }
    static QStringList groups(const FrmaFT_q* w)
    {
        QStringList out;
        for (const auto& g : w->header()->groups())
            out << g.text;
        return out;
    }
    static bool enabled(const FrmaFT_q* w, int button) { return w->button(button)->isEnabled(); }
    // Takes model coordinates: row 0 here is row 1 of textMatrix(), whose row 0 is the heading.
    void current(FrmaFT_q* w, int row, int col)
    {
        w->SgrdFT()->setCurrentIndex(w->gridModel().index(row, col));
    }
};

TEST_P(DetailWindowTest, OpensOnTheFirstRememberedTypeWithItsEmptyColumnsHidden)
{
    ScriptedMessageService messages;
    FrmaFT_q* w = detail();
    EXPECT_EQ(w->windowTitle(), u"工资分摊明细-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->cboFTName()->count(), 2);
    EXPECT_EQ(w->cboFTName()->currentText(), u"福利费"_s);
    EXPECT_EQ(w->Label1()->text(), u"福利费一览表"_s);
    EXPECT_EQ(w->Label4()->text(), u"2024.03月"_s);
    EXPECT_EQ(w->Label5()->text(), u"记录数： 2"_s);
    EXPECT_EQ(w->mvar_iJTid, 2);
    EXPECT_TRUE(enabled(w, 8));
    EXPECT_TRUE(enabled(w, 9));
    EXPECT_FALSE(w->CmdCancel()->isVisible());
    EXPECT_FALSE(w->Label7()->isVisible());
    // Two leading columns and two items of five columns: base, rate, amount, debit subject and
    // credit subject.
    EXPECT_EQ(w->SgrdFT()->cols(), 12);
    EXPECT_EQ(row(w->SgrdFT(), 1), (QStringList{u"办公室"_s, u"管理人员"_s, u"10000.00"_s, u"14.00%"_s, u"1400.00"_s,
                                                u"660201"_s, u"221102"_s, u""_s, u""_s, u""_s, u""_s, u""_s}));
    // 30000 at 14% is 4200.00.
    EXPECT_EQ(w->SgrdFT()->textMatrix(2, 4), u"4200.00"_s);
    // Nobody has 奖金 this month, so its whole group, columns 7 to 11, is hidden while its name
    // stays in the header's list.
    EXPECT_EQ(hidden(w), (QList<int>{7, 8, 9, 10, 11}));
    EXPECT_EQ(groups(w), (QStringList{u"基本工资"_s, u"奖金"_s}));
    EXPECT_FALSE(w->gridModel().isReadOnly());
    EXPECT_NEAR(w->SgrdFT()->colWidth(0), 2200, 15);
    screenshot(*w, u"FrmaFT_q-detail"_s);

    // The "停止处理" button shows only during a load and interrupts nothing.
    w->CmdCancel()->click();
    // Pressing the button outside a load must leave the rows that are already there.
    EXPECT_EQ(w->gridModel().rowCount(), 2);

    w->cboFTName()->setCurrentIndex(1);
    EXPECT_EQ(w->Label1()->text(), u"工资分摊一览表"_s);
    // At 100% the rate and the amount would only repeat the base, so an item takes three columns:
    // 2 + 2 × 3 = 8.
    EXPECT_EQ(w->SgrdFT()->cols(), 8);
    EXPECT_EQ(row(w->SgrdFT(), 2),
              (QStringList{u"一车间"_s, u"工人"_s, u"30000.00"_s, u"500101"_s, u"221102"_s, u""_s, u""_s, u""_s}));
    EXPECT_EQ(hidden(w), (QList<int>{5, 6, 7}));
    EXPECT_TRUE(messages.verify());
}

// Amounts of nine digits and more show whole in every amount column, on the
// platform the test runs on (offscreen, or an X server).
TEST_P(DetailWindowTest, NineDigitAmountsShowWhole)
{
    ScriptedMessageService messages;
    // FG_7 is the summary column behind item 7, 基本工资; the calculated amounts grow with it, so more
    // than one column has to widen.
    exec(u"UPDATE WA_WjHZB SET FG_7 = 180003000.55 WHERE cDept_Num = '01'"_s);
    exec(u"UPDATE WA_WjHZB SET FG_7 = 1234567890.12 WHERE cDept_Num = '0201'"_s);
    FrmaFT_q* w = detail();
    wj::test::showPlaced(*w);
    ui::FlexGrid* grid = w->SgrdFT();
    // A Qt style leaves the focus margin plus one pixel on both sides of an item's text, which is
    // why it is added twice to the text width below.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    QStringList cut;
    // Counts the long amounts found, so that a grid without them cannot pass merely because
    // nothing was cut.
    int long9 = 0;
    for (int r = 1; r < grid->rows(); ++r)
        for (int c = 0; c < grid->cols(); ++c) {
            // A hidden column has no width on screen and would be reported as cutting its text.
            if (grid->isColumnHidden(c))
                continue;
            const QString text = grid->textMatrix(r, c);
            // A font supplied by the model takes precedence over the grid's own, and a bolder one
            // needs more room.
            const QVariant font = grid->model()->data(grid->model()->index(r, c), Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : grid->font());
            if (text.startsWith(u"18000"_s) || text.startsWith(u"12345"_s))
                ++long9;
            if (metrics.horizontalAdvance(text) + 2 * margin > grid->columnWidth(c))
                cut << text;
        }
    EXPECT_GE(long9, 2) << "the long amounts are in the grid";
    EXPECT_EQ(cut, QStringList());
    screenshot(*w, u"FrmaFT_q-nine-digits"_s);
}

// Covers the two variations of the layout: one group for the whole type when detail is off, and a
// row for each person when the style is 1.
TEST_P(DetailWindowTest, WithoutDetailTheGroupsCollapseAndByPersonsEveryPersonShows)
{
    ScriptedMessageService messages;
    FrmaFT_q* w = detail(0, false);
    // The items merge into one group of five, so 2 + 5 columns remain; the subjects are blank
    // because one group may stand for several composition lines.
    EXPECT_EQ(w->SgrdFT()->cols(), 7);
    EXPECT_EQ(groups(w), QStringList{u"工资分摊"_s});
    EXPECT_EQ(row(w->SgrdFT(), 1), (QStringList{u"办公室"_s, u"管理人员"_s, u"10000.00"_s, u"14.00%"_s,
                                                u"1400.00"_s, u""_s, u""_s}));
    // The empty subject columns stay visible here: the group has amounts, and hiding goes by
    // group.
    EXPECT_TRUE(hidden(w).isEmpty());
    EXPECT_TRUE(enabled(w, 8));
    EXPECT_FALSE(enabled(w, 9)) << "批制 only with detail";
    screenshot(*w, u"FrmaFT_q-collapsed"_s);

    builder->person(u"001"_s, u"张三"_s, u"0201"_s, 2, {{u"基本工资"_s, 2000}})
        .person(u"002"_s, u"李四"_s, u"0201"_s, 2, {{u"基本工资"_s, 3000}, {u"奖金"_s, 100}})
        .person(u"003"_s, u"王五"_s, u"01"_s, 1, {{u"基本工资"_s, 5000}});
    // This destroys the first window, so w has to be assigned again.
    w = detail(1, true);
    // Sorted by department first, 01 before 0201, and then by person, which puts 王五 with number
    // 003 on top.
    EXPECT_EQ(column(w->SgrdFT(), 2), (QStringList{u"王五"_s, u"张三"_s, u"李四"_s}));
    // The person column moves the groups by one: the second starts at 8 and has its amount at 10.
    // 100 at 14% is 14.00.
    EXPECT_EQ(w->SgrdFT()->textMatrix(3, 10), u"14.00"_s) << "李四's 奖金";
    // Row and column are those of the table view, where the first data row is 0, so the span
    // covers 张三 and 李四.
    EXPECT_EQ(w->SgrdFT()->rowSpan(1, 0), 2) << "一车间 shows once for its two persons";
    EXPECT_EQ(hidden(w), QList<int>{}) << "奖金 has a value";
    screenshot(*w, u"FrmaFT_q-persons"_s);
    EXPECT_TRUE(messages.verify());
}

// Both the date and the requested month are varied, because making vouchers needs the two to
// agree.
TEST_P(DetailWindowTest, VouchersOnlyForTheCurrentBusinessMonth)
{
    struct Case
    {
        const char* name;
        QDate business;
        int month;
        bool open;
    };
    const Case cases[] = {
        {"current month", QDate(2024, 3, 15), 3, true},
        {"another business period", QDate(2024, 4, 2), 3, false},
        {"an earlier accrual month", QDate(2024, 3, 15), 2, false},
    };
    ScriptedMessageService messages;
    for (const Case& c : cases) {
        // Moved before the window opens, since the buttons are set during its load.
        login.moveBusinessDate(c.business, c.business.month(), 2024);
        FrmaFT_q* w = detail(0, true, c.month);
        EXPECT_EQ(enabled(w, 8), c.open) << c.name;
        EXPECT_EQ(enabled(w, 9), c.open) << c.name;
        EXPECT_EQ(w->vouchersAllowed(), c.open) << c.name;
    }
}

// Existing vouchers block typing into the cells, yet the subject dialog goes around that lock and
// still fills the columns.
TEST_P(DetailWindowTest, ATypeWithVouchersIsReadOnlyButTheSubjectDialogStillWrites)
{
    // A voucher for one department is enough to lock the type as a whole, including the row of
    // 办公室.
    made(u"5"_s, u"0201"_s, 2, 3);
    ScriptedMessageService messages;
    FrmaFT_q* w = detail();
    EXPECT_TRUE(w->gridModel().isReadOnly());
    EXPECT_FALSE(w->gridModel().flags(w->gridModel().index(0, 5)) & Qt::ItemIsEditable);
    // The dialog takes its starting values from the current cell, so one has to be chosen before
    // it opens.
    current(w, 0, 5);
    messages.expectDialog(u"frmKMset"_s, [](QDialog& d) {
        auto& dialog = static_cast<frmKMset&>(d);
        dialog.txtJFKM()->setText(u"660202"_s);
        // The last option applies the subject to the whole grid, hence the same code in both rows
        // afterwards.
        dialog.Opt(2)->setChecked(true);
        dialog.CmdOK()->click();
        return d.result();
    });
    w->showSubjectSettings();
    EXPECT_EQ(column(w->SgrdFT(), 5), (QStringList{u"660202"_s, u"660202"_s}));
    screenshot(*w, u"FrmaFT_q-made"_s);

    // Reversed vouchers ('1') and their reversals ('11') do not count.
    exec(u"UPDATE WA_WjFT SET cRedFlag = '1'"_s);
    made(u"6"_s, u"0201"_s, 2, 3, u"11"_s);
    w = detail();
    // Neither the row flagged '1' nor the one flagged '11' counts, so the cells can be edited
    // again.
    EXPECT_FALSE(w->gridModel().isReadOnly());
    EXPECT_TRUE(messages.verify());
}

// 福利费 made of 办公室's 基本工资 as the month gives it and of 一车间's at
// 25,000.00, in a month that has moved since: 一车间 shows as changed, the
// voucher's amount beside the month's; 办公室 as made.
TEST_P(DetailWindowTest, ADepartmentMadeOfFiguresTheMonthNoLongerGivesShowsAsChanged)
{
    // The first row repeats the month's figures, 10000 × 0.14 = 1400; the second has 25000 × 0.14
    // = 3500, where the month gives 30000 × 0.14 = 4200.
    for (const auto& [dept, grade, base, amount, debit] :
         {std::tuple{u"01"_s, 1, 10000, 1400, u"660201"_s}, std::tuple{u"0201"_s, 2, 25000, 3500, u"500101"_s}})
        exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, "
             "yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id) VALUES ('001', '8', ?, ?, 2, 2024, 3, "
             "3, ?, 0.14, ?, ?, '221102', 7)"_s,
             {dept, grade, base, amount, debit});
    // Style 0 with detail matches the defaults of detail(), so the window and the voucher are cut
    // into the same rows.
    exec(u"INSERT INTO WA_WjFTMade (cPZid, cWjGradeNum, iStyle, bDetail, iGeneration) VALUES ('8', '001', 0, 1, -1)"_s);
    ScriptedMessageService messages;
    FrmaFT_q* w = detail();
    ASSERT_EQ(w->cboFTName()->currentText(), u"福利费"_s);
    EXPECT_EQ(w->SgrdFT()->textMatrix(1, 4), u"1400.00"_s);
    // The amount of the month stands first and the voucher's follows in full-width brackets.
    EXPECT_EQ(w->SgrdFT()->textMatrix(2, 4), u"4200.00（3500.00）"_s);
    const auto colour = [&](int row) {
        // The argument is a model row, so 0 is 办公室, the row read as 1 just above.
        return w->gridModel().data(w->gridModel().index(row, 4), Qt::BackgroundRole).value<QColor>();
    };
    EXPECT_EQ(colour(0), AllocationGridModel::kMadeColor);
    EXPECT_EQ(colour(1), AllocationGridModel::kChangedColor);
    // Gathers only labels that have text; an entry for changed rows must appear beside the one for
    // made rows.
    QStringList legend;
    for (const QLabel* l : w->findChild<QWidget*>(u"Picture4"_s)->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            legend << l->text();
    EXPECT_EQ(legend, (QStringList{u"已经制单"_s, u"制单后数据已改变（括号内为制单金额）"_s}));
    screenshot(*w, u"FrmaFT_q-changed"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(DetailWindowTest, ATypeWithoutCompositionFirstInTheListWarnsOnce)
{
    // The remembered types are cleared first, so that the one without composition can take the
    // first place in the box.
    exec(u"DELETE FROM WA_FTInfo WHERE substr(cFTInfo, 1, 2) = 'LX'"_s);
    type(4, u"空类型"_s, "10");
    remember(u"LX4"_s);
    remember(u"LX2"_s);
    ScriptedMessageService messages;
    // Scripted before detail() because the load selects the first type and warns straight away;
    // one expectation also proves that the warning comes once.
    messages.expect(u"此计提类型无分摊构成设置!"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资分摊"_s);
    FrmaFT_q* w = detail();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->cboFTName()->currentIndex(), 0);
    EXPECT_EQ(w->gridModel().rowCount(), 0);

    // Chosen again after another type, it warns again and the grid stays as it was.
    w->cboFTName()->setCurrentIndex(1);
    EXPECT_EQ(w->gridModel().rowCount(), 2);
    messages.expect(u"此计提类型无分摊构成设置!"_s, Answer::Ok);
    w->cboFTName()->setCurrentIndex(0);
    EXPECT_TRUE(messages.verify());
    // The box already names the other type while the rows are still those of 福利费: a refused load
    // does not clear the grid.
    EXPECT_EQ(w->gridModel().rowCount(), 2) << "the grid stays as it was";
}

// Departments out of reach are simply left out, but a foreign item stops the load as a whole,
// because the type's figures would be incomplete without it.
TEST_P(DetailWindowTest, ARestrictedOperatorSeesHisDepartmentsAndIsRefusedAForeignItem)
{
    ScriptedMessageService messages;
    deptRights = shell::AuthList::departments({u"0201"_s});
    FrmaFT_q* w = detail();
    EXPECT_EQ(column(w->SgrdFT(), 0), QStringList{u"一车间"_s});

    // The type draws on item 7, and the operator may see item 8 only.
    itemRights = shell::AuthList::items({8});
    messages.expect(u"没有访问工资项目“基本工资”的权限，不能分摊！"_s, Answer::Ok)
        .withIcon(Icon::Warning)
        .withTitle(u"工资分摊"_s);
    w = detail();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->gridModel().rowCount(), 0);
    EXPECT_FALSE(enabled(w, 8));
    EXPECT_FALSE(enabled(w, 9));
    int handed = 0;
    site.makeVouchers = [&](const VoucherHandOver&) {
        ++handed;
        return std::optional<int>();
    };
    // Called directly, past the disabled button: the method has to refuse by itself, since the
    // menu can reach it as well.
    w->makeVoucher();
    EXPECT_EQ(handed, 0);

    // The account master sees every department and item.
    deptRights = shell::AuthList::all();
    itemRights = shell::AuthList::all();
    w = detail();
    EXPECT_EQ(w->gridModel().rowCount(), 2);
    w->ChkKMHB()->click();
    w->makeVoucher();
    w->batchVouchers();
    // One hand-over for the single and one for the batch command, now that the rights allow both.
    EXPECT_EQ(handed, 2);
}

TEST_P(DetailWindowTest, VoucherMakingGetsTheWindowsState)
{
    ScriptedMessageService messages;
    QList<VoucherHandOver> handed;
    // Returning an empty optional reports that no voucher was made, so the window stays as it was
    // for the second button.
    site.makeVouchers = [&](const VoucherHandOver& h) {
        handed << h;
        return std::optional<int>();
    };
    FrmaFT_q* w = detail(0, true);
    w->ChkKMHB()->click();
    w->button(8)->trigger();
    w->button(9)->trigger();
    ASSERT_EQ(handed.size(), 2);
    // The window's own model is handed over by address, not a copy, so the pointer holds only as
    // long as the window does.
    EXPECT_EQ(handed[0].grid, &w->gridModel());
    EXPECT_EQ(handed[0].typeId, 2);
    EXPECT_EQ(handed[0].ratio, dec("14"));
    EXPECT_EQ(handed[0].style, 0);
    EXPECT_TRUE(handed[0].detail);
    EXPECT_TRUE(handed[0].merge);
    EXPECT_FALSE(handed[0].batch);
    EXPECT_TRUE(handed[1].batch);
    // The batch mark is set for the hand-over alone; left behind, it would turn the next single
    // voucher into a batch.
    EXPECT_FALSE(w->bBatchZD);
    EXPECT_TRUE(enabled(w, 9));
}

// 制单 from the toolbar through the suite's voucher dialog: the lines are the
// grid's, the save books them, and the rows keep the link the ledger holds.
TEST_P(DetailWindowTest, MakingAVoucherShowsTheGridsLinesAndSavesThemToTheLedger)
{
    ScriptedMessageService messages;
    setVoucherMaking(site, login, nullptr);
    // Identifies the run that holds pending rows while the voucher dialog is open.
    site.voucherRun.self = {u"A"_s, u"甲"_s, 4242, QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    // The expense subjects by department; 职工福利 without auxiliary accounting.
    exec(u"UPDATE Code SET bdept = CASE WHEN ccode IN ('660201', '500101') THEN 1 ELSE 0 END"_s);
    // Somebody is paid in the month the summary stands for, calculated and summed.
    builder->person(u"009"_s, u"赵九"_s, u"0202"_s, 2, {});
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    // Comes after the person is added, so that the marks stand for the month's final state.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    FrmaFT_q* w = detail();
    ASSERT_EQ(w->cboFTName()->currentText(), u"福利费"_s);
    ASSERT_TRUE(enabled(w, 8));

    messages.expectDialog(u"VoucherDialog"_s, [&](QDialog& d) {
        auto& dialog = static_cast<ui::VoucherDialog&>(d);
        const ui::VoucherLinesModel& lines = dialog.model();
        EXPECT_EQ(dialog.windowTitle(), u"填制凭证"_s);
        EXPECT_EQ(dialog.signBox()->currentText(), u"记"_s);
        EXPECT_EQ(dialog.dateLabel()->text(), u"2024-03-15"_s);
        EXPECT_EQ(dialog.positionLabel()->text(), u"第 1 张，共 1 张"_s);
        // By departments, each row's debit then its credit, in department order,
        // closed by the 合计 line; the staged department shows on the lines
        // of a subject accounted by department only.
        QStringList shown;
        // Reads the model and not the painted table, with the closing total line included.
        for (int r = 0; r < lines.rowCount(); ++r) {
            QStringList cells;
            for (int c : {ui::VoucherLinesModel::Digest, ui::VoucherLinesModel::Code, ui::VoucherLinesModel::CodeName,
                          ui::VoucherLinesModel::Debit, ui::VoucherLinesModel::Credit,
                          ui::VoucherLinesModel::Department, ui::VoucherLinesModel::Person})
                cells << lines.data(lines.index(r, c)).toString();
            shown << cells.join(u'|');
        }
        // Debits and credits both come to 1400.00 + 4200.00 = 5600.00. Subject 221102 has bdept 0,
        // so its lines show no department.
        EXPECT_EQ(shown, (QStringList{u"办公室-福利费|660201|工资|1400.00||办公室|"_s,
                                      u"办公室-福利费|221102|职工福利||1400.00||"_s,
                                      u"一车间-福利费|500101|直接人工|4200.00||一车间|"_s,
                                      u"一车间-福利费|221102|职工福利||4200.00||"_s,
                                      u"合计|||5600.00|5600.00||"_s}));
        dialog.resize(900, 360);
        dialog.show();
        screenshot(dialog, u"VoucherDialog-from-detail"_s);
        dialog.saveButton()->click();
        // The number exists only after saving, and saving leaves the dialog open, so it still has
        // to be closed by its own button.
        EXPECT_EQ(dialog.numberLabel()->text(), u"记-1"_s);
        // Disabled after the first save, so the same lines cannot be booked twice.
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        screenshot(dialog, u"VoucherDialog-from-detail-saved"_s);
        dialog.exitButton()->click();
        return d.result();
    });
    w->button(8)->trigger();
    EXPECT_TRUE(messages.verify());

    // The ledger holds the voucher as shown, under the one link id the rows carry.
    const db::Rows ledger = db().rows(u"SELECT iperiod, csign, ino_id, inid, ccode, md, mc, cdept_id, cdigest, "
                                      "coutno_id FROM GL_accvouch WHERE coutsysname = 'WA' ORDER BY inid"_s)
                                .valueOr();
    // Stops the test before the first row is read if the voucher was not booked in full.
    ASSERT_EQ(ledger.size(), 4);
    // Trimmed because a fixed-width column may pad the id with spaces.
    const QString link = ledger[0][9].toString().trimmed();
    EXPECT_FALSE(link.isEmpty());
    QStringList booked;
    for (const QList<QVariant>& r : ledger) {
        EXPECT_EQ(r[9].toString().trimmed(), link);
        booked << u"%1|%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(r[0].toInt())
                      .arg(r[1].toString(), QString::number(r[2].toInt()), QString::number(r[3].toInt()),
                           r[4].toString(), Decimal::fromVariant(r[5])->toString(2),
                           Decimal::fromVariant(r[6])->toString(2), r[7].toString(), r[8].toString());
    }
    // Credit lines have their department here, 01 and 0201, although the dialog left it blank: the
    // ledger gets it whether or not the subject is accounted by department.
    EXPECT_EQ(booked, (QStringList{u"3|记|1|1|660201|1400.00|0.00|01|办公室-福利费"_s,
                                   u"3|记|1|2|221102|0.00|1400.00|01|办公室-福利费"_s,
                                   u"3|记|1|3|500101|4200.00|0.00|0201|一车间-福利费"_s,
                                   u"3|记|1|4|221102|0.00|4200.00|0201|一车间-福利费"_s}));
    QStringList rows;
    for (const QList<QVariant>& r :
         db().rows(u"SELECT cPZid, cDept_Num, iJT_id, iMonth, yJT_money FROM WA_WjFT ORDER BY cDept_Num"_s).valueOr())
        rows << u"%1|%2|%3|%4|%5"_s.arg(r[0].toString().trimmed(), r[1].toString(), r[2].toString(), r[3].toString(),
                                         Decimal::fromVariant(r[4])->toString(2));
    // One row for each department, not for each voucher line, under the link shared with the
    // ledger.
    EXPECT_EQ(rows, (QStringList{link + u"|01|2|3|1400.00"_s, link + u"|0201|2|3|4200.00"_s}));
    // The pending entry has to go once the voucher is booked, or the rows would still pass for
    // those of an unfinished run.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_FTPending"_s).valueOr().toInt(), 0);

    // The window shows the type again, made: read-only, every row marked.
    EXPECT_TRUE(w->gridModel().isReadOnly());
    ASSERT_EQ(w->gridModel().rowCount(), 2);
    for (const GridRow& r : w->gridModel().grid().rows())
        EXPECT_TRUE(r.made) << r.departmentName.toStdString();
}

// 福利费 shown by department (办公室 1,400.00, 一车间 4,200.00); then 重选 →
// 工资分摊设置... → 修改 → 下一步 → the line of 一车间's 基本工资 deleted →
// 完成, 返回 and 取消 back to the same grid. Its 制单 is refused, nothing is
// written; the grid read again books what the composition now gives, and the
// voucher's record says what it booked.
TEST_P(DetailWindowTest, MakingAVoucherOfAGridWhoseCompositionChangedUnderReselectIsRefused)
{
    ScriptedMessageService messages;
    setVoucherMaking(site, login, nullptr);
    site.voucherRun.self = {u"A"_s, u"甲"_s, 4242, QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    // The type list opens from within the 重选 dialog, so it takes the active modal widget as its
    // parent.
    site.showTypeList = [this] { return showTypeList(site, QApplication::activeModalWidget()); };
    site.showComposition = [this](TypeWizardState& state, const AllocationTypeList& list, QWidget* parent) {
        return showComposition(site, state, list, parent);
    };
    builder->person(u"009"_s, u"赵九"_s, u"0202"_s, 2, {});
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    FrmaFT_q* w = detail();
    ASSERT_EQ(w->cboFTName()->currentText(), u"福利费"_s);
    ASSERT_EQ(column(w->SgrdFT(), 0), (QStringList{u"办公室"_s, u"一车间"_s}));

    // The handler runs long after this lambda has returned, so it captures the flag by value;
    // messages is captured by reference because it outlives the calls.
    const auto reselected = [&messages](bool set) {
        messages.expectDialog(u"frmWjFT"_s, [set](QDialog& d) {
            auto& dialog = static_cast<frmWjFT&>(d);
            (set ? dialog.CmdSet() : dialog.CmdCancel())->click();
            return d.result();
        });
    };
    // From here the expectations follow the order of opening: 重选, type list, step 1, composition,
    // the question, and 重选 again once the type list has closed.
    reselected(true);
    messages.expectDialog(u"frmAddFTName"_s, [](QDialog& d) {
        auto& list = static_cast<frmAddFTName&>(d);
        list.lstMsg()->setCurrentItem(list.lstMsg()->findItems(u"福利费"_s, Qt::MatchExactly).value(0));
        // Runs steps 1 and 2 to their end before it returns; only then is the list closed.
        list.CmdEdit()->click();
        list.cmdCancel()->click();
        return d.result();
    });
    messages.expectDialog(u"frmJTBL"_s, [](QDialog& d) {
        static_cast<frmJTBL&>(d).cmdOK()->click();
        return d.result();
    });
    messages.expectDialog(u"frmWjsumCfg"_s, [](QDialog& d) {
        auto& composition = static_cast<frmWjsumCfg&>(d);
        const CompositionEditor& lines = composition.editor();
        int line = 0;
        // Looks the line up by department and item, so the test does not depend on the order of
        // the composition lines.
        while (line < lines.bodyCount()
               && !(lines.cell(line, CompositionEditor::Departments) == u"一车间"_s
                    && lines.cell(line, CompositionEditor::Item) == u"基本工资"_s))
            ++line;
        // Being non-fatal, it reports a missing line but lets the script go on and close the
        // dialog.
        EXPECT_LT(line, lines.bodyCount());
        // Deleting works on the current row, so the line found has to be made current first.
        composition.SPGrid()->setCurrentIndex(composition.SPGrid()->model()->index(line, 1));
        composition.mnu_delete()->trigger();
        composition.cmdfin()->click();
        return d.result();
    });
    messages.expect(u"确认要删除当前行吗？"_s, Answer::Ok);
    reselected(false);
    // One press starts the whole chain of dialogs scripted above.
    w->button(5)->trigger();
    EXPECT_TRUE(messages.verify());
    ASSERT_EQ(site.detail, w) << "取消 leaves the same window";
    // The grid still has 一车间, which the stored composition no longer covers; this is the stale
    // state that 制单 must detect.
    EXPECT_EQ(column(w->SgrdFT(), 0), (QStringList{u"办公室"_s, u"一车间"_s}));

    messages.expect(u"分摊构成已改变，请重新进行工资分摊。"_s, Answer::Ok)
        .withIcon(Icon::Warning)
        .withTitle(u"工资分摊"_s);
    // No voucher dialog is scripted here, so the refusal has to come before one opens.
    w->button(8)->trigger();
    EXPECT_TRUE(messages.verify());
    // Checks the allocation rows, the ledger and the pending runs alike, since a late refusal
    // could leave traces in any of them.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjFT"_s).valueOr().toInt(), 0);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM GL_accvouch"_s).valueOr().toInt(), 0);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_FTPending"_s).valueOr().toInt(), 0);

    // 制单 reads the type again: 办公室 alone, which it books.
    EXPECT_EQ(column(w->SgrdFT(), 0), QStringList{u"办公室"_s});
    messages.expectDialog(u"VoucherDialog"_s, [](QDialog& d) {
        auto& dialog = static_cast<ui::VoucherDialog&>(d);
        dialog.saveButton()->click();
        dialog.exitButton()->click();
        return d.result();
    });
    // The same button works now, because the refusal has already loaded the new composition.
    w->button(8)->trigger();
    EXPECT_TRUE(messages.verify());
    QStringList rows;
    for (const QList<QVariant>& r :
         db().rows(u"SELECT cDept_Num, iJT_id, yJT_money FROM WA_WjFT ORDER BY cDept_Num"_s).valueOr())
        rows << u"%1|%2|%3"_s.arg(r[0].toString(), r[1].toString(), Decimal::fromVariant(r[2])->toString(2));
    EXPECT_EQ(rows, QStringList{u"01|2|1400.00"_s});
    // The stamp is taken after booking, so the comparison below is with the month as it stands
    // now.
    const Result<payroll::MonthStamp> now = payroll::monthStamp(db(), {u"001"_s, 3, 2024});
    ASSERT_OK(now);
    RunContext context;
    context.grade = u"001"_s;
    context.year = 2024;
    context.businessMonth = 3;
    context.money = grade.cMoney;
    context.localCurrency = login.gcLocalCurName;
    // An empty result means that the record's figures still match the month; the deleted line must
    // not make the voucher look changed.
    const Result<QList<ChangedBooking>> changed = BookedAllocation(store, context).changed(3, std::nullopt, *now);
    ASSERT_OK(changed);
    EXPECT_TRUE(changed->isEmpty()) << "the month-end finds the voucher as its record says";
}

TEST_P(DetailWindowTest, SubjectCellsTakeOnlyDetailSubjectsNoOtherSystemControls)
{
    ScriptedMessageService messages;
    FrmaFT_q* w = detail();
    // An empty message stands for a silent outcome and an empty cell for a refusal that keeps the
    // old subject.
    struct Case
    {
        QString typed;
        QString message;
        QString title;
        QString cell;
    };
    const QString kept = u"660201"_s;
    // 2211 is refused as a parent, 100201 as controlled. 工行存款 fails in the same way as 100201,
    // which shows that the name is resolved before the check.
    const Case cases[] = {
        {u"221101"_s, {}, {}, u"221101"_s},
        {u"职工福利"_s, {}, {}, u"221102"_s}, // by its name, stored as its code
        {u"2211"_s, u"所输科目必须是明细科目"_s, u"工资分摊提示信息"_s, {}},
        {u"100201"_s, u"此科目为受控科目！"_s, u"工资分摊"_s, {}},
        {u"工行存款"_s, u"此科目为受控科目！"_s, u"工资分摊"_s, {}},
        {u"不存在"_s, {}, {}, {}},
        {u"   "_s, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Puts the cell back first, so a refused entry is compared with a known value and not with
        // what the case before left.
        w->gridModel().setData(w->gridModel().index(0, 5), kept);
        if (!c.message.isEmpty())
            messages.expect(c.message, Answer::Ok).withIcon(Icon::Warning).withTitle(c.title);
        // Model row 0 and column 5, read back below as grid row 1.
        const bool taken = w->editSubject(0, 5, c.typed);
        EXPECT_EQ(taken, !c.cell.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(w->SgrdFT()->textMatrix(1, 5), c.cell.isEmpty() ? kept : c.cell) << c.typed.toStdString();
        EXPECT_TRUE(messages.verify()) << c.typed.toStdString();
    }

    // The reference button: the chosen code goes through the same check.
    messages.expectDialog(u"SubjectPickerDialog"_s, [](QDialog& d) {
        auto& picker = static_cast<portal::SubjectPickerDialog&>(d);
        // The picker opens on the text passed to it, not on what the cell holds, which is 221102
        // in column 6.
        EXPECT_EQ(picker.currentCode(), u"660201"_s);
        picker.select(u"221106"_s);
        d.accept();
        return d.result();
    });
    EXPECT_TRUE(w->referenceSubject(0, 6, u"660201"_s));
    EXPECT_EQ(w->SgrdFT()->textMatrix(1, 6), u"221106"_s);
    messages.expectDialog(u"SubjectPickerDialog"_s, [](QDialog& d) {
        static_cast<portal::SubjectPickerDialog&>(d).select(u"100201"_s);
        d.accept();
        return d.result();
    });
    messages.expect(u"此科目为受控科目！"_s, Answer::Ok);
    // Choosing from the picker gives no privilege: the controlled subject is refused and the
    // earlier choice stays in the cell.
    EXPECT_FALSE(w->referenceSubject(0, 6, u"221106"_s));
    EXPECT_EQ(w->SgrdFT()->textMatrix(1, 6), u"221106"_s);
    EXPECT_TRUE(messages.verify());
}

// Prints to one PDF and paints the preview into another, then searches both for the same texts, so
// the two ways out are held to the same content.
TEST_P(DetailWindowTest, PrintsAndPreviewsTheGridUnderItsHeader)
{
    // Of the suite's table definitions only printex is created, the one that the seeding below
    // fills.
    for (const db::TableDef& t : suite::accountTables()) {
        if (t.name == u"printex"_s) {
            ASSERT_TRUE(db().createTable(t));
        }
    }
    ASSERT_OK(shell::PrintStore::seedPrintex(db()));
    wj::test::TempDir dir;
    db::SuiteDatabase temp;
    ASSERT_TRUE(temp.open(dir.file(u"temp.db"_s)));
    shell::test::RecordingNotifier notes;
    shell::PrintRun run(
        db(), temp, notes, [] { return shell::PrintRunInfo{u"张会计"_s, u"演示单位"_s}; },
        [] { return u"demo"_s; });
    // The templates read the header row from the run's temporary database.
    run.service.setHeaderDatabase(dir.file(u"temp.db"_s));
    site.print = &run;
    ScriptedMessageService messages;
    FrmaFT_q* w = detail();

    const QString printed = dir.file(u"printed.pdf"_s);
    ui::PdfFilePrinter printer(printed);
    ui::PrinterProvider::setCurrent(&printer);
    // One press of the print button opens two dialogs in turn, the page setup and then the
    // progress.
    messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
    w->button(1)->trigger();
    // The provider keeps a pointer to the local printer, so it is reset before that object goes
    // away.
    ui::PrinterProvider::setCurrent(nullptr);

    const QString previewed = dir.file(u"preview.pdf"_s);
    messages.expectDialog(u"rtpPrintPreview"_s, [&](QDialog&) {
        // A scripted preview paints nothing by itself, so the printer is asked here to paint into
        // a file that can be searched.
        QPdfWriter writer(previewed);
        static_cast<ui::GridPrinter&>(w->RTPrn1()).paint(writer);
        return int(QDialog::Accepted);
    });
    w->button(2)->trigger();
    EXPECT_TRUE(messages.verify());
    // A failure in printing would arrive as a notice, whose text is then shown with the failed
    // check.
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.value(0).text.toStdString();
    EXPECT_EQ(run.service.gPrnHead.cFlag, u"工资H标志"_s);
    EXPECT_EQ(run.service.gPrnHead.cDate, u"2024年3月"_s);

    for (const QString& file : {printed, previewed}) {
        const QString text = wj::test::pdfText(file);
        for (const QString& part : {u"福利费一览表"_s, u"计提会计月份： 2024.03月"_s, u"基本工资"_s, u"计提基数"_s,
                                    u"办公室"_s, u"10000.00"_s, u"4200.00"_s})
            EXPECT_TRUE(wj::test::pdfHolds(text, part)) << part.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(wj::test::pdfHolds(text, u"奖金"_s)) << "the hidden group is not printed";
    }
}

// Contrasts the two ways a window ends: closing gives up the task and restores the menus, while
// replacement through 重选 hands the task on.
TEST_P(DetailWindowTest, ClosingWritesTheMergeFlagsEndsTheTaskAndRestoresTheMenus)
{
    ScriptedMessageService messages;
    FrmaFT_q* w = detail();
    w->ChkKMHB()->click();
    // The click changes the list in memory at once; the database follows when the window closes.
    EXPECT_EQ(site.types.byId(2)->merge, 1);
    w->Label6()->setFocus();
    w->close();
    EXPECT_EQ(db().scalar(u"SELECT bKMHB FROM WA_FTName WHERE iJT_id = 2"_s).valueOr().toInt(), 1);
    // The type that was not touched keeps its flag.
    EXPECT_EQ(db().scalar(u"SELECT bKMHB FROM WA_FTName WHERE iJT_id = 1"_s).valueOr().toInt(), 0);
    EXPECT_EQ(ended(), QStringList{u"WA0306"_s});
    EXPECT_EQ(menusRestored, 1);

    // Replaced through 重选: the new window keeps the task.
    tasks.log.clear();
    w = detail();
    messages.expectDialog(u"frmWjFT"_s, [](QDialog& d) {
        auto& dialog = static_cast<frmWjFT&>(d);
        dialog.OptPsn()->setChecked(true);
        dialog.CmdOK()->click();
        return d.result();
    });
    // Guarded, because the replaced window may be deleted at any time after the button is pressed.
    const QPointer<FrmaFT_q> old = w;
    w->button(5)->trigger();
    EXPECT_TRUE(messages.verify());
    ASSERT_NE(site.detail.data(), nullptr);
    EXPECT_NE(site.detail.data(), old.data());
    EXPECT_EQ(site.detail->iFPStyle, 1);
    // The new window still needs the task, so the old one must not end it on its way out.
    EXPECT_TRUE(ended().isEmpty());
    // Harmless if the window is gone already, since the guarded pointer is null then.
    delete old.data();
}

TEST_P(DetailWindowTest, TheSubjectDialogFillsFromTheCurrentCellAndChecksBothBoxes)
{
    // Two departments named alike: 按部门 goes by the current row's code.
    exec(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES ('03', '办公室', 1, 1)"_s);
    compose(2, u"03"_s, 1, 7, u"660201"_s, u"221102"_s);
    summary(u"03"_s, 1, 800, 0);
    // Department 03 has to be among the remembered ones to get a row of its own.
    remember(u"BM03"_s);
    ScriptedMessageService messages;
    FrmaFT_q* w = detail();
    ASSERT_EQ(column(w->SgrdFT(), 0), (QStringList{u"办公室"_s, u"一车间"_s, u"办公室"_s}));

    // Opened on a credit column: the debit box shows the cell to its left.
    current(w, 0, 6);
    messages.expectDialog(u"frmKMset"_s, [&](QDialog& d) {
        auto& k = static_cast<frmKMset&>(d);
        // 2 stands for an opening on a credit column and 1 for a debit column; both boxes are
        // filled either way.
        EXPECT_EQ(k.C(), 2);
        EXPECT_EQ(k.txtDept()->text(), u"办公室"_s);
        EXPECT_EQ(k.txtPsn()->text(), u"管理人员"_s);
        EXPECT_EQ(k.txtJFKM()->text(), u"660201"_s);
        EXPECT_EQ(k.txtDFKM()->text(), u"221102"_s);
        EXPECT_TRUE(k.Opt(0)->isChecked());
        screenshot(k, u"frmKMset"_s);
        struct Box
        {
            QString debit;
            QString credit;
            QString message;
        };
        // Boxes that must be refused. Eight Chinese characters take 16 bytes at two bytes each and
        // exceed 15; a single space counts as empty, and an unknown name is refused without a
        // message.
        const Box refused[] = {
            {u" "_s, u""_s, u"请设置科目！"_s},
            {u"一二三四五六七八"_s, u""_s, u"应付工资科目超过了15位！"_s},
            {u""_s, u"一二三四五六七八"_s, u"应付工资科目超过了15位！"_s},
            {u"2211"_s, u""_s, u"所输科目必须是明细科目"_s},
            {u"工行存款"_s, u""_s, u"此科目为受控科目！"_s},
            {u"不存在"_s, u""_s, {}},
        };
        for (const Box& b : refused) {
            k.txtJFKM()->setText(b.debit);
            k.txtDFKM()->setText(b.credit);
            // Scripted only where one is due, so an unexpected message in the silent case would be
            // noticed.
            if (!b.message.isEmpty())
                messages.expect(b.message, Answer::Ok);
            k.CmdOK()->click();
            // A result of 0 means that the dialog was neither accepted nor rejected and is open
            // for the next attempt.
            EXPECT_EQ(d.result(), 0) << b.debit.toStdString();
        }
        // After a refusal the entry is selected, ready to be typed over.
        EXPECT_EQ(k.txtJFKM()->selectedText(), u"不存在"_s);
        // Fifteen bytes pass the length check (then the name is unknown: silent).
        k.txtJFKM()->setText(u"一二三四五六七8"_s);
        // Seven characters of two bytes and one digit make exactly 15.
        k.CmdOK()->click();
        EXPECT_EQ(d.result(), 0);
        k.txtJFKM()->setText(u"职工福利"_s);
        k.txtDFKM()->setText(u""_s);
        // An empty credit box is allowed beside a filled debit box and leaves the credit column as
        // it is.
        k.CmdOK()->click();
        return d.result();
    });
    w->showSubjectSettings();
    EXPECT_TRUE(messages.verify());
    // Only the debit subject, only 01's rows (not 03, named alike).
    EXPECT_EQ(column(w->SgrdFT(), 5), (QStringList{u"221102"_s, u"500101"_s, u"660201"_s}));
    EXPECT_EQ(column(w->SgrdFT(), 6), (QStringList{u"221102"_s, u"221102"_s, u"221102"_s}));

    // Only a credit subject, by person category, opened on a debit column.
    current(w, 0, 5);
    // The dialog is filled from the cell again, so the debit box has to be cleared for the credit
    // subject to go in alone.
    messages.expectDialog(u"frmKMset"_s, [](QDialog& d) {
        auto& k = static_cast<frmKMset&>(d);
        EXPECT_EQ(k.C(), 1);
        k.txtJFKM()->clear();
        k.txtDFKM()->setText(u"221101"_s);
        k.Opt(1)->setChecked(true);
        k.CmdOK()->click();
        return d.result();
    });
    w->showSubjectSettings();
    EXPECT_EQ(column(w->SgrdFT(), 5), (QStringList{u"221102"_s, u"500101"_s, u"660201"_s}));
    // 办公室 and 03 both have category 1 and change together; 一车间 has category 2 and keeps 221102.
    EXPECT_EQ(column(w->SgrdFT(), 6), (QStringList{u"221101"_s, u"221102"_s, u"221101"_s}));

    // 取消 changes nothing.
    messages.expectDialog(u"frmKMset"_s, [](QDialog& d) {
        auto& k = static_cast<frmKMset&>(d);
        k.txtDFKM()->setText(u"221106"_s);
        k.Opt(2)->setChecked(true);
        k.CmdCancel()->click();
        return d.result();
    });
    w->showSubjectSettings();
    EXPECT_EQ(column(w->SgrdFT(), 6), (QStringList{u"221101"_s, u"221102"_s, u"221101"_s}));
    EXPECT_TRUE(messages.verify());
}

// The column decides over the subject command and the date over the voucher command, so the cases
// vary one of them at a time.
TEST_P(DetailWindowTest, PressingInTheGridSetsThePopUpsCommands)
{
    shell::MDIMain main(login, login, grade);
    site.main = &main;
    ScriptedMessageService messages;
    QAction* subjects = main.menuAction(u"mnuKMSet"_s);
    QAction* voucher = main.menuAction(u"mnuZD"_s);
    // Stops here if either action is missing, as the loop below uses both pointers.
    ASSERT_TRUE(subjects && voucher);
    struct Case
    {
        QDate business;
        int col;
        bool subjectColumn;
        bool vouchers;
    };
    // Columns 5 and 6 are the debit and credit subjects of the first item; column 4 is its amount.
    const Case cases[] = {
        {QDate(2024, 3, 15), 5, true, true},
        {QDate(2024, 3, 15), 6, true, true},
        {QDate(2024, 3, 15), 4, false, true},
        {QDate(2024, 4, 1), 5, true, false},
    };
    for (const Case& c : cases) {
        login.moveBusinessDate(c.business, c.business.month(), 2024);
        FrmaFT_q* w = detail();
        current(w, 0, c.col);
        // Called after the current cell is set, because the handler judges by that cell.
        w->gridPressed(false, {});
        EXPECT_EQ(subjects->isEnabled(), c.subjectColumn) << c.col;
        EXPECT_EQ(voucher->isEnabled(), c.vouchers) << c.business.toString().toStdString();
    }
    // The window goes while the main window it refers to still exists, and the site's pointer to
    // that local object is cleared before TearDown.
    delete site.detail.data();
    site.main = nullptr;
}

// Builds a second site as the installed program would and speaks to it through the registry alone:
// rights, the question about vouchers, and opening the detail window.
TEST_P(DetailWindowTest, TheRegistryAnswersTheDetailWindowAndTheMonthsVouchers)
{
    shell::WindowRegistry registry;
    auto shared = std::make_shared<AllocationSite>();
    shared->store = &store;
    shared->login = &login;
    shared->grade = &grade;
    shared->calendar = &calendar;
    shared->tasks = &tasks;
    // Borrows the fixture's lambda, which shows the window at a fixed size.
    shared->showDetail = site.showDetail;
    registerAllocationHooks(registry, shared);
    // Without the rights hook the operator sees nothing; with it, what it answers.
    EXPECT_EQ(shared->departmentRights(), shell::AuthList::none());
    EXPECT_EQ(shared->itemRights(), shell::AuthList::none());
    shell::AuthList hooked = shell::AuthList::departments({u"01"_s, u"02"_s});
    // Holds the list by reference, so the assignment further down changes the operator's rights
    // without another registration.
    registry.add(shell::hooks::GetAuthList,
                 [&hooked](bool departments) { return departments ? hooked : shell::AuthList::all(); });
    EXPECT_EQ(shared->departmentRights(), shell::AuthList::departments({u"01"_s, u"02"_s}));
    EXPECT_EQ(shared->itemRights(), shell::AuthList::all());
    hooked = shell::AuthList::all();
    // The fallback is the opposite of the expected answer, so a hook that was not registered fails
    // the check.
    EXPECT_FALSE(registry.call(shell::hooks::AllocationDetailLoaded).value_or(true));
    EXPECT_FALSE(registry.call(shell::hooks::MonthHasVouchers, u"001"_s, 3).value_or(true));
    // The rows of a run that died with its dialog open are no vouchers.
    VoucherStore vouchers(db());
    made(u"7"_s, u"01"_s, 2, 3);
    // Marks voucher 7 as pending under the run "dead", which the test for live runs below does not
    // recognise.
    ASSERT_OK(vouchers.addPending({u"7"_s}, u"001"_s, {u"dead"_s, u"乙"_s, 1, {}}));
    shared->voucherRun.self.id = u"this"_s;
    shared->voucherRun.isLive = [](const QString& id) { return id == u"this"_s; };
    EXPECT_FALSE(registry.call(shell::hooks::MonthHasVouchers, u"001"_s, 3).value_or(true));
    // The question about vouchers has also cleared away what the dead run left, its pending entry
    // included.
    EXPECT_TRUE(vouchers.pendingRuns().valueOr().isEmpty());
    // Voucher 1 has no pending entry, so it counts as made.
    made(u"1"_s, u"01"_s, 2, 3);
    EXPECT_TRUE(registry.call(shell::hooks::MonthHasVouchers, u"001"_s, 3).value_or(false));

    ScriptedMessageService messages;
    messages.expectDialog(u"frmWjFT"_s, [](QDialog& d) {
        auto& dialog = static_cast<frmWjFT&>(d);
        // Ticks the first type, so that the dialog has something to allocate when it is confirmed.
        dialog.LstFTLX()->item(0)->setCheckState(Qt::Checked);
        dialog.CmdOK()->click();
        return d.result();
    });
    EXPECT_TRUE(registry.call(shell::hooks::Allocation));
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(registry.call(shell::hooks::AllocationDetailLoaded).value_or(false));
    // This window belongs to the second site, which the fixture's TearDown does not know, so it is
    // deleted here.
    delete shared->detail.data();
    EXPECT_FALSE(registry.call(shell::hooks::AllocationDetailLoaded).value_or(true));
}

WJ_INSTANTIATE_DB_TEST(DetailWindowTest);

} // namespace
} // namespace wj::allocation::test
