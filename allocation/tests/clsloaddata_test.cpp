/*
 * Exercises the loaders and savers of the allocation dialog against a test database, from the
 * types of a category to the departments, remembered choices, composition lines and voucher rows.
 * Constructing a ClsLoadData fills the fixture's shared types table, and later calls on the loader
 * read that table as well as the database. What the dialog remembers is kept as prefixed rows of
 * WA_FTInfo per category; the tests seed such rows, call a loader or ClsSaveData, and compare the
 * result with the rows in stored order. Because the types table outlives each loader, the order in
 * which loaders are made matters to what it holds.
 */
#include "allocation/tests/allocationfixture.h"
#include "platform/db/suiterecordset.h"

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

class LoadersTest : public AllocationTest
{
protected:
    // Rows come back by iId, so a comparison checks the order of writing as well as the content.
    QStringList remembered(const QString& grade = u"001"_s)
    {
        QStringList out;
        const Result<db::Rows> rows =
            db().rows(u"SELECT cFTInfo FROM WA_FTInfo WHERE cWjGradeNum = ? ORDER BY iId"_s, {grade});
        EXPECT_TRUE(rows.ok());
        for (const auto& r : rows.valueOr())
            out << r[0].toString();
        return out;
    }

    AllocationStore store{db()};
};

TEST_P(LoadersTest, TheTypeTableFollowsTheOpenCategoryAndKeepsTheMergeFlags)
{
    // List order runs against the ids here: type 2 has order 1 and type 1 order 2, so a table
    // sorted by id would fail below.
    type(2, u"福利费"_s, "14", 1);
    type(1, u"工资分摊"_s, "100", 2);
    exec(u"UPDATE WA_FTName SET bKMHB = 1 WHERE iJT_id = 2"_s);
    {
        // The constructor does the loading and status() tells how it went; the table stays filled
        // when the loader leaves its scope.
        ClsLoadData load(store, u"001"_s, types);
        ASSERT_OK(load.status());
    }
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types.entries()[0].name, u"福利费"_s) << "list order";
    EXPECT_EQ(types.entries()[0].ratio, dec("14"));
    EXPECT_EQ(types.byName(u"福利费"_s)->merge, 1);
    EXPECT_EQ(types.byName(u"工资分摊"_s)->merge, 0) << "a Null flag reads 0";

    // The operator's change lives in the table until the database is read for the dialog.
    types.setMerge(1, 1);
    { ClsLoadData again(store, u"001"_s, types); }
    // The second loader is of the same category, so the merge flag set in memory survives although
    // the database still holds Null.
    EXPECT_EQ(types.byId(1)->merge, 1);
    ClsLoadData dialog(store, u"001"_s, types);
    // The argument true makes the loader read the flags from the database again, which drops the
    // unsaved 1.
    ASSERT_TRUE(dialog.LoadFTtypesToLst(true).ok());
    EXPECT_EQ(types.byId(1)->merge, 0);

    // Writing the flags back, then a category without types empties the table.
    types.setMerge(1, 1);
    ASSERT_OK(ClsSaveData(store, u"001"_s).SaveKMHBState(types));
    EXPECT_EQ(db().scalar(u"SELECT bKMHB FROM WA_FTName WHERE iJT_id = 1"_s).valueOr().toInt(), 1);
    { ClsLoadData other(store, u"002"_s, types); }
    // Category 002 has no types, and the change of category must not leave those of 001 behind.
    EXPECT_TRUE(types.isEmpty());
}

