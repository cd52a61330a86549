// Interface definitions: ids, names, the data table a definition makes, and a
// save that is whole or nothing.

#include "closing/tests/interfacefixture.h"

#include "platform/db/suitedatabase.h"

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

// Each test saves definitions through the fixture's store and then looks both at what the store
// reads back and at the tables underneath. The files named in the definitions are never imported
// here, so only their paths matter.
class InterfaceDefsTest : public InterfaceTest
{
protected:
    InterfaceDef keyOnly(const QString& name, const QString& grade = u"001"_s)
    {
        // The smallest definition used here: one delimited column, the person number, which is
        // also the key. A test that needs another category passes its grade.
        InterfaceDef d = def(name, SourceKind::Delimited, u"/tmp/a.txt"_s, {delimited(1, u"人员编号"_s, 1)});
        d.grade = grade;
        return d;
    }

    QStringList columnsOf(const QString& table)
    {
        QStringList names;
        // Lower case, so that the expected names hold whichever way the database spells them.
        for (const db::ColumnInfo& c : db().columns(table))
            names << c.name.toLower();
        return names;
    }
};

TEST_P(InterfaceDefsTest, NewIdIsTheSmallestUnusedNumberOverTheAccount)
{
    struct Case
    {
        QList<int> used;
        QString next;
    };
    // A gap is filled before the end is extended: 1, 2, 4 gives 3, and 2, 3 gives 1. With no ids
    // at all the first is 1.
    const QList<Case> cases{{{}, u"1"_s}, {{1, 2, 4}, u"3"_s}, {{1, 2, 3}, u"4"_s}, {{2, 3}, u"1"_s}};
    for (const Case& c : cases) {
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_JKSet"_s));
        int n = 0;
        for (int id : c.used)
            // Interfaces of other categories count too.
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_JKSet (cWjGradeNum, cJK_id, cJKName) VALUES (?, ?, ?)"_s,
                                     {++n % 2 ? u"001"_s : u"002"_s, QString::number(id), u"接口%1"_s.arg(id)}));
        EXPECT_EQ(store->nextId().valueOr(), c.next) << c.used.size();
    }
}

TEST_P(InterfaceDefsTest, NamesAreUniqueWithinTheCategoryOnly)
{
    const InterfaceDef first = saved(keyOnly(u"Bonus"_s));
    EXPECT_EQ(first.id, u"1"_s);
    // Names are compared without regard to case. The fallback given to valueOr is the opposite of
    // the expected answer in each of these checks, so a failed query fails the test too.
    EXPECT_TRUE(store->nameTaken(u"001"_s, u"bonus"_s, {}).valueOr(false));
    // Passing its own id lets a definition be saved again under the name it already has.
    EXPECT_FALSE(store->nameTaken(u"001"_s, u"bonus"_s, first.id).valueOr(true)) << "its own name";
    EXPECT_FALSE(store->nameTaken(u"002"_s, u"Bonus"_s, {}).valueOr(true));

    const Result<QString> again = store->save(keyOnly(u"BONUS"_s));
    EXPECT_TRUE(again.is(ErrorKind::Refused));
    const Result<QString> other = store->save(keyOnly(u"Bonus"_s, u"002"_s));
    ASSERT_TRUE(other.ok()) << other.error().text().toStdString();
    // The name is free in 002, but ids run over all categories, so this one gets 2. The refused
    // save before it used up no id.
    EXPECT_EQ(*other, u"2"_s);
}

TEST_P(InterfaceDefsTest, TheDataTableFollowsTheKey)
{
    // A key-only delimited definition: person number and name, nothing more.
    const InterfaceDef plain = saved(keyOnly(u"只有编号"_s));
    // The table's name is WA_JKData followed by the definition's id.
    EXPECT_EQ(columnsOf(u"WA_JKData"_s + plain.id), (QStringList{u"cpsn_num"_s, u"cpsn_name"_s}));
    ASSERT_EQ(plain.columns.size(), 1);
    EXPECT_EQ(plain.columns[0].strNum, 1);
    // The person number is no payroll item, so its item id is 0.
    EXPECT_EQ(plain.columns[0].itemId, 0);

    // An item key has its own column, the first one.
    const InterfaceDef keyed = saved(def(u"按工号"_s, SourceKind::FixedWidth, u"/tmp/b.txt"_s,
                                         {fixed(1, u"工号"_s, 1, 4), fixed(2, u"备注"_s, 5, 6), fixed(3, u"基本工资"_s, 11, 7, 2)}));
    // After number and name the item columns follow the order of the definition, with the key 工号
    // first.
    EXPECT_EQ(columnsOf(u"WA_JKData"_s + keyed.id),
              (QStringList{u"cpsn_num"_s, u"cpsn_name"_s, u"f_%1"_s.arg(item(u"工号"_s)),
                           u"f_%1"_s.arg(item(u"备注"_s)), u"f_%1"_s.arg(item(u"基本工资"_s))}));
    EXPECT_EQ(keyed.keyNum, item(u"工号"_s));
    ASSERT_EQ(keyed.columns.size(), 3);
    EXPECT_EQ(keyed.columns[2].decimals, 2);
    EXPECT_FALSE(keyed.columns[1].decimals.has_value()) << "an empty decimals cell stays empty";
}

