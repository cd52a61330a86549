/*
 * Runs voucher making from a computed grid to a booked voucher on a real database and checks what
 * stands in the tables at each stage. A test sets up persons, types and subjects, computes a grid
 * and hands it to make(), which reads the staged lines while the dialog hook runs. Rows, pending
 * links and staged lines of an unsaved voucher are gone once make() returns, so such state is read
 * inside the hook. Other tests call the entry builder, the staging, the link counter or the
 * clean-up directly, and two use a second connection to play another workstation.
 */
#include "allocation/mergedentries.h"
#include "allocation/tests/voucherfixture.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace wj::allocation::test {
namespace {

using Outcome = VoucherMaking::Outcome;
using Icon = shell::Notifier::Icon;

// Adds nothing to the fixture but a suite name of its own: TEST_P binds its tests to this class,
// and they run just because the instantiation at the end of the file names the same class.
class VoucherMakingTest : public VoucherTest
{
};

// Makes the same three salaries of 5000, 3000 and 1000 into one voucher per case. Only the debit
// subject, the merge flag and the batch flag change, so a difference between the line lists comes
// from the mode alone.
TEST_P(VoucherMakingTest, EntriesAndStagingLinesOfEachMode)
{
    struct Case
    {
        const char* name;
        QString debit;
        bool merge;
        bool batch;
        QStringList lines;
    };
    // Merging sums the debits of a department, 5000 + 3000 = 8000 for 01, while the credits stay
    // one per person because 221101 is kept by person. A merged credit's digest leaves the
    // person's name out in a single making and keeps it in a batch.
    const Case cases[] = {
        {"plain",
         u"660201"_s,
         false,
         false,
         {u"1 D 5000.00 01 0001 办公室-张三-工资分摊"_s, u"2 C 5000.00 01 0001 办公室-张三-工资分摊"_s,
          u"3 D 3000.00 01 0002 办公室-李四-工资分摊"_s, u"4 C 3000.00 01 0002 办公室-李四-工资分摊"_s,
          u"5 D 1000.00 02 0003 生产部-王五-工资分摊"_s, u"6 C 1000.00 02 0003 生产部-王五-工资分摊"_s}},
        {"merged",
         u"660201"_s,
         true,
         false,
         {u"1 D 8000.00 01 - 办公室-工资分摊"_s, u"2 D 1000.00 02 - 生产部-工资分摊"_s,
          u"3 C 5000.00 01 0001 办公室-工资分摊"_s, u"4 C 3000.00 01 0002 办公室-工资分摊"_s,
          u"5 C 1000.00 02 0003 生产部-工资分摊"_s}},
        {"merged, batch",
         u"660201"_s,
         true,
         true,
         {u"1 D 8000.00 01 - 办公室-工资分摊"_s, u"2 D 1000.00 02 - 生产部-工资分摊"_s,
          u"3 C 5000.00 01 0001 办公室-张三-工资分摊"_s, u"4 C 3000.00 01 0002 办公室-李四-工资分摊"_s,
          u"5 C 1000.00 02 0003 生产部-王五-工资分摊"_s}},
        // The selects in turn: the credits by person (select 5) before the
        // debit merged over every department (select 6).
        {"no auxiliary accounting, merged",
         u"510101"_s,
         true,
         false,
         {u"1 C 5000.00 01 0001 办公室-工资分摊"_s, u"2 C 3000.00 01 0002 办公室-工资分摊"_s,
          u"3 C 1000.00 02 0003 生产部-工资分摊"_s, u"4 D 9000.00 - - 工资分摊"_s}},
    };
    threePersons(u"660201"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A department that already has rows under another link is left out of a new making, so
        // each case has to start with an empty table.
        exec(u"DELETE FROM WA_WjFT"_s);
        exec(u"UPDATE WA_WjSUMCOMCFG SET cDebit = ?"_s, {c.debit});
        // The flag goes both into the type's row and into the hand-over: a batch takes it from the
        // types it is given, a single making from the hand-over.
        exec(u"UPDATE WA_FTName SET bKMHB = ?"_s, {c.merge ? 1 : 0});
        AllocationGridModel model;
        compute(model, 1, "100");
        VoucherHandOver h = handOver(model, 1, u"工资分摊"_s, "100", 1, c.merge);
        h.batch = c.batch;
        h.types = store.types(u"001"_s).valueOr();
        QString rowsTotal, debits, credits;
        ASSERT_EQ(make(h,
                       [&](voucher::VoucherService& s) {
                           ASSERT_EQ(s.count(), 1);
                           debits = s.head(0).debit.toString(2);
                           credits = s.head(0).credit.toString(2);
                           rowsTotal = Decimal::fromVariant(
                                           db().scalar(u"SELECT SUM(yJT_money) FROM WA_WjFT WHERE cPZid = ?"_s,
                                                       {s.head(0).link})
                                               .valueOr())
                                           .value_or(Decimal())
                                           .toString(2);
                       }),
                  Outcome::Shown)
            << toldTexts().join(u'|').toStdString();
        // make() filled staged before it called the hook, so the list outlives the removal of the
        // unsaved lines.
        EXPECT_EQ(staged, c.lines);
        // Every side of every row counts once: the voucher balances at the rows' total.
        EXPECT_EQ(debits, u"9000.00"_s);
        EXPECT_EQ(credits, u"9000.00"_s);
        EXPECT_EQ(rowsTotal, u"9000.00"_s);
        EXPECT_TRUE(notifier.told.isEmpty());
    }
}

// Every pair of subject kinds, debit and credit: by department (660201), none
// (510101), by person (221101) and no Code row (999999). Each amount is a bit
// of its own, so a sum names the rows it took.
TEST_P(VoucherMakingTest, MergedEntriesTakeEachSideOnceInTheSelectOfItsSubjectsKind)
{
    threePersons(u"660201"_s);
    // The order matters below, where an index from 0 to 3 stands for a kind: bdept set, no flag
    // set, bperson set, and no row in Code.
    const QString kinds[] = {u"660201"_s, u"510101"_s, u"221101"_s, u"999999"_s};
    qint64 bit = 1;
    int n = 0;
    // Row n gets person Pnn, the amount 2^(n-1) and a base of twice that: row 5 is P05 with 16 and
    // 32. The two sums of an entry therefore differ, and mixing up the columns would show.
    const auto row = [&](const char* link, int type, const QString& dept, const QString& debit,
                         const QString& credit) {
        exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, iJT_id, iYear, iMonth, iAccMonth, cDept_Num, cPsn_Num, "
             "cD_codeName, cC_codeName, yWj_sum, iRate, yJT_money) VALUES ('001', ?, ?, 2024, 3, 3, ?, ?, ?, ?, ?, "
             "1, ?)"_s,
             {QString::fromLatin1(link), type, dept, u"P%1"_s.arg(++n, 2, 10, QChar(u'0')), debit, credit,
              QString::number(bit * 2), QString::number(bit)});
        bit *= 2;
    };
    // Row number is 4d + c + 1, with debit kind d and credit kind c. Row 7 is d = 1, c = 2: debit
    // 510101, credit 221101, department 02, amount 64.
    for (int d = 0; d < 4; ++d)
        for (int c = 0; c < 4; ++c)
            row("7", 1, d % 2 == 0 ? u"01"_s : u"02"_s, kinds[d], kinds[c]);
    // Another department of the first pair; a row of a cancelled voucher and
    // one of nothing, which no select takes; a plain type beside.
    row("7", 1, u"02"_s, kinds[0], kinds[0]);
    // The cancelled row repeats the amount of row 1, so taking it would turn the 15 below into 16
    // and the 257 into 258. The zero row stands in department 03, which no other row uses, so
    // taking it would add an entry.
    exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, iJT_id, iYear, iMonth, iAccMonth, cDept_Num, cD_codeName, "
         "cC_codeName, yWj_sum, iRate, yJT_money, cRedFlag) VALUES ('001', '7', 1, 2024, 3, 3, '01', '660201', "
         "'660201', 1, 1, 1, '1'), ('001', '7', 1, 2024, 3, 3, '03', '660201', '660201', 0, 1, 0, NULL)"_s);
    row("8", 2, u"01"_s, kinds[2], kinds[3]);

    // Runs the builder's query as a subquery and sorts it by the builder's own order, since a
    // query without ORDER BY promises no order. The first number of each text is nPart, the select
    // that produced the entry; "-" stands for NULL.
    const auto entries = [this](const db::BoundSql& sql) {
        QStringList out;
        const Result<db::Rows> rows =
            db().rows(u"SELECT e.nPart, e.cDept_Num, e.cPsn_Num, e.cD_codeName, e.cC_codeName, e.yJT_money, "
                      "e.yWj_sum FROM (\n"_s +
                          sql.sql + u"\n) e ORDER BY "_s +
                          MergedEntryBuilder::order(u"e"_s, db().dialect().codePointOrder()),
                      sql.values);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        const auto text = [](const QVariant& v) { return v.isNull() ? u"-"_s : v.toString(); };
        const auto amount = [](const QVariant& v) { return Decimal::fromVariant(v).value_or(Decimal()).toString(0); };
        for (const auto& r : rows.valueOr())
            out << u"%1 %2 %3 %4 %5 %6 %7"_s.arg(r[0].toString(), text(r[1]), text(r[2]), text(r[3]), text(r[4]),
                                                  amount(r[5]), amount(r[6]));
        return out;
    };
    // Rows 12 and 15, of 2048 and 16384, appear nowhere: a side kept by person is left out when
    // the other side's subject has no row in Code. By department or without auxiliary accounting
    // the other side does not matter, so 15 = 1 + 2 + 4 + 8 includes row 4, whose credit is
    // 999999.
    const QStringList merged = {
        // Debit by department: rows 1–4 in 01, row 17 in 02.
        u"1 01 - 660201 - 15 30"_s,
        u"1 02 - 660201 - 65536 131072"_s,
        // Credit by department: rows 1 and 9 in 01, 5, 13 and 17 in 02.
        u"2 01 - - 660201 257 514"_s,
        u"2 02 - - 660201 69648 139296"_s,
        u"3 01 P11 221101 221101 1024 2048"_s,
        u"4 01 P09 221101 - 256 512"_s,
        u"4 01 P10 221101 - 512 1024"_s,
        u"5 01 P03 - 221101 4 8"_s,
        u"5 02 P07 - 221101 64 128"_s,
        // Without auxiliary accounting over both departments: debits of rows
        // 5–8, credits of rows 2, 6, 10 and 14.
        u"6 - - 510101 - 240 480"_s,
        u"7 - - - 510101 8738 17476"_s,
    };
    // Link 8 holds row 18, a debit by person against a subject without a Code row. It adds nothing
    // to the merged list, and asked for alone further down it gives an empty one.
    EXPECT_EQ(entries(MergedEntryBuilder::merged({u"001"_s, 2024, 3, {1, 2}, {u"7"_s, u"8"_s}})), merged);
    QStringList batch = merged;
    batch << u"8 01 P18 221101 999999 131072 262144"_s;
    // The first argument is merged, the second taken plain. A plain row comes as part 8 with both
    // subjects on one entry and is not matched against Code, so row 18 shows here with 2^17 =
    // 131072.
    EXPECT_EQ(entries(MergedEntryBuilder::batch({u"001"_s, 2024, 3, {1}, {u"7"_s}},
                                                {u"001"_s, 2024, 3, {2}, {u"8"_s}})),
              batch);
    EXPECT_EQ(entries(MergedEntryBuilder::merged({u"001"_s, 2024, 3, {1}, {u"8"_s}})), QStringList());
}

