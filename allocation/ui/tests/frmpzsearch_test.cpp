/*
 * Drives the voucher query window against a small ledger and checks what it lists, which commands
 * it offers and what these do. The fixture writes five vouchers with their allocation rows, then a
 * test opens frmPZSearch on the shared site, picks a row by its link number and calls a command.
 * Message boxes and dialogs are answered from a script that has to be queued before the command
 * that raises them. Later steps of a test build on the list and the month range left by earlier
 * ones, so their order matters.
 */
#include "allocation/ui/frmpzsearch.h"
#include "allocation/ui/tests/allocationwindowfixture.h"
#include "platform/ui/voucherdialog.h"
#include "platform/voucher/voucherservice.h"
#include "setup/datarights.h"
#include "setup/rightsstore.h"
#include "testsupport/ledgerbuilder.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

using Marks = wj::test::LedgerBuilder::Marks;

// Vouchers of category 001: 1 of February (new), 2 of March (audited), 3 of
// March (booked, 记-5), 4 of March reversing 3 (red), 5 voided.
class VoucherQueryWindowTest : public AllocationWindowTest
{
protected:
    void SetUp() override
    {
        AllocationWindowTest::SetUp();
        // A skip or fatal assertion in the base SetUp only returns from that function, so it is
        // checked again here. Without this the lines below would go on to use a database that may
        // not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        type(1, u"工资分摊"_s, "100");
        wj::test::LedgerBuilder(db())
            .voucher(u"1"_s, 7, {}, 2)
            .voucher(u"2"_s, 6, {.audited = true}, 3)
            .voucher(u"3"_s, 5, {.booked = true}, 3)
            .voucher(u"4"_s, 8, {}, 3)
            .voucher(u"5"_s, 9, {.voided = true}, 3);
        // A voucher appears in the window only through its allocation rows, so each ledger voucher
        // gets one under the same link number. The fourth argument is the month: 2 for voucher 1,
        // 3 for the others.
        made(u"1"_s, u"01"_s, 1, 2);
        made(u"2"_s, u"01"_s, 1, 3);
        made(u"3"_s, u"01"_s, 1, 3, u"1"_s);
        made(u"4"_s, u"01"_s, 1, 3, u"11"_s);
        made(u"5"_s, u"01"_s, 1, 3);
        login.giAccYear = 2024;
        login.gcOperator = u"张会计"_s;
        site.voucherRun.self = {u"A"_s, u"甲"_s, 4242, QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    }
    static QStringList links(const ui::FlexGrid* grid) { return column(grid, frmPZSearch::Link); }
    // Folds four buttons into one answer. A mixed state fails the expectation inside, so a false
    // result can be read as all four being disabled.
    static bool enabled(const frmPZSearch& w)
    {
        bool all = true, none = true;
        for (int p : {2, 3, 4, 5}) {
            all = all && w.button(p)->isEnabled();
            none = none && !w.button(p)->isEnabled();
        }
        EXPECT_TRUE(all || none) << "the four voucher buttons go together";
        return all;
    }
    // Makes the row with this link number current. Row 0 of the grid is the header, so the first
    // link in the list is row 1. A missing link ends only this helper; the calling test runs on
    // with the old row.
    void select(frmPZSearch& w, const QString& link)
    {
        const QStringList l = links(w.grdPZSearch());
        ASSERT_TRUE(l.contains(link)) << link.toStdString();
        w.grdPZSearch()->setRow(int(l.indexOf(link)) + 1);
    }

    ScriptedMessageService messages;
};

// Opens the window with no range chosen, so the boxes start on March. Voucher 1 is left out by its
// month and voucher 5 because it is voided.
TEST_P(VoucherQueryWindowTest, TheBusinessMonthsVouchersWithTheirStateAndRedRows)
{
    frmPZSearch w(site);
    w.resize(900, 320);
    EXPECT_EQ(w.windowTitle(), u"凭证查询"_s);
    EXPECT_EQ(w.cboMonth1()->currentText(), u" 3月"_s);
    EXPECT_EQ(w.cboMonth2()->currentText(), u" 3月"_s);
    // Index 9 is October, so an index is the month less one. One-digit months carry a leading
    // space, which is why the texts above read " 3月".
    EXPECT_EQ(w.cboMonth2()->itemText(9), u"10月"_s);
    // Setting up both month boxes must not refill the list once per box.
    EXPECT_EQ(w.fills(), 1);
    const ui::FlexGrid* g = w.grdPZSearch();
    EXPECT_EQ(row(g, 0), (QStringList{u"业务日期"_s, u"业务类型"_s, u"业务号"_s, u"制单人"_s, u"凭证日期"_s,
                                      u"线索号"_s, u"月份"_s, u"凭证号"_s, u"标志"_s}));
    EXPECT_EQ(g->colWidth(frmPZSearch::Link), 0);
    EXPECT_EQ(g->colWidth(frmPZSearch::Month), 0);
    // At 96 dpi a pixel is 15 twips, so a width kept in whole pixels can come back slightly off
    // 2000.
    EXPECT_NEAR(g->colWidth(frmPZSearch::Business), 2000, 15) << "twips through whole pixels";
    // The header and vouchers 2, 3 and 4.
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(row(g, 2), (QStringList{u"2024-03-15"_s, u"工资分摊"_s, u"3"_s, u"制单人"_s, u"2024-03-15"_s, u"3"_s,
                                      u"3"_s, u"记-5"_s, u"记账"_s}));
    EXPECT_EQ(column(g, frmPZSearch::State), (QStringList{u"审核"_s, u"记账"_s, u"未审核"_s}));
    const ui::GridModel& model = const_cast<ui::FlexGrid*>(g)->gridModel();
    for (int c = 0; c < frmPZSearch::ColumnCount; ++c) {
        // The model counts rows without the header, the grid with it. Model row 2 is therefore
        // grid row 3, the red voucher 4, while model row 1 is the black voucher 3.
        EXPECT_EQ(model.foreColor(2, c), QColor(255, 0, 0)) << c;
        EXPECT_NE(model.foreColor(1, c), QColor(255, 0, 0)) << c;
        EXPECT_EQ(model.data(model.index(1, c), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter)) << c;
    }
    EXPECT_TRUE(enabled(w));
    w.show();
    screenshot(w, u"frmPZSearch"_s);
}

TEST_P(VoucherQueryWindowTest, TheRangeNeverRunsBackwardsAndAnEmptyOneDisablesTheCommands)
{
    frmPZSearch w(site);
    struct Case
    {
        const char* what;
        QComboBox* box;
        int index;
        QString first, last;
        QStringList links;
    };
    // The cases run on one window and each starts from the range before it: 3-3 becomes 2-2, then
    // 2-3, then 5-5. Reordering them changes the expected months.
    const Case cases[] = {
        {"last before first moves the first", w.cboMonth2(), 1, u" 2月"_s, u" 2月"_s, {u"1"_s}},
        {"a later last", w.cboMonth2(), 2, u" 2月"_s, u" 3月"_s, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}},
        {"first after last moves the last", w.cboMonth1(), 4, u" 5月"_s, u" 5月"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = w.fills();
        c.box->setCurrentIndex(c.index);
        // One refill per choice, even when the other box is moved along with it.
        EXPECT_EQ(w.fills(), before + 1);
        EXPECT_EQ(w.cboMonth1()->currentText(), c.first);
        EXPECT_EQ(w.cboMonth2()->currentText(), c.last);
        EXPECT_EQ(links(w.grdPZSearch()), c.links);
        EXPECT_EQ(enabled(w), !c.links.isEmpty());
    }
    EXPECT_EQ(w.grdPZSearch()->rows(), 1);
    EXPECT_EQ(w.current(), nullptr);
}

// The bill belongs to black vouchers only: red voucher 4 is refused before any task begins, while
// voucher 2 reaches the hook between the begin and end of its task.
TEST_P(VoucherQueryWindowTest, BillAndVoucherOfARow)
{
    frmPZSearch w(site);
    select(w, u"4"_s);
    messages.expect(u"无此单据!"_s, Answer::Ok).withTitle(u"联查单据"_s).withIcon(Icon::Critical);
    w.showBill();
    EXPECT_TRUE(tasks.log.isEmpty());

    // The source document of a black row, under its task, for the month of its business date.
    QString shown;
    // bDj is set while the source document is open and cleared after it, so it is checked inside
    // the hook and again after the call. The text collects link, type and month: "2 1 3" for
    // voucher 2.
    site.showSourceDocument = [&](const QueryVoucher& v, int month, QWidget*) {
        EXPECT_TRUE(w.bDj);
        shown = v.link + u' ' + QString::number(v.typeId) + u' ' + QString::number(month);
    };
    select(w, u"2"_s);
    w.showBill();
    EXPECT_EQ(shown, u"2 1 3"_s);
    EXPECT_FALSE(w.bDj);
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04022"_s, u"end WA04022"_s}));

    // The red voucher itself shows; without the right nothing does.
    select(w, u"4"_s);
    messages.expectDialog(u"VoucherDialog"_s, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"查询凭证"_s);
        return int(QDialog::Accepted);
    });
    w.showVoucher();
    tasks.noRight << u"WA04021"_s;
    // With the right withheld the message comes instead of the dialog, so no second dialog is
    // queued.
    messages.expect(voucher::VoucherService::noRightMessage(), Answer::Ok);
    w.showVoucher();
    EXPECT_TRUE(messages.verify());
}