TEST_P(InterfaceDefsTest, RedefiningKeepsTheIdAndEmptiesTheStoredDataAndTimes)
{
    InterfaceDef d = saved(def(u"工资"_s, SourceKind::FixedWidth, u"/tmp/c.txt"_s,
                               {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2)}));
    const QString table = u"WA_JKData"_s + d.id;
    ASSERT_TRUE(db().execute(u"INSERT INTO "_s + table + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张三')"_s));
    // Both times are set so that the checks below can show that the second save clears them.
    ASSERT_OK(store->setDataIn(d.id, QDateTime(QDate(2024, 5, 1), QTime(8, 0))));
    ASSERT_OK(store->setDataOut(d.id, QDateTime(QDate(2024, 5, 2), QTime(8, 0))));

    d.columns << fixed(3, u"奖金"_s, 12, 5);
    // The definition still carries its id, so this save replaces the old one and does not add
    // another.
    const InterfaceDef again = saved(d);
    EXPECT_EQ(again.id, d.id);
    EXPECT_EQ(again.columns.size(), 3);
    EXPECT_FALSE(again.dataIn.isValid());
    EXPECT_FALSE(again.dataOut.isValid());
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM "_s + table).valueOr().toInt(), 0);
    // Exactly the three new column rows are left; the two of the first save are gone, not added
    // to.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_JKItemSet WHERE cJK_id = ?"_s, {d.id}).valueOr().toInt(), 3);
}

// Fails the data table's creation, the last step of a save.
class FailingStore final : public InterfaceStore
{
public:
    using InterfaceStore::InterfaceStore;

protected:
    // Overrides the step that save() calls for the data table. The definition has been written by
    // then, so the error shows whether save() takes that back.
    Status createDataTable(const QString&, const QList<DataColumn>&) override
    {
        return Error::database(u"disk full"_s);
    }
};

TEST_P(InterfaceDefsTest, ASaveFailingHalfWayLeavesTheOldDefinitionAndItsData)
{
    InterfaceDef d = saved(def(u"工资"_s, SourceKind::FixedWidth, u"/tmp/c.txt"_s,
                               {fixed(1, u"人员编号"_s, 1, 4), fixed(2, u"基本工资"_s, 5, 7, 2)}));
    const QString table = u"WA_JKData"_s + d.id;
    ASSERT_TRUE(db().execute(u"INSERT INTO "_s + table + u" (cPsn_Num, cPsn_Name) VALUES ('0001', '张三')"_s));

    FailingStore failing(db());
    InterfaceDef changed = d;
    changed.name = u"改名"_s;
    changed.columns << fixed(3, u"奖金"_s, 12, 5);
    // One failing save changes an existing definition and the next adds a new one; neither may
    // leave a trace.
    EXPECT_FALSE(failing.save(changed).ok());
    EXPECT_FALSE(failing.save(keyOnly(u"新的"_s)).ok());

    const Result<QList<InterfaceDef>> all = store->list(u"001"_s);
    ASSERT_TRUE(all.ok());
    // Read through the ordinary store: the new definition is not there, and the old one has its
    // name and columns unchanged.
    ASSERT_EQ(all->size(), 1);
    EXPECT_EQ(all->first().name, u"工资"_s);
    EXPECT_EQ(all->first().columns, d.columns);
    // The row put in before the failure is still there, so the old data table was kept or restored
    // with its content.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM "_s + table).valueOr().toInt(), 1);
}

TEST_P(InterfaceDefsTest, RemovingTakesTheColumnsTheRowAndTheDataTable)
{
    const InterfaceDef a = saved(keyOnly(u"甲"_s));
    // The second definition shows that a removal touches only its own table and rows.
    const InterfaceDef b = saved(keyOnly(u"乙"_s));
    ASSERT_OK(store->remove(a.id));
    EXPECT_FALSE(db().tableExists(u"WA_JKData"_s + a.id));
    EXPECT_TRUE(db().tableExists(u"WA_JKData"_s + b.id));
    const Result<QList<InterfaceDef>> left = store->list(u"001"_s);
    ASSERT_TRUE(left.ok());
    ASSERT_EQ(left->size(), 1);
    EXPECT_EQ(left->first().name, u"乙"_s);
    // Its data table already gone, a second removal still succeeds.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_JKData"_s + b.id));
    EXPECT_OK(store->remove(b.id));
}

TEST_P(InterfaceDefsTest, KeyListOffersTextItemsAndWholeNumberItems)
{
    QStringList keys;
    // With true the list holds only items that can serve as a key, with false also the others.
    // 基本工资 therefore appears only in the second list.
    for (const InterfaceItem& i : store->categoryItems(u"001"_s, true).valueOr())
        keys << i.name;
    EXPECT_TRUE(keys.contains(u"工号"_s));
    EXPECT_TRUE(keys.contains(u"备注"_s));
    EXPECT_FALSE(keys.contains(u"基本工资"_s));
    QStringList all;
    for (const InterfaceItem& i : store->categoryItems(u"001"_s, false).valueOr())
        all << i.name;
    EXPECT_TRUE(all.contains(u"基本工资"_s));
    // The small-change item is not offered even in the full list.
    EXPECT_FALSE(all.contains(u"上月扣零"_s));
}

WJ_INSTANTIATE_DB_TEST(InterfaceDefsTest);

} // namespace
} // namespace wj::closing::test
