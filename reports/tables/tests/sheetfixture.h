/*
 * Sets up one month of payroll data for the sheet tests and offers helpers to define columns, make
 * requests and read fills. SetUp writes departments, items and persons through the month builder
 * and then corrects by SQL what the builder's calls do not set. A test adds its columns, passes
 * env() and request() to a PayrollSheet and reads the rows with allRows() or firstColumn(). The
 * run, the calendar and the notifier are members handed out by pointer, so the sheets made in one
 * test share them.
 */
#pragma once

#include "platform/db/suitedatabase.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/payrollsheet.h"
#include "reports/tables/sheetstore.h"
#include "shell/grade.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::reports::test {

using namespace Qt::Literals::StringLiterals;

// Category 001 "工资类别一" of 2005, month 3, coding rule 22: 01 财务部 (0101
// 会计科, 0102 出纳科), 02 人事部, 03 后勤部; items 基本工资 and 奖金 (2
// decimals) and 备注 (text); 实发合计 is fixed item 3. Persons of March, with their 实发合计:
// 0001 (01) 1,000.00, 0002 (0101) 2,000.00, 0003 (0102) 0, 0004 (02) 3,000.00,
// 0005 (03) 4,000.00, 0006 (01, pay stopped), 0007 (02, transferred out);
// 0001's 备注 is 40 bytes long, 0004's the text "0".
// Tables 1 (工资发放签名表) and 2 (工资发放条) have no columns yet.
class SheetTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp does not end this function, so it has to return before it
        // touches the database.
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        // Comes before the insert into WA_WjBName below, which needs the report tables.
        ASSERT_OK(createReportTables(db()));
        builder->category(u"001"_s, u"工资类别一"_s).month(2005, 3);
        dept(u"01"_s, u"财务部"_s, 1);
        dept(u"0101"_s, u"会计科"_s, 2);
        dept(u"0102"_s, u"出纳科"_s, 2);
        dept(u"02"_s, u"人事部"_s, 1);
        dept(u"03"_s, u"后勤部"_s, 1);
        builder->personCategory(1, u"工人"_s);
        builder->number(u"基本工资"_s).number(u"奖金"_s).text(u"备注"_s, 40);
        const struct
        {
            const char16_t* num;
            const char16_t* name;
            const char16_t* dept;
            double net;
            double basic;
            double bonus;
            const char16_t* note;
        } people[] = {
            {u"0001", u"张一", u"01", 1000, 800, 200, u"长期驻外工作人员补贴按季度随工资一并发放"},
            {u"0002", u"王二", u"0101", 2000, 1500, 500, u"外派"},
            {u"0003", u"李三", u"0102", 0, 0, 300, u""},
            {u"0004", u"赵四", u"02", 3000, 2500, 500, u"0"},
            {u"0005", u"钱五", u"03", 4000, 3000, 1000, u""},
        };
        for (const auto& p : people) {
            const QString num = QString::fromUtf16(p.num);
            builder->person(num, QString::fromUtf16(p.name), QString::fromUtf16(p.dept), 1,
                            {{u"基本工资"_s, p.basic}, {u"奖金"_s, p.bonus}, {u"备注"_s, QString::fromUtf16(p.note)}});
            // Has to follow person(): an UPDATE that matches no row still succeeds, so a net pay
            // set too early would be lost without an error.
            setNet(num, p.net);
        }
        builder->stopped(u"0006"_s, u"孙六"_s, u"01"_s, 1);
        builder->transferred(u"0007"_s, u"周七"_s, u"02"_s, 1);
        // Both get a net pay other than 0, so if a filter let one of them through, the count and
        // the total would both be off.
        setNet(u"0006"_s, 600);
        setNet(u"0007"_s, 700);
        // The builder keeps its error instead of failing at each call, so this one check covers
        // the calls above.
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) VALUES "
                                 "('001', 1, '工资发放签名表', -1), ('001', 2, '工资发放条', -1)"_s));
        // Only the name is set here; the work table itself is not created in SetUp.
        run.gcWjbTempTable = u"tbl_WjBsheetA1"_s;
    }

    void dept(const QString& code, const QString& name, int grade)
    {
        builder->department(code, name);
        // The grade is the level in the department tree, 1 for 01 and 2 for 0101, and the builder
        // call does not take it.
        ASSERT_TRUE(db().execute(u"UPDATE Department SET iDepGrade = ? WHERE cDepCode = ?"_s, {grade, code}));
    }
    void setNet(const QString& num, double net)
    {
        // No month in the condition: this sets F_3 in every row of the person, which is enough
        // while the fixture holds a single month.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_3 = ? WHERE cPsn_Num = ?"_s, {net, num}));
    }
    int item(const QString& name) const { return builder->itemId(name); }

    // A column of a table, after its others.
    void column(int table, const QString& title, const QVariant& expression, int width = 8)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on without the column.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                                 "iWjItemWidth) VALUES ('001', ?, ?, ?, ?)"_s,
                                 {table, title, expression, width}));
    }
    // A null that still has the string type, so the expression is stored as NULL and not as an
    // empty text.
    static QVariant noExpression() { return QVariant(QMetaType(QMetaType::QString)); }
    // 人员编号, 姓名, 基本工资, 实发合计, 签名.
    void plainColumns(int table)
    {
        // The order matters: tests read 基本工资 at index 2 and 实发合计 at index 3 of the rows and
        // totals.
        column(table, u"人员编号"_s, u"人员编号"_s);
        column(table, u"姓名"_s, u"姓名"_s);
        column(table, u"基本工资"_s, u"基本工资"_s);
        column(table, u"实发合计"_s, u"实发合计"_s);
        column(table, u"签名"_s, noExpression());
    }

    // The request of the opener: the picker chose 01 and 02.
    TableWindowRequest request(int id, shell::AuthList depts = shell::AuthList::all(),
                               shell::AuthList items = shell::AuthList::all())
    {
        TableWindowRequest r;
        // The index counts from 0 and the id from 1.
        r.index = id - 1;
        r.id = id;
        r.name = id == 1 ? u"工资发放签名表"_s : u"工资发放条"_s;
        r.FieldItem = std::move(items);
        r.FieldDept = std::move(depts);
        // 03 is not chosen, so 0005 appears only where the choice of departments is given up.
        r.departments.gSelDepts = {{u"财务部"_s, 1, u"01"_s}, {u"人事部"_s, 1, u"02"_s}};
        r.departments.gbOptCancel = false;
        return r;
    }

    SheetEnv env(SheetStore& store)
    {
        // Only pointers are passed, so the store has to outlive the sheet; the tests declare it
        // first for that reason.
        return SheetEnv{&db(), &store, &run, u"001"_s, 2005, &calendar, &notes};
    }

    // Every row of a fill, as the C_n values of the shown columns.
    static QList<QVariantList> allRows(const SheetFill& f)
    {
        if (!f.rows)
            return {};
        // Asks for ten rows more than the fill counted, so rows beyond the count would show up in
        // the comparison. A failed read gives an empty list.
        return f.rows->page(0, f.count + 10).valueOr();
    }
    static QStringList firstColumn(const SheetFill& f)
    {
        // The tests put 人员编号 first, which makes this the list of persons in the order shown.
        QStringList out;
        for (const QVariantList& r : allRows(f))
            out << r.value(0).toString();
        return out;
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    WjbRun run;
    shell::test::MonthCalendar calendar{2005};
    // Gathers notices over the whole test, so a test with several fills has to clear it between
    // them.
    shell::test::RecordingNotifier notes;
};

} // namespace wj::reports::test