// Pins the staged columns one by one, as the voucher dialog gets them.
TEST_P(VoucherMakingTest, StagingLinesCarryEveryColumnOfTheVoucher)
{
    threePersons(u"660201"_s);
    AllocationGridModel model;
    compute(model, 1, "100");
    db::Rows lines;
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100"),
                   [&](voucher::VoucherService&) {
                       // Read inside the hook, because the run clears its staged lines when the
                       // dialog closes without a save.
                       lines = db().rows(u"SELECT coutaccset, ioutyear, coutsysname, coutsysver, doutbilldate, "
                                         "ioutperiod, coutsign, coutno_id, doutdate, coutid, cSign, cbill, cCode, "
                                         "nfrat, md_f, bvouchedit, bvouchAddordele, bvouchmoneyhold, bvalueedit, "
                                         "bcodeedit, ccodecontrol, bPCSedit, bDeptedit, bItemedit, bCusSupInput "
                                         "FROM VoucherStaging ORDER BY inid"_s)
                                   .valueOr();
                   }),
              Outcome::Shown);
    ASSERT_EQ(lines.size(), 6);
    QStringList first;
    for (const QVariant& v : lines[0])
        first << (v.isNull() ? u"NULL"_s : v.toString());
    // The values follow the column list of the query. The two NULLs are nfrat and md_f: the
    // fixture's money is the local currency, so there is neither a rate nor a foreign amount. The
    // dates are written without leading zeros.
    EXPECT_EQ(first, (QStringList{u"001"_s, u"2024"_s, u"WA"_s, u"8.20(SQL)"_s, u"2024-3-15"_s, u"3"_s,
                                  u"工资分摊"_s, u"1"_s, u"2024-3-15"_s, u"记"_s, u"记"_s, u"张会计"_s, u"660201"_s,
                                  u"NULL"_s, u"NULL"_s, u"1"_s, u"0"_s, u"1"_s, u"1"_s, u"0"_s, u"#"_s, u"1"_s,
                                  u"1"_s, u"1"_s, u"1"_s}));
    // Column 12 is cCode. The second line is the credit side of the first row, so it carries the
    // other subject.
    EXPECT_EQ(lines[1][12].toString(), u"221101"_s);
}

