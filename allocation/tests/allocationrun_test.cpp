/*
 * Runs whole allocations against the database and checks the grid they leave: its layout, colours,
 * selection of rows, conversion, rights and failures, and the display of vouchers already stored.
 * Each test plants rows with the fixture's helpers and calls run, which builds an AllocationRun
 * over the shared store and fills the shared model. The test then compares the model with expected
 * text and reads further results from lastRun. The model outlives a single run, so the order of
 * runs inside a test matters where the grid of an earlier one is expected to remain or to be gone.
 */
#include "allocation/tests/allocationfixture.h"

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

using Outcome = AllocationRun::Outcome;

class AllocationRunTest : public AllocationTest
{
protected:
    // A context without a grade counts as not given and is replaced by the fixture's. The
    // AllocationRun ends with this function, so what it reports besides the outcome is copied into
    // lastRun first.
    Outcome run(const AllocationRequest& r, RunContext c = {})
    {
        if (c.grade.isEmpty())
            c = context();
        AllocationRun allocation(store, std::move(c));
        const Outcome o = allocation.run(r, model);
        lastRun = {allocation.bWjItset(), allocation.refusedItem(), allocation.currency(), allocation.error()};
        return o;
    }
    QStringList rows() const { return shown(model.grid()); }
    // The results query of March 2024 over 基本工资.
    static ResultQuery basicPay(int style = 0, const QString& linkId = {})
    {
        // With an empty linkId the query goes by the remembered departments, with a link id by the
        // departments of that voucher.
        ResultQuery q;
        q.grade = u"001"_s;
        q.year = 2024;
        q.month = 3;
        q.style = style;
        q.linkId = linkId;
        q.items = {{7, u"基本工资"_s, 2}};
        return q;
    }

    // What the latest run reported besides its outcome. Each call of run replaces all four values;
    // bWjItset turns false when the type has no composition.
    struct Last
    {
        bool bWjItset = true;
        QString refusedItem;
        QString currency;
        Error error;
    };

    // The store is bound to db() when the test object is constructed, which is before SetUp
    // creates the tables, so it is first used in the test body.
    AllocationStore store{db()};
    AllocationGridModel model;
    Last lastRun;
};

