/*
 * Seeds one category's payroll year in a test database and hands out the objects the card tests
 * work on. SetUp writes departments, items and the definition of table 3, and keeps the two item
 * ids, which name the F_<id> columns that data() fills. A test then adds persons and months, calls
 * build() to fill the work table named in run, and takes a card from card(), which shares that
 * run, the store and the database. The rows have to be there before build().
 */
#pragma once

#include "platform/db/suitedatabase.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/wjbrun.h"
#include "reports/manager/worktable.h"
#include "reports/tables/cardstore.h"
#include "reports/tables/payrollcard.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::reports::test {

using namespace Qt::Literals::StringLiterals;

// Category 001 of 2024, business month 5, coding rule 22: 01 办公室 (0101
// 一组), 02 财务部, 03 后勤部; person category 1 工人; items 基本工资 (2
// decimals) and 备注 (text). Table 3 工资卡 shows 人员编号, 基本工资 and 备注.
// The year of the card's persons (基本工资 by month):
//   0001 甲 (01):   1,000.00  1,000.00  stopped   1,200.00  1,200.00, 备注 驻外
//   0002 乙 (0101): 1,000.00  0         1,000.00  1,000.00  1,000.00
//   0003 丙 (02):   —         —         —         500.00    500.01
//   0004 丁 (0101) and 0005 丁 (02): 300.00 in month 5
//   0006 戊 (03):   stopped in month 5
class CardTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base's SetUp returns only from that function; without this check the
        // seeding would go on without a usable database.
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        ASSERT_OK(createReportTables(db()));
        builder->category(u"001"_s, u"工资类别一"_s).month(2024, 5);
        dept(u"01"_s, u"办公室"_s, 1);
        dept(u"0101"_s, u"一组"_s, 2);
        dept(u"02"_s, u"财务部"_s, 1);
        dept(u"03"_s, u"后勤部"_s, 1);
        builder->personCategory(1, u"工人"_s);
        builder->number(u"基本工资"_s, 2).text(u"备注"_s, 20);
        // The chained builder calls are checked here once, before the item ids are asked for.
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        basic = builder->itemId(u"基本工资"_s);
        note = builder->itemId(u"备注"_s);
        // Table id 3 is the one column(), build() and request() use too; another number here would
        // leave them without their definition.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) "
                                 "VALUES ('001', 3, '工资卡', -1)"_s));
        column(u"人员编号"_s, u"人员编号"_s);
        column(u"基本工资"_s, u"基本工资"_s);
        column(u"备注"_s, u"备注"_s);
        run.gcWjbTempTable = u"tbl_WjBcardA1"_s;
        store = std::make_unique<CardStore>(db());
    }

    void dept(const QString& code, const QString& name, int grade)
    {
        // builder->department() is given only code and name, so the level needs its own update;
        // 0101 gets level 2 under coding rule 22.
        builder->department(code, name);
        ASSERT_TRUE(db().execute(u"UPDATE Department SET iDepGrade = ? WHERE cDepCode = ?"_s, {grade, code}));
    }
    void column(const QString& title, const QVariant& expression)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                                 "iWjItemWidth) VALUES ('001', 3, ?, ?, 8)"_s,
                                 {title, expression}));
    }
    void person(const QString& num, const QString& name, const QString& dept)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                 "VALUES ('001', ?, ?, ?, 1)"_s,
                                 {num, name, dept}));
    }
    void data(int month, const QString& num, const QString& name, const QString& dept, const QVariant& basicValue,
              const QVariant& noteValue = {}, int stopped = 0)
    {
        // Column names cannot be bound, so arg() puts the item ids into the text; with id 7 the
        // amount goes to F_7. The month is bound twice, for iMonth and iAccMonth.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, iAccMonth, bTFBZ, bDCBZ, F_%1, F_%2) "
                                 "VALUES ('001', ?, ?, ?, 1, 2024, ?, ?, ?, 0, ?, ?)"_s.arg(basic).arg(note),
                                 {num, name, dept, month, month, stopped, basicValue, noteValue}))
            << db().lastError().toStdString();
    }

    // The persons of the class comment.
    void year()
    {
        person(u"0001"_s, u"甲"_s, u"01"_s);
        // Month 3 stores 1,000.00 although the person is stopped then, so only the flag tells it
        // from a paid month.
        const double first[] = {1000.00, 1000.00, 1000.00, 1200.00, 1200.00};
        for (int m = 1; m <= 5; ++m)
            data(m, u"0001"_s, u"甲"_s, u"01"_s, first[m - 1], u"驻外"_s, m == 3 ? 1 : 0);
        person(u"0002"_s, u"乙"_s, u"0101"_s);
        // The zero in month 2 is a stored amount, unlike months 1 to 3 of 0003, which have no row
        // at all.
        const double second[] = {1000.00, 0, 1000.00, 1000.00, 1000.00};
        for (int m = 1; m <= 5; ++m)
            data(m, u"0002"_s, u"乙"_s, u"0101"_s, second[m - 1]);
        person(u"0003"_s, u"丙"_s, u"02"_s);
        data(4, u"0003"_s, u"丙"_s, u"02"_s, 500.00);
        data(5, u"0003"_s, u"丙"_s, u"02"_s, 500.01);
        person(u"0004"_s, u"丁"_s, u"0101"_s);
        data(5, u"0004"_s, u"丁"_s, u"0101"_s, 300.00);
        // Same name and same amount as 0004, so only the number and the department tell the two
        // apart.
        person(u"0005"_s, u"丁"_s, u"02"_s);
        data(5, u"0005"_s, u"丁"_s, u"02"_s, 300.00);
        person(u"0006"_s, u"戊"_s, u"03"_s);
        data(4, u"0006"_s, u"戊"_s, u"03"_s, 100.00);
        // The amount stays as in month 4; what changes is the stopped flag.
        data(5, u"0006"_s, u"戊"_s, u"03"_s, 100.00, {}, 1);
    }

    // The opener's build of the card's work table for the chooser's condition.
    void build(db::Condition condition = {}, shell::AuthList items = shell::AuthList::all(),
               shell::AuthList depts = shell::AuthList::all())
    {
        // The columns are read back from the database, so a test that adds its own with column()
        // has to do so before build().
        const Result<QList<WjbColumn>> columns = TableDefinitions(db()).columns(u"001"_s, 3);
        ASSERT_OK(columns);
        BuildRequest r;
        r.kind = BuildKind::Detail;
        r.columns = *columns;
        r.condition = std::move(condition);
        r.items = std::move(items);
        r.departments = std::move(depts);
        WorkTableBuilder engine(db(), run, BuildContext{u"001"_s, 2024});
        ASSERT_OK(engine.build(r));
    }

    TableWindowRequest request(shell::AuthList items = shell::AuthList::all(),
                               shell::AuthList depts = shell::AuthList::all())
    {
        TableWindowRequest r;
        r.index = 2;
        r.id = 3;
        r.name = u"工资卡"_s;
        r.FieldItem = std::move(items);
        r.FieldDept = std::move(depts);
        return r;
    }
    PayrollCard card(TableWindowRequest r)
    {
        // The card gets pointers to the fixture's database, store and run, so it must not be used
        // after the test ends.
        return PayrollCard(CardEnv{&db(), store.get(), &run, u"001"_s, 5}, std::move(r));
    }
    CardChooserEnv chooserEnv(shell::AuthList depts = shell::AuthList::all(), bool master = false)
    {
        CardChooserEnv e;
        e.db = &db();
        e.store = store.get();
        e.category = u"001"_s;
        e.month = 5;
        e.accName = u"演示单位"_s;
        e.codingRule = u"22"_s;
        e.depts = std::move(depts);
        // Captures the flag by value, as the parameter is gone by the time the function is called.
        e.isAccMaster = [master] { return master; };
        return e;
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    std::unique_ptr<CardStore> store;
    WjbRun run;
    int basic = 0;
    int note = 0;
};

} // namespace wj::reports::test
