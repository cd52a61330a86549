/*
 * Checks what deleting, red-reversing and listing allocation vouchers leave in the database and
 * tell the operator. A case seeds ledger lines and allocation rows, runs remove, reverse or
 * listed, then reads back the tables and the fixture's recorders of messages, questions, tasks and
 * claims. The deletion cases together pin an order: rights and red marks, the question, the task,
 * a look at the ledger voucher, the claim, then the ledger marks under it. Hooks on the question,
 * on the lock and in the open dialog let a second workstation act in between. Loops clear the
 * recorders so that a step sees its own entries alone.
 */
#include "allocation/tests/voucherchangefixture.h"
#include "setup/datarights.h"
#include "setup/rightsstore.h"

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

using Deleted = VoucherDeletion::Outcome;
using Reversed = VoucherReversal::Outcome;
using Icon = shell::Notifier::Icon;
using Marks = wj::test::LedgerBuilder::Marks;

// An empty subclass gives the deletion cases a suite name of their own, which TEST_P and the
// instantiation further down must both use; the behaviour comes from VoucherChangeTest.
class VoucherDeletionTest : public VoucherChangeTest
{
};

// Six vouchers differ only in their ledger marks. Each case has a link and number of its own, so
// counts by link or by number see that voucher alone and nothing needs deleting between cases.
TEST_P(VoucherDeletionTest, TheLedgerMarksDecideUnderTheClaim)
{
    struct Case
    {
        const char* name;
        Marks marks;
        // An empty text also selects the branch of checks below: the voucher must be gone from the
        // allocation rows. The icon is then not compared, since no message is expected.
        QString told; // empty: voided
        Icon icon;
    };
    // The trailing spaces belong to the message, which is compared exactly. Booked wins over
    // audited: the last case carries both marks and still expects this text with the Information
    // icon, not the audited one.
    const QString booked = u"此凭证已记账，须作红字冲销。   "_s;
    const Case cases[] = {
        {"booked", {.booked = true}, booked, Icon::Information},
        {"nothing", {}, {}, Icon::None},
        {"signed", {.cashier = true}, u"此张单据出纳已签字，请先去掉出纳签字标志再删除。 "_s, Icon::Critical},
        {"audited", {.audited = true}, u"此张单据已审核，请先去掉审核标志再删除。 "_s, Icon::Critical},
        {"audited, signed",
         {.audited = true, .cashier = true},
         u"此张单据已审核且出纳已签字，请先去掉审核及出纳签字标志再删除。 "_s,
         Icon::Critical},
        {"audited, booked", {.audited = true, .booked = true}, booked, Icon::Information},
    };
    // Serves as the link, as a string, and as the ledger number ino_id. The checks after a
    // deletion need the number, because the ledger lines no longer carry the link by then.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const QString link = QString::number(number);
        wj::test::LedgerBuilder(db()).voucher(link, number, c.marks);
        // Two rows under one link, for departments 01 and 02, so a deletion that removed only one
        // of them would show up in linkRows.
        made(link, u"01"_s, 1, 3);
        made(link, u"02"_s, 1, 3);
        notifier.told.clear();
        tasks.log.clear();
        claims.clear();
        questions.clear();

        const Deleted out = remove(link);
        EXPECT_EQ(questions, QStringList{u"是否要删除当前凭证？  "_s});
        EXPECT_EQ(tasks.log, (QStringList{u"begin WA04023"_s, u"end WA04023"_s}));
        // A claim is keyed by period, sign and number, not by link. The fourth case, for instance,
        // locks and unlocks "3 记 4". The unlock is expected after a refusal as well as after a
        // deletion.
        const QString key = u"3 记 "_s + QString::number(number);
        EXPECT_EQ(claims, (QStringList{u"lock "_s + key, u"unlock "_s + key}));
        const int linkRows = count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid = ?"_s, {link});
        if (c.told.isEmpty()) {
            EXPECT_EQ(out, Deleted::Deleted);
            EXPECT_TRUE(notifier.told.isEmpty());
            EXPECT_EQ(linkRows, 0);
            // Deleting removes the allocation rows but keeps both ledger lines: they are voided
            // with iflag = 1 and cut from their link by setting coutno_id to NULL.
            EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE ino_id = ? AND iflag = 1 AND coutno_id IS NULL"_s,
                            {number}),
                      2);
            EXPECT_FALSE(listed().contains(link));
        } else {
            EXPECT_EQ(out, Deleted::Refused);
            ASSERT_EQ(notifier.told.size(), 1);
            EXPECT_EQ(notifier.told[0].text, c.told);
            EXPECT_EQ(notifier.told[0].icon, c.icon);
            EXPECT_EQ(notifier.told[0].title, u"工资管理"_s);
            EXPECT_EQ(linkRows, 2);
            // A refusal must leave the ledger side whole too: both lines still carry the link and
            // have no iflag.
            EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE coutno_id = ? AND iflag IS NULL"_s, {link}), 2);
            EXPECT_TRUE(listed().contains(link));
        }
    }
}