// Goes through a refused deletion, a successful one and a reversal on the same window, each
// working on the list the last one left.
TEST_P(VoucherQueryWindowTest, DeletingAndReversingRefillTheList)
{
    frmPZSearch w(site);
    select(w, u"2"_s);
    messages.expect(u"是否要删除当前凭证？  "_s, Answer::Yes).withButtons(ui::MessageService::Buttons::YesNo);
    messages.expect(u"此张单据已审核，请先去掉审核标志再删除。 "_s, Answer::Ok).withIcon(Icon::Critical);
    w.deleteVoucher();
    EXPECT_EQ(links(w.grdPZSearch()), (QStringList{u"2"_s, u"3"_s, u"4"_s}));

    // Taken off the audit mark, the voucher goes and the list with it.
    exec(u"UPDATE GL_accvouch SET ccheck = NULL WHERE coutno_id = '2'"_s);
    const int fills = w.fills();
    messages.expect(u"是否要删除当前凭证？  "_s, Answer::Yes);
    w.deleteVoucher();
    EXPECT_EQ(w.fills(), fills + 1);
    EXPECT_EQ(links(w.grdPZSearch()), (QStringList{u"3"_s, u"4"_s}));

    // A new booked voucher reversed in red through the voucher dialog.
    wj::test::LedgerBuilder(db()).voucher(u"6"_s, 10, {.booked = true}, 3);
    made(u"6"_s, u"02"_s, 1, 3);
    // Voucher 6 was written straight to the tables, so the last link number is set by hand. The
    // reversal then gets 7.
    exec(u"UPDATE WA_FTLinkSeq SET iLast = 6"_s);
    // Moving the first month to February refills the list. That brings in voucher 6, added after
    // the last fill, and also voucher 1.
    w.cboMonth1()->setCurrentIndex(1);
    select(w, u"6"_s);
    messages.expect(u"是否要对当前凭证作红字冲销？  "_s, Answer::Yes);
    messages.expectDialog(u"VoucherDialog"_s, [](QDialog& d) {
        auto& dialog = static_cast<ui::VoucherDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), u"填制凭证"_s);
        dialog.resize(760, 360);
        dialog.show();
        screenshot(dialog, u"VoucherDialog-reversal"_s);
        EXPECT_TRUE(dialog.saveCurrent());
        return int(QDialog::Accepted);
    });
    w.reverseVoucher();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(links(w.grdPZSearch()), (QStringList{u"1"_s, u"3"_s, u"4"_s, u"6"_s, u"7"_s}));
    // Model row 4 is the fifth voucher, link 7, the reversal just saved.
    EXPECT_EQ(w.grdPZSearch()->gridModel().foreColor(4, 0), QColor(255, 0, 0));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM GL_accvouch WHERE coutno_id = '7' AND (md = -100 OR mc = -100)"_s)
                  .valueOr()
                  .toInt(),
              2);
}

