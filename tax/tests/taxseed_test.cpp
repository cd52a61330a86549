/*
 * Checks what seeding a new payroll category leaves in the tax tables. The tax module registers
 * its seeders with the registries, SeedGrade runs them for a category, and the tests read the rows
 * back with plain queries. Seeding must be repeatable: a second run for the same category adds
 * nothing. The column order of the bracket table is checked too, because rows can be inserted by
 * position.
 */
#include "platform/db/suiterecordset.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "tax/schema.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class TaxSeedTest : public wj::test::DbTest
{
protected:
    // Registering fills the registries and does not touch the database, so no check for a skipped
    // test is needed here.
    void SetUp() override
    {
        DbTest::SetUp();
        wj::tax::registerSeeders(registries);
    }
    wj::shell::ModuleRegistries registries;
    // Turns each cell into a double, so that integer and decimal columns compare alike on any
    // database. Text that is not a number and NULL both become 0, so it suits numeric columns
    // only.
    QList<QVariantList> rows(const QString& sql)
    {
        const wj::db::SuiteRecordset rs = db().openRecordset(sql);
        QList<QVariantList> out;
        for (const QVariantList& r : rs.rows()) {
            QVariantList numbers;
            for (const QVariant& v : r)
                numbers << v.toDouble();
            out << numbers;
        }
        return out;
    }
};

TEST_P(TaxSeedTest, ANewCategoryHasItsParametersAndNineBracketsOnce)
{
    QString error;
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"001"_s, {false, false}));
    // The second run, with both switches set the other way, must neither fail nor add rows; the
    // count of 1 below depends on it.
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"001"_s, {true, true}));
    ASSERT_OK(wj::setup::SeedGrade(db(), registries, u"002"_s, {}));

    const wj::db::SuiteRecordset p = db().openRecordset(
        u"SELECT cSD_article, iWjItem_id, yOutlay, yOutPluslay, cUser_num FROM WA_SDS_p WHERE cWjGradeNum = '001'"_s);
    ASSERT_EQ(p.RecordCount(), 1);
    EXPECT_EQ(p.value(0).toString(), u"工资"_s);
    EXPECT_EQ(p.value(1).toInt(), 3);
    EXPECT_EQ(p.value(2).toDouble(), 2000);
    EXPECT_EQ(p.value(3).toDouble(), 2800);
    EXPECT_TRUE(p.value(4).isNull());

    // Level, lower limit, upper limit, rate in percent, quick deduction. The quick deduction keeps
    // the tax continuous at each limit: it is the previous one plus the lower limit times the rise
    // in rate, as in 25 + 2000 × 5 % = 125. A changed rate or limit therefore changes the
    // deductions of the levels from there on. The last upper limit is 0 because no level follows.
    const QList<QVariantList> expected = {
        {1, 0, 500, 5, 0},           {2, 500, 2000, 10, 25},        {3, 2000, 5000, 15, 125},
        {4, 5000, 20000, 20, 375},   {5, 20000, 40000, 25, 1375},   {6, 40000, 60000, 30, 3375},
        {7, 60000, 80000, 35, 6375}, {8, 80000, 100000, 40, 10375}, {9, 100000, 0, 45, 15375},
    };
    QList<QVariantList> asNumbers;
    for (const QVariantList& r : expected) {
        QVariantList n;
        for (const QVariant& v : r)
            n << v.toDouble();
        asNumbers << n;
    }
    EXPECT_EQ(
        rows(u"SELECT iSL_id, yMin_level, yMax_level, iSL, ySSKCS FROM WA_SDS_SL WHERE cWjGradeNum = '001' "
             "ORDER BY iSL_id"_s),
        asNumbers);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_SDS_SL WHERE cWjGradeNum = '002'"_s).valueOr().toInt(),
              9);
    // One parameter row for each of the two categories, although '001' was seeded twice.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_SDS_p"_s).valueOr().toInt(), 2);
}

TEST_P(TaxSeedTest, BracketColumnsStandInTheOrderRowsAreInsertedByPosition)
{
    ASSERT_OK(wj::tax::createTaxTables(db()));
    QStringList names;
    // Lowered, so that only spelling and order count and not the case in which a database reports
    // its column names.
    for (const auto& c : db().columns(u"WA_SDS_SL"_s))
        names << c.name.toLower();
    EXPECT_EQ(names, (QStringList{u"cwjgradenum"_s, u"isl_id"_s, u"ymin_level"_s, u"ymax_level"_s, u"isl"_s,
                                  u"ysskcs"_s}));
    // No column list: 800.5 must land in the upper limit and 3.5 in the rate, which holds only
    // while the columns keep this order. It also shows that a rate with a fraction is stored
    // whole.
    EXPECT_TRUE(db().execute(u"INSERT INTO WA_SDS_SL VALUES ('003', 1, 0, 800.5, 3.5, 0)"_s));
    EXPECT_EQ(db().scalar(u"SELECT iSL FROM WA_SDS_SL WHERE cWjGradeNum = '003'"_s).valueOr().toDouble(),
              3.5);
}

WJ_INSTANTIATE_DB_TEST(TaxSeedTest);

} // namespace