// Walks the ways a deletion ends without a ledger mark such as booked or audited deciding it, and
// compares both tables once at the end, so a change made by one of the cases would still be
// noticed.
TEST_P(VoucherDeletionTest, RefusalsBeforeTheClaimChangeNothing)
{
    wj::test::LedgerBuilder(db())
        .voucher(u"1"_s, 1, {.voided = true})
        .voucher(u"2"_s, 2)
        .voucher(u"3"_s, 3)
        .voucher(u"4"_s, 4);
    made(u"1"_s, u"01"_s, 1, 3);
    // The last argument is the red mark on the allocation row: 1 means the voucher has been
    // reversed, 11 that it is itself the reversing one. Left out, the row is unmarked, which
    // rows() prints as "-".
    made(u"2"_s, u"01"_s, 1, 3, u"1"_s);
    made(u"3"_s, u"01"_s, 1, 3, u"11"_s);
    made(u"4"_s, u"01"_s, 1, 3);
    // Puts voucher 4 in 2023 while the business year is 2024. SQLite gets the date as text, the
    // other database as a real date, so that each compares it in the form it stores.
    exec(u"UPDATE GL_accvouch SET dbill_date = ? WHERE coutno_id = '4'"_s,
         {isSqlite() ? QVariant(u"2023-03-15"_s) : QVariant(QDate(2023, 3, 15))});
    // Taken after the date change above; otherwise the final comparison would report the setup
    // itself as a change.
    const QStringList rowsBefore = rows();
    const QStringList ledgerBefore = ledger();
    struct Case
    {
        const char* name;
        QString link;
        QString told;
        QString title;
        Deleted out;
        // Only the voucher of another year gets as far as the claim. Voided and missing vouchers
        // are turned away inside the task but before any lock, and the red marks before even the
        // question.
        bool claimed;
        bool asked; // a red mark is told before the question and the task
        Icon icon = Icon::Critical;
    };
    const Case cases[] = {
        {"voided", u"1"_s, u"出错、作废凭证不能删除！"_s, u"凭证查询"_s, Deleted::Refused, false, true},
        // Without a row of its own the link was listed before a deletion elsewhere.
        {"missing", u"9"_s, VoucherDeletion::staleText(), u"凭证查询"_s, Deleted::Stale, false, true, Icon::Information},
        {"reversed", u"2"_s, u"此凭证已作过红字冲销。  "_s, u"工资管理"_s, Deleted::Refused, false, false},
        {"reversing", u"3"_s, u"红字冲销凭证不能删除。  "_s, u"工资管理"_s, Deleted::Refused, false, false},
        {"another year", u"4"_s, {}, {}, Deleted::OtherYear, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.told.clear();
        tasks.log.clear();
        claims.clear();
        questions.clear();
        // The outcome alone does not tell these paths apart, as three of them return Refused. The
        // question, the task log and the claim show how far the run got before it stopped.
        EXPECT_EQ(remove(c.link), c.out);
        EXPECT_EQ(questions, c.asked ? QStringList{u"是否要删除当前凭证？  "_s} : QStringList{});
        EXPECT_EQ(tasks.log, (c.asked ? QStringList{u"begin WA04023"_s, u"end WA04023"_s} : QStringList{}));
        EXPECT_EQ(!claims.isEmpty(), c.claimed);
        // The voucher of another year is reported through its outcome only; remove shows no
        // message for it.
        if (c.told.isEmpty()) {
            EXPECT_TRUE(notifier.told.isEmpty());
        } else {
            ASSERT_EQ(notifier.told.size(), 1);
            EXPECT_EQ(notifier.told[0].text, c.told);
            EXPECT_EQ(notifier.told[0].icon, c.icon);
            EXPECT_EQ(notifier.told[0].title, c.title);
        }
    }
    // No, and a refused task: not a question further.
    answer = false;
    // Answering no must end the run before the task starts, hence the empty log. Link 4 is used
    // because with a yes it passes the question, as its case above showed.
    tasks.log.clear();
    EXPECT_EQ(remove(u"4"_s), Deleted::Declined);
    EXPECT_TRUE(tasks.log.isEmpty());
    answer = true;
    tasks.refusedTasks << u"WA04023"_s;
    EXPECT_EQ(remove(u"4"_s), Deleted::Declined);
    // A task that was refused is not ended: the log holds the begin without an end. Had the end
    // been called regardless, a second entry would appear here.
    EXPECT_EQ(tasks.log, QStringList{u"begin WA04023"_s});
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(ledger(), ledgerBefore);
}

TEST_P(VoucherDeletionTest, AFailureInsideLeavesTheVoucherWhole)
{
    wj::test::LedgerBuilder(db()).voucher(u"5"_s, 5);
    made(u"5"_s, u"01"_s, 1, 3);
    // Makes the database refuse deletes on the allocation rows with this text, so the failure
    // comes from inside the change and not from a check made before it.
    refuseDeleting(u"WA_WjFT"_s, u"行被保护"_s);
    const QStringList before = ledger();
    EXPECT_EQ(remove(u"5"_s), Deleted::Failed);
    ASSERT_EQ(notifier.told.size(), 1);
    // The message joins a fixed opening with the database's own reason, so the two parts are
    // tested separately; the wording the database puts around the reason may differ.
    EXPECT_TRUE(notifier.told[0].text.startsWith(u"删除凭证失败："_s)) << notifier.told[0].text.toStdString();
    EXPECT_TRUE(notifier.told[0].text.contains(u"行被保护"_s)) << notifier.told[0].text.toStdString();
    EXPECT_EQ(notifier.told[0].title, u"凭证查询"_s);
    // The ledger lines must be neither voided nor cut from their link once the rows could not be
    // deleted: both tables change together or not at all.
    EXPECT_EQ(ledger(), before);
    EXPECT_EQ(rows(), QStringList{u"5 - 14.00 m3 i7"_s});
    // The claim is given back after a failure too; a lock left behind would keep the voucher from
    // being changed again.
    EXPECT_EQ(claims, (QStringList{u"lock 3 记 5"_s, u"unlock 3 记 5"_s}));
}

TEST_P(VoucherDeletionTest, AVoucherHeldElsewhereIsNeitherDeletedNorReversed)
{
    // Voucher 6 is unbooked, so it could be deleted, and voucher 7 is booked, so it could be
    // reversed. With no other ground for refusal, the lock held elsewhere must be what stops both.
    wj::test::LedgerBuilder(db()).voucher(u"6"_s, 6).voucher(u"7"_s, 7, {.booked = true});
    made(u"6"_s, u"01"_s, 1, 3);
    made(u"7"_s, u"01"_s, 1, 3);
    heldElsewhere << u"3 记 6"_s << u"3 记 7"_s;
    const QStringList before = ledger();
    EXPECT_EQ(remove(u"6"_s), Deleted::Refused);
    EXPECT_EQ(reverse(u"7"_s), Reversed::Refused);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(notifier.told.size(), 2);
    for (const Told& t : notifier.told) {
        EXPECT_EQ(t.text, u"凭证正被站点“乙”使用"_s);
        EXPECT_EQ(t.icon, Icon::Warning);
        EXPECT_EQ(t.title, u"工资管理"_s);
    }
    EXPECT_EQ(ledger(), before);
    EXPECT_EQ(rows(), (QStringList{u"6 - 14.00 m3 i7"_s, u"7 - 14.00 m3 i7"_s}));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    // Deletion and reversal run under the same task code, and each ends its task although the
    // claim was not granted.
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04023"_s, u"end WA04023"_s, u"begin WA04023"_s, u"end WA04023"_s}));
}

// TEST_P bodies run only for the parameters an instantiation supplies, so each suite class here
// needs a line like this one.
WJ_INSTANTIATE_DB_TEST(VoucherDeletionTest);

class VoucherReversalTest : public VoucherChangeTest
{
protected:
    // Link 7 of February: 660201 debit 1400.00, 221102 credit 1400.00, booked,
    // with its allocation rows (a person's and an item's); links up to 12 made.
    void bookedSeven(bool foreign)
    {
        // Number 5 in period 2, which is why claims on this voucher read "2 记 5" while a red
        // voucher made from it falls in business month 3.
        wj::test::LedgerBuilder(db()).voucher(u"7"_s, 5, {.booked = true}, 2, u"记"_s, u"1400.00"_s);
        exec(u"UPDATE GL_accvouch SET ccode = '221102' WHERE coutno_id = '7' AND inid = 2"_s);
        if (foreign) {
            money = u"美元 USD"_s;
            exec(u"UPDATE GL_accvouch SET nfrat = 6.5, md_f = CASE WHEN inid = 1 THEN 215.38 ELSE 0 END, "
                 "mc_f = CASE WHEN inid = 2 THEN 215.38 ELSE 0 END WHERE coutno_id = '7'"_s);
        }
        // The two rows add up to the ledger amount, 1000 + 400 = 1400. No red mark is set, so
        // rows() shows them with "-" until a reversal marks them.
        exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cPsn_Num, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, "
             "iAccMonth, yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id) VALUES "
             "('001', '7', '0001', '01', 1, 1, 2024, 2, 2, 1000, 1, 1000, '660201', '221102', 7), "
             "('001', '7', '0002', '01', 1, 1, 2024, 2, 2, 400, 1, 400, '660201', '221102', 7)"_s);
        // The link counter stands at 12, so the next voucher made gets 13. The expected links and
        // counter values in this suite rest on that.
        linksUpTo(12);
    }
    // "inid md mc md_f mc_f nfrat code digest sign period date maker edit control" of the staged lines.
    QStringList stagedRed()
    {
        QStringList out;
        const Result<db::Rows> r = db().rows(
            u"SELECT inid, md, mc, md_f, mc_f, nfrat, cCode, cdigest, cSign, ioutperiod, doutbilldate, cbill, "
            "bvouchedit, ccodecontrol FROM VoucherStaging WHERE coutsysname = 'WA' ORDER BY inid"_s);
        EXPECT_TRUE(r.ok()) << r.error().text().toStdString();
        const auto amount = [](const QVariant& v) {
            // A NULL amount prints as "-" and a stored zero as "0.00". The local and the foreign
            // voucher differ in just this, so the two must not be merged.
            return v.isNull() ? u"-"_s : Decimal::fromVariant(v).value_or(Decimal()).toString(2);
        };
        // The rate is printed through a double to drop trailing zeros the database may return,
        // giving 6.5 on either backend.
        for (const auto& v : r.valueOr())
            out << QStringList{v[0].toString(), amount(v[1]), amount(v[2]), amount(v[3]), amount(v[4]),
                               v[5].isNull() ? u"-"_s : QString::number(v[5].toDouble()), v[6].toString(),
                               v[7].toString(), v[8].toString(), v[9].toString(), v[10].toString(),
                               v[11].toString(), v[12].toString(), v[13].toString()}
                       .join(u' ');
        return out;
    }
};

