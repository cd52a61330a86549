/*
 * Takes vouchers from staged rows to ledger entries and checks the outcome through the service and
 * the tables. Rows in VoucherStaging are grouped by link in openMake; save turns one group into
 * GL_accvouch entries under a number, runs the handler given to openMake and flags the staged
 * rows. openView goes the other way and loads a voucher already in the ledger, which then takes no
 * edits. Vouchers are addressed by their index from 0, so openMake or openView must succeed before
 * head, lines or save are used. Further tests cover numbering by two connections at once and the
 * marks put on saved entries.
 */
#include "platform/db/suitedatabase.h"
#include "platform/suite/ledgermarks.h"
#include "platform/suite/suiteschema.h"
#include "platform/voucher/voucherservice.h"
#include "testsupport/dbfixture.h"
#include "testsupport/ledgerbuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using wj::voucher::VoucherService;

namespace {

class VoucherServiceTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp ends only that function, so without this check the statements
        // below would still run against the fixture's database.
        if (IsSkipped())
            return;
        ASSERT_OK(wj::suite::createAccountTables(db()));
        ASSERT_OK(wj::suite::upgradeLedger(db()));
        ASSERT_OK(wj::suite::ensureVoucherStaging(db()));
        // These are the two codes stageVoucher uses, one for the debit and one for the credit; the
        // names are what the tests expect to see looked up on the staged lines.
        exec(u"INSERT INTO Code (ccode, ccode_name, bend) VALUES ('660201', '工资', 1), ('221101', '应付工资', 1)"_s);
        exec(u"INSERT INTO Department (cDepCode, cDepName) VALUES ('01', '办公室')"_s);
    }

    // Runs on the fixture's connection unless another one is given. A failed ASSERT leaves just
    // this helper: the test is marked as failed but goes on with its next line.
    void exec(const QString& sql, const QVariantList& params = {}, wj::db::SuiteDatabase* on = nullptr)
    {
        const wj::db::ExecResult r = (on ? *on : db()).execute(sql, params);
        ASSERT_TRUE(r.ok) << sql.toStdString() << ": " << r.error.toStdString();
    }

    // One staged line of a voucher of period 3, sign 记, dated 2024-3-15.
    void stage(const QString& link, int inid, const QString& code, const QVariant& md, const QVariant& mc,
               const QString& digest = u"工资分摊"_s, wj::db::SuiteDatabase* on = nullptr)
    {
        // The placeholders fill coutno_id, inid, cdigest, md, mc and cCode in that order, which is
        // not the order of stage's parameters. The date is staged without a leading zero in the
        // month, and the tests expect it to come out as 15 March all the same.
        exec(u"INSERT INTO VoucherStaging (coutaccset, ioutyear, coutsysname, coutsysver, doutbilldate, ioutperiod, "
             "coutsign, coutno_id, inid, doutdate, coutid, cSign, cbill, cdigest, md, mc, cCode, cDept_ID) VALUES "
             "('001', '2024', 'WA', '8.20(SQL)', '2024-3-15', 3, '工资分摊', ?, ?, '2024-3-15', '记', '记', '张会计', ?, "
             "?, ?, ?, '01')"_s,
             {link, inid, digest, md, mc, code}, on);
    }
    void stageVoucher(const QString& link, const QString& amount, wj::db::SuiteDatabase* on = nullptr)
    {
        stage(link, 1, u"660201"_s, amount, QVariant(), u"工资分摊"_s, on);
        stage(link, 2, u"221101"_s, QVariant(), amount, u"工资分摊"_s, on);
    }

    // A query that fails gives -1, which no count can equal, so an expected 0 cannot pass by way
    // of an error.
    int count(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).valueOr(-1).toInt();
    }
};