TEST_P(AllocationRunTest, TheWelfareTypeByDepartmentsInEachLayout)
{
    welfare();
    // A ratio just under 100 has to keep the five-column group; the three-column group without
    // base and ratio belongs to exactly 100.
    type(3, u"测试"_s, "99.999");
    compose(3, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);

    struct Case
    {
        const char* name;
        AllocationRequest request;
        QStringList captions;
        QStringList rows;
        QList<int> empty;
        QStringList groups;
    };
    const QStringList five = {u"计提基数"_s, u"计提比例"_s, u"计提金额"_s, u"借方科目"_s, u"贷方科目"_s};
    const QStringList three = {u"分配金额"_s, u"借方科目"_s, u"贷方科目"_s};
    const QStringList lead = {u"部门名称"_s, u"人员类别"_s};
    // The base times the ratio gives the amount: 30000 at 14 % is 4200. 奖金 is composed but has no
    // figure to show, so its columns exist and are listed as empty. Without detail no single item
    // stands behind a row, so both subjects stay blank, and the group is captioned 工资分摊 although
    // the type is 福利费.
    const Case cases[] = {
        {"detail",
         request(2, "14"),
         lead + five + five,
         {u"办公室|管理人员|10000.00|14.00%|1400.00|660201|221102|||||"_s,
          u"一车间|工人|30000.00|14.00%|4200.00|500101|221102|||||"_s},
         {7, 8, 9, 10, 11},
         {u"基本工资"_s, u"奖金"_s}},
        {"no detail",
         request(2, "14", 0, false),
         lead + five,
         {u"办公室|管理人员|10000.00|14.00%|1400.00||"_s, u"一车间|工人|30000.00|14.00%|4200.00||"_s},
         {5, 6},
         {u"工资分摊"_s}},
        {"ratio 100",
         request(1, "100"),
         lead + three + three,
         {u"办公室|管理人员|10000.00|660201|221102|||"_s, u"一车间|工人|30000.00|500101|221102|||"_s},
         {5, 6, 7},
         {u"基本工资"_s, u"奖金"_s}},
        {"ratio 99.999",
         request(3, "99.999"),
         lead + five,
         {u"办公室|管理人员|10000.00|99.999%|9999.90|660201|221102"_s},
         {},
         {u"基本工资"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(c.request), Outcome::Done) << lastRun.error.text().toStdString();
        EXPECT_EQ(captions(model.grid()), c.captions);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(model.grid().emptyColumns(), c.empty);
        QStringList groups;
        for (const GridGroup& g : model.grid().groups())
            groups << g.caption;
        EXPECT_EQ(groups, c.groups);
    }
}

TEST_P(AllocationRunTest, RowsCarryTheirIdsColoursAndWidths)
{
    welfare();
    made(u"5"_s, u"0201"_s, 2, 3);
    ASSERT_EQ(run(request(2, "14")), Outcome::Done);
    ASSERT_EQ(model.rowCount(), 2);
    const auto at = [this](int r, int c, int role) { return model.data(model.index(r, c), role); };
    // Qt::UserRole gives the ids behind the texts: the department code in column 0, the person
    // category in column 1, the item in the columns of a group. Columns 7 to 11 belong to 奖金, so
    // cell and header answer 8 there even though the group is blank.
    EXPECT_EQ(at(0, 0, Qt::UserRole).toString(), u"01"_s);
    EXPECT_EQ(at(1, 1, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(at(1, 4, Qt::UserRole).toInt(), 7);
    EXPECT_EQ(at(1, 9, Qt::UserRole).toInt(), 8);
    EXPECT_EQ(model.headerData(7, Qt::Horizontal, Qt::UserRole).toInt(), 8);

    // 一车间 has a live voucher row of the type and month: light green from the first amount column.
    EXPECT_FALSE(at(1, 1, Qt::BackgroundRole).isValid());
    // The mark covers the subject cells too, so a made row does not show the subject colour that
    // row 0 has in columns 5 and 6.
    for (int c = 2; c < 12; ++c)
        EXPECT_EQ(at(1, c, Qt::BackgroundRole).value<QColor>(), AllocationGridModel::kMadeColor) << c;
    EXPECT_FALSE(at(0, 2, Qt::BackgroundRole).isValid());
    EXPECT_EQ(at(0, 5, Qt::BackgroundRole).value<QColor>(), AllocationGridModel::kSubjectColor);
    EXPECT_EQ(at(0, 6, Qt::BackgroundRole).value<QColor>(), AllocationGridModel::kSubjectColor);

    // Only subject cells take an edit, and none while the grid is read-only.
    EXPECT_TRUE(model.flags(model.index(0, 5)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 4)) & Qt::ItemIsEditable);
    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 5)) & Qt::ItemIsEditable);
    EXPECT_EQ(at(0, 2, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);

    QList<int> widths;
    for (const GridColumn& c : model.grid().columns())
        widths << c.widthTwips;
    EXPECT_EQ(widths, (QList<int>{2200, 2200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200}));
}

TEST_P(AllocationRunTest, MarksFollowLiveRowsOnlyAndCoverEveryPersonOfADepartment)
{
    welfare();
    builder->person(u"001"_s, u"张三"_s, u"0201"_s, 2, {{u"基本工资"_s, 100}})
        .person(u"002"_s, u"李四"_s, u"0201"_s, 2, {{u"基本工资"_s, 200}})
        .person(u"003"_s, u"王五"_s, u"01"_s, 1, {{u"基本工资"_s, 300}});
    // Only voucher 7 counts: 8 and 9 carry a red flag and 10 is of type 1. Its single row marks
    // both persons of 0201, although it was stored with person category 1 and they are of category
    // 2, so the mark goes by department.
    made(u"7"_s, u"0201"_s, 2, 3);
    made(u"8"_s, u"01"_s, 2, 3, u"1"_s);
    made(u"9"_s, u"01"_s, 2, 3, u"11"_s);
    made(u"10"_s, u"01"_s, 1, 3); // another type
    ASSERT_EQ(run(request(2, "14", 1)), Outcome::Done);
    EXPECT_EQ(rows(), (QStringList{u"办公室|管理人员|王五|300.00|14.00%|42.00|660201|221102|||||"_s,
                                   u"一车间|工人|张三|100.00|14.00%|14.00|500101|221102|||||"_s,
                                   u"一车间|工人|李四|200.00|14.00%|28.00|500101|221102|||||"_s}));
    QList<bool> marks;
    for (const GridRow& r : model.grid().rows())
        marks << r.made;
    EXPECT_EQ(marks, (QList<bool>{false, true, true}));
    // With persons shown the figures begin at column 3, one further right than by departments, and
    // the mark begins with them.
    EXPECT_EQ(model.data(model.index(2, 3), Qt::BackgroundRole).value<QColor>(), AllocationGridModel::kMadeColor);
    EXPECT_FALSE(model.data(model.index(2, 2), Qt::BackgroundRole).isValid()) << "the person's name is not marked";
    EXPECT_EQ(model.data(model.index(1, 2), Qt::UserRole).toString(), u"001"_s);
}

