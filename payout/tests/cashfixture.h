#pragma once

#include "payout/cashlist.h"
#include "payout/cashstore.h"
#include "payout/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "setup/seeding.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::payout::test {

using namespace Qt::Literals::StringLiterals;

// Category 001 "工资类别一", business month 3 of 2024 (2 closed), coding rule
// 222, every denomination chosen.
class CashTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        builder->category(u"001"_s, u"工资类别一"_s).month(2024, 3).lastClosed(2024, 2);
        const Status seeded = seedCategoryDenominations(db(), u"001"_s, setup::SeedOptions{});
        ASSERT_TRUE(seeded.ok()) << seeded.error().text().toStdString();
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    }

    // A department of the category at a level.
    void dept(const QString& code, const QString& name, int grade)
    {
        builder->department(code, name);
        ASSERT_TRUE(db().execute(u"UPDATE Department SET iDepGrade = ? WHERE cDepCode = ?"_s, {grade, code}));
    }

    // A person with an active row of the month and that net pay (a Null QVariant for none).
    void pay(const QString& num, const QString& name, const QString& deptCode, const QVariant& net)
    {
        builder->person(num, name, deptCode, 1);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        setNet(num, net);
    }

    void setNet(const QString& num, const QVariant& net, int month = 3)
    {
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_3 = ? WHERE cPsn_Num = ? AND iMonth = ?"_s,
                                 {net, num, month}));
    }

    // 01 总部 with 0101 财务科 and 0102 人事科, and 02 门市.
    void headOfficeAndShop()
    {
        dept(u"01"_s, u"总部"_s, 1);
        dept(u"0101"_s, u"财务科"_s, 2);
        dept(u"0102"_s, u"人事科"_s, 2);
        dept(u"02"_s, u"门市"_s, 1);
    }

    // bSave of the category's thirteen rows, by iMoney.
    QList<int> savedFlags()
    {
        QList<int> flags;
        const db::SuiteRecordset rs =
            db().openRecordset(u"SELECT bSave FROM WA_SelectMoney WHERE cWjGradeNum = '001' ORDER BY iMoney"_s);
        for (const auto& row : rs.rows())
            flags << row.value(0).toInt();
        return flags;
    }

    void choose(const QList<int>& moneys)
    {
        ASSERT_TRUE(db().execute(u"UPDATE WA_SelectMoney SET bSave = 0"_s));
        for (int m : moneys)
            ASSERT_TRUE(db().execute(u"UPDATE WA_SelectMoney SET bSave = 1 WHERE iMoney = ?"_s, {m}));
    }

    CashContext context() const
    {
        CashContext c;
        c.grade = u"001"_s;
        c.gradeName = u"工资类别一"_s;
        c.unitName = u"演示单位"_s;
        c.giMonth = 3;
        c.iLastMonth = 2;
        c.iInteger_DW = 0;
        c.cDepLevel = u"222  "_s;
        return c;
    }

    // A list computed for everybody (or the condition) with the chosen denominations.
    std::unique_ptr<CashList> compute(const QStringList& condition = {}, CashContext c = {})
    {
        if (c.grade.isEmpty())
            c = context();
        auto list = std::make_unique<CashList>(store, state, c);
        list->LoadStr_Grid();
        outcome = list->Wj_Calculte(condition);
        return list;
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    CashStore store{m_db};
    CashState state;
    CashList::Outcome outcome = CashList::Outcome::Failed;
};

// A store that loses its connection when it reads the persons.
class FailingStore : public CashStore
{
public:
    using CashStore::CashStore;
    Result<QList<CashPerson>> persons(const QString&, int, const shell::AuthList&) override
    {
        return Error::database(u"connection lost"_s);
    }
};

// The cells of a list's rows, for comparing whole lists.
inline QList<QStringList> cellsOf(const ListTable& t)
{
    QList<QStringList> rows;
    for (const ListRow& r : t.rows)
        rows << r.cells;
    return rows;
}

} // namespace wj::payout::test
