/*
 * Checks that registering the account modules is repeatable and stays within the object it was
 * done on. Each test creates a demo account, builds two registries objects and migrates the same
 * database through them. The first compares a doubly registered object with a single one, in
 * component lists, migration and seeded rows. The second checks that a shell-only object brings in
 * no item table or hooks.
 */
#include "platform/db/migrator.h"
#include "platform/suite/demodata.h"
#include "setup/seeding.h"
#include "shell/accountschema.h"
#include "shell/moduleregistries.h"
#include "testsupport/accountregistries.h"
#include "testsupport/dbfixture.h"
#include "wj/accountmodules.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj {
namespace {

class AccountModulesTest : public test::DbTest
{
protected:
    int count(const QString& sql, const QVariantList& params = {})
    {
        const Result<QVariant> n = db().scalar(sql, params);
        EXPECT_TRUE(n.ok()) << n.error().text().toStdString();
        // A failed query yields -1, a value count(*) never returns, so it cannot satisfy a check
        // for more than zero rows.
        return n.valueOr(-1).toInt();
    }
};

TEST_P(AccountModulesTest, EveryModuleRegisteredTwiceIntoOneObjectMigratesAndSeedsAsOnce)
{
    ASSERT_OK(suite::createDemoAccount(db(), 2024));
    shell::ModuleRegistries twice = test::accountRegistries();
    // The registration under test: the helper's object already has the modules, and this call adds
    // them again.
    registerAccountModules(twice);
    const shell::ModuleRegistries once = test::accountRegistries();

    EXPECT_EQ(twice.migratorComponents(), once.migratorComponents());
    EXPECT_EQ(twice.migratorComponents().value(0), u"shell"_s) << "the shell's own tables come first";
    EXPECT_EQ(twice.categorySeederNames(), once.categorySeederNames());

    // A step declared twice would be applied twice and its version recorded twice.
    ASSERT_OK(twice.migrateAccountDatabase(db()));
    // Run again on the migrated database: the second pass must succeed as well.
    ASSERT_OK(twice.migrateAccountDatabase(db()));
    for (const QString& component : twice.migratorComponents())
        EXPECT_GT(db::Migrator::currentVersion(db(), component), 0) << component.toStdString();

    // A category seeded through the doubled object gets what one seeded through
    // the single one gets, in every seeded table.
    ASSERT_OK(setup::SeedGrade(db(), twice, u"001"_s, {true, true}));
    // Two categories in one database, one per object, so their row counts can be compared table by
    // table.
    ASSERT_OK(setup::SeedGrade(db(), once, u"002"_s, {true, true}));
    for (const QString& table : {u"WA_State"_s, u"WA_WjItem"_s, u"WA_SDS_p"_s, u"WA_SDS_SL"_s,
                                 u"WA_SelectMoney"_s, u"WA_FT_Sum"_s}) {
        SCOPED_TRACE(table.toStdString());
        // A placeholder cannot stand for a table name, so that is joined in from the fixed list
        // above; the category is bound.
        const QString sql = u"SELECT count(*) FROM "_s + table + u" WHERE cWjGradeNum = ?"_s;
        // Without this, a table neither object seeds would pass the equality below as 0 = 0.
        EXPECT_GT(count(sql, {u"002"_s}), 0);
        EXPECT_EQ(count(sql, {u"001"_s}), count(sql, {u"002"_s}));
    }
}

TEST_P(AccountModulesTest, AnAccountMigratedThroughOneObjectGetsNoneOfAnothersTables)
{
    ASSERT_OK(suite::createDemoAccount(db(), 2024));
    // A run that registered only the shell, beside one that registered everything.
    shell::ModuleRegistries shellOnly;
    shell::registerShellSchema(shellOnly);
    const shell::ModuleRegistries everything = test::accountRegistries();

    ASSERT_OK(shellOnly.migrateAccountDatabase(db()));
    // Shows that the migration ran, so the missing item table next is a real absence.
    EXPECT_TRUE(db().tableExists(u"WA_account"_s));
    EXPECT_FALSE(db().tableExists(u"WA_WjItem"_s));
    EXPECT_TRUE(shellOnly.categorySeederNames().isEmpty());
    // The hook is tested for being set, not called.
    EXPECT_FALSE(shellOnly.optionItems().ensureFixedItems);

    // Same database as above: the fuller object adds its tables to an account the shell-only one
    // has already migrated.
    ASSERT_OK(everything.migrateAccountDatabase(db()));
    EXPECT_TRUE(db().tableExists(u"WA_WjItem"_s));
    EXPECT_TRUE(everything.optionItems().ensureFixedItems);
}

// TEST_P bodies run only for the parameters an instantiation supplies.
WJ_INSTANTIATE_DB_TEST(AccountModulesTest);

} // namespace
} // namespace wj