TEST_P(AllocationRunTest, PersonsStoppedOrTransferredNeverAppearAndNullFlagsCountAsZero)
{
    welfare();
    builder->person(u"001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 100}})
        .stopped(u"002"_s, u"李四"_s, u"01"_s, 1)
        .transferred(u"003"_s, u"王五"_s, u"01"_s, 1)
        .nullFlag(u"004"_s, u"赵六"_s, u"01"_s, 1)
        // An unknown person category still reads, with an empty name.
        .person(u"005"_s, u"钱七"_s, u"01"_s, 3, {{u"基本工资"_s, 50}});
    // All three get the same pay, so 李四 and 王五 are missing because of their state and not for want
    // of a figure.
    exec(u"UPDATE WA_WjData SET F_7 = 10 WHERE cPsn_Num IN ('002', '003', '004')"_s);
    // In SQL a comparison with NULL is not true, so a plain test of this flag against 0 would drop
    // 赵六. He has to stay, with 14 % of 10.00, which is 1.40.
    exec(u"UPDATE WA_WjData SET bDCBZ = NULL WHERE cPsn_Num = '004'"_s);
    // Category 3 is composed but has no name in the month. The row needs the subjects given here
    // to appear at all; its name cell stays empty.
    compose(2, u"01"_s, 3, 7, u"660202"_s, u"221102"_s);
    ASSERT_EQ(run(request(2, "14", 1)), Outcome::Done);
    EXPECT_EQ(rows(), (QStringList{u"办公室|管理人员|张三|100.00|14.00%|14.00|660201|221102|||||"_s,
                                   u"办公室|管理人员|赵六|10.00|14.00%|1.40|660201|221102|||||"_s,
                                   u"办公室||钱七|50.00|14.00%|7.00|660202|221102|||||"_s}));
}

TEST_P(AllocationRunTest, OnlyTheOpenCategorysComposedRowsWithSubjectsAreShown)
{
    type(2, u"福利费"_s, "14");
    type(2, u"福利费"_s, "14", 1, u"002"_s);
    compose(2, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);
    // Category 002's type 2 composes 奖金 and the pair 0202/2: the results
    // query takes the pair (any category, any type), the subjects do not.
    compose(2, u"01"_s, 1, 8, u"660201"_s, u"221102"_s, u"002"_s);
    compose(2, u"0202"_s, 2, 8, u"500101"_s, u"221102"_s, u"002"_s);
    summary(u"01"_s, 1, 100, 50);
    summary(u"0202"_s, 2, 300, 60);
    summary(u"0201"_s, 1, 70, 0);
    remember(u"BM01"_s);
    remember(u"BM0202"_s);
    remember(u"BM0201"_s); // remembered, but 0201/1 is composed nowhere
    remember(u"BM09"_s);   // a department that is gone

    QStringList read;
    // The store is read on its own first, because the two steps filter differently: 0202 passes
    // this query and is dropped only in the run below, when no subject is found for it.
    ASSERT_OK(store.readResults(basicPay(), [&](const ResultRow& r) { read << r.department + u'/' + r.departmentName; }));
    EXPECT_EQ(read, (QStringList{u"01/办公室"_s, u"0202/二车间"_s}));

    ASSERT_EQ(run(request(2, "14")), Outcome::Done);
    EXPECT_EQ(captions(model.grid()).size(), 7) << "only the open category's item 基本工资 forms columns";
    EXPECT_EQ(rows(), QStringList{u"办公室|管理人员|100.00|14.00%|14.00|660201|221102"_s})
        << "0202 has no subject of this type: no row";
}

TEST_P(AllocationRunTest, ByLinkIdTheResultsAreThoseOfTheVouchersDepartments)
{
    welfare();
    builder->person(u"001"_s, u"张三"_s, u"0201"_s, 2, {{u"基本工资"_s, 100}})
        .person(u"002"_s, u"王五"_s, u"01"_s, 1, {{u"基本工资"_s, 300}})
        .person(u"003"_s, u"李四"_s, u"0202"_s, 2, {{u"基本工资"_s, 200}});
    // Voucher 7 holds 0201 and 0202 (not remembered, nor composed); 01 is
    // remembered but in another voucher.
    made(u"7"_s, u"0201"_s, 2, 3);
    made(u"7"_s, u"0202"_s, 2, 3);
    made(u"8"_s, u"01"_s, 2, 3);
    // 0202 has figures in both styles, 5000 and 200, and lies in voucher 7, yet it stays out
    // because no type composes it. 01 is composed but lies in another voucher.
    for (int style : {0, 1}) {
        QStringList read;
        ASSERT_OK(store.readResults(basicPay(style, u"7"_s), [&](const ResultRow& r) {
            // The values follow the order of the query's items, so index 0 is 基本工资. It is
            // dereferenced, so a row without that figure may not turn up here. By departments the
            // person's name is empty, hence the two slashes in a row.
            read << r.department + u'/' + r.personName + u'/' + r.values[0]->toString(2);
        }));
        EXPECT_EQ(read, QStringList{style == 0 ? u"0201//30000.00"_s : u"0201/张三/100.00"_s}) << style;
    }
}

// Two types may compose the same department, category and item with
// subjects of their own: each allocation reads its own type's.
TEST_P(AllocationRunTest, EachTypeTakesTheSubjectsOfItsOwnComposition)
{
    type(1, u"工资分摊"_s, "100");
    type(2, u"福利费"_s, "14");
    compose(1, u"01"_s, 1, 7, u"660201"_s, u"221101"_s);
    compose(2, u"01"_s, 1, 7, u"660202"_s, u"221102"_s);
    compose(2, u"0201"_s, 2, 7, u"500101"_s, u"221102"_s);
    compose(1, u"0202"_s, 2, 7, u"500102"_s, u"221101"_s);
    summary(u"01"_s, 1, 1000, 0);
    summary(u"0202"_s, 2, 300, 0);
    remember(u"BM01"_s);
    remember(u"BM0202"_s);

    for (int t : {1, 2}) {
        const Result<QList<CompositionSubject>> subjects = store.compositionSubjects(u"001"_s, t);
        ASSERT_OK(subjects);
        QStringList read;
        for (const CompositionSubject& s : subjects.value())
            read << u"%1/%2/%3/%4"_s.arg(s.typeId).arg(s.department).arg(s.personGrade).arg(s.debit);
        // Sorted so that the comparison does not depend on the order in which the store returns
        // the subjects.
        read.sort();
        EXPECT_EQ(read, t == 1 ? (QStringList{u"1/01/1/660201"_s, u"1/0202/2/500102"_s})
                               : (QStringList{u"2/01/1/660202"_s, u"2/0201/2/500101"_s}));
    }

    // Both types compose 01 with the same category and item, so a lookup that left out the type
    // could put 660201 on this row instead of 660202. Type 2 composes 0201 as well, but without a
    // summary it yields no row.
    ASSERT_EQ(run(request(2, "14")), Outcome::Done) << lastRun.error.text().toStdString();
    EXPECT_EQ(rows(), QStringList{u"办公室|管理人员|1000.00|14.00%|140.00|660202|221102"_s})
        << "0202 is composed by type 1 only";
    ASSERT_EQ(run(request(1, "100")), Outcome::Done);
    EXPECT_EQ(rows(), (QStringList{u"办公室|管理人员|1000.00|660201|221101"_s, u"二车间|工人|300.00|500102|221101"_s}));
}

TEST_P(AllocationRunTest, NumbersFollowTheFormatsAndTheCurrency)
{
    struct Format
    {
        const char* value;
        QString amount;
    };
    // Halves round away from zero, on the negative side too: -1.005 becomes -1.01. The values have
    // to be exact decimals, since 2.675 as a double lies slightly below the half and would give
    // 2.67.
    for (const Format& f : {Format{"2.675", u"2.68"_s}, Format{"0.005", u"0.01"_s}, Format{"0.5", u"0.50"_s},
                            Format{"-1.005", u"-1.01"_s}, Format{"1234567.891", u"1234567.89"_s}})
        EXPECT_EQ(formatAmount(dec(f.value)), f.amount) << f.value;
    // A ratio shows at least two decimals and keeps any further ones, so 12.1 is padded and 12.125
    // is not cut.
    for (const Format& f : {Format{"14", u"14.00%"_s}, Format{"12.1", u"12.10%"_s}, Format{"12.125", u"12.125%"_s}})
        EXPECT_EQ(formatRatio(dec(f.value)), f.amount) << f.value;

    type(2, u"福利费"_s, "14");
    compose(2, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);
    summary(u"01"_s, 1, 1000, 0);
    remember(u"BM01"_s);
    // The table names no currency: the rate of category and month serves whichever one the context
    // chooses. If February's 5 were taken for March, 1000 would show as 5000.00 instead of
    // 6500.00.
    exec(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', '2024.02', 5), "
         "('001', '2024.03', 6.5)"_s);
    struct Case
    {
        QString money;
        QString row;
    };
    // 美元 multiplies, 日元 divides; the amount comes from the unrounded base.
    for (const Case& c : {Case{u"美元 USD"_s, u"办公室|管理人员|6500.00|14.00%|910.00|660201|221102"_s},
                          Case{u"日元 JPY"_s, u"办公室|管理人员|153.85|14.00%|21.54|660201|221102"_s}}) {
        // For 日元, 1000 / 6.5 is 153.846..., shown as 153.85, and 14 % of that is 21.538..., shown
        // as 21.54.
        RunContext foreign = context();
        foreign.money = c.money;
        ASSERT_EQ(run(request(2, "14"), foreign), Outcome::Done) << lastRun.error.text().toStdString();
        EXPECT_EQ(rows(), QStringList{c.row});
    }
    // The rows voucher making stores are the shown ones.
    EXPECT_EQ(model.grid().row(0).groups[0].base, dec("153.85"));
    EXPECT_EQ(model.grid().row(0).groups[0].amount, dec("21.54"));

    // An earlier accrual month still converts at the business month's rate.
    summary(u"01"_s, 1, 2000, 0, 2);
    RunContext foreign = context();
    foreign.money = u"美元 USD"_s;
    AllocationRequest february = request(2, "14");
    // The summary of February holds 2000, which at March's 6.5 gives 13000.00. February's own rate
    // of 5 would give 10000.00.
    february.month = 2;
    ASSERT_EQ(run(february, foreign), Outcome::Done);
    EXPECT_EQ(rows(), QStringList{u"办公室|管理人员|13000.00|14.00%|1820.00|660201|221102"_s});

    // Without the category's rate of the month, the suite's monthly rate (kind 2) of the month.
    exec(u"DELETE FROM WA_currency WHERE cHLDate = '2024.03'"_s);
    for (const db::TableDef& t : suite::accountTables()) {
        if (t.name == u"exch"_s)
            ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
    }
    // Only the first row fits, being of kind 2 and period 3. The second differs in kind and the
    // third in period; they would give 8000.00 and 9000.00 instead of 7000.00.
    exec(u"INSERT INTO exch (cexch_name, itype, iperiod, nflat) VALUES ('美元', 2, 3, 7), ('美元', 1, 3, 8), "
         "('美元', 2, 4, 9)"_s);
    ASSERT_EQ(run(request(2, "14"), foreign), Outcome::Done);
    EXPECT_EQ(rows(), QStringList{u"办公室|管理人员|7000.00|14.00%|980.00|660201|221102"_s});

    // A currency the suite does not know stops the run: the header, no rows.
    foreign.money = u"欧元 EUR"_s;
    // 欧元 is not in foreigncurrency. The run reports the name alone, without the code EUR that
    // follows it in the context.
    EXPECT_EQ(run(request(2, "14"), foreign), Outcome::CurrencyMissing);
    EXPECT_EQ(lastRun.currency, u"欧元"_s);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.rowCount(), 0);

    // A dividing currency without a rate anywhere is refused, never divided by zero.
    foreign.money = u"日元 JPY"_s;
    // March's rate is deleted by now and exch holds rows of 美元 only. The category's rate of
    // February is still there, but it must not step in for the missing month.
    EXPECT_EQ(run(request(2, "14"), foreign), Outcome::Failed);
    EXPECT_EQ(lastRun.error.text(), u"当前币种[日元]的汇率为零，不能折算。"_s);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_P(AllocationRunTest, AnItemOfThreeDecimalsAndTheCollapsedGroups)
{
    builder->number(u"津贴"_s, 3);
    const int allowance = builder->itemId(u"津贴"_s);
    type(2, u"比例"_s, "50");
    type(3, u"教育经费"_s, "12.125");
    compose(2, u"01"_s, 1, allowance, u"660201"_s, u"221102"_s);
    for (int item : {7, 8})
        compose(3, u"01"_s, 1, item, u"660201"_s, u"221106"_s);
    remember(u"BM01"_s);
    summary(u"01"_s, 1, 600, 400);
    // The summary helper fills only items 7 and 8, so the third item's column, named after its id,
    // is set afterwards. Without a WHERE this reaches every summary row, which here is one.
    exec(u"UPDATE WA_WjHZB SET FG_"_s + QString::number(allowance) + u" = 1.006"_s);
    ASSERT_EQ(run(request(2, "50")), Outcome::Done) << lastRun.error.text().toStdString();
    // The amount is taken from the unrounded figure: half of 1.006 is 0.503 and shows as 0.50.
    // Half of the displayed 1.01 would be 0.505 and show as 0.51.
    EXPECT_EQ(rows(), QStringList{u"办公室|管理人员|1.01|50.00%|0.50|660201|221102"_s});

    builder->person(u"001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 600}, {u"奖金"_s, 400}});
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        ASSERT_EQ(run(request(3, "12.125", style, false)), Outcome::Done);
        const QString lead = style == 0 ? u"办公室|管理人员|"_s : u"办公室|管理人员|张三|"_s;
        // Both items fold into one base, 600 + 400 = 1000, and 12.125 % of it is 121.25. The group
        // stands for no item of its own, so its subjects are blank and item holds no value.
        EXPECT_EQ(rows(), QStringList{lead + u"1000.00|12.125%|121.25||"_s});
        EXPECT_FALSE(model.grid().groups()[0].item.has_value());
    }
}

TEST_P(AllocationRunTest, ATypeWithoutCompositionLeavesTheGridAsItWas)
{
    welfare();
    type(4, u"空类型"_s, "10");
    ASSERT_EQ(run(request(2, "14")), Outcome::Done);
    const QStringList before = rows();
    // A type without composition must leave the model alone: the rows and twelve columns of type 2
    // remain. A refused item or a failed read, by contrast, leaves no rows.
    EXPECT_EQ(run(request(4, "10")), Outcome::NoComposition);
    EXPECT_FALSE(lastRun.bWjItset);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(model.columnCount(), 12);
}

TEST_P(AllocationRunTest, RightsLimitTheDepartmentsAndRefuseATypeWithAForeignItem)
{
    welfare();
    RunContext c = context();
    // Of the two remembered departments only the one within the rights is left; the outcome is
    // still Done.
    c.departments = shell::AuthList::departments({u"0201"_s});
    ASSERT_EQ(run(request(2, "14"), c), Outcome::Done);
    EXPECT_EQ(rows(), QStringList{u"一车间|工人|30000.00|14.00%|4200.00|500101|221102|||||"_s});

    // The right now covers 奖金 only. In a new allocation one hidden item refuses the whole type,
    // while the document of a stored voucher merely loses that item's columns.
    c.items = shell::AuthList::items({8});
    EXPECT_EQ(run(request(2, "14"), c), Outcome::ItemRefused);
    EXPECT_EQ(lastRun.refusedItem, u"基本工资"_s);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 12);
}