TEST_P(VoucherReversalTest, ASavedReversalWritesTheRedVoucherAndFlagsTogether)
{
    bookedSeven(true);
    QStringList staged;
    // The callback stands for the operator at the open red voucher. The staged lines have to be
    // read here, before save, because staging is empty once the reversal is over.
    const Reversed out = reverse(u"7"_s, [&](voucher::VoucherService& s) {
        staged = stagedRed();
        ASSERT_EQ(s.count(), 1);
        EXPECT_EQ(s.head(0).link, u"13"_s);
        EXPECT_EQ(s.save(0).result, voucher::VoucherService::Saved::Done);
    });
    EXPECT_EQ(out, Reversed::Reversed);
    EXPECT_EQ(newLink, u"13"_s);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(questions, QStringList{u"是否要对当前凭证作红字冲销？  "_s});
    // A red voucher keeps the sides and subjects and turns the signs: debit 1400.00 becomes debit
    // -1400.00, not a credit, and the foreign 215.38 turns likewise. Period and date are those of
    // the business month, not of February.
    EXPECT_EQ(staged, (QStringList{u"1 -1400.00 0.00 -215.38 0.00 6.5 660201 工资分摊 记 3 2024-03-15 张会计 1 #"_s,
                                   u"2 0.00 -1400.00 0.00 -215.38 6.5 221102 工资分摊 记 3 2024-03-15 张会计 1 #"_s}));
    // The reversing rows repeat the amounts, persons and items, in the business month.
    EXPECT_EQ(rows(), (QStringList{u"7 1 1000.00 m2 p0001 i7"_s, u"7 1 400.00 m2 p0002 i7"_s,
                                   u"13 11 1000.00 m3 p0001 i7"_s, u"13 11 400.00 m3 p0002 i7"_s}));
    // The condition names both sides, so the two matches are the debit line with md = -1400 and
    // the credit line with mc = -1400.
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE coutno_id = '13' AND iperiod = 3 AND "
                    "(md = -1400 OR mc = -1400)"_s),
              2);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging"_s), 0);
    // The claim is on the voucher being reversed, in its own period 2; the new red voucher in
    // period 3 adds no entry.
    EXPECT_EQ(claims, (QStringList{u"lock 2 记 5"_s, u"unlock 2 记 5"_s}));
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04023"_s, u"end WA04023"_s}));
    EXPECT_EQ(listed(), (QStringList{u"7"_s, u"13 red"_s}));

    // Both refuse before their question.
    struct Case
    {
        QString link;
        bool reversal;
        QString told;
    };
    // Once the pair exists, neither half may be deleted or reversed again. The wording depends on
    // which half is asked about and, for the red one, on the command.
    const Case cases[] = {
        {u"7"_s, false, u"此凭证已作过红字冲销。  "_s},
        {u"13"_s, false, u"红字冲销凭证不能删除。  "_s},
        {u"7"_s, true, u"此凭证已作过红字冲销。  "_s},
        {u"13"_s, true, u"红字冲销凭证不能冲销。  "_s},
    };
    const QStringList before = rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString() + (c.reversal ? " reversal" : " deletion"));
        notifier.told.clear();
        questions.clear();
        if (c.reversal)
            EXPECT_EQ(reverse(c.link), Reversed::Refused);
        else
            EXPECT_EQ(remove(c.link), Deleted::Refused);
        EXPECT_TRUE(questions.isEmpty());
        ASSERT_EQ(notifier.told.size(), 1);
        EXPECT_EQ(notifier.told[0].text, c.told);
    }
    EXPECT_EQ(rows(), before);
}