TEST_P(VoucherServiceTest, MakesOneVoucherPerLinkInNumberOrderAndSavesItUnderTheNextNumber)
{
    // 记-3 live and 记-4 voided in March; 记-9 in April.
    wj::test::LedgerBuilder ledger(db());
    // A voided voucher keeps its number and numbers run per period, so the next one in March is 5:
    // not 4 again, and not 10 after April's 9.
    ledger.voucher(u"1"_s, 3).voucher(u"2"_s, 4, {.voided = true}).voucher(u"3"_s, 9, {}, 4);
    ASSERT_TRUE(ledger.ok()) << ledger.error().toStdString();
    stageVoucher(u"10"_s, u"800.00"_s);
    stage(u"9"_s, 2, u"221101"_s, QVariant(), u"1200.50"_s, u"贷"_s);
    stage(u"9"_s, 1, u"660201"_s, u"1200.50"_s, QVariant(), u"借"_s);

    int handled = 0;
    VoucherService service(db());
    ASSERT_OK(service.openMake(u"WA"_s, [&](const QString& link) {
        ++handled;
        // Inside the save: the voucher's entries are there already.
        EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE coutno_id = ?"_s, {link}), 2);
        return wj::Status();
    }));
    ASSERT_EQ(service.links(), (QStringList{u"9"_s, u"10"_s}));
    const wj::voucher::VoucherHead& nine = service.head(0);
    EXPECT_EQ(nine.period, 3);
    EXPECT_EQ(nine.sign, u"记"_s);
    EXPECT_EQ(nine.date, QDate(2024, 3, 15));
    EXPECT_EQ(nine.lines, 2);
    EXPECT_EQ(nine.debit.toString(2), u"1200.50"_s);
    EXPECT_EQ(nine.credit.toString(2), u"1200.50"_s);
    // The number stays empty until the save, since another connection may take the next one in the
    // meantime.
    EXPECT_FALSE(nine.number.has_value());
    const auto& lines = service.lines(0);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).digest, u"借"_s);
    EXPECT_EQ(lines.at(0).codeName, u"工资"_s);
    EXPECT_EQ(lines.at(0).departmentName, u"办公室"_s);
    EXPECT_EQ(lines.at(1).credit->toString(2), u"1200.50"_s);

    const VoucherService::SaveOutcome saved = service.save(0);
    ASSERT_EQ(saved.result, VoucherService::Saved::Done) << saved.message().toStdString();
    EXPECT_EQ(saved.number, 5);
    // The handler ran once, for the one voucher saved so far, and not for each of its two lines.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(service.head(0).number, 5);
    const wj::db::Rows rows =
        db().rows(u"SELECT inid, ibook, iflag, ccheck, cbook, ccashier, dbill_date, cdigest, md, mc, ccode, cdept_id "
                  "FROM GL_accvouch WHERE iperiod = 3 AND csign = '记' AND ino_id = 5 ORDER BY inid"_s)
            .valueOr();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toInt(), 0);
    // Columns 2 to 5 are iflag, ccheck, cbook and ccashier: a new entry has NULL there, while
    // ibook in column 1 is a real 0.
    for (int c : {2, 3, 4, 5})
        EXPECT_TRUE(rows[0][c].isNull()) << c;
    // Only the first ten characters are compared, so a time part after the date makes no
    // difference.
    EXPECT_EQ(rows[0][6].toString().left(10), u"2024-03-15"_s);
    EXPECT_EQ(rows[0][7].toString(), u"借"_s);
    EXPECT_EQ(rows[0][8].toDouble(), 1200.5);
    EXPECT_EQ(rows[1][9].toDouble(), 1200.5);
    EXPECT_EQ(rows[0][10].toString(), u"660201"_s);
    EXPECT_EQ(rows[0][11].toString(), u"01"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging WHERE coutno_id = '9' AND iFlag = 1"_s), 2);
    // Link 10 is still pending: saving one voucher must not flag the staged rows of another.
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging WHERE coutno_id = '10' AND iFlag IS NULL"_s), 2);

    // Saved once is saved: the second voucher takes the next number.
    EXPECT_EQ(service.save(0).result, VoucherService::Saved::AlreadySaved);
    // The refused second save used up no number, so link 10 gets 6 right after link 9's 5.
    EXPECT_EQ(service.save(1).number, 6);
}

TEST_P(VoucherServiceTest, RefusesAVoucherWhoseStagedLinesNoLongerBalanceOrWhoseHandlerFails)
{
    stageVoucher(u"1"_s, u"500.00"_s);
    stageVoucher(u"2"_s, u"700.00"_s);
    VoucherService service(db());
    // The handler fails for link 2 alone. It runs when the entries are already written, so its
    // error has to undo them along with the save.
    ASSERT_OK(service.openMake(u"WA"_s, [](const QString& link) {
        return link == u"2"_s ? wj::Status(wj::Error::database(u"no pending link"_s)) : wj::Status();
    }));
    // A staged line changed after the dialog read it.
    exec(u"UPDATE VoucherStaging SET md = 499.99 WHERE coutno_id = '1' AND inid = 1"_s);
    // Debit 499.99 now stands against credit 500.00. The lines openMake loaded still balance, so
    // this result shows that save goes by the staged rows as they are now.
    const VoucherService::SaveOutcome unbalanced = service.save(0);
    EXPECT_EQ(unbalanced.result, VoucherService::Saved::Unbalanced);
    EXPECT_EQ(unbalanced.message(), u"借贷不平衡，不能保存！"_s);

    const VoucherService::SaveOutcome failed = service.save(1);
    EXPECT_EQ(failed.result, VoucherService::Saved::Failed);
    // The text joins a fixed prefix with the handler's own error message, so the user sees the
    // cause.
    EXPECT_EQ(failed.message(), u"凭证保存失败：no pending link"_s);
    EXPECT_FALSE(service.head(1).saved);

    // Nothing of either reached the ledger, and both stay unsaved.
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch"_s), 0);
    // No flag is left on link 2 either; a flag surviving the failed save would take the voucher
    // out of the pending ones without any ledger entry.
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging WHERE iFlag IS NOT NULL"_s), 0);
}

