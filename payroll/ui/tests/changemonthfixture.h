#pragma once

#include "payroll/ui/frmmainwjbd_c.h"

#include "platform/db/suitedatabase.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/scriptedmessageservice.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::payroll {

// March 2024 of category 001 (February closed): departments 01 办公室 and 02
// 销售部, person category 1 工人, the numbers 基本工资 and 房租 with the persons
// a test adds, calculated as 基本工资, 房租 and 应发合计-扣款合计; the category
// and the login at that month.
class ChangeMonthTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        auto& b = *builder;
        using namespace Qt::Literals::StringLiterals;
        b.category(u"001"_s, u"在职人员"_s).month(2024, 3).lastClosed(2024, 2);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).personCategory(1, u"工人"_s);
        b.number(u"基本工资"_s, 2).number(u"房租"_s, 2);
        addPersons(b);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        setFormulas({{1, u"基本工资"_s}, {2, u"房租"_s}, {3, u"应发合计-扣款合计"_s}});
        ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"在职人员"_s;
        grade.cMoney = u"人民币"_s;
        grade.iLastMonth = 2;
        grade.iLastYear = 2024;
        login.giAccYear = 2024;
        login.giMonth = 3;
        login.giBizMonth = 3;
        login.gcLocalCurName = u"人民币"_s;
    }

    virtual void addPersons(wj::test::PayrollMonthBuilder& b) = 0;

    // The category's last closed month, where the window reads it and in the
    // copy the window is handed.
    void closeThrough(int month, int year = 2024)
    {
        using namespace Qt::Literals::StringLiterals;
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = ?, iLastYear = ? WHERE cWjGradeNum = '001'"_s,
                                 {month, year}));
        grade.iLastMonth = month;
        grade.iLastYear = year;
    }

    // The category's formulas, in this order, in place of those it had.
    void setFormulas(const QList<std::pair<int, QString>>& formulas)
    {
        using namespace Qt::Literals::StringLiterals;
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_Formula"_s));
        int n = 0;
        for (const auto& [item, text] : formulas)
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                                     "VALUES ('001', ?, ?, ?)"_s,
                                     {item, text, n++}));
    }

    // The window over the month with the test's services, loaded and shown.
    std::unique_ptr<frmMainWjBD_c> openWindow(frmMainWjBD_c::Services s)
    {
        s.db = &db();
        s.grade = &grade;
        s.login = &login;
        auto w = std::make_unique<frmMainWjBD_c>(std::move(s));
        w->resize(900, 400);
        EXPECT_TRUE(w->load());
        w->show();
        return w;
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    shell::Grade grade;
    shell::LoginContext login;
    wj::test::ScriptedMessageService messages;
};

} // namespace wj::payroll