// Rows written straight, so that every odd entry shows: no department (it
// comes first), subjects that order a department's entries, a side without a
// subject, a type without a name, a department and a person without a row.
TEST_P(VoucherMakingTest, StagingNumbersEachVouchersLinesInEntryOrderAndFindsTheUnbalancedOnes)
{
    threePersons(u"660201"_s);
    // The amount goes into the base as well and the rate is 1, which keeps each row consistent in
    // itself. Department, person and subjects are variants so that NULL can be written.
    const auto row = [this](const char* link, int type, const QVariant& dept, const QVariant& person,
                            const QVariant& debit, const QVariant& credit, const char* amount) {
        exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, iJT_id, iYear, iMonth, iAccMonth, cDept_Num, "
             u"cPsn_Num, "
             "cD_codeName, cC_codeName, yWj_sum, iRate, yJT_money) VALUES ('001', ?, ?, 2024, 3, 3, ?, ?, ?, "
             "?, ?, "
             "1, ?)"_s,
             {QString::fromLatin1(link), type, dept, person, debit, credit, QString::fromLatin1(amount),
              QString::fromLatin1(amount)});
    };
    // A null that still has a string type, so it is bound as NULL to the text columns; an empty
    // string is a different value, which link 8 uses for its credit.
    const QVariant null(QMetaType(QMetaType::QString));
    // The rows go in out of entry order, so the numbering expected below cannot come from the
    // order of insertion.
    row("7", 1, u"02"_s, u"0003"_s, u"660201"_s, u"221101"_s, "10.00");
    row("7", 2, u"01"_s, u"0001"_s, u"660201"_s, u"221101"_s, "1.00");
    row("7", 1, u"01"_s, u"0002"_s, u"660201"_s, u"221101"_s, "20.00");
    row("7", 1, u"01"_s, u"0001"_s, u"510101"_s, u"221101"_s, "30.00");
    row("7", 1, null, null, u"660201"_s, u"221101"_s, "40.00");
    row("8", 1, u"9Z"_s, u"0009"_s, u"660201"_s, u""_s, "60.00");
    row("8", 1, u"01"_s, u"0001"_s, null, u"221101"_s, "50.00");

    // Only type 1 gets a name and a business text. Type 2 is staged all the same, but with an
    // empty digest and a NULL coutsign.
    StagingSpec spec;
    spec.grade = u"001"_s;
    spec.year = u"2024"_s;
    spec.billDate = u"2024-3-15"_s;
    spec.period = 3;
    spec.sign = u"记"_s;
    spec.toPersons = true;
    spec.typeNames.insert(1, u"工资分摊"_s);
    spec.business.insert(1, u"工资分摊"_s);
    const Result<int> out =
        vouchers.stage(MergedEntryBuilder::plain({u"001"_s, 2024, 3, {1, 2}, {u"7"_s, u"8"_s}}), spec);
    ASSERT_OK(out);
    // Seven rows have fourteen sides. The empty credit and the NULL debit of link 8 write no line,
    // which leaves twelve.
    EXPECT_EQ(out.value(), 12);
    const Result<QList<voucher::VoucherHead>> heads = voucher::VoucherService::stagedVouchers(db(), u"WA"_s);
    ASSERT_OK(heads);
    QStringList unbalanced;
    // Staging accepts a voucher that does not balance; it shows only in the totals of its head.
    // Link 8 has a debit of 60.00 against a credit of 50.00.
    for (const voucher::VoucherHead& h : heads.value())
        if (h.debit != h.credit)
            unbalanced << h.link;
    EXPECT_EQ(unbalanced, QStringList{u"8"_s});
    // Type comes before department, so the 1.00 of type 2 stands last although it is in 01. Within
    // 01 the debit 510101 precedes 660201. Numbering starts again at 1 for link 8. A NULL
    // department or person adds nothing to the digest, whereas a code without a row keeps its
    // dash: "--工资分摊".
    EXPECT_EQ(stagedLines(), (QStringList{
                                 u"1 D 40.00 - - 工资分摊"_s,
                                 u"2 C 40.00 - - 工资分摊"_s,
                                 u"3 D 30.00 01 0001 办公室-张三-工资分摊"_s,
                                 u"4 C 30.00 01 0001 办公室-张三-工资分摊"_s,
                                 u"5 D 20.00 01 0002 办公室-李四-工资分摊"_s,
                                 u"6 C 20.00 01 0002 办公室-李四-工资分摊"_s,
                                 u"7 D 10.00 02 0003 生产部-王五-工资分摊"_s,
                                 u"8 C 10.00 02 0003 生产部-王五-工资分摊"_s,
                                 u"9 D 1.00 01 0001 "_s,
                                 u"10 C 1.00 01 0001 "_s,
                                 u"1 C 50.00 01 0001 办公室-张三-工资分摊"_s,
                                 u"2 D 60.00 9Z 0009 --工资分摊"_s,
                             }));
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging WHERE coutsign IS NULL"_s), 2) << "type 2 has no name";
}