TEST_P(VoucherServiceTest, DigestAndSignChangeBeforeSavingAndNotAfter)
{
    stageVoucher(u"4"_s, u"100.00"_s);
    VoucherService service(db());
    // The handler may be left out; the save further down works without one.
    ASSERT_OK(service.openMake(u"WA"_s));
    const wj::Result<QList<wj::voucher::VoucherSign>> signs = service.signs();
    ASSERT_OK(signs);
    // No sign is inserted by this test, so the four come from the schema set up in SetUp.
    ASSERT_EQ(signs->size(), 4);
    EXPECT_EQ(signs->at(0).sign, u"记"_s);
    EXPECT_EQ(signs->at(3).sign, u"转"_s);

    ASSERT_EQ(service.lines(0).at(1).digest, u"工资分摊"_s);
    ASSERT_OK(service.setDigest(0, 2, u"三月工资"_s));
    ASSERT_OK(service.setSign(0, u"转"_s));
    EXPECT_EQ(service.lines(0).at(1).digest, u"三月工资"_s);
    // The ledger is empty, so the first number is 1. The query below finds the entry under the new
    // sign, which shows that both edits reached the ledger.
    ASSERT_EQ(service.save(0).number, 1);
    EXPECT_EQ(db().scalar(u"SELECT cdigest FROM GL_accvouch WHERE csign = '转' AND ino_id = 1 AND inid = 2"_s)
                  .valueOr()
                  .toString(),
              u"三月工资"_s);
    // The entries are in the ledger by now, so an edit would make the loaded voucher differ from
    // what was saved.
    EXPECT_FALSE(service.setDigest(0, 1, u"改"_s).ok());
    EXPECT_FALSE(service.setSign(0, u"记"_s).ok());
}

TEST_P(VoucherServiceTest, ViewsOneSavedVoucherOnlyWithTheRight)
{
    wj::test::LedgerBuilder ledger(db());
    ledger.voucher(u"7"_s, 2).voucher(u"8"_s, 3, {.voided = true});
    ASSERT_TRUE(ledger.ok()) << ledger.error().toStdString();
    VoucherService service(db());
    // The first argument is the caller's right. Without it the call fails before loading anything,
    // hence the count of 0 although link 7 exists.
    const wj::Status refused = service.openView(false, u"WA"_s, 3, u"工资分摊"_s, u"7"_s);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, u"您没有执行此项功能的权限！"_s);
    EXPECT_EQ(service.count(), 0);

    ASSERT_OK(service.openView(true, u"WA"_s, 3, u"工资分摊"_s, u"7"_s));
    EXPECT_EQ(service.mode(), VoucherService::Mode::View);
    ASSERT_EQ(service.count(), 1);
    EXPECT_EQ(service.head(0).number, 2);
    EXPECT_EQ(service.head(0).date, QDate(2024, 3, 15));
    ASSERT_EQ(service.lines(0).size(), 2);
    EXPECT_EQ(service.lines(0).at(0).debit->toString(2), u"100.00"_s);
    EXPECT_FALSE(service.setDigest(0, 1, u"改"_s).ok());
    // A viewed voucher counts as saved already, so save refuses it and cannot write its entries a
    // second time.
    EXPECT_EQ(service.save(0).result, VoucherService::Saved::AlreadySaved);
    // A voided voucher is not shown.
    EXPECT_FALSE(service.openView(true, u"WA"_s, 3, u"工资分摊"_s, u"8"_s).ok());
}

