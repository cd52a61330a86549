/*
 * Drives the payable subject setting, the accrual window's month and department confirmation, and
 * the fund composition with its item picker against a real database. A test writes rows with the
 * fixture's helpers, calls the object under test, then reads the tables back as short strings, so
 * a refused or failed action is judged by the rows it left as well as by its outcome. The base
 * fixture supplies the two stores and a subject lookup answered from the Code table; the
 * confirmation and composition fixtures derive from it and add their own state. A composition
 * holds its items in memory between load() and save(), and the picker edits that memory, not the
 * table.
 */
#include "allocation/fundaccrual.h"
#include "allocation/tests/allocationfixture.h"
#include "allocation/tests/fundfixture.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

using Outcome = PayableSubjectSetting::Outcome;

// The category's subjects: 2211 a parent, 221101 and 221102 detail ones,
// 100201 a detail one another system controls.
class FundAccrualTest : public FundFixture<AllocationTest>
{
protected:
    void SetUp() override
    {
        FundFixture::SetUp();
        // GoogleTest's ASSERT and skip macros leave just the function they stand in, so the base
        // SetUp may have given up before its tables existed. Without this check the inserts below
        // would run anyway and bury the real reason.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The last two values are what the lookup depends on: bend 1 marks a detail subject, and
        // iotherused is 1 for 100201 alone.
        exec(
            u"INSERT INTO Code (ccode, ccode_name, igrade, bend, iotherused) VALUES ('2211', '应付职工薪酬', "
            u"1, 0, 0), "
            "('221101', '工资', 2, 1, 0), ('221102', '职工福利', 2, 1, 0), ('100201', '工行存款', 2, 1, 1)"_s);
        // A text that is a code wins and comes back trimmed. Otherwise it must be the name of
        // exactly one subject: 工资 gives 221101, while no match, two matches or a failed query give
        // an empty string, which means unknown.
        lookup.subjectName = [this](const QString& text) {
            const QString t = text.trimmed();
            if (db().exists(u"SELECT 1 FROM Code WHERE ccode = ?"_s, {t}).valueOr(false))
                return t;
            const db::Rows named = db().rows(u"SELECT ccode FROM Code WHERE ccode_name = ?"_s, {t}).valueOr();
            return named.size() == 1 ? named[0][0].toString() : QString();
        };
        // A code without a row, or a failed query, reads as 0 and so counts as not being a detail
        // subject.
        lookup.isEndSubject = [this](const QString& code) {
            return db().scalar(u"SELECT bend FROM Code WHERE ccode = ?"_s, {code}).valueOr().toInt() != 0;
        };
        // A failed check counts as controlled, so an unreadable database leads to a refusal and
        // not to a write.
        lookup.isControlled = [this](const QString& code) {
            return store.isControlledSubject(code).valueOr(true);
        };
    }

    // Both stores are built from db() while the fixture object is constructed, before SetUp
    // creates the tables.
    AllocationStore store{db()};
    FundAccrualStore funds{db()};
    SubjectLookup lookup;
};

