/*
 * Seeds fund compositions through the registered seeders and checks the rows that result. Seeding
 * a category a second time must not add rows, and another category gets its own set.
 */
#include "allocation/schema.h"
#include "platform/db/suiterecordset.h"
#include "setup/seeding.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class FundSeedTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Fills the registries that SeedGrade() takes its seeders from, so it must come before the
        // first seeding.
        wj::allocation::registerSeeders(registries);
    }
    wj::shell::ModuleRegistries registries;
};

TEST_P(FundSeedTest, EachOfTheFourFundTypesAddsUpTheNetPayOnce)
{
    QString error;
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"001"_s, {}));
    // Seeds 001 again with other options; the count of 4 below would be 8 if rows were added
    // twice.
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"001"_s, {true, false}));
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"002"_s, {}));

    const wj::db::SuiteRecordset rs = db().openRecordset(
        u"SELECT iJT_ID, iPlusMinus, iWjItem_id FROM WA_FT_Sum WHERE cWjGradeNum = '001' ORDER BY iJT_ID"_s);
    ASSERT_EQ(rs.RecordCount(), 4);
    // Sorted by type, row i belongs to type i + 1: sign 1 for plus, and item 3.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rs.valueAt(i, 0).toInt(), i + 1);
        EXPECT_EQ(rs.valueAt(i, 1).toInt(), 1);
        EXPECT_EQ(rs.valueAt(i, 2).toInt(), 3);
    }
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_FT_Sum WHERE cWjGradeNum = '002'"_s).valueOr().toInt(),
              4);

    QStringList names;
    // Names are compared in lower case, because databases differ in how they report the case of
    // unquoted column names.
    for (const auto& c : db().columns(u"WA_FT_Sum"_s))
        names << c.name.toLower();
    EXPECT_EQ(names, (QStringList{u"cwjgradenum"_s, u"ijt_id"_s, u"iplusminus"_s, u"iwjitem_id"_s}))
        << "the composition window writes the columns in this order";
}

WJ_INSTANTIATE_DB_TEST(FundSeedTest);

} // namespace
