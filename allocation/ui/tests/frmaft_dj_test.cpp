/*
 * Checks the read-only window that shows the rows a voucher was made of. The fixture stores one
 * voucher with three rows, opens it either from a line of the voucher query or directly through
 * showSourceDocument, and inspects it inside the scripted dialog, while it is still open. Amounts
 * must come from the stored rows, empty rows and columns must stay out of sight, and the
 * operator's department and item rights must narrow what is left. The query path also has to begin
 * and end the task around the window.
 */
#include "allocation/ui/frmaft_dj.h"
#include "allocation/ui/frmpzsearch.h"
#include "allocation/ui/tests/allocationwindowfixture.h"
#include "platform/ui/groupheaderview.h"
#include "testsupport/ledgerbuilder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

// Voucher 3 of March, made for 福利费 (14%) with item detail: 办公室 and 二车间
// on 基本工资, a zero row of 一车间 on 奖金 (its columns stay empty).
class SourceDocumentTest : public AllocationWindowTest
{
protected:
    void SetUp() override
    {
        AllocationWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        welfare();
        // Sets the merge flag so that the ticked box can be told from an unticked default.
        exec(u"UPDATE WA_FTName SET bKMHB = 1 WHERE iJT_id = 2"_s);
        wj::test::LedgerBuilder(db()).voucher(u"3"_s, 5, {.booked = true}, 3);
        // 10000 × 0.14 is 1400.00, yet the stored amount is 1400.01: a window that calculated the
        // amount again would show a different cent. The other paid row fits exactly, 5000 × 0.14 =
        // 700.
        exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, "
             "yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id) VALUES "
             "('001', '3', '01', 1, 2, 2024, 3, 3, 10000, 0.14, 1400.01, '660201', '221102', 7), "
             "('001', '3', '0201', 2, 2, 2024, 3, 3, 0, 0.14, 0, '500101', '221102', 8), "
             "('001', '3', '0202', 2, 2, 2024, 3, 3, 5000, 0.14, 700, '500101', '221102', 7)"_s);
        login.giAccYear = 2024;
        // Sends the query's request back to the real window with this site, so showBill() runs the
        // whole path.
        site.showSourceDocument = [this](const QueryVoucher& v, int month, QWidget* parent) {
            showSourceDocument(site, v, month, parent);
        };
    }

    static QStringList visibleRow(const frmaFT_dj& w, int r)
    {
        // Joins only the columns on screen, so an expected row also says which groups are hidden.
        QStringList cells;
        for (int c = 0; c < w.SgrdFT()->cols(); ++c)
            if (!w.SgrdFT()->isColumnHidden(c))
                cells << w.SgrdFT()->textMatrix(r, c);
        return cells;
    }
    static QStringList visibleRows(const frmaFT_dj& w)
    {
        QStringList rows;
        for (int r = 1; r < w.SgrdFT()->rows(); ++r)
            rows << visibleRow(w, r).join(u'|');
        return rows;
    }

    // 单据 on the voucher's line of the query; what looks at the open window runs inside.
    void openFromQuery(const std::function<void(frmaFT_dj&)>& look)
    {
        frmPZSearch query(site);
        // A failed ASSERT leaves this helper but not the test that called it, so the script for
        // the dialog is set only after the line is known to exist.
        const QStringList links = column(query.grdPZSearch(), frmPZSearch::Link);
        ASSERT_EQ(links, QStringList{u"3"_s});
        query.grdPZSearch()->setRow(1);
        messages.expectDialog(u"frmaFT_dj"_s, [&](QDialog& d) {
            look(static_cast<frmaFT_dj&>(d));
            // Closes the dialog by rejecting it, after the checks in look() have seen it open.
            d.reject();
            return int(QDialog::Rejected);
        });
        // Blocks until the scripted dialog has been answered; look() runs within this call.
        query.showBill();
        EXPECT_TRUE(messages.verify());
    }

    ScriptedMessageService messages;
};