// checkComplete() both answers and changes the grid, so each case checks its result and the
// subjects it leaves behind.
TEST_P(VoucherMakingTest, TheCompletenessCheckClearsOrRefuses)
{
    struct Case
    {
        const char* name;
        bool amount;
        QString debit;
        QString credit;
        bool toPersons;
        bool complete;
        QString debitAfter;
        QString creditAfter;
    };
    // A group with an amount needs both subjects, and a missing one makes the grid incomplete
    // without touching the other. A group without an amount never makes it incomplete: its
    // subjects are cleared, except in a grid to departments that has a debit, where they stay.
    const Case cases[] = {
        {"amount, both subjects", true, u"660201"_s, u"221101"_s, true, true, u"660201"_s, u"221101"_s},
        {"amount, debit only", true, u"660201"_s, {}, true, false, u"660201"_s, {}},
        {"amount, credit only", true, {}, u"221101"_s, false, false, {}, u"221101"_s},
        {"no amount, a debit, to persons", false, u"660201"_s, u"221101"_s, true, true, {}, {}},
        {"no amount, a debit, to departments", false, u"660201"_s, u"221101"_s, false, true, u"660201"_s,
         u"221101"_s},
        {"no amount, no debit", false, {}, u"221101"_s, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Layout D has a person in each row, layout C has departments only; the person set below
        // has to match. The one item of the constructor is why the row gets exactly one group.
        AllocationGrid grid(c.toPersons ? GridLayout::D : GridLayout::C, {{7, u"基本工资"_s}});
        GridRow row;
        row.department = u"01"_s;
        row.personGrade = 1;
        row.person = c.toPersons ? u"0001"_s : QString();
        row.groups.resize(1);
        // The amount is 100 in every case. Whether the group counts as having one is decided by
        // present alone.
        row.groups[0].present = c.amount;
        row.groups[0].amount = dec("100");
        row.groups[0].debit = c.debit;
        row.groups[0].credit = c.credit;
        grid.appendRow(row);
        AllocationGridModel model;
        model.setGrid(grid);
        EXPECT_EQ(model.checkComplete(), c.complete);
        EXPECT_EQ(model.grid().row(0).groups[0].debit, c.debitAfter);
        EXPECT_EQ(model.grid().row(0).groups[0].credit, c.creditAfter);
    }
}

TEST_P(VoucherMakingTest, ForeignCurrencyAmountsFollowTheRateAndItsDirection)
{
    struct Case
    {
        const char* name;
        QString money;
        const char* rate;
        Outcome outcome;
        QString foreign;
    };
    // From 910.00 at a rate of 6.5, dividing gives 140.00 and multiplying gives 5915.00. A rate of
    // 0 still multiplies, to 0.00, but it cannot divide, so that voucher is refused.
    const Case cases[] = {
        {"divides (bcal true)", u"美元 USD"_s, "6.5", Outcome::Shown, u"140.00"_s},
        {"multiplies (bcal false)", u"日元 JPY"_s, "6.5", Outcome::Shown, u"5915.00"_s},
        {"multiplies, no rate", u"日元 JPY"_s, "0", Outcome::Shown, u"0.00"_s},
        {"divides, no rate", u"美元 USD"_s, "0", Outcome::Refused, {}},
    };
    type(1, u"工资分摊"_s, "100");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.told.clear();
        money = c.money;
        // The rate is captured by value, because the hook is kept in the fixture and called later,
        // inside make().
        loadRate = [rate = dec(c.rate)] { return rate; };
        AllocationGrid grid(GridLayout::D, {{7, u"基本工资"_s}});
        GridRow row;
        row.department = u"01"_s;
        row.personGrade = 1;
        row.person = u"0001"_s;
        row.groups = {{true, {}, {}, dec("910"), u"660201"_s, u"221101"_s}};
        grid.appendRow(row);
        AllocationGridModel model;
        // The grid is built by hand, so it has to be given the month's stamp and the type's
        // composition that a computed grid would have brought along.
        model.setGrid(stamped(grid));
        db::Rows lines;
        const qint64 before = counter();
        EXPECT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100"),
                       [&](voucher::VoucherService&) {
                           lines = db().rows(u"SELECT md_f, mc_f, nfrat FROM VoucherStaging ORDER BY inid"_s).valueOr();
                       }),
                  c.outcome);
        // The refusal has to come before anything lasting is written: no rows, no staged lines,
        // and the link counter where it was.
        if (c.outcome == Outcome::Refused) {
            ASSERT_EQ(notifier.told.size(), 1);
            EXPECT_EQ(notifier.told[0].text, u"本月未设置汇率，不能制单！"_s);
            EXPECT_EQ(notifier.told[0].icon, Icon::Critical);
            EXPECT_EQ(notifier.told[0].title, u"工资分摊"_s);
            expectNothingWritten(before);
            continue;
        }
        // One row gives a debit line and a credit line. The foreign amount stands in md_f on the
        // first and in mc_f on the second, and both carry the rate, even when it is 0.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(Decimal::fromVariant(lines[0][0])->toString(2), c.foreign);
        EXPECT_TRUE(lines[0][1].isNull());
        EXPECT_EQ(Decimal::fromVariant(lines[1][1])->toString(2), c.foreign);
        for (const auto& l : lines)
            EXPECT_EQ(l[2].toDouble(), QString::fromLatin1(c.rate).toDouble());
        exec(u"DELETE FROM WA_WjFT"_s);
    }
}

// Makes the same grid three times: closed unsaved, saved, and once more when nothing is left to
// make. The links show that an unsaved run still uses one up, since the first run has link 1 and
// the saved one link 2.
TEST_P(VoucherMakingTest, ASavedVoucherKeepsItsRowsUnderTheNextNumberAndAnUnsavedOneLeavesNothing)
{
    threePersons(u"660201"_s);
    wj::test::LedgerBuilder ledger(db());
    // Puts a voucher numbered 4 into the ledger, so that the next number has to be taken from what
    // is booked and not from how many vouchers this test makes.
    ledger.voucher(u"L4"_s, 4);
    ASSERT_TRUE(ledger.ok()) << ledger.error().toStdString();
    AllocationGridModel model;
    compute(model, 1, "100");

    // Closed without saving: rows, pending link and staged lines go.
    int pendingInDialog = 0;
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100"),
                   [&](voucher::VoucherService& s) {
                       // While the dialog is open the link is marked as pending, with the tag,
                       // host and process of the run. Another workstation's clean-up needs this
                       // mark to tell an abandoned voucher from one being worked on.
                       pendingInDialog = count(u"SELECT count(*) FROM WA_FTPending WHERE cPZid = ? AND cRunTag = 'A' "
                                               "AND cHost = '甲' AND iPid = 4242"_s,
                                               {s.head(0).link});
                       EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid = '1'"_s), 3);
                   }),
              Outcome::Shown);
    EXPECT_EQ(pendingInDialog, 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging"_s), 0);

    // Made again, and saved: after 记-4 comes 记-5.
    int number = 0, flagged = 0;
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100"),
                   [&](voucher::VoucherService& s) {
                       // Saving gives the number, sets iFlag on the six staged lines and removes
                       // the pending mark at once, before the dialog closes. From then on the rows
                       // belong to a booked voucher and closing leaves them alone.
                       number = s.save(0).number;
                       flagged = count(u"SELECT count(*) FROM VoucherStaging WHERE iFlag = 1"_s);
                       EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
                   }),
              Outcome::Shown);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(flagged, 6);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid = '2' AND cRedFlag IS NULL"_s), 3);
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch WHERE coutsysname = 'WA' AND coutno_id = '2' AND iperiod = 3 "
                    "AND csign = '记' AND ino_id = 5"_s),
              6);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging"_s), 0);
    EXPECT_TRUE(notifier.told.isEmpty());

    // The made departments are left out now: nothing more to make.
    AllocationGridModel again;
    // The grid must be computed anew: the first one was read before the save and does not know
    // that its departments are made.
    compute(again, 1, "100");
    EXPECT_EQ(make(handOver(again, 1, u"工资分摊"_s, "100")), Outcome::Refused);
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"无可制单数据！"_s);
    EXPECT_EQ(notifier.told[0].icon, Icon::Information);
    EXPECT_EQ(notifier.told[0].title, u"工资管理系统"_s);
}

// The staging table is shared between systems, so a run may clear only the lines marked WA.
TEST_P(VoucherMakingTest, AnotherSystemsStagedLinesOutliveTheRun)
{
    threePersons(u"660201"_s);
    // The table has to exist before the foreign line can be put in; making would otherwise be the
    // first to need it.
    ASSERT_TRUE(suite::ensureVoucherStaging(db()).ok());
    exec(u"INSERT INTO VoucherStaging (coutsysname, coutno_id, inid, md) VALUES ('GL', '7', 1, 12.5)"_s);
    AllocationGridModel model;
    compute(model, 1, "100");
    int inDialog = 0;
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100"),
                   [&](voucher::VoucherService&) { inDialog = count(u"SELECT count(*) FROM VoucherStaging"_s); }),
              Outcome::Shown);
    // The six lines of this run and the one of GL.
    EXPECT_EQ(inDialog, 7);
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging WHERE coutsysname = 'WA'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM VoucherStaging WHERE coutsysname = 'GL' AND coutno_id = '7' AND inid = 1"_s),
              1);
}

