/*
 * Prepares the database that the tax rule tests run against, with helpers that add what a single
 * case still needs. SetUp creates the tables, seeds the tax rule of category '001' and marks its
 * months; a test then adds persons or a month's rate and reads them back through the store or the
 * rule. The helpers only insert, so a test that wants another rate for the month deletes or
 * updates the earlier row first.
 */
#pragma once

#include "testsupport/resultassert.h"
#include "items/schema.h"
#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "tax/schema.h"
#include "testsupport/dbfixture.h"

#include <QString>

namespace wj::tax::test {

using namespace Qt::Literals::StringLiterals;

// An account with the item tables, the tax tables and category '001' seeded
// with the tax parameters and nine brackets; month 5 of 2024.
class TaxDbTest : public wj::test::DbTest
{
protected:
    static constexpr int Month = 5;
    static constexpr int Year = 2024;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base returns from the base's SetUp only, so without this check the
        // table calls below would still run.
        if (IsSkipped())
            return;
        ASSERT_OK(items::createItemTables(db()));
        ASSERT_OK(createTaxTables(db()));
        ASSERT_TRUE(db().createTable(setup::waCurrencyTable()));
        ASSERT_TRUE(db().createTable(db::TableDef(u"foreigncurrency"_s)
                                         .col(db::ColumnDef::text(u"cexch_name"_s, 60))
                                         .col(db::ColumnDef::text(u"cexch_code"_s, 20))
                                         .col(db::ColumnDef::of(u"iotherused"_s, db::ColumnType::Int))
                                         .col(db::ColumnDef::of(u"bcal"_s, db::ColumnType::Int))));
        ASSERT_OK(seedCategoryTax(db(), u"001"_s, {}));
        // The category row and its months' marks: April closed, May open.
        ASSERT_TRUE(db().createTable(shell::waAccountTable()));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, iLastMonth, iLastYear)"
                                 " VALUES ('001', '正式', ?, ?)"_s,
                                 {Month - 1, Year}));
        ASSERT_OK(shell::seedCalcState(db(), u"001"_s));
    }

    // A person of category '001' with an active row in the month unless stopped.
    void addPerson(const QString& number, bool foreign, bool stopped = false, const QVariant& foreignFlag = {})
    {
        const QString name = u"人员"_s + number;
        // An invalid foreignFlag, the default, lets the bool decide between 1 and 0. A valid but
        // null QVariant goes in as NULL, which the bool alone could not express.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, bForeign, bTaxBz) "
                                 "VALUES ('001', ?, ?, ?, 1)"_s,
                                 {number, name, foreignFlag.isValid() ? foreignFlag : QVariant(foreign ? 1 : 0)}));
        // A stopped person gets a month row too; only bTFBZ = 1 marks it as not active.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iMonth, "
                                 "iAccMonth, bDCBZ, bTFBZ) VALUES ('001', ?, ?, ?, ?, ?, 0, ?)"_s,
                                 {number, name, Year, Month, Month, stopped ? 1 : 0}));
    }

    void setRate(const QVariant& rate)
    {
        // The month is padded to two digits, so May 2024 is stored as "2024.05".
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', ?, ?)"_s,
                                 {u"%1.%2"_s.arg(Year).arg(Month, 2, 10, QLatin1Char('0')), rate}));
    }
};

} // namespace wj::tax::test
