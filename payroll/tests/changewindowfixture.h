#pragma once

#include "payroll/changewindowdata.h"
#include "payroll/payrollgridmodel.h"
#include "setup/datarights.h"
#include "setup/rightsstore.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QStringList>
#include <memory>

namespace wj::payroll::test {

using namespace Qt::Literals::StringLiterals;

// March 2024 of category 001 after February closed: two departments of one
// name, two person categories, a number item with 2 decimals, one without, a
// text item, and rows that the month leaves out.
class ChangeWindowTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        auto& b = *m_builder;
        b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).department(u"03"_s, u"销售部"_s);
        b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.number(u"基本工资"_s, 2).number(u"天数"_s, 0, 4).text(u"备注"_s);
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1234.5}, {u"天数"_s, 0}});
        b.person(u"0002"_s, u"李四"_s, u"02"_s, 2, {{u"基本工资"_s, -20}, {u"备注"_s, u"病假"_s}});
        b.person(u"0003"_s, u"王五"_s, u"03"_s, 1, {{u"基本工资"_s, 300}});
        b.stopped(u"0004"_s, u"赵六"_s, u"01"_s, 1);
        b.transferred(u"0005"_s, u"钱七"_s, u"01"_s, 1);
        // Pay stopped with an empty transferred flag: left out under any reading of Null.
        b.stopped(u"0006"_s, u"孙八"_s, u"01"_s, 1);
        b.rowWithoutPerson(u"0007"_s, u"周九"_s, u"01"_s, 1);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = NULL WHERE cPsn_Num = '0006'"_s));
    }

    ChangeWindowContext context() const
    {
        ChangeWindowContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.accYear = 2024;
        c.lastMonth = 2;
        c.lastYear = 2024;
        return c;
    }

    // The window's data and model, opened.
    struct Opened
    {
        std::unique_ptr<ChangeWindowData> data;
        std::unique_ptr<PayrollGridModel> model;
    };
    Opened open(const ChangeWindowContext& c, const ChangeWindowRights& rights = {})
    {
        Opened o;
        o.data = std::make_unique<ChangeWindowData>(db(), c, rights);
        const Status opened = o.data->OpenWindowData();
        EXPECT_TRUE(opened.ok()) << opened.error().text().toStdString();
        o.model = std::make_unique<PayrollGridModel>(db());
        const Status read = o.model->open(o.data->gridQuery());
        EXPECT_TRUE(read.ok()) << read.error().text().toStdString();
        return o;
    }
    Opened open() { return open(context()); }

    static QStringList column(const PayrollGridModel& m, int col)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.text(r, col);
        return out;
    }
    static QStringList captions(const PayrollGridModel& m)
    {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c)
            out << m.caption(c);
        return out;
    }

    // The rights of an operator "clerk" saved through the rights service and read back as
    // the change window takes them.
    ChangeWindowRights clerkRights(const QStringList& deptCodes, const QList<int>& itemIds)
    {
        EXPECT_TRUE(
            setup::RightsStore(db()).saveRights(u"001"_s, u"clerk"_s, {false, deptCodes, itemIds}).ok());
        setup::DataRights rights(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
        const shell::AuthList depts = rights.GetAuthList(true);
        EXPECT_EQ(depts, shell::AuthList::departments(deptCodes)) << rights.lastError().toStdString();
        return ChangeWindowRights::of(depts, rights.GetAuthList(false));
    }

    // The person's month rows replaced by one active row in each department, in the order given.
    void enterInDepartments(const QString& num, const QString& name, const QStringList& deptCodes)
    {
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData WHERE cPsn_Num = ? AND iMonth = 3"_s, {num}));
        const QString pay = u"F_"_s + QString::number(m_builder->itemId(u"基本工资"_s));
        for (const QString& dept : deptCodes)
            ASSERT_TRUE(db().execute(
                u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id,"
                " iYear, iMonth, iAccMonth, bTFBZ, bDCBZ, "_s +
                    pay + u") VALUES ('001', ?, ?, ?, 1, 2024, 3, 3, 0, 0, 100)"_s,
                {num, name, dept}))
                << db().lastError().toStdString();
    }

    wj::test::PayrollMonthBuilder& builder() { return *m_builder; }

private:
    std::unique_ptr<wj::test::PayrollMonthBuilder> m_builder;
};

} // namespace wj::payroll::test