// The red voucher of a 奖金 allocation is as far out of a 基本工资 clerk's
// reach as the voucher it reverses: neither listed, opened nor changed.
TEST_P(VoucherReversalTest, ARedVoucherIsJudgedByTheRightsOfTheVoucherItReverses)
{
    bookedSeven(false);
    // Moves both rows to item 8 before the reversal, so the red voucher's rows are copied from
    // rows that already belong to 奖金.
    exec(u"UPDATE WA_WjFT SET cWjItem_id = 8 WHERE cPZid = '7'"_s);
    ASSERT_EQ(reverse(u"7"_s,
                      [](voucher::VoucherService& s) {
                          EXPECT_EQ(s.save(0).result, voucher::VoucherService::Saved::Done);
                      }),
              Reversed::Reversed);
    ASSERT_EQ(newLink, u"13"_s);
    struct Case
    {
        const char* who;
        VoucherRights rights;
        QStringList listed;
    };
    // Department and item rights must both fit. The second clerk may see every item but only
    // department 02, and the vouchers lie in 01, so nothing is listed for him.
    const Case cases[] = {
        {"基本工资 only", {shell::AuthList::all(), shell::AuthList::items({7})}, {}},
        {"生产部 only", {shell::AuthList::departments({u"02"_s}), shell::AuthList::all()}, {}},
        {"办公室 and 奖金",
         {shell::AuthList::departments({u"01"_s}), shell::AuthList::items({8})},
         {u"7"_s, u"13 red"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        rights = c.rights;
        EXPECT_EQ(listed(), c.listed);
        notifier.told.clear();
        VoucherChangeEnv e = env();
        // Permission to open must agree with the listing: where the list is empty, mayTouchVoucher
        // answers no and tells it once; otherwise it answers yes silently.
        EXPECT_EQ(mayTouchVoucher(e, u"13"_s), !c.listed.isEmpty()) << "凭证";
        EXPECT_EQ(notifier.told.size(), c.listed.isEmpty() ? 1 : 0);
    }

    // Its source document names the item it may not show.
    RunContext clerk = context();
    clerk.items = shell::AuthList::items({7});
    // Opening the source document is a separate path with its own item list in the run context.
    // Setting linkId to the red voucher asks for the rows behind link 13, and the run must name
    // the refused item and leave the grid empty.
    AllocationRequest document = request(1, "100");
    document.linkId = u"13"_s;
    AllocationGridModel model;
    AllocationRun allocation(store, clerk);
    EXPECT_EQ(allocation.run(document, model), AllocationRun::Outcome::ItemRefused);
    EXPECT_EQ(allocation.refusedItem(), u"奖金"_s);
    EXPECT_EQ(model.grid().rowCount(), 0);
}

// A voucher made without item detail stands for the items its type was
// composed of when it was made: a composition edited later opens it to no
// clerk who lacks one of them, nor closes it to one who holds them all; its
// red voucher stands for the same, and a deletion takes the record along.
TEST_P(VoucherReversalTest, AVoucherWithoutItemDetailKeepsTheItemsItWasMadeOver)
{
    // The person needs an amount for both items, so that type 2, composed of items 7 and 8, really
    // allocates something from each.
    builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000}, {u"奖金"_s, 200}});
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    type(1, u"工资分摊"_s, "100");
    type(2, u"奖金分摊"_s, "100");
    compose(1, u"01"_s, 1, 7, u"510101"_s, u"221102"_s);
    compose(2, u"01"_s, 1, 7, u"510101"_s, u"221102"_s);
    compose(2, u"01"_s, 1, 8, u"510101"_s, u"221102"_s);
    remember(u"BM01"_s);
    QHash<int, QString> links; // by type
    for (int t : {1, 2}) {
        AllocationGridModel model;
        compute(model, t, "100", 1, false);
        model.setSubjectsInTheSameDept(0, 4, u"510101"_s, u"221102"_s, 1, 2);
        VoucherHandOver h = handOver(model, t, t == 1 ? u"工资分摊"_s : u"奖金分摊"_s, "100", 1);
        // Without detail the rows carry no item id, which the count after the loop confirms. The
        // items then have to come from somewhere other than the rows, and that is what the rest of
        // this case examines.
        h.detail = false;
        ASSERT_EQ(make(h, saveAll), VoucherMaking::Outcome::Shown) << toldTexts().join(u'|').toStdString();
        // One voucher was made per type, so MAX merely picks its link from among several rows with
        // the same value.
        links[t] = db().scalar(u"SELECT MAX(cPZid) FROM WA_WjFT WHERE iJT_id = ?"_s, {t}).valueOr().toString();
    }
    ASSERT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cWjItem_id IS NOT NULL"_s), 0);

    // After the vouchers, 奖金 leaves type 2's composition and joins type 1's.
    exec(u"DELETE FROM WA_WjSUMCOMCFG WHERE iJT_id = 2 AND iWjItem_id = 8"_s);
    compose(1, u"01"_s, 1, 8, u"510101"_s, u"221102"_s);

    // A clerk with item 7 only. Judged by the present composition he would get the wrong voucher:
    // type 2 now consists of 7 alone and type 1 of 7 and 8. Judged by the composition at making,
    // voucher 1 is his and voucher 2 is not.
    const VoucherRights clerk{shell::AuthList::all(), shell::AuthList::items({7})};
    rights = clerk;
    EXPECT_EQ(listed(), QStringList{links[1]});
    notifier.told.clear();
    EXPECT_EQ(remove(links[2]), Deleted::Refused);
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"没有该部门或项目的数据权限，不能修改！"_s);
    for (int t : {1, 2}) {
        SCOPED_TRACE(t);
        RunContext limited = context();
        limited.items = clerk.items;
        AllocationRequest document = request(t, "100");
        document.linkId = links[t];
        AllocationGridModel model;
        AllocationRun allocation(store, limited);
        EXPECT_EQ(allocation.run(document, model),
                  t == 1 ? AllocationRun::Outcome::Done : AllocationRun::Outcome::ItemRefused);
        EXPECT_EQ(allocation.refusedItem(), t == 1 ? QString() : u"奖金"_s);
    }

    // Full rights for the next step, since the clerk could not reverse voucher 2. It is also
    // marked as booked first, because an unbooked voucher is refused a reversal.
    rights = VoucherRights::all();
    exec(u"UPDATE GL_accvouch SET cbook = '记账员', ibook = 1 WHERE coutno_id = ?"_s, {links[2]});
    ASSERT_EQ(reverse(links[2],
                      [](voucher::VoucherService& s) {
                          EXPECT_EQ(s.save(0).result, voucher::VoucherService::Saved::Done);
                      }),
              Reversed::Reversed);
    rights = clerk;
    EXPECT_EQ(listed(), QStringList{links[1]});
    // With both items held, voucher 2 and its red voucher appear together, although type 2 is no
    // longer composed of item 8.
    rights = {shell::AuthList::all(), shell::AuthList::items({7, 8})};
    EXPECT_EQ(listed(), (QStringList{links[1], links[2], newLink + u" red"_s}));

    rights = clerk;
    EXPECT_EQ(remove(links[1]), Deleted::Deleted);
    // The items remembered for a voucher are in WA_WjFTItem. Deleting voucher 1 clears its record,
    // while the red voucher keeps two entries, one each for items 7 and 8.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFTItem WHERE cPZid = ?"_s, {links[1]}), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFTItem WHERE cPZid = ?"_s, {newLink}), 2);
}