TEST_P(AllocationRunTest, ReadsTheYearOfTheCategoryAndReportsTheDatabasesReason)
{
    welfare();
    exec(u"UPDATE WA_WjHZB SET iYear = 2023"_s);
    // The summaries now lie in 2023, so a context of 2024 finds none. An empty result is no
    // failure: the run ends as Done with no rows.
    ASSERT_EQ(run(request(2, "14")), Outcome::Done);
    EXPECT_EQ(model.rowCount(), 0);
    RunContext lastYear = context();
    lastYear.year = 2023;
    ASSERT_EQ(run(request(2, "14"), lastYear), Outcome::Done);
    EXPECT_EQ(model.rowCount(), 2);

    // Type 2 is composed of item 8, so the results cannot be read once its column is gone. The
    // database's own reason has to arrive in the error's detail.
    ASSERT_TRUE(db().dropColumn(u"WA_WjHZB"_s, u"FG_8"_s));
    EXPECT_EQ(run(request(2, "14"), lastYear), Outcome::Failed);
    EXPECT_FALSE(lastRun.error.detail.isEmpty());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 12) << "the header stays";
}

TEST_P(AllocationRunTest, TheSourceDocumentShowsTheStoredAmounts)
{
    welfare();
    // A voucher made with item detail: the stored amount, not iRate × base.
    exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, "
         "yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id) VALUES "
         "('001', '3', '01', 1, 2, 2024, 3, 3, 10000, 0.14, 1400.01, '660201', '221102', 7), "
         "('001', '3', '0201', 2, 2, 2024, 3, 3, 500, 0.14, 70, '500101', '221102', 8)"_s);
    // One made without: layout E, a row per non-zero stored row.
    exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, "
         "yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName) VALUES "
         "('001', '4', '01', 1, 1, 2024, 3, 3, 123.45, 1, 123.45, '660201', '221101'), "
         "('001', '4', '0201', 2, 1, 2024, 3, 3, 0, 1, 0, '500101', '221101'), "
         "('001', '4', '0202', 2, 1, 2024, 3, 3, 67.8, 1, 67.8, '500101', '221101')"_s);
    RunContext foreign = context();
    foreign.money = u"美元 USD"_s; // stored amounts are never converted
    // With this rate in place a conversion would show: 10000.00 would turn into 65000.00.
    exec(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', '2024.03', 6.5)"_s);

    AllocationRequest withItems = request(2, "14");
    // A link id makes the run show a stored voucher instead of calculating from the summaries. The
    // stored 1400.01 tells the two apart, since a calculation would give 1400.00.
    withItems.linkId = u"3"_s;
    ASSERT_EQ(run(withItems, foreign), Outcome::Done) << lastRun.error.text().toStdString();
    EXPECT_EQ(rows(), (QStringList{u"办公室|管理人员|10000.00|14.00%|1400.01|660201|221102|||||"_s,
                                   u"一车间|工人||||||500.00|14.00%|70.00|500101|221102"_s}));

    AllocationRequest without = request(1, "100");
    without.linkId = u"4"_s;
    ASSERT_EQ(run(without, foreign), Outcome::Done);
    EXPECT_EQ(captions(model.grid()),
              (QStringList{u"部门名称"_s, u"人员类别"_s, u"分配金额"_s, u"借方科目"_s, u"贷方科目"_s}));
    EXPECT_EQ(model.grid().groups()[0].caption, u"工资分摊"_s);
    // The row of 0201 was stored with amount 0 and is left out. 0202 is neither composed nor
    // remembered, but a stored row needs neither to be shown.
    EXPECT_EQ(rows(), (QStringList{u"办公室|管理人员|123.45|660201|221101"_s,
                                   u"二车间|工人|67.80|500101|221101"_s}));
}