TEST_P(FundAccrualTest, ASubjectIsRefusedInTheDialogsOrderAndNothingIsWritten)
{
    // This row matches the line, month and type passed to confirm() below, so a refusal that wrote
    // all the same would change its credit from 221102.
    fundRow({}, u"01"_s, 1, 1, 3);
    const QStringList before = allocationRows();
    const struct
    {
        QString typed;
        Outcome outcome;
        // What code() holds after the refusal: the text as typed if it was refused before or
        // during the lookup, the resolved code if it was refused later.
        QString code;
    } cases[] = {
        {u""_s, Outcome::Empty, u""_s},
        {u"1234567890123456"_s, Outcome::TooLong, u"1234567890123456"_s},
        // Eight double-byte characters are sixteen bytes.
        {u"应付职工薪酬工资"_s, Outcome::TooLong, u"应付职工薪酬工资"_s},
        // Fifteen bytes go on to the portal, which knows no such subject.
        {u"123456789012345"_s, Outcome::Unknown, u"123456789012345"_s},
        {u"2211"_s, Outcome::NotDetail, u"2211"_s},
        // A name resolves to its code before the detail and control tests.
        {u"应付职工薪酬"_s, Outcome::NotDetail, u"2211"_s},
        {u"工行存款"_s, Outcome::Controlled, u"100201"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A new setting for each case keeps the code of the case before out of the comparison.
        PayableSubjectSetting setting(funds, PayableKind::Wages, u"001"_s);
        EXPECT_EQ(setting.confirm(c.typed, lookup, {{u"01"_s, 1}}, 3, 1), c.outcome);
        EXPECT_EQ(setting.code(), c.code);
    }
    EXPECT_EQ(allocationRows(), before);
    EXPECT_TRUE(payableRows().isEmpty());
}

TEST_P(FundAccrualTest, TheCreditSubjectGoesToTheLinesRowsWithoutAVoucherAndTheCategoryRowIsMade)
{
    // The first two rows fit the grid's lines, one with a Null link and one with an empty link;
    // both count as having no voucher. Each later row differs from a fitting one in a single
    // respect and must keep 221102.
    fundRow({}, u"01"_s, 1, 1, 3);
    fundRow(u""_s, u"0201"_s, 2, 1, 3);
    fundRow(u"7"_s, u"01"_s, 1, 1, 3); // a saved voucher's row
    fundRow({}, u"01"_s, 1, 2, 3);     // another type
    fundRow({}, u"01"_s, 1, 1, 2);     // another month
    fundRow({}, u"0202"_s, 2, 1, 3);   // no line of the grid
    fundRow({}, u"0201"_s, 1, 1, 3);   // another person category
    QList<int> progress;
    PayableSubjectSetting setting(funds, PayableKind::Wages, u"001"_s);
    EXPECT_EQ(setting.confirm(u"工资"_s, lookup, {{u"01"_s, 1}, {u"0201"_s, 2}}, 3, 1,
                              [&](int done) { progress << done; }),
              Outcome::Stored);
    EXPECT_EQ(setting.code(), u"221101"_s);
    // Two lines, with one fitting row each, report 1 and then 2.
    EXPECT_EQ(progress, (QList<int>{1, 2}));
    // Rows come back in insertion order, so the first two entries are the changed ones. A Null
    // link prints as "-" and an empty one as nothing, which is why the second string starts with a
    // space.
    EXPECT_EQ(allocationRows(),
              (QStringList{u"- 01 1 1 3 221101"_s, u" 0201 2 1 3 221101"_s, u"7 01 1 1 3 221102"_s,
                           u"- 01 1 2 3 221102"_s, u"- 01 1 1 2 221102"_s, u"- 0202 2 1 3 221102"_s,
                           u"- 0201 1 1 3 221102"_s}));
    // The category had no row before, so one was inserted with the wages code, leaving the welfare
    // code Null.
    EXPECT_EQ(payableRows(), QStringList{u"001 221101 -"_s});
    EXPECT_EQ(funds.payableSubject(u"001"_s, PayableKind::Wages).valueOr(), u"221101"_s);
    EXPECT_EQ(funds.payableSubject(u"001"_s, PayableKind::Welfare).valueOr(), u""_s);
}

TEST_P(FundAccrualTest, WithoutLinesTheSubjectIsStoredInTheExistingRowBesideTheOtherOne)
{
    // Category 001 already has its wages code, so the welfare code must join it in the same row;
    // category 002 is there to show that other rows are not touched.
    exec(u"INSERT INTO WA_FT_KM (cWjGradeNum, cYFWj_code, cYFFLF_code) VALUES ('001', '221101', NULL), "
         "('002', '2211', '2211')"_s);
    PayableSubjectSetting setting(funds, PayableKind::Welfare, u"001"_s);
    // NoData tells that there was no line to apply the subject to. The subject itself is stored
    // nevertheless, as the row below shows.
    EXPECT_EQ(setting.confirm(u"221102"_s, lookup, {}, 3, 2), Outcome::NoData);
    EXPECT_EQ(payableRows(), (QStringList{u"001 221101 221102"_s, u"002 2211 2211"_s}));
}

TEST_P(FundAccrualTest, AFailingWriteLeavesTheRowsAsTheyWereAndKeepsTheReason)
{
    fundRow({}, u"01"_s, 1, 1, 3);
    // The trigger fires on inserts alone. It takes effect here because WA_FT_KM is empty, so
    // storing the subject needs a new category row.
    refuseInserts(u"WA_FT_KM"_s, u"no payable subjects today"_s);
    PayableSubjectSetting setting(funds, PayableKind::Wages, u"001"_s);
    EXPECT_EQ(setting.confirm(u"221101"_s, lookup, {{u"01"_s, 1}}, 3, 1), Outcome::Failed);
    EXPECT_NE(setting.error().detail.indexOf(u"no payable subjects today"_s), -1)
        << setting.error().text().toStdString();
    // The row fits the line, so finding the old 221102 proves that the allocation rows and the
    // category row are written together or not at all.
    EXPECT_EQ(allocationRows(), QStringList{u"- 01 1 1 3 221102"_s});
    EXPECT_TRUE(payableRows().isEmpty());
}

// --- the fund accrual window's confirmation --------------------------------------

class FundAccrualConfirmTest : public FundAccrualTest
{
protected:
    // Runs one confirmation on a new FundAccrual and copies its choice into the fixture, since the
    // object ends with the call. With the default context months 1 and 2 of 2024 are closed and
    // month 3 is open. The recorded questions pile up over several calls until a test clears them.
    FundAccrual::Outcome confirm(int month, FundAccrual::Context context = {u"001"_s, 2024, 2024, 2})
    {
        // Stands in for the operator: the question is recorded and the fixture's answer returned.
        FundAccrual accrual(funds, context, [this](const QString& q) {
            questions << q;
            return answer;
        });
        const FundAccrual::Outcome outcome = accrual.confirm(month, ticked);
        choice = accrual.choice();
        return outcome;
    }

    QList<shell::SelDept> ticked{{u"办公室"_s, 1, u"01"_s}, {u"一车间"_s, 2, u"0201"_s}};
    shell::DeptChoice choice;
    QStringList questions;
    bool answer = true;
};

TEST_P(FundAccrualConfirmTest, TheMonthDecidesWhatOpensAndTheDepartmentsAreKeptInEveryCase)
{
    using O = FundAccrual::Outcome;
    // With closing done up to month 2, months 1 and 2 are closed, 3 is the open one and 4 onwards
    // is too early. An accounting year of 2023 against 2024 is refused as closed although month 3
    // would be open.
    const struct
    {
        int accYear;
        int month;
        O outcome;
    } cases[] = {
        {2023, 3, O::ClosedYear}, {2024, 1, O::ClosedMonth}, {2024, 2, O::ClosedMonth},
        {2024, 3, O::OpenMonth},  {2024, 4, O::TooEarly},    {2024, 12, O::TooEarly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        // Each case starts again from an old choice of 0202, so finding 01 and 0201 afterwards
        // proves that this very call replaced it. The row of category 002 must survive.
        exec(u"DELETE FROM WA_FTDept"_s);
        exec(u"INSERT INTO WA_FTDept (cWjGradeNum, cDept_Num) VALUES ('001', '0202'), ('002', '01')"_s);
        EXPECT_EQ(confirm(c.month, {u"001"_s, c.accYear, 2024, 2}), c.outcome);
        EXPECT_EQ(chosenRows(), (QStringList{u"01"_s, u"0201"_s}));
        EXPECT_EQ(chosenRows(u"002"_s), QStringList{u"01"_s});
        ASSERT_EQ(choice.giSelDeptCount(), 2);
        EXPECT_EQ(choice.gSelDepts[1].name, u"一车间"_s);
        // The choice counts as made even where the month was refused.
        EXPECT_FALSE(choice.gbOptCancel);
    }
    // There are no allocation rows in this test, so not even the open month has anything to ask
    // about.
    EXPECT_TRUE(questions.isEmpty());
}

TEST_P(FundAccrualConfirmTest, NoDepartmentTickedChangesNothing)
{
    exec(u"INSERT INTO WA_FTDept (cWjGradeNum, cDept_Num) VALUES ('001', '0202')"_s);
    ticked.clear();
    // Month 3 is open, so the empty list alone causes this outcome. The old choice is kept, and
    // the choice is marked as cancelled.
    EXPECT_EQ(confirm(3), FundAccrual::Outcome::NoDepartment);
    EXPECT_EQ(chosenRows(), QStringList{u"0202"_s});
    EXPECT_TRUE(choice.gbOptCancel);
}

TEST_P(FundAccrualConfirmTest, RowsWithoutAVoucherOfTheOpenMonthGoOnlyWhenTheOperatorSaysYes)
{
    // The first two rows belong to month 3 and have no voucher, as a link of one blank counts as
    // none; they are of different types, and both must go. The third is held by voucher 7 and the
    // fourth belongs to month 2, so both must stay.
    fundRow({}, u"01"_s, 1, 1, 3);
    fundRow(u" "_s, u"0201"_s, 2, 2, 3);
    fundRow(u"7"_s, u"01"_s, 1, 1, 3);
    fundRow({}, u"01"_s, 1, 1, 2);
    const QStringList all = allocationRows();

    answer = false;
    // Saying no keeps the rows but does not stop the window: the outcome is the open month either
    // way.
    EXPECT_EQ(confirm(3), FundAccrual::Outcome::OpenMonth);
    EXPECT_EQ(questions, QStringList{u"是否重算数据？"_s});
    EXPECT_EQ(allocationRows(), all);

    answer = true;
    EXPECT_EQ(confirm(3), FundAccrual::Outcome::OpenMonth);
    EXPECT_EQ(allocationRows(), (QStringList{u"7 01 1 1 3 221102"_s, u"- 01 1 1 2 221102"_s}));

    // Nothing left to recompute: no question.
    questions.clear();
    EXPECT_EQ(confirm(3), FundAccrual::Outcome::OpenMonth);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_P(FundAccrualConfirmTest, AFailingDepartmentWriteKeepsTheOldChoice)
{
    exec(u"INSERT INTO WA_FTDept (cWjGradeNum, cDept_Num) VALUES ('001', '0202')"_s);
    // The refused insert comes when the new departments are written, so the old 0202 survives only
    // if its removal does not outlast the failure.
    refuseInserts(u"WA_FTDept"_s, u"departments locked"_s);
    EXPECT_EQ(confirm(3), FundAccrual::Outcome::Failed);
    EXPECT_EQ(chosenRows(), QStringList{u"0202"_s});
}

// --- the fund composition and its item picker ------------------------------------

// Types 1 工资分摊, 2 福利费 and 500 工会经费 (listed second by their order).
class FundCompositionTest : public FundAccrualTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must come first, because it creates the tables that the type rows go
        // into.
        FundAccrualTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The last argument is the listing order, which puts 500 between 1 and 2 and so tells
        // listing order from id order.
        type(1, u"工资分摊"_s, "100", 1);
        type(500, u"工会经费"_s, "2", 2);
        type(2, u"福利费"_s, "14", 3);
    }
    // Turns items into "id name" strings, keeping their order, so that lists compare in one step
    // and differences are readable.
    static QStringList ids(const QList<AllocationItem>& items)
    {
        QStringList out;
        for (const AllocationItem& i : items)
            out << QString::number(i.id) + u' ' + i.name;
        return out;
    }

    // Built from the base fixture's stores, which exist by then, but before SetUp has written the
    // types; a test therefore calls load() before it uses the composition.
    FundComposition composition{store, funds, u"001"_s};
};

TEST_P(FundCompositionTest, TypesAreListedInOrderWithTheirCaptionsAndItems)
{
    fundItem(1, true, 7);
    fundItem(1, true, 8);
    fundItem(1, false, 2);
    fundItem(500, true, 3);
    // A row of another category: it must not turn up under type 2, whose minus side is expected to
    // be empty below.
    fundItem(2, false, 6, u"002"_s);
    ASSERT_OK(composition.load());
    QStringList entries;
    for (const FundComposition::Entry& e : composition.entries())
        entries << u"%1 %2 %3"_s.arg(e.typeId).arg(e.caption, FundComposition::sumLabel(e));
    // Type 1 has a caption and a sum label of its own. The others take their name with 基数 added,
    // so 福利费 becomes 福利费基数.
    EXPECT_EQ(entries, (QStringList{u"1 应付工资总额 经费总额 ="_s, u"500 工会经费基数 计提基数 ="_s,
                                    u"2 福利费基数 计提基数 ="_s}));
    EXPECT_EQ(ids(composition.items(1, true)), (QStringList{u"7 基本工资"_s, u"8 奖金"_s}));
    EXPECT_EQ(ids(composition.items(1, false)), QStringList{u"2 扣款合计"_s});
    EXPECT_EQ(ids(composition.items(500, true)), QStringList{u"3 实发合计"_s});
    EXPECT_TRUE(composition.items(2, false).isEmpty());
}

TEST_P(FundCompositionTest, AHighTypeIdAndManyRowsAreLoadedAndSavedIntact)
{
    // More rows than the old window had slots, and ids far beyond them.
    for (int i = 0; i < 110; ++i)
        fundItem(500, true, 1 + i % 8);
    // Even steps add item 7 on the plus side and odd ones item 8 on the minus side, six rows each.
    for (int i = 0; i < 12; ++i)
        fundItem(1, i % 2 == 0, 7 + i % 2);
    fundItem(2, false, 6, u"002"_s);
    // The 110 rows use just items 1 to 8, so the same row occurs 13 or 14 times. fundRows() sorts
    // but keeps duplicates, so a save that merged equal rows would be noticed while a changed row
    // order is not.
    const QStringList before = fundRows();
    const QStringList other = fundRows(u"002"_s);
    ASSERT_OK(composition.load());
    EXPECT_EQ(composition.items(500, true).size(), 110);
    ASSERT_OK(composition.save());
    EXPECT_EQ(fundRows(), before);
    EXPECT_EQ(fundRows(u"002"_s), other);
}

TEST_P(FundCompositionTest, SavingWritesTheChosenItemsOfTheListedTypesOnly)
{
    fundItem(1, true, 3);
    fundItem(9, true, 3); // a type no longer listed
    ASSERT_OK(composition.load());
    // setItems() changes the composition in memory; the table follows with save().
    composition.setItems(2, true, {{7, u"基本工资"_s, 2}, {8, u"奖金"_s, 2}});
    composition.setItems(2, false, {{6, u"代扣税"_s, 2}});
    ASSERT_OK(composition.save());
    // The save replaces the category's rows with those of the listed types, so type 1 keeps its
    // loaded item and the row of type 9 is gone.
    EXPECT_EQ(fundRows(), (QStringList{u"1 + 3"_s, u"2 + 7"_s, u"2 + 8"_s, u"2 - 6"_s}));
}

TEST_P(FundCompositionTest, AFailingSaveWritesNothing)
{
    fundItem(1, true, 3);
    ASSERT_OK(composition.load());
    composition.setItems(2, true, {{7, u"基本工资"_s, 2}});
    // The trigger lets deletions through, so the row checked at the end survives only if clearing
    // the old rows is undone or never done.
    refuseInserts(u"WA_FT_Sum"_s, u"composition locked"_s);
    const Status saved = composition.save();
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().detail.indexOf(u"composition locked"_s), -1);
    EXPECT_EQ(fundRows(), QStringList{u"1 + 3"_s});
}

