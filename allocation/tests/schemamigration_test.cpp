/*
 * Rebuilds the tables of accounts that stopped at different allocation steps, fills them with
 * rows, then runs the module's registered migration and checks that all of them end alike. The
 * earlier states are made by taking today's table definitions and removing or renaming what came
 * later, so a change to those definitions changes these starting points too. The order is fixed:
 * earlier steps, old rows, present migration, then reading back through the store.
 */
#include "allocation/allocationstore.h"
#include "allocation/schema.h"
#include "platform/db/migrator.h"
#include "shell/moduleregistries.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::allocation::test {
namespace {

// The allocation steps an account may have been migrated through before the
// type tables got a step of their own.
enum class Earlier { Nothing, CodedSettings, TypesAndLinks, MadeWithoutComposition };

struct MigrationCase
{
    const char* name;
    Earlier earlier;
};

class SchemaMigrationTest : public ::wj::test::DbTest
{
protected:
    void exec(const QString& sql, const QVariantList& values = {})
    {
        ASSERT_TRUE(db().execute(sql, values)) << db().lastError().toStdString();
    }

    // Brings the database to the chosen earlier state and returns the migrator's status. The test
    // does not call it for Nothing, which would otherwise fall into the last branch.
    Status migrateEarlier(Earlier earlier)
    {
        db::Migrator steps(u"allocation"_s);
        // The name must be the one the module's own migration uses: the version recorded under it
        // decides at which step migrate() goes on.
        if (earlier == Earlier::CodedSettings) {
            // The allocation rows had no key of their own yet, and the coded
            // settings' key was named iFTInfo_id.
            db::TableDef rows = allocationRowsTable();
            // The table definition is today's, so the key added later has to be taken out again.
            rows.columns.removeIf([](const db::ColumnDef& c) { return c.name == u"iId"_s; });
            db::TableDef first = codedSettingsTable();
            for (db::ColumnDef& c : first.columns)
                if (c.name == u"iId"_s)
                    c.name = u"iFTInfo_id"_s;
            steps.tables(1, u"fund composition"_s, allocationTables())
                .tables(2, u"allocation rows"_s, {rows})
                .tables(3, u"coded settings"_s, {first});
        } else if (earlier == Earlier::MadeWithoutComposition) {
            // How vouchers were made, before what they were composed of was kept.
            db::TableDef made = voucherMadeTable();
            made.columns.removeIf([](const db::ColumnDef& c) { return c.name == u"cComposition"_s; });
            QList<db::TableDef> types = allocationTypeTables();
            types.removeIf([](const db::TableDef& t) {
                return t.name == voucherItemsTable().name || t.name == voucherMadeTable().name;
            });
            // This path ends at version 8, leaving just the last step to run. Step 5 names the
            // same tables as step 3 and so meets tables that are already there.
            steps.tables(1, u"fund composition"_s, allocationTables())
                .tables(2, u"allocation rows"_s, {allocationRowsTable()})
                .tables(3, u"allocation types"_s, types)
                .step(4, u"voucher links"_s, addVoucherLinks)
                .tables(5, u"allocation types"_s, types)
                .tables(6, u"fund accrual"_s, fundAccrualTables())
                .tables(7, u"items of vouchers without item detail"_s, {voucherItemsTable()})
                .tables(8, u"how vouchers were made"_s, {made});
        } else {
            // The vouchers' items and how they were made came later.
            QList<db::TableDef> types = allocationTypeTables();
            // allocationTypeTables() returns these two tables as well, so they are removed to give
            // the list as it stood at step 4.
            types.removeIf([](const db::TableDef& t) {
                return t.name == voucherItemsTable().name || t.name == voucherMadeTable().name;
            });
            steps.tables(1, u"fund composition"_s, allocationTables())
                .tables(2, u"allocation rows"_s, {allocationRowsTable()})
                .tables(3, u"allocation types"_s, types)
                .step(4, u"voucher links"_s, addVoucherLinks);
        }
        return steps.migrate(db());
    }

    // Runs the steps the module itself registers, continuing from whatever version the database
    // records.
    Status migrate()
    {
        shell::ModuleRegistries registries;
        registerSchema(registries);
        return registries.migrateAccountDatabase(db());
    }

