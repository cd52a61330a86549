/*
 * Seeds one category's payroll and prepares the change table's builder for the tests. data()
 * writes the persons' rows that the detail compares, sums() the department rows behind the
 * summary. builderFor() resolves the items and joins them to env(), whose callbacks reach back
 * into the fixture: one looks up lastYear for January, the other collects progress in bar. Rows go
 * in before the build; lines() and workRows() then show the returned table and the size of the
 * stored one.
 */
#pragma once

#include "platform/db/suitedatabase.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/changetable.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::reports::test {

using namespace Qt::Literals::StringLiterals;

inline const QString kTable = u"tbl_change"_s;

// Category 001 of 2024: 01 办公室, 02 财务部, 03 办公室 (a second one), 04
// 人事部, 05 后勤部; person categories 1 and 2; items 基本工资 (2 decimals)
// and 津贴 (3 decimals).
class ChangeTableTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base may have skipped the test, which does not end this function by itself.
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        builder->category(u"001"_s, u"工资类别一"_s).month(2024, 3);
        // 01 and 03 share a name, which shows whether departments are kept apart by code.
        for (const auto& [code, name] : {std::pair{u"01"_s, u"办公室"_s}, std::pair{u"02"_s, u"财务部"_s},
                                         std::pair{u"03"_s, u"办公室"_s}, std::pair{u"04"_s, u"人事部"_s},
                                         std::pair{u"05"_s, u"后勤部"_s}})
            builder->department(code, name);
        builder->personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        builder->number(u"基本工资"_s, 2).number(u"津贴"_s, 3);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        basic = builder->itemId(u"基本工资"_s);
        allowance = builder->itemId(u"津贴"_s);
    }

    // A payroll row; Null amounts stay Null.
    static void data(db::SuiteDatabase& to, int basicId, int allowanceId, int year, int month, const QString& num,
                     const QString& name, const QString& dept, const QVariant& basicValue,
                     const QVariant& allowanceValue = {}, int stopped = 0, int transferred = 0)
    {
        // Database, year and item ids are parameters because the F_<id> columns depend on the
        // database written to; the overload below fills in the fixture's own.
        ASSERT_TRUE(to.execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                               "iYear, iMonth, iAccMonth, bTFBZ, bDCBZ, F_%1, F_%2) "
                               "VALUES ('001', ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"_s.arg(basicId).arg(allowanceId),
                               {num, name, dept, year, month, month, stopped, transferred, basicValue,
                                allowanceValue}))
            << to.lastError().toStdString();
    }
    void data(int month, const QString& num, const QString& name, const QString& dept, const QVariant& basicValue,
              const QVariant& allowanceValue = {}, int stopped = 0, int transferred = 0)
    {
        data(db(), basic, allowance, 2024, month, num, name, dept, basicValue, allowanceValue, stopped, transferred);
    }
    void person(const QString& num, const QString& name, const QString& dept)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                 "VALUES ('001', ?, ?, ?, 1)"_s,
                                 {num, name, dept}));
    }
    void sums(int month, const QString& dept, int grade, const QVariant& basicValue, int year = 2024)
    {
        // Only the FG_ column of 基本工资 is set, so 津贴 has no amount in a summary. The grade is the
        // person category: a department may have several rows a month, which add up.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_%1) VALUES ('001', ?, ?, 1, ?, ?, ?)"_s.arg(basic),
                                 {dept, grade, year, month, basicValue}));
    }

    // Months 2 and 3 of the detail's persons:
    // A changed, B unchanged, C and G changed below a hundredth only, D by a
    // hundredth, E new, F stopped in month 3 (gone), H renamed in the file, S
    // stopped and T transferred in both months.
    void detailMonths()
    {
        // The letters A to H stand for 0001 to 0008 in that order, S and T for 0009 and 0010.
        person(u"0001"_s, u"甲"_s, u"01"_s);
        data(2, u"0001"_s, u"甲"_s, u"01"_s, 1000.00);
        data(3, u"0001"_s, u"甲"_s, u"01"_s, 1100.00);
        person(u"0002"_s, u"乙"_s, u"01"_s);
        data(2, u"0002"_s, u"乙"_s, u"01"_s, 800.00, 10.0);
        data(3, u"0002"_s, u"乙"_s, u"01"_s, 800.00, 10.0);
        person(u"0003"_s, u"丙"_s, u"01"_s);
        // Both allowances read 1,000.00 to two decimals, so this person is not listed.
        data(2, u"0003"_s, u"丙"_s, u"01"_s, 300.00, 1000.001);
        data(3, u"0003"_s, u"丙"_s, u"01"_s, 300.00, 1000.004);
        person(u"0004"_s, u"丁"_s, u"02"_s);
        data(2, u"0004"_s, u"丁"_s, u"02"_s, 500.00);
        data(3, u"0004"_s, u"丁"_s, u"02"_s, 500.01);
        person(u"0005"_s, u"戊"_s, u"01"_s);
        data(3, u"0005"_s, u"戊"_s, u"01"_s, 700.00);
        person(u"0006"_s, u"己"_s, u"01"_s);
        data(2, u"0006"_s, u"己"_s, u"01"_s, 600.00);
        // The row still holds 600.00; only the stopped flag makes the month count as empty, which
        // gives the difference -600.00.
        data(3, u"0006"_s, u"己"_s, u"01"_s, 600.00, {}, 1);
        person(u"0007"_s, u"庚"_s, u"01"_s);
        // 1.005 rounds up to 1.01, the same as 1.010, so no change is seen.
        data(2, u"0007"_s, u"庚"_s, u"01"_s, 50.00, 1.005);
        data(3, u"0007"_s, u"庚"_s, u"01"_s, 50.00, 1.010);
        person(u"0008"_s, u"辛"_s, u"01"_s);
        data(2, u"0008"_s, u"辛旧"_s, u"01"_s, 900.00);
        data(3, u"0008"_s, u"辛"_s, u"01"_s, 950.00);
        person(u"0009"_s, u"壬"_s, u"01"_s);
        // The amounts differ between the months, so this person would be listed if the flag were
        // ignored; the same goes for 0010.
        data(2, u"0009"_s, u"壬"_s, u"01"_s, 100.00, {}, 1);
        data(3, u"0009"_s, u"壬"_s, u"01"_s, 200.00, {}, 1);
        person(u"0010"_s, u"癸"_s, u"01"_s);
        data(2, u"0010"_s, u"癸"_s, u"01"_s, 100.00, {}, 0, 1);
        data(3, u"0010"_s, u"癸"_s, u"01"_s, 200.00, {}, 0, 1);
    }

    ChangeBuildEnv env(shell::AuthList depts = shell::AuthList::all())
    {
        ChangeBuildEnv e;
        e.db = &db();
        e.category = u"001"_s;
        e.accId = u"001"_s;
        e.accYear = 2024;
        e.workTable = kTable;
        e.depts = std::move(depts);
        // Replaces the key, account 001 followed by 2023, with the connection of the prior year's
        // database. lastYear is read at each call, so a test can set or drop it after the builder
        // is made; false means there is no prior year.
        e.parameter10 = [this](QString& text) {
            if (!lastYear || text != u"0012023"_s)
                return false;
            text = lastYear->connection();
            return true;
        };
        e.run = &run;
        // bar is not cleared between builds, so a test that checks it should build once.
        e.progress = [this](int percent) { bar << percent; };
        return e;
    }
    ChangeTableBuilder builderFor(QList<int> ids, shell::AuthList depts = shell::AuthList::all())
    {
        const Result<QList<ChangeItem>> items = ChangeTableBuilder::resolveItems(db(), u"001"_s, ids);
        // A function that returns a value cannot use ASSERT_OK; on failure the test is marked
        // failed but goes on with the default item list.
        EXPECT_OK(items);
        return ChangeTableBuilder(env(std::move(depts)), items.valueOr());
    }

    // Each row as kind|cells…, the cells as shown.
    static QStringList lines(const ChangeTable& t)
    {
        // Indexed by the row kind's number, so the order has to follow the enum: prior month,
        // month, difference.
        static const char16_t* kinds[] = {u"P", u"M", u"D"};
        QStringList out;
        const int cols = int(t.headers().size());
        for (int r = 0; r < t.rows.size(); ++r) {
            QStringList cells{QString::fromUtf16(kinds[int(t.rows[r].kind)])};
            for (int c = 0; c < cols; ++c)
                cells << t.text(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    int workRows()
    {
        // -1 marks a failed query, so it cannot pass for an empty table.
        return db().scalar(u"SELECT COUNT(*) FROM "_s + kTable).valueOr(-1).toInt();
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    std::unique_ptr<wj::test::ScratchDatabase> lastYear;
    int basic = 0;
    int allowance = 0;
    WjbRun run;
    QList<int> bar;
};

} // namespace wj::reports::test