TEST_P(FundCompositionTest, ReloadedTypesKeepTheChosenItemsOfTheTypesStillListed)
{
    fundItem(1, true, 3);
    fundItem(2, true, 7);
    ASSERT_OK(composition.load());
    // This choice is not saved, so reloadTypes() must carry it over from memory.
    composition.setItems(1, false, {{8, u"奖金"_s, 2}});
    exec(u"DELETE FROM WA_FTName WHERE iJT_id = 2"_s);
    type(3, u"教育经费"_s, "1.5", 4);
    ASSERT_OK(composition.reloadTypes());
    // Types 1, 500 and 3 remain. The new type has order 4 and so comes last, and type 2 has taken
    // its chosen items with it.
    EXPECT_EQ(composition.entries().size(), 3);
    EXPECT_EQ(composition.entries().back().caption, u"教育经费基数"_s);
    EXPECT_EQ(ids(composition.items(1, false)), QStringList{u"8 奖金"_s});
    EXPECT_TRUE(composition.items(2, true).isEmpty());
}

TEST_P(FundCompositionTest, ThePickerOffersTheNumberItemsNotChosenAndMovesThemAcross)
{
    // Adds a text item, which numberItems() must leave out; the picker then shares out eight
    // number items.
    builder->text(u"备注"_s);
    ASSERT_TRUE(builder->ok());
    fundItem(1, true, 3);
    fundItem(1, true, 7);
    ASSERT_OK(composition.load());
    const Result<QList<AllocationItem>> numbers = funds.numberItems(u"001"_s);
    ASSERT_OK(numbers);
    FundItemChoice choice(composition, 1, true, numbers.value());
    EXPECT_EQ(choice.heading(), u"请选择相加项目："_s);
    EXPECT_EQ(ids(choice.available()), (QStringList{u"1 应发合计"_s, u"2 扣款合计"_s, u"4 本月扣零"_s,
                                                    u"5 上月扣零"_s, u"6 代扣税"_s, u"8 奖金"_s}));
    EXPECT_EQ(ids(choice.chosen()), (QStringList{u"3 实发合计"_s, u"7 基本工资"_s}));

    // choose() and unchoose() take a position in the list shown, not an item id. Position 5 of the
    // available items is 奖金 (id 8), and position 0 of the chosen ones is 实发合计 (id 3). That leaves
    // six available items, so position 9 does not exist and is refused.
    EXPECT_TRUE(choice.choose(5));
    EXPECT_TRUE(choice.unchoose(0));
    EXPECT_FALSE(choice.choose(9));
    EXPECT_EQ(ids(choice.chosen()), (QStringList{u"7 基本工资"_s, u"8 奖金"_s}));
    choice.chooseAll();
    EXPECT_TRUE(choice.available().isEmpty());
    choice.unchooseAll();
    EXPECT_TRUE(choice.chosen().isEmpty());
    EXPECT_EQ(choice.available().size(), 8);
    EXPECT_EQ(FundItemChoice(composition, 1, false, numbers.value()).heading(), u"请选择相减项目："_s);
}

