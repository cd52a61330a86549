/*
 * Adds the declaration's options and columns to the withholding tests' database, opens a
 * DeclarationStore on it and offers helpers that write persons, payroll rows and tax rows. The
 * base SetUp has to run first, since everything here works on its database. The helpers write to
 * category '001', and a test ties the rows of one person together by giving the same number and
 * name to each helper.
 */
#pragma once

#include "platform/suite/suiteschema.h"
#include "tax/declarationsettings.h"
#include "tax/declarationstore.h"
#include "tax/schema.h"
#include "tax/tests/withholdingfixture.h"

namespace wj::tax::test {

// Category '001' in May 2024 (departments 01, 0101, 02; person category 工人)
// with the declaration's options and columns as a new account has them.
class DeclarationTest : public WithholdingTest
{
protected:
    void SetUp() override
    {
        WithholdingTest::SetUp();
        // A skip in the base SetUp returns only from that function; without this test the lines
        // below would still run.
        if (IsSkipped())
            return;
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"AccInformation"_s) {
                // The options live in this table, so it has to exist before addDeclarationConfig
                // fills it.
                ASSERT_TRUE(db().createTable(t));
            }
        ASSERT_OK(addDeclarationConfig(db()));
        declStore = std::make_unique<DeclarationStore>(db());
    }

    void setOption(const QString& name, const QString& value)
    {
        // An UPDATE that matches no row is still a success, so a misspelt option name passes here
        // and leaves the old value in force.
        ASSERT_TRUE(db().execute(u"UPDATE AccInformation SET cValue = ? WHERE cSysID = 'WA' AND cName = ?"_s,
                                 {value, name}));
    }

    // A taxed person of the file (no payroll row).
    void filePerson(const QString& num, const QString& name, const QString& dept)
    {
        ASSERT_TRUE(
            db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, "
                         "bTaxBz, i_id) VALUES ('001', ?, ?, ?, 1, 1, 0)"_s,
                         {num, name, dept}));
    }

    // An active payroll row of a month; values by item id.
    void payrollRow(const QString& num, const QString& name, int month, const QString& dept,
                    const QList<std::pair<int, QVariant>>& items = {}, int stopped = 0)
    {
        // Columns, marks and values have to keep the same order. Seven values are bound; stopped
        // goes to bDCBZ, while bTFBZ is a fixed 0. An item {5, 100} adds F_5, one more mark and
        // the value 100.
        QString cols =
            u"cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iMonth, iAccMonth, cDept_Num, iPsnGrd_id, bDCBZ, "
            "bTFBZ"_s;
        QString marks = u"'001', ?, ?, ?, ?, ?, ?, 1, ?, 0"_s;
        QVariantList values{num, name, Year, month, month, dept, stopped};
        for (const auto& [id, v] : items) {
            cols += u", F_"_s + QString::number(id);
            marks += u", ?"_s;
            values << v;
        }
        ASSERT_TRUE(
            db().execute(u"INSERT INTO WA_WjData ("_s + cols + u") VALUES ("_s + marks + u")"_s, values))
            << db().lastError().toStdString();
    }

    // A stored tax row of a month.
    void taxRow(const QString& num, const QString& name, int month, const QVariant& income,
                const QVariant& taxable, const QVariant& rate, const QVariant& tax)
    {
        // The deduction is fixed at 2000, so a consistent row has a taxable amount 2000 below its
        // income, such as 62000 and 60000. The helper does not check this.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iSD_month, "
                                 "yIncom_sum, yOutlay, yIncomForTax, iRate_tax, yTax) "
                                 "VALUES ('001', ?, ?, ?, ?, ?, 2000, ?, ?, ?)"_s,
                                 {num, name, Year, month, income, taxable, rate, tax}))
            << db().lastError().toStdString();
    }

    std::unique_ptr<DeclarationStore> declStore;
};

} // namespace wj::tax::test