TEST_P(VoucherServiceTest, TwoConnectionsSavingAtOnceNeverShareANumber)
{
    constexpr int kEach = 6;
    // Each thread writes only the slot of its own index, and the test reads the slots after both
    // joins, so no lock is needed.
    std::array<QList<int>, 2> numbers;
    std::array<QString, 2> failures;
    const auto run = [&](int who) {
        // Each thread opens a connection of its own; sharing one would leave no contest between
        // two writers for the next number.
        wj::db::SuiteDatabase own;
        if (!scratch().open(own)) {
            failures[who] = own.lastError();
            return;
        }
        if (!wj::suite::ensureVoucherStaging(own).ok()) {
            failures[who] = own.lastError();
            return;
        }
        // Each connection stages into its own TEMP table.
        for (int v = 1; v <= kEach; ++v) {
            // Links are 1 to 6 for the first thread and 101 to 106 for the second, so a link in
            // the ledger belongs to one thread's voucher.
            const QString link = QString::number(who * 100 + v);
            for (int line = 1; line <= 2; ++line)
                if (!own.execute(u"INSERT INTO VoucherStaging (coutsysname, ioutyear, doutbilldate, ioutperiod, "
                                 "coutno_id, inid, cSign, md, mc) VALUES ('WA', '2024', '2024-3-15', 3, ?, ?, '记', "
                                 "?, ?)"_s,
                                 {link, line, line == 1 ? 10 : 0, line == 1 ? 0 : 10})) {
                    failures[who] = own.lastError();
                    return;
                }
        }
        VoucherService service(own);
        if (const wj::Status opened = service.openMake(u"WA"_s); !opened.ok()) {
            failures[who] = opened.error().text();
            return;
        }
        for (int v = 0; v < service.count(); ++v) {
            const VoucherService::SaveOutcome out = service.save(v);
            if (out.result != VoucherService::Saved::Done) {
                failures[who] = out.message();
                return;
            }
            numbers[who] << out.number;
        }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    QList<int> all = numbers[0] + numbers[1];
    std::sort(all.begin(), all.end());
    QList<int> expected;
    // Once sorted, the numbers must be exactly 1 to 12: a shared number would show as a duplicate,
    // a lost one as a gap.
    for (int n = 1; n <= 2 * kEach; ++n)
        expected << n;
    EXPECT_EQ(all, expected);
    EXPECT_EQ(count(u"SELECT count(DISTINCT coutno_id) FROM GL_accvouch"_s), 2 * kEach);
}

TEST_P(VoucherServiceTest, LedgerMarksGoOnAndOffEveryEntryOfALiveVoucher)
{
    wj::test::LedgerBuilder ledger(db());
    ledger.voucher(u"5"_s, 1).voucher(u"6"_s, 2, {.voided = true});
    ASSERT_TRUE(ledger.ok()) << ledger.error().toStdString();
    wj::suite::LedgerMarks marks(db());
    const wj::suite::VoucherNumber one{3, u"记"_s, 1};
    ASSERT_OK(marks.mark(one, wj::suite::LedgerMark::Audit, true, u"审核员"_s));
    ASSERT_OK(marks.mark(one, wj::suite::LedgerMark::Book, true, u"记账员"_s));
    ASSERT_OK(marks.mark(one, wj::suite::LedgerMark::Cashier, true, u"出纳"_s));
    // The count of 2 is both entries of the voucher; a mark put on one line only would give 0 or
    // 1.
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE ino_id = 1 AND ccheck = '审核员' AND ibook = 1 AND "
                    "cbook = '记账员' AND ccashier = '出纳'"_s),
              2);
    // Taking the booking off clears the flag and the name together. The audit and cashier names
    // stay, as the listing below confirms.
    ASSERT_OK(marks.mark(one, wj::suite::LedgerMark::Book, false, u"记账员"_s));
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE ino_id = 1 AND ibook = 0 AND cbook IS NULL"_s), 2);

    // A voided or missing voucher takes no mark.
    EXPECT_TRUE(marks.mark({3, u"记"_s, 2}, wj::suite::LedgerMark::Audit, true, u"审核员"_s).is(wj::ErrorKind::NoRow));
    // Number 2 exists but is voided and number 9 was not made at all; both give the same NoRow
    // error.
    EXPECT_TRUE(marks.mark({3, u"记"_s, 9}, wj::suite::LedgerMark::Audit, true, u"审核员"_s).is(wj::ErrorKind::NoRow));

    const wj::Result<QList<wj::suite::LedgerVoucher>> listed = marks.vouchers();
    ASSERT_OK(listed);
    // The listing includes the voided voucher, though it can't be marked.
    ASSERT_EQ(listed->size(), 2);
    EXPECT_EQ(listed->at(0).audited, u"审核员"_s);
    EXPECT_TRUE(listed->at(0).booked.isEmpty());
    EXPECT_EQ(listed->at(0).cashier, u"出纳"_s);
    EXPECT_TRUE(listed->at(1).voided);
}

WJ_INSTANTIATE_DB_TEST(VoucherServiceTest);

} // namespace