TEST_P(FundCompositionTest, AnItemOnBothSidesStopsTheConfirmationAfterTheItemsBeforeIt)
{
    fundItem(1, true, 7);
    fundItem(1, false, 2);
    ASSERT_OK(composition.load());
    const QList<AllocationItem> numbers = funds.numberItems(u"001"_s).valueOr();
    FundItemChoice minus(composition, 1, false, numbers);
    // Takes the loaded item 2 back, so the chosen list holds just what the loop adds, in its
    // order.
    minus.unchooseAll();
    // 奖金 (8), then 基本工资 (7), which is a plus item already.
    for (int id : {8, 7})
        for (int i = 0; i < minus.available().size(); ++i)
            if (minus.available()[i].id == id)
                minus.choose(i);
    // confirm() puts the items into the composition one by one and returns the first that is on
    // the other side already. So 8 is in place when 7 stops it, the former item 2 is gone, and the
    // plus side is unchanged.
    const std::optional<AllocationItem> clash = minus.confirm();
    ASSERT_TRUE(clash.has_value());
    EXPECT_EQ(clash->id, 7);
    EXPECT_EQ(ids(composition.items(1, false)), QStringList{u"8 奖金"_s});
    EXPECT_EQ(ids(composition.items(1, true)), QStringList{u"7 基本工资"_s});

    // Without the clash the side becomes the chosen list.
    FundItemChoice again(composition, 1, false, numbers);
    // The new picker starts with 8 chosen, as the stopped confirmation left it. Giving that back
    // and taking the first available item leaves 应发合计 (1) alone.
    again.unchoose(0);
    again.choose(0);
    EXPECT_FALSE(again.confirm().has_value());
    EXPECT_EQ(ids(composition.items(1, false)), QStringList{u"1 应发合计"_s});
}

// A TEST_P suite runs only when instantiated under its own name, so a derived fixture needs a line
// of its own here.
WJ_INSTANTIATE_DB_TEST(FundAccrualTest);
WJ_INSTANTIATE_DB_TEST(FundAccrualConfirmTest);
WJ_INSTANTIATE_DB_TEST(FundCompositionTest);

} // namespace
} // namespace wj::allocation::test