TEST_P(LoadersTest, TheRememberedTypesAndChoicesFillTheBoxes)
{
    type(1, u"工资分摊"_s, "100");
    type(2, u"福利费"_s, "14");
    type(3, u"工会经费"_s, "2");
    ClsLoadData first(store, u"001"_s, types);
    // First use: nothing ticked, no style and no detail remembered.
    Result<QList<TypeChoice>> choices = first.LoadFTtypesToLst();
    ASSERT_TRUE(choices.ok());
    ASSERT_EQ(choices->size(), 3);
    for (const TypeChoice& c : choices.value())
        EXPECT_FALSE(c.ticked) << c.name.toStdString();
    // The outer valueOr covers a failed read; has_value() being false means that nothing is
    // remembered, which differs from a remembered 0 or false.
    EXPECT_FALSE(first.InitFPFS().valueOr().has_value());
    EXPECT_FALSE(first.InitMX().valueOr().has_value());

    // LX rows carry a type id. Storing 3 before 1 lets the checks tell stored order from list
    // order.
    remember(u"LX3"_s);
    remember(u"LX1"_s);
    remember(u"OptPsn"_s);
    remember(u"MX1"_s);
    ClsLoadData load(store, u"001"_s, types);
    // Names follow the remembered rows, 3 and then 1, while the ticks below follow the type list
    // 1, 2, 3 and so read true, false, true.
    EXPECT_EQ(load.InitFTName().valueOr(), (QStringList{u"工会经费"_s, u"工资分摊"_s}));
    // The lookup by id does not depend on what is remembered: type 2 has no LX row.
    EXPECT_EQ(load.InitFTName1(2), QStringList{u"福利费"_s});
    choices = load.LoadFTtypesToLst();
    QList<bool> ticks;
    for (const TypeChoice& c : choices.valueOr())
        ticks << c.ticked;
    EXPECT_EQ(ticks, (QList<bool>{true, false, true}));
    EXPECT_EQ(load.InitFPFS().valueOr(), std::optional<int>(1));
    EXPECT_EQ(load.InitMX().valueOr(), std::optional<bool>(true));
}

