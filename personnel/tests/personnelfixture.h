#pragma once

#include "personnel/personcard.h"
#include "personnel/personfile.h"
#include "personnel/personlist.h"
#include "personnel/personstore.h"
#include "personnel/schema.h"
#include "payroll/cellwriter.h"
#include "payroll/changewindowdata.h"
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/suite/suiteschema.h"
#include "testsupport/dbfixture.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/payrollmonthbuilder.h"

#include <memory>

namespace wj::personnel::test {

using namespace Qt::Literals::StringLiterals;

// March 2025 of category 001 (February closed): two departments, two person
// categories, a number and a text item, two additional fields shown in the
// order 电话, 身份证号, two banks, and
//   0001 张三  办公室 工人, bank 1 account 62220001
//   0002 李四  销售部 干部, pay stopped, bank 2 with an empty account
//   0003 王五  办公室 工人, transferred out, bank 1 account 62220003
// and in February a transferred-out 0009 赵九 and a row of 0001 under his former name 张老三.
class PersonnelTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        m_builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        auto& b = *m_builder;
        b.category(u"001"_s).lastClosed(2025, 2).month(2025, 2);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s);
        b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.number(u"基本工资"_s, 2).text(u"备注"_s);
        b.transferred(u"0009"_s, u"赵九"_s, u"01"_s, 1);
        b.rowWithoutPerson(u"0001"_s, u"张老三"_s, u"01"_s, 1);
        b.month(2025, 3);
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 0}, {u"备注"_s, u""_s}});
        b.stopped(u"0002"_s, u"李四"_s, u"02"_s, 2);
        b.transferred(u"0003"_s, u"王五"_s, u"01"_s, 1);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_TRUE(createPersonnelIndexes(db()).ok());
        for (const db::TableDef& t : suite::accountTables())
            if (t.name == u"AccInformation"_s || t.name == u"person"_s)
                ASSERT_TRUE(db().createTable(t)) << db().lastError().toStdString();
        run(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (1, '身份证号', 2), (2, '电话', 1)"_s);
        run(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 8),"
            " (2, '建设银行', 0, 12), (3, '无银行', 0, 0)"_s);
        run(u"UPDATE WA_psn SET i_id = 1, cAccount = '62220001', bTaxBz = 1, M1 = '110101', M2 = '555'"
            " WHERE cPsn_Num = '0001'"_s);
        run(u"UPDATE WA_psn SET i_id = 2, cAccount = '', bForeign = 1 WHERE cPsn_Num = '0002'"_s);
        run(u"UPDATE WA_psn SET i_id = 1, cAccount = '62220003', dInTime = ? WHERE cPsn_Num = '0003'"_s,
            {QDate(2020, 5, 6)});
    }

    void run(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db().execute(sql, params)) << sql.toStdString() << ": " << db().lastError().toStdString();
    }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        const Result<QVariant> v = db().scalar(sql, params);
        EXPECT_TRUE(v.ok()) << sql.toStdString() << ": " << v.error().text().toStdString();
        return v.valueOr();
    }
    int count(const QString& sql, const QVariantList& params = {}) { return value(sql, params).toInt(); }

    // Makes every UPDATE (or DELETE) of a table fail.
    void refuse(const QString& what, const QString& table)
    {
        if (isSqlite()) {
            run(u"CREATE TRIGGER refuse_write BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'injected failure'); END"_s
                    .arg(what, table));
            return;
        }
        run(u"CREATE FUNCTION wj_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'injected failure'; END $$ "
            "LANGUAGE plpgsql"_s);
        run(u"CREATE TRIGGER refuse_write BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION wj_refuse()"_s.arg(what,
                                                                                                        table));
    }

    CardContext cardContext() const
    {
        CardContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.accYear = 2025;
        c.period = 3;
        c.bizDate = QDate(2025, 3, 20);
        c.psnLen = 4;
        return c;
    }
    // The personnel file of March, with the additional fields in the file's order 电话, 身份证号.
    FileContext fileContext() const
    {
        FileContext c;
        c.category = u"001"_s;
        c.accYear = 2025;
        c.month = 3;
        c.period = 3;
        c.bizDate = QDate(2025, 3, 20);
        c.psnLen = 4;
        c.periodOfDate = [](const QDate& d) { return d.month(); };
        c.extraFields = {2, 1};
        return c;
    }
    ListContext listContext() const
    {
        ListContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.lastMonth = 2;
        c.accYear = 2025;
        c.bizYear = 2025;
        c.bizMonth = 3;
        return c;
    }

    // A complete new person's entries.
    static CardEntry newEntry()
    {
        CardEntry e;
        e.number = u"0005"_s;
        e.name = u"孙五"_s;
        e.deptCode = u"02"_s;
        e.gradeId = 2;
        return e;
    }

    wj::test::PayrollMonthBuilder& builder() { return *m_builder; }

    // Another workstation: its own connection to the account.
    std::unique_ptr<db::SuiteDatabase> otherWorkstation()
    {
        auto other = std::make_unique<db::SuiteDatabase>();
        EXPECT_TRUE(scratch().open(*other));
        return other;
    }
    // The other workstation's 工资变动 saves the person's March 基本工资, as its
    // grid does; true when it was told the cell is saved.
    bool savePayThere(db::SuiteDatabase& other, const QString& number, const QString& pay)
    {
        payroll::ChangeWindowContext c;
        c.category = u"001"_s;
        c.month = 3;
        c.accYear = 2025;
        c.lastMonth = 2;
        c.lastYear = 2025;
        payroll::ChangeWindowData data(other, c);
        EXPECT_TRUE(data.OpenWindowData().ok());
        return payroll::CellWriter(data).SaveNumberValue(u"基本工资"_s, pay, number).saved();
    }
    // The card of a workstation on db adds a person to March of 001, with nothing but his
    // number, name, department and category.
    static SaveOutcome addPerson(db::SuiteDatabase& db, const QString& number, const QString& name,
                                 const QString& dept, int grade)
    {
        PersonSave s;
        s.add = true;
        s.category = u"001"_s;
        s.month = 3;
        s.accYear = 2025;
        s.period = 3;
        s.person.number = number;
        s.person.name = name;
        s.person.deptCode = dept;
        s.person.gradeId = grade;
        return PersonStore(db).save(s);
    }
    double payOf(const QString& number)
    {
        return value(u"SELECT "_s + db::ident::itemColumn(builder().itemId(u"基本工资"_s))
                         + u" FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num = ?"_s,
                     {number})
            .toDouble();
    }

private:
    std::unique_ptr<wj::test::PayrollMonthBuilder> m_builder;
};

// A lock that is given or refused and counts nothing but whether it is held.
class FakeLock final : public SaveLock
{
public:
    explicit FakeLock(bool free = true)
        : m_free(free)
    {}
    bool take() override
    {
        if (m_free)
            held = true;
        return m_free;
    }
    void release() override { held = false; }
    bool held = false;

private:
    bool m_free;
};

} // namespace wj::personnel::test
