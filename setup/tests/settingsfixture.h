#pragma once

#include "testsupport/resultassert.h"
#include "allocation/schema.h"
#include "items/schema.h"
#include "payout/schema.h"
#include "setup/tests/categoryfixture.h"

namespace wj::setup::test {

// The demo account with the tables that refer to the account's settings:
// persons, payroll data, summaries, allocation rows and bank formats.
class SettingsTest : public CategoryTest
{
protected:
    void SetUp() override
    {
        CategoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_OK(items::createItemTables(db()));
        ASSERT_OK(ensureTables(db(), QList<db::TableDef>{allocation::allocationRowsTable()} + payout::bankFormatTables()));
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db().execute(sql, params)) << sql.toStdString() << ": " << db().lastError().toStdString();
    }

    void addPerson(const QString& category, const QString& number, int personCategory = 1, int bank = 0,
                   const QString& account = {})
    {
        exec(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, iPsnGrd_id, i_id, cAccount) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {category, number, QString(u"张"_s + number), personCategory, bank, account});
    }

    // From now on the database refuses every statement of this kind (INSERT,
    // UPDATE or DELETE) on the table, with the reason "refused by test".
    void refuse(const QString& table, const QString& statement)
    {
        const QString trigger = u"refuse_"_s + table.toLower() + u"_"_s + statement.toLower();
        if (isSqlite()) {
            exec(u"CREATE TRIGGER "_s + trigger + u" BEFORE "_s + statement + u" ON "_s + table +
                 u" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"_s);
            return;
        }
        exec(u"CREATE OR REPLACE FUNCTION refuse_by_test() RETURNS trigger AS "
             "'BEGIN RAISE EXCEPTION ''refused by test''; END' LANGUAGE plpgsql"_s);
        exec(u"CREATE TRIGGER "_s + trigger + u" BEFORE "_s + statement + u" ON "_s + table +
             u" FOR EACH ROW EXECUTE FUNCTION refuse_by_test()"_s);
    }

    QStringList texts(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        const wj::db::SuiteRecordset rs = db().openRecordset(sql, params);
        for (const QVariantList& row : rs.rows())
            out << row.value(0).toString().trimmed();
        return out;
    }
};

} // namespace wj::setup::test