    // A failed read gives the row "unreadable", so it cannot pass for an empty list where none is
    // expected.
    QStringList remembered(const QString& prefix)
    {
        return AllocationStore(db()).rememberedRows(u"001"_s, prefix).valueOr({u"unreadable"_s});
    }
};

// Whatever steps an account went through, it ends with the type tables, the
// coded settings keyed iId and its rows where they were.
TEST_P(SchemaMigrationTest, EveryEarlierAccountReachesThePresentTablesWithItsRows)
{
    const MigrationCase cases[] = {
        {"a new account", Earlier::Nothing},
        {"coded settings at step 3", Earlier::CodedSettings},
        {"types at step 3, links at step 4", Earlier::TypesAndLinks},
        {"how vouchers were made at step 8", Earlier::MadeWithoutComposition},
    };
    for (const MigrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is false for the first case, which uses the database the framework has
        // set up. Later cases tear down and set up by hand, and the framework's own TearDown ends
        // the last one.
        if (&c != cases) { // each case on a database of its own
            TearDown();
            SetUp();
        }
        const bool old = c.earlier != Earlier::Nothing;
        if (old) {
            ASSERT_OK(migrateEarlier(c.earlier));
            // Guards the starting point: the old key name must exist on the coded settings path
            // and on no other.
            EXPECT_EQ(db().columnExists(u"WA_FTInfo"_s, u"iFTInfo_id"_s), c.earlier == Earlier::CodedSettings);
            // LX2 goes in before LX1, and the WI rows stand in between, so stored order can be
            // told from sorted order when the rows are read back.
            for (const QString& row : {u"LX2"_s, u"WI9"_s, u"SEY"_s, u"LX1"_s, u"WI7"_s})
                exec(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES ('001', ?)"_s, {row});
            exec(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES ('002', 'LX5')"_s);
            exec(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iJT_id, iYear, iMonth, yJT_money) "
                 "VALUES ('001', '12', '01', 1, 2024, 3, 1234.5)"_s);
            // Completes voucher 12 with how it was made, generation 5, in a table that has no
            // composition column yet.
            if (c.earlier == Earlier::MadeWithoutComposition)
                exec(u"INSERT INTO WA_WjFTMade (cPZid, cWjGradeNum, iStyle, bDetail, iGeneration) "
                     "VALUES ('12', '001', 0, 1, 5)"_s);
        }

        ASSERT_OK(migrate());
        // Each path, the new account included, must end at the same version.
        EXPECT_EQ(db::Migrator::currentVersion(db(), u"allocation"_s), 9);
        // A voucher made before its composition was kept is judged on its figures alone.
        EXPECT_TRUE(db().columnExists(u"WA_WjFTMade"_s, u"cComposition"_s));
        if (c.earlier == Earlier::MadeWithoutComposition) {
            // Looks voucher 12 up by its category, year and month; its generation must have
            // survived and its composition must be unset, not empty text.
            const Result<QList<BookedLink>> links = AllocationStore(db()).bookedLinks(u"001"_s, 2024, 3, std::nullopt);
            ASSERT_OK(links);
            ASSERT_EQ(links->size(), 1);
            EXPECT_EQ(links->first().generation, 5);
            EXPECT_FALSE(links->first().composition);
        }
        EXPECT_TRUE(db().columnExists(u"WA_FTInfo"_s, u"iId"_s));
        EXPECT_FALSE(db().columnExists(u"WA_FTInfo"_s, u"iFTInfo_id"_s));
        for (const QString& table : {u"WA_FTName"_s, u"WA_WjSUMCOMCFG"_s, u"WA_FTLinkSeq"_s, u"WA_FTPending"_s,
                                     u"WA_FT_KM"_s, u"WA_FTDept"_s, u"WA_WjFTItem"_s, u"WA_WjFTMade"_s})
            EXPECT_TRUE(db().tableExists(table)) << table.toStdString();

        // The rows read back in stored order, and new ones take keys after them.
        exec(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES ('001', 'LX3')"_s);
        // LX3 was inserted after the migration and must come last. Had the keys been renumbered or
        // begun again, the order LX2, LX1, LX3 would not hold.
        EXPECT_EQ(remembered(u"LX"_s), old ? (QStringList{u"LX2"_s, u"LX1"_s, u"LX3"_s}) : QStringList{u"LX3"_s});
        EXPECT_EQ(remembered(u"WI"_s), old ? (QStringList{u"WI9"_s, u"WI7"_s}) : QStringList());
        EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_FTInfo WHERE cWjGradeNum = '002'"_s).valueOr().toInt(),
                  old ? 1 : 0);
        // The amount must come through the change of tables unaltered. A new account has no such
        // row, so the value reads as an empty string.
        EXPECT_EQ(db().scalar(u"SELECT yJT_money FROM WA_WjFT WHERE cPZid = '12'"_s).valueOr().toString(),
                  old ? u"1234.5"_s : QString());

        // The type tables take the allocation dialog's rows.
        exec(u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name) VALUES ('001', 1, '工资分摊')"_s);
        // Writing to both tables and reading one back shows that they have the columns in use,
        // beyond merely existing.
        exec(u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, cDepCode, iPsnGrd_id, iWjItem_id, cDebit, "
             "cCreditSide) VALUES ('001', 1, '01', 1, 7, '660201', '221101')"_s);
        const Result<QList<FtType>> types = AllocationStore(db()).types(u"001"_s);
        ASSERT_OK(types);
        ASSERT_EQ(types->size(), 1);
        EXPECT_EQ(types->first().name, u"工资分摊"_s);
    }
}

// Runs the whole set of cases for each database the macro supplies.
WJ_INSTANTIATE_DB_TEST(SchemaMigrationTest);

} // namespace
} // namespace wj::allocation::test
