/*
 * Drives VoucherDialog over a VoucherService and checks both the widgets and the tables behind
 * them. Vouchers to be made are staged as rows of VoucherStaging, opened through openMake and then
 * browsed, edited and saved in the dialog; a finished voucher is shown through the static view().
 * The service must be opened before the dialog is built on it, because the dialog shows the batch
 * from its construction on. Messages are scripted ahead of the call that raises them and verified
 * at the end.
 */
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "platform/ui/voucherdialog.h"
#include "platform/voucher/voucherservice.h"
#include "testsupport/dbfixture.h"
#include "testsupport/ledgerbuilder.h"
#include "testsupport/resultassert.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::ui::VoucherDialog;
using wj::ui::VoucherLinesModel;
using wj::voucher::VoucherService;

namespace {

// Gives each test the account, ledger and staging tables with two subjects and two departments.
// The subjects differ in their department and person flags, which decide what a voucher line
// shows.
class VoucherDialogTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_OK(wj::suite::createAccountTables(db()));
        ASSERT_OK(wj::suite::upgradeLedger(db()));
        ASSERT_OK(wj::suite::ensureVoucherStaging(db()));
        // 660201 by department, 221101 by person only.
        exec(u"INSERT INTO Code (ccode, ccode_name, bend, bdept, bperson) VALUES ('660201', '工资', 1, 1, 0), "
             "('221101', '应付工资', 1, 0, 1)"_s);
        exec(u"INSERT INTO Department (cDepCode, cDepName) VALUES ('01', '办公室'), ('02', '生产部')"_s);
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        // ASSERT needs a void function and leaves only this helper, so a failed statement is
        // recorded and the calling test still goes on.
        const wj::db::ExecResult r = db().execute(sql, params);
        ASSERT_TRUE(r.ok) << sql.toStdString() << ": " << r.error.toStdString();
    }

    // Stages one line. Rows with the same link form one voucher, and inid numbers the lines within
    // it. A line carries either md or mc, with the other passed as null.
    void stage(const QString& link, int inid, const QString& code, const QVariant& md, const QVariant& mc,
               const QString& dept, const QString& person, const QVariant& foreign = {},
               const QVariant& rate = {})
    {
        // The foreign amount goes to the side that has the amount: with md 910.00 and mc null,
        // 140.00 lands in md_f and mc_f stays null. The cast gives the rate parameter a type even
        // when it is null.
        exec(u"INSERT INTO VoucherStaging (coutaccset, ioutyear, coutsysname, coutsysver, doutbilldate, ioutperiod, "
             "coutsign, coutno_id, inid, doutdate, coutid, cSign, cbill, cdigest, md, mc, cCode, cDept_ID, "
             "cPerson_ID, md_f, mc_f, nfrat) VALUES ('001', '2024', 'WA', '8.20(SQL)', '2024-3-31', 3, '工资分摊', ?, "
             "?, '2024-3-31', '记', '记', '张会计', ?, ?, ?, ?, ?, ?, ?, ?, CAST(? AS double precision))"_s,
             {link, inid, u"办公室-工资分摊"_s, md, mc, code, dept, person, md.isNull() ? QVariant() : foreign,
              mc.isNull() ? QVariant() : foreign, rate});
    }

    void shoot(QWidget& w, const QString& name)
    {
        w.show();
        wj::test::screenshot(w, name);
    }

    QString cell(VoucherDialog& d, int row, int col)
    {
        return d.model().data(d.model().index(row, col)).toString();
    }
};

