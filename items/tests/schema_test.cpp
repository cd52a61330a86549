/*
 * Checks the tables that the item module creates, on each database the suite is instantiated with.
 * One test creates them directly and looks at the fixed items, the numbering of new items and the
 * uniqueness of names. The other goes through the migrator and looks at the order, size and Null
 * rules of the columns, and at the recorded version.
 */
#include "items/schema.h"
#include "platform/db/migrator.h"
#include "platform/db/suiterecordset.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;

namespace {

class ItemSchemaTest : public wj::test::DbTest
{
};

TEST_P(ItemSchemaTest, CreatesTheTablesWithTheFixedItemsOnceAndTheDatabaseNumbersOnFromThere)
{
    QString error;
    ASSERT_OK(createItemTables(db()));
    // The second call finds the tables in place. It must succeed and add nothing, which the count
    // of 6 below confirms.
    ASSERT_OK(createItemTables(db()));
    for (const QString& t : {u"WA_WjtblSet"_s, u"WA_WjItem"_s, u"WA_Formula"_s, u"WA_WjNameList"_s, u"WA_WjData"_s,
                             u"WA_WjHZB"_s, u"WA_psn"_s, u"WA_grade"_s})
        EXPECT_TRUE(db().tableExists(t)) << t.toStdString();

    wj::db::SuiteRecordset rs = db().openRecordset(
        u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemProp FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
    ASSERT_EQ(rs.RecordCount(), 6);
    const QStringList names = {u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s};
    // The record moves on together with i, so record i must have id i + 1 and the name at position
    // i; 代扣税, the last, has id 6.
    for (int i = 0; i < 6; ++i, rs.MoveNext()) {
        EXPECT_EQ(rs.value(0).toInt(), i + 1);
        EXPECT_EQ(rs.value(1).toString(), names[i]);
        EXPECT_EQ(rs.value(2).toInt(), 0) << "every fixed item is a number";
    }
    EXPECT_EQ(db().scalar(u"SELECT iSetWjItemProp FROM WA_WjtblSet WHERE iWjItem_id = 6"_s).valueOr().toInt(),
              1)
        << "代扣税 is a deduction";

    // The ids were given by hand: the database's own counter must carry on after them.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, "
                             "iSetWjItemProp) VALUES ('基本工资', 0, 8, 0)"_s));
    EXPECT_EQ(db().scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = '基本工资'"_s)
                  .valueOr()
                  .toInt(),
              7);
    EXPECT_FALSE(db().execute(u"INSERT INTO WA_WjtblSet (cSetWjItemName) VALUES ('基本工资')"_s));
    // Neither name is stored yet, so the two new rows can only clash with each other.
    EXPECT_FALSE(db().execute(u"INSERT INTO WA_WjtblSet (cSetWjItemName) VALUES ('bonus'), ('BONUS')"_s))
        << "names are unique without regard to letter case";
    EXPECT_GT(db().scalar(u"SELECT count(*) FROM WA_WjNameList"_s).valueOr().toInt(), 0);
}

TEST_P(ItemSchemaTest, PayrollTablesStartWithTheirFixedColumnsThenTheFixedItems)
{
    // Runs the module's migrations instead of calling createItemTables, because the version
    // checked further down is recorded that way.
    ASSERT_OK(itemsMigrator().migrate(db()));
    QStringList data;
    // Lowered because databases may report column names in different letter case.
    for (const auto& c : db().columns(u"WA_WjData"_s))
        data << c.name.toLower();
    EXPECT_EQ(data,
              (QStringList{u"cwjgradenum"_s, u"cpsn_num"_s, u"cpsn_name"_s, u"cdept_num"_s, u"ipsngrd_id"_s, u"iyear"_s,
                           u"imonth"_s, u"iaccmonth"_s, u"bdcbz"_s, u"btfbz"_s, u"cpredeptnum"_s, u"f_1"_s, u"f_2"_s,
                           u"f_3"_s, u"f_4"_s, u"f_5"_s, u"f_6"_s}));
    const auto summary = db().columns(u"WA_WjHZB"_s);
    // Twelve columns make index 11 the last, so nothing may follow fg_6.
    ASSERT_EQ(summary.size(), 12);
    EXPECT_EQ(summary[3].name.toLower(), u"ipsnamt"_s);
    EXPECT_EQ(summary[11].name.toLower(), u"fg_6"_s);
    EXPECT_EQ(summary[11].scale, 2);

    const auto persons = db().columns(u"WA_psn"_s);
    // Thirteen fixed columns and a hundred numbered ones; the last is m100.
    ASSERT_EQ(persons.size(), 13 + 100);
    EXPECT_EQ(persons.first().name.toLower(), u"cwjgradenum"_s);
    EXPECT_EQ(persons.last().name.toLower(), u"m100"_s);
    EXPECT_EQ(persons.last().length, 200);
    EXPECT_EQ(wj::db::Migrator::currentVersion(db(), u"items"_s), 2);
    // The two flags of a payroll row are never Null: every "= 0" test relies on it.
    for (const auto& c : db().columns(u"WA_WjData"_s))
        EXPECT_EQ(c.notNull, c.name.compare(u"bDCBZ"_s, Qt::CaseInsensitive) == 0
                                 || c.name.compare(u"bTFBZ"_s, Qt::CaseInsensitive) == 0
                                 || c.name.compare(u"cWjGradeNum"_s, Qt::CaseInsensitive) == 0)
            << c.name.toStdString();
}

WJ_INSTANTIATE_DB_TEST(ItemSchemaTest);

} // namespace