// A voucher's rows stay readable after their department or person category
// is deleted; the operator's rights leave out the rows and item columns
// outside them.
TEST_P(AllocationRunTest, TheSourceDocumentKeepsRowsWhoseNamesAreGoneAndChecksTheItemRights)
{
    welfare();
    exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, "
         "yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id) VALUES "
         "('001', '3', '01', 1, 2, 2024, 3, 3, 10000, 0.14, 1400, '660201', '221102', 7), "
         "('001', '3', '0201', 2, 2, 2024, 3, 3, 500, 0.14, 70, '500101', '221102', 8), "
         "('001', '3', '0202', 2, 2, 2024, 3, 3, 5000, 0.14, 700, '500101', '221102', 7)"_s);
    // The voucher rows hold codes and ids, while the names come from these two tables. Reading
    // that insisted on a match would lose the rows; instead 01 shows no department name, and 0201
    // and 0202 show no person category.
    exec(u"DELETE FROM Department WHERE cDepCode = '01'"_s);
    exec(u"DELETE FROM WA_grade WHERE iPsnGrd_id = 2"_s);
    AllocationRequest stored = request(2, "14");
    stored.linkId = u"3"_s;
    ASSERT_EQ(run(stored), Outcome::Done) << lastRun.error.text().toStdString();
    EXPECT_EQ(rows(), (QStringList{u"|管理人员|10000.00|14.00%|1400.00|660201|221102|||||"_s,
                                   u"一车间|||||||500.00|14.00%|70.00|500101|221102"_s,
                                   u"二车间||5000.00|14.00%|700.00|500101|221102|||||"_s}));

    // Department rights still limit what is shown.
    RunContext limited = context();
    limited.departments = shell::AuthList::departments({u"0202"_s});
    ASSERT_EQ(run(stored, limited), Outcome::Done);
    EXPECT_EQ(rows(), QStringList{u"二车间||5000.00|14.00%|700.00|500101|221102|||||"_s});

    // Items outside the rights lose their columns and amounts; with none of
    // the voucher's items left the document is refused.
    limited.departments = shell::AuthList::all();
    // Without item 7 the rows of 01 and 0202 have nothing left to show and go with its columns,
    // and 奖金 moves up to be the first group.
    limited.items = shell::AuthList::items({8});
    ASSERT_EQ(run(stored, limited), Outcome::Done);
    EXPECT_EQ(rows(), QStringList{u"一车间||500.00|14.00%|70.00|500101|221102"_s});
    // The voucher has no row of item 9, so nothing of it remains visible and the run names 基本工资 as
    // refused.
    limited.items = shell::AuthList::items({9});
    EXPECT_EQ(run(stored, limited), Outcome::ItemRefused);
    EXPECT_EQ(lastRun.refusedItem, u"基本工资"_s);
    EXPECT_EQ(model.rowCount(), 0);
}