TEST_P(VoucherReversalTest, ALocalVoucherStagesNoForeignAmounts)
{
    bookedSeven(false);
    QStringList staged;
    // The callback only reads and never saves, so the run ends as Abandoned. The foreign columns
    // and the rate must be staged as NULL, printed "-", not as zero.
    EXPECT_EQ(reverse(u"7"_s, [&](voucher::VoucherService&) { staged = stagedRed(); }), Reversed::Abandoned);
    EXPECT_EQ(staged, (QStringList{u"1 -1400.00 0.00 - - - 660201 工资分摊 记 3 2024-03-15 张会计 1 #"_s,
                                   u"2 0.00 -1400.00 - - - 221102 工资分摊 记 3 2024-03-15 张会计 1 #"_s}));
}

TEST_P(VoucherReversalTest, AbandoningOrARefusalLeavesTheVoucherAsItWas)
{
    bookedSeven(false);
    // Voucher 8 is neither booked nor voided, voucher 9 is voided. Link 9 has ledger lines but no
    // allocation row, and the voided state is still what gets reported.
    wj::test::LedgerBuilder(db()).voucher(u"8"_s, 6).voucher(u"9"_s, 7, {.voided = true});
    made(u"8"_s, u"01"_s, 1, 3);
    const QStringList before = rows();
    const QStringList ledgerBefore = ledger();

    EXPECT_EQ(reverse(u"7"_s), Reversed::Abandoned);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(newLink, u"13"_s);

    struct Case
    {
        QString link;
        QString told;
        QString title;
    };
    const Case cases[] = {
        {u"8"_s, u"此凭证未记账，不能作红字冲销。  "_s, u"工资管理"_s},
        {u"9"_s, u"出错、作废凭证不能冲销！"_s, u"凭证查询"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        notifier.told.clear();
        questions.clear();
        EXPECT_EQ(reverse(c.link), Reversed::Refused);
        // The count applies to the latest reverse call: it was 1 for link 7 above and reads 0 here
        // although the test never resets it.
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(questions.size(), 1) << "asked before the ledger is read";
        ASSERT_EQ(notifier.told.size(), 1);
        EXPECT_EQ(notifier.told[0].text, c.told);
        EXPECT_EQ(notifier.told[0].icon, Icon::Critical);
        EXPECT_EQ(notifier.told[0].title, c.title);
    }
    // Covers the abandoned run and both refusals at once: no red mark set, no pending link kept
    // and no staged line left.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(ledger(), ledgerBefore);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging"_s), 0);
    // A link given out is not given again.
    EXPECT_EQ(reverse(u"7"_s), Reversed::Abandoned);
    // The first abandoned run took 13, and giving up does not hand it back, so the counter moves
    // on to 14.
    EXPECT_EQ(newLink, u"14"_s);
}

// A dead run's reversal between T1 and T2: its pending link goes with the
// next voucher run, the reversed voucher untouched.
TEST_P(VoucherReversalTest, ADeadRunsPendingReversalIsCleanedUp)
{
    bookedSeven(false);
    const QStringList before = rows();
    // Plants what a run that died after reserving its link would leave: link 13 pending as a
    // reversal of 7, with nothing yet written to the allocation rows or the ledger.
    ASSERT_OK(vouchers.addPending({u"13"_s}, u"001"_s, {u"dead"_s, u"乙"_s, 1, {}}, u"R"_s, u"7"_s));
    // The dead run had already used up 13, so the counter must stand there; the new reversal then
    // gets 14 and cannot collide with the pending link.
    linksUpTo(13);
    EXPECT_EQ(reverse(u"7"_s, [&](voucher::VoucherService& s) { s.save(0); }), Reversed::Reversed);
    EXPECT_EQ(newLink, u"14"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    EXPECT_EQ(before, (QStringList{u"7 - 1000.00 m2 p0001 i7"_s, u"7 - 400.00 m2 p0002 i7"_s}));
    EXPECT_EQ(rows(), (QStringList{u"7 1 1000.00 m2 p0001 i7"_s, u"7 1 400.00 m2 p0002 i7"_s,
                                   u"14 11 1000.00 m3 p0001 i7"_s, u"14 11 400.00 m3 p0002 i7"_s}));
}

// Two workstations on one voucher, each step of the other run taken whole
// while this one waits on the operator: one red voucher at most, and what
// the loser would write is refused.
TEST_P(VoucherReversalTest, ASecondWorkstationsReversalMakesNoSecondRedVoucher)
{
    const QStringList oneRed{u"7 1 1000.00 m2 p0001 i7"_s, u"7 1 400.00 m2 p0002 i7"_s,
                             u"13 11 1000.00 m3 p0001 i7"_s, u"13 11 400.00 m3 p0002 i7"_s};
    // Counts links, not lines: one red voucher has a negative debit line and a negative credit
    // line but still counts once.
    const auto redVouchers = [this] {
        return count(u"SELECT count(DISTINCT coutno_id) FROM GL_accvouch WHERE md < 0 OR mc < 0"_s);
    };
    struct Case
    {
        const char* name;
        bool inDialog; // else while the question is open
        QStringList rows;
    };
    const Case cases[] = {
        {"reversed elsewhere while asked", false, oneRed},
        // This run staged link 13 first; the other's red voucher is 14.
        {"reversed elsewhere while the red voucher is open",
         true,
         {u"7 1 1000.00 m2 p0001 i7"_s, u"7 1 400.00 m2 p0002 i7"_s, u"14 11 1000.00 m3 p0001 i7"_s,
          u"14 11 400.00 m3 p0002 i7"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied so that the second case starts from an unreversed voucher.
        // bookedSeven also puts the link counter back to 12, which lets 13 be given out again.
        exec(u"DELETE FROM WA_WjFT"_s);
        exec(u"DELETE FROM GL_accvouch"_s);
        bookedSeven(false);
        notifier.told.clear();
        Workstation other(scratch());
        const auto otherReverses = [&] { EXPECT_EQ(other.reverse(u"7"_s, making()), Reversed::Reversed); };
        voucher::VoucherService::SaveOutcome saved;
        // Selects the moment of the other run: through this hook while the question is open, or,
        // with the hook left empty, from the callback while the red voucher is shown.
        onQuestion = c.inDialog ? std::function<void()>() : otherReverses;
        const Reversed out = reverse(u"7"_s, [&](voucher::VoucherService& s) {
            if (c.inDialog)
                otherReverses();
            saved = s.save(0);
        });
        // The hook refers to the workstation local to this iteration, so it must not outlive it.
        onQuestion = {};
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(redVouchers(), 1);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
        if (c.inDialog) {
            EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging"_s), 0);
            EXPECT_EQ(out, Reversed::Abandoned);
            // By now link 13 is staged and shown, so the last barrier is the save itself: it finds
            // voucher 7 already reversed and writes nothing under 13.
            EXPECT_EQ(saved.result, voucher::VoucherService::Saved::Refused);
            EXPECT_EQ(saved.message(), u"此凭证已作过红字冲销。  "_s);
            EXPECT_EQ(saved.title, u"工资管理"_s);
            EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE coutno_id = '13'"_s), 0);
        } else {
            EXPECT_EQ(out, Reversed::Refused);
            EXPECT_EQ(dialogs, 0) << "nothing staged";
            ASSERT_EQ(notifier.told.size(), 1);
            EXPECT_EQ(notifier.told[0].text, u"此凭证已作过红字冲销。  "_s);
            EXPECT_EQ(notifier.told[0].icon, Icon::Critical);
            EXPECT_EQ(notifier.told[0].title, u"工资管理"_s);
            // The counter began at 12 and the other workstation took 13, so a value of 13 means
            // that this run took none.
            EXPECT_EQ(counter(), 13) << "no link taken";
        }
    }
}

// The flags read before the claim, the other workstation's whole reversal
// (which held the voucher) done before the claim is granted.
TEST_P(VoucherReversalTest, ADeletionClaimedAfterAReversalElsewhereIsRefused)
{
    bookedSeven(false);
    Workstation other(scratch());
    // Runs when the claim is requested and before it is granted, after the first look at the flags
    // has found nothing wrong.
    onLock = [&] {
        EXPECT_EQ(other.reverse(u"7"_s, making()), Reversed::Reversed);
        // And the ledger took the booking off the reversed voucher again.
        EXPECT_TRUE(other.db.execute(u"UPDATE GL_accvouch SET ibook = 0, cbook = NULL WHERE coutno_id = '7'"_s).ok);
    };
    const QStringList ledgerBefore{u"7 -"_s, u"7 -"_s};
    // With the booking taken off again, the ledger marks would allow the deletion. The refusal can
    // therefore only come from reading the red mark again under the claim.
    EXPECT_EQ(remove(u"7"_s), Deleted::Refused);
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"此凭证已作过红字冲销。  "_s);
    EXPECT_EQ(notifier.told[0].icon, Icon::Critical);
    EXPECT_EQ(rows(), (QStringList{u"7 1 1000.00 m2 p0001 i7"_s, u"7 1 400.00 m2 p0002 i7"_s,
                                   u"13 11 1000.00 m3 p0001 i7"_s, u"13 11 400.00 m3 p0002 i7"_s}));
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE coutno_id = '7' AND iflag IS NULL"_s), 2);
    EXPECT_EQ(claims, (QStringList{u"lock 2 记 5"_s, u"unlock 2 记 5"_s}));
}

// Both workstations list the voucher; the other deletes it while this one's
// question is open. This one is told the voucher went elsewhere, not that it
// is faulty, and nothing more changes.
TEST_P(VoucherReversalTest, AVoucherDeletedElsewhereSinceItWasListedIsToldAsSuch)
{
    wj::test::LedgerBuilder(db()).voucher(u"7"_s, 5);
    made(u"7"_s, u"01"_s, 1, 3);
    ASSERT_TRUE(listed().contains(u"7"_s));
    Workstation other(scratch());
    // The other workstation deletes the whole voucher while the question is open here, so after a
    // yes the run finds no rows left for link 7.
    onQuestion = [&] { EXPECT_EQ(VoucherDeletion(other.env()).remove(u"7"_s), Deleted::Deleted); };
    EXPECT_EQ(remove(u"7"_s), Deleted::Stale);
    onQuestion = {};
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"该凭证已在其他工作站被删除，凭证列表已重新读取。"_s);
    EXPECT_EQ(notifier.told[0].title, u"凭证查询"_s);
    // The missing rows are noticed before any lock is requested.
    EXPECT_TRUE(claims.isEmpty());
    EXPECT_FALSE(listed().contains(u"7"_s));
    // Looked up by number, as the first deletion already took the link off the lines. They stay
    // voided as that deletion left them.
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE ino_id = 5 AND iflag = 1"_s), 2);
}

// A clerk of department 01. While the portal grants him the claim, another
// workstation moves one of the voucher's rows into 02: the reversal tests his
// rights again under the claim, as the deletion does, and changes nothing.
TEST_P(VoucherReversalTest, RightsLostBeforeTheClaimRefuseTheReversal)
{
    bookedSeven(false);
    setup::RightsStore stored(db());
    // The braces hold a flag for full rights, then the departments, then the items. This clerk has
    // department 01 and item 7, which covers both rows of voucher 7 at the start.
    ASSERT_OK(stored.saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s}, {7}}));
    setup::DataRights clerk(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    // GetAuthList(true) yields the departments and GetAuthList(false) the items, in the order
    // VoucherRights takes them.
    rights = {clerk.GetAuthList(true), clerk.GetAuthList(false)};
    Workstation other(scratch());
    // Moves one of the two rows out of his department. A voucher must lie wholly within the
    // rights, so a single row in 02 is enough to refuse it.
    onLock = [&] {
        EXPECT_TRUE(
            other.db.execute(u"UPDATE WA_WjFT SET cDept_Num = '02' WHERE cPZid = '7' AND cPsn_Num = '0002'"_s).ok);
    };
    const QStringList ledgerBefore = ledger();
    EXPECT_EQ(reverse(u"7"_s), Reversed::Refused);
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"没有该部门或项目的数据权限，不能修改！"_s);
    EXPECT_EQ(notifier.told[0].icon, Icon::Critical);
    EXPECT_EQ(dialogs, 0) << "nothing staged";
    // rows() prints no department, so the move made in the hook does not show here; the missing
    // red mark and the unchanged amounts are what count.
    EXPECT_EQ(rows(), (QStringList{u"7 - 1000.00 m2 p0001 i7"_s, u"7 - 400.00 m2 p0002 i7"_s}));
    EXPECT_EQ(ledger(), ledgerBefore);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    EXPECT_EQ(counter(), 12) << "no link taken";
    EXPECT_EQ(claims, (QStringList{u"lock 2 记 5"_s, u"unlock 2 记 5"_s}));
}