// A clerk of 办公室 with 基本工资 only, his rights saved as the rights window
// saves them: vouchers with a row of 生产部 or of 奖金 are not his to see.
TEST_P(VoucherQueryWindowTest, ARestrictedOperatorSeesOnlyVouchersWithinHisRights)
{
    // Voucher 6 has one row inside the clerk's departments and one outside; voucher 7 has the
    // right department but item 8. One row outside his rights is enough to hide the whole voucher.
    wj::test::LedgerBuilder(db()).voucher(u"6"_s, 10, {.booked = true}, 3).voucher(u"7"_s, 11, {}, 3);
    made(u"6"_s, u"01"_s, 1, 3);
    made(u"6"_s, u"02"_s, 1, 3);
    made(u"7"_s, u"01"_s, 1, 3);
    exec(u"UPDATE WA_WjFT SET cWjItem_id = 8 WHERE cPZid = '7'"_s);
    {
        // A window with the fixture's own rights comes first, to show that 6 and 7 are listed when
        // nothing limits them.
        frmPZSearch all(site);
        EXPECT_EQ(links(all.grdPZSearch()), (QStringList{u"2"_s, u"3"_s, u"4"_s, u"6"_s, u"7"_s}));
    }
    setup::RightsStore stored(db());
    ASSERT_OK(stored.saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s}, {7}}));
    setup::DataRights clerk(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    // The hook holds clerk by reference, so clerk has to outlive its use. It is replaced below
    // before clerk goes out of scope.
    site.rights = [&clerk](bool departments) { return clerk.GetAuthList(departments); };
    frmPZSearch w(site);
    w.resize(900, 320);
    EXPECT_EQ(links(w.grdPZSearch()), (QStringList{u"2"_s, u"3"_s, u"4"_s}));
    EXPECT_TRUE(enabled(w));
    w.show();
    screenshot(w, u"frmPZSearch-restricted"_s);

    // Nobody's rights at all: nothing listed, nothing to press.
    site.rights = [](bool) { return shell::AuthList::none(); };
    frmPZSearch none(site);
    EXPECT_TRUE(links(none.grdPZSearch()).isEmpty());
    EXPECT_FALSE(enabled(none));

    // No rights hook at all: nobody is known to hold anything, the same.
    site.rights = {};
    frmPZSearch unset(site);
    EXPECT_TRUE(links(unset.grdPZSearch()).isEmpty());
    EXPECT_FALSE(enabled(unset));
}

// TEST_P only defines the tests; without this instantiation none of them would run.
WJ_INSTANTIATE_DB_TEST(VoucherQueryWindowTest);

} // namespace
} // namespace wj::allocation::test