TEST_P(SourceDocumentTest, BillOfAQueryLineShowsTheVouchersRowsReadOnlyUnderItsTask)
{
    openFromQuery([&](frmaFT_dj& w) {
        EXPECT_EQ(w.windowTitle(), u"原始单据-(工资类别：工资类别一)"_s);
        // Only the beginning is logged at this point; the end may come only once the dialog has
        // returned.
        EXPECT_EQ(tasks.log, QStringList{u"begin WA04022"_s}) << "held while the window is open";
        EXPECT_EQ(w.iMonth, 3);
        EXPECT_EQ(w.mvar_iJTid, 2);
        EXPECT_EQ(w.dJTProp, dec("14"));

        // The voucher's type alone, with its merge flag, and nothing to choose.
        EXPECT_EQ(w.cboFTName()->count(), 1);
        EXPECT_EQ(w.cboFTName()->currentText(), u"福利费"_s);
        EXPECT_FALSE(w.cboFTName()->isEnabled());
        EXPECT_TRUE(w.ChkKMHB()->isChecked());
        EXPECT_FALSE(w.ChkKMHB()->isEnabled());
        EXPECT_EQ(w.Label1()->text(), u"福利费一览表"_s);
        EXPECT_EQ(w.Label4()->text(), u"2024.03月"_s); // the period text, as the detail window shows it
        // Three rows are stored, but the one of 一车间 has zero base and zero amount and is not
        // counted.
        EXPECT_EQ(w.Label5()->text(), u"记录数： 2"_s);
        for (int p : {1, 2, 3, 5, 6, 8, 9, 11, 12}) {
            SCOPED_TRACE(p);
            // Enabled are 1, 2, 3, 11 and 12; the buttons 5, 6, 8 and 9, which would change or
            // make something, are not.
            EXPECT_EQ(w.button(p)->isEnabled(), p < 5 || p > 9);
            EXPECT_TRUE(w.button(p)->text().isEmpty()) << "pictures only";
            EXPECT_FALSE(w.button(p)->icon().isNull());
        }

        // The stored amounts; 奖金 has no cell, so its group's columns are hidden.
        EXPECT_EQ(visibleRows(w), (QStringList{u"办公室|管理人员|10000.00|14.00%|1400.01|660201|221102"_s,
                                               u"二车间|工人|5000.00|14.00%|700.00|500101|221102"_s}));
        // Two leading columns and two groups of five make 12; the row shows 7, so the 5 columns of
        // 奖金 are hidden.
        EXPECT_EQ(w.SgrdFT()->cols() - visibleRow(w, 0).size(), 5);
        // Column 5 is the debit subject of the first group, a cell that can be edited in the
        // detail window before vouchers exist.
        EXPECT_FALSE(w.gridModel().flags(w.gridModel().index(0, 5)) & Qt::ItemIsEditable);
        EXPECT_EQ(w.header()->sectionResizeMode(0), QHeaderView::Interactive);

        w.resize(1100, 420);
        w.show();
        screenshot(w, u"frmaFT_dj"_s);
    });
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04022"_s, u"end WA04022"_s}))
        << "the query ends the task after the window, which ends none (WA0306 stays)";
    EXPECT_EQ(menusRestored, 1);
    // The flag set in the fixture has to survive the window, which shows it without writing it.
    EXPECT_EQ(db().scalar(u"SELECT bKMHB FROM WA_FTName WHERE iJT_id = 2"_s).valueOr().toInt(), 1);
}

// A voucher with a row outside the operator's rights is not in his query;
// its source document, however reached, shows only his departments' rows and
// his items' columns.
TEST_P(SourceDocumentTest, TheOperatorsRightsLimitTheRowsAndColumns)
{
    // 办公室's 奖金 as well, so that the item has a column of its own.
    exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, yWj_sum, "
         "iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id) VALUES "
         "('001', '3', '01', 1, 2, 2024, 3, 3, 2000, 0.14, 280, '660201', '221102', 8)"_s);
    // Taken by value while the rights are still full: the pointer from current() belongs to the
    // query, which is gone at the end of the block, and a restricted query would not list the
    // voucher at all.
    QueryVoucher voucher;
    {
        frmPZSearch query(site);
        ASSERT_EQ(column(query.grdPZSearch(), frmPZSearch::Link), QStringList{u"3"_s});
        query.grdPZSearch()->setRow(1);
        ASSERT_NE(query.current(), nullptr);
        voucher = *query.current();
    }
    // Neither text has 奖金 columns. 二车间 has no such amount, so the group is hidden when it alone is
    // shown, and the item rights remove the group in the last case.
    const QString office = u"办公室|管理人员|10000.00|14.00%|1400.01|660201|221102"_s;
    const QString second = u"二车间|工人|5000.00|14.00%|700.00|500101|221102"_s;
    struct Case
    {
        const char* what;
        shell::AuthList departments;
        shell::AuthList items;
        QStringList rows;
        // Groups in the grid including hidden ones, so a group hidden for lack of values can be
        // told from one withheld by rights.
        int groups;
    };
    // The right to 02 does not reach 0201 or 0202: codes are compared whole, and no row is left.
    const Case cases[] = {
        {"his departments' rows only", shell::AuthList::departments({u"0202"_s}), shell::AuthList::all(), {second}, 2},
        {"none of his departments", shell::AuthList::departments({u"02"_s}), shell::AuthList::all(), {}, 2},
        {"his item's column only", shell::AuthList::all(), shell::AuthList::items({7}), {office, second}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the query is built, since its list is filled according to the rights.
        deptRights = c.departments;
        itemRights = c.items;
        frmPZSearch query(site);
        // One row or column out of reach is enough to take the voucher off the list, even where
        // other rows would be visible.
        EXPECT_TRUE(column(query.grdPZSearch(), frmPZSearch::Link).isEmpty()) << "not wholly within his rights";
        tasks.log.clear();
        messages.expectDialog(u"frmaFT_dj"_s, [&](QDialog& d) {
            auto& w = static_cast<frmaFT_dj&>(d);
            EXPECT_EQ(visibleRows(w), c.rows);
            // Two groups give 12 columns, a single permitted item gives 7.
            EXPECT_EQ(w.SgrdFT()->cols(), 2 + 5 * c.groups) << "the groups of the items he may see";
            if (c.groups == 1) {
                w.resize(1100, 420);
                w.show();
                screenshot(w, u"frmaFT_dj-item-rights"_s);
            }
            d.reject();
            return int(QDialog::Rejected);
        });
        // Opens the window without the query, so the limits seen here are those of the window
        // itself.
        showSourceDocument(site, voucher, 3, nullptr);
        EXPECT_TRUE(messages.verify());
    }
}

WJ_INSTANTIATE_DB_TEST(SourceDocumentTest);

} // namespace
} // namespace wj::allocation::test