// Breaks the making at a different step in each case and demands the same end state. The link is
// taken before the rows are written, so an unchanged counter shows that the failure rolled the
// whole transaction back.
TEST_P(VoucherMakingTest, FailuresLeaveNoRowsNoPendingLinkNoStagedLineAndTheCounterAsBefore)
{
    threePersons(u"660201"_s);
    // Both databases use the name no_insert for the trigger, so dropTrigger() can remove whichever
    // one a case set up. The reason comes back in the error text, which shows that this failure
    // and no other was reported.
    const auto refuseInserts = [this](const QString& table, const QString& reason) {
        if (isSqlite()) {
            exec(u"CREATE TEMP TRIGGER no_insert BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '%2'); END"_s.arg(
                table, reason));
        } else {
            exec(u"CREATE FUNCTION no_insert() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%1'; END $$ "
                 "LANGUAGE plpgsql"_s.arg(reason));
            exec(u"CREATE TRIGGER no_insert BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION no_insert()"_s.arg(table));
        }
    };
    // Every debit staged a cent above its credit.
    const auto unbalanceStaging = [this] {
        if (isSqlite()) {
            // A SQLite trigger cannot assign to NEW, so the line is corrected after it is stored.
            // PostgreSQL changes NEW before the insert and needs no condition: NULL + 0.01 stays
            // NULL, which leaves the credit lines as they are.
            exec(u"CREATE TEMP TRIGGER no_insert AFTER INSERT ON VoucherStaging WHEN NEW.md IS NOT NULL BEGIN UPDATE "
                 "VoucherStaging SET md = md + 0.01 WHERE rowid = NEW.rowid; END"_s);
        } else {
            exec(u"CREATE FUNCTION no_insert() RETURNS trigger AS $$ BEGIN NEW.md := NEW.md + 0.01; RETURN NEW; END $$ "
                 "LANGUAGE plpgsql"_s);
            exec(u"CREATE TRIGGER no_insert BEFORE INSERT ON VoucherStaging FOR EACH ROW EXECUTE FUNCTION no_insert()"_s);
        }
    };
    const auto dropTrigger = [this](const QString& table) {
        exec(isSqlite() ? u"DROP TRIGGER no_insert"_s : u"DROP TRIGGER no_insert ON %1"_s.arg(table));
        // PostgreSQL refuses to drop a function that a trigger still uses, so the trigger goes
        // first.
        if (!isSqlite())
            exec(u"DROP FUNCTION no_insert()"_s);
    };
    // A trigger can be put only on a table that exists.
    ASSERT_OK(wj::suite::ensureVoucherStaging(db()));

    struct Case
    {
        const char* name;
        // Prepares the database and fills the model. It may leave the model empty, which is a case
        // of its own.
        std::function<void(AllocationGridModel&)> arrange;
        std::function<void()> undo;
        ::testing::Matcher<const QString&> text;
        Icon icon;
        QString title;
    };
    const Case cases[] = {
        {"a subject missing from Code",
         [this](AllocationGridModel& m) {
             // Must come before the grid is computed, since the grid takes its subjects from the
             // composition. One department with an unknown subject is enough to refuse the whole
             // voucher.
             exec(u"UPDATE WA_WjSUMCOMCFG SET cDebit = '999999' WHERE cDepCode = '02'"_s);
             compute(m, 1, "100");
         },
         [this] { exec(u"UPDATE WA_WjSUMCOMCFG SET cDebit = '660201'"_s); },
         ::testing::Eq(u"科目“999999”不在科目表中，不能制单！"_s), Icon::Critical, u"工资分摊"_s},
        {"the rows refused",
         [&](AllocationGridModel& m) {
             refuseInserts(u"WA_WjFT"_s, u"rows refused"_s);
             compute(m, 1, "100");
         },
         [&] { dropTrigger(u"WA_WjFT"_s); },
         ::testing::AllOf(wj::test::containsText(u"制单失败："_s), wj::test::containsText(u"rows refused"_s)),
         Icon::Critical, u"工资分摊"_s},
        {"the staging refused",
         [&](AllocationGridModel& m) {
             refuseInserts(u"VoucherStaging"_s, u"staging refused"_s);
             compute(m, 1, "100");
         },
         [&] { dropTrigger(u"VoucherStaging"_s); },
         ::testing::AllOf(wj::test::containsText(u"制单失败："_s), wj::test::containsText(u"staging refused"_s)),
         Icon::Critical, u"工资分摊"_s},
        {"an unbalanced voucher",
         [&](AllocationGridModel& m) {
             unbalanceStaging();
             compute(m, 1, "100");
         },
         [&] { dropTrigger(u"VoucherStaging"_s); }, ::testing::Eq(u"凭证借贷不平衡，不能制单！"_s), Icon::Critical,
         u"工资分摊"_s},
        {"no entry: every amount zero",
         [this](AllocationGridModel& m) {
             // The group is present and has both subjects, so the grid passes as complete; only
             // its amount is zero. The refusal therefore comes later, when no entry results, and
             // is mere information instead of an error.
             AllocationGrid grid(GridLayout::D, {{7, u"基本工资"_s}});
             GridRow row;
             row.department = u"01"_s;
             row.person = u"0001"_s;
             row.groups = {{true, {}, {}, {}, u"660201"_s, u"221101"_s}};
             grid.appendRow(row);
             m.setGrid(stamped(grid));
         },
         {}, ::testing::Eq(u"无可制单数据！"_s), Icon::Information, u"工资管理系统"_s},
        {"an empty grid", [](AllocationGridModel&) {}, {}, ::testing::Eq(u"无数据，不能制单。  "_s), Icon::Critical,
         u"工资管理"_s},
        {"an incomplete grid",
         [this](AllocationGridModel& m) {
             compute(m, 1, "100");
             // One emptied cell makes the whole grid incomplete, although its other rows could be
             // made.
             m.setData(m.index(1, 5), QString());
         },
         {}, ::testing::Eq(u"数据不完整，不能制单！"_s), Icon::Critical, u"工资管理"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.told.clear();
        AllocationGridModel model;
        c.arrange(model);
        // Read after the arrangement and right before the making, so that the comparison covers
        // the making alone.
        const qint64 before = counter();
        EXPECT_NE(make(handOver(model, 1, u"工资分摊"_s, "100")), Outcome::Shown);
        ASSERT_EQ(notifier.told.size(), 1);
        EXPECT_THAT(notifier.told[0].text, c.text);
        EXPECT_EQ(notifier.told[0].icon, c.icon);
        EXPECT_EQ(notifier.told[0].title, c.title);
        expectNothingWritten(before);
        // The cases share one database, so a trigger or a changed subject left behind would fail
        // the next case for the wrong reason. Cases that change only the model have no undo.
        if (c.undo)
            c.undo();
    }
}

TEST_P(VoucherMakingTest, RowsCarryIdsTheRatioAndOnlyTheDetailAsked)
{
    // Two persons share a name within department 01, and 03 shares its name with 01, so anything
    // grouped or looked up by name would merge what must stay apart.
    builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000}, {u"奖金"_s, 200}})
        .person(u"0004"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 500}})
        .department(u"03"_s, u"办公室"_s)
        .person(u"0005"_s, u"赵六"_s, u"03"_s, 1, {{u"基本工资"_s, 700}});
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    type(1, u"工资分摊"_s, "100");
    type(2, u"福利费"_s, "14");
    for (int t : {1, 2})
        for (const QString& d : {u"01"_s, u"03"_s})
            for (int item : {7, 8})
                compose(t, d, 1, item, u"660201"_s, u"221101"_s);
    remember(u"BM01"_s);
    remember(u"BM03"_s);
    struct Case
    {
        const char* name;
        int type;
        const char* ratio;
        int style;
        bool detail;
        QStringList rows; // dept person grade item base rate amount
    };
    // A ratio of 14 is stored as the rate 0.14: 1000.00 gives 140.00. An item a person has no
    // amount in writes no row. Without detail the items are added up, 1000 + 200 = 1200.00 and
    // 168.00 of it, but there is still one row per person, with the person left NULL.
    const Case cases[] = {
        {"to persons with detail, ratio 100",
         1,
         "100",
         1,
         true,
         {u"01 0001 1 7 1000.00 1 1000.00"_s, u"01 0001 1 8 200.00 1 200.00"_s, u"01 0004 1 7 500.00 1 500.00"_s,
          u"03 0005 1 7 700.00 1 700.00"_s}},
        {"to persons with detail, ratio 14",
         2,
         "14",
         1,
         true,
         {u"01 0001 1 7 1000.00 0.14 140.00"_s, u"01 0001 1 8 200.00 0.14 28.00"_s,
          u"01 0004 1 7 500.00 0.14 70.00"_s, u"03 0005 1 7 700.00 0.14 98.00"_s}},
        {"to persons without detail: no person, no item",
         2,
         "14",
         1,
         false,
         {u"01 - 1 - 1200.00 0.14 168.00"_s, u"01 - 1 - 500.00 0.14 70.00"_s, u"03 - 1 - 700.00 0.14 98.00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(u"DELETE FROM WA_WjFT"_s);
        AllocationGridModel model;
        compute(model, c.type, c.ratio, c.style, c.detail);
        // Without detail the operator gives the one group its subjects.
        if (!c.detail)
            model.setSubjectsInTheSameDept(0, 6, u"660201"_s, u"221101"_s, 1, 2);
        VoucherHandOver h = handOver(model, c.type, c.type == 1 ? u"工资分摊"_s : u"福利费"_s, c.ratio, c.style);
        // handOver() sets detail to true, so it has to be brought in line with the way the grid
        // was computed.
        h.detail = c.detail;
        QStringList rows;
        ASSERT_EQ(make(h,
                       [&](voucher::VoucherService&) {
                           for (const auto& r :
                                db().rows(u"SELECT cDept_Num, cPsn_Num, iPsnGrd_id, cWjItem_id, yWj_sum, iRate, "
                                          "yJT_money, iYear, iMonth, iAccMonth, iJT_id FROM WA_WjFT ORDER BY iId"_s)
                                    .valueOr()) {
                               const auto text = [](const QVariant& v) { return v.isNull() ? u"-"_s : v.toString(); };
                               rows << u"%1 %2 %3 %4 %5 %6 %7"_s.arg(
                                   text(r[0]), text(r[1]), text(r[2]), text(r[3]),
                                   Decimal::fromVariant(r[4])->toString(2), Decimal::fromVariant(r[5])->toString(),
                                   Decimal::fromVariant(r[6])->toString(2));
                               EXPECT_EQ(r[7].toInt(), 2024);
                               EXPECT_EQ(r[8].toInt(), 3);
                               EXPECT_EQ(r[9].toInt(), 3);
                               EXPECT_EQ(r[10].toInt(), c.type);
                           }
                       }),
                  Outcome::Shown)
            << toldTexts().join(u'|').toStdString();
        EXPECT_EQ(rows, c.rows);
    }
    // Two departments named 办公室 and two persons named 张三 keep their own
    // codes and numbers in the staged lines as well.
    AllocationGridModel model;
    compute(model, 1, "100");
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100")), Outcome::Shown);
    // Each row stages its debit and then its credit, so the debits alone have the odd numbers.
    EXPECT_EQ(staged.filter(u" D "_s),
              (QStringList{u"1 D 1000.00 01 0001 办公室-张三-工资分摊"_s, u"3 D 200.00 01 0001 办公室-张三-工资分摊"_s,
                           u"5 D 500.00 01 0004 办公室-张三-工资分摊"_s, u"7 D 700.00 03 0005 办公室-赵六-工资分摊"_s}));
}

TEST_P(VoucherMakingTest, ADepartmentMadeUnderAnotherLinkIsLeftOut)
{
    threePersons(u"660201"_s);
    // Gives department 02 a row of type 1 in period 3 under link 77, as an earlier making would
    // have left it.
    made(u"77"_s, u"02"_s, 1, 3);
    AllocationGridModel model;
    compute(model, 1, "100");
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100")), Outcome::Shown);
    // Two persons of department 01 with two lines each; 02 must not be booked a second time.
    EXPECT_EQ(staged.size(), 4);
    EXPECT_TRUE(staged.filter(u" 02 "_s).isEmpty());
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid = '77'"_s), 1) << "the other link's rows stay";
}

TEST_P(VoucherMakingTest, ALongTypeNameIsCutInTheVoucherButNotInTheDigest)
{
    // 11 double-byte characters: 22 bytes, the last 4 go.
    const QString name = u"一二三四五六七八九十壹"_s;
    threePersons(u"660201"_s);
    // The name is changed in the table too, because the batch below reads its names from there and
    // not from the hand-over.
    exec(u"UPDATE WA_FTName SET cJT_Name = ?"_s, {name});
    AllocationGridModel model;
    compute(model, 1, "100");
    QStringList business;
    const auto read = [&](voucher::VoucherService& s) { business << s.head(0).business; };
    ASSERT_EQ(make(handOver(model, 1, name, "100"), read), Outcome::Shown);
    // 22 bytes less 4 leaves 18, which is nine characters: the cut counts bytes at two per
    // character and splits none.
    EXPECT_EQ(business.value(0), u"一二三四五六七八九"_s);
    EXPECT_TRUE(staged.value(0).endsWith(u"办公室-张三-"_s + name));

    VoucherHandOver h = handOver(model, 1, name, "100");
    h.batch = true;
    h.types = store.types(u"001"_s).valueOr();
    // The first voucher was not saved, so its rows are gone and the same grid can be made again.
    ASSERT_EQ(make(h, read), Outcome::Shown);
    EXPECT_EQ(business.value(1), name) << "a batch keeps the whole name";
}

// Clears every flag but the one that gives each subject its kind: bdept of 660201 and bperson of
// 221101 stay. In SQL a comparison of NULL with 0 is not true, so a select that tested the flags
// as they are would lose these rows without an error.
TEST_P(VoucherMakingTest, NullFlagsActAsNone)
{
    threePersons(u"660201"_s);
    exec(u"UPDATE Code SET bperson = NULL, bcus = NULL, bsup = NULL, bitem = NULL WHERE ccode = '660201'"_s);
    exec(u"UPDATE Code SET bcus = NULL, bsup = NULL, bitem = NULL, bdept = NULL WHERE ccode = '221101'"_s);
    AllocationGridModel model;
    compute(model, 1, "100");
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100", 1, true)), Outcome::Shown);
    EXPECT_EQ(staged.value(0), u"1 D 8000.00 01 - 办公室-工资分摊"_s);
    EXPECT_EQ(staged.size(), 5);
}

TEST_P(VoucherMakingTest, ABatchMakesEachTypeNotMadeYetInTypeOrder)
{
    threePersons(u"660201"_s);
    type(2, u"福利费"_s, "14");
    type(3, u"工会经费"_s, "2");
    type(4, u"教育经费"_s, "1.5");
    for (int t : {2, 3, 4}) {
        compose(t, u"01"_s, 1, 7, u"660201"_s, t == 3 ? QString() : u"221101"_s);
        compose(t, u"02"_s, 1, 7, u"660201"_s, t == 3 ? QString() : u"221101"_s);
    }
    // Type 1 is made already this month; type 3 has no credit subject; types 2
    // and 4: one merged, one plain.
    made(u"50"_s, u"01"_s, 1, 3);
    // Sets the merge flag in the type's row only; the hand-over stays unmerged. A row of
    // department 01 alone is enough for the batch to leave type 1 out altogether, where a single
    // making would leave out just that department.
    exec(u"UPDATE WA_FTName SET bKMHB = 1 WHERE iJT_id = 4"_s);
    AllocationGridModel model;
    compute(model, 1, "100");
    VoucherHandOver h = handOver(model, 1, u"工资分摊"_s, "100");
    h.batch = true;
    h.types = store.types(u"001"_s).valueOr();
    QStringList links;
    // The hand-over names type 1, but a batch goes by h.types. Type 3 is passed over without a
    // word as long as another type can be made. Type 2 takes 14 %, 700.00 of 5000; type 4 takes
    // 1.5 %, 75.00 and 45.00, which merge into a debit of 120.00.
    ASSERT_EQ(make(h,
                   [&](voucher::VoucherService& s) {
                       links = s.links();
                       s.save(0);
                   }),
              Outcome::Shown)
        << toldTexts().join(u'|').toStdString();
    EXPECT_TRUE(notifier.told.isEmpty());
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(staged,
              (QStringList{u"1 D 700.00 01 0001 办公室-张三-福利费"_s, u"2 C 700.00 01 0001 办公室-张三-福利费"_s,
                           u"3 D 420.00 01 0002 办公室-李四-福利费"_s, u"4 C 420.00 01 0002 办公室-李四-福利费"_s,
                           u"5 D 140.00 02 0003 生产部-王五-福利费"_s, u"6 C 140.00 02 0003 生产部-王五-福利费"_s,
                           u"1 D 120.00 01 - 办公室-教育经费"_s, u"2 D 15.00 02 - 生产部-教育经费"_s,
                           u"3 C 75.00 01 0001 办公室-张三-教育经费"_s, u"4 C 45.00 01 0002 办公室-李四-教育经费"_s,
                           u"5 C 15.00 02 0003 生产部-王五-教育经费"_s}));
    // The last type written to the table, whether or not its voucher was then saved: type 4 was
    // not.
    EXPECT_EQ(lastWritten, 4);
    // Only the first voucher was saved: the second type's rows are gone and the
    // next batch offers it again, alone.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE iJT_id = 2"_s), 3);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE iJT_id = 4"_s), 0);
    // The same hand-over serves again, since the batch looks up in the database which types are
    // made.
    ASSERT_EQ(make(h, saveAll), Outcome::Shown);
    EXPECT_EQ(staged.size(), 5);
    EXPECT_TRUE(staged.value(0).endsWith(u"教育经费"_s));

    // Everything made: said so; with only an incomplete type left, that.
    EXPECT_EQ(make(h), Outcome::Refused);
    // Only type 3 is unmade now, so its missing credit subject is no longer passed over but
    // becomes the answer.
    EXPECT_EQ(notifier.told.value(0).text, u"数据不完整，不能制单！"_s);
    exec(u"DELETE FROM WA_FTName WHERE iJT_id = 3"_s);
    notifier.told.clear();
    // The hand-over holds the list of types it was given, so the deleted type stays in it until
    // the list is read again.
    h.types = store.types(u"001"_s).valueOr();
    EXPECT_EQ(make(h), Outcome::Refused);
    ASSERT_EQ(notifier.told.size(), 1);
    EXPECT_EQ(notifier.told[0].text, u"当前所有费用分摊都已制单完毕！"_s);
    EXPECT_EQ(notifier.told[0].icon, Icon::Information);
}

// The highest link has to be found as a number and over both tables: 12 from the ledger. As text
// "9" would come after "12", and "x", which is no number, must not count.
TEST_P(VoucherMakingTest, TheCounterGoesOnFromTheHighestLinkOfRowsAndLedger)
{
    made(u"9"_s, u"01"_s, 1, 3);
    made(u"10"_s, u"01"_s, 1, 3);
    wj::test::LedgerBuilder ledger(db());
    ledger.voucher(u"12"_s, 1).voucher(u"x"_s, 2);
    ASSERT_TRUE(ledger.ok()) << ledger.error().toStdString();
    // The counter takes its start from the existing links when it is created, so the one the
    // fixture brought has to go first.
    exec(u"DROP TABLE WA_FTLinkSeq"_s);
    ASSERT_OK(createLinkCounter(db()));
    const Result<QStringList> links =
        db::withTransaction(db(), [&] { return vouchers.takeLinks(2); });
    ASSERT_OK(links);
    EXPECT_EQ(links.value(), (QStringList{u"13"_s, u"14"_s}));
    // A rolled-back transaction gives its ids back.
    {
        // The transaction is left without a commit, which rolls it back. The five links taken in
        // it are returned, and the counter reads 14 again and not 19.
        db::Transaction tx(db());
        ASSERT_OK(vouchers.takeLinks(5));
    }
    EXPECT_EQ(counter(), 14);
}

// Lets two threads make and save four vouchers each at the same time. What they share is the
// database, where both the link counter and the next voucher number are contended.
TEST_P(VoucherMakingTest, TwoRunsOnTwoConnectionsNeverShareALinkOrANumber)
{
    // Two categories' worth of work in one category: types 1 and 2 over the
    // same persons, one run each.
    threePersons(u"660201"_s);
    type(2, u"福利费"_s, "14");
    compose(2, u"01"_s, 1, 7, u"660201"_s, u"221101"_s);
    compose(2, u"02"_s, 1, 7, u"660201"_s, u"221101"_s);
    // The threads use VoucherMaking directly and not the fixture's make(), which would mark the
    // month itself. Marking it once before they start keeps the month unchanged while they run.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    constexpr int kRounds = 4;
    std::array<QStringList, 2> links;
    std::array<QList<int>, 2> numbers;
    std::array<QString, 2> failures;
    // Each thread opens its own connection, as Qt allows a connection to be used only in the
    // thread that created it. It writes just its own slot of each array, so no lock is needed, and
    // its failure is kept as text and checked after the join.
    const auto work = [&](int who) {
        db::SuiteDatabase own;
        if (!scratch().open(own)) {
            failures[who] = own.lastError();
            return;
        }
        AllocationStore ownStore(own);
        VoucherRunState ownRun;
        ownRun.self.id = who == 0 ? u"A"_s : u"B"_s;
        // Takes every other run for live, so that neither thread's clean-up removes the pending
        // link of the other.
        ownRun.isLive = [](const QString&) { return true; };
        TellingNotifier told;
        for (int round = 0; round < kRounds; ++round) {
            AllocationGridModel model;
            AllocationRun allocation(ownStore, context());
            allocation.run(request(who + 1, who == 0 ? "100" : "14", 1, true), model);
            VoucherHandOver h = handOver(model, who + 1, who == 0 ? u"工资分摊"_s : u"福利费"_s,
                                         who == 0 ? "100" : "14");
            VoucherMaking::Hooks hooks;
            // Saved, then voided by hand, so that the type can be made again.
            hooks.showVouchers = [&](voucher::VoucherService& s) {
                links[who] << s.links();
                numbers[who] << s.save(0).number;
                own.execute(u"UPDATE WA_WjFT SET cRedFlag = '1' WHERE cPZid = ?"_s, {s.head(0).link});
            };
            VoucherMaking making(ownStore, this->making(), ownRun, told, hooks);
            if (making.make(h) != Outcome::Shown) {
                failures[who] = told.told.isEmpty() ? u"not shown"_s : told.told.first().text;
                return;
            }
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    ASSERT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
    ASSERT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
    QStringList allLinks = links[0] + links[1];
    QList<int> allNumbers = numbers[0] + numbers[1];
    // Links have to be distinct but may have gaps; nothing is asked of their order.
    EXPECT_EQ(QSet<QString>(allLinks.cbegin(), allLinks.cend()).size(), 2 * kRounds);
    std::sort(allNumbers.begin(), allNumbers.end());
    // Eight distinct numbers with 1 as the lowest and 8 as the highest can only be 1 to 8, so no
    // number was given twice and none was skipped.
    EXPECT_EQ(allNumbers.first(), 1);
    EXPECT_EQ(allNumbers.last(), 2 * kRounds);
    EXPECT_EQ(QSet<int>(allNumbers.cbegin(), allNumbers.cend()).size(), 2 * kRounds);
}

// Another workstation's clean-up judged this run dead while its dialog was
// open (a lost connection, say) and removed its pending link and rows: the
// save is refused in its transaction, nothing booked.
TEST_P(VoucherMakingTest, AVoucherOfACleanedRunIsNotSaved)
{
    threePersons(u"660201"_s);
    AllocationGridModel model;
    compute(model, 1, "100");
    // A second connection plays the other workstation. Its deletion is committed before the save
    // begins, so the save meets a finished clean-up and not a lock.
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other)) << other.lastError().toStdString();
    VoucherStore otherLinks(other);
    voucher::VoucherService::SaveOutcome saved;
    qint64 counterInDialog = -1;
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100"),
                   [&](voucher::VoucherService& s) {
                       counterInDialog = counter();
                       ASSERT_OK(db::withTransaction(other, [&] { return otherLinks.dropRuns({u"A"_s}); }));
                       EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT"_s), 0);
                       // The rows are gone while the staged lines were still offered in the
                       // dialog. Saving them would book a voucher without allocation rows, so the
                       // save has to notice and refuse.
                       saved = s.save(0);
                       EXPECT_FALSE(s.head(0).saved);
                   }),
              Outcome::Shown);
    EXPECT_EQ(saved.result, voucher::VoucherService::Saved::Refused);
    EXPECT_EQ(saved.message(), u"本次制单已失效，请重新制单！"_s);
    EXPECT_EQ(saved.title, u"工资分摊"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_accvouch"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTPending"_s), 0);
    // The refused save neither takes a link nor gives back the one the run already used.
    EXPECT_EQ(counter(), counterInDialog);

    // Made again, it books as the first voucher of the period.
    int number = 0;
    ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100"),
                   [&](voucher::VoucherService& s) { number = s.save(0).number; }),
              Outcome::Shown);
    // The refused save used up no voucher number either, so the period begins with 1.
    EXPECT_EQ(number, 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cRedFlag IS NULL"_s), 3);
}

