#pragma once

#include "platform/db/suitedatabase.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "shell/portalports.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::reports::test {

using namespace Qt::Literals::StringLiterals;

// An account with the payroll and payroll-table tables; category 001 "工资类别一"
// of 2005, coding rule 22: 01 总部 (0101 财务科), 02 门市; person category 1 工人;
// items 基本工资, 奖金, 扣款 (numbers) and 备注 (text) after the six fixed ones.
class ReportsTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        ASSERT_OK(createReportTables(db()));
        builder->category(u"001"_s, u"工资类别一"_s).month(2005, 1);
        dept(u"01"_s, u"总部"_s, 1);
        dept(u"0101"_s, u"财务科"_s, 2);
        dept(u"02"_s, u"门市"_s, 1);
        builder->personCategory(1, u"工人"_s);
        builder->number(u"基本工资"_s).number(u"奖金"_s).number(u"扣款"_s).text(u"备注"_s);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    }

    void dept(const QString& code, const QString& name, int grade)
    {
        builder->department(code, name);
        ASSERT_TRUE(db().execute(u"UPDATE Department SET iDepGrade = ? WHERE cDepCode = ?"_s, {grade, code}));
    }

    int item(const QString& name) const { return builder->itemId(name); }
    QString F(const QString& name) const { return u"F_"_s + QString::number(item(name)); }

    // A column of table id in category 001, appended after its others.
    void column(int table, const QString& title, const QVariant& expression, const QString& category = u"001"_s)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                                 "iWjItemWidth) VALUES (?, ?, ?, ?, 8)"_s,
                                 {category, table, title, expression}));
    }
    // "title=expression/width" of each column of a table in key order (Null as
    // "<null>"), with "/w" where a column width is stored.
    QStringList described(int table, const QString& category = u"001"_s)
    {
        QStringList out;
        for (const QList<QVariant>& r :
             db().rows(u"SELECT cWjItemTitle, cExpression, iWjItemWidth, iColWidth FROM WA_WjBItemTitle "
                       "WHERE cWjGradeNum = ? AND iWjBName_id = ? ORDER BY iKey"_s,
                       {category, table})
                 .valueOr())
            out << r[0].toString() + u'=' + (r[1].isNull() ? u"<null>"_s : r[1].toString()) + u'/'
                       + r[2].toString() + (r[3].isNull() ? QString() : u"/w"_s);
        return out;
    }
    QList<WjbColumn> columnsOf(int table)
    {
        const Result<QList<WjbColumn>> c = TableDefinitions(db()).columns(u"001"_s, table);
        EXPECT_TRUE(c.ok()) << c.error().text().toStdString();
        return c.valueOr();
    }

    // The work table's rows as "person/month", in that order.
    QStringList personMonths(const QString& workTable)
    {
        QStringList out;
        for (const QList<QVariant>& r :
             db().rows(u"SELECT cPsn_Num, iMonth FROM "_s + workTable + u" ORDER BY cPsn_Num, iMonth"_s).valueOr())
            out << r[0].toString() + u'/' + r[1].toString();
        return out;
    }

    int count(const QString& sql, const QVariantList& params = {})
    {
        const Result<QVariant> n = db().scalar(sql, params);
        EXPECT_TRUE(n.ok()) << n.error().text().toStdString();
        return n.valueOr(-1).toInt();
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
};

// The task calls in order, as "begin id" and "end id"; refuse turns every begin
// down, granted every begin after that many (-1: none).
class TaskLog final : public shell::TaskGate
{
public:
    bool TaskBegin(const QString& id) override
    {
        log << u"begin "_s + id;
        if (refuse || granted == 0)
            return false;
        if (granted > 0)
            --granted;
        return true;
    }
    bool TaskEnd(const QString& id) override
    {
        log << u"end "_s + id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList log;
    bool refuse = false;
    int granted = -1;
};

} // namespace wj::reports::test
