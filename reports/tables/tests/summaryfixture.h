/*
 * Sets up one category with departments, person categories, items and summary rows, and gives
 * tests the pieces to fill a summary table from them. SetUp writes the data; build() then makes
 * the work table, request() and env() supply what a SummaryFill takes, and lines() turns its
 * result into text. run holds the work table's name and is shared by build() and env(), so both
 * mean the same table. A test that changes the column definitions must do so before build().
 */
#pragma once

#include "platform/db/suitedatabase.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/worktable.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/summaryfill.h"
#include "reports/tables/summarystore.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::reports::test {

using namespace Qt::Literals::StringLiterals;

// Category 001 of 2024, coding rule 222: 01 总部 (0101 一分部 (010101 一组),
// 0102 二分部), 02 销售部, 03 服务部; person categories 1 工人, 2 干部 and
// 3 临时工 (no summary row); items 基本工资 (2 decimals) and 津贴 (3).
// Tables 4 (部门工资汇总表) and 5 (人员类别汇总表) show 基本工资, 津贴 and
// 类别 (人员类别, a text). Workstation pc-1 chose 01, 0101, 010101, 02 and 03
// for table 4. The summary of month 3, per department and person category
// (persons, 基本工资, 津贴):
//   01 工人 3, 3,000.00, 30.005      0101 工人 2, 2,000.50, 10.001
//   0101 干部 1, 1,500.00            010101 干部 1, 800.25
//   0102 工人 4, 4,000.00            02 干部 5, 5,000.00, 1.500
// and of month 2 only 01 工人 1, 100.00.
class SummaryTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp ends only that function, so it is asked for here before
        // anything touches db().
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        ASSERT_OK(createReportTables(db()));
        builder->category(u"001"_s, u"工资类别一"_s).month(2024, 3);
        dept(u"01"_s, u"总部"_s, 1);
        dept(u"0101"_s, u"一分部"_s, 2);
        dept(u"010101"_s, u"一组"_s, 3);
        dept(u"0102"_s, u"二分部"_s, 2);
        dept(u"02"_s, u"销售部"_s, 1);
        dept(u"03"_s, u"服务部"_s, 1);
        builder->personCategory(1, u"工人"_s).personCategory(2, u"干部"_s).personCategory(3, u"临时工"_s);
        builder->number(u"基本工资"_s, 2).number(u"津贴"_s, 3);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // The ids must be known before sums() runs, as they form the names of its FG_ columns.
        basic = builder->itemId(u"基本工资"_s);
        allowance = builder->itemId(u"津贴"_s);
        sums(3, u"01"_s, 1, 3, 3000.00, 30.005);
        sums(3, u"0101"_s, 1, 2, 2000.50, 10.001);
        sums(3, u"0101"_s, 2, 1, 1500.00);
        sums(3, u"010101"_s, 2, 1, 800.25);
        sums(3, u"0102"_s, 1, 4, 4000.00);
        sums(3, u"02"_s, 2, 5, 5000.00, 1.5);
        sums(2, u"01"_s, 1, 1, 100.00);
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) VALUES "
                                 "('001', 4, '部门工资汇总表', 0), ('001', 5, '人员类别汇总表', 0)"_s));
        for (int table : {4, 5}) {
            column(table, u"基本工资"_s, u"基本工资"_s);
            column(table, u"津贴"_s, u"津贴"_s);
            column(table, u"类别"_s, u"人员类别"_s);
        }
        ASSERT_OK(TableDefinitions(db()).rememberDepts(u"001"_s, 4, u"pc-1"_s, chosenCodes()));
        run.gcWjbTempTable = u"tbl_WjBsumA1"_s;
        store = std::make_unique<SummaryStore>(db());
    }

    // grade is the department's level, 1 for 01 and 3 for 010101. The UPDATE needs the row the
    // builder has just made, so the two steps cannot be swapped.
    void dept(const QString& code, const QString& name, int grade)
    {
        builder->department(code, name);
        ASSERT_TRUE(db().execute(u"UPDATE Department SET iDepGrade = ? WHERE cDepCode = ?"_s, {grade, code}));
    }
    // grade is a person category here, not a level. An allowance left out is stored as NULL, so a
    // sum over such rows alone shows as an empty cell and not as 0.000.
    void sums(int month, const QString& code, int grade, int persons, const QVariant& basicValue,
              const QVariant& allowanceValue = {})
    {
        // Only the two item ids go into the text, since column names cannot be bound; the other
        // values are bound in the order of their marks.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_%1, FG_%2) VALUES ('001', ?, ?, ?, 2024, ?, ?, ?)"_s.arg(basic).arg(allowance),
                                 {code, grade, persons, month, basicValue, allowanceValue}))
            << db().lastError().toStdString();
    }
    // title is the caption and expression the source: the third column of both tables is called 类别
    // and reads 人员类别.
    void column(int table, const QString& title, const QVariant& expression, int width = 8)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                                 "iWjItemWidth) VALUES ('001', ?, ?, ?, ?)"_s,
                                 {table, title, expression, width}));
    }
    // The same codes as in chosen(), in the same order; the two must stay alike. 0102 is not among
    // them, so its 4 persons must not count in table 4.
    static QStringList chosenCodes() { return {u"01"_s, u"0101"_s, u"010101"_s, u"02"_s, u"03"_s}; }
    // gSumDepts as the chooser hands them over, in tree order.
    static shell::DeptChoice chosen()
    {
        shell::DeptChoice c;
        c.gSelDepts = {{u"总部"_s, 1, u"01"_s},
                       {u"一分部"_s, 2, u"0101"_s},
                       {u"一组"_s, 3, u"010101"_s},
                       {u"销售部"_s, 1, u"02"_s},
                       {u"服务部"_s, 1, u"03"_s}};
        c.gbOptCancel = false;
        return c;
    }

    TableWindowRequest request(int id, shell::AuthList depts = shell::AuthList::all(),
                               shell::AuthList items = shell::AuthList::all())
    {
        TableWindowRequest r;
        r.index = id - 1;
        r.id = id;
        r.name = id == 4 ? u"部门工资汇总表"_s : u"人员类别汇总表"_s;
        r.detail = false;
        r.FieldItem = std::move(items);
        r.FieldDept = std::move(depts);
        // Only the department table carries a choice; for table 5 departments stays as it was
        // constructed.
        if (id == 4)
            r.departments = chosen();
        return r;
    }

    // The opener's summary build of a table, with the operator's rights.
    void build(int id, const shell::AuthList& depts = shell::AuthList::all(),
               const shell::AuthList& items = shell::AuthList::all())
    {
        const Result<QList<WjbColumn>> columns = TableDefinitions(db()).columns(u"001"_s, id);
        ASSERT_OK(columns);
        BuildRequest b;
        b.kind = BuildKind::Summary;
        b.columns = *columns;
        // These rights need not be those of the later request: a test can build with all rights
        // and narrow only the fill.
        b.items = items;
        b.departments = depts;
        WorkTableBuilder tables(db(), run, {u"001"_s, 2024});
        ASSERT_OK(tables.build(b));
    }

    // Hands out pointers to the fixture's members, so a SummaryFill must not outlive the test.
    // store is null until the end of SetUp.
    SummaryEnv env()
    {
        return SummaryEnv{&db(), store.get(), &run, u"001"_s, u"pc-1"_s, &calendar};
    }

    // Each row as its shown cells joined by "|".
    static QStringList lines(const SummaryTable& t)
    {
        // An empty cell leaves two bars together: 一组|1|800.25||干部 has no 津贴. Captions are not
        // included.
        QStringList out;
        for (int r = 0; r < t.rows.size(); ++r) {
            QStringList cells;
            for (int c = 0; c < t.columnCount(); ++c)
                cells << t.text(r, c);
            out << cells.join(u'|');
        }
        return out;
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    // Both ids are 0 until SetUp has read them from the builder.
    int basic = 0;
    int allowance = 0;
    WjbRun run;
    std::unique_ptr<SummaryStore> store;
    shell::test::MonthCalendar calendar{2024};
};

} // namespace wj::reports::test