// A voucher made without item detail stands for every item its type is
// composed of: its document is shown only to an operator who may see each.
TEST_P(AllocationRunTest, TheSourceDocumentOfAVoucherWithoutItemsAsksForEveryItemOfItsType)
{
    welfare();
    exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, iMonth, iAccMonth, "
         "yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName) VALUES "
         "('001', '4', '01', 1, 1, 2024, 3, 3, 123.45, 1, 123.45, '660201', '221101'), "
         "('001', '4', '0202', 2, 1, 2024, 3, 3, 67.8, 1, 67.8, '500101', '221101')"_s);
    AllocationRequest without = request(1, "100");
    without.linkId = u"4"_s;
    const QStringList shownRows{u"办公室|管理人员|123.45|660201|221101"_s,
                                u"二车间|工人|67.80|500101|221101"_s};
    struct Case
    {
        const char* what;
        shell::AuthList items;
        Outcome outcome;
        QString refused;
        QStringList rows;
    };
    // A single hidden item is enough for a refusal, since the stored sum may contain it and cannot
    // be split. One item is named even if both are hidden: 奖金 when only that is missing, 基本工资 when
    // there is no right at all.
    const Case cases[] = {
        {"every item", shell::AuthList::all(), Outcome::Done, {}, shownRows},
        {"both of the type's items", shell::AuthList::items({7, 8}), Outcome::Done, {}, shownRows},
        {"奖金 hidden", shell::AuthList::items({7}), Outcome::ItemRefused, u"奖金"_s, {}},
        {"no item", shell::AuthList::none(), Outcome::ItemRefused, u"基本工资"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunContext limited = context();
        limited.items = c.items;
        EXPECT_EQ(run(without, limited), c.outcome);
        EXPECT_EQ(lastRun.refusedItem, c.refused);
        // The cases share the model, so the empty rows after the first refusal show that the two
        // rows of the case before it are gone.
        EXPECT_EQ(rows(), c.rows);
    }

    // Once the type's composition is gone nothing tells what the rows stood
    // for: only the operator who may see every item is shown them.
    exec(u"DELETE FROM WA_WjSUMCOMCFG WHERE iJT_id = 1"_s);
    RunContext limited = context();
    limited.items = shell::AuthList::items({7, 8});
    // The rights to 7 and 8 sufficed above, but with the composition deleted nothing links the
    // type to these two items any more.
    EXPECT_EQ(run(without, limited), Outcome::NoComposition);
    EXPECT_TRUE(rows().isEmpty());
    // context() leaves the item rights unrestricted, so the missing composition does not matter
    // and the stored rows appear unchanged.
    EXPECT_EQ(run(without, context()), Outcome::Done);
    EXPECT_EQ(rows(), shownRows);
}

// TEST_P only registers patterns; the tests come into being when the suite is instantiated with
// its database parameters. This has to name the fixture class used above.
WJ_INSTANTIATE_DB_TEST(AllocationRunTest);

} // namespace
} // namespace wj::allocation::test