TEST_P(VoucherMakingTest, TheCleanUpRemovesDeadAndIdleRunsLinksOnly)
{
    // Inside this loop the name run means the tag of the pair and hides the fixture's run. Link 4
    // carries the tag A of this very run.
    for (const auto& [link, run] : {std::pair{u"1"_s, u"dead"_s}, std::pair{u"2"_s, u"dead"_s},
                                    std::pair{u"3"_s, u"live"_s}, std::pair{u"4"_s, u"A"_s},
                                    std::pair{u"5"_s, u"unknown"_s}}) {
        made(link, u"01"_s, 1, 3);
        ASSERT_OK(vouchers.addPending({link}, u"001"_s, {run, u"乙"_s, 1, {}}));
    }
    // The fixture's isLive answers yes for both sets, so a run that cannot be judged is spared
    // like a live one. Tag A is in neither; only its open dialog protects it.
    liveRuns << u"live"_s;
    unknownRuns << u"unknown"_s;
    // Link 2 was saved before its run died.
    wj::test::LedgerBuilder(db()).voucher(u"2"_s, 1);

    run.dialogOpen = true;
    ASSERT_OK(cleanUpPendingLinks(vouchers, run));
    // The pending mark of link 2 goes with its dead run, but its row stays because the ledger has
    // the voucher. Link 1 was never booked and loses both.
    EXPECT_EQ(vouchers.pendingRuns().valueOr(), (QStringList{u"A"_s, u"live"_s, u"unknown"_s}));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid = '1'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid = '2'"_s), 1) << "the ledger holds it";
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid IN ('3', '4', '5')"_s), 3);

    // With its dialog closed this run's own go too.
    run.dialogOpen = false;
    // A run without a dialog has nothing left to save, so whatever is still pending under its own
    // tag is a leftover and is removed, link 4 with its row.
    ASSERT_OK(cleanUpPendingLinks(vouchers, run));
    EXPECT_EQ(vouchers.pendingRuns().valueOr(), (QStringList{u"live"_s, u"unknown"_s}));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjFT WHERE cPZid = '4'"_s), 0);
}

WJ_INSTANTIATE_DB_TEST(VoucherMakingTest);

} // namespace
} // namespace wj::allocation::test
