/*
 * Gives an armed schema a trigger function that spells out its schema name, runs the closing
 * module's account migration, and then renames the schema. An insert under the new name must
 * succeed and leave its mark, which a function still naming the old schema could not do.
 */
#include "closing/schema.h"
#include "platform/db/identifiers.h"
#include "platform/db/writemarks.h"
#include "shell/moduleregistries.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::closing {
namespace {

namespace marks = db::writemarks;

class MarksMigrationTest : public wj::test::DbTest
{
protected:
    // A failed ASSERT here returns from this helper only; the test itself goes on.
    void run(const QString& sql) { ASSERT_TRUE(db().execute(sql)) << db().lastError().toStdString(); }
};

// A year armed by the year-end of an earlier version, whose marks' function
// named the schema it was armed in: once the account is migrated, the year
// renamed by an administrator is written and marked.
TEST_P(MarksMigrationTest, AYearArmedByAnEarlierVersionIsWrittenUnderANewNameOnceMigrated)
{
    const QString name = db().scalar(u"SELECT current_schema()"_s).valueOr().toString();
    // The name is joined into SQL text unquoted further down, so it has to be a plain identifier.
    ASSERT_TRUE(db::ident::isPlainIdentifier(name)) << name.toStdString();
    run(u"CREATE TABLE wa_psn (k integer)"_s);
    ASSERT_TRUE(db().createTable(marks::marksDef()));
    ASSERT_OK(marks::arm(db(), {}, {u"WA_Psn"_s}));
    const QString earlier = u"\""_s + name + u"\".wj_written"_s;
    // OR REPLACE changes the body and leaves the triggers set by arm() attached. PostgreSQL keeps
    // the body as text, so renaming the schema does not alter the name inside it.
    run(u"CREATE OR REPLACE FUNCTION wjw_note() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN INSERT INTO "_s + earlier
        + u" (ctable) SELECT lower(TG_TABLE_NAME) WHERE NOT EXISTS (SELECT 1 FROM "_s + earlier
        + u" WHERE ctable = lower(TG_TABLE_NAME)); RETURN NULL; END $f$"_s);

    shell::ModuleRegistries registries;
    registerSchema(registries);
    ASSERT_OK(registries.migrateAccountDatabase(db()));
    EXPECT_EQ(marks::written(db(), {}, {u"WA_Psn"_s}).valueOr(), QSet<QString>()) << "the migration wrote nothing";

    const QString renamed = name + u"_r"_s;
    run(u"ALTER SCHEMA "_s + name + u" RENAME TO "_s + renamed);
    // Qualified with the new name, because the search path still holds the old one.
    const db::ExecResult written = db().execute(u"INSERT INTO "_s + renamed + u".wa_psn VALUES (1)"_s);
    EXPECT_TRUE(written) << written.error.toStdString();
    EXPECT_EQ(marks::written(db(), renamed, {u"WA_Psn"_s}).valueOr(), QSet<QString>{u"wa_psn"_s});
    run(u"ALTER SCHEMA "_s + renamed + u" RENAME TO "_s + name);
}

WJ_INSTANTIATE_POSTGRES_TEST(MarksMigrationTest);

} // namespace
} // namespace wj::closing