TEST_P(LoadersTest, TheDepartmentTreeHangsByTheCodingRuleAndShowsOnlyPermittedDepartments)
{
    // A second-grade department whose parent 03 does not exist; it must hang from the root A
    // instead of vanishing from the tree.
    exec(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES ('0399', '孤儿部门', 2, 1)"_s);
    remember(u"BM0201"_s);
    remember(u"BM09"_s); // gone from the department table: neither shown nor used
    ClsLoadData load(store, u"001"_s, types);
    // The rule gives two digits to each of two levels, so 0201 hangs under 02; the trailing blanks
    // must do no harm.
    const Result<QList<DeptNode>> nodes = load.LoadDepNameToTvw(u"22   "_s, shell::AuthList::all());
    ASSERT_TRUE(nodes.ok()) << nodes.error().text().toStdString();
    QStringList tree;
    // Each node reads as parent key, own key and name, with a star for a department remembered by
    // a BM row.
    for (const DeptNode& n : nodes.value())
        tree << n.parentKey + u'>' + n.key + u' ' + n.name + (n.marked ? u"*"_s : QString());
    EXPECT_EQ(tree, (QStringList{u"A>K01 办公室"_s, u"A>K02 生产部"_s, u"K02>K0201 一车间*"_s, u"K02>K0202 二车间"_s,
                                 u"A>K0399 孤儿部门"_s}));

    // Only 0201 and 01 are permitted. Since 02 is left out, 0201 moves up to the root, as a node
    // must not name a parent that is not in the list.
    const Result<QList<DeptNode>> limited =
        load.LoadDepNameToTvw(u"22   "_s, shell::AuthList::departments({u"0201"_s, u"01"_s}));
    QStringList keys;
    for (const DeptNode& n : limited.valueOr())
        keys << n.parentKey + u'>' + n.key;
    EXPECT_EQ(keys, (QStringList{u"A>K01"_s, u"A>K0201"_s})) << "a parent outside the rights is not listed";
}

TEST_P(LoadersTest, SavingReplacesTheDialogsRowsInOneTransaction)
{
    // WI and SEY rows are not the dialog's own and must outlive its save; the LX, BM, Opt and MX
    // rows of category 001 are replaced.
    remember(u"WI7"_s);
    remember(u"SEY"_s);
    remember(u"LX9"_s);
    remember(u"BM01"_s);
    remember(u"BM0202"_s);
    remember(u"OptDep"_s);
    remember(u"MX0"_s);
    remember(u"LX1"_s, u"002"_s);
    ClsSaveData save(store, u"001"_s);
    ASSERT_OK(save.SaveLastState({{1, 2}, {u"02"_s, u"0201"_s, u"0202"_s}, 1, true}, shell::AuthList::all()));
    // The untouched rows keep their place and the new ones follow as types, departments, style and
    // detail. Style 1 is written as OptPsn, style 0 as OptDep further down.
    EXPECT_EQ(remembered(), (QStringList{u"WI7"_s, u"SEY"_s, u"LX1"_s, u"LX2"_s, u"BM02"_s, u"BM0201"_s,
                                         u"BM0202"_s, u"OptPsn"_s, u"MX1"_s}));
    EXPECT_EQ(remembered(u"002"_s), QStringList{u"LX1"_s});

    // An operator who sees 01 only replaces only 01's mark.
    ASSERT_OK(save.SaveLastState({{2}, {u"01"_s}, 0, false}, shell::AuthList::departments({u"01"_s})));
    // BM02, BM0201 and BM0202 lie outside the operator's rights and stay where they were, whereas
    // types, style and detail are replaced whatever the rights.
    EXPECT_EQ(remembered(), (QStringList{u"WI7"_s, u"SEY"_s, u"BM02"_s, u"BM0201"_s, u"BM0202"_s, u"LX2"_s,
                                         u"BM01"_s, u"OptDep"_s, u"MX0"_s}));

    // A statement failing half-way leaves every row as it was.
    const QStringList before = remembered();
    // The MX row is written last, so the failure comes after the other rows were replaced, and
    // only a rollback can bring them back.
    refuseRemembered(u"MX1"_s, u"MX refused"_s);
    const Status failed = save.SaveLastState({{1}, {u"01"_s}, 1, true}, shell::AuthList::all());
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().detail.contains(u"MX refused"_s)) << failed.error().text().toStdString();
    EXPECT_EQ(remembered(), before);
}