// The red voucher's run judged dead by another workstation while its dialog
// is open: the save is refused, nothing of it written.
TEST_P(VoucherReversalTest, ARedVoucherOfACleanedRunIsNotSaved)
{
    bookedSeven(false);
    Workstation other(scratch());
    voucher::VoucherService::SaveOutcome saved;
    const Reversed out = reverse(u"7"_s, [&](voucher::VoucherService& s) {
        // The clean-up by the other workstation happens between showing the red voucher and saving
        // it, so the save must check that its run is still alive and cannot rely on the staged
        // voucher in hand.
        other.cleanUp({u"A"_s});
        saved = s.save(0);
    });
    EXPECT_EQ(out, Reversed::Abandoned);
    EXPECT_EQ(saved.result, voucher::VoucherService::Saved::Refused);
    EXPECT_EQ(saved.message(), u"本次制单已失效，请重新制单！"_s);
    EXPECT_EQ(saved.title, u"工资分摊"_s);
    EXPECT_EQ(rows(), (QStringList{u"7 - 1000.00 m2 p0001 i7"_s, u"7 - 400.00 m2 p0002 i7"_s}));
    EXPECT_EQ(ledger(), (QStringList{u"7 -"_s, u"7 -"_s}));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    // Link 13 remains used although its voucher was never written.
    EXPECT_EQ(counter(), 13);
}

