/*
 * Checks saved item filters against a database and the rule for naming them without one. The
 * database test takes two stores over the same tables, each for its own category, through save,
 * list, remove and save again, and reads the item table directly to see what a removal leaves. The
 * name test hands typed names to a plain function and compares the refusal text.
 */
#include "payroll/itemfilterstore.h"
#include "payroll/schema.h"
#include "testsupport/scriptedmessageservice.h" // prints QStrings in failures

#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"

namespace wj::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class ItemFilterStoreTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // tables would still be created for a skipped test.
        if (IsSkipped())
            return;
        ASSERT_TRUE(createPayrollTables(db()).ok());
    }
};

TEST_P(ItemFilterStoreTest, SavesListsAndDeletesNamedFiltersWithTheirItems)
{
    ItemFilterStore store(db(), u"001"_s);
    ItemFilterStore other(db(), u"002"_s);
    // The other category takes the same name first, so a lookup that ignored the category would
    // show up below.
    ASSERT_TRUE(other.save(u"工资"_s, {u"基本工资"_s}).ok());
    const Result<int> first = store.save(u" 工资 "_s, {u"奖金"_s, u"基本工资"_s, u"备注"_s});
    ASSERT_TRUE(first.ok()) << first.error().text().toStdString();
    ASSERT_TRUE(store.save(u"<过滤设置>"_s, {u"奖金"_s}).ok());
    EXPECT_EQ(store.names().valueOr(), (QStringList{u" 工资 "_s, u"<过滤设置>"_s})); // as typed, in saved order
    EXPECT_EQ(store.items(u" 工资 "_s).valueOr(), (QStringList{u"奖金"_s, u"基本工资"_s, u"备注"_s}));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_FilterExpList WHERE iFilter_id = ?"_s, {first.value()})
                  .valueOr()
                  .toInt(),
              3);
    EXPECT_TRUE(store.nameTaken(u"工资"_s).valueOr()); // compared trimmed
    EXPECT_FALSE(store.nameTaken(u"奖金"_s).valueOr());

    EXPECT_TRUE(store.remove(u" 工资 "_s).valueOr());
    EXPECT_EQ(store.names().valueOr(), (QStringList{u"<过滤设置>"_s}));
    // Counted by the id kept from the save, since the name is gone: 3 item rows before, 0 now.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_FilterExpList WHERE iFilter_id = ?"_s, {first.value()})
                  .valueOr()
                  .toInt(),
              0);
    EXPECT_FALSE(store.remove(u" 工资 "_s).valueOr());
    // The name can be taken again; the other category kept its filter.
    EXPECT_FALSE(store.nameTaken(u"工资"_s).valueOr());
    EXPECT_TRUE(store.save(u"工资"_s, {u"奖金"_s}).ok());
    EXPECT_EQ(other.items(u"工资"_s).valueOr(), (QStringList{u"基本工资"_s}));
}

TEST(ItemFilterName, RefusesInTheOrderOfItsChecks)
{
    // Each of these characters counts as two: ten make exactly 20 and pass, eleven make 22 and are
    // refused.
    const QString tenWide = u"一二三四五六七八九十"_s;
    const struct
    {
        QString typed;
        // True beside another refusal shows that the other check comes before the duplicate one.
        bool duplicate;
        QString refusal;
    } cases[] = {
        {tenWide, false, {}},
        {u"  "_s + tenWide + u" "_s, false, {}},
        {tenWide + u"一"_s, true, u" 过滤器名称不能超过 20 个字符 ! "_s},
        {u"   "_s, true, u" 过滤器名称不能为空值 ! "_s},
        {u"所有项目"_s, true, u" 过滤器名称不能为系统保留名 ! "_s},
        {u" <新建> "_s, false, u" 过滤器名称不能为系统保留名 ! "_s},
        {u"<过滤设置>"_s, false, {}},
        {u"a'b"_s, true, u" 过滤器名称包含非法字符 ! "_s},
        {u"a|b"_s, false, u" 过滤器名称包含非法字符 ! "_s},
        {u"工资"_s, true, u"过滤器重名 !"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterNameRefusal(c.typed, c.duplicate), c.refusal) << c.typed.toStdString();
}

WJ_INSTANTIATE_DB_TEST(ItemFilterStoreTest);

} // namespace
} // namespace wj::payroll::test