TEST_P(LoadersTest, CompositionLinesJoinNeighboursOnly)
{
    exec(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES ('03', '销售部', 1, 1)"_s);
    type(5, u"福利费"_s, "14");
    type(6, u"单行"_s, "14");
    type(7, u"新类型"_s, "14");
    // The first three rows agree in category, item and both subjects and become one line. The
    // fifth agrees with them too, but the fourth, with item 8, stands between, so it gets a line
    // of its own.
    compose(5, u"01"_s, 1, 7, u"660201"_s, u"221102"_s);
    compose(5, u"0201"_s, 1, 7, u"660201"_s, u"221102"_s);
    compose(5, u"03"_s, 1, 7, u"660201"_s, u"221102"_s);
    compose(5, u"0202"_s, 1, 8, u"660201"_s, u"221102"_s);
    compose(5, u"0202"_s, 1, 7, u"660201"_s, u"221102"_s);
    compose(6, u"01"_s, 2, 8, u"500101"_s, u"221101"_s);
    ClsLoadData load(store, u"001"_s, types);

    const auto lines = [&](int typeId) {
        QStringList out;
        for (const CompositionLine& l : load.LoadingData(typeId).valueOr())
            out << QStringList{l.departmentNames, l.personGradeName, l.itemName, l.debit, l.credit,
                               l.departmentCodes, QString::number(l.personGrade), QString::number(l.item)}
                       .join(u'|');
        return out;
    };
    // The line of blanks and zeros at the end is the empty one for new input; a type without rows
    // has nothing else.
    EXPECT_EQ(lines(5), (QStringList{u"办公室,一车间,销售部|管理人员|基本工资|660201|221102|01,0201,03|1|7"_s,
                                     u"二车间|管理人员|奖金|660201|221102|0202|1|8"_s,
                                     u"二车间|管理人员|基本工资|660201|221102|0202|1|7"_s, u"||||||0|0"_s}));
    EXPECT_EQ(lines(6), (QStringList{u"办公室|工人|奖金|500101|221101|01|2|8"_s, u"||||||0|0"_s}));
    EXPECT_EQ(lines(7), QStringList{u"||||||0|0"_s});
    // Each fallback is the opposite of the expected answer, so a failed read cannot pass for a
    // right one.
    EXPECT_TRUE(load.ItemSetAlready(5).valueOr(false));
    EXPECT_FALSE(load.ItemSetAlready(7).valueOr(true));
}

TEST_P(LoadersTest, ControlledSubjectsAndLiveRows)
{
    // The three accounts cover iotherused as 1, 0 and Null; only the 1 makes an account
    // controlled.
    exec(u"INSERT INTO Code (ccode, ccode_name, bend, iotherused) VALUES ('100201', '工行存款', 1, 1), "
         "('221101', '工资', 1, 0), ('221102', '职工福利', 1, NULL)"_s);
    ClsLoadData load(store, u"001"_s, types);
    EXPECT_TRUE(load.KMIsStrict(u"100201"_s).valueOr(false));
    EXPECT_FALSE(load.KMIsStrict(u"221101"_s).valueOr(true));
    EXPECT_FALSE(load.KMIsStrict(u"221102"_s).valueOr(true));

    // One live row of type 2 in month 3, then two rows of type 3 in the same month whose red flag
    // is set.
    made(u"1"_s, u"01"_s, 2, 3);
    made(u"2"_s, u"01"_s, 3, 3, u"1"_s);
    made(u"3"_s, u"01"_s, 3, 3, u"11"_s);
    EXPECT_TRUE(store.liveRowsExist(u"001"_s, 3, 2).valueOr(false));
    EXPECT_FALSE(store.liveRowsExist(u"001"_s, 3, 3).valueOr(true)) << "reversed and reversing rows are not live";
    EXPECT_FALSE(store.liveRowsExist(u"001"_s, 4, 2).valueOr(true));
    EXPECT_TRUE(store.monthHasVouchers(u"001"_s, 2024, 3).valueOr(false));
    // With the last live row flagged as well, the month counts as having no vouchers although its
    // rows are still there.
    exec(u"UPDATE WA_WjFT SET cRedFlag = '1' WHERE cPZid = '1'"_s);
    EXPECT_FALSE(store.monthHasVouchers(u"001"_s, 2024, 3).valueOr(true));
    EXPECT_FALSE(store.monthHasVouchers(u"002"_s, 2024, 3).valueOr(true));
    // The row is made live again so that the year alone can turn the next answer to false.
    exec(u"UPDATE WA_WjFT SET cRedFlag = NULL WHERE cPZid = '1'"_s);
    EXPECT_FALSE(store.monthHasVouchers(u"001"_s, 2023, 3).valueOr(true)) << "another year's month";
}

// The list ends one month after the last closed one but not beyond 12: 3 and 5 give 3 to 6, while
// 3 and 12 stop at 12. A start of 0 counts as 1, and with nothing closed only the start month is
// offered.
TEST(AllocationMonths, RunFromTheStartPeriodToTheMonthAfterTheLastClosed)
{
    struct Case
    {
        int start;
        int last;
        QList<int> months;
    };
    const Case cases[] = {
        {3, 5, {3, 4, 5, 6}}, {3, 12, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {0, 1, {1, 2}}, {1, 0, {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allocationMonths(c.start, c.last), c.months) << c.start << "/" << c.last;
}

WJ_INSTANTIATE_DB_TEST(LoadersTest);

} // namespace
} // namespace wj::allocation::test