TEST_P(VoucherDialogTest, ABatchIsBrowsedAndSavedOneVoucherAtATime)
{
    // Voucher 7 balances at 8000.00 against 5000.00 + 3000.00, and voucher 8 at 1000.00 on both
    // sides, so both can be saved.
    stage(u"7"_s, 1, u"660201"_s, u"8000.00"_s, {}, u"01"_s, {});
    stage(u"7"_s, 2, u"221101"_s, {}, u"5000.00"_s, u"01"_s, u"0001"_s);
    stage(u"7"_s, 3, u"221101"_s, {}, u"3000.00"_s, u"01"_s, u"0002"_s);
    stage(u"8"_s, 1, u"660201"_s, u"1000.00"_s, {}, u"02"_s, {});
    stage(u"8"_s, 2, u"221101"_s, {}, u"1000.00"_s, u"02"_s, u"0003"_s);
    // The ledger already holds 记-4, so the next 记 voucher saved becomes 记-5, while 转 has none yet
    // and starts at 1.
    wj::test::LedgerBuilder(db()).voucher(u"1"_s, 4);

    VoucherService service(db());
    ASSERT_OK(service.openMake(u"WA"_s));
    // Nothing is scripted: browsing and saving a balanced batch should raise no message.
    wj::test::ScriptedMessageService messages;
    VoucherDialog dialog(service);
    EXPECT_EQ(dialog.windowTitle(), u"填制凭证"_s);
    EXPECT_EQ(dialog.signBox()->currentText(), u"记"_s);
    EXPECT_EQ(dialog.signBox()->count(), 4);
    EXPECT_EQ(dialog.numberLabel()->text(), QString());
    EXPECT_EQ(dialog.dateLabel()->text(), u"2024-03-31"_s);
    EXPECT_EQ(dialog.positionLabel()->text(), u"第 1 张，共 2 张"_s);
    EXPECT_EQ(dialog.model().columnCount(), VoucherLinesModel::Person + 1);
    // Three staged lines and the totals row, which is therefore row 3.
    ASSERT_EQ(dialog.model().rowCount(), 4);
    EXPECT_EQ(cell(dialog, 0, VoucherLinesModel::CodeName), u"工资"_s);
    EXPECT_EQ(cell(dialog, 0, VoucherLinesModel::Debit), u"8000.00"_s);
    EXPECT_EQ(cell(dialog, 1, VoucherLinesModel::Person), u"0001"_s);
    // The staged line carries its entry's department; a subject not accounted by department shows none.
    EXPECT_EQ(cell(dialog, 0, VoucherLinesModel::Department), u"办公室"_s);
    EXPECT_EQ(cell(dialog, 1, VoucherLinesModel::Department), QString());
    EXPECT_EQ(db().scalar(u"SELECT cDept_ID FROM VoucherStaging WHERE coutno_id = '7' AND inid = 2"_s)
                  .valueOr()
                  .toString(),
              u"01"_s);
    EXPECT_EQ(cell(dialog, 3, VoucherLinesModel::Digest), u"合计"_s);
    EXPECT_EQ(cell(dialog, 3, VoucherLinesModel::Credit), u"8000.00"_s);
    EXPECT_FALSE(dialog.previousButton()->isEnabled());
    EXPECT_TRUE(dialog.nextButton()->isEnabled());

    // Only the digest of a line can be typed over.
    const auto& model = dialog.model();
    EXPECT_TRUE(model.flags(model.index(0, VoucherLinesModel::Digest)) & Qt::ItemIsEditable);
    for (int col : {VoucherLinesModel::Code, VoucherLinesModel::Debit, VoucherLinesModel::Credit})
        EXPECT_FALSE(model.flags(model.index(0, col)) & Qt::ItemIsEditable) << col;
    // The totals row has a digest cell too, but it is no line of the voucher and takes no typing.
    EXPECT_FALSE(model.flags(model.index(3, VoucherLinesModel::Digest)) & Qt::ItemIsEditable);
    // This digest is typed into voucher 7 and not saved yet. The test then goes to voucher 8 and
    // back before saving, so the last query also proves that the text outlives the browsing.
    EXPECT_TRUE(dialog.model().setData(dialog.model().index(0, 0), u"三月工资分摊"_s));
    // Room to read a department-person-type digest and a subject's name, short as these are.
    const QFontMetrics metrics = dialog.table()->fontMetrics();
    EXPECT_GE(dialog.table()->columnWidth(VoucherLinesModel::Digest),
              metrics.horizontalAdvance(u"办公室-张三丰-职工福利费计提"_s));
    EXPECT_GE(dialog.table()->columnWidth(VoucherLinesModel::CodeName), metrics.horizontalAdvance(u"应付职工薪酬"_s));
    shoot(dialog, u"VoucherDialog-batch-1"_s);

    dialog.nextButton()->click();
    EXPECT_EQ(dialog.positionLabel()->text(), u"第 2 张，共 2 张"_s);
    EXPECT_EQ(cell(dialog, 0, VoucherLinesModel::Department), u"生产部"_s);
    EXPECT_TRUE(dialog.previousButton()->isEnabled());
    EXPECT_FALSE(dialog.nextButton()->isEnabled());
    // Numbers run separately for each sign, so this first 转 voucher is 1 in spite of the 记-4 in
    // the ledger.
    dialog.signBox()->setCurrentText(u"转"_s);
    dialog.saveButton()->click();
    EXPECT_EQ(dialog.numberLabel()->text(), u"转-1"_s);
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    EXPECT_FALSE(dialog.signBox()->isEnabled());
    // The model reference was taken before the move to the second voucher. The test relies on the
    // dialog keeping one model object and changing its contents.
    EXPECT_FALSE(model.flags(model.index(0, VoucherLinesModel::Digest)) & Qt::ItemIsEditable);
    shoot(dialog, u"VoucherDialog-batch-2-saved"_s);

    // Saving one voucher does not close the batch: the first is still unsaved and can be gone back
    // to and saved.
    dialog.previousButton()->click();
    dialog.saveButton()->click();
    EXPECT_EQ(dialog.numberLabel()->text(), u"记-5"_s);
    EXPECT_EQ(db().scalar(u"SELECT cdigest FROM GL_accvouch WHERE csign = '记' AND ino_id = 5 AND inid = 1"_s)
                  .valueOr()
                  .toString(),
              u"三月工资分摊"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(VoucherDialogTest, AnUnbalancedVoucherIsRefusedAndStaysOpen)
{
    stage(u"3"_s, 1, u"660201"_s, u"100.00"_s, {}, u"01"_s, {});
    // Debit 100.00 against credit 90.00 leaves a difference of 10.00, which has to stop the save.
    stage(u"3"_s, 2, u"221101"_s, {}, u"90.00"_s, u"01"_s, {});
    VoucherService service(db());
    ASSERT_OK(service.openMake(u"WA"_s));
    wj::test::ScriptedMessageService messages;
    // The answer has to be in place before saveCurrent asks for it.
    messages.expect(u"借贷不平衡，不能保存！"_s, wj::ui::MessageService::Answer::Ok);
    VoucherDialog dialog(service);
    EXPECT_FALSE(dialog.saveCurrent());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    EXPECT_EQ(dialog.numberLabel()->text(), QString());
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM GL_accvouch"_s).valueOr().toInt(), 0);
    EXPECT_TRUE(messages.verify());
}

// The caller's rule refuses the save: told as the caller words it, under its
// title, nothing written, the voucher open to be closed.
TEST_P(VoucherDialogTest, ACallersRefusalIsToldUnderItsTitle)
{
    // Both sides are 100.00, so the balance check passes and the caller's rule is what refuses.
    stage(u"3"_s, 1, u"660201"_s, u"100.00"_s, {}, u"01"_s, {});
    stage(u"3"_s, 2, u"221101"_s, {}, u"100.00"_s, u"01"_s, {});
    VoucherService service(db());
    // The rule is handed over here but is consulted on saving. It refuses through service.refuse,
    // which takes the wording and the title that the message must then carry.
    ASSERT_OK(service.openMake(u"WA"_s, [&service](const QString&) -> wj::Status {
        return service.refuse(u"本次制单已失效，请重新制单！"_s, u"工资分摊"_s);
    }));
    wj::test::ScriptedMessageService messages;
    messages.expect(u"本次制单已失效，请重新制单！"_s, wj::ui::MessageService::Answer::Ok)
        .withTitle(u"工资分摊"_s)
        .withIcon(wj::ui::MessageService::Icon::Critical);
    VoucherDialog dialog(service);
    EXPECT_FALSE(dialog.saveCurrent());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    EXPECT_EQ(dialog.numberLabel()->text(), QString());
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM GL_accvouch"_s).valueOr().toInt(), 0);
    // A refusal must leave the staging rows unmarked as well as the ledger empty.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM VoucherStaging WHERE iFlag = 1"_s).valueOr().toInt(), 0);
    EXPECT_TRUE(messages.verify());
}

TEST_P(VoucherDialogTest, AForeignCurrencyVoucherShowsItsAmountAndRate)
{
    // 140.00 at a rate of 6.5 makes the 910.00 booked on both sides.
    stage(u"5"_s, 1, u"660201"_s, u"910.00"_s, {}, u"01"_s, {}, u"140.00"_s, 6.5);
    stage(u"5"_s, 2, u"221101"_s, {}, u"910.00"_s, u"01"_s, u"0001"_s, u"140.00"_s, 6.5);
    VoucherService service(db());
    ASSERT_OK(service.openMake(u"WA"_s));
    VoucherDialog dialog(service);
    // The foreign columns come after Person and appear for a voucher that has such amounts; the
    // batch in the home currency stopped at Person + 1.
    EXPECT_EQ(dialog.model().columnCount(), VoucherLinesModel::Rate + 1);
    EXPECT_EQ(dialog.model().headerData(VoucherLinesModel::ForeignAmount, Qt::Horizontal).toString(), u"外币金额"_s);
    EXPECT_EQ(cell(dialog, 0, VoucherLinesModel::ForeignAmount), u"140.00"_s);
    EXPECT_EQ(cell(dialog, 1, VoucherLinesModel::ForeignAmount), u"140.00"_s);
    EXPECT_EQ(cell(dialog, 1, VoucherLinesModel::Rate), u"6.5"_s);
    shoot(dialog, u"VoucherDialog-foreign"_s);
}

TEST_P(VoucherDialogTest, TheViewNeedsItsRightAndIsReadOnly)
{
    wj::test::LedgerBuilder(db()).voucher(u"12"_s, 4);
    {
        // The inner scope ends this scripted message service before the second one is created, so
        // that the two scripts do not overlap.
        VoucherService service(db());
        wj::test::ScriptedMessageService messages;
        messages.expect(u"您没有执行此项功能的权限！"_s, wj::ui::MessageService::Answer::Ok);
        // The false stands for the missing right: the message comes and the view is refused,
        // although voucher 12 exists.
        EXPECT_FALSE(VoucherDialog::view(service, false, u"WA"_s, 3, u"工资分摊"_s, u"12"_s));
        EXPECT_TRUE(messages.verify());
    }
    VoucherService service(db());
    wj::test::ScriptedMessageService messages;
    // view() does not return until its dialog is finished, so the checks run in this callback
    // while the dialog is still open. The cast relies on the expected name belonging to a
    // VoucherDialog.
    messages.expectDialog(u"VoucherDialog"_s, [&](QDialog& d) {
        auto& dialog = static_cast<VoucherDialog&>(d);
        EXPECT_EQ(dialog.windowTitle(), u"查询凭证"_s);
        EXPECT_EQ(dialog.numberLabel()->text(), u"记-4"_s);
        EXPECT_FALSE(dialog.saveButton()->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.signBox()->isEnabled());
        EXPECT_EQ(cell(dialog, 2, VoucherLinesModel::Debit), u"100.00"_s);
        EXPECT_FALSE(dialog.model().flags(dialog.model().index(0, 0)) & Qt::ItemIsEditable);
        shoot(dialog, u"VoucherDialog-view"_s);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(VoucherDialog::view(service, true, u"WA"_s, 3, u"工资分摊"_s, u"12"_s));
    EXPECT_TRUE(messages.verify());
}

WJ_INSTANTIATE_DB_TEST(VoucherDialogTest);

} // namespace