WJ_INSTANTIATE_DB_TEST(VoucherReversalTest);

class VoucherQueryTest : public VoucherChangeTest
{
};

TEST_P(VoucherQueryTest, TheCategorysLiveVouchersOfTheYearInMonthAndLinkOrder)
{
    // Six vouchers, three of them shown. The others each fail one condition: 4 is voided, 5 is
    // moved to category 002 and 6 is dated in 2023. Numbers run against the links so that sorting
    // by number would give a different order.
    wj::test::LedgerBuilder(db())
        .voucher(u"3"_s, 5, {.booked = true}, 3)
        .voucher(u"2"_s, 6, {.audited = true}, 3)
        .voucher(u"1"_s, 7, {}, 2)
        .voucher(u"4"_s, 8, {.voided = true}, 3)
        .voucher(u"5"_s, 9, {}, 3)
        .voucher(u"6"_s, 10, {}, 3);
    // Two rows for link 3, yet it must be listed once: the query returns vouchers, not allocation
    // rows.
    made(u"3"_s, u"01"_s, 1, 3);
    made(u"3"_s, u"02"_s, 1, 3);
    made(u"2"_s, u"01"_s, 2, 3);
    made(u"1"_s, u"01"_s, 1, 2);
    made(u"4"_s, u"01"_s, 1, 3);
    made(u"5"_s, u"01"_s, 1, 3);
    exec(u"UPDATE WA_WjFT SET cWjGradeNum = '002' WHERE cPZid = '5'"_s);
    made(u"6"_s, u"01"_s, 1, 3);
    exec(u"UPDATE GL_accvouch SET dbill_date = ? WHERE coutno_id = '6'"_s,
         {isSqlite() ? QVariant(u"2023-03-15"_s) : QVariant(QDate(2023, 3, 15))});

    const Result<QList<QueryVoucher>> all = query.vouchers(u"001"_s, 2024, 1, 12, rights);
    ASSERT_TRUE(all.ok()) << all.error().text().toStdString();
    QStringList shown;
    // Booked is tested ahead of audited, so a voucher with both marks would print as booked.
    for (const QueryVoucher& v : all.value())
        shown << u"%1 m%2 %3-%4 %5 %6 t%7 %8"_s.arg(v.link)
                     .arg(v.month)
                     .arg(v.number.sign)
                     .arg(v.number.number)
                     .arg(v.booked ? u"booked"_s : v.audited ? u"audited"_s : u"new"_s)
                     .arg(v.billDate.toString(Qt::ISODate))
                     .arg(v.typeId)
                     .arg(v.businessDate.toString(Qt::ISODate));
    EXPECT_EQ(shown, (QStringList{u"1 m2 记-7 new 2024-02-15 t1 2024-02-15"_s,
                                  u"2 m3 记-6 audited 2024-03-15 t2 2024-03-15"_s,
                                  u"3 m3 记-5 booked 2024-03-15 t1 2024-03-15"_s}));
    // Both ends of the month range are included: 3 to 3 still finds the vouchers of March.
    EXPECT_EQ(listed(3, 3), (QStringList{u"2"_s, u"3"_s}));
    EXPECT_TRUE(listed(4, 12).isEmpty());
}

