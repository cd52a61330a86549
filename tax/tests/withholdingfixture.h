/*
 * Sets up a payroll month in which withholding reports can be built, and builds the report under
 * test. A test adds persons, adjusts a context, passes it to report() and runs the result with
 * params. The builder writes the payroll rows, after which person() fills in the tax flags and pay
 * items that the report reads. The fixture owns the stores and the current report, so a report
 * lives only until the next call of report().
 */
#pragma once

#include "platform/db/suitedatabase.h"
#include "setup/seeding.h"
#include "tax/schema.h"
#include "tax/taxrule.h"
#include "tax/taxstore.h"
#include "tax/withholdingreport.h"
#include "tax/withholdingstore.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QString>
#include <memory>

namespace wj::tax::test {

using namespace Qt::Literals::StringLiterals;

// Category '001' in May 2024 with the seeded tax parameters and brackets, the
// departments 01, 0101 and 02, and taxed persons added one by one.
class WithholdingTest : public wj::test::DbTest
{
protected:
    static constexpr int Month = 5;
    static constexpr int Year = 2024;

    void SetUp() override
    {
        DbTest::SetUp();
        // The builder below writes to the database at once, so a skipped test must leave before
        // it.
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        builder->category(u"001"_s).month(Year, Month).lastClosed(Year, Month - 1);
        builder->department(u"01"_s, u"办公室"_s)
            .department(u"0101"_s, u"财务科"_s)
            .department(u"02"_s, u"车间"_s);
        builder->personCategory(1, u"工人"_s);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        const Status seeded = seedCategoryTax(db(), u"001"_s, {});
        ASSERT_TRUE(seeded.ok()) << seeded.error().text().toStdString();
        // Item 3 is net pay, the column F_3 that person() fills; a test that taxes another item
        // changes this before calc.
        params.miItemId = 3;
        params.mcSDarticle = u"工资"_s;
    }

    // A taxed person with net pay (item 3) and optionally the other fixed items.
    void person(const QString& num, const QString& name, const QString& dept, const QString& net,
                const QVariantList& f4f5f6 = {}, bool foreignFlag = false)
    {
        // The builder has to insert the person first: the updates below change existing rows, and
        // an UPDATE that meets no row still succeeds.
        builder->person(num, name, dept, 1);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET bTaxBz = 1, bForeign = ? WHERE cPsn_Num = ?"_s,
                                 {foreignFlag ? 1 : 0, num}));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_3 = ? WHERE cPsn_Num = ?"_s, {net, num}));
        // Items 4 to 6 are written only when exactly three values are given; a list of another
        // length is ignored and the items stay as the builder left them.
        if (f4f5f6.size() == 3) {
            ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_4 = ?, F_5 = ?, F_6 = ? WHERE cPsn_Num = ?"_s,
                                     {f4f5f6[0], f4f5f6[1], f4f5f6[2], num}));
        }
    }

    // Withholding, small change and department rights are left at their defaults; a test that
    // needs them sets them on the returned copy.
    ReportContext context(bool foreign = false) const
    {
        ReportContext c;
        c.grade = u"001"_s;
        c.currencyText = foreign ? u"美元 USD"_s : u"人民币 RMB"_s;
        c.localCurName = u"人民币"_s;
        c.rateMultiply = true;
        c.accYear = Year;
        c.month = Month;
        c.period = Month;
        return c;
    }

    // Each call replaces both stores and the report, so a reference from an earlier call must no
    // longer be used. Whether the report is a foreign one follows from the two currency texts, so
    // a context cannot disagree with it.
    WithholdingReport& report(const ReportContext& c)
    {
        store = std::make_unique<WithholdingStore>(db());
        taxStore = std::make_unique<TaxStore>(db());
        m_report = std::make_unique<WithholdingReport>(
            *store, *taxStore, c, !TaxRule::isLocalCurrency(c.currencyText, c.localCurName));
        return *m_report;
    }

    // A failed query also counts as 0, because an invalid QVariant converts to 0. A test that
    // expects 0 rows thus does not prove that the table could be read.
    int storedCount() { return value(u"SELECT COUNT(*) FROM WA_SDS"_s).toInt(); }
    // The first value of a query; an invalid QVariant when it failed or found no row.
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params).valueOr(QVariant());
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    // The stores are declared before m_report and so are destroyed after it, which matters because
    // the report is built on them.
    std::unique_ptr<WithholdingStore> store;
    std::unique_ptr<TaxStore> taxStore;
    std::unique_ptr<WithholdingReport> m_report;
    TaxReportParams params;
};

} // namespace wj::tax::test
