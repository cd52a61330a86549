/*
 * Seeds one payroll category with six persons whose rows each sit on one side of a rule of the
 * declaration export, and offers helpers to add more. SetUp builds the category first, then takes
 * the payroll item's id, then inserts persons with their payroll and tax rows, and last opens the
 * store. The helpers write straight into the tables for category 001, and settings(), context()
 * and payrollAmount() supply matching arguments for the exporter.
 */
#pragma once

#include "platform/db/suitedatabase.h"
#include "tax/ratepayexport.h"
#include "tax/ratepayexportstore.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QString>
#include <memory>

namespace wj::tax::test {

using namespace Qt::Literals::StringLiterals;

// Category '001' of 2024 with the departments 01 and 02, the payroll item
// 计税工资 and persons with payroll and tax rows spread over the year:
//
//   0001 张三     dept 01, months 1-3, 计税工资 100 a month, taxable 40000 a month (120000: the threshold)
//   0002 李四     dept 01 in month 1, 02 from month 2 on; taxable 50000 a month (150000), rate 20 then 25
//   0003 王五     dept 02, taxable 119999.99: below the threshold
//   0004 赵六     dept 01, payroll rows only
//   0005 ../钱七  dept 01, taxable 130000 in month 4; its month-5 row is stopped and has no tax row
//   0006 孙八     dept 01, taxable 200000, not taxed
class RatePayTest : public wj::test::DbTest
{
protected:
    static constexpr int Year = 2024;

    void SetUp() override
    {
        DbTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be checked
        // here before the database is used.
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        builder->category(u"001"_s).month(Year, 12).lastClosed(Year, 11);
        builder->department(u"01"_s, u"办公室"_s).department(u"02"_s, u"车间"_s).personCategory(1, u"工人"_s);
        builder->number(u"计税工资"_s);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // Must come before the first payRow, which builds its column name from this id.
        item = builder->itemId(u"计税工资"_s);

        person(u"0001"_s, u"张三"_s, u"01"_s);
        for (int m = 1; m <= 3; ++m) {
            payRow(u"0001"_s, u"张三"_s, u"01"_s, m, 100);
            taxRow(u"0001"_s, u"张三"_s, m, u"40000"_s, u"20"_s, u"6625"_s);
        }
        person(u"0002"_s, u"李四"_s, u"01"_s);
        payRow(u"0002"_s, u"李四"_s, u"01"_s, 1, 200);
        // The department changes from month 2 on while the person stays the same, so grouping by
        // department would list 0002 twice.
        payRow(u"0002"_s, u"李四"_s, u"02"_s, 2, 200);
        payRow(u"0002"_s, u"李四"_s, u"02"_s, 3, 200);
        taxRow(u"0002"_s, u"李四"_s, 1, u"50000"_s, u"20"_s, u"9625"_s);
        // The highest rate is in the middle month, so taking the first or last row would give 20
        // instead of 25.
        taxRow(u"0002"_s, u"李四"_s, 2, u"50000"_s, u"25"_s, u"9625"_s);
        taxRow(u"0002"_s, u"李四"_s, 3, u"50000"_s, u"20"_s, u"9625"_s);
        person(u"0003"_s, u"王五"_s, u"02"_s);
        payRow(u"0003"_s, u"王五"_s, u"02"_s, 1, 50);
        // One cent below the default threshold, with a rate high enough to pass a threshold on the
        // rate.
        taxRow(u"0003"_s, u"王五"_s, 1, u"119999.99"_s, u"30"_s, u"30000"_s);
        person(u"0004"_s, u"赵六"_s, u"01"_s);
        payRow(u"0004"_s, u"赵六"_s, u"01"_s, 1, 500);
        person(u"0005"_s, u"../钱七"_s, u"01"_s);
        payRow(u"0005"_s, u"../钱七"_s, u"01"_s, 4, 10);
        // The stopped row is later and in another department, so it would move 0005 to 02 if it
        // counted as the latest.
        payRow(u"0005"_s, u"../钱七"_s, u"02"_s, 5, 10, true);
        taxRow(u"0005"_s, u"../钱七"_s, 4, u"130000"_s, u"45"_s, u"43125"_s);
        // The taxable amount is well over the threshold, so only the tax flag keeps this person
        // out.
        person(u"0006"_s, u"孙八"_s, u"01"_s, false);
        payRow(u"0006"_s, u"孙八"_s, u"01"_s, 1, 900);
        taxRow(u"0006"_s, u"孙八"_s, 1, u"200000"_s, u"45"_s, u"74625"_s);

        store = std::make_unique<RatePayExportStore>(db());
    }

    // A failed assertion leaves only this helper, and the calling test goes on with the failure
    // recorded.
    void person(const QString& num, const QString& name, const QString& dept, bool taxed = true)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id, "
                                 "bTaxBz) VALUES ('001', ?, ?, ?, 1, ?)"_s,
                                 {num, name, dept, taxed ? 1 : 0}));
    }

    // A column name cannot be bound as a parameter, so the item's column is put into the statement
    // as text, while the values are bound. A stopped row stays in the table with its flag set.
    void payRow(const QString& num, const QString& name, const QString& dept, int month, const QVariant& amount,
                bool stopped = false)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, iAccMonth, bTFBZ, bDCBZ, "_s +
                                     u"F_"_s + QString::number(item) + u") VALUES ('001', ?, ?, ?, 1, ?, ?, ?, ?, 0, ?)"_s,
                                 {num, name, dept, Year, month, month, stopped ? 1 : 0, amount}));
    }

    // Amounts come as text, so 119999.99 is not rounded through a double on the way. The taxable
    // amount also fills yIncom_sum, and yOutlay is the same for each row.
    void taxRow(const QString& num, const QString& name, int month, const QString& taxable, const QString& rate,
                const QString& tax)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iSD_month, iAccMonth, "
                                 "yIncom_sum, yOutlay, yIncomForTax, iRate_tax, yTax) "
                                 "VALUES ('001', ?, ?, ?, ?, ?, ?, 2000, ?, ?, ?)"_s,
                                 {num, name, Year, month, month, taxable, taxable, rate, tax}));
    }

    // The report's defaults: months 1 to 12, 12 万, 应纳税所得额 and 扣缴所得税额.
    static DeclarationSettings settings()
    {
        DeclarationSettings s;
        s.beginMonth = 1;
        s.endMonth = 12;
        s.threshold = 120000;
        s.taxable = {u"wa_sds.yIncomForTax"_s, true, u"yIncomForTax"_s, 0};
        s.tax = {u"wa_sds.yTax"_s, true, u"yTax"_s, 0};
        return s;
    }

    RatePayExportContext context(shell::AuthList depts = shell::AuthList::all(),
                                 shell::AuthList items = shell::AuthList::all()) const
    {
        return {u"001"_s, std::move(depts), std::move(items)};
    }

    // The payroll item of id as an amount setting.
    static DeclarationAmount payrollAmount(int id)
    {
        const QString column = u"F_"_s + QString::number(id);
        return {u"WA_WjData."_s + column, false, column, id};
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    std::unique_ptr<RatePayExportStore> store;
    // Holds 0 until SetUp has created the item, so payrollAmount(item) is meaningful only in a
    // test body or later in SetUp.
    int item = 0;
};

} // namespace wj::tax::test