// Vouchers wholly within a restricted operator's rights, and no more: the
// rights as the rights window stores them and the module reads them.
TEST_P(VoucherQueryTest, ARestrictedOperatorListsAndChangesOnlyVouchersWithinHisRights)
{
    wj::test::LedgerBuilder(db())
        .voucher(u"1"_s, 5, {.booked = true})
        .voucher(u"2"_s, 6, {.booked = true})
        .voucher(u"3"_s, 7)
        .voucher(u"4"_s, 8)
        .voucher(u"5"_s, 9);
    made(u"1"_s, u"01"_s, 1, 3);
    made(u"2"_s, u"01"_s, 1, 3);
    made(u"2"_s, u"02"_s, 1, 3); // a department he lacks
    made(u"3"_s, u"01"_s, 1, 3);
    exec(u"UPDATE WA_WjFT SET cWjItem_id = 8 WHERE cPZid = '3'"_s); // an item he lacks
    made(u"4"_s, u"01"_s, 1, 3);
    made(u"5"_s, u"01"_s, 2, 3);
    // No item detail: each row stands for its type's items, 基本工资 alone for
    // type 1, 奖金 as well for type 2.
    exec(u"UPDATE WA_WjFT SET cWjItem_id = NULL WHERE cPZid IN ('4', '5')"_s);
    type(1, u"工资分摊"_s, "100");
    type(2, u"奖金分摊"_s, "100");
    compose(1, u"01"_s, 1, 7, u"660201"_s, u"221101"_s);
    compose(2, u"01"_s, 1, 7, u"660201"_s, u"221101"_s);
    compose(2, u"01"_s, 1, 8, u"660201"_s, u"221101"_s);
    setup::RightsStore stored(db());
    ASSERT_OK(stored.saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s}, {7}}));
    // With the flag set, the empty lists do not mean no rights: this user sees all five vouchers.
    ASSERT_OK(stored.saveRights(u"001"_s, u"head"_s, {true, {}, {}}));
    struct Case
    {
        const char* user;
        QStringList listed;
    };
    const Case cases[] = {
        {"clerk", {u"1"_s, u"4"_s}},
        {"head", {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}},
        {"stranger", {}}, // no rights stored: none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        setup::DataRights operatorRights(db(), QString::fromUtf8(c.user), u"001"_s, [](const QString&) { return false; });
        rights = {operatorRights.GetAuthList(true), operatorRights.GetAuthList(false)};
        EXPECT_EQ(listed(), c.listed);
    }

    setup::DataRights clerk(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    rights = {clerk.GetAuthList(true), clerk.GetAuthList(false)};
    const QStringList rowsBefore = rows();
    const QStringList ledgerBefore = ledger();
    // Each link fails for a different reason: 2 has a row in department 02, 3 has item 8, and 5
    // has no item detail but a type that includes item 8.
    for (const QString& link : {u"2"_s, u"3"_s, u"5"_s}) {
        SCOPED_TRACE(link.toStdString());
        // Deleting, reversing and opening must give the same answer. Booked voucher 2 could not be
        // deleted and unbooked 3 and 5 could not be reversed in any case, so the rights message
        // shows that rights are tested before the ledger marks.
        for (int command = 0; command < 3; ++command) {
            notifier.told.clear();
            questions.clear();
            tasks.log.clear();
            VoucherChangeEnv e = env();
            if (command == 0)
                EXPECT_EQ(remove(link), VoucherDeletion::Outcome::Refused);
            else if (command == 1)
                EXPECT_EQ(reverse(link), VoucherReversal::Outcome::Refused);
            else
                EXPECT_FALSE(mayTouchVoucher(e, link)) << "凭证";
            ASSERT_EQ(notifier.told.size(), 1);
            EXPECT_EQ(notifier.told[0].text, u"没有该部门或项目的数据权限，不能修改！"_s);
            EXPECT_EQ(notifier.told[0].icon, Icon::Critical);
            EXPECT_EQ(notifier.told[0].title, u"凭证查询"_s);
            EXPECT_TRUE(questions.isEmpty()) << "refused before any question";
            EXPECT_TRUE(tasks.log.isEmpty());
        }
    }
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(ledger(), ledgerBefore);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);

    // His own voucher goes as anyone's.
    notifier.told.clear();
    // Voucher 4 has no item detail either, but its type consists of item 7 alone and its row is in
    // department 01, so it lies within the clerk's rights and is deleted without a message.
    EXPECT_EQ(remove(u"4"_s), VoucherDeletion::Outcome::Deleted);
    EXPECT_TRUE(notifier.told.isEmpty());
}

WJ_INSTANTIATE_DB_TEST(VoucherQueryTest);

} // namespace
} // namespace wj::allocation::test
