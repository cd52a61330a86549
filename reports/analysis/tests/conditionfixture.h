/*
 * Sets up the small payroll account that the condition report tests share and offers helpers to
 * extend it and turn it into report input. SetUp creates the tables and enters departments,
 * persons, pay and report columns; a test may then add persons or replace columns. source() builds
 * the work table from what the database holds at that moment, so such changes have to come before
 * it. The tests pass on the work table name kept in run, and rows() turns short string lists into
 * condition rows.
 */
#pragma once

#include "platform/db/suitedatabase.h"
#include "reports/analysis/conditionreport.h"
#include "reports/analysis/conditionreportstore.h"
#include "reports/manager/schema.h"
#include "reports/manager/worktable.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::reports::test {

using namespace Qt::Literals::StringLiterals;

// Category 001 in month 3 of 2005: 01 财务部, 0101 会计科, 02 人事部; person
// categories 1 经理, 2 职员, 3 "01", 4 "1"; 应发合计 (item 1, 2 decimals) and 加班费
// (0 decimals):
//   0001 财务部 经理 3,000.00   0002 会计科 职员 1,500.00   0003 人事部 经理 800.00
//   0004 人事部 "01" 2,000.00  0005 人事部 "1" 1,200.00    0006 财务部 职员, 应发合计 empty
// Table 6: 部门, 人员类别, 人数, 应发合计; table 7: 应发合计, 人数; table 8: 人员编号,
// 姓名, 应发合计, 加班费.
class ConditionTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so this one has to leave
        // too before it touches the database.
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        ASSERT_OK(createReportTables(db()));
        builder->category(u"001"_s, u"工资类别一"_s).month(2005, 3);
        builder->department(u"01"_s, u"财务部"_s).department(u"0101"_s, u"会计科"_s).department(u"02"_s, u"人事部"_s);
        builder->personCategory(1, u"经理"_s).personCategory(2, u"职员"_s);
        // "01" and "1" are equal as numbers but different as texts, which shows whether a category
        // is compared as text.
        builder->personCategory(3, u"01"_s).personCategory(4, u"1"_s);
        builder->number(u"加班费"_s, 0);
        person(u"0001"_s, u"张一"_s, u"01"_s, 1, 3000);
        person(u"0002"_s, u"王二"_s, u"0101"_s, 2, 1500);
        person(u"0003"_s, u"李三"_s, u"02"_s, 1, 800);
        person(u"0004"_s, u"赵四"_s, u"02"_s, 3, 2000);
        person(u"0005"_s, u"钱五"_s, u"02"_s, 4, 1200);
        person(u"0006"_s, u"孙六"_s, u"01"_s, 2, QVariant());
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        for (const char16_t* t : {u"部门", u"人员类别", u"人数", u"应发合计"})
            column(6, QString::fromUtf16(t), QString::fromUtf16(t));
        column(7, u"应发合计"_s, u"应发合计"_s);
        column(7, u"人数"_s, u"人数"_s);
        for (const char16_t* t : {u"人员编号", u"姓名", u"应发合计", u"加班费"})
            column(8, QString::fromUtf16(t), QString::fromUtf16(t));
        run.gcWjbTempTable = u"wjb_test_work"_s;
    }

    // Selects the month before adding the person, so that the row lands there. 加班费 is half the pay
    // in whole numbers, 3000 giving 1500, and stays NULL when the pay is NULL. 应发合计 isn't among
    // the values passed to the builder, so setPay writes it afterwards.
    void person(const QString& num, const QString& name, const QString& dept, int grade, const QVariant& pay,
                int month = 3)
    {
        builder->month(2005, month);
        builder->person(num, name, dept, grade, {{u"加班费"_s, pay.isNull() ? QVariant() : QVariant(pay.toInt() / 2)}});
        setPay(num, pay, month);
    }
    void setPay(const QString& num, const QVariant& pay, int month = 3)
    {
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_1 = ? WHERE cPsn_Num = ? AND iMonth = ?"_s,
                                 {pay, num, month}));
    }
    void column(int table, const QString& title, const QVariant& expression, int width = 8)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                                 "iWjItemWidth) VALUES ('001', ?, ?, ?, ?)"_s,
                                 {table, title, expression, width}));
    }
    // Call this before column() when a test wants its own layout; otherwise the new columns join
    // those from SetUp.
    void clearColumns(int table)
    {
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBItemTitle WHERE iWjBName_id = ?"_s, {table}));
    }

    // The work table of the report as the opener builds it, and what the steps read.
    ConditionSource source(ConditionReportKind kind, const shell::AuthList& items = shell::AuthList::all(),
                           const shell::AuthList& depts = shell::AuthList::all())
    {
        BuildRequest request;
        request.kind = kind == ConditionReportKind::Detail ? BuildKind::Detail : BuildKind::Summary;
        request.columns = TableDefinitions(db()).columns(u"001"_s, conditionTableId(kind)).valueOr();
        request.items = items;
        request.departments = depts;
        // The build comes first because the store then reads the work table it leaves. The checks
        // are EXPECT, since a fatal assertion can't be used in a function that returns a value.
        EXPECT_OK(WorkTableBuilder(db(), run, {u"001"_s, 2005}).build(request));
        const Result<ConditionSource> s = store().source(kind, run, items);
        EXPECT_OK(s);
        return s.valueOr();
    }
    ConditionReportStore store() { return ConditionReportStore(db(), u"001"_s); }

    // An unknown name gives an empty code, which is how a test enters a department that doesn't
    // exist.
    QString deptCode(const QString& name)
    {
        for (const ConditionDept& d : store().departments(shell::AuthList::all()).valueOr())
            if (d.name == name)
                return d.code;
        return {};
    }
    // "field op value" rows after the first, each led by its connector; a 部门
    // row takes the code of the department so named.
    ConditionRows rows(const QList<QStringList>& given, bool skipFirst = false)
    {
        ConditionRows out;
        std::size_t i = skipFirst ? 1 : 0;
        for (const QStringList& g : given) {
            ConditionRow& r = out[i];
            // Row 0 has no connector, so its strings are field, operator, value; from row 1 on the
            // connector comes first. With skipFirst the first list given already fills row 1 and
            // therefore needs its connector.
            const int at = i == 0 ? 0 : 1;
            if (i > 0)
                r.connector = g.value(0);
            r.field = g.value(at);
            r.op = g.value(at + 1);
            r.value = g.value(at + 2);
            if (r.field == u"部门"_s)
                r.deptCode = deptCode(r.value);
            ++i;
        }
        // The rows left over get the connector 且 but no field, so they stay incomplete. Row 0
        // keeps none.
        for (std::size_t k = i; k < out.size(); ++k)
            if (k > 0)
                out[k].connector = u"且"_s;
        return out;
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    WjbRun run;
};

} // namespace wj::reports::test
