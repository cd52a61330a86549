/*
 * Checks that seeding a category fills WA_SelectMoney and that a second run only adds what is
 * absent. The fixture registers the payout seeders, and SeedGrade runs them for category 001.
 * Between two runs the test changes flags and removes a row, then reads the table back.
 */
#include "payout/schema.h"
#include "platform/db/suiterecordset.h"
#include "setup/seeding.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class DenominationSeedTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // SeedGrade gets its seeders from this registry, so they must be registered before the
        // first test body runs.
        wj::payout::registerSeeders(registries);
    }
    wj::shell::ModuleRegistries registries;
};

TEST_P(DenominationSeedTest, ANewCategoryUsesAllThirteenDenominationsAndKeepsItsChoice)
{
    QString error;
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"001"_s, {}));
    // The operator leaves out the coins; seeding again must not undo that nor add rows.
    ASSERT_TRUE(
        db().execute(u"UPDATE WA_SelectMoney SET bSave = 0 WHERE cWjGradeNum = '001' AND iMoney > 10"_s));
    // Denomination 2 must come back as chosen, while the rows still present keep their flags.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SelectMoney WHERE cWjGradeNum = '001' AND iMoney = 2"_s));
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"001"_s, {true, true}));

    const wj::db::SuiteRecordset rs = db().openRecordset(
        u"SELECT iMoney, bSave FROM WA_SelectMoney WHERE cWjGradeNum = '001' ORDER BY iMoney"_s);
    ASSERT_EQ(rs.RecordCount(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(rs.valueAt(i, 0).toInt(), i + 1);
        // Rows 1 to 10 read 1, including the restored 2, and 11 to 13 keep the operator's 0.
        EXPECT_EQ(rs.valueAt(i, 1).toInt(), i + 1 > 10 ? 0 : 1) << i + 1;
    }
    // Counts without a category filter, so a row seeded under another category would show.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_SelectMoney"_s).valueOr().toInt(), 13);
}

WJ_INSTANTIATE_DB_TEST(DenominationSeedTest);

} // namespace
